// Raw OCCT work of the parting surface, for comparison in benchmarks: the
// mitred strips of a regular polygon lofted ruled (BRepFill::Face) and sewn.

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepFill.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

#include <cmath>
#include <vector>

#include <gmkernel/gm.h>
#include <gmkernel/parting_testkit.h>

#include "kcore.h"
#include "numbers.h"

// Builds the flat ring of strips around a regular polygon in the plane z = 0, sews them and
// returns their total area. Each side gives one ruled face between an inner and an outer edge. The
// area is set to 0 before the work starts, so it stays 0 on a later failure.
extern "C" int GM_TEST_raw_parting_strips(int n_sides, double radius, double length, GM_logical_t check,
                                          double* area) {
    using namespace gmk;
    if (!area || n_sides < 3 || !num::size(radius) || !num::size(length)) return GM_ERR_bad_argument;
    *area = 0;
    GM_GUARD_BEGIN
    std::vector<gp_Pnt> inner, outer;
    // A corner must move out by length / cos(pi / n) for the sides to move out by length. For a
    // square and length 10 the corners move 14.142 and the sides 10.
    const double mitre = length / std::cos(M_PI / n_sides);
    for (int i = 0; i < n_sides; ++i) {
        const double a = 2 * M_PI * i / n_sides;
        inner.emplace_back(radius * std::cos(a), radius * std::sin(a), 0);
        outer.emplace_back((radius + mitre) * std::cos(a), (radius + mitre) * std::sin(a), 0);
    }
    BRepBuilderAPI_Sewing sewing(1e-3);
    for (int i = 0; i < n_sides; ++i) {
        // The last side runs back to corner 0.
        const int j = (i + 1) % n_sides;
        const TopoDS_Edge a = BRepBuilderAPI_MakeEdge(inner[i], inner[j]);
        const TopoDS_Edge b = BRepBuilderAPI_MakeEdge(outer[i], outer[j]);
        // Neighbouring strips are made with separate edges along their common mitre; the sewing
        // joins these.
        sewing.Add(BRepFill::Face(a, b));
    }
    sewing.Perform();
    const TopoDS_Shape sewn = sewing.SewedShape();
    if (sewn.IsNull()) return GM_ERR_general;
    if (check && !BRepCheck_Analyzer(sewn).IsValid()) return GM_ERR_general;
    GProp_GProps props;
    BRepGProp::SurfaceProperties(sewn, props);
    *area = props.Mass();
    return GM_ERR_OK;
    GM_GUARD_END
}
