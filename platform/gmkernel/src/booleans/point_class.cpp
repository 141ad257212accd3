#include "point_class.h"

#include "face_memo.h"

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepExtrema_DistShapeShape.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>

#include <algorithm>
#include <memory>
#include <vector>

namespace gmk {
namespace {

// How many shapes keep their set-up (the target and the tool of a boolean
// and a pair of cells or solids asked about in between).
constexpr size_t kShapesKept = 4;

// A part of a shape for the distance test, with its box.
struct BoxedPart {
    TopoDS_Shape part;
    Bnd_Box box;
};

struct Prepared {
    TopoDS_Shape shape;  // held, so its sub-shapes stay as they were set up
    std::unique_ptr<BRepClass3d_SolidClassifier> classifier;
    std::unique_ptr<Bnd_Box> box;
    std::unique_ptr<std::vector<BoxedPart>> parts;
};

std::vector<Prepared>& prepared() {
    thread_local std::vector<Prepared> kept;
    return kept;
}

Prepared& preparedFor(const TopoDS_Shape& shape) {
    auto& kept = prepared();
    for (size_t i = 0; i < kept.size(); ++i) {
        if (!kept[i].shape.IsEqual(shape)) continue;
        std::rotate(kept.begin() + i, kept.begin() + i + 1, kept.end());  // most recent last
        return kept.back();
    }
    if (kept.size() >= kShapesKept) kept.erase(kept.begin());
    kept.push_back(Prepared{shape, nullptr, nullptr, nullptr});
    return kept.back();
}

}  // namespace

TopAbs_State classifyPoint(const TopoDS_Shape& shape, const gp_Pnt& p, double tol) {
    Prepared& entry = preparedFor(shape);
    if (!entry.classifier) entry.classifier = std::make_unique<BRepClass3d_SolidClassifier>(shape);
    entry.classifier->Perform(p, tol);
    return entry.classifier->State();
}

const Bnd_Box& shapeBox(const TopoDS_Shape& shape) {
    Prepared& entry = preparedFor(shape);
    if (!entry.box) {
        entry.box = std::make_unique<Bnd_Box>();
        BRepBndLib::Add(shape, *entry.box, Standard_False);  // from the geometry, never a mesh
    }
    return *entry.box;
}

// The faces, the edges outside faces and the vertices outside edges, each
// with its box from the geometry and tolerances (as shapeBox's). A part's box
// also holds its edges' curves and its vertices' points with their
// tolerances: a face's box is its surface's, and an edge's its curve's, so a
// vertex whose point lies off its edges' ends within its tolerance, or an
// edge's curve off its face's surface, would be left outside it; the
// distance to the part reaches them.
Bnd_Box partBox(const TopoDS_Shape& part) {
    Bnd_Box box;
    BRepBndLib::Add(part, box, Standard_False);
    if (part.ShapeType() == TopAbs_FACE)
        for (TopExp_Explorer x(part, TopAbs_EDGE); x.More(); x.Next())
            BRepBndLib::Add(x.Current(), box, Standard_False);
    for (TopExp_Explorer x(part, TopAbs_VERTEX); x.More(); x.Next()) {
        const TopoDS_Vertex& v = TopoDS::Vertex(x.Current());
        Bnd_Box around;
        around.Add(BRep_Tool::Pnt(v));
        around.Enlarge(BRep_Tool::Tolerance(v));
        box.Add(around);
    }
    return box;
}

// A face's box is remembered for the face: the versions of a body share
// most of their faces, so a new version measures only its new ones.
std::vector<BoxedPart> boxedParts(const TopoDS_Shape& shape) {
    thread_local FaceMemo<Bnd_Box> faceBoxes;
    std::vector<BoxedPart> parts;
    int faces = 0;
    for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next(), ++faces)
        parts.push_back(BoxedPart{x.Current(), faceBoxes.of(x.Current(), partBox)});
    faceBoxes.settle(faces);
    for (TopExp_Explorer x(shape, TopAbs_EDGE, TopAbs_FACE); x.More(); x.Next())
        parts.push_back(BoxedPart{x.Current(), partBox(x.Current())});
    for (TopExp_Explorer x(shape, TopAbs_VERTEX, TopAbs_EDGE); x.More(); x.Next())
        parts.push_back(BoxedPart{x.Current(), partBox(x.Current())});
    return parts;
}

bool withinDistanceOfNearParts(const TopoDS_Shape& shape, const gp_Pnt& p, double tol, double margin) {
    Prepared& entry = preparedFor(shape);
    if (!entry.parts) entry.parts = std::make_unique<std::vector<BoxedPart>>(boxedParts(shape));
    TopoDS_Compound near;
    BRep_Builder builder;
    builder.MakeCompound(near);
    bool any = false;
    for (const BoxedPart& b : *entry.parts) {
        if (!b.box.IsVoid()) {
            Bnd_Box around = b.box;
            around.Enlarge(tol + margin);
            if (around.IsOut(p)) continue;
        }
        builder.Add(near, b.part);
        any = true;
    }
    if (!any) return false;
    BRepExtrema_DistShapeShape dss(near, BRepBuilderAPI_MakeVertex(p).Vertex(), Extrema_ExtFlag_MIN);
    return dss.IsDone() && dss.NbSolution() > 0 && dss.Value() <= tol;
}

}  // namespace gmk
