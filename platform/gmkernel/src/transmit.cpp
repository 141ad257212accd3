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
//   geometry added to the part: GEOMS <bytes> / BRep text of a compound of
//   one edge per curve, one face per surface, one vertex per point, in order
#include "gmkernel/gm_entity.h"

#include "ops.h"

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Precision.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Iterator.hxx>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using namespace gmk;

namespace {

// First word of the file. GM_PART_receive compares it before anything else and turns away a file
// that starts otherwise.
const char* const kMagic = "GMK-TEXT";

// Writing and reading both pass their path through here, so a path given without an extension
// names the same file both ways. A dot counts only after the last slash: "out.d/part" has its dot
// at 3 and its slash at 5, so the extension is added, while "out/part.txt" stays as it is.
std::string withExtension(const char* path) {
    std::string p = path;
    const size_t slash = p.find_last_of('/');
    const size_t dot = p.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) p += ".kxt_txt";
    return p;
}

// Owner kinds: their lists in a body's topology.
const std::vector<int>* ownerList(const BodyTopology& t, int kind) {
    // These numbers are written to the file, so renumbering them would attach the attributes of
    // existing files to other owners. Kind 0, the body itself, has no list and is handled by the
    // callers. The null for an unknown kind is what lets readData() refuse it.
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

void writeAttrib(std::ostream& out, int kind, int index, int attrib) {
    const Entity* a = find(attrib);
    if (!a || !a->attrib) return;
    const Entity* d = find(a->attrib->attdef);
    if (!d || !d->attdef) return;
    const AttdefData& def = *d->attdef;
    out << "A " << kind << ' ' << index << ' ' << def.copyRule << ' ' << def.fields.size();
    for (FieldType f : def.fields) out << ' ' << (int)f;
    // The length goes before the name because a name may hold spaces, which would otherwise end it
    // on reading. String fields are written the same way.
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
        // Every type other than Int and String is written as a row of reals.
        default:
            out << "R " << f.reals.size();
            for (double v : f.reals) {
                // 17 significant digits are enough for a double to read back as exactly the same
                // value: 0.1 goes out as 0.10000000000000001.
                std::snprintf(buf, sizeof buf, "%.17g", v);
                out << ' ' << buf;
            }
            out << '\n';
            break;
        }
    }
}

// Looks the definition up by name and creates it only if there is none, so attributes of one name,
// across bodies and across files, share a single definition. Returns 0 if it cannot be created,
// which readData() treats as malformed input.
int attdefFor(const std::string& name, int rule, const std::vector<int>& types) {
    int tag = 0;
    GM_ATTDEF_find(name.c_str(), &tag);
    if (tag) return tag;
    GM_ATTDEF_sf_t sf{name.c_str(), rule, 0, nullptr, (int)types.size(), types.data()};
    return GM_ATTDEF_create(&sf, &tag) == GM_ERR_OK ? tag : 0;
}

// Reads one body's data items; returns false on malformed input.
bool readData(std::istream& in, int body) {
    std::string word;
    int items = 0;
    if (!(in >> word) || word != "DATA" || !(in >> items) || items < 0) return false;
    // The indices in the items are positions in these lists, so the body has to exist with its
    // topology before its data is read.
    const BodyTopology* t = topologyOf(body);
    for (int k = 0; k < items; ++k) {
        if (!(in >> word)) return false;
        if (word == "V") {
            int index = 0;
            if (!(in >> index) || index < 0 || index >= (int)t->edges.size()) return false;
            mut(t->edges[(size_t)index])->reversed = true;
            continue;
        }
        if (word != "A") return false;
        int kind = 0, index = 0, rule = 0, nf = 0;
        // The field count is bounded before it sizes a vector, so a damaged number cannot ask for
        // a huge allocation. The name length, value counts and block sizes further on are bounded
        // for the same reason.
        if (!(in >> kind >> index >> rule >> nf) || nf < 0 || nf > 1000) return false;
        std::vector<int> types((size_t)nf);
        for (int& ft : types)
            if (!(in >> ft)) return false;
        size_t len = 0;
        if (!(in >> len) || len > 4096) return false;
        // Reading the number stops at the space after it. Dropping exactly that one character
        // makes the counted read start at the name: of "4 mass", the 4 is read, the space dropped,
        // and four bytes give "mass".
        in.get();
        std::string name(len, '\0');
        if (!in.read(name.data(), (std::streamsize)len)) return false;
        int owner = body;
        // With kind 0 the owner stays the body and the index is not looked at.
        if (kind != 0) {
            const std::vector<int>* list = ownerList(*t, kind);
            if (!list || index < 0 || index >= (int)list->size()) return false;
            owner = (*list)[(size_t)index];
        }
        const int attdef = attdefFor(name, rule, types);
        int attrib = 0;
        if (!attdef || GM_ATTRIB_create_empty(owner, attdef, &attrib) != GM_ERR_OK) return false;
        // The letter before each field picks the setter, and the loop position is the field
        // number, so fields must come in the order of the definition.
        for (int i = 0; i < nf; ++i) {
            std::string tag;
            size_t n = 0;
            if (!(in >> tag >> n) || n > (1u << 24)) return false;
            if (tag == "I") {
                std::vector<int> v(n);
                for (int& x : v)
                    if (!(in >> x)) return false;
                GM_ATTRIB_set_ints(attrib, i, (int)n, v.data());
            } else if (tag == "R") {
                std::vector<double> v(n);
                for (double& x : v)
                    if (!(in >> x)) return false;
                GM_ATTRIB_set_doubles(attrib, i, (int)n, v.data());
            } else if (tag == "S") {
                in.get();
                std::string text(n, '\0');
                if (!in.read(text.data(), (std::streamsize)n)) return false;
                GM_ATTRIB_set_string(attrib, i, text.c_str());
            } else {
                return false;
            }
        }
    }
    // An item count that disagrees with the items is caught here if too small, since another
    // item's letter stands in place of END, or at the letter check above if too large.
    return (in >> word) && word == "END";
}

// Geometry added to a part, as a compound of carriers: an edge per curve and
// a face per surface (unbounded ones cut to a large box), a vertex per point.
TopoDS_Compound geometryCarriers(const std::vector<int>& geoms) {
    // Unbounded parameter ranges are cut to this on each side, while finite ones within it are
    // kept: a cylinder keeps its turn of 0 to 2 pi and only its length is cut. The cut limits just
    // the carrier, as geometryFromCarriers() takes the curve or surface under it.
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
            // The range f to l is that of the carrier edge, perhaps cut on writing, and is
            // dropped: only the curve goes on.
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
    // Attached in one call, in the order of the compound, which is the order they were written in.
    if (!made.empty()) GM_PART_add_geoms(body, (int)made.size(), made.data());
}

}  // namespace

extern "C" {

int GM_PART_transmit(int n_parts, const GM_tag_t* parts, const char* path, const GM_PART_transmit_o_t* options) {
    if (n_parts <= 0 || !parts || !path || !*path) return GM_ERR_bad_argument;
    // No options, or a format of 0, means text as well.
    if (options && options->transmit_format != GM_transmit_format_text && options->transmit_format != 0)
        return GM_ERR_bad_argument;
    // Every tag is checked before the file is opened, because opening empties a file already
    // there.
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
        // The byte count lets the reader lift the block out whole without parsing it. It holds
        // because both streams are binary, so no line end is translated.
        out << "BREP " << text.size() << '\n' << text << '\n';
        const BodyTopology& t = *b->topo;
        // Items are gathered apart first, since their count has to stand before them.
        std::ostringstream data;
        int items = 0;
        for (int a : b->attribs) {
            writeAttrib(data, 0, 0, a);
            ++items;
        }
        for (int kind = 1; kind <= 7; ++kind) {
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
        out << "DATA " << items << '\n' << data.str() << "END\n";
        std::ostringstream geoms;
        // A body without added geometry writes a size of 0 and an empty block, which the reader
        // passes over.
        if (!b->members.empty()) BRepTools::Write(geometryCarriers(b->members), geoms);
        out << "GEOMS " << geoms.str().size() << '\n' << geoms.str() << '\n';
    }
    return out.good() ? GM_ERR_OK : GM_ERR_general;
    GM_GUARD_END
}

int GM_PART_receive(const char* path, int* n_parts, GM_tag_t** parts) {
    if (!path || !n_parts) return GM_ERR_bad_argument;
    *n_parts = 0;
    // Both outputs are cleared first, so a failure below leaves no bodies and a null array.
    if (parts) *parts = nullptr;
    GM_GUARD_BEGIN
    std::ifstream in(withExtension(path), std::ios::binary);
    if (!in) return GM_ERR_general;
    std::string word;
    int version = 0, n = 0;
    if (!(in >> word) || word != kMagic || !(in >> version) || version != 1) return GM_ERR_bad_argument;
    if (!(in >> word) || word != "BODIES" || !(in >> n) || n < 0 || n > 100000) return GM_ERR_bad_argument;
    // The first list takes each body as soon as it exists, the second only once its data and
    // geometry are read too. If the second of three bodies has malformed data, they hold 2 and 1,
    // and both bodies made are erased.
    std::vector<int> made, done;
    for (int i = 0; i < n; ++i) {
        size_t bytes = 0;
        // Any failure in the loop just breaks out. The count of finished bodies then falls short
        // of n, and the check after the loop does the cleaning up.
        if (!(in >> word) || word != "BREP" || !(in >> bytes) || bytes > (size_t(1) << 31)) break;
        in.get();
        std::string text(bytes, '\0');
        if (!in.read(text.data(), (std::streamsize)bytes)) break;
        std::istringstream brep(text);
        TopoDS_Shape shape;
        BRep_Builder builder;
        BRepTools::Read(shape, brep, builder);
        if (shape.IsNull()) break;
        const int body = newBody(shape);
        made.push_back(body);
        if (!readData(in, body)) break;
        size_t gbytes = 0;
        if (!(in >> word) || word != "GEOMS" || !(in >> gbytes) || gbytes > (size_t(1) << 31)) break;
        in.get();
        if (gbytes) {
            std::string gtext(gbytes, '\0');
            if (!in.read(gtext.data(), (std::streamsize)gbytes)) break;
            std::istringstream gin(gtext);
            TopoDS_Shape carriers;
            BRepTools::Read(carriers, gin, builder);
            if (!carriers.IsNull()) geometryFromCarriers(carriers, body);
        }
        done.push_back(body);
    }
    // All or nothing: one unreadable body discards those read before it.
    if ((int)done.size() != n) {
        for (int b : made) erase(b);
        return GM_ERR_bad_argument;
    }
    *n_parts = n;
    // Here the two lists are equal. With no array asked for, the bodies are still made and the
    // caller learns only their number.
    return parts ? handOut(made, parts) : GM_ERR_OK;
    GM_GUARD_END
}

}  // extern "C"
