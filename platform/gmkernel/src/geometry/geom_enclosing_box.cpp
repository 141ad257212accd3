// GM_TOPOL_find_enclosing_box: a cheap box sure to hold an entity's faces.
#include "enclosing_box.h"
#include "body_figures.h"
#include "face_memo.h"
#include "faces_hold_all.h"
#include "geom_util.h"
#include "gmkernel/gm_estimate.h"
#include "kcore.h"
#include "wire_boxes.h"

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRep_Tool.hxx>
#include <BndLib_AddSurface.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

namespace gmk {
namespace {

// Surfaces whose box OCCT builds from their analytic form or their control
// points over the face's parameter range: such a box holds the face. Other
// surfaces are sampled there, which may fall short, so they are measured
// exactly.
bool enclosedByRoughBox(GeomAbs_SurfaceType type) {
    switch (type) {
    case GeomAbs_Plane:
    case GeomAbs_Cylinder:
    case GeomAbs_Cone:
    case GeomAbs_Sphere:
    case GeomAbs_Torus:
    case GeomAbs_BezierSurface:
    case GeomAbs_BSplineSurface:
        return true;
    default:
        return false;
    }
}

}  // namespace

void forEachEnclosingFaceBox(const TopoDS_Shape& s,
                             const std::function<void(const TopoDS_Face&, const Bnd_Box&)>& each) {
    thread_local FaceMemo<Bnd_Box> memo;
    int n = 0;
    for (TopExp_Explorer f(s, TopAbs_FACE); f.More(); f.Next(), ++n) {
        const TopoDS_Face& face = TopoDS::Face(f.Current());
        each(face, memo.of(face, [](const TopoDS_Shape& shape) {
            const TopoDS_Face& one = TopoDS::Face(shape);
            Bnd_Box fb;
            // (a plane face of many loops: from its loops' remembered ranges)
            if (planeFaceEnclosingBox(one, fb)) return fb;
            const BRepAdaptor_Surface surface(one);
            if (enclosedByRoughBox(surface.GetType()))
                BndLib_AddSurface::Add(surface, BRep_Tool::Tolerance(one), fb);
            else
                BRepBndLib::AddOptimal(one, fb, false, false);
            return fb;
        }));
    }
    memo.settle(n);
}

namespace {

// The union of a shape's faces' enclosing boxes, for a shape of faces alone.
bool enclosingFacesUnion(const TopoDS_Shape& s, Bnd_Box& box) {
    if (!facesHoldAll(s)) return false;
    Bnd_Box all;
    forEachEnclosingFaceBox(s, [&all](const TopoDS_Face&, const Bnd_Box& fb) { all.Add(fb); });
    if (all.IsVoid()) return false;
    box = all;
    return true;
}

}  // namespace

}  // namespace gmk

extern "C" {

int GM_TOPOL_find_enclosing_box(int topol, GM_box_t* box) {
    using namespace gmk;
    using gmk::geo::shapeForEntity;
    GM_GUARD_BEGIN
    if (!box) return GM_ERR_bad_argument;
    TopoDS_Shape s;
    if (int err = shapeForEntity(topol, s)) return err;
    Bnd_Box b;
    // A body's box is carried from its version before.
    if (!carriedBodyBox(topol, s, BodyBox::enclosing, enclosingFacesUnion, b)) {
        if (!facesHoldAll(s)) {
            BRepBndLib::AddOptimal(s, b, false, false);
        } else {
            // Each face's box is remembered: a body the last feature changed
            // costs the work of its new faces only.
            forEachEnclosingFaceBox(s, [&b](const TopoDS_Face&, const Bnd_Box& fb) { b.Add(fb); });
        }
    }
    if (b.IsVoid()) return GM_ERR_general;
    b.Get(box->coord[0], box->coord[1], box->coord[2], box->coord[3], box->coord[4], box->coord[5]);
    return GM_ERR_OK;
    GM_GUARD_END
}

}  // extern "C"
