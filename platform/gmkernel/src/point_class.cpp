#include "point_class.h"

#include <BRepBndLib.hxx>
#include <BRepClass3d_SolidClassifier.hxx>

#include <algorithm>
#include <memory>
#include <vector>

namespace gmk {
namespace {

// How many shapes keep their set-up (the target and the tool of a boolean
// and a pair of cells or solids asked about in between).
constexpr size_t kShapesKept = 4;

struct Prepared {
    TopoDS_Shape shape;  // held, so its sub-shapes stay as they were set up
    std::unique_ptr<BRepClass3d_SolidClassifier> classifier;
    std::unique_ptr<Bnd_Box> box;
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
    kept.push_back(Prepared{shape, nullptr, nullptr});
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

}  // namespace gmk
