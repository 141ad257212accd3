// The checks of a blend's result that read the body (see blend_store.h):
// its validity and, where only convex edges were blended, that its volume
// does not grow. Both take what the blend changed: the validity check of a
// body that passed before takes the faces the blend made and the shell
// around them (the check of a patch, valid_patch.h), and the volumes are
// sums of the faces' closed-form figures where every face has them (a
// rounded block's planes, cylinders and corner spheres), each face's
// figures remembered, so the faces the blend left as they were cost a
// look-up.

#include "analytic_figures.h"
#include "blend_store.h"
#include "compare_switch.h"
#include "ops_common.h"
#include "valid_patch.h"

#include "gmkernel/blend_checks_testkit.h"
#include "test_hooks.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace gmk {

namespace {

// By how much (relatively) the volume may grow where only convex edges were
// blended: the noise of the integration.
constexpr double kBlendVolumeSlack = 1e-9;

double integratedVolume(const TopoDS_Shape& s) {
    GProp_GProps props;
    BRepGProp::VolumeProperties(s, props);
    return props.Mass();
}

// The volume does not grow, from v0 before and v1 after.
bool volumeKept(double v0, double v1) { return v1 <= v0 + kBlendVolumeSlack * std::max(1.0, std::abs(v0)); }

// A shape's volume as the sum of its faces' closed-form figures; false when
// a face has none.
bool closedFormVolume(const TopoDS_Shape& s, double& volume) {
    ExactSum v, a;
    int n = 0;
    if (!closedFormFaceAmounts(s, 1.0, v, a, n) || n == 0) return false;
    volume = v.value();
    return true;
}

void noteDiffer(const char* what) {
    ++blendChecksCounts().differ;
    std::fprintf(stderr, "gmk: the blend checks differ: %s\n", what);
}

}  // namespace

int& blendChecksMode() {
    static int mode = compareSwitch("TARNBROOK_BLEND_CHECKS");
    return mode;
}

BlendChecksCounts& blendChecksCounts() {
    static BlendChecksCounts counts;
    return counts;
}

BlendChange blendChangeOf(const TopoDS_Shape& before, const TopoDS_Shape& after) {
    TopTools_IndexedMapOfShape beforeFaces, afterFaces;
    TopExp::MapShapes(before, TopAbs_FACE, beforeFaces);
    TopExp::MapShapes(after, TopAbs_FACE, afterFaces);
    BlendChange change;
    for (TopExp_Explorer x(before, TopAbs_FACE); x.More(); x.Next())
        if (!afterFaces.Contains(x.Current())) change.gone.push_back(TopoDS::Face(x.Current()));
    for (TopExp_Explorer x(after, TopAbs_FACE); x.More(); x.Next())
        if (!beforeFaces.Contains(x.Current())) change.made.push_back(TopoDS::Face(x.Current()));
    return change;
}

bool blendResultValid(const TopoDS_Shape& before, const TopoDS_Shape& after, const BlendChange& change) {
    const int mode = blendChecksMode();
    if (mode == 0) return ops::isValidShape(after);
    if (mode == 1) {
        // (a body that did not pass lately, or a change the check of a
        // patch cannot judge, is checked whole)
        const bool valid = ops::isValidPatched(before, after, change.gone, change.made);
        ++blendChecksCounts().checked;
        return valid;
    }
    const int patched = ops::patchCheckOnly(before, after, change.gone, change.made);
    const bool whole = ops::isValidShape(after);
    ++blendChecksCounts().compared;
    if (patched >= 0 && (patched == 1) != whole) noteDiffer("the validity of the result");
    return whole;
}

bool blendVolumeKept(const TopoDS_Shape& before, const TopoDS_Shape& after) {
    const int mode = blendChecksMode();
    double v0 = 0.0, v1 = 0.0;
    const bool closed = mode != 0 && closedFormVolume(before, v0) && closedFormVolume(after, v1);
    if (closed) ++blendChecksCounts().closedForm;
    if (closed && mode == 1) return volumeKept(v0, v1);
    const bool whole = volumeKept(integratedVolume(before), integratedVolume(after));
    if (closed) {
        ++blendChecksCounts().compared;
        if (volumeKept(v0, v1) != whole) noteDiffer("whether the volume grows");
    }
    return whole;
}

bool blendVolumeBetween(const TopoDS_Shape& least, const TopoDS_Shape& after, const TopoDS_Shape& most) {
    const double v0 = integratedVolume(least), v = integratedVolume(after), v1 = integratedVolume(most);
    return volumeKept(v1, v) && volumeKept(v, v0);
}

}  // namespace gmk

int gmk::hooks::blend_checks(int mode, int* previous, int* checked, int* closed_form, int* compared,
                                    int* differ) {
    if (mode < -1 || mode > 2) return GM_ERR_bad_argument;
    if (previous) *previous = gmk::blendChecksMode();
    if (mode >= 0) gmk::blendChecksMode() = mode;
    const gmk::BlendChecksCounts& c = gmk::blendChecksCounts();
    if (checked) *checked = c.checked;
    if (closed_form) *closed_form = c.closedForm;
    if (compared) *compared = c.compared;
    if (differ) *differ = c.differ;
    return GM_ERR_OK;
}
