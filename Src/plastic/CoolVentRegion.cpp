// The part faces under a cool vent's boundary: the boundary projected along
// the vent direction onto sheet copies of the part's faces, the faces the
// imprint encloses traced back to the part, and how deep the region reaches.
#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "frame/KernelHelpers.h"
#include "frame/MarkAttribute.h"
#include "frame/Platform.h"
#include "frame/PlatformVent.h"
#include "plastic/CoolVent.h"

namespace {

// The imprint's tolerance: just above the kernel's linear tolerance.
const double kRegionImprintTolerance = std::nextafter(1e-6, 1.0);
// How far off the boundary's first edge the inside point is taken.
const double kRegionInsideStep = std::nextafter(0.0002, 1.0);
constexpr double kRegionPickTolerance = 1e-6;
// The name the imprint's inputs are journalled under.
constexpr const char kRegionJournalName[] = "Vent";

tagGVector Cross(const tagGVector& a, const tagGVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Every imprinted edge meets another imprinted edge at both its ends.
bool ImprintCloses(const std::vector<int>& edges) {
    for (const int e : edges) {
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices(e, v) != GM_ERR_OK) return false;
        if (!v[0] || !v[1]) continue;  // a ring edge
        for (const int vertex : v) {
            std::vector<int> at;
            if (pf::VertexAskOrientedEdges(vertex, at) != GM_ERR_OK || at.size() < 2) return false;
            const bool joined = std::any_of(at.begin(), at.end(), [&](int o) {
                return o != e && std::find(edges.begin(), edges.end(), o) != edges.end();
            });
            if (!joined) return false;
        }
    }
    return true;
}

// The length of the line through the box's centre along the unit direction
// inside the box (0 for a box without extent along it).
double DepthAcross(const tagGPosition& low, const tagGPosition& high, const tagGUnitVector& d) {
    const double lo[3] = {low.x, low.y, low.z}, hi[3] = {high.x, high.y, high.z}, dir[3] = {d.x, d.y, d.z};
    double t = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i)
        if (std::fabs(dir[i]) > 0.0) t = std::min(t, 0.5 * (hi[i] - lo[i]) / std::fabs(dir[i]));
    return std::isfinite(t) ? 2.0 * t : 0.0;
}

// Whether the middle of any of the boundary's edges lies inside the part's
// material.
bool BoundaryInsideMaterial(int partBody, const std::vector<int>& edges, bool* inside) {
    *inside = false;
    for (const int e : edges) {
        int curve = 0;
        GM_interval_t interval{};
        tagGPosition mid{};
        if (pf::EdgeAskCurve(e, &curve) != GM_ERR_OK || !curve || pf::EdgeFindInterval(e, &interval) != GM_ERR_OK ||
            pf::CurveEval(curve, 0.5 * (interval.value[0] + interval.value[1]), &mid) != GM_ERR_OK)
            return false;
        const double at[3] = {mid.x, mid.y, mid.z};
        int where = GM_CLASSIFY_outside;
        if (pf::BodyContainsPoint(partBody, at, &where) != GM_ERR_OK) return false;
        if (where == GM_CLASSIFY_inside) *inside = true;
    }
    return true;
}

void Grow(tagGPosition& low, tagGPosition& high, const tagGPosition& l, const tagGPosition& h) {
    low = {std::min(low.x, l.x), std::min(low.y, l.y), std::min(low.z, l.z)};
    high = {std::max(high.x, h.x), std::max(high.y, h.y), std::max(high.z, h.z)};
}

}  // namespace

HRESULT JMCoolVentFindRegionFaces(int partBody, int boundaryBody, const tagGUnitVector& direction, int* featureError,
                                  TAG_LIST& faces, double* depth) {
    if (!partBody || !boundaryBody || !depth) return E_INVALIDARG;
    *depth = 0.0;
    auto fail = [&](int code) {
        if (featureError) *featureError = code;
        return E_FAIL;
    };
    pf::TempEntity boundarySheet;
    if (pf::Copy(boundaryBody, boundarySheet.Out()) != GM_ERR_OK || !boundarySheet.Tag() ||
        pf::SheetFitGeometry(boundarySheet.Tag()) != GM_ERR_OK)
        return E_FAIL;
    // A boundary reaching into the part's material cannot outline a region of
    // its surface. The clash tells a sheet crossing the part; a sheet lying
    // wholly in the material only touches its faces, so the boundary's own
    // edges are placed against the part as well.
    std::vector<int> clashes, boundaryEdges;
    if (pf::TopolClashTypes(partBody, boundarySheet.Tag(), clashes) != GM_ERR_OK ||
        pf::BodyAskEdges(boundaryBody, boundaryEdges) != GM_ERR_OK)
        return E_FAIL;
    bool inside = false;
    if (!BoundaryInsideMaterial(partBody, boundaryEdges, &inside)) return E_FAIL;
    if (inside || std::find(clashes.begin(), clashes.end(), GM_TOPOL_clash_interference) != clashes.end())
        return fail(kVentErrorBoundaryClash);
    std::vector<int> partFaces, sheets;
    std::vector<std::pair<int, int>> copies;
    if (pf::BodyAskFaces(partBody, partFaces) != GM_ERR_OK ||
        pf::FacesMakeSheetBodiesTracked(partFaces, sheets, copies) != GM_ERR_OK || sheets.empty())
        return E_FAIL;
    std::vector<pf::TempEntity> held;
    for (const int s : sheets) held.emplace_back(s);
    for (const auto& [source, copy] : copies)
        if (JMSetMarkAttribute(copy, source) != GM_ERR_OK) return E_FAIL;
    const int sheet = sheets.front();
    const GM_vector_t d{{direction.x, direction.y, direction.z}};

    std::vector<int> imprinted;
    tagGPosition m{};
    tagGVector t{};
    for (size_t i = 0; i < boundaryEdges.size(); ++i) {
        int curve = 0;
        GM_interval_t interval{};
        if (pf::EdgeAskCurve(boundaryEdges[i], &curve) != GM_ERR_OK || !curve ||
            pf::EdgeFindInterval(boundaryEdges[i], &interval) != GM_ERR_OK)
            return E_FAIL;
        if (i == 0 && pf::CurveEvalDerivative(curve, 0.5 * (interval.value[0] + interval.value[1]), &m, &t) !=
                          GM_ERR_OK)
            return E_FAIL;
        std::vector<std::vector<int>> made;
        pf::JournalVentCurves(sheet, {curve}, d, kRegionImprintTolerance, kRegionJournalName);
        if (pf::BodyImprintCurvesAlongVector(sheet, {curve}, {interval}, d, kRegionImprintTolerance, made) !=
                GM_ERR_OK ||
            made.empty() || made.front().empty())
            return fail(kVentErrorRegionImprint);
        for (const int e : made.front())
            if (tb::frame::IsEntityOfClass(e, GM_CLASS_edge)) imprinted.push_back(e);
    }
    if (imprinted.empty() || !ImprintCloses(imprinted)) return fail(kVentErrorRegionImprint);

    // A point just inside the boundary, beside the middle of its first edge.
    tagGVector n = Cross({direction.x, direction.y, direction.z}, t);
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(len > 0.0) || !std::isfinite(len)) return E_FAIL;
    n = {n.x / len, n.y / len, n.z / len};
    double p[3] = {m.x + kRegionInsideStep * n.x, m.y + kRegionInsideStep * n.y, m.z + kRegionInsideStep * n.z};
    int where = GM_CLASSIFY_inside;
    if (pf::BodyContainsPoint(boundarySheet.Tag(), p, &where) != GM_ERR_OK || where != GM_CLASSIFY_on)
        for (int k = 0; k < 3; ++k) p[k] -= 2.0 * kRegionInsideStep * (&n.x)[k];
    pf::PickedTopols picked;
    int seed = 0;
    if (pf::BodyPickTopols(sheet, {p[0], p[1], p[2]}, {direction.x, direction.y, direction.z}, kRegionPickTolerance,
                           &picked) == GM_ERR_OK &&
        !picked.faces.empty())
        seed = picked.faces.front();
    std::vector<std::vector<int>> sets;
    if (!seed || pf::BodyFindFaceSets(sheet, imprinted, {seed}, sets) != GM_ERR_OK) return E_FAIL;
    if (sets.size() != 1) return S_OK;
    std::vector<int> shell;
    if (pf::FaceShellFaces(seed, shell) != GM_ERR_OK) return E_FAIL;
    if (sets.front().size() == shell.size()) return kVentWholeShell;

    tagGPosition low{}, high{};
    if (pf::TopolFindBox(boundaryBody, &low, &high) != GM_ERR_OK) return E_FAIL;
    faces.Destroy();
    bool boxed = true;
    for (const int f : sets.front()) {
        int source = 0;
        if (JMGetMarkAttribute(f, &source) == GM_ERR_OK && source) faces.Add(source);
        tagGPosition l{}, h{};
        if (pf::TopolFindBox(f, &l, &h) == GM_ERR_OK) Grow(low, high, l, h);
        else boxed = false;
    }
    if (boxed) *depth = DepthAcross(low, high, direction);
    return S_OK;
}
