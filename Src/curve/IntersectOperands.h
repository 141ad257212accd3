// What the intersection features intersect and what they find.
//
// An IntersectOperand describes one thing taken into an intersection: a set
// of faces, a reference plane, a set of edges, bodies, a point, a profile or
// a reference axis. The intersection curve works on a pair of them, the
// intersection point and the projected curve on a first operand and a list
// of further ones. Every piece of curve an intersection finds is one
// IntersectionSegment, kept in an IntersectionSegmentArray that owns it.
//
// Operands live for one recompute (or one call of the curve builder by the
// weld features): constructed empty, filled while the inputs are read, and
// destroyed on every exit. An operand owns its interface references, its two
// entity lists and its geometry records.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <tarnbrook/host_interfaces.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace curve {

// What an operand holds (one byte). The intersection curve takes faces and
// reference planes only.
enum class IntersectOperandKind : std::uint8_t {
    None = 0,      // nothing yet (after construction)
    Faces = 1,     // faces of a topology input; for the intersection curve also the faces of bodies
    RefPlane = 2,  // a reference plane (IJRefPlane)
    Edges = 4,     // edges or fins of a topology input
    Bodies = 5,    // bodies of a topology input
    Point = 6,     // a topology input standing for a point
    Profile = 8,   // a profile (IJProfile)
    RefAxis = 9,   // a reference axis, read as a line (IJLine)
};

struct IntersectOperand {
    IntersectOperand() = default;
    IntersectOperand(const IntersectOperand&) = delete;
    IntersectOperand& operator=(const IntersectOperand&) = delete;
    IntersectOperand(IntersectOperand&&) noexcept = default;
    IntersectOperand& operator=(IntersectOperand&&) noexcept = default;
    ~IntersectOperand() = default;

    IntersectOperandKind kind = IntersectOperandKind::None;
    // The faces, edges or bodies of the operand.
    TAG_LIST entities;
    // The owning body of each entity, each body once (for the weld's face
    // set: the body whose faces the entities are).
    TAG_LIST bodies;
    // A reference plane as the plane object gives it (zero until filled).
    HostPlaneRecord plane{};
    // A reference axis as its line gives it: origin, unit direction and the
    // parameter interval (zero until filled).
    HostLineRecord line{};
    // The members below are released in reverse order of declaration: the
    // part first, then the feature, then the object.
    // The profile object (kind Profile), else null.
    ComPtr<IUnknown> object;
    // The feature that owns the entities (a topology input's owning feature),
    // or, for a profile, the feature being recomputed.
    ComPtr<IUnknown> feature;
    // The part (domain) of that feature.
    ComPtr<IUnknown> part;
    // The naming id of the plane or axis object (kinds RefPlane, RefAxis).
    int namingId = 0;
};

// The two operands of an intersection curve (the second is destroyed first).
struct IntersectOperandPair {
    IntersectOperand first;
    IntersectOperand second;
};

// The operands of an intersection point (the curve and the things it is cut
// with) and of a projected curve (the projected element and its targets).
struct IntersectPointOperands {
    IntersectOperand first;
    std::vector<IntersectOperand> further;
    int FurtherCount() const { return static_cast<int>(further.size()); }
};

// One piece of curve an intersection found. The kinds are IntersectOperandKind
// values (faces or a plane) widened to an int; a plane's source is 0.
struct IntersectionSegment {
    int edge = 0;     // the edge this piece became in the result wire (0 until built)
    int kind1 = 0;    // kind of the first source
    int source1 = 0;  // its face (0 for a plane)
    int kind2 = 0;    // kind of the second source
    int source2 = 0;  // its face (0 for a plane)
    int curve = 0;    // kernel curve of the intersection
    double start = 0.0;  // the bounded piece's parameter interval on the curve
    double end = 0.0;
    int index = 0;    // 1-based position among the curves of its source pair; 0 where not recorded
    int unused = 0;
};
static_assert(sizeof(IntersectionSegment) == 48);

// The segments of one intersection, owned. The slot block grows by the rule
// of a growable pointer array: a size beyond the capacity allocates
// max(new size, capacity + step) slots, step being the grow-by, or, for a
// grow-by of 0, the current size / 8 clamped to 4 .. 1024; new slots are
// empty. A size of 0 frees the block.
class IntersectionSegmentArray {
public:
    explicit IntersectionSegmentArray(int growBy = 0) : growBy_(growBy < 0 ? 0 : growBy) {}
    IntersectionSegmentArray(const IntersectionSegmentArray&) = delete;
    IntersectionSegmentArray& operator=(const IntersectionSegmentArray&) = delete;
    ~IntersectionSegmentArray() = default;

    int Size() const { return size_; }
    int Capacity() const { return capacity_; }
    int GrowBy() const { return growBy_; }

    // Sets the size; slots beyond a smaller size are emptied (their segments
    // deleted). False, with nothing changed, for a negative size or when the
    // block cannot be had.
    bool SetSize(int size);
    // Appends a segment (taking it); its index, or -1 when the array cannot
    // grow (the segment is then deleted).
    int Append(std::unique_ptr<IntersectionSegment> segment);
    // The segment in a slot (null for an empty slot or outside 0 .. Size()-1).
    IntersectionSegment* At(int index) const;
    IntersectionSegment* operator[](int index) const { return At(index); }
    // Deletes every segment and frees the block.
    void Clear() { SetSize(0); }

private:
    std::unique_ptr<std::unique_ptr<IntersectionSegment>[]> slots_;
    int size_ = 0;
    int capacity_ = 0;
    int growBy_ = 0;
};

// Kernel class common to every entity of a topology input: 500 when the
// object is no topology input, its resolution fails or gives no entity; 0
// when two entities differ in class or a class cannot be asked.
inline constexpr int kNoInputEntityClass = 500;
int AskInputEntityClass(IUnknown* input);
// 1 for an input of edges only or of fins only, else 0.
int IsEdgeInput(IUnknown* input);
// 1 for an input of faces only, else 0.
int IsFaceInput(IUnknown* input);
// 1 for an input of bodies only, else 0.
int IsBodyInput(IUnknown* input);

}  // namespace curve
