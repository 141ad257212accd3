// Writing bodies to a text file and reading them back: OCCT's BRep text for
// the shape, then the layer's own data (attributes with their definitions,
// reversed edges), each addressed by the class and kernel-order index of
// its owner, so that a body read back answers with the same structure.
//
// File layout (text, one item per line):
//   GMK-TEXT 1
//   BODIES <n>
//   per body: BREP <bytes> / <bytes of BRep text> / DATA <items> / items / END
//   attribute item: A <owner kind> <owner index> <copy rule> <field count>
//                   <field types...> <name length> <name>
//     then per field: I <n> <ints...> | R <n> <reals...> | S <length> <text>
//   reversed edge item: V <edge index>
//   kept seam item: K <index among the shape's edges in OCCT's map order>
//   (a seam that stays an edge of the model); they come first, since they
//   change the body's topology that the other items address
//   identifier items: D <owner kind> <count> <identifiers...> (the
//   identifiers of one owner list, in kernel order), and N <identifier> (the
//   one the body's next new topology takes)
//   group item: G <class token> <member count> then per member <owner kind>
//               <owner index> (faces, edges, vertices); groups are numbered
//               in the order of their items, and an attribute item of owner
//               kind 8 names a group by that number (after its G item)
//   geometry added to the part: GEOMS <bytes> / BRep text of a compound of
//   one edge per curve, one face per surface, one vertex per point, in order
#include "gmkernel/gm_entity.h"
#include "gmkernel/gm_group.h"

#include "ops.h"
#include "transmit.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Iterator.hxx>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

using namespace gmk;

namespace {

const char* const kMagic = "GMK-TEXT";

std::string withExtension(const char* path) {
    std::string p = path;
    const size_t slash = p.find_last_of('/');
    const size_t dot = p.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) p += ".kxt_txt";
    return p;
}

// Owner kinds: their lists in a body's topology.
const std::vector<int>* ownerList(const BodyTopology& t, int kind) {
    switch (kind) {
    case 1: return &t.regions;
    case 2: return &t.shells;
    case 3: return &t.faces;
    case 4: return &t.loops;
    case 5: return &t.fins;
    case 6: return &t.edges;
    case 7: return &t.vertices;
    default: return nullptr;
    }
}

// Owner kinds of group members and of a group's attributes.
enum { kOwnerFace = 3, kOwnerEdge = 6, kOwnerVertex = 7, kOwnerGroup = 8 };

// The owner kind and kernel-order index of a face, edge or vertex of the
// topology; false for anything else.
bool memberAddress(const BodyTopology& t, int tag, int* kind, int* index) {
    for (int k : {kOwnerFace, kOwnerEdge, kOwnerVertex}) {
        const std::vector<int>& list = *ownerList(t, k);
        auto it = std::find(list.begin(), list.end(), tag);
        if (it != list.end()) {
            *kind = k;
            *index = (int)(it - list.begin());
            return true;
        }
    }
    return false;
}

void writeAttrib(std::ostream& out, int kind, int index, int attrib) {
    const Entity* a = find(attrib);
    if (!a || !a->attrib) return;
    const Entity* d = find(a->attrib->attdef);
    if (!d || !d->attdef) return;
    const AttdefData& def = *d->attdef;
    out << "A " << kind << ' ' << index << ' ' << def.copyRule << ' ' << def.fields.size();
    for (FieldType f : def.fields) out << ' ' << (int)f;
    out << ' ' << def.name.size() << ' ' << def.name << '\n';
    char buf[40];
    for (size_t i = 0; i < def.fields.size(); ++i) {
        const AttribField& f = a->attrib->fields[i];
        switch (def.fields[i]) {
        case FieldType::Int:
            out << "I " << f.ints.size();
            for (int v : f.ints) out << ' ' << v;
            out << '\n';
            break;
        case FieldType::String:
            out << "S " << f.text.size() << ' ' << f.text << '\n';
            break;
        default:
            out << "R " << f.reals.size();
            for (double v : f.reals) {
                std::snprintf(buf, sizeof buf, "%.17g", v);
                out << ' ' << buf;
            }
            out << '\n';
            break;
        }
    }
}

// ---- reading --------------------------------------------------------------
//
// A received file is untrusted: every count and length is bounded by the
// bytes that remain, every index by the body it addresses, and the whole file
// is read and checked before anything it describes is attached, so that a
// refused file leaves neither bodies nor attributes behind.

// Reads the words, numbers and byte runs of a transmit file, knowing how
// many bytes remain.
class TextReader {
public:
    explicit TextReader(std::istream& in) : in_(in) {
        const std::streampos pos = in.tellg();
        in.seekg(0, std::ios::end);
        end_ = in.tellg();
        in.seekg(pos);
        if (pos < 0 || end_ < pos) in.setstate(std::ios::failbit);
    }

    size_t left() {
        const std::streampos pos = in_.tellg();
        return pos < 0 || pos > end_ ? 0 : (size_t)(end_ - pos);
    }
    bool word(std::string& w) { return (bool)(in_ >> w); }
    bool expect(const char* w) {
        std::string got;
        return word(got) && got == w;
    }
    template <class T>
    bool number(T& v) {
        return (bool)(in_ >> v);
    }
    // A count of items that each take at least `itemBytes` of what is left.
    bool count(size_t& n, size_t itemBytes) {
        long long v = -1;
        if (!(in_ >> v) || v < 0) return false;
        n = (size_t)v;
        return n <= left() / itemBytes;
    }
    // `n` raw bytes after exactly one separator character `sep`.
    bool bytes(size_t n, char sep, std::string& out) {
        if (in_.get() != sep || n > left()) return false;
        out.assign(n, '\0');
        return n == 0 || (bool)in_.read(out.data(), (std::streamsize)n);
    }
    // Only white space up to the end.
    bool atEnd() {
        std::string w;
        return !(in_ >> w) && in_.eof();
    }

private:
    std::istream& in_;
    std::streampos end_{};
};

// OCCT's BRep text reader on a part of the file. A damaged text must not
// leave it reading on: it loops on extractions from a failed stream (a
// count read as before, again and again), so the stream throws on its first
// failed extraction and the shape is refused.
bool readShapeText(const std::string& text, const BRep_Builder& builder, TopoDS_Shape& shape) {
    std::istringstream in(text);
    in.exceptions(std::ios::failbit | std::ios::badbit);
    try {
        BRepTools::Read(shape, in, builder);
    } catch (const std::ios_base::failure&) {
        shape.Nullify();
    }
    return !shape.IsNull();
}

struct AttribItem {
    int owner = 0;
    int group = -1;  // the owner is the body's group of this number (made when applied)
    int rule = 0;
    std::vector<int> types;
    std::string name;
    std::vector<AttribField> fields;
};

struct GroupItem {
    int cls = 0;
    std::vector<int> members;
};

struct BodyData {
    std::vector<GroupItem> groups;
    std::vector<AttribItem> attribs;
    std::vector<int> reversed;
    std::vector<std::pair<int, int>> identifiers;  // (entity, identifier)
    int nextIdentifier = 0;                        // 0: none given
};

constexpr int kOwnerKinds = 7;

// The identifiers of one owner list (D <kind> <count> ...): the count must be
// the list's length and every identifier positive.
bool readIdentifiers(TextReader& r, const BodyTopology& t, std::vector<char>& kindsSeen, BodyData& out) {
    int kind = 0;
    size_t n = 0;
    if (!r.number(kind) || kind < 1 || kind > kOwnerKinds || kindsSeen[(size_t)kind]) return false;
    kindsSeen[(size_t)kind] = 1;
    const std::vector<int>& list = *ownerList(t, kind);
    if (!r.count(n, 2) || n != list.size()) return false;
    for (size_t k = 0; k < n; ++k) {
        int id = 0;
        if (!r.number(id) || id <= 0) return false;
        out.identifiers.emplace_back(list[k], id);
    }
    return true;
}

// Identifiers given for every owner list or for none; unique in the body,
// and the next one above them all.
bool identifiersFit(const BodyData& data, const std::vector<char>& kindsSeen) {
    const bool any = std::find(kindsSeen.begin() + 1, kindsSeen.end(), 1) != kindsSeen.end();
    const bool all = std::count(kindsSeen.begin() + 1, kindsSeen.end(), 1) == kOwnerKinds;
    if (!any) return data.nextIdentifier == 0;
    if (!all || data.nextIdentifier <= 0) return false;
    std::vector<int> ids;
    ids.reserve(data.identifiers.size());
    for (const auto& [entity, id] : data.identifiers) {
        if (id >= data.nextIdentifier) return false;
        ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

bool realLike(int type) { return type != (int)FieldType::Int && type != (int)FieldType::String; }

// Whether a definition of this name can take the item: an existing one must
// have the same fields and admit the owner's class; one defined earlier in the
// same file must have the same fields.
bool definitionFits(const AttribItem& item, std::map<std::string, std::vector<int>>& pending) {
    int tag = 0;
    GM_ATTDEF_find(item.name.c_str(), &tag);
    if (tag) {
        const Entity* d = find(tag);
        if (!d || !d->attdef) return false;
        const AttdefData& def = *d->attdef;
        if (def.fields.size() != item.types.size()) return false;
        for (size_t i = 0; i < def.fields.size(); ++i)
            if ((int)def.fields[i] != item.types[i]) return false;
        const Entity* o = item.group >= 0 ? nullptr : find(item.owner);
        const int cls = item.group >= 0 ? (int)GM_CLASS_group : o ? o->cls : 0;
        return cls && (def.ownerClasses.empty() || std::find(def.ownerClasses.begin(), def.ownerClasses.end(),
                                                             cls) != def.ownerClasses.end());
    }
    auto [it, added] = pending.emplace(item.name, item.types);
    return added || it->second == item.types;
}

bool readAttrib(TextReader& r, int body, const BodyTopology& t, size_t groups, AttribItem& item) {
    int kind = 0, index = 0;
    size_t nf = 0;
    if (!r.number(kind) || !r.number(index) || !r.number(item.rule) || !r.count(nf, 2)) return false;
    if (item.rule < GM_ATTDEF_copy_always || item.rule > GM_ATTDEF_copy_never) return false;
    if (kind == 0) {
        if (index != 0) return false;
        item.owner = body;
    } else if (kind == kOwnerGroup) {
        if (index < 0 || (size_t)index >= groups) return false;
        item.group = index;
    } else {
        const std::vector<int>* list = ownerList(t, kind);
        if (!list || index < 0 || index >= (int)list->size()) return false;
        item.owner = (*list)[(size_t)index];
    }
    item.types.resize(nf);
    for (int& ft : item.types)
        if (!r.number(ft) || ft < GM_ATTDEF_field_int || ft > GM_ATTDEF_field_vector) return false;
    size_t len = 0;
    if (!r.count(len, 1) || len == 0 || len > 4096 || !r.bytes(len, ' ', item.name)) return false;
    if (item.name.find('\0') != std::string::npos) return false;
    item.fields.resize(nf);
    for (size_t i = 0; i < nf; ++i) {
        std::string tag;
        size_t n = 0;
        const int type = item.types[i];
        AttribField& f = item.fields[i];
        if (!r.word(tag)) return false;
        if (tag == "S" && type == GM_ATTDEF_field_string) {
            if (!r.count(n, 1) || !r.bytes(n, ' ', f.text) || f.text.find('\0') != std::string::npos) return false;
        } else if (tag == "I" && type == GM_ATTDEF_field_int) {
            if (!r.count(n, 2)) return false;
            f.ints.resize(n);
            for (int& x : f.ints)
                if (!r.number(x)) return false;
        } else if (tag == "R" && realLike(type)) {
            if (!r.count(n, 2)) return false;
            f.reals.resize(n);
            for (double& x : f.reals)
                if (!r.number(x)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Reads one body's data items (DATA <n> ... END) without attaching them.
bool readData(TextReader& r, int body, BodyData& out, std::map<std::string, std::vector<int>>& pending) {
    size_t items = 0;
    if (!r.expect("DATA") || !r.count(items, 2)) return false;
    const BodyTopology* t = topologyOf(body);
    if (!t) return false;
    std::vector<char> kindsSeen(kOwnerKinds + 1, 0);
    std::vector<TopoDS_Shape> seams;
    bool seamsDone = false;
    // Kept seams first: once the first other item comes, the topology is
    // derived again with them as edges.
    auto applySeams = [&]() {
        if (seamsDone) return true;
        seamsDone = true;
        if (seams.empty()) return true;
        mut(body)->keptSeams = seams;
        if (setBodyShape(body, find(body)->shape, Handle(BRepTools_History)()) != GM_ERR_OK) return false;
        t = topologyOf(body);
        return t != nullptr;
    };
    for (size_t k = 0; k < items; ++k) {
        std::string word;
        if (!r.word(word)) return false;
        if (word == "K") {
            TopTools_IndexedMapOfShape edges;
            TopExp::MapShapes(find(body)->shape, TopAbs_EDGE, edges);
            int index = 0;
            if (seamsDone || !r.number(index) || index < 0 || index >= edges.Extent()) return false;
            seams.push_back(edges(index + 1));
            continue;
        }
        if (!applySeams()) return false;
        if (word == "G") {
            GroupItem g;
            size_t n = 0;
            if (!r.number(g.cls) || !r.count(n, 4)) return false;
            if (g.cls != 0 && g.cls != GM_GROUP_class_mixed && g.cls != GM_CLASS_face && g.cls != GM_CLASS_edge &&
                g.cls != GM_CLASS_vertex)
                return false;
            for (size_t m = 0; m < n; ++m) {
                int kind = 0, index = 0;
                if (!r.number(kind) || !r.number(index)) return false;
                if (kind != kOwnerFace && kind != kOwnerEdge && kind != kOwnerVertex) return false;
                const std::vector<int>& list = *ownerList(*t, kind);
                if (index < 0 || index >= (int)list.size()) return false;
                g.members.push_back(list[(size_t)index]);
            }
            out.groups.push_back(std::move(g));
            continue;
        }
        if (word == "V") {
            int index = 0;
            if (!r.number(index) || index < 0 || index >= (int)t->edges.size()) return false;
            out.reversed.push_back(t->edges[(size_t)index]);
            continue;
        }
        if (word == "D") {
            if (!readIdentifiers(r, *t, kindsSeen, out)) return false;
            continue;
        }
        if (word == "N") {
            if (out.nextIdentifier != 0 || !r.number(out.nextIdentifier) || out.nextIdentifier <= 0) return false;
            continue;
        }
        AttribItem item;
        if (word != "A" || !readAttrib(r, body, *t, out.groups.size(), item) || !definitionFits(item, pending))
            return false;
        out.attribs.push_back(std::move(item));
    }
    return applySeams() && identifiersFit(out, kindsSeen) && r.expect("END");
}

int attdefFor(const AttribItem& item) {
    int tag = 0;
    GM_ATTDEF_find(item.name.c_str(), &tag);
    if (tag) return tag;
    GM_ATTDEF_sf_t sf{item.name.c_str(), item.rule, 0, nullptr, (int)item.types.size(), item.types.data()};
    return GM_ATTDEF_create(&sf, &tag) == GM_ERR_OK ? tag : 0;
}

// A group of the body as read: its members (none when they all died before
// it was written) and its class token as recorded.
int makeGroup(int body, const GroupItem& item) {
    int group = 0;
    if (!item.members.empty()) {
        if (GM_GROUP_create_from_entities((int)item.members.size(), item.members.data(), &group) != GM_ERR_OK)
            return 0;
    } else {
        Entity* g = create(GM_CLASS_group, partitionOf(body));
        g->owner = body;
        group = g->tag;
        mut(body)->groups.push_back(group);
    }
    mut(group)->groupClass = item.cls;
    return group;
}

// Attaches what readData read.
int applyData(int body, const BodyData& data) {
    for (int edge : data.reversed) mut(edge)->reversed = true;
    for (const auto& [entity, id] : data.identifiers) mut(entity)->identifier = id;
    if (data.nextIdentifier) mut(body)->nextIdentifier = data.nextIdentifier;
    std::vector<int> groups;
    for (const GroupItem& g : data.groups) {
        groups.push_back(makeGroup(body, g));
        if (!groups.back()) return GM_ERR_general;
    }
    for (const AttribItem& item : data.attribs) {
        const int attdef = attdefFor(item);
        const int owner = item.group >= 0 ? groups[(size_t)item.group] : item.owner;
        int attrib = 0, st = attdef ? GM_ATTRIB_create_empty(owner, attdef, &attrib) : GM_ERR_general;
        for (size_t i = 0; st == GM_ERR_OK && i < item.fields.size(); ++i) {
            const AttribField& f = item.fields[i];
            const int type = item.types[i];
            if (type == GM_ATTDEF_field_int)
                st = GM_ATTRIB_set_ints(attrib, (int)i, (int)f.ints.size(), f.ints.data());
            else if (type == GM_ATTDEF_field_string)
                st = GM_ATTRIB_set_string(attrib, (int)i, f.text.c_str());
            else
                st = GM_ATTRIB_set_doubles(attrib, (int)i, (int)f.reals.size(), f.reals.data());
        }
        if (st != GM_ERR_OK) return st;
    }
    return GM_ERR_OK;
}

// Geometry added to a part, as a compound of carriers: an edge per curve and
// a face per surface (unbounded ones cut to a large box), a vertex per point.
TopoDS_Compound geometryCarriers(const std::vector<int>& geoms) {
    const double big = 1e6;
    BRep_Builder bb;
    TopoDS_Compound comp;
    bb.MakeCompound(comp);
    for (int g : geoms) {
        const Entity* e = find(g);
        if (!e) continue;
        if (!e->curve.IsNull()) {
            const double f = std::max(e->curve->FirstParameter(), -big), l = std::min(e->curve->LastParameter(), big);
            bb.Add(comp, BRepBuilderAPI_MakeEdge(e->curve, f, l).Edge());
        } else if (!e->surface.IsNull()) {
            double u0, u1, v0, v1;
            e->surface->Bounds(u0, u1, v0, v1);
            bb.Add(comp, BRepBuilderAPI_MakeFace(e->surface, std::max(u0, -big), std::min(u1, big), std::max(v0, -big),
                                                 std::min(v1, big), Precision::Confusion())
                             .Face());
        } else if (e->cls == GM_CLASS_point) {
            bb.Add(comp, BRepBuilderAPI_MakeVertex(e->point).Vertex());
        }
    }
    return comp;
}

// Free geometry entities from the carriers, attached to the body.
void geometryFromCarriers(const TopoDS_Shape& comp, int body) {
    std::vector<int> made;
    for (TopoDS_Iterator it(comp); it.More(); it.Next()) {
        const TopoDS_Shape& c = it.Value();
        int g = 0;
        if (c.ShapeType() == TopAbs_EDGE) {
            double f, l;
            Handle(Geom_Curve) curve = BRep_Tool::Curve(TopoDS::Edge(c), f, l);
            if (!curve.IsNull()) g = newCurve(curve);
        } else if (c.ShapeType() == TopAbs_FACE) {
            Handle(Geom_Surface) surf = BRep_Tool::Surface(TopoDS::Face(c));
            if (!surf.IsNull()) g = newSurface(surf);
        } else if (c.ShapeType() == TopAbs_VERTEX) {
            g = newPoint(BRep_Tool::Pnt(TopoDS::Vertex(c)));
        }
        if (g) made.push_back(g);
    }
    if (!made.empty()) GM_PART_add_geoms(body, (int)made.size(), made.data());
}

}  // namespace

namespace gmk {

int receiveBodyData(std::istream& in, int body) {
    if (!topologyOf(body)) return GM_ERR_bad_argument;
    GM_GUARD_BEGIN
    TextReader r(in);
    BodyData data;
    std::map<std::string, std::vector<int>> pending;
    const std::vector<TopoDS_Shape> seams = find(body)->keptSeams;
    if (!readData(r, body, data, pending)) {
        // kept seams read before the fault are dropped again
        if (find(body)->keptSeams.size() != seams.size()) {
            mut(body)->keptSeams = seams;
            setBodyShape(body, find(body)->shape, Handle(BRepTools_History)());
        }
        return GM_ERR_bad_argument;
    }
    return applyData(body, data);
    GM_GUARD_END
}

}  // namespace gmk

extern "C" {

int GM_PART_transmit(int n_parts, const GM_tag_t* parts, const char* path, const GM_PART_transmit_o_t* options) {
    if (n_parts <= 0 || !parts || !path || !*path) return GM_ERR_bad_argument;
    if (options && options->transmit_format != GM_transmit_format_text && options->transmit_format != 0)
        return GM_ERR_bad_argument;
    for (int i = 0; i < n_parts; ++i) {
        int st = checkClass(parts[i], GM_CLASS_body);
        if (st) return st;
    }
    GM_GUARD_BEGIN
    std::ofstream out(withExtension(path), std::ios::binary | std::ios::trunc);
    if (!out) return GM_ERR_general;
    out << kMagic << " 1\nBODIES " << n_parts << '\n';
    for (int i = 0; i < n_parts; ++i) {
        const Entity* b = find(parts[i]);
        std::ostringstream brep;
        BRepTools::Write(b->shape, brep);
        const std::string text = brep.str();
        out << "BREP " << text.size() << '\n' << text << '\n';
        b->topo->unpack();
        const BodyTopology& t = *b->topo;
        std::ostringstream data;
        int items = 0;
        if (!b->keptSeams.empty()) {
            TopTools_IndexedMapOfShape edges;
            TopExp::MapShapes(b->shape, TopAbs_EDGE, edges);
            for (const TopoDS_Shape& seam : b->keptSeams)
                if (const int k = edges.FindIndex(seam)) {
                    data << "K " << k - 1 << '\n';
                    ++items;
                }
        }
        for (int a : b->attribs) {
            writeAttrib(data, 0, 0, a);
            ++items;
        }
        for (int kind = 1; kind <= kOwnerKinds; ++kind) {
            const std::vector<int>& list = *ownerList(t, kind);
            for (size_t k = 0; k < list.size(); ++k)
                if (const Entity* e = find(list[k]))
                    for (int a : e->attribs) {
                        writeAttrib(data, kind, (int)k, a);
                        ++items;
                    }
        }
        for (size_t k = 0; k < t.edges.size(); ++k)
            if (edgeReversed(t.edges[k])) {
                data << "V " << k << '\n';
                ++items;
            }
        for (int kind = 1; kind <= kOwnerKinds; ++kind) {
            const std::vector<int>& list = *ownerList(t, kind);
            data << "D " << kind << ' ' << list.size();
            for (int tag : list) {
                const Entity* e = find(tag);
                data << ' ' << (e ? e->identifier : 0);
            }
            data << '\n';
            ++items;
        }
        data << "N " << b->nextIdentifier << '\n';
        ++items;
        int groupNumber = 0;
        for (int g : b->groups) {
            const Entity* ge = find(g);
            if (!ge) continue;
            std::vector<std::pair<int, int>> members;
            for (int m : ge->members) {
                int kind = 0, index = 0;
                if (find(m) && memberAddress(t, m, &kind, &index)) members.emplace_back(kind, index);
            }
            data << "G " << ge->groupClass << ' ' << members.size();
            for (auto [kind, index] : members) data << ' ' << kind << ' ' << index;
            data << '\n';
            ++items;
            for (int a : ge->attribs) {
                writeAttrib(data, kOwnerGroup, groupNumber, a);
                ++items;
            }
            ++groupNumber;
        }
        out << "DATA " << items << '\n' << data.str() << "END\n";
        std::ostringstream geoms;
        if (!b->members.empty()) BRepTools::Write(geometryCarriers(b->members), geoms);
        out << "GEOMS " << geoms.str().size() << '\n' << geoms.str() << '\n';
    }
    return out.good() ? GM_ERR_OK : GM_ERR_general;
    GM_GUARD_END
}

int GM_PART_receive(const char* path, int* n_parts, GM_tag_t** parts) {
    if (!path || !n_parts) return GM_ERR_bad_argument;
    *n_parts = 0;
    if (parts) *parts = nullptr;
    std::vector<int> made;  // erased again unless the whole file is accepted
    struct Undo {
        std::vector<int>& bodies;
        bool keep = false;
        ~Undo() {
            if (!keep)
                for (int b : bodies) erase(b);
        }
    } undo{made};
    GM_GUARD_BEGIN
    std::ifstream in(withExtension(path), std::ios::binary);
    if (!in) return GM_ERR_general;
    TextReader r(in);
    int version = 0;
    size_t n = 0;
    // a body takes at least its BREP, DATA, END and GEOMS words
    if (!r.expect(kMagic) || !r.number(version) || version != 1) return GM_ERR_bad_argument;
    if (!r.expect("BODIES") || !r.count(n, 20) || n > 100000) return GM_ERR_bad_argument;
    std::vector<BodyData> data(n);
    std::vector<TopoDS_Shape> carriers(n);
    std::map<std::string, std::vector<int>> pending;
    BRep_Builder builder;
    for (size_t i = 0; i < n; ++i) {
        size_t bytes = 0;
        std::string text;
        if (!r.expect("BREP") || !r.count(bytes, 1) || !r.bytes(bytes, '\n', text)) return GM_ERR_bad_argument;
        TopoDS_Shape shape;
        if (!readShapeText(text, builder, shape)) return GM_ERR_bad_argument;
        made.push_back(newBody(shape));
        if (!readData(r, made.back(), data[i], pending)) return GM_ERR_bad_argument;
        if (!r.expect("GEOMS") || !r.count(bytes, 1) || !r.bytes(bytes, '\n', text)) return GM_ERR_bad_argument;
        if (bytes && !readShapeText(text, builder, carriers[i])) return GM_ERR_bad_argument;
    }
    if (!r.atEnd()) return GM_ERR_bad_argument;
    for (size_t i = 0; i < n; ++i) {
        if (int st = applyData(made[i], data[i])) return st;
        if (!carriers[i].IsNull()) geometryFromCarriers(carriers[i], made[i]);
    }
    const int st = parts ? handOut(made, parts) : GM_ERR_OK;
    if (st != GM_ERR_OK) return st;
    undo.keep = true;
    *n_parts = (int)n;
    return GM_ERR_OK;
    GM_GUARD_END
}

}  // extern "C"
