// The faces of a lip or groove tool body, each an untrimmed kernel surface
// with a small reference-counted topology of its own (vertices, edges,
// coedges, loops) into which the face's boundary is collected, and the lip
// attribute with which the tool's sheets record the part's faces and edges
// they coincide with.
#pragma once

#include <mathcore/mathcore.h>

#include <vector>

namespace plastic {

inline constexpr double kLipVertexMatch = 1e-5;       // positions taken as one vertex
inline constexpr double kLipParameterMatch = 1e-11;   // end parameters taken as equal
inline constexpr int kLipMaxVertexEdges = 3;
inline constexpr int kLipMatchAllEdges = 18250;       // every edge of the owner found on the matched entity
inline constexpr int kLipMatchSome = 18252;           // otherwise
inline constexpr int kLipScopePart = 4;               // the matched entity belongs to the part body
inline constexpr int kLipScopeTool = 2;               // it belongs to another lip tool body

class JMLipFace;
class JMLipEdge;
class JMLipCoedge;
class JMLipLoop;

// The reference-counted base: created with count 0, destroyed when the last
// reference is released.
class JMLipTopolEntity {
public:
    virtual ~JMLipTopolEntity() = default;
    static void AddRef(JMLipTopolEntity* entity);
    // The count left; 0 when the entity was destroyed (or is null).
    static int Release(JMLipTopolEntity* entity);
    int Count() const { return count_; }

protected:
    JMLipTopolEntity() = default;

private:
    int count_ = 0;
};

class JMLipVertex : public JMLipTopolEntity {
public:
    explicit JMLipVertex(const tagGPosition& position) : position_(position) {}
    // Records an edge; 3 when three are recorded already.
    int AddEdge(JMLipEdge* edge);
    JMLipEdge* Edge(int i) const { return i >= 0 && i < edgeCount_ ? edges_[i] : nullptr; }
    int EdgeCount() const { return edgeCount_; }
    const tagGPosition& Position() const { return position_; }

private:
    tagGPosition position_;
    int edgeCount_ = 0;
    JMLipEdge* edges_[kLipMaxVertexEdges] = {nullptr, nullptr, nullptr};
};

class JMLipEdge : public JMLipTopolEntity {
public:
    // A copy of the curve (when given) over the interval, from start to end
    // vertex (along the curve when sense is 1).
    JMLipEdge(int curve, const double interval[2], int sense, JMLipVertex* start, JMLipVertex* end);
    ~JMLipEdge() override;
    int Curve() const { return curve_; }
    const double* Interval() const { return interval_; }
    int Sense() const { return sense_; }
    JMLipVertex* StartVertex() const { return start_; }
    JMLipVertex* EndVertex() const { return end_; }
    JMLipCoedge* FirstCoedge() const { return firstCoedge_; }
    void SetFirstCoedge(JMLipCoedge* coedge) { firstCoedge_ = coedge; }
    int ModelEdge() const { return modelEdge_; }
    void SetModelEdge(int edge) { modelEdge_ = edge; }

private:
    int curve_ = 0;
    double interval_[2] = {0, 0};
    int sense_ = 1;
    JMLipVertex* start_ = nullptr;
    JMLipVertex* end_ = nullptr;
    JMLipCoedge* firstCoedge_ = nullptr;
    int modelEdge_ = 0;
};

class JMLipCoedge : public JMLipTopolEntity {
public:
    JMLipCoedge(JMLipEdge* edge, int sense);
    ~JMLipCoedge() override;
    JMLipEdge* Edge() const { return edge_; }
    int Sense() const { return sense_; }
    JMLipCoedge* Partner() const { return partner_; }
    JMLipCoedge* Next() const { return next_; }
    JMLipCoedge* Previous() const { return previous_; }
    JMLipLoop* Loop() const { return loop_; }
    int SheetEdge() const { return sheetEdge_; }
    void SetNext(JMLipCoedge* c) { next_ = c; }
    void SetPrevious(JMLipCoedge* c) { previous_ = c; }
    void SetLoop(JMLipLoop* loop) { loop_ = loop; }
    void SetSheetEdge(int edge) { sheetEdge_ = edge; }
    JMLipVertex* StartVertex() const { return sense_ ? edge_->StartVertex() : edge_->EndVertex(); }
    JMLipVertex* EndVertex() const { return sense_ ? edge_->EndVertex() : edge_->StartVertex(); }
    JMLipFace* Face() const;

private:
    JMLipEdge* edge_ = nullptr;
    int sense_ = 1;
    JMLipCoedge* partner_ = nullptr;
    JMLipCoedge* next_ = nullptr;
    JMLipCoedge* previous_ = nullptr;
    JMLipLoop* loop_ = nullptr;
    int sheetEdge_ = 0;
};

class JMLipLoop : public JMLipTopolEntity {
public:
    JMLipLoop(JMLipFace* face, JMLipCoedge* first);
    ~JMLipLoop() override;
    // Makes the coedge first and points every coedge of its cycle here.
    void SetFirstCoedge(JMLipCoedge* coedge);
    JMLipLoop* NextLoop() const { return nextLoop_; }
    void SetNextLoop(JMLipLoop* loop) { nextLoop_ = loop; }
    JMLipFace* Face() const { return face_; }
    JMLipCoedge* FirstCoedge() const { return first_; }

private:
    JMLipLoop* nextLoop_ = nullptr;
    JMLipFace* face_ = nullptr;
    JMLipCoedge* first_ = nullptr;
};

// A face of a lip tool: its own copy of the surface, the sense of its
// normal against the surface's, the part face it rests on and its topology.
class JMLipFace {
public:
    JMLipFace() = default;
    JMLipFace(const int* surface, int sense, double width, double height);
    virtual ~JMLipFace();
    JMLipFace(const JMLipFace&) = delete;
    JMLipFace& operator=(const JMLipFace&) = delete;

    void SetError(int code) {
        valid_ = 0;
        error_ = code;
    }
    int SetSurface(const int* surface, int sense);
    void SetBox(const double box[6]);
    void GetBox(double box[6]) const;
    // The surface normal at the projection of the position, negated when
    // the face runs against its surface.
    int NormalAt(const tagGPosition& position, tagGUnitVector* normal);
    int GetNormalAt(const tagGPosition& position, tagGUnitVector* normal);
    // A sheet body over the surface's whole parameter box.
    int GetUntrimmedSheetBody(int* body);

    // The topology.
    int FindOrMakeVertex(const tagGPosition& position, JMLipVertex** vertex) const;
    JMLipCoedge* FindCoedgeAtVertex(const JMLipVertex* vertex) const;
    JMLipCoedge* FindCoedgeSharedWith(const JMLipFace* other) const;
    int SharesEdgeWith(const JMLipFace* other) const { return FindCoedgeSharedWith(other) ? 1 : 0; }
    int AddEdge(JMLipEdge* edge);

    // ---- edges shared with a neighbouring lip face ----
    // The points where the face's surface meets the curve within the
    // interval; a line, circle or ellipse met nowhere is tried again over its
    // whole interval (retried set to 1 when given).
    int IntersectCurve(int curve, const double interval[2], std::vector<tagGPosition>& points, int* retried);
    // An edge along the intersection of this face's and the other face's
    // surfaces from start to end (without one, to where the curve meets the
    // next neighbour), leaving the previous neighbour towards its back.
    int IntersectWith(JMLipFace* other, JMLipFace* previous, JMLipFace* next, const tagGPosition& start,
                      const tagGPosition* end, int modelEdge);
    // An edge along the given curve from start to where it meets the next
    // neighbour; the intersection of the surfaces when the curve runs the
    // wrong way or misses the neighbour (fallback set to 1 then).
    int AddEdgeAlongCurve(JMLipFace* other, JMLipFace* previous, JMLipFace* next, int curve,
                          const double interval[2], int reverse, const tagGPosition& start, int modelEdge,
                          int* fallback);
    // An edge along the curve between the two positions (the direction, when
    // given, picks the way round), added to this face and then to the other.
    int AddSharedEdge(JMLipFace* other, int curve, const tagGPosition& start, const tagGPosition& end,
                      const tagGVector* direction, int modelEdge);

    // ---- sheets ----
    // A sheet of the surface trimmed by imprinting the first loop's curves.
    int GetSheetBody(int* body);
    // The same for a face sharing a closed edge with the neighbour: a face
    // on a surface the kernel cannot span untrimmed is cut from its model
    // face along that edge instead.
    int GetSheetBody(int* body, JMLipFace* neighbour);
    // A sheet face made from a wire of the loop's curves with the surface
    // attached; every coedge records the wire edge made for it.
    int GetFourSidedSheetBody(int* body);
    // 1 when the kernel face is bounded by this face's one loop. A loop
    // through a closed edge (a ring's face) is matched by its edges: every
    // fin of the kernel face lies on an edge of the loop, and every edge of
    // the loop but the one across the ring's end is covered by a fin.
    int MatchesLoopVertices(int face) const;

    int Surface() const { return surface_; }
    int Sense() const { return sense_; }
    int ModelFace() const { return modelFace_; }
    void SetModelFace(int face) { modelFace_ = face; }
    int SheetFace() const { return sheetFace_; }
    void SetSheetFace(int face) { sheetFace_ = face; }
    int HasBox() const { return hasBox_; }
    void ClearBox() { hasBox_ = 0; }
    int Valid() const { return valid_; }
    int Error() const { return error_; }
    JMLipLoop* Loops() const { return loops_; }
    double Width() const { return width_; }
    double Height() const { return height_; }
    // The derived faces' own dimensions, set by their constructors.
    void SetDimensions(double width, double height) {
        width_ = width;
        height_ = height;
    }

private:
    template <class F>
    JMLipCoedge* FindCoedge(F match) const;

    int surface_ = 0;
    int sense_ = 1;
    int modelFace_ = 0;
    int sheetFace_ = 0;
    int hasBox_ = 0;
    double box_[6] = {0, 0, 0, 0, 0, 0};
    int valid_ = 1;
    int error_ = 0;
    JMLipLoop* loops_ = nullptr;
    double width_ = 0.0;
    double height_ = 0.0;
};

// A coedge's curve (a copy the caller deletes) and its edge's interval.
int JMGetCoedgeCurve(const JMLipCoedge* coedge, int* curve, double interval[2], int which);
// The coedge's start and end points.
int JMGetCoedgeEndPoints(const JMLipCoedge* coedge, tagGPosition* start, tagGPosition* end, int which);
// The curve of the model edge's fin on the face's model face, over the
// parameters of the lip edge's end points (its whole interval when they
// coincide).
int JMGetModelFinCurve(const JMLipFace* face, const JMLipCoedge* coedge, int* curve, double interval[2]);

// Of the coedge's two end positions the one nearer to the face's surface
// (the first on a tie); 900 when an argument is missing.
int JMNearerSegmentEnd(const JMLipCoedge* coedge, const JMLipFace* face, tagGPosition* position);

// ---- the lip attribute ----
int JMSetLipAttribute(int entity, int matched, int token, int scope);
// The entity's lip attributes (a kernel array the caller frees).
int JMAskLipAttributes(int entity, int* count, int** attributes);
int JMCountPartLipAttributes(int part);
// The three fields; 3 when one does not hold exactly one value. The scope
// reads 2 for a stored 2 and 4 for anything else.
int JMReadLipAttribute(int attribute, int* matched, int* token, int* scope);
bool JMReadFirstLipAttribute(int entity, int* matched, int* token, int* attribute);

}  // namespace plastic
