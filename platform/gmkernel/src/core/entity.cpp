// Entities in general, attribute definitions, attributes and parts.
#include "gmkernel/gm_attrib.h"
#include "gmkernel/gm_entity.h"
#include "gmkernel/gm_group.h"
#include "gmkernel/gm_wire_imprint.h"

#include "ops.h"
#include "test_failures.h"
#include "test_hooks.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace gmk;

namespace gmk {

// The body's own tag comes first, then its regions, shells, faces, loops, fins, edges and vertices
// in that order. A body whose lists are all empty still yields one tag.
std::vector<int> allTopology(const BodyTopology& t) {
    std::vector<int> all;
    all.reserve(t.nodes.size() + 1);
    all.push_back(t.body);
    for (const auto* list : {&t.regions, &t.shells, &t.faces, &t.loops, &t.fins, &t.edges, &t.vertices})
        all.insert(all.end(), list->begin(), list->end());
    return all;
}

// Lists the attributes in the order the entity's record holds them; an attdef of 0 matches every
// definition. A dead entity gives the same empty list as one without attributes, so callers that
// must tell them apart check the tag first.
std::vector<int> attribsOf(int entity, int attdef) {
    std::vector<int> out;
    const Entity* e = find(entity);
    if (!e) return out;
    for (int a : e->attribs) {
        // A listed tag that no longer resolves, or whose record holds no attribute data, is passed
        // over instead of being handed on.
        const Entity* ae = find(a);
        if (ae && ae->attrib && (attdef == 0 || ae->attrib->attdef == attdef)) out.push_back(a);
    }
    return out;
}

}  // namespace gmk

namespace {

bool isSurfaceClass(int cls) { return GM_CLASS_is_surface(cls); }
bool isCurveClass(int cls) { return GM_CLASS_is_curve(cls); }

// Null means either a dead tag or an entity of another class. Callers look the tag up again to
// choose between GM_ERR_bad_tag and GM_ERR_wrong_class. The pointer is borrowed from the
// definition's record.
const AttdefData* attdefOf(int attdef) {
    const Entity* e = find(attdef);
    return (e && e->cls == GM_CLASS_attdef) ? e->attdef.get() : nullptr;
}

// Checks an attribute and its field for a value of the given type and
// returns the attribute's record.
int fieldCheck(int attrib, int field, FieldType type, const Entity** rec) {
    const Entity* e = find(attrib);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_attrib || !e->attrib) return GM_ERR_wrong_class;
    const AttdefData* d = attdefOf(e->attrib->attdef);
    // The definition, not the stored data, decides how many fields exist. GM_ATTRIB_create_empty
    // makes one slot for each of them, so an index that passes here also fits the attribute's own
    // fields.
    if (!d || field < 0 || field >= (int)d->fields.size()) return GM_ERR_bad_argument;
    const FieldType ft = d->fields[(size_t)field];
    const bool realLike = ft == FieldType::Real || ft == FieldType::Vector || ft == FieldType::Position ||
                          ft == FieldType::Direction || ft == FieldType::Axis;
    // A request for Real accepts any of the five kinds kept as reals, so the doubles and vectors
    // calls both work on an Axis field. Other requests need the exact type: Int on a Real field is
    // refused.
    if (type == FieldType::Real ? !realLike : ft != type) return GM_ERR_bad_argument;
    *rec = e;
    return GM_ERR_OK;
}

// A writable copy of an attribute's data (records are shared with marks and
// copies, so the data is replaced, never changed in place).
AttribData& editData(int attrib) {
    Entity* e = mut(attrib);
    // Copies all fields, not just the one about to change. A shared pointer taken before the call
    // goes on holding the old values, which GM_ATTRIB_set_ints relies on to compare before and
    // after.
    auto copy = std::make_shared<AttribData>(*e->attrib);
    e->attrib = copy;
    return *copy;
}

}  // namespace

extern "C" {

int GM_ENTITY_ask_class(GM_tag_t entity, int* entity_class) {
    if (!entity_class) return GM_ERR_bad_argument;
    const Entity* e = find(entity);
    if (!e) return GM_ERR_bad_tag;
    *entity_class = e->cls;
    return GM_ERR_OK;
}

// A partition answers with itself and a mark with its owner. Any other entity answers with the
// partition in its record, where 0 means that it belongs to none and is refused.
int GM_ENTITY_ask_partition(GM_tag_t entity, GM_tag_t* partition) {
    if (!partition) return GM_ERR_bad_argument;
    const Entity* e = find(entity);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls == GM_CLASS_partition) {
        *partition = entity;
    } else if (e->cls == GM_CLASS_pmark) {
        *partition = e->owner;
    } else if (e->partition == 0) {
        return GM_ERR_wrong_class;  // attribute definitions belong to the session
    } else {
        *partition = e->partition;
    }
    return GM_ERR_OK;
}

// A dead tag is a normal answer here, 0 with GM_ERR_OK, so callers can test a tag without handling
// an error.
int GM_ENTITY_is(GM_tag_t entity, GM_logical_t* is_entity) {
    if (!is_entity) return GM_ERR_bad_argument;
    *is_entity = find(entity) ? 1 : 0;
    return GM_ERR_OK;
}

int GM_ENTITY_is_surf(GM_tag_t entity, GM_logical_t* is_surf) {
    if (!is_surf) return GM_ERR_bad_argument;
    const Entity* e = find(entity);
    if (!e) return GM_ERR_bad_tag;
    *is_surf = isSurfaceClass(e->cls) ? 1 : 0;
    return GM_ERR_OK;
}

// Gives three kinds of answer: the stored identifier for a body and its topology, the tag itself
// for geometry that has an owner (0 when it is free), and -1 for classes without identifiers, such
// as groups and attributes.
int GM_ENTITY_ask_identifier(GM_tag_t entity, int* identifier) {
    if (!identifier) return GM_ERR_bad_argument;
    const Entity* e = find(entity);
    if (!e) return GM_ERR_bad_tag;
    switch (e->cls) {
    case GM_CLASS_body:
    case GM_CLASS_vertex: case GM_CLASS_edge: case GM_CLASS_loop: case GM_CLASS_face:
    case GM_CLASS_shell: case GM_CLASS_fin: case GM_CLASS_region:
        *identifier = e->identifier;
        break;
    default:
        if (isCurveClass(e->cls) || isSurfaceClass(e->cls) || e->cls == GM_CLASS_point)
            *identifier = e->owner ? entity : 0;  // free geometry has none
        else
            *identifier = -1;
        break;
    }
    return GM_ERR_OK;
}

// The copy goes into the partition of the original. The output is cleared before the tag is looked
// up, so a bad tag or an unsupported class leaves 0 in it.
int GM_ENTITY_copy(GM_tag_t entity, GM_tag_t* copy) {
    if (!copy) return GM_ERR_bad_argument;
    *copy = 0;
    const Entity* e = find(entity);
    if (!e) return GM_ERR_bad_tag;
    GM_GUARD_BEGIN
    const int part = e->partition;
    if (e->cls == GM_CLASS_body) {
        *copy = copyBody(entity, part);
        return *copy ? GM_ERR_OK : GM_ERR_general;
    }
    // Copying through OCCT gives the new entity geometry of its own instead of a handle shared
    // with the original. Copy returns the general geometry type, hence the DownCast.
    if (isCurveClass(e->cls)) {
        *copy = newCurve(Handle(Geom_Curve)::DownCast(e->curve->Copy()), part);
        // The uniform weight is kept in the entity's record and not in the Geom_Curve, so copying
        // the curve alone would lose it.
        if (*copy && e->uniformWeight > 0) mut(*copy)->uniformWeight = e->uniformWeight;
    } else if (isSurfaceClass(e->cls)) {
        *copy = newSurface(Handle(Geom_Surface)::DownCast(e->surface->Copy()), part);
    } else if (e->cls == GM_CLASS_point) {
        *copy = newPoint(e->point, part);
    } else if (e->cls == GM_CLASS_transf && e->trsf) {
        *copy = newTransf(*e->trsf, part);
    } else {
        return GM_ERR_wrong_class;
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

// Accepts bodies, attributes, transforms, groups and free geometry. Faces, edges and other
// topology are refused, as are partitions, marks and attribute definitions.
int GM_ENTITY_delete(int n_entities, const GM_tag_t* entities) {
    if (n_entities < 0 || (n_entities > 0 && !entities)) return GM_ERR_bad_argument;
    // Check everything first so that nothing is deleted on a failure.
    for (int i = 0; i < n_entities; ++i) {
        const Entity* e = find(entities[i]);
        if (!e) return GM_ERR_bad_tag;
        // Geometry with an owner is in use by that owner, so only curves, surfaces and points
        // whose owner is 0 can be deleted on their own.
        const bool freeGeom = (isCurveClass(e->cls) || isSurfaceClass(e->cls) || e->cls == GM_CLASS_point) &&
                              e->owner == 0;
        if (!(e->cls == GM_CLASS_body || e->cls == GM_CLASS_attrib || e->cls == GM_CLASS_transf ||
              e->cls == GM_CLASS_group || freeGeom))
            return GM_ERR_wrong_class;
    }
    GM_GUARD_BEGIN
    for (int i = 0; i < n_entities; ++i) erase(entities[i]);
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_ENTITY_ask_attribs(GM_tag_t entity, GM_tag_t attdef, int* n_attribs, GM_tag_t** attribs) {
    if (!n_attribs) return GM_ERR_bad_argument;
    if (!find(entity)) return GM_ERR_bad_tag;
    // An attdef of 0 skips this check and means every definition. Otherwise the second lookup
    // tells a live entity of the wrong class from a dead tag.
    if (attdef && !attdefOf(attdef)) return find(attdef) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    std::vector<int> list = attribsOf(entity, attdef);
    *n_attribs = (int)list.size();
    // A null attribs asks for the count only, and then nothing is handed out.
    return attribs ? handOut(list, attribs) : GM_ERR_OK;
}

// Having no matching attribute is not an error: the result is 0 with GM_ERR_OK. Otherwise it is
// the first in the order of the entity's own list.
int GM_ENTITY_ask_first_attrib(GM_tag_t entity, GM_tag_t attdef, GM_tag_t* attrib) {
    if (!attrib) return GM_ERR_bad_argument;
    *attrib = 0;
    if (!find(entity)) return GM_ERR_bad_tag;
    if (attdef && !attdefOf(attdef)) return find(attdef) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    std::vector<int> list = attribsOf(entity, attdef);
    if (!list.empty()) *attrib = list.front();
    return GM_ERR_OK;
}

int GM_ENTITY_delete_attribs(GM_tag_t entity, GM_tag_t attdef, int* n_deleted) {
    if (n_deleted) *n_deleted = 0;
    if (!find(entity)) return GM_ERR_bad_tag;
    if (attdef && !attdefOf(attdef)) return find(attdef) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    // This is a separate list of tags, so erasing attributes in the loop cannot disturb the
    // iteration, even if the entity's own list changes.
    std::vector<int> list = attribsOf(entity, attdef);
    for (int a : list) erase(a);
    if (n_deleted) *n_deleted = (int)list.size();
    return GM_ERR_OK;
}

// ---- attribute definitions ----

int GM_ATTDEF_create(const GM_ATTDEF_sf_t* definition, GM_tag_t* attdef) {
    // All arguments are checked before the output is touched. A null array is accepted only with a
    // count of 0.
    if (!definition || !attdef || !definition->name || !*definition->name) return GM_ERR_bad_argument;
    if (definition->n_fields < 0 || (definition->n_fields > 0 && !definition->field_types)) return GM_ERR_bad_argument;
    if (definition->n_owner_classes < 0 || (definition->n_owner_classes > 0 && !definition->owner_classes))
        return GM_ERR_bad_argument;
    if (definition->copy_rule < GM_ATTDEF_copy_always || definition->copy_rule > GM_ATTDEF_copy_never)
        return GM_ERR_bad_argument;
    *attdef = 0;
    Session& s = session();
    if (s.attdefByName.count(definition->name)) return GM_ERR_bad_argument;  // names are unique
    // The definition is built completely before an entity is created for it, so a bad field type
    // returns without leaving an entity or a registered name behind.
    auto d = std::make_shared<AttdefData>();
    d->name = definition->name;
    d->copyRule = definition->copy_rule;
    // With no classes given the list stays empty, which GM_ATTRIB_create_empty and GM_ATTRIB_copy
    // take as no restriction on the owner's class.
    d->ownerClasses.assign(definition->owner_classes, definition->owner_classes + definition->n_owner_classes);
    for (int i = 0; i < definition->n_fields; ++i) {
        const int t = definition->field_types[i];
        // The range test must come before the cast below, which takes the public field tokens and
        // FieldType to be numbered alike.
        if (t < GM_ATTDEF_field_int || t > GM_ATTDEF_field_vector) return GM_ERR_bad_argument;
        d->fields.push_back((FieldType)t);
    }
    GM_GUARD_BEGIN
    Entity* e = create(GM_CLASS_attdef, 0);
    // The entity was created with partition 0, so it belongs to the session.
    // GM_ENTITY_ask_partition refuses it, and it cannot carry attributes itself.
    e->attdef = d;
    *attdef = e->tag;
    // This entry is what the uniqueness test above and GM_ATTDEF_find look at; without it the
    // definition could be reached only by its tag.
    s.attdefByName[d->name] = e->tag;
    return GM_ERR_OK;
    GM_GUARD_END
}

// The system definition every session has: an edge that carries it is never
// merged away (GM_TOPOL_delete_redundant keeps it). Made on first request.
static const char* const kEdgeNoMergeAttdefName = "TRV/TYSA_EDGE_NO_MERGE";
// Tests can hide the system definition from GM_ATTDEF_find, as a session
// without it would answer.
static bool gEdgeNoMergeHidden = false;

// The extern "C++" gives this function C++ linkage although it stands inside the extern "C" block.
// The setting is one static flag for all sessions and lasts until a call with 0.
extern "C++" int gmk::hooks::hide_edge_no_merge_attdef(int hide) {
    gEdgeNoMergeHidden = hide != 0;
    return GM_ERR_OK;
}

// An unknown name gives 0 with GM_ERR_OK. The one exception is the system definition, which is
// created when it is asked for and not there yet.
int GM_ATTDEF_find(const char* name, GM_tag_t* attdef) {
    if (!name || !attdef) return GM_ERR_bad_argument;
    // A failure planned by a test is answered before the lookup, so the output is left untouched
    // and no definition is made.
    if (int due = 0; failureDue("GM_ATTDEF_find", &due)) return due;
    // This has to come before the map lookup and the creation below, so a hidden definition is
    // neither returned nor made, even if it already exists.
    if (gEdgeNoMergeHidden && std::string(name) == kEdgeNoMergeAttdefName) {
        *attdef = 0;
        return GM_ERR_OK;
    }
    auto& m = session().attdefByName;
    auto it = m.find(name);
    *attdef = it == m.end() ? 0 : it->second;
    if (*attdef == 0 && std::string(name) == kEdgeNoMergeAttdefName) {
        const int edgeClass = GM_CLASS_edge;
        // Only edges may carry it and it has no fields: the presence of the attribute is the whole
        // message. GM_ATTDEF_create registers the name, so the next call finds it in the map.
        const GM_ATTDEF_sf_t system{kEdgeNoMergeAttdefName, GM_ATTDEF_copy_always, 1, &edgeClass, 0, nullptr};
        return GM_ATTDEF_create(&system, attdef);
    }
    return GM_ERR_OK;
}

int GM_ATTDEF_ask_name(GM_tag_t attdef, char** name) {
    if (!name) return GM_ERR_bad_argument;
    const AttdefData* d = attdefOf(attdef);
    if (!d) return find(attdef) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    // The length includes the terminating zero, so the caller receives a complete C string.
    return handOut(d->name.c_str(), (int)d->name.size() + 1, name);
}

// ---- attributes ----

int GM_ATTRIB_create_empty(GM_tag_t owner, GM_tag_t attdef, GM_tag_t* attrib) {
    if (!attrib) return GM_ERR_bad_argument;
    *attrib = 0;
    const Entity* o = find(owner);
    if (!o) return GM_ERR_bad_tag;
    const AttdefData* d = attdefOf(attdef);
    if (!d) return find(attdef) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    // The planned failure comes after the tag checks, so a bad owner or attdef still reports its
    // own error first.
    if (int code = 0; gmk::failureDue("GM_ATTRIB_create_empty", &code)) return code;
    if (!d->ownerClasses.empty() &&
        std::find(d->ownerClasses.begin(), d->ownerClasses.end(), o->cls) == d->ownerClasses.end())
        return GM_ERR_wrong_class;
    if (o->partition == 0) return GM_ERR_wrong_class;  // session entities carry no attributes
    GM_GUARD_BEGIN
    auto data = std::make_shared<AttribData>();
    data->attdef = attdef;
    // One empty slot for each field of the definition, in the same order. The set and ask calls
    // index this vector without a further range check of their own.
    data->fields.resize(d->fields.size());
    *attrib = newAttrib(owner, std::move(data), o->partition);
    return GM_ERR_OK;
    GM_GUARD_END
}

// Attaches the same data to another owner. The definition's owner classes are tested again because
// the new owner may be of a different class; its copy rule is not consulted here.
int GM_ATTRIB_copy(GM_tag_t attrib, GM_tag_t owner, GM_tag_t* copy) {
    if (!copy) return GM_ERR_bad_argument;
    *copy = 0;
    int st = checkClass(attrib, GM_CLASS_attrib);
    if (st) return st;
    const Entity* o = find(owner);
    if (!o) return GM_ERR_bad_tag;
    // Holding the shared pointer keeps the data alive whatever happens to the source record while
    // the new attribute is made.
    std::shared_ptr<const AttribData> data = find(attrib)->attrib;
    const AttdefData* d = attdefOf(data->attdef);
    if (!d) return GM_ERR_bad_tag;
    if (!d->ownerClasses.empty() &&
        std::find(d->ownerClasses.begin(), d->ownerClasses.end(), o->cls) == d->ownerClasses.end())
        return GM_ERR_wrong_class;
    if (o->partition == 0) return GM_ERR_wrong_class;  // session entities carry no attributes
    GM_GUARD_BEGIN
    *copy = newAttrib(owner, std::move(data), o->partition);  // shared: every change replaces the record
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_ATTRIB_ask_owner(GM_tag_t attrib, GM_tag_t* owner) {
    if (!owner) return GM_ERR_bad_argument;
    int st = checkClass(attrib, GM_CLASS_attrib);
    if (st) return st;
    *owner = find(attrib)->owner;
    return GM_ERR_OK;
}

int GM_ATTRIB_ask_attdef(GM_tag_t attrib, GM_tag_t* attdef) {
    if (!attdef) return GM_ERR_bad_argument;
    int st = checkClass(attrib, GM_CLASS_attrib);
    if (st) return st;
    *attdef = find(attrib)->attrib->attdef;
    return GM_ERR_OK;
}

int GM_ATTRIB_set_ints(GM_tag_t attrib, int field, int n_values, const int* values) {
    if (n_values < 0 || (n_values > 0 && !values)) return GM_ERR_bad_argument;
    const Entity* e = nullptr;
    int st = fieldCheck(attrib, field, FieldType::Int, &e);
    if (st) return st;
    GM_GUARD_BEGIN
    std::shared_ptr<const AttribData> before = e->attrib;
    // From here the attribute has a new record, while the pointer taken above still holds the old
    // integers. Re-keying needs both.
    AttribData& after = editData(attrib);
    after.fields[(size_t)field].ints.assign(values, values + n_values);
    // Only integer field 0 takes part in the attribute listing by key, so changes to other fields
    // skip this work.
    if (field == 0) {
        // listed in its own partition, and in its owner's when that differs
        const int home = partitionOf(attrib), ownerHome = partitionOf(find(attrib)->owner);
        rekeyAttrib(home, attrib, *before, after);
        // With the attribute in partition 5 and its owner in 7, both are re-keyed. When both are 5
        // the second call is skipped, as it is when the owner's partition is 0.
        if (ownerHome && ownerHome != home) rekeyAttrib(ownerHome, attrib, *before, after);
    }
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_ATTRIB_ask_ints(GM_tag_t attrib, int field, int* n_values, int** values) {
    if (!n_values) return GM_ERR_bad_argument;
    const Entity* e = nullptr;
    int st = fieldCheck(attrib, field, FieldType::Int, &e);
    if (st) return st;
    const auto& v = e->attrib->fields[(size_t)field].ints;
    *n_values = (int)v.size();
    return values ? handOut(v, values) : GM_ERR_OK;
}

// Values are stored flat and replace the old ones. Vector-like fields are accepted too, so two
// vectors can be written as six doubles.
int GM_ATTRIB_set_doubles(GM_tag_t attrib, int field, int n_values, const double* values) {
    if (n_values < 0 || (n_values > 0 && !values)) return GM_ERR_bad_argument;
    const Entity* e = nullptr;
    int st = fieldCheck(attrib, field, FieldType::Real, &e);
    if (st) return st;
    GM_GUARD_BEGIN
    editData(attrib).fields[(size_t)field].reals.assign(values, values + n_values);
    return GM_ERR_OK;
    GM_GUARD_END
}

// The count is of single reals, not vectors: a field holding two vectors reports 6 here and 2 from
// GM_ATTRIB_ask_vectors.
int GM_ATTRIB_ask_doubles(GM_tag_t attrib, int field, int* n_values, double** values) {
    if (!n_values) return GM_ERR_bad_argument;
    const Entity* e = nullptr;
    int st = fieldCheck(attrib, field, FieldType::Real, &e);
    if (st) return st;
    const auto& v = e->attrib->fields[(size_t)field].reals;
    *n_values = (int)v.size();
    return values ? handOut(v, values) : GM_ERR_OK;
}

int GM_ATTRIB_set_vectors(GM_tag_t attrib, int field, int n_values, const GM_vector_t* values) {
    if (n_values < 0 || (n_values > 0 && !values)) return GM_ERR_bad_argument;
    const Entity* e = nullptr;
    int st = fieldCheck(attrib, field, FieldType::Real, &e);
    if (st) return st;
    GM_GUARD_BEGIN
    auto& r = editData(attrib).fields[(size_t)field].reals;
    r.clear();
    // Each vector is appended as three consecutive reals, x, y and z, so n vectors become 3n
    // numbers. GM_ATTRIB_ask_vectors reads them back with the same layout.
    for (int i = 0; i < n_values; ++i) r.insert(r.end(), values[i].coord, values[i].coord + 3);
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_ATTRIB_ask_vectors(GM_tag_t attrib, int field, int* n_values, GM_vector_t** values) {
    if (!n_values) return GM_ERR_bad_argument;
    const Entity* e = nullptr;
    int st = fieldCheck(attrib, field, FieldType::Real, &e);
    if (st) return st;
    const auto& r = e->attrib->fields[(size_t)field].reals;
    // The division rounds down. A field given 7 reals through GM_ATTRIB_set_doubles reads back as
    // 2 vectors, and the seventh number is not reported.
    std::vector<GM_vector_t> v(r.size() / 3);
    for (size_t i = 0; i < v.size(); ++i) v[i] = GM_vector_t{{r[3 * i], r[3 * i + 1], r[3 * i + 2]}};
    *n_values = (int)v.size();
    return values ? handOut(v, values) : GM_ERR_OK;
}

// The text is copied into the attribute, so the caller keeps ownership of its string. An empty
// string is a legal value, a null one is not.
int GM_ATTRIB_set_string(GM_tag_t attrib, int field, const char* value) {
    if (!value) return GM_ERR_bad_argument;
    const Entity* e = nullptr;
    int st = fieldCheck(attrib, field, FieldType::String, &e);
    if (st) return st;
    GM_GUARD_BEGIN
    editData(attrib).fields[(size_t)field].text = value;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_ATTRIB_ask_string(GM_tag_t attrib, int field, char** value) {
    if (!value) return GM_ERR_bad_argument;
    const Entity* e = nullptr;
    int st = fieldCheck(attrib, field, FieldType::String, &e);
    if (st) return st;
    const std::string& t = e->attrib->fields[(size_t)field].text;
    return handOut(t.c_str(), (int)t.size() + 1, value);
}

// ---- parts ----

int GM_PART_ask_all_attribs(GM_tag_t part, GM_tag_t attdef, int* n_attribs, GM_tag_t** attribs) {
    if (!n_attribs) return GM_ERR_bad_argument;
    int st = checkClass(part, GM_CLASS_body);
    if (st) return st;
    // As in the entity queries, 0 means attributes of every definition, and a nonzero tag must
    // name a live definition.
    if (attdef && !attdefOf(attdef)) return find(attdef) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    GM_GUARD_BEGIN
    std::vector<int> out = partAttribs(part, attdef);
    *n_attribs = (int)out.size();
    return attribs ? handOut(out, attribs) : GM_ERR_OK;
    GM_GUARD_END
}

int GM_PART_delete_attribs(GM_tag_t part, GM_tag_t attdef, int* n_deleted) {
    int n = 0;
    GM_tag_t* list = nullptr;
    // Works on the list handed out by the query, so erasing does not change what is being walked.
    // That list belongs to this function and is released with GM_MEMORY_free below.
    int st = GM_PART_ask_all_attribs(part, attdef, &n, &list);
    if (n_deleted) *n_deleted = 0;
    if (st) return st;
    for (int i = 0; i < n; ++i) erase(list[i]);
    GM_MEMORY_free(list);
    if (n_deleted) *n_deleted = n;
    return GM_ERR_OK;
}

// Gives each owner once, in the order its first attribute appears: attributes owned by 12, 15 and
// 12 give 12 and 15. The search is linear, so the cost grows with attributes times distinct
// owners.
int GM_PART_ask_attrib_owners(GM_tag_t part, GM_tag_t attdef, int* n_owners, GM_tag_t** owners) {
    if (!n_owners) return GM_ERR_bad_argument;
    int n = 0;
    GM_tag_t* list = nullptr;
    int st = GM_PART_ask_all_attribs(part, attdef, &n, &list);
    if (st) return st;
    std::vector<int> out;
    for (int i = 0; i < n; ++i) {
        const int o = find(list[i])->owner;
        if (std::find(out.begin(), out.end(), o) == out.end()) out.push_back(o);
    }
    GM_MEMORY_free(list);
    *n_owners = (int)out.size();
    return owners ? handOut(out, owners) : GM_ERR_OK;
}

int GM_TOPOL_ask_entities_by_attdef(GM_tag_t body, int entity_class, GM_logical_t with_attrib, GM_tag_t attdef,
                                    int* n_entities, GM_tag_t** entities) {
    if (!n_entities) return GM_ERR_bad_argument;
    int st = checkClass(body, GM_CLASS_body);
    if (st) return st;
    // Here 0 is not exempt from the check as it is in the attribute queries: the question is
    // always about one definition.
    if (!attdefOf(attdef)) return find(attdef) ? GM_ERR_wrong_class : GM_ERR_bad_tag;
    const BodyTopology& t = *topologyOf(body);
    const std::vector<int>* list = nullptr;
    // A list of one, so that asking for the body class runs through the same filter as the
    // topology lists.
    std::vector<int> self{body};
    switch (entity_class) {
    case GM_CLASS_body: list = &self; break;
    case GM_CLASS_region: list = &t.regions; break;
    case GM_CLASS_shell: list = &t.shells; break;
    case GM_CLASS_face: list = &t.faces; break;
    case GM_CLASS_loop: list = &t.loops; break;
    case GM_CLASS_fin: list = &t.fins; break;
    case GM_CLASS_edge: list = &t.edges; break;
    case GM_CLASS_vertex: list = &t.vertices; break;
    default: return GM_ERR_bad_argument;
    }
    std::vector<int> out;
    // Keeps an entity when having the attribute agrees with with_attrib. For an entity without it,
    // empty() is true, which differs from a with_attrib of 0, so it is kept; with 1 both sides are
    // true and it is dropped.
    for (int e : *list)
        if (attribsOf(e, attdef).empty() != (with_attrib != 0)) out.push_back(e);
    *n_entities = (int)out.size();
    return entities ? handOut(out, entities) : GM_ERR_OK;
}

// Moves free geometry into a body's own members. The first loop checks every tag before the second
// changes anything, so a refused item leaves all of them free.
int GM_PART_add_geoms(GM_tag_t part, int n_geoms, const GM_tag_t* geoms) {
    if (n_geoms < 0 || (n_geoms > 0 && !geoms)) return GM_ERR_bad_argument;
    int st = checkClass(part, GM_CLASS_body);
    if (st) return st;
    const int partition = find(part)->partition;
    for (int i = 0; i < n_geoms; ++i) {
        const Entity* g = find(geoms[i]);
        if (!g) return GM_ERR_bad_tag;
        if (!(isCurveClass(g->cls) || isSurfaceClass(g->cls) || g->cls == GM_CLASS_point) || g->owner)
            return GM_ERR_wrong_class;
        // Ownership cannot cross partitions: the geometry must already be in the part's own.
        if (g->partition != partition) return GM_ERR_bad_argument;
    }
    // Three records change together: the geometry's owner, the partition's list of free geometry
    // and the part's members. GM_PART_remove_geoms undoes the same three, so a change to one
    // function needs its match in the other.
    for (int i = 0; i < n_geoms; ++i) {
        Entity* g = mut(geoms[i]);
        g->owner = part;
        session().partitions[partition].geoms.remove(geoms[i]);
        mut(part)->members.push_back(geoms[i]);
    }
    return GM_ERR_OK;
}

// The reverse of GM_PART_add_geoms, but tolerant: tags that are dead, owned by something else or
// not geometry are skipped, and the call still returns GM_ERR_OK.
int GM_PART_remove_geoms(GM_tag_t part, int n_geoms, const GM_tag_t* geoms) {
    if (n_geoms < 0 || (n_geoms > 0 && !geoms)) return GM_ERR_bad_argument;
    int st = checkClass(part, GM_CLASS_body);
    if (st) return st;
    const int partition = find(part)->partition;
    for (int i = 0; i < n_geoms; ++i) {
        const Entity* g = find(geoms[i]);
        if (!g || g->owner != part) continue;
        if (!(isCurveClass(g->cls) || isSurfaceClass(g->cls) || g->cls == GM_CLASS_point)) continue;
        auto& members = mut(part)->members;
        const auto it = std::find(members.begin(), members.end(), geoms[i]);
        // Geometry can name the part as its owner without being in its member list. Such geometry
        // is left as it is.
        if (it == members.end()) continue;
        members.erase(it);
        mut(geoms[i])->owner = 0;
        session().partitions[partition].geoms.add(geoms[i]);
    }
    return GM_ERR_OK;
}

}  // extern "C"

namespace {

bool groupMemberClass(int cls) { return cls == GM_CLASS_face || cls == GM_CLASS_edge || cls == GM_CLASS_vertex; }

// The class token of a member set: theirs, or mixed for several classes.
int memberClassOf(const std::vector<int>& members) {
    int cls = 0;
    for (int m : members) {
        // Class 0 marks a member that no longer has a class to report, and it does not count. A
        // set with no such classes gives 0, faces alone give the face class, and a face with an
        // edge gives mixed.
        const int c = classOf(m);
        if (!c) continue;
        if (cls && c != cls) return GM_GROUP_class_mixed;
        cls = c;
    }
    return cls;
}

// Checks entities for a group: faces, edges or vertices, all of one
// partition (and of the body when one is given). The body they share is
// written to *body (0 when they lie in several bodies).
int checkGroupMembers(int n, const GM_tag_t* entities, int partition, int* body) {
    // -1 means that no entity has been seen yet, which must stay distinct from 0, the answer for
    // several bodies.
    int common = -1;
    for (int i = 0; i < n; ++i) {
        const Entity* e = find(entities[i]);
        if (!e) return GM_ERR_bad_tag;
        if (!groupMemberClass(e->cls)) return GM_ERR_wrong_class;
        // A partition of 0 on entry accepts the first entity's partition, and the assignment below
        // then holds all later ones to it.
        if (partition && e->partition != partition) return GM_ERR_wrong_class;
        partition = e->partition;
        const int b = bodyOf(entities[i]);
        // Bodies 4 and 4 give 4; bodies 4 and 9 give 0. Once it is 0 it stays 0, so 4, 9, 9 also
        // ends at 0.
        common = (common == -1 || common == b) ? b : 0;
    }
    *body = common < 0 ? 0 : common;
    return GM_ERR_OK;
}

// The result is null exactly when *status is an error, so callers need to test only one of the
// two.
const Entity* groupRecord(GM_tag_t group, int* status) {
    const Entity* g = find(group);
    *status = !g ? GM_ERR_bad_tag : g->cls != GM_CLASS_group ? GM_ERR_wrong_class : GM_ERR_OK;
    return *status ? nullptr : g;
}

}  // namespace

namespace gmk {

// After a split, every group of the body that holds the original entity also gets the new piece;
// the original stays a member. The group's class token is not recomputed.
void groupsFollowSplit(int body, int from, int piece) {
    const Entity* b = find(body);
    if (!b || b->groups.empty()) return;
    // Walks a copy of the list, since mut is called on records inside the loop.
    const std::vector<int> groups = b->groups;
    for (int g : groups) {
        const Entity* ge = find(g);
        if (ge && std::find(ge->members.begin(), ge->members.end(), from) != ge->members.end())
            mut(g)->members.push_back(piece);
    }
}

// Rebuilds the groups of one body on its copy, translating members through the map from old tags
// to new. A member without an entry is dropped, and a group left with no members is still created.
void copyGroups(int from, int to, const std::map<int, int>& copyOf) {
    const Entity* b = find(from);
    if (!b || b->groups.empty()) return;
    const std::vector<int> groups = b->groups;
    const int partition = partitionOf(to);
    for (int g : groups) {
        const Entity* src = find(g);
        if (!src) continue;
        std::vector<int> members;
        for (int m : src->members) {
            auto it = copyOf.find(m);
            if (it != copyOf.end()) members.push_back(it->second);
        }
        // The token is carried over, not recomputed, so a mixed group stays mixed even if only its
        // faces were copied. It is read before create, after which src is no longer used.
        const int cls = src->groupClass;
        Entity* n = create(GM_CLASS_group, partition);
        n->owner = to;
        n->members = std::move(members);
        n->groupClass = cls;
        // The tag is saved first because n is not used again once mut has been called on the body.
        const int tag = n->tag;
        mut(to)->groups.push_back(tag);
        copyAttribs(g, tag, false);
    }
}

// Cuts the groups loose from the body without deleting them. They keep their members, but
// GM_GROUP_ask_owner then gives 0 and GM_PART_ask_groups no longer lists them.
void releaseGroups(int body) {
    const Entity* b = find(body);
    if (!b || b->groups.empty()) return;
    const std::vector<int> groups = b->groups;
    for (int g : groups)
        if (find(g)) mut(g)->owner = 0;
    mut(body)->groups.clear();
}

}  // namespace gmk

int GM_GROUP_create_from_entities(int n_entities, const GM_tag_t* entities, GM_tag_t* group) {
    if (!group) return GM_ERR_bad_argument;
    *group = 0;
    if (n_entities <= 0 || !entities) return GM_ERR_bad_argument;
    int body = 0;
    // Partition 0 lets the first entity decide and the rest must agree, which is why the group can
    // be created in the partition of entities[0].
    if (int st = checkGroupMembers(n_entities, entities, 0, &body)) return st;
    GM_GUARD_BEGIN
    Entity* g = create(GM_CLASS_group, partitionOf(entities[0]));
    if (!g) return GM_ERR_general;
    g->members.assign(entities, entities + n_entities);
    g->groupClass = memberClassOf(g->members);
    // Members from several bodies leave the owner at 0. Such a group is in no body's list, so it
    // does not follow splits or body copies made through that list.
    g->owner = body;
    *group = g->tag;
    if (body) mut(body)->groups.push_back(*group);
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_GROUP_add_entities(GM_tag_t group, int n_entities, const GM_tag_t* entities) {
    int st = GM_ERR_OK;
    const Entity* g = groupRecord(group, &st);
    if (!g) return st;
    if (n_entities < 0 || (n_entities > 0 && !entities)) return GM_ERR_bad_argument;
    int body = 0;
    if ((st = checkGroupMembers(n_entities, entities, g->partition, &body))) return st;
    // An owned group takes entities only from its own body; a mixture of bodies arrives here as 0
    // and is refused as well. Adding nothing also yields 0, so it is exempted. A group without an
    // owner takes entities from any body of its partition.
    if (g->owner && n_entities > 0 && body != g->owner) return GM_ERR_wrong_class;
    GM_GUARD_BEGIN
    Entity* w = mut(group);
    // Entities already in the group are skipped, and so are repeats within the input, because the
    // search also sees those just added.
    for (int i = 0; i < n_entities; ++i)
        if (std::find(w->members.begin(), w->members.end(), entities[i]) == w->members.end())
            w->members.push_back(entities[i]);
    // the token is that of every member ever held: one that died may come back as a split piece
    const int added = memberClassOf(std::vector<int>(entities, entities + n_entities));
    // Adding an edge to a group of faces makes it mixed. A group whose token is still 0 takes the
    // token of what was added, and adding nothing changes nothing.
    if (added && w->groupClass && added != w->groupClass) w->groupClass = GM_GROUP_class_mixed;
    else if (added) w->groupClass = added;
    return GM_ERR_OK;
    GM_GUARD_END
}

// Reports the stored token, not one worked out from the living members, so it can name a class of
// which no member is alive at the moment.
int GM_GROUP_ask_class(GM_tag_t group, int* member_class) {
    if (!member_class) return GM_ERR_bad_argument;
    *member_class = 0;
    int st = GM_ERR_OK;
    const Entity* g = groupRecord(group, &st);
    if (!g) return st;
    *member_class = g->groupClass;
    return GM_ERR_OK;
}

// The owner's tag may outlive the body it names, so it is looked up and a dead one is reported as
// 0.
int GM_GROUP_ask_owner(GM_tag_t group, GM_tag_t* body) {
    if (!body) return GM_ERR_bad_argument;
    *body = 0;
    int st = GM_ERR_OK;
    const Entity* g = groupRecord(group, &st);
    if (!g) return st;
    *body = find(g->owner) ? g->owner : 0;
    return GM_ERR_OK;
}

int GM_PART_ask_groups(GM_tag_t part, int* n_groups, GM_tag_t** groups) {
    if (!n_groups) return GM_ERR_bad_argument;
    *n_groups = 0;
    // Both outputs are cleared before the part is checked, so an error leaves an empty result and
    // not stale values.
    if (groups) *groups = nullptr;
    int st = checkClass(part, GM_CLASS_body);
    if (st) return st;
    std::vector<int> out;
    for (int g : find(part)->groups)
        if (find(g)) out.push_back(g);
    return handOutVec(out, n_groups, groups);
}

int GM_ENTITY_ask_groups(GM_tag_t entity, int* n_groups, GM_tag_t** groups) {
    if (!n_groups) return GM_ERR_bad_argument;
    *n_groups = 0;
    if (groups) *groups = nullptr;
    const Entity* e = find(entity);
    if (!e) return GM_ERR_bad_tag;
    std::vector<int> out;
    // Entities of a class that cannot be in a group get an empty list with no error.
    if (groupMemberClass(e->cls)) {
        // Only the groups listed on the entity's body are searched, so a group without an owner
        // does not show up here even if it holds the entity.
        const Entity* b = find(bodyOf(entity));
        for (int g : b ? b->groups : std::vector<int>()) {
            const Entity* ge = find(g);
            if (ge && std::find(ge->members.begin(), ge->members.end(), entity) != ge->members.end())
                out.push_back(g);
        }
    }
    return handOutVec(out, n_groups, groups);
}
int GM_GROUP_ask_entities(GM_tag_t group, int* n_entities, GM_tag_t** entities) {
    if (!n_entities) return GM_ERR_bad_argument;
    *n_entities = 0;
    if (entities) *entities = nullptr;
    const Entity* g = find(group);
    if (!g) return GM_ERR_bad_tag;
    if (g->cls != GM_CLASS_group) return GM_ERR_wrong_class;
    // Dead members are filtered out on reading and stay in the record, so one that becomes alive
    // again is listed once more.
    std::vector<int> alive;
    for (int m : g->members)
        if (find(m)) alive.push_back(m);
    *n_entities = (int)alive.size();
    return entities && !alive.empty() ? handOut(alive, entities) : GM_ERR_OK;
}
