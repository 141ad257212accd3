// Raw OCCT counterparts of the intersection curve, for benchmarks.
#include <BRepAlgoAPI_Section.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <gp_Pln.hxx>
#include <TopExp_Explorer.hxx>

#include "gmkernel/curve_testkit.h"
#include "kcore.h"
#include "numbers.h"

using namespace gmk;

namespace {

// The section's edges and their length, added to the running figures.
bool rawSectionAdd(const TopoDS_Shape& shape, const gp_Pln& plane, int* edges, double* length) {
    BRepAlgoAPI_Section section(shape, plane, Standard_False);
    section.Approximation(Standard_False);
    section.Build();
    if (!section.IsDone()) return false;
    for (TopExp_Explorer e(section.Shape(), TopAbs_EDGE); e.More(); e.Next()) {
        GProp_GProps props;
        BRepGProp::LinearProperties(e.Current(), props);
        *length += props.Mass();
        ++*edges;
    }
    return true;
}

}  // namespace

extern "C" int GM_TEST_raw_section_plane(GM_tag_t body, GM_vector_t point, GM_vector_t normal, GM_logical_t per_face,
                                         int* n_edges, double* length) {
    GM_GUARD_BEGIN
    if (!num::position(point) || !num::direction(normal)) return GM_ERR_bad_argument;
    const gp_Vec n(normal.coord[0], normal.coord[1], normal.coord[2]);
    TopoDS_Shape shape;
    if (int err = shapeOf(body, shape)) return err;
    const gp_Pln plane(gp_Pnt(point.coord[0], point.coord[1], point.coord[2]), gp_Dir(n));
    int edges = 0;
    double total = 0;
    if (per_face) {
        for (TopExp_Explorer f(shape, TopAbs_FACE); f.More(); f.Next())
            if (!rawSectionAdd(f.Current(), plane, &edges, &total)) return GM_ERR_general;
    } else if (!rawSectionAdd(shape, plane, &edges, &total)) {
        return GM_ERR_general;
    }
    if (n_edges) *n_edges = edges;
    if (length) *length = total;
    return GM_ERR_OK;
    GM_GUARD_END
}
