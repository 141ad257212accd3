// Byte form of paths and name ids.
#include "names.h"

#include <gmkernel/gm_types.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace nm {

// Profile edges and side faces return their key unchanged, and both caps share the one id
// NmCapNameId, so an id alone does not tell two caps, or an edge from its side face, apart. Only
// the remaining names are hashed. A modified face stores the id of the name it was made from as
// its key, so any change to the fields, their order or the constants here would orphan names
// already stored.
std::int32_t nameId(const Name& n) {
    // Names made from a profile element carry the element's id; caps the cap
    // id. A negative key (only from a damaged part file) is no element id.
    if (n.kind == KindGenerated) {
        // A split piece has the id of the split element as key and its own id only in the subkey,
        // so returning the key gives each piece the id of the whole element. With a negative key
        // the name falls through to the hash.
        if ((n.role == NmRoleProfileEdge || n.role == NmRoleSideFace) && n.key >= 0) return n.key;
        if (n.role == NmRoleTopCap || n.role == NmRoleBottomCap) return NmCapNameId;
    }
    // Every other name: FNV-1a over its fields, folded into the non-element
    // range.
    std::uint32_t h = 2166136261u;
    // Feeds a value as four bytes, lowest first, so the hash does not depend on the machine's byte
    // order: 0x0102 goes in as 02, 01, 00, 00. The multiplication wraps modulo 2^32, which is
    // defined for unsigned values.
    auto mix = [&h](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            h ^= (v >> (8 * i)) & 0xffu;
            h *= 16777619u;
        }
    };
    mix(n.kind);
    mix(static_cast<std::uint32_t>(n.featureId));
    if (n.kind == KindGenerated) {
        mix(static_cast<std::uint32_t>(n.role));
        mix(static_cast<std::uint32_t>(n.key));
        mix(static_cast<std::uint32_t>(n.subkey));
    } else {
        // The cast to unsigned char keeps a byte above 0x7f from being sign-extended where char is
        // signed, which would make the id differ between platforms.
        for (char c : n.bindFunction) mix(static_cast<unsigned char>(c));
        // The separator cannot equal a character, as those are mixed as 0 to 255. Function "ab"
        // with key "c" thus feeds a different sequence from function "a" with key "bc".
        mix(0xffffffffu);
        for (std::uint8_t b : n.keyBytes) mix(b);
        mix(static_cast<std::uint32_t>(n.keyBytes.size()));
    }
    // The mask cuts the hash down to the bits of NmLastElementId and the OR then sets those of
    // NmFirstNonElementId, so a hashed id keeps clear of the ids that profile elements use.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(NmFirstNonElementId) |
                                     (h & static_cast<std::uint32_t>(NmLastElementId)));
}

namespace {

struct Writer {
    std::vector<std::uint8_t> out;
    void u8(std::uint8_t v) { out.push_back(v); }
    void u16(std::uint16_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    }
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    }
    void bytes(const void* p, std::size_t n) {
        const auto* b = static_cast<const std::uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    // The double's bits are copied into an integer first, so that the shifts put out the low byte
    // first on any host, as the integer writers do.
    void f64(double v) {
        std::uint64_t u = 0;
        std::memcpy(&u, &v, sizeof u);
        for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(u >> (8 * i)));
    }
};

// A cursor over bytes it does not own; p and left have to move together. Each read checks left
// before touching p, so input that ends early gives false and leaves the cursor where it was.
struct Reader {
    const std::uint8_t* p;
    std::size_t left;
    bool u8(std::uint8_t* v) {
        if (left < 1) return false;
        *v = *p++;
        --left;
        return true;
    }
    bool u16(std::uint16_t* v) {
        if (left < 2) return false;
        *v = std::uint16_t(p[0] | (p[1] << 8));
        p += 2;
        left -= 2;
        return true;
    }
    bool u32(std::uint32_t* v) {
        if (left < 4) return false;
        *v = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
        p += 4;
        left -= 4;
        return true;
    }
    bool i32(std::int32_t* v) {
        std::uint32_t u;
        if (!u32(&u)) return false;
        *v = static_cast<std::int32_t>(u);
        return true;
    }
    bool f64(double* v) {
        if (left < 8) return false;
        std::uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u |= std::uint64_t(p[i]) << (8 * i);
        std::memcpy(v, &u, sizeof u);
        p += 8;
        left -= 8;
        // NaN and infinity fail the read here, although the cursor has already moved past them;
        // the callers give up the whole path on false.
        return std::isfinite(*v);
    }
    // Hands out a pointer into the input instead of a copy, so it is good only as long as the
    // caller's buffer. A length of 0 succeeds.
    bool take(std::size_t n, const std::uint8_t** at) {
        if (left < n) return false;
        *at = p;
        p += n;
        left -= n;
        return true;
    }
};

bool validClass(std::int32_t c) {
    return c == GM_CLASS_vertex || c == GM_CLASS_edge || c == GM_CLASS_face || c == GM_CLASS_body;
}

// Reads the fields in the order encode writes them. On false the name may be half filled; decode
// then drops it with the rest of the path.
bool readName(Reader& r, Name* n) {
    if (!r.u8(&n->kind)) return false;
    if (!r.i32(&n->featureId)) return false;
    if (n->kind == KindGenerated) {
        if (!r.i32(&n->role) || !r.i32(&n->key) || !r.i32(&n->subkey)) return false;
        return validGeneratedRole(n->role);
    }
    if (n->kind != KindBound) return false;
    std::uint16_t fl = 0, kl = 0;
    const std::uint8_t* at = nullptr;
    // The order of the tests matters: at points to the text only once take has succeeded. A length
    // of 0 passes take and is refused by validBindFunction.
    if (!r.u16(&fl) || !r.take(fl, &at) || !validBindFunction(reinterpret_cast<const char*>(at), fl)) return false;
    n->bindFunction.assign(reinterpret_cast<const char*>(at), fl);
    if (!r.u16(&kl) || kl > kMaxKeyBytes || !r.take(kl, &at)) return false;
    n->keyBytes.assign(at, at + kl);
    // The role of a bound name is not in the bytes, yet operator== compares roles, so it has to be
    // set here for decoded names to compare equal to others of that role.
    n->role = 9;  // the role of a bound name
    return true;
}

constexpr std::uint16_t kPlainFormat = 1;
constexpr std::uint16_t kPlacedFormat = 2;

// In the placed format even an unplaced term gets its flag byte, since the reader expects one per
// term. A placed term takes 1 + 72 + 24 + 8 + 2 = 107 bytes.
void writePlacement(Writer& w, const Term& t) {
    w.u8(t.placed ? 1 : 0);
    if (!t.placed) return;
    for (double m : t.placement.matrix.m) w.f64(m);
    w.f64(t.placement.translation.x);
    w.f64(t.placement.translation.y);
    w.f64(t.placement.translation.z);
    w.f64(t.placement.scale);
    w.u8(t.placement.flags[kGTransformReflects]);
    w.u8(t.placement.flags[kGTransformGeneral]);
}

bool readPlacement(Reader& r, Term* t) {
    std::uint8_t placed = 0;
    if (!r.u8(&placed) || placed > 1) return false;
    t->placed = placed == 1;
    if (!t->placed) return true;
    GTransform& x = t->placement;
    for (double& m : x.matrix.m)
        if (!r.f64(&m)) return false;
    if (!r.f64(&x.translation.x) || !r.f64(&x.translation.y) || !r.f64(&x.translation.z) || !r.f64(&x.scale) ||
        !(x.scale > 0.0))
        return false;
    for (double m : x.matrix.m)
        if (!std::isfinite(m)) return false;
    if (!std::isfinite(x.translation.x) || !std::isfinite(x.translation.y) || !std::isfinite(x.translation.z) ||
        !std::isfinite(x.scale))
        return false;
    std::uint8_t reflects = 0, general = 0;
    if (!r.u8(&reflects) || !r.u8(&general) || reflects > 1 || general > 1) return false;
    x.flags[kGTransformReflects] = reflects;
    x.flags[kGTransformGeneral] = general;
    // The reserved flag has no place in the byte form, so it gets a fixed value.
    x.flags[kGTransformReserved] = 0;
    return true;
}

}  // namespace

// Checks no limits: a count above 65535 would lose its high bits in the casts, so the caller must
// keep to the limits in names.h. One unplaced term with one generated name takes 8 bytes of
// header, 7 for the term, 2 for the name count and 17 for the name, 34 in all.
std::vector<std::uint8_t> encode(const NmPath& path) {
    Writer w;
    // One placed term switches the whole path to the placed format; without one the bytes stay in
    // the plain format.
    const bool placed = std::any_of(path.terms.begin(), path.terms.end(), [](const Term& t) { return t.placed; });
    w.bytes("TBNP", 4);
    w.u16(placed ? kPlacedFormat : kPlainFormat);
    w.u16(static_cast<std::uint16_t>(path.terms.size()));
    for (const Term& t : path.terms) {
        w.u32(static_cast<std::uint32_t>(t.cls));
        w.u8(t.mode);
        w.u16(static_cast<std::uint16_t>(t.groups.size()));
        for (const auto& g : t.groups) {
            w.u16(static_cast<std::uint16_t>(g.size()));
            for (const Name& n : g) {
                w.u8(n.kind);
                w.u32(static_cast<std::uint32_t>(n.featureId));
                if (n.kind == KindGenerated) {
                    w.u32(static_cast<std::uint32_t>(n.role));
                    w.u32(static_cast<std::uint32_t>(n.key));
                    w.u32(static_cast<std::uint32_t>(n.subkey));
                } else {
                    w.u16(static_cast<std::uint16_t>(n.bindFunction.size()));
                    w.bytes(n.bindFunction.data(), n.bindFunction.size());
                    w.u16(static_cast<std::uint16_t>(n.keyBytes.size()));
                    w.bytes(n.keyBytes.data(), n.keyBytes.size());
                }
            }
        }
        if (placed) writePlacement(w, t);
    }
    return w.out;
}

bool decode(const std::uint8_t* bytes, std::size_t length, NmPath* path) {
    if (!bytes || !path) return false;
    Reader r{bytes, length};
    const std::uint8_t* magic = nullptr;
    if (!r.take(4, &magic) || magic[0] != 'T' || magic[1] != 'B' || magic[2] != 'N' || magic[3] != 'P') return false;
    std::uint16_t version = 0, nterms = 0;
    if (!r.u16(&version) || (version != kPlainFormat && version != kPlacedFormat)) return false;
    if (!r.u16(&nterms) || nterms < 1 || nterms > kMaxTerms) return false;
    // The path is built up in a local and moved out at the very end, which is what leaves the
    // caller's path untouched on every failure.
    NmPath out;
    out.terms.reserve(nterms);
    for (int t = 0; t < nterms; ++t) {
        Term term;
        std::uint32_t cls = 0;
        std::uint16_t ngroups = 0;
        if (!r.u32(&cls) || !validClass(static_cast<std::int32_t>(cls))) return false;
        term.cls = static_cast<std::int32_t>(cls);
        if (!r.u8(&term.mode)) return false;
        if (!r.u16(&ngroups)) return false;
        if (term.mode == ModeOwn) {
            if (ngroups != 1) return false;
        } else if (term.mode == ModeAdjacentFaces) {
            if (ngroups < 2 || ngroups > kMaxGroups) return false;
            // Only edges and vertices are described by their adjacent faces, as in
            // NmCreateEntityPath; a face or body in this mode is malformed.
            if (term.cls != GM_CLASS_edge && term.cls != GM_CLASS_vertex) return false;
        } else {
            return false;
        }
        for (int g = 0; g < ngroups; ++g) {
            std::uint16_t nnames = 0;
            // The count is bounded before the vector is sized, so a bad count cannot cause a large
            // allocation.
            if (!r.u16(&nnames) || nnames < 1 || nnames > kMaxNames) return false;
            std::vector<Name> group(nnames);
            for (auto& n : group)
                if (!readName(r, &n)) return false;
            term.groups.push_back(std::move(group));
        }
        if (version == kPlacedFormat && !readPlacement(r, &term)) return false;
        out.terms.push_back(std::move(term));
    }
    // Bytes left over after the last term make the input malformed, too.
    if (r.left != 0) return false;
    // The placed form is written only for a path with a placed term: one
    // without is not a form the writer makes.
    if (version == kPlacedFormat &&
        std::none_of(out.terms.begin(), out.terms.end(), [](const Term& t) { return t.placed; }))
        return false;
    *path = std::move(out);
    return true;
}

}  // namespace nm
