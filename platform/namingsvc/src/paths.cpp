// Persistent paths: creation from an entity's names, byte form, loading and
// resolution in given bodies.
#include <namingsvc/namingsvc.h>
#include <namingsvc/nm_path_entity.h>

#include "names.h"
#include "store.h"

#include <entlist/taglist.h>
#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

using namespace nm;

namespace {

// The entity may carry more names than are wanted, and an empty want is met by anything. The
// argument order of answers counts: a stored side face with key 5 and subkey 0 is met by a piece
// with key 5 and subkey 9, but a stored subkey 9 is not met by a face with subkey 0.
bool carriesAll(const std::vector<Name>& have, const std::vector<Name>& want) {
    for (const Name& w : want)
        if (std::none_of(have.begin(), have.end(), [&w](const Name& h) { return answers(h, w); })) return false;
    return true;
}

// In own mode the entity itself must carry the names of the single group. In adjacent mode each
// group must be carried in full by one face next to the entity; names spread over two faces do not
// add up to a match.
bool matches(int entity, const Term& term) {
    std::vector<Name> scratch;
    if (term.mode == ModeOwn)
        return !term.groups.empty() && carriesAll(namesForResolution(entity, scratch), term.groups.front());
    std::vector<int> adjacentScratch;
    const std::vector<int>& faces = adjacentForResolution(entity, adjacentScratch);
    std::vector<std::vector<Name>> faceNames;
    // push_back copies the names, so reusing scratch for the next face cannot change those already
    // gathered.
    for (int f : faces) faceNames.push_back(namesForResolution(f, scratch));
    for (const auto& group : term.groups) {
        bool found = false;
        for (const auto& names : faceNames)
            if (carriesAll(names, group)) {
                found = true;
                break;
            }
        if (!found) return false;
    }
    return true;
}

// A transform a path can be placed by: finite entries and a positive scale.
bool placeable(const GTransform& t) {
    for (double m : t.matrix.m)
        if (!std::isfinite(m)) return false;
    return std::isfinite(t.translation.x) && std::isfinite(t.translation.y) && std::isfinite(t.translation.z) &&
           std::isfinite(t.scale) && t.scale > 0.0;
}

// Where an entity lies: its length, area or volume (0 for a vertex) and its
// centre (of gravity; a vertex's point).
struct EntityPlace {
    double amount = 0.0;
    tagGPosition centre{};
};

// A vertex has no amount, so its point is asked for; other classes go through the mass properties
// with density 1. The place counts only when true is returned, as it may already be filled when a
// value turns out not to be finite.
bool placeOf(int entity, int cls, EntityPlace* place) {
    if (cls == GM_CLASS_vertex) {
        GM_tag_t point = 0;
        GM_POINT_sf_t sf{};
        if (GM_VERTEX_ask_point(entity, &point) != GM_ERR_OK || GM_POINT_ask(point, &sf) != GM_ERR_OK) return false;
        place->amount = 0.0;
        place->centre = tagGPosition{sf.position.coord[0], sf.position.coord[1], sf.position.coord[2]};
        return true;
    }
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = GM_MASS_c_of_g_yes;
    o.m_of_i = GM_MASS_m_of_i_no;
    double amount = 0.0, mass = 0.0;
    GM_vector_t c{};
    if (GM_TOPOL_eval_mass_props(1, &entity, 1.0, &o, &amount, &mass, &c, nullptr, nullptr) != GM_ERR_OK)
        return false;
    place->amount = amount;
    place->centre = tagGPosition{c.coord[0], c.coord[1], c.coord[2]};
    return std::isfinite(amount) && std::isfinite(c.coord[0]) && std::isfinite(c.coord[1]) &&
           std::isfinite(c.coord[2]);
}

// The dimension of a class's amount (a length, an area, a volume).
int amountDimension(int cls) { return cls == GM_CLASS_edge ? 1 : cls == GM_CLASS_face ? 2 : 3; }

// The entity of the bodies, of the entity's class, that lies where the
// transform takes the entity: the same length, area or volume (scaled) about
// the transformed centre. 0 when there is none, or when the place is
// ambiguous (two candidates).
int entityAtPlacement(int entity, const GTransform& placement, const TAG_LIST& bodies) {
    constexpr double kRelativeTolerance = 1e-6;
    const int cls = classOf(entity);
    EntityPlace from;
    // 0 serves as "no entity" throughout, so a failed measurement looks the same to the caller as
    // finding nothing.
    if (!placeOf(entity, cls, &from)) return 0;
    const tagGPosition centre = McTransformPosition(placement, from.centre);
    const int dimension = amountDimension(cls);
    // The scale applies once per dimension: with scale 2, a length of 10 becomes 20, an area of 10
    // becomes 40 and a volume of 10 becomes 80.
    const double amount = cls == GM_CLASS_vertex ? 0.0 : from.amount * std::pow(placement.scale, dimension);
    // The root turns the amount back into a length, so that it can be added to coordinates in the
    // tolerance below.
    const double size = cls == GM_CLASS_vertex ? 0.0 : std::pow(std::fabs(amount), 1.0 / dimension);
    // The tolerance grows with the entity's size and its distance from the origin, and the 1.0
    // keeps it above zero. An area of 40 centred at (10, 0, 0) gives 1e-6 * (1 + 6.32 + 10), about
    // 1.7e-5.
    const double distance = kRelativeTolerance * (1.0 + size + std::fabs(centre.x) + std::fabs(centre.y) +
                                                  std::fabs(centre.z));
    int found = 0;
    for (int i = 0; i < bodies.Count(); ++i) {
        const int body = bodies[i];
        if (body == 0 || classOf(body) != GM_CLASS_body) continue;
        for (int e : entitiesOfClass(body, cls)) {
            // a centre lies inside the entity's box
            GM_box_t box{};
            if (GM_TOPOL_find_box(e, &box) != GM_ERR_OK) continue;
            // Coordinates 0 to 2 of the box are its low corner and 3 to 5 its high one. This rules
            // out distant entities before their mass properties are computed.
            if (centre.x < box.coord[0] - distance || centre.x > box.coord[3] + distance ||
                centre.y < box.coord[1] - distance || centre.y > box.coord[4] + distance ||
                centre.z < box.coord[2] - distance || centre.z > box.coord[5] + distance)
                continue;
            EntityPlace there;
            if (!placeOf(e, cls, &there)) continue;
            // For vertices both amounts are 0, so the position alone decides.
            if (std::fabs(there.amount - amount) > kRelativeTolerance * (1.0 + std::fabs(amount))) continue;
            if (std::fabs(there.centre.x - centre.x) > distance || std::fabs(there.centre.y - centre.y) > distance ||
                std::fabs(there.centre.z - centre.z) > distance)
                continue;
            // Meeting the same entity again, as when a body is listed twice, is no ambiguity; a
            // second, different one is.
            if (found != 0 && found != e) return 0;
            found = e;
        }
    }
    return found;
}

}  // namespace

extern "C" {

// The entity's own names are preferred; only an unnamed edge or vertex falls back on the names of
// its faces. The new path has one term, belongs to the caller and is released with NmFreePath.
HRESULT NmCreateEntityPath(int entity, int, IUnknown*, NmPath** path, void** aux, int) {
    if (!path) return E_POINTER;
    *path = nullptr;
    if (aux) *aux = nullptr;
    int cls = classOf(entity);
    if (cls != GM_CLASS_body && cls != GM_CLASS_face && cls != GM_CLASS_edge && cls != GM_CLASS_vertex)
        return E_INVALIDARG;
    Term term;
    term.cls = cls;
    std::vector<Name> own = namesOf(entity);
    if (!own.empty()) {
        // Cutting the list keeps the count within what decode accepts. The path then asks for
        // fewer names, so the entity itself still matches.
        if (own.size() > static_cast<std::size_t>(kMaxNames)) own.resize(kMaxNames);
        term.mode = ModeOwn;
        term.groups.push_back(own);
    } else if (cls == GM_CLASS_edge || cls == GM_CLASS_vertex) {
        term.mode = ModeAdjacentFaces;
        for (int f : adjacentFaces(entity)) {
            std::vector<Name> names = namesOf(f);
            if (names.empty()) continue;
            if (names.size() > static_cast<std::size_t>(kMaxNames)) names.resize(kMaxNames);
            term.groups.push_back(names);
            if (term.groups.size() == static_cast<std::size_t>(kMaxGroups)) break;
        }
        // One face cannot single out an edge or vertex, since others border it as well. decode
        // asks for two groups at least, too, so a path with fewer could not be loaded again.
        if (term.groups.size() < 2) return E_FAIL;
    } else {
        return E_FAIL;
    }
    auto* p = new (std::nothrow) NmPath;
    if (!p) return E_OUTOFMEMORY;
    p->terms.push_back(std::move(term));
    *path = p;
    return S_OK;
}

HRESULT NmCreateCompoundPath(NmPath** path) {
    if (!path) return E_POINTER;
    *path = new (std::nothrow) NmPath;
    return *path ? S_OK : E_OUTOFMEMORY;
}

// The terms are copied, so the caller keeps path and still has to free it. The limit is tested
// before anything is inserted and a refused call changes nothing: 60 terms take 4 more, but not 5.
HRESULT NmAddToCompoundPath(NmPath* compound, const NmPath* path) {
    if (!compound || !path) return E_POINTER;
    if (compound->terms.size() + path->terms.size() > static_cast<std::size_t>(kMaxTerms)) return E_INVALIDARG;
    compound->terms.insert(compound->terms.end(), path->terms.begin(), path->terms.end());
    return S_OK;
}

HRESULT NmGetPathBytes(const NmPath* path, int* length, unsigned char** bytes) {
    if (!path || !length || !bytes) return E_POINTER;
    *length = 0;
    *bytes = nullptr;
    // A compound path starts with no terms, and decode refuses a count of 0, so an empty one is
    // not written out.
    if (path->terms.empty()) return E_INVALIDARG;
    std::vector<std::uint8_t> b = encode(*path);
    *bytes = new (std::nothrow) unsigned char[b.size()];
    if (!*bytes) return E_OUTOFMEMORY;
    std::copy(b.begin(), b.end(), *bytes);
    *length = static_cast<int>(b.size());
    return S_OK;
}

void NmFreePathBytes(unsigned char* bytes) { delete[] bytes; }

// Once path itself is known to be non-null it is cleared, so a failed load leaves the caller a
// null path rather than a stale pointer. Decoding goes into a local, and the heap object is made
// only from a well-formed result.
HRESULT NmLoadPath(int length, const unsigned char* bytes, IUnknown*, NmPath** path, int, int) {
    if (!path) return E_POINTER;
    *path = nullptr;
    if (length <= 0) return E_INVALIDARG;
    if (!bytes) return E_POINTER;
    NmPath loaded;
    if (!decode(bytes, static_cast<std::size_t>(length), &loaded)) return E_INVALIDARG;
    auto* p = new (std::nothrow) NmPath(std::move(loaded));
    if (!p) return E_OUTOFMEMORY;
    *path = p;
    return S_OK;
}

void NmFreePath(NmPath* path) { delete path; }

// Gives every name the same feature id, whatever it had before; placements stay as they are.
// NmRetargetPathFeatures is the selective form.
HRESULT NmRetargetPath(NmPath* path, int featureId) {
    if (!path) return E_POINTER;
    for (Term& t : path->terms)
        for (auto& g : t.groups)
            for (Name& n : g) n.featureId = featureId;
    return S_OK;
}

HRESULT NmRetargetPathFeatures(NmPath* path, int count, const int* from, const int* to, int* changed) {
    if (changed) *changed = 0;
    if (!path) return E_POINTER;
    if (count < 0) return E_INVALIDARG;
    if (count > 0 && (!from || !to)) return E_POINTER;
    // During an occurrence's fix-up, a term none of whose names moved names
    // another feature's entity: the copy refers to the entity at the
    // transformed place.
    GTransform fixup{};
    // Compared with S_OK because S_FALSE, which means that no transform is set, is a success code
    // as well.
    const bool place = NmGetFixupTransform(&fixup) == S_OK;
    // Tested before any term is changed, so a refused call leaves the path whole. decode would
    // reject such a placement in stored bytes.
    if (place && !placeable(fixup)) return E_INVALIDARG;
    int moved = 0;
    for (Term& t : path->terms) {
        int movedHere = 0;
        for (auto& g : t.groups)
            for (Name& n : g)
                for (int i = 0; i < count; ++i)
                    if (n.featureId == from[i]) {
                        n.featureId = to[i];
                        ++movedHere;
                        // The first matching pair wins and the new id is not looked up again: with
                        // from {1, 2} and to {2, 3}, feature 1 becomes 2 and not 3. An id mapped
                        // to itself still counts as moved, which keeps its term from being placed
                        // below.
                        break;
                    }
        moved += movedHere;
        // a body stays where it is: the copy is built on the same body
        if (place && movedHere == 0 && t.cls != GM_CLASS_body) {
            // A term placed by an earlier fix-up keeps that placement and has the new one composed
            // with it; overwriting it would lose the first step of a copy of a copy.
            t.placement = t.placed ? McComposeTransforms(t.placement, fixup) : fixup;
            t.placed = true;
            // The reported count therefore mixes two things: names that got a new feature id, and
            // terms that were placed.
            ++moved;
        }
    }
    if (changed) *changed = moved;
    return S_OK;
}

}  // extern "C"

namespace {

// One set of settings for the whole process, not per thread or per path; the lock guards every
// field.
struct FixupSettings {
    std::mutex lock;
    bool hasTransform = false;
    GTransform transform{};
    int mirror = 0;
};

// The local static is built on first use, and the language makes that safe when several threads
// arrive at once.
FixupSettings& fixupSettings() {
    static FixupSettings settings;
    return settings;
}

}  // namespace

extern "C" {

// A null transform ends the fix-up. Until then the transform stays in force and each
// NmRetargetPathFeatures call picks it up, so whoever sets it has to clear it again.
HRESULT NmSetFixupTransform(const GTransform* transform) {
    FixupSettings& s = fixupSettings();
    std::lock_guard<std::mutex> hold(s.lock);
    s.hasTransform = transform != nullptr;
    s.transform = transform ? *transform : GTransform{};
    return S_OK;
}

// With no transform set the result is S_FALSE and the caller's transform is left unwritten.
HRESULT NmGetFixupTransform(GTransform* transform) {
    if (!transform) return E_POINTER;
    FixupSettings& s = fixupSettings();
    std::lock_guard<std::mutex> hold(s.lock);
    if (!s.hasTransform) return S_FALSE;
    *transform = s.transform;
    return S_OK;
}

// Any non-zero value is stored as 1. The flag is independent of the transform, so setting or
// clearing one leaves the other alone.
HRESULT NmSetMirrorFixup(int on) {
    FixupSettings& s = fixupSettings();
    std::lock_guard<std::mutex> hold(s.lock);
    s.mirror = on ? 1 : 0;
    return S_OK;
}

int NmGetMirrorFixup() {
    FixupSettings& s = fixupSettings();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.mirror;
}

// Finds the entities that carry each term's names and adds them to the caller's list, which is not
// cleared first. With three terms of which one matches nothing, the others are still added and the
// result is S_PARTLY_FOUND.
HRESULT NmResolvePath(const NmPath* path, TAG_LIST* bodies, IUnknown*, TAG_LIST* entities, int, int, int, int,
                      int, int) {
    if (!path || !entities) return E_POINTER;
    if (!bodies) return E_INVALIDARG;
    // Each term is one member of the set; a member that names nothing in the
    // bodies is lost, and a set that lost some of its members says so.
    int found = 0, lost = 0;
    for (const Term& term : path->terms) {
        bool any = false;
        for (int i = 0; i < bodies->Count(); ++i) {
            int body = (*bodies)[i];
            if (body == 0 || classOf(body) != GM_CLASS_body) continue;
            std::vector<int> scratch;
            for (int e : membersForResolution(body, term.cls, scratch)) {
                if (!matches(e, term)) continue;
                // For a placed term the match is only the starting point: what is added is the
                // entity lying at the transformed place, looked for in all the bodies and not just
                // this one.
                const int at = term.placed ? entityAtPlacement(e, term.placement, *bodies) : e;
                if (at == 0) continue;
                // Set before Add and apart from its result, so a term whose entity the list does
                // not take is still not counted as lost.
                any = true;
                if (entities->Add(at) >= 0) ++found;
            }
        }
        if (!any) ++lost;
    }
    if (!found) return S_FALSE;
    return lost ? S_PARTLY_FOUND : S_OK;
}

// Answers for one entity without walking the members of the bodies. A single placed term makes the
// whole call return E_NOTIMPL, even when another term would match, because matches compares names
// and takes no account of placement.
HRESULT NmPathNamesEntity(const NmPath* path, TAG_LIST* bodies, int entity) {
    if (!path) return E_POINTER;
    for (const Term& term : path->terms)
        if (term.placed) return E_NOTIMPL;
    if (!bodies || entity == 0) return S_FALSE;
    // The resolution walks the members of the bodies' of each term's class:
    // the entity is among them when it is of that class in one of the bodies.
    const int cls = classOf(entity), owner = owningBody(entity);
    bool inBodies = false;
    for (int i = 0; i < bodies->Count() && !inBodies; ++i) {
        const int body = (*bodies)[i];
        // The entity must belong to one of the given bodies; matching names in some other body do
        // not count.
        inBodies = body != 0 && body == owner && classOf(body) == GM_CLASS_body;
    }
    if (!inBodies) return S_FALSE;
    for (const Term& term : path->terms)
        if (term.cls == cls && matches(entity, term)) return S_OK;
    return S_FALSE;
}

void NmBeginResolveBatch(void) { beginResolutionBatch(); }

void NmEndResolveBatch(void) { endResolutionBatch(); }

}  // extern "C"
