// Pending blends of edges: the definition an edge carries between
// GM_EDGE_set_blend_* and GM_BODY_fix_blends. It lives in the edge's record
// (Entity::blend), so rollback marks restore it and it dies with the edge.
// Private to platform/gmkernel/src.
#pragma once

#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

#include <vector>

#include "gmkernel/gm_ops.h"

namespace gmk {

struct BlendDefinition {
    int type = GM_blend_type_none_c;   // GM_blend_type_constant_c / _variable_c
    double radius = 0.0;               // constant blends
    double ranges[2] = {0.0, 0.0};     // chamfers: range_1, range_2
    std::vector<double> radii;         // variable blends: radius at each point
    std::vector<gp_Pnt> points;
    GM_blend_options_t options{};
    long order = 0;                    // definition order within the session
};

// A face a blend or chamfer pass made: the faces it stands on and the edge
// it came from.
struct MadeBlendFace {
    TopoDS_Shape face;
    std::vector<int> under;
    int source;
};

// The faces around an edge, or around every edge at a vertex, as the
// body's topology has them now.
std::vector<int> facesAroundTopology(int tag);

// The outputs of GM_BODY_fix_blends for the made faces that are in the body:
// their tags, source edges and, when asked, the faces each stands on.
int handOutMadeBlendFaces(int body, const std::vector<MadeBlendFace>& made, int* n_blends, GM_tag_t** blends,
                          GM_blend_underlying_t** underlying, GM_tag_t** sources);

// Whether a blend's result keeps to the body it started from: a blend's
// material lies between the faces it joins, so the faces it makes stay
// inside the box of the faces they replace (and the result inside the box
// of the body before it) and, where only convex edges were blended (the
// blend cuts material away), the volume does not grow.
bool blendKeepsToBody(const TopoDS_Shape& before, const TopoDS_Shape& after, bool convexOnly);

// What a blend changed: the faces of the body before that the result no
// longer holds, and the result's faces the body before did not hold, each
// as its body uses it (blend_checks.cpp).
struct BlendChange {
    std::vector<TopoDS_Face> gone, made;
};
BlendChange blendChangeOf(const TopoDS_Shape& before, const TopoDS_Shape& after);
bool blendKeepsToBody(const TopoDS_Shape& before, const TopoDS_Shape& after, bool convexOnly,
                      const BlendChange& change);
// Whether the result of a blend passes OCCT's validity check: checked
// through the change where the body before passed lately (see
// blendChecksMode), else whole.
bool blendResultValid(const TopoDS_Shape& before, const TopoDS_Shape& after, const BlendChange& change);
// Whether the volume does not grow (within the noise of its figures).
bool blendVolumeKept(const TopoDS_Shape& before, const TopoDS_Shape& after);
// Whether the volume of after lies between that of least and that of most
// (within the noise of the integration): a setback corner keeps more than
// the builder's own corner and no more than the body before the blend.
bool blendVolumeBetween(const TopoDS_Shape& least, const TopoDS_Shape& after, const TopoDS_Shape& most);
// Whether the faces lie inside the box of the faces a blend replaced, with
// no more slack than the edges of those faces carry (kept from the body
// before the blend: a loose face made by the blend widens nothing).
bool facesKeepToReplaced(const std::vector<TopoDS_Shape>& faces, const BlendChange& change);
// How a blend's result is checked: 0 whole, 1 through the change (the
// default), 2 both with every answer compared (a difference is counted and
// said on stderr). From TARNBROOK_BLEND_CHECKS, read once.
int& blendChecksMode();
struct BlendChecksCounts {
    int checked = 0;     // results checked through the change
    int closedForm = 0;  // volume checks with closed-form volumes
    int compared = 0;    // answers compared in mode 2
    int differ = 0;      // of them, those that differed
};
BlendChecksCounts& blendChecksCounts();

// Whether every edge of the list is convex between its two faces in the
// body's topology now (a blend of it removes material).
bool allConvex(const std::vector<int>& edges);

// The chamfer pass of GM_BODY_fix_blends (ops_chamfer.cpp): same outputs.
int fixChamfers(int body, int* n_blends, GM_tag_t** blends, GM_blend_underlying_t** underlying, GM_tag_t** sources,
                int* fault, GM_tag_t fault_entities[2]);

}  // namespace gmk
