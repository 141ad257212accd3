// The boundary route on faces whose surfaces are not analytic: the face's
// surface, made a B-surface over the face's box, is grown across the sides
// of its parameter box the input edges lie on (the library's own surface
// extension), and every laminar edge on the grown sides gets the iso curve
// of the grown surface there; the neighbours get the iso curves they lie
// on, now spanning the grown range.
#include "surface/ExtendBoundaryRoute.h"
#include "surface/ExtendDiagnostics.h"
#include "surface/ExtendSurfaceFeature.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "frame/FrameReport.h"
#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/PlatformBsurfExtend.h"
#include "frame/PlatformExtendCurves.h"
#include "frame/PlatformProjection.h"
#include "frame/PlatformSurfaces.h"

namespace surface {
namespace {

// Serves two tests: a side whose distance is not above it is not grown, and two curve parameters
// closer than it count as the same point.
constexpr double kSideTolerance = 1e-8;
constexpr double kRecordTolerance = 1e-6;
constexpr double kBCurveTolerance = 1e-6;
constexpr double kApproxTolerance = 1e-6;
constexpr int kSurfaceDumpFlag = 5;
constexpr int kBCurveOptionsVersion = 1;

bool Contains(const std::vector<int>& list, int tag) { return std::find(list.begin(), list.end(), tag) != list.end(); }

// Owns a geometry record until handed on.
class SurfaceRecord {
public:
    // Holds at most one record and frees it on destruction, so the early returns of QX_SURF_extend
    // need no cleanup of their own. Copying is deleted because two owners would free the same
    // record twice.
    SurfaceRecord() = default;
    SurfaceRecord(const SurfaceRecord&) = delete;
    SurfaceRecord& operator=(const SurfaceRecord&) = delete;
    ~SurfaceRecord() { Reset(nullptr); }
    GcBSurfaceRecord* Get() const { return record_; }
    // Frees the held record before taking the new one, so the argument must be a different record
    // from the one held. Anything computed from the old record has to be finished first.
    void Reset(GcBSurfaceRecord* record) {
        pf::FreeSurfaceData(record_);
        record_ = record;
    }

private:
    GcBSurfaceRecord* record_ = nullptr;
};

// The debug name as a file name stem: letters, digits, '_' and '-' kept,
// anything else (a path separator, a dot) made '_'.
std::string DumpStem(const std::string& debugName) {
    // For example "part/1.x" becomes "part_1_x", so the name cannot lead out of the directory or
    // change the file's extension. The cast to unsigned char matters because isalnum is undefined
    // for negative char values.
    std::string stem = debugName;
    for (char& c : stem)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') c = '_';
    return stem;
}

// The surface data handed to one extension step, created new in the
// private diagnostics directory (a name already there is skipped).
void DumpSurfaceData(const std::string& debugName, int side, double distance, bool alongMin, bool alongU, int kind,
                     const GcBSurfaceRecord& record) {
    // Writes nothing unless the dump flag is on, and a file that cannot be created is passed over
    // silently, so a dump never changes the result of the extension. The side number in the name
    // keeps the steps of one surface apart.
    if (!pf::DebugFlag(kSurfaceDumpFlag)) return;
    const std::string name = DumpStem(debugName) + "_bspsurf_" + std::to_string(side) + ".txt";
    std::FILE* file = pf::CreateDiagnosticFile(name.c_str());
    if (!file) return;
    std::fprintf(file, "Distance : %.16f\n", distance);
    std::fprintf(file, "Along Min : %d\n", alongMin ? 1 : 0);
    std::fprintf(file, "Along U : %d\n", alongU ? 1 : 0);
    std::fprintf(file, "Extension Type : %d\n", kind);
    std::fprintf(file, "\n Surface Data : \n");
    pf::WriteSurfaceRecord(file, record);
    std::fclose(file);
}

// The cross curve through uv of the B-surface for an edge of side 4
// (constant u: the v-iso curve runs across it) or 5.
int CrossCurve(int bsurf, int side, const double uv[2], int* curve) {
    // Side 4 holds u constant, so the curve crossing it holds v constant and runs along u; side 5
    // is the mirror case. Swapping the two would give the edge's own iso line instead of the one
    // across it.
    return side == 4 ? pf::SurfMakeCurveVIsoparam(bsurf, uv[1], curve)
                     : pf::SurfMakeCurveUIsoparam(bsurf, uv[0], curve);
}

}  // namespace

// Takes the curve's whole interval, so the copy spans the same range as the source. The source
// curve is left alone and stays the caller's to delete; the copy is a new entity the caller must
// also delete or hand on.
int QX_CURVE_make_bcurve(int curve, int* bcurve) {
    static const char* const kFn = "QX_CURVE_make_bcurve";
    GM_interval_t interval{};
    if (int err = pf::CurveAskInterval(curve, &interval)) return TB_KERNEL_REPORT(err, nullptr, kFn);
    GM_CURVE_make_bcurve_o_t options{};
    options.o_t_version = kBCurveOptionsVersion;
    GM_logical_t exact = 0;
    // A copy that is merely within the tolerance is accepted as well, since the exact flag is not
    // looked at.
    if (int err = pf::CurveMakeBCurve(curve, interval, options, kBCurveTolerance, bcurve, &exact))
        return TB_KERNEL_REPORT(err, nullptr, kFn);
    return GM_ERR_OK;
}

int QXIsBsurfG1Continuous(int bsurf, bool* continuous) {
    std::vector<double> u, v;
    // The kernel lists the u and v parameters where the tangent breaks; the surface is smooth when
    // both lists are empty. On an error *continuous is left as it was.
    if (int err = pf::BsurfFindG1Discontinuity(bsurf, u, v))
        return TB_KERNEL_REPORT(err, nullptr, "QXIsBsurfG1Continuous");
    *continuous = u.empty() && v.empty();
    return GM_ERR_OK;
}

int QX_GEOM_check(int geometry, bool check, bool* passed) {
    // With check off *passed is not written, so the caller has to initialise it.
    if (!check) return GM_ERR_OK;
    int faults = 0;
    if (int err = pf::GeomCheck(geometry, &faults)) return TB_KERNEL_REPORT(err, nullptr, "QX_GEOM_check");
    // Stays true for geometry that is not a B-surface, where the fault count alone decides the
    // result.
    bool smooth = true;
    int cls = 0;
    if (pf::AskClass(geometry, &cls) == GM_ERR_OK && cls == GM_CLASS_bsurf)
        if (int err = QXIsBsurfG1Continuous(geometry, &smooth)) return err;
    *passed = faults == 0 && smooth;
    return GM_ERR_OK;
}

int QX_SURF_extend(int bsurf, int extensionType, const double distances[4], int* extended,
                   const std::string& debugName, bool check, bool* checksPassed) {
    static const char* const kFn = "QX_SURF_extend";
    *extended = 0;
    // Cleared before the first possible return, so a failed call leaves false here and 0 in
    // *extended.
    if (checksPassed) *checksPassed = false;
    int kind = 0;
    if (extensionType == kExtendTypeOlderNatural) kind = GC_EXTEND_NATURAL;
    else if (extensionType == kExtendTypeOlderLinear) kind = GC_EXTEND_LINEAR;
    else return TB_KERNEL_REPORT(kBoundaryNoSide, "unknown extension type", kFn);
    // The record is asked for over the surface's full parameter box, so the growth starts from the
    // surface's real ends and not from the smaller box of the face.
    GM_uvbox_t box{};
    if (int err = pf::SurfAskUvbox(bsurf, &box)) return TB_KERNEL_REPORT(err, nullptr, kFn);
    GcGeometryHandle handle{};
    if (pf::SurfaceRecordFromKernel(bsurf, box.param, kRecordTolerance, &handle) != GM_ERR_OK ||
        handle.type != GcRecordBSurface) {
        // The handle is released on this path too, since the conversion may have succeeded with a
        // record of another type.
        pf::FreeSurface(&handle);
        return TB_KERNEL_REPORT(kBoundaryFailed, "no B-spline record of the surface", kFn);
    }
    // The loop replaces its record at each step, so it works on a copy with its own owner; the
    // handle and the record it came with can then be released at once, whether or not the copy
    // succeeded.
    SurfaceRecord working;
    GcBSurfaceRecord* copy = nullptr;
    const int copied = pf::CopySplineSurface(static_cast<const GcBSurfaceRecord*>(handle.record), &copy);
    pf::FreeSurface(&handle);
    if (copied) return TB_KERNEL_REPORT(kBoundaryFailed, "the record cannot be copied", kFn);
    working.Reset(copy);
    // Both tables are indexed like distances: u low, v low, u high, v high. Side 2, for instance,
    // reads false and true, which means the high end along u.
    constexpr bool kAlongMin[4] = {true, true, false, false};
    constexpr bool kAlongU[4] = {true, false, true, false};
    // The sides are grown one after another, each step starting from the result of the last. With
    // distances {0, 2, 5, 0} the surface is grown at v low by 2, and that wider surface is then
    // grown at u high by 5, which also fills the corner between them.
    for (int side = 0; side < 4; ++side) {
        // Written as a negated comparison so that a NaN distance is skipped along with zero, tiny
        // and negative ones.
        if (!(distances[side] > kSideTolerance)) continue;
        DumpSurfaceData(debugName, side, distances[side], kAlongMin[side], kAlongU[side], kind, *working.Get());
        GcBSurfaceRecord* grown = nullptr;
        if (pf::ExtendSurfaceRecord(*working.Get(), distances[side], kAlongMin[side], kAlongU[side], kind, &grown))
            return TB_KERNEL_REPORT(kBoundaryFailed, "the surface cannot be extended", kFn);
        // The step has read the old record by now, so it can be freed here; doing it before the
        // call would leave the extension reading freed data.
        working.Reset(grown);
    }
    // Borrows the record that working still owns. Releasing this handle as well would free the
    // record twice.
    GcGeometryHandle out{working.Get(), GcRecordBSurface, 0};
    int surface = 0;
    if (pf::MakeKernelSurface(out, &surface) != GM_ERR_OK)
        return TB_KERNEL_REPORT(kBoundaryFailed, "the extended surface cannot be made", kFn);
    bool oldPassed = false, newPassed = false;
    // The original is checked next to the new surface so that the final flag can require both.
    // Failing the geometry check is no error; it merely leaves *checksPassed false.
    int err = QX_GEOM_check(bsurf, check, &oldPassed);
    if (!err) err = QX_GEOM_check(surface, check, &newPassed);
    bool smooth = false;
    // Smoothness is required even with check off, because a creased result is refused with its own
    // code, which the callers pass up.
    if (!err) err = QXIsBsurfG1Continuous(surface, &smooth);
    if (!err && !smooth) err = TB_KERNEL_REPORT(kBoundaryNotSmooth, "the extended surface is not G1", kFn);
    if (err) {
        // The new surface is not yet in *extended, so nobody else could delete it. The input
        // surface is left in place; replacing it is the caller's task.
        pf::DeleteEntities({surface});
        return err;
    }
    // With check off this is false: false can mean that the checks were not run, not just that
    // they failed.
    if (checksPassed) *checksPassed = check && oldPassed && newPassed;
    QX_SURF_save_to_file(bsurf, "original");
    QX_SURF_save_to_file(surface, "xtended");
    *extended = surface;
    return GM_ERR_OK;
}

// Finds the room left by measuring arc length along the curve that crosses the edge, from the edge
// to the end it moves towards. The answer depends on the B-surface currently in the record, so the
// same edge can need an extension before the growth and none after it.
int IsExtensionNeeded(const ExtendFaceRecord& record, int edge, double distance, int side, int* curve,
                      bool* needed, bool* atMaximum) {
    static const char* const kFn = "IsExtensionNeeded";
    if (curve) *curve = 0;
    if (side != 4 && side != 5) return kBoundaryFailed;
    tagGPosition point{};
    double direction[3] = {0, 0, 0}, other[3] = {0, 0, 0};
    if (int err = QXGetOffsetVector(record.face, edge, &point, direction, other)) return err;
    const double p[3] = {point.x, point.y, point.z};
    // The uv of the projected edge point picks the cross curve and, further down, gives the
    // point's parameter on it.
    double foot[3], normal[3], uv[2] = {0, 0};
    if (int err = JMProjectToSurf(p, record.bsurf, foot, normal, uv, nullptr, nullptr))
        return TB_KERNEL_REPORT(err, nullptr, kFn);
    int cross = 0;
    if (int err = CrossCurve(record.bsurf, side, uv, &cross)) return TB_KERNEL_REPORT(err, nullptr, kFn);
    // From here on every exit goes through this helper, which deletes the temporary cross curve
    // and hands the error code back unchanged.
    auto done = [&](int err) {
        pf::DeleteEntities({cross});
        return err;
    };
    GM_interval_t interval{};
    if (int err = pf::CurveAskInterval(cross, &interval)) return done(TB_KERNEL_REPORT(err, nullptr, kFn));
    // The cross curve of side 4 runs along u and is parametrised by it, so the point's u is its
    // parameter on the curve; for side 5 it is v.
    const double t = side == 4 ? uv[0] : uv[1];
    tagGPosition at{};
    tagGVector tangent{};
    if (int err = pf::CurveEvalDerivative(cross, t, &at, &tangent)) return done(TB_KERNEL_REPORT(err, nullptr, kFn));
    // A positive product means that the offset direction runs with rising parameter, so the edge
    // heads for the high end of the cross curve; otherwise it heads for the low end.
    const double dot = direction[0] * tangent.x + direction[1] * tangent.y + direction[2] * tangent.z;
    *atMaximum = dot > 0;
    const double far = *atMaximum ? interval.value[1] : interval.value[0];
    double length = 0;
    // When the point already lies at the end, the length stays 0 and an empty interval is not sent
    // to the kernel. Otherwise the bounds are put in rising order, as far may be below t.
    if (std::fabs(far - t) > kSideTolerance)
        if (int err = pf::CurveFindLength(cross, std::min(t, far), std::max(t, far), &length))
            return done(TB_KERNEL_REPORT(err, nullptr, kFn));
    *needed = length < distance;
    // Callers that only want to know about the room pass no curve and stop here. With 3 left to
    // the end, a distance of 4 sets needed and a distance of 2.5 does not.
    if (!curve) return done(GM_ERR_OK);
    // the new iso line where the cross curve has run the distance: the
    // point that far along it (on its approximation by arc length), back
    // on the surface
    if (*needed) return done(TB_KERNEL_REPORT(kBoundaryFailed, "the surface does not reach the distance", kFn));
    // Equal steps in the cross curve's own parameter are not equal lengths, so the distance cannot
    // be added to t. On an arc-length curve it can.
    int approx = 0;
    if (int err = pf::CurveMakeApprox(cross, interval, GM_approx_param_arc_length, kApproxTolerance, &approx))
        return done(TB_KERNEL_REPORT(err, nullptr, kFn));
    const auto doneApprox = [&](int err) {
        pf::DeleteEntities({approx});
        return done(err);
    };
    GM_interval_t span{};
    double s = 0;
    if (int err = pf::CurveAskInterval(approx, &span)) return doneApprox(TB_KERNEL_REPORT(err, nullptr, kFn));
    // the approximation's parameter at the point: the length up to it
    if (t > interval.value[0] + kSideTolerance)
        if (int err = pf::CurveFindLength(cross, interval.value[0], t, &s))
            return doneApprox(TB_KERNEL_REPORT(err, nullptr, kFn));
    // With a length of 2 up to the point and a distance of 1.5, s becomes 3.5 towards the high end
    // and 0.5 towards the low end. The room was tested above, so the clamp takes up small
    // differences between the measured length and the approximation's span.
    s = std::clamp(*atMaximum ? s + distance : s - distance, span.value[0], span.value[1]);
    tagGPosition reached{};
    if (int err = pf::CurveEval(approx, s, &reached)) return doneApprox(TB_KERNEL_REPORT(err, nullptr, kFn));
    const double q[3] = {reached.x, reached.y, reached.z};
    double moved[2] = {0, 0};
    // The reached point lies on an approximation, so it is projected back to get surface
    // parameters; the one held constant by the side then fixes the new iso line.
    if (int err = JMProjectToSurf(q, record.bsurf, foot, normal, moved, nullptr, nullptr))
        return doneApprox(TB_KERNEL_REPORT(err, nullptr, kFn));
    int iso = 0;
    const int err = side == 4 ? pf::SurfMakeCurveUIsoparam(record.bsurf, moved[0], &iso)
                              : pf::SurfMakeCurveVIsoparam(record.bsurf, moved[1], &iso);
    if (err) return doneApprox(TB_KERNEL_REPORT(err, nullptr, kFn));
    *curve = iso;
    return doneApprox(GM_ERR_OK);
}

// Works like the start of IsExtensionNeeded but moves nothing: the line goes through the edge's
// present position. Called after the growth, it returns a line as long as the grown surface. The
// curve belongs to the caller.
int GetIsoParamCurve(const ExtendFaceRecord& record, int edge, int side, int* curve) {
    static const char* const kFn = "GetIsoParamCurve";
    *curve = 0;
    if (side != 4 && side != 5) return kBoundaryFailed;
    tagGPosition point{};
    double direction[3], other[3];
    if (int err = QXGetOffsetVector(record.face, edge, &point, direction, other)) return err;
    const double p[3] = {point.x, point.y, point.z};
    double foot[3], normal[3], uv[2] = {0, 0};
    if (int err = JMProjectToSurf(p, record.bsurf, foot, normal, uv, nullptr, nullptr))
        return TB_KERNEL_REPORT(err, nullptr, kFn);
    const int err = side == 4 ? pf::SurfMakeCurveUIsoparam(record.bsurf, uv[0], curve)
                              : pf::SurfMakeCurveVIsoparam(record.bsurf, uv[1], curve);
    return err ? TB_KERNEL_REPORT(err, nullptr, kFn) : GM_ERR_OK;
}

int QXComputeNewEdgeDataForBSurfs(std::vector<ExtendFaceRecord>& records, const TAG_LIST& edges,
                                  const std::vector<int>& faces, const std::vector<int>& neighbours,
                                  double distance, int extensionType, const std::string& debugName, bool check,
                                  bool* checksPassed, ExtendEdgeCurves* out) {
    static const char* const kFn = "QXComputeNewEdgeDataForBSurfs";
    if (!out) return kBoundaryFailed;
    // Without records *out and *checksPassed are left untouched.
    if (records.empty()) return GM_ERR_OK;
    // a trim across a B-surface's side is not made by growing it
    if (!(distance > 0.0)) return TB_KERNEL_REPORT(kBoundaryFailed, "a B-surface face is only grown", kFn);
    // The interior edges are set aside because judging them needs the distances of all sides,
    // which are complete only after this loop.
    std::vector<ExtendEdgeRecord> edgeRecords, interior;
    std::vector<int> unchanged;
    for (size_t i = 0; i < records.size(); ++i) {
        ExtendFaceRecord& r = records[i];
        for (int e : r.edges) {
            ExtendEdgeRecord er;
            er.edge = e;
            er.faceIndex = static_cast<int>(i);
            if (int err = QXGetExtendEdgeData(r, &er)) return err;
            edgeRecords.push_back(er);
            if (edges.Contains(e)) {
                // The distance is assigned and not added, so two input edges on the same side
                // still grow it once.
                if (er.side >= 0 && er.side <= 3) r.distances[er.side] = distance;
                else if (er.side == 4 || er.side == 5) interior.push_back(er);
            } else if (er.singleFin && !Contains(neighbours, e) && !Contains(unchanged, e)) {
                // Such an edge borders one face, is neither an input edge nor a neighbour, and
                // keeps its curve; it is still listed so that it goes into the result with the
                // others.
                unchanged.push_back(e);
            }
        }
    }
    // an edge on an interior iso line that would pass the face's far side
    // folds the face over itself unless that side grows as well
    for (const ExtendEdgeRecord& er : interior) {
        ExtendFaceRecord& r = records[er.faceIndex];
        bool needed = false, atMax = false;
        if (int err = IsExtensionNeeded(r, er.edge, distance, er.side, nullptr, &needed, &atMax)) return err;
        // Gives the index of the side the edge moves towards: a side 4 edge heading for high u
        // gives 0 + 2 = 2, a side 5 edge heading for low v gives 1 + 0 = 1. If that side grows by
        // the distance too, the edge is let through here and measured again on the grown surface
        // below.
        const int far = (er.side == 4 ? 0 : 1) + (atMax ? 2 : 0);
        if (needed && !(r.distances[far] >= distance))
            return TB_KERNEL_REPORT(kBoundaryFailed, "the edge would pass the face's far side", kFn);
    }
    // the faces' surfaces grown; the checks pass when they pass on every face
    bool allPassed = true;
    for (ExtendFaceRecord& r : records) {
        int grown = 0;
        bool passed = false;
        // Runs for every record, even one whose distances are all zero; its surface is then
        // rebuilt without growth, so the steps below can treat the records alike.
        if (int err = QX_SURF_extend(r.bsurf, extensionType, r.distances, &grown, debugName, check, &passed))
            return err;
        allPassed = allPassed && passed;
        if (checksPassed) *checksPassed = allPassed;
        // Done after the growth has succeeded, since QX_SURF_extend reads the old surface. From
        // here on the record's uv values and iso lines refer to the grown one.
        pf::DeleteEntities({r.bsurf});
        r.bsurf = grown;
        // the grown surface belongs to the body's part until it is copied
        // onto the face
        if (int err = pf::PartAddGeom(pf::GetOwningBody(r.face), grown)) return TB_KERNEL_REPORT(err, nullptr, kFn);
        GM_uvbox_t box{};
        if (int err = pf::SurfAskUvbox(grown, &box)) return TB_KERNEL_REPORT(err, nullptr, kFn);
        // The iso lines of the outer sides are taken at these new limits. If u ran from 0 to 10
        // and now ends at 12, an edge on side 2 gets the line at 12.
        std::copy(box.param, box.param + 4, r.extendedBox);
    }
    ExtendEdgeCurves set;
    std::vector<int> temporaries;
    // Deletes the iso lines and the B-curves made so far. The records keep their grown surfaces,
    // and *out has not been written.
    auto fail = [&](int err) {
        pf::DeleteEntities(temporaries);
        pf::DeleteEntities(set.made);
        return err;
    };
    std::vector<int> recompute;
    // Zero tags and repeated edges are dropped, so an edge gets one new curve.
    for (int i = 0; i < edges.Count(); ++i)
        if (edges[i] && !Contains(recompute, edges[i])) recompute.push_back(edges[i]);
    for (int n : neighbours) {
        std::vector<int> own;
        if (int err = pf::AskTopolOfClass(n, GM_CLASS_face, own)) return fail(TB_KERNEL_REPORT(err, nullptr, kFn));
        int inList = 0;
        for (int f : own) inList += Contains(faces, f) ? 1 : 0;
        // A neighbour with exactly one listed face is a border of the extended region and must
        // follow it. One between two listed faces counts 2 and is left out, as is one with none.
        if (inList == 1 && !Contains(recompute, n)) recompute.push_back(n);
    }
    for (int e : recompute) {
        const auto found = std::find_if(edgeRecords.begin(), edgeRecords.end(),
                                        [e](const ExtendEdgeRecord& er) { return er.edge == e; });
        // an edge of a face on an analytic surface is that route's
        if (found == edgeRecords.end()) continue;
        const ExtendFaceRecord& r = records[found->faceIndex];
        int iso = 0, err = GM_ERR_OK;
        switch (found->side) {
            case 0: err = pf::SurfMakeCurveUIsoparam(r.bsurf, r.extendedBox[0], &iso); break;
            case 2: err = pf::SurfMakeCurveUIsoparam(r.bsurf, r.extendedBox[2], &iso); break;
            case 1: err = pf::SurfMakeCurveVIsoparam(r.bsurf, r.extendedBox[1], &iso); break;
            case 3: err = pf::SurfMakeCurveVIsoparam(r.bsurf, r.extendedBox[3], &iso); break;
            case 4:
            case 5:
                if (edges.Contains(e)) {
                    bool needed = false, atMax = false;
                    // Asked again, now on the grown surface and with a curve wanted, so a distance
                    // that still does not fit comes back as an error instead of in needed.
                    err = IsExtensionNeeded(r, e, distance, found->side, &iso, &needed, &atMax);
                } else {
                    err = GetIsoParamCurve(r, e, found->side, &iso);
                }
                break;
            default:
                return fail(TB_KERNEL_REPORT(kBoundaryNoSide, "an edge is no iso line of its surface", kFn));
        }
        // The route's own failure code is returned as it is; other codes are reported under this
        // function's name.
        if (err) return fail(err == kBoundaryFailed ? err : TB_KERNEL_REPORT(err, nullptr, kFn));
        // The iso line is just the source of the B-curve copy and is deleted at the end on success
        // as well as on failure.
        temporaries.push_back(iso);
        int curve = 0;
        if (int e2 = QX_CURVE_make_bcurve(iso, &curve)) return fail(e2);
        // Recorded before anything else can fail, so that the fail helper finds the curve.
        set.made.push_back(curve);
        QX_CURVE_save_to_file(curve, ("isoparamcurve_" + std::to_string(set.edges.size())).c_str());
        double precision = 0;
        if (int e2 = pf::EdgeAskPrecision(e, &precision)) return fail(TB_KERNEL_REPORT(e2, nullptr, kFn));
        // The three lists are filled together, since an edge's curve and tolerance are found by
        // its index. The edge keeps its present precision as the tolerance.
        set.edges.push_back(e);
        set.curves.push_back(curve);
        set.tolerances.push_back(precision);
    }
    for (int e : unchanged) {
        // An edge that already has a new curve must not be entered a second time with its old one.
        if (Contains(set.edges, e)) continue;
        int curve = 0, cls = 0;
        double precision = 0;
        if (int err = QX_EDGE_ask_curve(e, &curve, &cls)) return fail(err);
        if (int err = pf::EdgeAskPrecision(e, &precision)) return fail(TB_KERNEL_REPORT(err, nullptr, kFn));
        set.edges.push_back(e);
        // This is the edge's own curve, so it is not added to made; otherwise a later failure
        // would delete geometry the body still uses.
        set.curves.push_back(curve);
        set.tolerances.push_back(precision);
    }
    // With the iso lines gone, the set moves to the caller, who then answers for the curves listed
    // in made.
    pf::DeleteEntities(temporaries);
    *out = std::move(set);
    return GM_ERR_OK;
}

}  // namespace surface
