// Names on kernel entities: generated names, bound names and parent links,
// and the naming operations of features.
#include "namingsvc/nm_face_roles.h"
#include <namingsvc/namingsvc.h>
#include <namingsvc/nm_caps.h>
#include <namingsvc/nm_feature_ids.h>

#include "names.h"
#include <namingsvc/nm_pattern.h>
#include <namingsvc/nm_shared_names.h>
#include <namingsvc/nm_testkit.h>
#include "store.h"

#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <mutex>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nm {

namespace {

// Returns the tag of the definition with this name, creating it when the lookup succeeds but finds
// nothing. 0 means the lookup or the creation failed; callers take 0 as "no definition". The copy
// rule copy_always is set at creation, so a definition found under the name keeps whatever rule
// and fields it already has.
int makeAttdef(const char* name, int nFields, const int* fields) {
    GM_tag_t tag = 0;
    if (GM_ATTDEF_find(name, &tag) != GM_ERR_OK) return 0;
    if (tag) return tag;
    GM_ATTDEF_sf_t sf{};
    sf.name = name;
    sf.copy_rule = GM_ATTDEF_copy_always;
    sf.n_fields = nFields;
    sf.field_types = fields;
    if (GM_ATTDEF_create(&sf, &tag) != GM_ERR_OK) return 0;
    return tag;
}

// Copies one int field of an attribute and frees the kernel's array. A failed ask and a field
// without values both give an empty vector, so callers check the size before they index.
std::vector<int> intsOf(int attrib, int field) {
    int n = 0;
    int* v = nullptr;
    std::vector<int> out;
    if (GM_ATTRIB_ask_ints(attrib, field, &n, &v) == GM_ERR_OK && v) out.assign(v, v + n);
    if (v) GM_MEMORY_free(v);
    return out;
}

}  // namespace

// Hands out the three cached definition tags by value, under a lock since the cache is shared
// between threads. A tag that is still 0 is tried again on the next call, so one failed creation
// does not disable naming for the rest of the process.
Attdefs attdefs() {
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    static Attdefs a{};
    if (a.name == 0) {
        const int ints[] = {GM_ATTDEF_field_int};
        a.name = makeAttdef("TB_NAME", 1, ints);
    }
    if (a.bound == 0) {
        // The field order here is the layout writeName fills and namesOf reads: 0 the feature id,
        // 1 the function name, 2 the key bytes, one int per byte.
        const int fields[] = {GM_ATTDEF_field_int, GM_ATTDEF_field_string, GM_ATTDEF_field_int};
        a.bound = makeAttdef("TB_BOUND_NAME", 3, fields);
    }
    if (a.ptd == 0) {
        const int ints[] = {GM_ATTDEF_field_int};
        a.ptd = makeAttdef("TB_PTD", 1, ints);
    }
    return a;
}

// The attributes of one definition on the entity, copied so that callers may delete attributes
// while they walk the list. Definition 0 gives an empty list without asking the kernel.
std::vector<int> attribsOf(int entity, int attdef) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (attdef && GM_ENTITY_ask_attribs(entity, attdef, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

// Name attributes may come from a part file: one whose fields do not have
// the shape addName gives them (four ints with a generated role; one feature
// id, a valid function name, at most kMaxKeyBytes key bytes) is no name and
// is passed over.
std::vector<Name> namesOf(int entity) {
    Attdefs d = attdefs();
    std::vector<Name> out;
    for (int a : attribsOf(entity, d.name)) {
        std::vector<int> v = intsOf(a, 0);
        if (v.size() != 4 || !validGeneratedRole(v[1])) continue;
        Name n;
        n.kind = KindGenerated;
        n.featureId = v[0];
        n.role = v[1];
        n.key = v[2];
        n.subkey = v[3];
        out.push_back(n);
    }
    for (int a : attribsOf(entity, d.bound)) {
        std::vector<int> v = intsOf(a, 0);
        const std::vector<int> key = intsOf(a, 2);
        // Each key byte was stored as an int, so values outside 0 to 255 are turned away before
        // the narrowing cast below could change them. An empty key passes.
        if (v.size() != 1 || key.size() > static_cast<std::size_t>(kMaxKeyBytes) ||
            std::any_of(key.begin(), key.end(), [](int b) { return b < 0 || b > 0xff; }))
            continue;
        char* fn = nullptr;
        if (GM_ATTRIB_ask_string(a, 1, &fn) != GM_ERR_OK) continue;
        Name n;
        n.kind = KindBound;
        n.featureId = v[0];
        n.role = NmRoleBound;
        // A null string becomes an empty function name, which then has to pass validBindFunction
        // like any other text.
        n.bindFunction = fn ? fn : "";
        if (fn) GM_MEMORY_free(fn);
        if (!validBindFunction(n.bindFunction.data(), n.bindFunction.size())) continue;
        for (int b : key) n.keyBytes.push_back(static_cast<std::uint8_t>(b));
        out.push_back(n);
    }
    return out;
}

// The four ints (feature id, role, key, subkey) of the first generated name attribute, read
// without going through the rest. Empty when there is none or when that first attribute is
// malformed, even if a later one is valid.
std::vector<int> firstGeneratedName(int entity) {
    const int nameDef = attdefs().name;
    GM_tag_t first = 0;
    if (nameDef && GM_ENTITY_ask_first_attrib(entity, nameDef, &first) == GM_ERR_OK && first) {
        std::vector<int> v = intsOf(first, 0);
        if (v.size() == 4 && validGeneratedRole(v[1])) return v;
    }
    return {};
}

// Tries the cheap single read first. The full read is still needed for entities with bound names
// alone, or whose first generated attribute is malformed while another is valid.
bool isNamed(int entity) { return !firstGeneratedName(entity).empty() || !namesOf(entity).empty(); }

namespace {

const char* const kRenameAttdefName = "TB_RENAME";

// The definition of the renaming mark; made on first use when `make` is set,
// else 0 until then.
int renameAttdef(bool make) {
    // Only a tag other than 0 is kept, so as long as nobody has made the definition each call
    // looks it up again. That lookup also finds a definition that came into the session by another
    // way.
    static int tag = 0;
    if (tag) return tag;
    GM_tag_t found = 0;
    if (GM_ATTDEF_find(kRenameAttdefName, &found) == GM_ERR_OK && found) return tag = found;
    if (!make) return 0;
    const int ints[] = {GM_ATTDEF_field_int};
    return tag = makeAttdef(kRenameAttdefName, 1, ints);
}

// Whether the part's attributes of definition `attdef` keyed by `key`
// (field 0's ints starting with it) include one on `body`, from the
// kernel's index (it costs what it finds: the feature's own names). -1
// when the index cannot tell (a key below 0, a failed ask).
int keyedOnBody(int body, int attdef, int key) {
    // Ruled out before the ask: without a definition or with a negative key the answer is "cannot
    // tell", which callers must not read as "not there".
    if (!attdef || key < 0) return -1;
    int n = 0;
    GM_tag_t* owners = nullptr;
    // The ask covers the whole part and returns owners of class body, so the list can hold other
    // bodies; the search below looks for this one.
    const int err = GM_PART_ask_keyed_owners(body, 1, &attdef, key, GM_CLASS_body, &n, &owners);
    const bool on = err == GM_ERR_OK && owners && std::find(owners, owners + n, body) != owners + n;
    if (owners) GM_MEMORY_free(owners);
    if (err != GM_ERR_OK) return -1;
    return on ? 1 : 0;
}

// Whether a body carries an attribute of the definition, from the part's
// owners of the definition's attributes (the kernel's index by definition:
// a body's own list holds a name for every feature that made it).
bool bodyCarries(int body, int attdef) {
    int n = 0;
    GM_tag_t* owners = nullptr;
    if (GM_PART_ask_attrib_owners(body, attdef, &n, &owners) != GM_ERR_OK) {
        // When the index gives an error, the body's own attribute list answers instead, slower but
        // to the same question.
        if (owners) GM_MEMORY_free(owners);
        return !attribsOf(body, attdef).empty();
    }
    const bool on = owners && std::find(owners, owners + n, body) != owners + n;
    if (owners) GM_MEMORY_free(owners);
    return on;
}

// Whether the entity carries an attribute of the renaming mark.
bool carriesMark(int entity, int mark) {
    // Route 0, and any entity that is not a body, reads the entity's own list. Other routes use
    // the index for bodies, and route 2 also reads the list and reports a difference, still
    // returning the index's answer.
    if (readsRoute() == 0 || classOf(entity) != GM_CLASS_body) return !attribsOf(entity, mark).empty();
    const bool on = bodyCarries(entity, mark);
    if (readsRoute() == 2 && on != !attribsOf(entity, mark).empty())
        reportReadsMismatch("the renaming mark", entity);
    return on;
}

// Whether the entity may carry the name n already: false only when surely
// not. A body's own list holds a name for every feature that made it, so
// for a body the kernel's index of the names keyed by n's feature answers
// (a name equal to n has n's feature id first in field 0).
bool mayCarryName(int entity, const Name& n) {
    if (readsRoute() == 0 || classOf(entity) != GM_CLASS_body) return true;
    const Attdefs d = attdefs();
    // The feature id is the key of the ask. A result of 1 says only that some name of the feature
    // is on the body, and -1 that the index cannot tell; both return true, so addName goes on to
    // compare the names in full.
    const int on = keyedOnBody(entity, n.kind == KindGenerated ? d.name : d.bound, n.featureId);
    if (on != 0) return true;
    // Route 2 checks the index's "no" against the names really read. If an equal name turns up,
    // the mismatch is reported and true is returned, so addName does not write it twice.
    if (readsRoute() == 2) {
        for (const Name& have : namesOf(entity))
            if (have == n) {
                reportReadsMismatch("a body's names of a feature", entity);
                return true;
            }
    }
    return false;
}

// A marked entity's names of the feature give way to the name it receives
// now; the mark goes with them.
int applyRenameMark(int entity, int featureId) {
    // Looked up without creating: if the definition does not exist, no entity can be marked and
    // there is nothing to do.
    const int mark = renameAttdef(false);
    if (!mark || !carriesMark(entity, mark)) return GM_ERR_OK;
    int n = 0;
    // The mark works once. It is deleted even when the entity has no name of this feature, so a
    // second name of the same feature added afterwards joins the first instead of replacing it.
    if (int err = GM_ENTITY_delete_attribs(entity, mark, &n)) return err;
    const Attdefs d = attdefs();
    // Works on raw attributes because the deletion needs their tags, which namesOf does not
    // return. Names of other features stay: a marked face with names of features 5 and 7 that
    // receives a name of 7 loses the old 7 and keeps the 5.
    for (int a : attribsOf(entity, d.name)) {
        const std::vector<int> v = intsOf(a, 0);
        if (v.size() == 4 && v[0] == featureId)
            if (int err = GM_ENTITY_delete(1, &a)) return err;
    }
    for (int a : attribsOf(entity, d.bound)) {
        const std::vector<int> v = intsOf(a, 0);
        if (v.size() == 1 && v[0] == featureId)
            if (int err = GM_ENTITY_delete(1, &a)) return err;
    }
    return GM_ERR_OK;
}

}  // namespace

// Puts at most one mark on the entity; marking it again succeeds without change. The names stay
// until addName or NmCreateBoundNames next gives the entity a name, and then those of that name's
// feature go.
int markForRenaming(int entity) {
    dropResolutionBatch();
    const int mark = renameAttdef(true);
    if (!mark) return GM_ERR_general;
    if (!attribsOf(entity, mark).empty()) return GM_ERR_OK;
    GM_tag_t a = 0;
    return GM_ATTRIB_create_empty(entity, mark, &a);
}

// Takes the mark off and leaves the names as they are. Without a definition no mark can exist, so
// that case succeeds at once.
int clearRenameMarks(int entity) {
    dropResolutionBatch();
    const int mark = renameAttdef(false);
    int n = 0;
    return mark ? GM_ENTITY_delete_attribs(entity, mark, &n) : GM_ERR_OK;
}

namespace {

// Writes the name onto the entity as a new attribute (no check that it is
// there already).
int writeName(int entity, const Name& n) {
    Attdefs d = attdefs();
    GM_tag_t a = 0;
    if (n.kind == KindGenerated) {
        if (!d.name) return GM_ERR_general;
        int err = GM_ATTRIB_create_empty(entity, d.name, &a);
        if (err != GM_ERR_OK) return err;
        // The order feature id, role, key, subkey is fixed: the part's index is asked by the first
        // int, and namesOf accepts exactly four.
        int v[4] = {n.featureId, n.role, n.key, n.subkey};
        return GM_ATTRIB_set_ints(a, 0, 4, v);
    }
    if (!d.bound) return GM_ERR_general;
    int err = GM_ATTRIB_create_empty(entity, d.bound, &a);
    if (err != GM_ERR_OK) return err;
    int fid = n.featureId;
    if ((err = GM_ATTRIB_set_ints(a, 0, 1, &fid)) != GM_ERR_OK) return err;
    if ((err = GM_ATTRIB_set_string(a, 1, n.bindFunction.c_str())) != GM_ERR_OK) return err;
    std::vector<int> key(n.keyBytes.begin(), n.keyBytes.end());
    // An empty key leaves field 2 unset. intsOf then returns an empty vector for it, so the name
    // reads back with an empty key.
    if (!key.empty()) err = GM_ATTRIB_set_ints(a, 2, static_cast<int>(key.size()), key.data());
    return err;
}

}  // namespace

// Adds one name and leaves the others in place; an equal name already there counts as success.
// Most naming functions below end here.
int addName(int entity, const Name& n) {
    dropResolutionBatch();
    // Has to come before the search for an equal name. Otherwise a marked entity that receives the
    // name it already has would return early, keeping both its mark and the feature's other old
    // names.
    if (int err = applyRenameMark(entity, n.featureId)) return err;
    if (mayCarryName(entity, n))
        for (const Name& have : namesOf(entity))
            if (have == n) return GM_ERR_OK;
    return writeName(entity, n);
}

// Deletes generated and bound names of every feature. A renaming mark and a parent link are
// attributes of other definitions and stay on the entity.
int removeNames(int entity) {
    dropResolutionBatch();
    Attdefs d = attdefs();
    int n = 0, err = GM_ERR_OK;
    if (d.name) err = GM_ENTITY_delete_attribs(entity, d.name, &n);
    if (err == GM_ERR_OK && d.bound) err = GM_ENTITY_delete_attribs(entity, d.bound, &n);
    return err;
}

// Rewrites the entity's names from the list. Since each goes through addName, equal entries end up
// as one. A first failure skips the remaining names and is the error returned.
int replaceNames(int entity, const std::vector<Name>& names) {
    int err = removeNames(entity);
    for (const Name& n : names)
        if (err == GM_ERR_OK) err = addName(entity, n);
    return err;
}

// Doubles as the validity test for tags coming from callers: 0 stands for tag 0 and for an entity
// the kernel gives no class for.
int classOf(int entity) {
    int cls = 0;
    if (entity == 0 || GM_ENTITY_ask_class(entity, &cls) != GM_ERR_OK) return 0;
    return cls;
}

// Calls any kernel ask of this signature, copies its array and frees it. Failure gives an empty
// list, so callers cannot tell it from an entity without such neighbours.
std::vector<int> ask(int (*f)(GM_tag_t, int*, GM_tag_t**), int entity) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (f(entity, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

// For class body the answer is the argument itself, which lets loops over classes treat the body
// like its faces, edges and vertices. A class not listed here gives an empty list.
std::vector<int> entitiesOfClass(int body, int cls) {
    switch (cls) {
        case GM_CLASS_body: return {body};
        case GM_CLASS_face: return ask(GM_BODY_ask_faces, body);
        case GM_CLASS_edge: return ask(GM_BODY_ask_edges, body);
        case GM_CLASS_vertex: return ask(GM_BODY_ask_vertices, body);
    }
    return {};
}

namespace {

// Answers remembered while a batch is open on this thread: names by entity, members by body and
// class, adjacent faces by entity. Depth counts nested batches; at 0 nothing is stored.
struct ResolutionBatch {
    int depth = 0;
    std::unordered_map<int, std::vector<Name>> names;
    std::map<std::pair<int, int>, std::vector<int>> members;
    std::unordered_map<int, std::vector<int>> adjacent;
};

// One batch per thread, so no lock is needed. Opening, dropping or ending a batch has no effect on
// what other threads have cached.
ResolutionBatch& resolutionBatch() {
    static thread_local ResolutionBatch batch;
    return batch;
}

}  // namespace

// Outside a batch the result is read fresh into `scratch` and refers to it. Inside a batch it
// refers to the cached entry, which further lookups do not move but dropResolutionBatch and the
// end of the outermost batch destroy. Callers must not hold it across a change of names.
const std::vector<Name>& namesForResolution(int entity, std::vector<Name>& scratch) {
    ResolutionBatch& b = resolutionBatch();
    if (b.depth == 0) return scratch = namesOf(entity);
    auto it = b.names.find(entity);
    if (it == b.names.end()) it = b.names.emplace(entity, namesOf(entity)).first;
    return it->second;
}

// Follows the same rule as namesForResolution for the lifetime of the reference. The key is the
// pair of body and class, so the faces and the edges of one body are separate entries.
const std::vector<int>& membersForResolution(int body, int cls, std::vector<int>& scratch) {
    ResolutionBatch& b = resolutionBatch();
    if (b.depth == 0) return scratch = entitiesOfClass(body, cls);
    auto it = b.members.find({body, cls});
    if (it == b.members.end()) it = b.members.emplace(std::make_pair(body, cls), entitiesOfClass(body, cls)).first;
    return it->second;
}

// Caches adjacentFaces by entity. Empty answers are cached too, so a face or a body, for which
// adjacentFaces has no case, is looked at once per batch.
const std::vector<int>& adjacentForResolution(int entity, std::vector<int>& scratch) {
    ResolutionBatch& b = resolutionBatch();
    if (b.depth == 0) return scratch = adjacentFaces(entity);
    auto it = b.adjacent.find(entity);
    if (it == b.adjacent.end()) it = b.adjacent.emplace(entity, adjacentFaces(entity)).first;
    return it->second;
}

// Called before names or renaming marks change, so that a lookup later in the same batch reads the
// new state. It empties the caches but leaves the depth alone: the batch stays open and fills
// again.
void dropResolutionBatch() {
    ResolutionBatch& b = resolutionBatch();
    if (b.depth == 0) return;
    b.names.clear();
    b.members.clear();
    b.adjacent.clear();
}

// Each call needs a matching endResolutionBatch on the same thread, as the depth belongs to the
// thread.
void beginResolutionBatch() { ++resolutionBatch().depth; }

void endResolutionBatch() {
    ResolutionBatch& b = resolutionBatch();
    // Only the end of the outermost batch clears the caches: after two begins the first end takes
    // the depth from 2 to 1 and keeps them. An end without a begin is ignored, so the depth cannot
    // go below 0.
    if (b.depth > 0 && --b.depth == 0) {
        b.names.clear();
        b.members.clear();
        b.adjacent.clear();
    }
}

// The faces meeting at an edge or a vertex. Other classes, faces included, give an empty list.
std::vector<int> adjacentFaces(int entity) {
    switch (classOf(entity)) {
        case GM_CLASS_edge: return ask(GM_EDGE_ask_faces, entity);
        case GM_CLASS_vertex: return ask(GM_VERTEX_ask_faces, entity);
    }
    return {};
}

// The result stays 0 for an entity of another class, for an invalid tag, and for a face, edge or
// vertex where the kernel sets no body.
int owningBody(int entity) {
    GM_tag_t body = 0;
    switch (classOf(entity)) {
        case GM_CLASS_body: return entity;
        case GM_CLASS_face: GM_FACE_ask_body(entity, &body); break;
        case GM_CLASS_edge: GM_EDGE_ask_body(entity, &body); break;
        case GM_CLASS_vertex: GM_VERTEX_ask_body(entity, &body); break;
    }
    return body;
}

}  // namespace nm

using namespace nm;

namespace {

// Builds the name in memory; nothing is written until it goes to addName.
Name generated(int featureId, int role, int key, int subkey = 0) {
    Name n;
    n.kind = KindGenerated;
    n.featureId = featureId;
    n.role = role;
    n.key = key;
    n.subkey = subkey;
    return n;
}

// Kernel error codes do not reach callers of the exported functions: each one becomes E_FAIL.
HRESULT toHr(int err) { return err == GM_ERR_OK ? S_OK : E_FAIL; }

// The entity's first name id; NmNoNameId when it has no name.
int firstNameId(int entity) {
    std::vector<Name> names = namesOf(entity);
    return names.empty() ? NmNoNameId : nameId(names.front());
}

// The piece qualifier of the entity's first name: its subkey when that name
// is made from a split profile element, else 0.
int qualifierOf(int entity) {
    std::vector<Name> names = namesOf(entity);
    if (names.empty() || names.front().kind != KindGenerated || !qualifiedRole(names.front().role)) return 0;
    return names.front().subkey;
}

// The class of the face's surface geometry, or 0 when the face has no surface to ask for.
// neighbourKey mixes it in even when it is 0.
int surfaceClass(int face) {
    GM_tag_t surf = 0;
    return GM_FACE_ask_surf(face, &surf) == GM_ERR_OK ? classOf(surf) : 0;
}

// The key of an unnamed face: from the kind of its surface and the name ids
// its neighbours carry, so it depends neither on tags nor on the order in
// which faces are named (the caller computes every key before it names).
std::uint32_t neighbourKey(int face) {
    std::vector<int> ids;
    for (int e : ask(GM_FACE_ask_edges, face))
        for (int f : ask(GM_EDGE_ask_faces, e))
            if (f != face)
                for (const Name& n : namesOf(f)) ids.push_back(nameId(n));
    std::sort(ids.begin(), ids.end());
    // A neighbour that meets the face along several edges would repeat its ids; removing repeats
    // makes the key depend on which names are around, not on how many edges are shared.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    std::uint32_t h = 2166136261u;
    auto mix = [&h](std::uint32_t v) {
        h ^= v;
        h *= 16777619u;
    };
    // With no named neighbour this is the only value mixed in, so all such faces of one surface
    // class get the same key. Callers then separate them by place and subkey.
    mix(static_cast<std::uint32_t>(surfaceClass(face)));
    for (int id : ids) mix(static_cast<std::uint32_t>(id));
    // Clears the top bit so that the key stays at or above 0 when stored as an int: 0x80000005
    // becomes 5.
    return h & 0x7fffffffu;
}

// A face's whole set of names in one comparable form, independent of the
// order the names were added in.
std::vector<std::int32_t> nameSetKey(const std::vector<Name>& names) {
    std::vector<std::vector<std::int32_t>> each;
    for (const Name& n : names) {
        // Each variable part is preceded by its length, so two different names cannot flatten to
        // the same ints. A generated name without function or key bytes takes 7 ints; a bound name
        // with function "ab" and two key bytes takes 11.
        std::vector<std::int32_t> v{n.kind, n.featureId, n.role, n.key, n.subkey,
                                    static_cast<std::int32_t>(n.bindFunction.size())};
        for (char c : n.bindFunction) v.push_back(static_cast<unsigned char>(c));
        v.push_back(static_cast<std::int32_t>(n.keyBytes.size()));
        for (std::uint8_t b : n.keyBytes) v.push_back(b);
        each.push_back(std::move(v));
    }
    // Sorting removes the effect of the order of adding, and repeats are then dropped: a face
    // holding names A, B, A compares equal to one holding B, A.
    std::sort(each.begin(), each.end());
    each.erase(std::unique(each.begin(), each.end()), each.end());
    std::vector<std::int32_t> out;
    for (const auto& v : each) out.insert(out.end(), v.begin(), v.end());
    return out;
}

// Where a face lies, for telling apart faces that share a key: the centre of
// its box on a 1e-7 grid (x, then y, then z), so the subkey does not follow
// enumeration order.
struct Place {
    long long at[3];
    bool operator<(const Place& o) const {
        return std::lexicographical_compare(at, at + 3, o.at, o.at + 3);
    }
};

// Works for edges and vertices as well as faces. Returns the kernel's error when there is no box,
// in which case `place` is not written.
int placeOf(int face, Place* place) {
    GM_box_t box{};
    int err = GM_TOPOL_find_box(face, &box);
    if (err != GM_ERR_OK) return err;
    // The middle of the two box corners, in steps of 1e-7. A box from 0 to 0.01 in x has its
    // centre at 0.005 and gives 50000. Rounding to whole steps makes the comparison exact.
    for (int i = 0; i < 3; ++i) place->at[i] = std::llround(0.5 * (box.coord[i] + box.coord[i + 3]) * 1e7);
    return GM_ERR_OK;
}

// Adds to `out` the entities of the body, class by class, that carry a name
// of the feature.
HRESULT addEntitiesOfFeature(int body, int featureId, std::initializer_list<int> classes, TAG_LIST* out) {
    if (!out) return E_POINTER;
    if (classOf(body) != GM_CLASS_body) return E_INVALIDARG;
    // A name of the feature holds its id as its first int: the part answers
    // the entities carrying such an attribute from its index (in the body's
    // order), and each is checked for a name of the feature.
    const Attdefs d = attdefs();
    const GM_tag_t defs[] = {d.name, d.bound};
    for (int cls : classes) {
        int n = 0;
        GM_tag_t* keyed = nullptr;
        std::vector<int> candidates;
        // The index is used only when both definitions exist. If one is missing or the ask fails,
        // every entity of the class becomes a candidate, and the check of names below gives the
        // result either way.
        if (d.name && d.bound && GM_PART_ask_keyed_owners(body, 2, defs, featureId, cls, &n, &keyed) == GM_ERR_OK) {
            if (keyed) candidates.assign(keyed, keyed + n);
        } else {
            candidates = entitiesOfClass(body, cls);
        }
        if (keyed) GM_MEMORY_free(keyed);
        // An index hit shows merely that an attribute starts with this id. namesOf drops malformed
        // attributes, so an entity carrying only such a one is not added.
        for (int e : candidates)
            for (const Name& name : namesOf(e))
                if (name.featureId == featureId) {
                    out->Add(e);
                    break;
                }
    }
    return S_OK;
}

std::mutex g_prepareLock;
std::set<int> g_preparing;

// Calls of NmNameResultBody left before one fails (0: none due).
std::mutex g_failLock;
int g_resultNamingCallsLeft = 0;

// Counts down one armed call at a time. Armed with 3, two calls return false, the third returns
// true, and the count is then 0, so later calls are unaffected until it is armed again.
bool resultNamingFailureDue() {
    std::lock_guard<std::mutex> g(g_failLock);
    if (g_resultNamingCallsLeft <= 0) return false;
    return --g_resultNamingCallsLeft == 0;
}

}  // namespace

extern "C" {

// Sets *id to 0 before the other checks, so a caller sees 0 for a null feature or one without
// IJFeature. Otherwise the result is what GetNamingId returns.
HRESULT NmGetFeatureId(IUnknown* feature, int* id) {
    if (!id) return E_POINTER;
    *id = 0;
    if (!feature) return E_POINTER;
    ComPtr<IJFeature> f = ComQuery<IJFeature>(feature);
    if (!f) return E_NOINTERFACE;
    return f->GetNamingId(id);
}

HRESULT NmInitDocumentNaming(IUnknown* domain, int) {
    // Names live on the kernel entities; nothing is set up per document.
    return domain ? S_OK : E_POINTER;
}

int NmGetOwningBody(int entity) { return owningBody(entity); }

// Arms the countdown that NmNameResultBody consults: n is which of the coming calls fails, 1 being
// the next. 0 disarms it and negative values are refused.
HRESULT NmTestFailNextResultNaming(int n) {
    if (n < 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> g(g_failLock);
    g_resultNamingCallsLeft = n;
    return S_OK;
}

// Gives the body its result name, and with `faces` set also names changed faces that have no name
// or share their names with another. Naming the body first does not affect the keys, which come
// from names on faces.
HRESULT NmNameResultBody(IUnknown*, int body, int featureId, int faces, int) {
    if (classOf(body) != GM_CLASS_body) return E_INVALIDARG;
    // Comes after the class check, so calls with something other than a body do not use up the
    // countdown, and before any name is written.
    if (resultNamingFailureDue()) return E_FAIL;
    int err = addName(body, generated(featureId, NmRoleResultBody, 0));
    if (err != GM_ERR_OK) return E_FAIL;
    if (!faces) return S_OK;
    // Faces without a name become named entities of the feature, and so
    // does each face that carries exactly the names another face carries
    // (the pieces of a face this feature split keep its names alike: a
    // reference taken to one of them from now on finds that one, while a
    // reference taken to the face before finds every piece). Every key is
    // taken before any of them is named, from names the faces around them
    // already had; faces with equal keys are told apart by where they lie.
    struct Unnamed {
        int face;
        std::uint32_t key;
        Place place;
    };
    std::vector<Unnamed> unnamed;
    std::vector<int> named;
    // Named faces by their first name (one attribute read), and only where
    // faces share it by their whole set of names.
    std::map<std::vector<std::int32_t>, std::vector<int>> facesOfFirstName;
    std::map<std::vector<std::int32_t>, std::vector<int>> facesOfNames;
    // Only the faces changedFaces returns are looked at, so a shared set of names is noticed
    // between two of those, not between one of them and another face.
    for (int f : changedFaces(body)) {
        const std::vector<int> first = firstGeneratedName(f);
        if (!first.empty()) {
            facesOfFirstName[first].push_back(f);
            continue;
        }
        const std::vector<Name> names = namesOf(f);
        if (!names.empty()) {
            // A face without a usable first generated name, such as one with bound names alone,
            // goes straight to grouping by its whole set; its names have been read already.
            facesOfNames[nameSetKey(names)].push_back(f);
            continue;
        }
        Unnamed u{f, neighbourKey(f), Place{}};
        // A face whose place cannot be found ends the call here, before any face has been given a
        // name.
        if (placeOf(f, &u.place) != GM_ERR_OK) return E_FAIL;
        unnamed.push_back(u);
        named.push_back(f);
    }
    // Here `faces` is the group of faces, hiding the int parameter. A face alone with its first
    // name cannot share its whole set with another of these groups, so the full read is spared for
    // it.
    for (const auto& [first, faces] : facesOfFirstName)
        if (faces.size() > 1)
            for (int f : faces) facesOfNames[nameSetKey(namesOf(f))].push_back(f);
    for (const auto& [set, sharing] : facesOfNames) {
        // A set found on one face alone identifies it already, and that face gets no further name.
        if (sharing.size() < 2) continue;
        for (int f : sharing) {
            Unnamed u{f, neighbourKey(f), Place{}};
            if (placeOf(f, &u.place) != GM_ERR_OK) return E_FAIL;
            unnamed.push_back(u);
        }
    }
    // Brings equal keys together and orders them by place. This is what gives the same subkeys
    // when the kernel lists the faces in another order; faces with equal key and equal place keep
    // the order they were collected in.
    std::stable_sort(unnamed.begin(), unnamed.end(), [](const Unnamed& a, const Unnamed& b) {
        return a.key != b.key ? a.key < b.key : a.place < b.place;
    });
    int sub = 0;
    for (std::size_t i = 0; i < unnamed.size(); ++i) {
        // Numbers the faces within a run of equal keys: sorted keys 7, 7, 9 get subkeys 0, 1, 0.
        // It relies on the sort above, since it compares with the previous entry alone.
        sub = (i > 0 && unnamed[i - 1].key == unnamed[i].key) ? sub + 1 : 0;
        const Name n = generated(featureId, NmRoleEntity, static_cast<int>(unnamed[i].key), sub);
        if (addName(unnamed[i].face, n) != GM_ERR_OK) return E_FAIL;
    }
    // Reports only faces that had no name at all before. Faces that shared their names received an
    // additional one but are not in this list.
    facesNamed(body, named);
    return S_OK;
}

// Tells apart faces whose names are alike and include a bound name of the feature, by adding a
// generated name to each. Unlike NmNameResultBody it goes through all faces of the body, not just
// the changed ones.
HRESULT NmQualifySharedBoundNames(int body, int featureId) {
    if (classOf(body) != GM_CLASS_body) return E_INVALIDARG;
    struct Shared {
        int face;
        std::vector<Name> names;
        std::uint32_t key;
        Place place;
    };
    std::vector<Shared> faces;
    for (int f : ask(GM_BODY_ask_faces, body)) {
        std::vector<Name> names = namesOf(f);
        const bool bound = std::any_of(names.begin(), names.end(), [featureId](const Name& n) {
            return n.kind == KindBound && n.featureId == featureId;
        });
        if (bound) faces.push_back(Shared{f, std::move(names), 0, Place{}});
    }
    // the faces sharing their whole set of names with another; every key is
    // taken before any face is named
    std::vector<Shared> shared;
    for (const Shared& s : faces) {
        // Compares the lists of names in order and skips the face itself, which would otherwise
        // always match. With three faces of equal names, all three are collected, none being kept
        // back as the original.
        const auto same = [&s](const Shared& o) { return o.face != s.face && o.names == s.names; };
        if (std::none_of(faces.begin(), faces.end(), same)) continue;
        // Works on a copy, so that the entry in `faces` keeps its names for comparison with the
        // faces still to come.
        Shared q = s;
        q.key = neighbourKey(s.face);
        if (placeOf(s.face, &q.place) != GM_ERR_OK) return E_FAIL;
        shared.push_back(std::move(q));
    }
    std::stable_sort(shared.begin(), shared.end(), [](const Shared& a, const Shared& b) {
        return a.key != b.key ? a.key < b.key : a.place < b.place;
    });
    int sub = 0;
    for (std::size_t i = 0; i < shared.size(); ++i) {
        // The same numbering as in NmNameResultBody: each face ends up with its own pair of key
        // and subkey, which is what makes the sets of names differ.
        sub = (i > 0 && shared[i - 1].key == shared[i].key) ? sub + 1 : 0;
        if (addName(shared[i].face, generated(featureId, NmRoleEntity, static_cast<int>(shared[i].key), sub)) !=
            GM_ERR_OK)
            return E_FAIL;
    }
    return S_OK;
}

// Names the faces, edges and vertices that carry a TB_MARK attribute and have no name yet. The
// definition is only looked up here, not created, so without it there is nothing to name.
HRESULT NmNameBodyEntities(IUnknown*, int body, int featureId) {
    if (classOf(body) != GM_CLASS_body) return E_INVALIDARG;
    GM_tag_t mark = 0;
    if (GM_ATTDEF_find("TB_MARK", &mark) != GM_ERR_OK || !mark) return S_OK;  // nothing was ever marked
    struct Unnamed {
        int entity;
        std::uint32_t key;
        Place place;
    };
    std::vector<Unnamed> unnamed;
    for (int cls : {GM_CLASS_face, GM_CLASS_edge, GM_CLASS_vertex})
        for (int e : entitiesOfClass(body, cls)) {
            if (attribsOf(e, mark).empty() || isNamed(e)) continue;
            std::uint32_t key = 0;
            if (cls == GM_CLASS_face) {
                key = neighbourKey(e);
            } else {
                // Edges and vertices are keyed by the names of the faces meeting at them, sorted
                // and without repeats, with the same hash as neighbourKey. Faces that are
                // themselves still unnamed add nothing, even if this call names them later.
                std::vector<int> ids;
                for (int f : adjacentFaces(e))
                    for (const Name& n : namesOf(f)) ids.push_back(nameId(n));
                std::sort(ids.begin(), ids.end());
                ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
                std::uint32_t h = 2166136261u;
                auto mix = [&h](std::uint32_t v) {
                    h ^= v;
                    h *= 16777619u;
                };
                // The class takes the place that the surface class has for faces. An edge and a
                // vertex with the same faces around them thus start from different values.
                mix(static_cast<std::uint32_t>(cls));
                for (int id : ids) mix(static_cast<std::uint32_t>(id));
                key = h & 0x7fffffffu;
            }
            Unnamed u{e, key, Place{}};
            if (placeOf(e, &u.place) != GM_ERR_OK) return E_FAIL;
            unnamed.push_back(u);
        }
    // every key is taken before any entity is named
    std::stable_sort(unnamed.begin(), unnamed.end(), [](const Unnamed& a, const Unnamed& b) {
        return a.key != b.key ? a.key < b.key : a.place < b.place;
    });
    int sub = 0;
    for (std::size_t i = 0; i < unnamed.size(); ++i) {
        // The run of equal keys is counted across classes, since all entities are in one list.
        // Should an edge and a face hash to the same key, they still get different subkeys.
        sub = (i > 0 && unnamed[i - 1].key == unnamed[i].key) ? sub + 1 : 0;
        if (addName(unnamed[i].entity, generated(featureId, NmRoleEntity, static_cast<int>(unnamed[i].key), sub)) !=
            GM_ERR_OK)
            return E_FAIL;
    }
    return S_OK;
}

// The key is always 0, so the name says feature and role alone. Several top faces of one feature
// get equal names from this, and telling them apart takes a further name.
HRESULT NmNameTopCap(IUnknown*, int face, int featureId, int) {
    if (classOf(face) != GM_CLASS_face) return E_INVALIDARG;
    return toHr(addName(face, generated(featureId, NmRoleTopCap, 0)));
}

HRESULT NmNameBottomCap(IUnknown*, int face, int featureId, int) {
    if (classOf(face) != GM_CLASS_face) return E_INVALIDARG;
    return toHr(addName(face, generated(featureId, NmRoleBottomCap, 0)));
}

// The caller's role is stored as the name's key, while the name's own role is NmRoleFaceByRole.
// Role 3 of feature 12 becomes feature 12, NmRoleFaceByRole, key 3.
HRESULT NmNameFaceByRole(IUnknown*, int face, int role, int featureId, int) {
    if (classOf(face) != GM_CLASS_face || role <= 0) return E_INVALIDARG;
    return toHr(addName(face, generated(featureId, NmRoleFaceByRole, role)));
}

// The exported form accepts faces only, though markForRenaming itself works on any entity. The old
// names stay readable until the face is named again.
HRESULT NmMarkForRenaming(int face) {
    if (classOf(face) != GM_CLASS_face) return E_INVALIDARG;
    return toHr(markForRenaming(face));
}

// Names a face swept from a profile edge after that edge. A profile edge name with key 4 and
// subkey 1 gives a side face with key 4 and subkey 1, so pieces of a split element lead to
// different side faces.
HRESULT NmNameSideFace(IUnknown*, int profileEdge, int face, int featureId, int) {
    if (classOf(face) != GM_CLASS_face) return E_INVALIDARG;
    int key = 0, piece = 0;
    bool found = false;
    // The first profile edge name counts, whichever feature gave it; featureId goes into the new
    // name and is not compared here.
    for (const Name& n : namesOf(profileEdge))
        if (n.kind == KindGenerated && n.role == NmRoleProfileEdge) {
            key = n.key;
            piece = n.subkey;  // the piece of a split element
            found = true;
            break;
        }
    if (!found) {
        // An edge that is not a named profile edge: key by its first name id.
        key = firstNameId(profileEdge);
        // Without any name on the edge there is nothing to derive a key from, and the face is left
        // unnamed.
        if (key == NmNoNameId) return E_FAIL;
        piece = qualifierOf(profileEdge);
    }
    return toHr(addName(face, generated(featureId, NmRoleSideFace, key, piece)));
}

// A negative key is refused. The subkey is 0, the value for an element that is not split.
HRESULT NmNameProfileEdge(IUnknown*, int edge, int key, int featureId) {
    if (classOf(edge) != GM_CLASS_edge || key < 0) return E_INVALIDARG;
    return toHr(addName(edge, generated(featureId, NmRoleProfileEdge, key)));
}

// Links the entity to the face it came from through the key, which is the source's first name id.
// The source's piece qualifier is carried along, so pieces of a split element stay apart. The
// entity may be of any class.
HRESULT NmNameModifiedFace(IUnknown*, int entity, int source, int featureId, int, int) {
    if (classOf(entity) == 0) return E_INVALIDARG;
    return toHr(addName(entity, generated(featureId, NmRoleModifiedFace, firstNameId(source), qualifierOf(source))));
}

// faces[i] is the face swept from edges[i]. The first failure ends the call, and names given to
// earlier faces remain.
HRESULT NmNameEntities(IUnknown* domain, int count, const int* faces, const int* edges, int startCap,
                       int endCap, int featureId, int namingBody) {
    if (count < 0 || (count > 0 && (!faces || !edges))) return E_INVALIDARG;
    for (int i = 0; i < count; ++i) {
        // A face swept from an edge without a name is left to the caller.
        if (classOf(edges[i]) != 0 && namesOf(edges[i]).empty()) continue;
        HRESULT hr = NmNameSideFace(domain, edges[i], faces[i], featureId, namingBody);
        if (FAILED(hr)) return hr;
    }
    // The start cap gets the bottom role and the end cap the top role. A tag of 0 means that there
    // is no such cap.
    if (startCap) {
        HRESULT hr = NmNameBottomCap(domain, startCap, featureId, namingBody);
        if (FAILED(hr)) return hr;
    }
    if (endCap) return NmNameTopCap(domain, endCap, featureId, namingBody);
    return S_OK;
}

// Adds names of the copying feature next to those the copy brought along, which stay. The feature
// id is only read through its pointer, although it is passed like an output.
HRESULT NmNameCopiedBody(int body, int, IUnknown*, int* featureId, int, int) {
    if (!featureId) return E_POINTER;
    if (classOf(body) != GM_CLASS_body) return E_INVALIDARG;
    if (addName(body, generated(*featureId, NmRoleCopiedBody, 0)) != GM_ERR_OK) return E_FAIL;
    for (int cls : {GM_CLASS_face, GM_CLASS_edge, GM_CLASS_vertex})
        for (int e : entitiesOfClass(body, cls)) {
            std::vector<Name> names = namesOf(e);
            // For each name there, one NmRoleEntity name is added with the old name's id as key: a
            // face with two names of another feature ends up with four. Names of this form from
            // the same feature are passed over, so a second call does not derive names from
            // derived ones.
            for (const Name& n : names)
                if (n.featureId != *featureId || n.role != NmRoleEntity)
                    if (addName(e, generated(*featureId, NmRoleEntity, nameId(n))) != GM_ERR_OK) return E_FAIL;
        }
    return S_OK;
}

// Makes the names of one body differ from those of another with the same origin by working the
// qualifier and index into each name. Every call changes the names again, so it should run once
// per body.
HRESULT NmQualifyBodyNames(int body, int index, const char* qualifier) {
    if (classOf(body) != GM_CLASS_body || !qualifier) return E_INVALIDARG;
    // The qualifier's own 32 bits (FNV-1a of the text and the index).
    std::uint32_t q = 2166136261u;
    auto mixByte = [&q](std::uint8_t b) { q = (q ^ b) * 16777619u; };
    for (const char* c = qualifier; *c; ++c) mixByte(static_cast<std::uint8_t>(*c));
    const std::uint32_t u = static_cast<std::uint32_t>(index);
    // The index is split low byte first, independent of the machine: 258 gives 2, 1, 0, 0.
    std::uint8_t bytes[4] = {std::uint8_t(u), std::uint8_t(u >> 8), std::uint8_t(u >> 16), std::uint8_t(u >> 24)};
    for (std::uint8_t b : bytes) mixByte(b);
    for (int cls : {GM_CLASS_body, GM_CLASS_face, GM_CLASS_edge, GM_CLASS_vertex})
        for (int e : entitiesOfClass(body, cls)) {
            std::vector<Name> names = namesOf(e);
            if (names.empty()) continue;
            for (Name& n : names) {
                if (n.kind == KindGenerated) {
                    std::uint32_t k = static_cast<std::uint32_t>(n.subkey);
                    // Arithmetic modulo 2^32. The multiplier is odd, so for one q different
                    // subkeys stay different, and names that were distinct before remain so.
                    // Feature id, role and key are unchanged.
                    k = (k ^ q) * 16777619u + q;
                    n.subkey = static_cast<std::int32_t>(k);
                } else {
                    // A bound name has its key extended by the text and the four index bytes, so a
                    // 10-byte key with the qualifier "ab" becomes 16 bytes long.
                    for (const char* c = qualifier; *c; ++c) n.keyBytes.push_back(static_cast<std::uint8_t>(*c));
                    n.keyBytes.insert(n.keyBytes.end(), bytes, bytes + 4);
                }
            }
            if (replaceNames(e, names) != GM_ERR_OK) return E_FAIL;
        }
    return S_OK;
}

HRESULT NmPrepareBodyNames(int body) {
    if (classOf(body) != GM_CLASS_body) return E_INVALIDARG;
    std::lock_guard<std::mutex> g(g_prepareLock);
    g_preparing.insert(body);
    return S_OK;
}

// Closes the naming of a body: leftover marks go first, then repeated names.
HRESULT NmFinishBodyNames(int body) {
    if (classOf(body) != GM_CLASS_body) return E_INVALIDARG;
    {
        std::lock_guard<std::mutex> g(g_prepareLock);
        g_preparing.erase(body);
    }
    // Renaming marks that received no name are dropped.
    for (int cls : {GM_CLASS_body, GM_CLASS_face, GM_CLASS_edge, GM_CLASS_vertex})
        for (int e : entitiesOfClass(body, cls))
            if (clearRenameMarks(e) != GM_ERR_OK) return E_FAIL;
    // Names that became equal (for example by stamping) are kept once.
    for (int cls : {GM_CLASS_body, GM_CLASS_face, GM_CLASS_edge, GM_CLASS_vertex})
        for (int e : entitiesOfClass(body, cls)) {
            std::vector<Name> names = namesOf(e), unique;
            for (const Name& n : names)
                if (std::find(unique.begin(), unique.end(), n) == unique.end()) unique.push_back(n);
            // Entities without repeats are not rewritten. The first of several equal names is the
            // one kept.
            if (unique.size() != names.size() && replaceNames(e, unique) != GM_ERR_OK) return E_FAIL;
        }
    return S_OK;
}

// Moves the names of the entity to one feature; for a body, also those of its faces, edges and
// vertices. Entities without names get none.
HRESULT NmStampNamesWithFeature(int entity, int featureId, int) {
    int cls = classOf(entity);
    if (cls == 0) return E_INVALIDARG;
    std::vector<int> targets{entity};
    if (cls == GM_CLASS_body)
        for (int c : {GM_CLASS_face, GM_CLASS_edge, GM_CLASS_vertex})
            for (int e : entitiesOfClass(entity, c)) targets.push_back(e);
    for (int e : targets) {
        std::vector<Name> names = namesOf(e);
        if (names.empty()) continue;
        for (Name& n : names) n.featureId = featureId;
        // Names that differed in the feature id alone are now equal. The same role and key from
        // features 3 and 8, stamped with 9, are written as one name.
        std::vector<Name> unique;
        for (const Name& n : names)
            if (std::find(unique.begin(), unique.end(), n) == unique.end()) unique.push_back(n);
        if (replaceNames(e, unique) != GM_ERR_OK) return E_FAIL;
    }
    return S_OK;
}

// Adds a name of the feature and keeps those there; it does not change the feature id in existing
// names, as NmSetFeatureIds does. The key is the first name id, with negative values raised to 0.
HRESULT NmSetEntityFeatureId(int entity, int featureId) {
    if (classOf(entity) == 0) return E_INVALIDARG;
    return toHr(addName(entity, generated(featureId, NmRoleEntity, std::max(0, firstNameId(entity)))));
}

// Removes the NmRoleEntity names of all features, not just of one, and keeps bound names and other
// roles. The entity is rewritten only if such a name was found.
HRESULT NmClearEntityFeatureId(int entity) {
    if (classOf(entity) == 0) return E_INVALIDARG;
    std::vector<Name> kept;
    bool any = false;
    for (const Name& n : namesOf(entity)) {
        if (n.kind == KindGenerated && n.role == NmRoleEntity)
            any = true;
        else
            kept.push_back(n);
    }
    return any ? toHr(replaceNames(entity, kept)) : S_OK;
}

// Stores a link to the parent: its tag and its first name id. An older link is deleted first, so
// an entity has one parent at a time. Returns 0 on success and -1 otherwise.
int NmAddPtdAttribute(int entity, int parent, int) {
    Attdefs d = attdefs();
    if (!d.ptd || classOf(entity) == 0 || classOf(parent) == 0) return -1;
    int n = 0;
    if (GM_ENTITY_delete_attribs(entity, d.ptd, &n) != GM_ERR_OK) return -1;
    GM_tag_t a = 0;
    if (GM_ATTRIB_create_empty(entity, d.ptd, &a) != GM_ERR_OK) return -1;
    int v[2] = {parent, firstNameId(parent)};
    return GM_ATTRIB_set_ints(a, 0, 2, v) == GM_ERR_OK ? 0 : -1;
}

// Gives back the parent's tag as it was stored, and does not read the name id beside it. 0 means
// no link or an unreadable one.
int NmAskPtdParent(int entity) {
    Attdefs d = attdefs();
    GM_tag_t a = 0;
    if (!d.ptd || GM_ENTITY_ask_first_attrib(entity, d.ptd, &a) != GM_ERR_OK || !a) return 0;
    int n = 0;
    int* v = nullptr;
    int parent = 0;
    if (GM_ATTRIB_ask_ints(a, 0, &n, &v) == GM_ERR_OK && v && n >= 1) parent = v[0];
    if (v) GM_MEMORY_free(v);
    return parent;
}

// Applies the limits namesOf checks when reading, a valid function name and at most kMaxKeyBytes
// key bytes, so a name accepted here is not passed over later. A key of length 0 is allowed and
// then needs no pointer.
HRESULT NmCreateBoundName(IUnknown*, int entity, const char* bindFunction, const GUID&, int featureId,
                          int keyLength, const unsigned char* key, int, int) {
    if (!bindFunction || !validBindFunction(bindFunction, std::char_traits<char>::length(bindFunction)))
        return E_INVALIDARG;
    if (keyLength < 0 || keyLength > kMaxKeyBytes || (keyLength > 0 && !key)) return E_INVALIDARG;
    if (classOf(entity) == 0) return E_INVALIDARG;
    Name n;
    n.kind = KindBound;
    n.featureId = featureId;
    n.role = NmRoleBound;
    n.bindFunction = bindFunction;
    if (keyLength > 0) n.keyBytes.assign(key, key + keyLength);
    return toHr(addName(entity, n));
}

HRESULT NmCreateBoundNames(IUnknown*, int entity, const char* bindFunction, const GUID&, int featureId, int count,
                           const int* keyLengths, const unsigned char* const* keys, int, int) {
    if (count < 0 || (count > 0 && (!keyLengths || !keys))) return E_INVALIDARG;
    if (count == 0) return S_OK;
    if (!bindFunction || !validBindFunction(bindFunction, std::char_traits<char>::length(bindFunction)))
        return E_INVALIDARG;
    if (classOf(entity) == 0) return E_INVALIDARG;
    // As many NmCreateBoundName calls in a row: the entity's names are read
    // once (after the renaming mark has had its effect, which only the first
    // call can have), and a key already there under this function and
    // feature, or made earlier in the row, is passed over.
    std::set<std::string> made;  // key bytes
    const auto keyText = [](const Name& n) { return std::string(n.keyBytes.begin(), n.keyBytes.end()); };
    bool read = false;
    for (int i = 0; i < count; ++i) {
        const int length = keyLengths[i];
        const unsigned char* key = keys[i];
        // Each key is checked at its turn, as in separate calls. Names written for earlier keys
        // stay when a later one is refused.
        if (length < 0 || length > kMaxKeyBytes || (length > 0 && !key)) return E_INVALIDARG;
        Name n;
        n.kind = KindBound;
        n.featureId = featureId;
        n.role = NmRoleBound;
        n.bindFunction = bindFunction;
        if (length > 0) n.keyBytes.assign(key, key + length);
        // writeName does not do this itself, and the caches have to be empty before each write.
        dropResolutionBatch();
        if (int err = applyRenameMark(entity, featureId)) return toHr(err);
        if (!read) {
            for (const Name& have : namesOf(entity))
                if (have.kind == KindBound && have.featureId == featureId && have.role == NmRoleBound &&
                    have.bindFunction == n.bindFunction)
                    made.insert(keyText(have));
            read = true;
        }
        std::string text = keyText(n);
        // For keys "a", "b", "a" on an entity without names, two names are written and the third
        // key is skipped.
        if (made.count(text)) continue;
        if (int err = writeName(entity, n)) return toHr(err);
        made.insert(std::move(text));
    }
    return S_OK;
}

HRESULT NmRemoveNames(int entity, int) {
    if (classOf(entity) == 0) return E_INVALIDARG;
    return toHr(removeNames(entity));
}

// A class other than body, face, edge or vertex has no members here, so the call succeeds without
// removing anything.
HRESULT NmRemoveNamesOfClass(int body, int cls, int) {
    if (classOf(body) != GM_CLASS_body) return E_INVALIDARG;
    for (int e : entitiesOfClass(body, cls))
        if (removeNames(e) != GM_ERR_OK) return E_FAIL;
    return S_OK;
}

// *count is the number of names found, not the number copied. With 5 names and room for 3, ids
// gets the first 3, *count is 5 and *overflow holds all 5. The caller releases that array with
// NmFreeIdArray.
int NmAskNameIds(int entity, int* ids, int capacity, int firstOnly, int** overflow, int* count) {
    if (!count) return -1;
    *count = 0;
    if (overflow) *overflow = nullptr;
    if (classOf(entity) == 0) return -1;
    std::vector<int> all;
    for (const Name& n : namesOf(entity)) all.push_back(nameId(n));
    if (firstOnly && all.size() > 1) all.erase(all.begin() + 1, all.end());
    *count = static_cast<int>(all.size());
    // An entity without names puts NmNoNameId in the first place while *count stays 0, so a caller
    // that looks only at ids[0] still gets a defined value.
    if (all.empty() && ids && capacity > 0) ids[0] = NmNoNameId;
    int copy = std::min<int>(capacity > 0 ? capacity : 0, *count);
    if (ids)
        for (int i = 0; i < copy; ++i) ids[i] = all[static_cast<std::size_t>(i)];
    if (*count > capacity && overflow) {
        *overflow = new int[all.size()];
        std::copy(all.begin(), all.end(), *overflow);
    }
    return 0;
}

// Same contract as NmAskNameIds and the same order, so entry i of both belongs to the same name.
// The one difference is that ids is left untouched when there are no names.
int NmAskFeatureIds(int entity, int* ids, int capacity, int firstOnly, int** overflow, int* count) {
    if (!count) return -1;
    *count = 0;
    if (overflow) *overflow = nullptr;
    if (classOf(entity) == 0) return -1;
    std::vector<int> all;
    for (const Name& n : namesOf(entity)) all.push_back(n.featureId);
    if (firstOnly && all.size() > 1) all.erase(all.begin() + 1, all.end());
    *count = static_cast<int>(all.size());
    const int copy = std::min<int>(capacity > 0 ? capacity : 0, *count);
    if (ids)
        for (int i = 0; i < copy; ++i) ids[i] = all[static_cast<std::size_t>(i)];
    if (*count > capacity && overflow) {
        *overflow = new int[all.size()];
        std::copy(all.begin(), all.end(), *overflow);
    }
    return 0;
}

// Releases an overflow array with the delete[] that matches its new[]. Null is allowed.
void NmFreeIdArray(int* ids) { delete[] ids; }

// Assigns ids to the names by position, in the order NmAskFeatureIds lists them. With 3 names and
// 2 ids the third name keeps its feature; surplus ids are ignored. Names made equal by this are
// merged when addName writes them back.
int NmSetFeatureIds(int entity, const int* ids, int count) {
    if (count < 0 || (count > 0 && !ids) || classOf(entity) == 0) return -1;
    std::vector<Name> names = namesOf(entity);
    bool changed = false;
    for (std::size_t i = 0; i < names.size() && i < static_cast<std::size_t>(count); ++i) {
        changed = changed || names[i].featureId != ids[i];
        names[i].featureId = ids[i];
    }
    // Nothing is rewritten if all ids already match, which also leaves a renaming mark in place.
    if (!changed) return 0;
    return replaceNames(entity, names) == GM_ERR_OK ? 0 : -1;
}

int NmSetFeatureIdsOnNewEntity(int entity, const int* ids, int count) { return NmSetFeatureIds(entity, ids, count); }

// Reads names and writes none. `a` receives name ids and `b` the feature ids, though `b` comes
// first in the parameters. *n is the full number of names even when it exceeds the capacity.
HRESULT NmNamePatternInstance(int face, IUnknown*, int capacity, int* b, int* a, int* n, int) {
    if (!n || (capacity > 0 && (!a || !b))) return E_INVALIDARG;
    *n = 0;
    if (classOf(face) == 0) return E_INVALIDARG;
    const std::vector<Name> names = namesOf(face);
    *n = static_cast<int>(names.size());
    for (int i = 0; i < *n && i < capacity; ++i) {
        a[i] = nameId(names[static_cast<std::size_t>(i)]);
        b[i] = names[static_cast<std::size_t>(i)].featureId;
    }
    return S_OK;
}

// The value is the role of the first name, not its KindGenerated or KindBound. 0 with a return of
// 0 means a valid entity without names.
int NmAskNameKind(int entity, int* kind) {
    if (!kind) return -1;
    *kind = 0;
    if (classOf(entity) == 0) return -1;
    std::vector<Name> names = namesOf(entity);
    if (!names.empty()) *kind = names.front().role;
    return 0;
}

int NmIsNamed(int entity) { return classOf(entity) != 0 && isNamed(entity) ? 1 : 0; }

// Stricter than NmIsNamed: at least one name must have a feature id above 0, so an entity named
// only with id 0 or below gives 0.
int NmHasUsableName(int entity) {
    if (classOf(entity) == 0) return 0;
    for (const Name& n : namesOf(entity))
        if (n.featureId > 0) return 1;
    return 0;
}

HRESULT NmAskFacesOfFeature(int body, int featureId, TAG_LIST* faces) {
    return addEntitiesOfFeature(body, featureId, {GM_CLASS_face}, faces);
}

HRESULT NmAskEntitiesOfFeature(int body, int featureId, TAG_LIST* entities) {
    return addEntitiesOfFeature(body, featureId, {GM_CLASS_body, GM_CLASS_face, GM_CLASS_edge, GM_CLASS_vertex},
                                entities);
}

// Looks for the cap roles from any feature. A face with both roles goes into both lists, and
// either list may be null if it is not wanted.
HRESULT NmFindNamedFaces(int body, int, IUnknown*, TAG_LIST* tops, TAG_LIST* bottoms) {
    if (classOf(body) != GM_CLASS_body) return E_INVALIDARG;
    for (int f : entitiesOfClass(body, GM_CLASS_face)) {
        bool top = false, bottom = false;
        for (const Name& n : namesOf(f)) {
            top = top || n.role == NmRoleTopCap;
            bottom = bottom || n.role == NmRoleBottomCap;
        }
        if (top && tops) tops->Add(f);
        if (bottom && bottoms) bottoms->Add(f);
    }
    return S_OK;
}

// Role and feature have to match on the same name: a top cap name of feature 3 beside another name
// of feature 5 is no hit for feature 5. A list entry that is not a body ends the search, with
// faces of earlier bodies already added.
static HRESULT findCapFacesOfFeature(int featureId, TAG_LIST* bodies, int role, TAG_LIST* faces) {
    if (!bodies || !faces) return E_POINTER;
    for (int i = 0; i < bodies->Count(); ++i) {
        const int body = (*bodies)[i];
        if (classOf(body) != GM_CLASS_body) return E_INVALIDARG;
        for (int f : entitiesOfClass(body, GM_CLASS_face))
            for (const Name& n : namesOf(f))
                if (n.role == role && n.featureId == featureId) {
                    faces->Add(f);
                    break;
                }
    }
    return S_OK;
}

HRESULT NmFindTopCapFaces(int featureId, TAG_LIST* bodies, IUnknown*, TAG_LIST* faces) {
    return findCapFacesOfFeature(featureId, bodies, NmRoleTopCap, faces);
}

HRESULT NmFindBottomCapFaces(int featureId, TAG_LIST* bodies, IUnknown*, TAG_LIST* faces) {
    return findCapFacesOfFeature(featureId, bodies, NmRoleBottomCap, faces);
}

HRESULT NmCopyMonikerToKey(int length, const unsigned char* bytes, unsigned char** key) {
    if (!key) return E_POINTER;
    *key = nullptr;
    if (length < 0 || (length > 0 && !bytes)) return E_INVALIDARG;
    *key = new unsigned char[length > 0 ? length : 1];
    if (length > 0) std::copy(bytes, bytes + length, *key);
    return S_OK;
}

}  // extern "C"
