// Internal forms of names and paths of the naming services.
#pragma once

#include <namingsvc/namingsvc.h>
#include <namingsvc/nm_face_roles.h>
#include <namingsvc/nm_thin_wall.h>
#include <mathcore/mathcore.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nm {

// Name kinds inside a path.
enum : std::uint8_t { KindGenerated = 1, KindBound = 2 };

struct Name {
    std::uint8_t kind = KindGenerated;
    std::int32_t featureId = 0;
    std::int32_t role = 0;       // generated names
    std::int32_t key = 0;
    std::int32_t subkey = 0;
    std::string bindFunction;    // bound names
    std::vector<std::uint8_t> keyBytes;

    bool operator==(const Name& o) const {
        return kind == o.kind && featureId == o.featureId && role == o.role && key == o.key &&
               subkey == o.subkey && bindFunction == o.bindFunction && keyBytes == o.keyBytes;
    }
};

// The id of a name, derived from the name alone (see the name-id contract
// in namingsvc.h).
std::int32_t nameId(const Name& n);

// Split profile elements. A name made from a profile element (a profile
// edge, a side face, and a face modified by a later feature, which is keyed
// by that name's id) has the element's id as key and subkey 0. When a
// sketch element was split, the names of its pieces are qualified: the key
// is the id of the element split (so the name id stays that element's) and
// the subkey is the piece's own element id, on the piece that kept the
// element's id as well. Subkeys of these roles were always 0 before, so a
// name stored then is unqualified and stands for every piece.
inline bool qualifiedRole(int role) {
    return role == NmRoleProfileEdge || role == NmRoleSideFace || role == NmRoleModifiedFace;
}
// Whether an entity's name answers a stored name: equal names, or a stored
// unqualified element name (the whole element) and a piece of that element,
// or a stored piece that kept the element's id and the element unsplit again.
inline bool answers(const Name& have, const Name& want) {
    if (have == want) return true;
    if (want.kind != KindGenerated || have.kind != KindGenerated || !qualifiedRole(want.role)) return false;
    if (have.featureId != want.featureId || have.role != want.role || have.key != want.key) return false;
    return want.subkey == 0 || (have.subkey == 0 && want.subkey == want.key);
}

// Term modes.
enum : std::uint8_t { ModeOwn = 0, ModeAdjacentFaces = 1 };

// One entity description: its class and either its own names (one group)
// or, per adjacent face, the names that face carries (two or more groups).
struct Term {
    std::int32_t cls = 0;
    std::uint8_t mode = ModeOwn;
    std::vector<std::vector<Name>> groups;
    // A placed term stands for the entity at the place the transform takes
    // the named entity to (a copy's reference to another feature's entity).
    bool placed = false;
    GTransform placement{};
};

}  // namespace nm

struct NmPath {
    std::vector<nm::Term> terms;
};

namespace nm {

// Byte form (little-endian, no padding):
//   "TBNP", u16 format version (1, or 2 when a term is placed), u16 term
//   count (1..64), then per term:
//   u32 entity class (vertex, edge, face or body), u8 mode, u16 group count
//   (mode 0: exactly 1; mode 1: 2..16), per group u16 name count (1..64) and
//   per name: u8 kind; generated: i32 feature id, i32 role (1..8), i32 key,
//   i32 subkey; bound: i32 feature id, u16 bind-function length (1..255,
//   printable ASCII) and its bytes, u16 key length (0..4096) and the key.
//   Version 2 adds to each term, after its groups, u8 placed (0 or 1) and,
//   when placed, the transform: 9 f64 matrix entries row by row, 3 f64
//   translation, f64 scale (all finite, scale positive), u8 reflects and
//   u8 general (0 or 1 each).
std::vector<std::uint8_t> encode(const NmPath& path);
// False (and path untouched) for any byte sequence that is not exactly one
// well-formed path.
bool decode(const std::uint8_t* bytes, std::size_t length, NmPath* path);

constexpr int kMaxTerms = 64;
constexpr int kMaxGroups = 16;
constexpr int kMaxNames = 64;
constexpr int kMaxBindFunction = 255;
constexpr int kMaxKeyBytes = 4096;

// The roles a generated name can have (NmRoleBound is the kind of a bound
// name, never a generated name's role).
inline bool validGeneratedRole(int role) {
    return (role >= NmRoleResultBody && role <= NmRoleEntity) || role == NmRoleFaceByRole ||
           role == NmRoleThinWallFace;
}
// A bind function's name: 1 to kMaxBindFunction printable ASCII characters.
inline bool validBindFunction(const char* text, std::size_t length) {
    if (length < 1 || length > static_cast<std::size_t>(kMaxBindFunction)) return false;
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] < 0x20 || text[i] > 0x7e) return false;
    return true;
}

}  // namespace nm
