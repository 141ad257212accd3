// Curves of split-face tools: intersection curves, their orientation, the
// curves of tool edges and the free ends of open chains.

#include "surface/SplitFaceUtils.h"

#include "frame/FrameReport.h"
#include "frame/Platform.h"

#include <mathcore/mathcore.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace surface {
namespace {

// Makes the curves along which tool faces, planes and edges split target faces, and settles their
// direction and free ends. JMSplitFaceSetXCurveInfo looks at the first entry's kind and takes one
// of two paths: face mode intersects tools with targets, orients the records and chains them to
// find free ends, while edge mode copies edge curves and aligns them with one chain.
// JMSplitFaceAdjustExtendInfo comes after that, once the tool inputs hold their curves, because it
// takes away marks set there. The curves and curveCount of the entries carry the state between
// these steps, and SplitFaceFreeToolEntries releases it.
constexpr const char* kSplitCurvesFunction = "JMSplitFaceSetXCurveInfo";
// Tolerances as multiples of the library's fit and distance tolerances.
constexpr double kIntersectToleranceFactor = 10.0;
// Scales the fit tolerance, while kIntersectToleranceFactor scales the distance tolerance, so
// equal factors need not mean equal lengths.
constexpr double kOrientToleranceFactor = 10.0;
// Where the orientation probe starts and how far it moves, as fractions of
// the curve's range.
constexpr double kProbeStart = 0.1;
constexpr double kProbeStep = 0.1;

double splitDistance(const tagGPosition& a, const tagGPosition& b) {
    const tagGVector d = McPositionDifference(a, b);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

tagGVector crossOf(const tagGVector& a, const tagGVector& b) {
    return McMakeVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

double dotOf(const tagGVector& a, const tagGVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Reports a kernel failure of the curve making and answers E_FAIL.
HRESULT splitCurveKernelFailure(int err, const char* what) {
    TB_KERNEL_REPORT(err, what, kSplitCurvesFunction);
    return E_FAIL;
}

// Frees the records of a working array.
void freeRecords(std::vector<GcGeometryHandle>& records) {
    // Goes over every slot, so the working array of face mode passes its unused, null handles to
    // FreeGeometryRecord as well.
    for (GcGeometryHandle& r : records) pf::FreeGeometryRecord(&r);
}

// The oriented normal of the first face of the list that lies near the
// point (any distance when the list holds one face). *found false when none
// does. A kernel failure is returned.
int nearFaceNormal(const TAG_LIST& faces, const tagGPosition& point, double tolerance, bool* found,
                   tagGVector* normal) {
    *found = false;
    const int count = faces.Count();
    // Decides whether distance matters: with a single valid face there is no choice to make, so
    // its normal is taken however far away the point is.
    int valid = faces.ValidCount();
    for (int i = 0; i < count; ++i) {
        const int face = faces[i];
        if (!face) continue;
        GM_range_o_t options{};
        options.o_t_version = 1;
        options.have_tolerance = 1;
        options.tolerance = McGetDistanceTolerance();
        options.bound_1 = GM_RANGE_bound_none;
        int result = 0;
        GM_range_t range{};
        if (int err = pf::TopolRangeVector(face, point, options, &result, &range)) return err;
        if (result != GM_RESULT_range_found) continue;
        // The first face within tolerance wins, not the nearest one, so the order of the list
        // matters when several faces are close.
        if (valid > 1 && !(range.distance < tolerance)) continue;
        int surface = 0;
        bool sameSense = true;
        if (int err = pf::FaceAskOrientedSurface(face, &surface, &sameSense)) return err;
        GM_uv_t uv{};
        // The parameters are taken at the point the range query found, since the probe point
        // itself may lie off the surface.
        if (int err = pf::SurfParameterOf(surface, pf::PositionOf(range.end[0].vector), &uv)) return err;
        tagGVector n{};
        if (int err = pf::SurfEvalNormal(surface, uv, &n)) return err;
        *normal = sameSense ? n : McMakeVector(-n.x, -n.y, -n.z);
        *found = true;
        return GM_ERR_OK;
    }
    return GM_ERR_OK;
}

// Face mode: intersection curves of the entries' faces or plane with the targets.
HRESULT setFaceModeCurves(TAG_LIST* targetFaces, int entryCount, SplitToolEntry* entries) {
    TAG_LIST toolFaces;
    SplitSurfaceRecord inUse{};
    std::vector<GcGeometryHandle> working(kSplitCurveCapacity, GcGeometryHandle{nullptr, 0, 0});
    struct Cleanup {
        std::vector<GcGeometryHandle>& records;
        ~Cleanup() { freeRecords(records); }
    } cleanup{working};
    int total = 0;
    for (int e = 0; e < entryCount; ++e) {
        SplitToolEntry& entry = entries[e];
        int toolFace = 0;
        if (entry.kind == kSplitToolPlane) {
            // Kept outside the loop because both the intersection and the orientation call below
            // read it; a face entry does not change it.
            inUse = entry.surface;
        } else {
            // The list grows with each face entry, so the orientation of a later entry's curves
            // searches the earlier tool faces too.
            toolFaces.Add(entry.entity);
            toolFace = entry.entity;
        }
        int n = 0;
        // Each call gets only the room that is left. After 30 curves it is offered 20 slots
        // starting at working[30], and it fails if one target gives 20 or more.
        const HRESULT hr = JMGetToolTargetIntersectCurve(toolFace, &inUse, targetFaces, kSplitCurveCapacity - total, &n,
                                                         working.data() + total);
        if (FAILED(hr)) return hr;
        if (n == 0) continue;
        // Zeroed memory matters because curveCount is set before the curves are made: if a later
        // step fails, the unfilled items have curve 0, which SplitFaceFreeToolEntries skips.
        entry.curves = static_cast<XCurveInfo*>(std::calloc(static_cast<size_t>(n), sizeof(XCurveInfo)));
        if (!entry.curves) return TB_REPORT(E_OUTOFMEMORY, "no memory for the tool curves", kSplitCurvesFunction);
        entry.curveCount = n;
        for (int k = 0; k < n; ++k) {
            GcGeometryHandle& record = working[static_cast<size_t>(total + k)];
            // Must come before the kernel curve is made, because any reversal is applied to the
            // record and the curve and its interval are then derived from it.
            const HRESULT adjusted = JMAdjustCurveDirection(&toolFaces, &inUse, targetFaces, &record);
            if (FAILED(adjusted)) return adjusted;
            XCurveInfo& info = entry.curves[k];
            info.freeEnds = kFreeEndsNone;
            GM_interval_t interval{};
            if (int err = pf::KernelCurveFromRecord(record, &info.curve, &interval)) {
                TB_KERNEL_REPORT(err, "kernel curve of a tool curve", kSplitCurvesFunction);
                return E_FAIL;
            }
            info.t0 = interval.value[0];
            info.t1 = interval.value[1];
        }
        total += n;
    }
    // A plane's curves keep kFreeEndsNone, so the later adjustment has nothing to do for them.
    if (total == 0 || entries[0].kind == kSplitToolPlane) return S_OK;
    if (total == 1) {
        for (int e = 0; e < entryCount; ++e)
            if (entries[e].curveCount > 0) entries[e].curves[0].freeEnds = kFreeEndsBoth;
        return S_OK;
    }
    const double fit = McGetFitTolerance();
    std::vector<GcChainRecord> chains;
    // Only the first total slots hold records. The copy holds the same handles, and the cleanup
    // frees them through working alone.
    const std::vector<GcGeometryHandle> made(working.begin(), working.begin() + total);
    if (pf::ChainRecords(made, fit, chains) != GC_STATUS_OK) return E_FAIL;
    HRESULT result = S_OK;
    for (const GcChainRecord& chain : chains) {
        if (chain.closure > 1) continue;
        tagGPosition a{}, b{};
        if (pf::ChainEndPoints(chain, &a, &b) != GC_STATUS_OK) {
            result = E_FAIL;
            break;
        }
        int ends = 0;
        // Finds the curves that own the chain's two end points and stops after two hits. With
        // curves P to Q and Q to R, a is P and b is R: the first curve's start matches a and gets
        // kFreeEndsStart, then the second curve's end matches b and gets kFreeEndsEnd.
        for (int e = 0; e < entryCount && ends < 2; ++e) {
            for (int k = 0; k < entries[e].curveCount && ends < 2; ++k) {
                XCurveInfo& info = entries[e].curves[k];
                // A curve that already has a mark is passed over, so a later chain cannot
                // overwrite what an earlier one set.
                if (info.freeEnds != kFreeEndsNone) continue;
                tagGPosition start{}, end{};
                if (int err = pf::CurveEval(info.curve, info.t0, &start)) return splitCurveKernelFailure(err, "curve start");
                if (int err = pf::CurveEval(info.curve, info.t1, &end)) return splitCurveKernelFailure(err, "curve end");
                bool startFree = false;
                // Both chain ends are compared because the curves were oriented by face normals,
                // and so may run against the chain.
                if (splitDistance(start, a) <= fit || splitDistance(start, b) <= fit) {
                    info.freeEnds = kFreeEndsStart;
                    startFree = true;
                    ++ends;
                }
                // The count is checked again because the start of this same curve may just have
                // used up the second end.
                if (ends < 2 && (splitDistance(end, b) <= fit || splitDistance(end, a) <= fit)) {
                    info.freeEnds = startFree ? kFreeEndsBoth : kFreeEndsEnd;
                    ++ends;
                }
            }
        }
    }
    pf::FreeChains(chains);
    return result;
}

// Edge mode: each edge's curve running along the chain of the edges.
HRESULT setEdgeModeCurves(int entryCount, SplitToolEntry* entries) {
    std::vector<int> edges;
    int vertex = 0;
    for (int e = 0; e < entryCount; ++e) {
        if (entries[e].kind == kSplitToolVertex)
            vertex = entries[e].entity;
        else
            edges.push_back(entries[e].entity);
    }
    if (edges.empty()) return S_OK;
    const double fit = McGetFitTolerance();
    GcGeometryHandle chain{nullptr, 0, 0};
    int pieces = 0;
    if (int err = pf::CurveRecordFromEdgeChain(edges, fit, &chain, &pieces)) {
        TB_KERNEL_REPORT(err, "chain of the tool edges", kSplitCurvesFunction);
        return E_FAIL;
    }
    // Holds a reference, not a copy, so after the chain is replaced by its reversed version the
    // new record is the one freed.
    struct ChainCleanup {
        GcGeometryHandle& record;
        ~ChainCleanup() { pf::FreeGeometryRecord(&record); }
    } cleanup{chain};
    tagGPosition a{}, b{};
    if (pf::RecordEndPoints(chain, &a, &b) != GC_STATUS_OK) return E_FAIL;
    if (vertex) {
        tagGPosition p{};
        if (int err = pf::VertexPosition(vertex, &p)) {
            TB_KERNEL_REPORT(err, "point of the tool vertex", kSplitCurvesFunction);
            return E_FAIL;
        }
        // Turns the chain only if the vertex is at its end and not at its start. On a closed chain
        // a vertex at the common point matches a, so nothing is turned; a vertex at neither end
        // has no effect.
        if (splitDistance(p, a) > fit && splitDistance(p, b) <= fit) {
            GcGeometryHandle reversed{nullptr, 0, 0};
            if (pf::ReversedRecord(chain, &reversed) != GC_STATUS_OK) return E_FAIL;
            pf::FreeGeometryRecord(&chain);
            chain = reversed;
            // The end points must follow the reversal, because the free ends are found by
            // comparing curve starts with a and curve ends with b.
            std::swap(a, b);
        }
    }
    const bool closed = splitDistance(a, b) <= fit;
    const bool single = edges.size() == 1;
    for (int e = 0; e < entryCount; ++e) {
        SplitToolEntry& entry = entries[e];
        if (entry.kind == kSplitToolVertex) continue;
        entry.curves = static_cast<XCurveInfo*>(std::calloc(1, sizeof(XCurveInfo)));
        if (!entry.curves) return TB_REPORT(E_OUTOFMEMORY, "no memory for the tool curves", kSplitCurvesFunction);
        entry.curveCount = 1;
        XCurveInfo& info = entry.curves[0];
        int curve = 0, cls = 0;
        GM_vector_t ends[2]{};
        GM_interval_t interval{};
        GM_logical_t sense = 1;
        if (int err = pf::EdgeAskGeometry(entry.entity, true, &curve, &cls, ends, &interval, &sense)) {
            TB_KERNEL_REPORT(err, "geometry of a tool edge", kSplitCurvesFunction);
            return E_FAIL;
        }
        int copy = 0;
        // The entry needs a curve of its own, since it may be deleted below or by
        // SplitFaceFreeToolEntries while the edge still uses the original.
        if (int err = pf::Copy(curve, &copy)) {
            TB_KERNEL_REPORT(err, "copy of a tool edge's curve", kSplitCurvesFunction);
            return E_FAIL;
        }
        // Stored at once so that a failure in the steps below still leaves the copy reachable for
        // release through the entry.
        info.curve = copy;
        info.t0 = interval.value[0];
        info.t1 = interval.value[1];
        const double middle = (info.t0 + info.t1) / 2;
        tagGPosition point{};
        tagGVector tangent{};
        if (int err = pf::CurveEvalWithTangent(copy, middle, &point, &tangent)) {
            TB_KERNEL_REPORT(err, "tangent of a tool edge", kSplitCurvesFunction);
            return E_FAIL;
        }
        double t = 0;
        tagGVector along{};
        // Evaluates the chain at the place nearest the middle of this edge, so the two directions
        // are compared at the same spot even where the chain bends. For tangent (1,0,0) against
        // (-1,0,0) the dot product is -1 and the curve is reversed.
        if (pf::RecordParamOfPoint(chain, point, &t) != GC_STATUS_OK ||
            pf::RecordEvaluate(chain, t, nullptr, &along) != GC_STATUS_OK)
            return E_FAIL;
        if (dotOf(tangent, along) < 0) {
            int reversed = 0;
            if (int err = pf::CurveMakeReversed(copy, &reversed)) {
                TB_KERNEL_REPORT(err, "reversed curve of a tool edge", kSplitCurvesFunction);
                return E_FAIL;
            }
            pf::Delete(copy);
            info.curve = reversed;
            // the reversed curve runs from the curve's end to its start
            const GM_vector_t& from = sense ? ends[1] : ends[0];
            // With sense true the curve ends at ends[1], so the reversed one runs from ends[1] to
            // ends[0]. With sense false the end points are ordered against the curve, and the pair
            // is used as it stands.
            const GM_vector_t& to = sense ? ends[0] : ends[1];
            GM_interval_t flipped{};
            if (int err = pf::CurveFindVectorInterval(reversed, from, to, &flipped)) {
                TB_KERNEL_REPORT(err, "interval on a reversed tool curve", kSplitCurvesFunction);
                return E_FAIL;
            }
            info.t0 = flipped.value[0];
            info.t1 = flipped.value[1];
        }
        // Tested before the single-edge case, because one edge that closes on itself, such as a
        // full circle, has no free ends.
        if (closed) {
            info.freeEnds = kFreeEndsNone;
        } else if (single) {
            info.freeEnds = kFreeEndsBoth;
        } else {
            tagGPosition start{}, end{};
            if (int err = pf::CurveEval(info.curve, info.t0, &start)) return splitCurveKernelFailure(err, "curve start");
            if (int err = pf::CurveEval(info.curve, info.t1, &end)) return splitCurveKernelFailure(err, "curve end");
            // Relies on the curves already running along the chain, so only a start can meet a and
            // only an end can meet b. In a chain of three edges the first gets kFreeEndsStart, the
            // middle one kFreeEndsNone and the last kFreeEndsEnd.
            info.freeEnds = splitDistance(start, a) <= fit ? kFreeEndsStart
                            : splitDistance(end, b) <= fit ? kFreeEndsEnd
                                                           : kFreeEndsNone;
        }
    }
    return S_OK;
}

}  // namespace

HRESULT JMSplitFaceSetXCurveInfo(TAG_LIST* targetFaces, int entryCount, SplitToolEntry* entries) {
    if (entryCount <= 0 || !entries) return TB_REPORT(E_INVALIDARG, "no tool entries", kSplitCurvesFunction);
    // The first entry alone picks the mode for the whole input, so an input must not mix planes or
    // faces with edges or vertices.
    const int firstKind = entries[0].kind;
    if (firstKind == kSplitToolVertex || firstKind == kSplitToolEdge) return setEdgeModeCurves(entryCount, entries);
    return setFaceModeCurves(targetFaces, entryCount, entries);
}

// Probes along the curve until a tool face is near, then uses that same point for the target
// normal. Failures of the geometry library give E_FAIL, but a kernel error while looking for a
// normal is reported and answered with S_OK, leaving the curve as it was.
HRESULT JMAdjustCurveDirection(TAG_LIST* toolFaces, const SplitSurfaceRecord* toolSurface, TAG_LIST* targetFaces,
                               GcGeometryHandle* curve) {
    constexpr const char* kFunction = "JMAdjustCurveDirection";
    if (!curve) return E_FAIL;
    const double tolerance = kOrientToleranceFactor * McGetFitTolerance();
    bool plane = false;
    if (toolSurface && pf::SurfaceRecordIsPlane(toolSurface, &plane) != GC_STATUS_OK) return E_FAIL;
    const TAG_LIST noFaces;
    const TAG_LIST& tools = toolFaces ? *toolFaces : noFaces;
    const TAG_LIST& targets = targetFaces ? *targetFaces : noFaces;
    // Declared outside the loop because point and tangent of the last probe are still needed for
    // the target side.
    tagGVector toolNormal{}, targetNormal{}, tangent{};
    tagGPosition point{};
    double fraction = kProbeStart;
    // Tries the fractions 0.1, 0.2 and so on up to about 1.0, ten probes in all, before giving up.
    for (;; fraction += kProbeStep) {
        if (fraction > 1.0) return TB_REPORT(E_FAIL, "no tool face near the curve", kFunction);
        double t = 0;
        if (pf::RecordPointAtFraction(*curve, fraction, &t) != GC_STATUS_OK ||
            pf::RecordEvaluate(*curve, t, &point, &tangent) != GC_STATUS_OK)
            return E_FAIL;
        // A plane has the same normal everywhere, so the first probe is enough and no tool face is
        // searched.
        if (plane) {
            toolNormal = McMakeVector(toolSurface->normal[0], toolSurface->normal[1], toolSurface->normal[2]);
            break;
        }
        bool found = false;
        if (int err = nearFaceNormal(tools, point, tolerance, &found, &toolNormal)) {
            TB_KERNEL_REPORT(err, "normal of a tool face", kFunction);
            return S_OK;
        }
        if (found) break;
    }
    bool found = false;
    if (int err = nearFaceNormal(targets, point, tolerance, &found, &targetNormal)) {
        TB_KERNEL_REPORT(err, "normal of a target face", kFunction);
        return S_OK;
    }
    if (!found) return S_OK;
    // With tangent (1,0,0) and target normal (0,0,1) the cross product is (0,-1,0). Against the
    // tool normal (0,1,0) the dot product is -1, so the curve is reversed; a product of exactly 0
    // leaves it alone.
    if (dotOf(crossOf(tangent, targetNormal), toolNormal) < 0 && pf::ReverseRecord(curve) != GC_STATUS_OK)
        return E_FAIL;
    return S_OK;
}

// Stops at the first entity closer than the fit tolerance; a distance equal to it does not count.
// Since *touched is cleared before the search, it reads 0 after a kernel error, so the returned
// status has to be checked first.
int JMSplitFaceIsTouched(const int entryCounts[], int toolCount, SplitToolEntry* entries[], int skippedTool,
                         const double point[3], int* touched) {
    if (!touched || !point || (toolCount > 0 && (!entryCounts || !entries))) return GM_ERR_bad_argument;
    *touched = 0;
    const double fit = McGetFitTolerance();
    const tagGPosition p = McMakePosition(point[0], point[1], point[2]);
    for (int i = 0; i < toolCount; ++i) {
        if (i == skippedTool || !entries[i]) continue;
        for (int j = 0; j < entryCounts[i]; ++j) {
            const SplitToolEntry& entry = entries[i][j];
            // Only edges and faces are measured. For a reference plane the entity is a feature id,
            // not a kernel tag, so it must not reach the range query.
            if (entry.kind != kSplitToolEdge && entry.kind != kSplitToolFace) continue;
            std::vector<GM_range_t> ranges;
            if (int err = pf::TopolRangeLocalVector(entry.entity, p, ranges))
                return TB_KERNEL_REPORT(err, "distance from a tool", "JMSplitFaceIsTouched");
            for (const GM_range_t& r : ranges)
                if (r.distance < fit) {
                    *touched = 1;
                    return GM_ERR_OK;
                }
        }
    }
    return GM_ERR_OK;
}

// Tests each marked end against the other inputs and rewrites freeEnds in place, the start before
// the end. A curve marked kFreeEndsBoth whose two ends both touch goes to kFreeEndsEnd and then to
// kFreeEndsNone. On a kernel error it returns at once, and the marks changed so far stay changed.
int JMSplitFaceAdjustExtendInfo(int toolCount, const int entryCounts[], SplitToolEntry* entries[]) {
    constexpr const char* kFunction = "JMSplitFaceAdjustExtendInfo";
    if (toolCount > 0 && (!entryCounts || !entries)) return GM_ERR_bad_argument;
    const auto touchedAt = [&](int tool, int curve, double t, int* touched) {
        GM_vector_t v{};
        if (int err = pf::CurveEvalDerivatives(curve, t, 0, &v)) return TB_KERNEL_REPORT(err, "curve end", kFunction);
        // Passes the curve's own input as the one to skip, since a curve lies on its own tool and
        // would otherwise count as touched.
        return JMSplitFaceIsTouched(entryCounts, toolCount, entries, tool, v.coord, touched);
    };
    for (int i = 0; i < toolCount; ++i) {
        if (!entries[i]) continue;
        for (int j = 0; j < entryCounts[i]; ++j) {
            SplitToolEntry& entry = entries[i][j];
            for (int k = 0; k < entry.curveCount; ++k) {
                XCurveInfo& info = entry.curves[k];
                if (info.freeEnds == kFreeEndsNone) continue;
                if (info.freeEnds == kFreeEndsBoth || info.freeEnds == kFreeEndsStart) {
                    int touched = 0;
                    if (int err = touchedAt(i, info.curve, info.t0, &touched)) return err;
                    if (touched) {
                        if (info.freeEnds == kFreeEndsStart) {
                            info.freeEnds = kFreeEndsNone;
                            continue;
                        }
                        info.freeEnds = kFreeEndsEnd;
                    } else if (info.freeEnds == kFreeEndsStart) {
                        // The end was not marked free, so it must not be tested; going on could
                        // turn the mark into something else.
                        continue;
                    }
                }
                int touched = 0;
                if (int err = touchedAt(i, info.curve, info.t1, &touched)) return err;
                // Only kFreeEndsEnd and kFreeEndsBoth can get here. Losing the end leaves nothing
                // of the former and the start of the latter.
                if (touched) info.freeEnds = info.freeEnds == kFreeEndsEnd ? kFreeEndsNone : kFreeEndsStart;
            }
        }
    }
    return GM_ERR_OK;
}

// Leaves the entries empty but does not free the entry array itself, so a second call finds
// nothing to do. With deleteCurves false the kernel curves live on, and a caller that still needs
// their tags must have saved them beforehand.
void SplitFaceFreeToolEntries(int entryCount, SplitToolEntry* entries, bool deleteCurves) {
    if (!entries) return;
    for (int e = 0; e < entryCount; ++e) {
        SplitToolEntry& entry = entries[e];
        if (deleteCurves)
            for (int k = 0; k < entry.curveCount; ++k)
                if (entry.curves[k].curve) pf::Delete(entry.curves[k].curve);
        std::free(entry.curves);
        entry.curves = nullptr;
        entry.curveCount = 0;
    }
}

}  // namespace surface

using namespace surface;

// Converts each bounded kernel curve into a record and deletes the kernel curve, so the caller
// receives records only and has to free them. If both a plane and a tool face are given, the plane
// is used.
extern "C" HRESULT JMGetToolTargetIntersectCurve(int toolFace, const SplitSurfaceRecord* toolSurface,
                                                 TAG_LIST* targetFaces, int capacity, int* curveCount,
                                                 GcGeometryHandle curves[]) {
    constexpr const char* kFunction = "JMGetToolTargetIntersectCurve";
    if (!curveCount || !curves) return E_INVALIDARG;
    *curveCount = 0;
    const double tolerance = kIntersectToleranceFactor * McGetDistanceTolerance();
    // Stands in when no surface is passed, so that the plane test below has a record to read.
    const SplitSurfaceRecord noSurface{};
    const SplitSurfaceRecord& record = toolSurface ? *toolSurface : noSurface;
    bool plane = false;
    if (pf::SurfaceRecordIsPlane(&record, &plane) != GC_STATUS_OK) return E_FAIL;
    if ((!plane && !toolFace) || !targetFaces || targetFaces->IsEmpty()) return E_INVALIDARG;
    // A temporary kernel surface, made once for all targets and deleted after the loop whether or
    // not that succeeded.
    int planeTag = 0;
    if (plane) {
        const tagGPosition origin = McMakePosition(record.origin[0], record.origin[1], record.origin[2]);
        const tagGUnitVector normal = McMakeUnitVector(record.normal[0], record.normal[1], record.normal[2]);
        const tagGUnitVector x = McMakeUnitVector(record.xDirection[0], record.xDirection[1], record.xDirection[2]);
        if (int err = pf::PlaneCreate(origin, normal, x, &planeTag)) {
            TB_KERNEL_REPORT(err, "plane of the tool", kFunction);
            return E_FAIL;
        }
    }
    int count = 0;
    HRESULT hr = S_OK;
    for (int i = 0; i < targetFaces->Count() && SUCCEEDED(hr); ++i) {
        const int target = (*targetFaces)[i];
        if (!target) continue;
        std::vector<pf::BoundedCurve> found;
        const int err = plane ? pf::FaceIntersectFaceOrSurface(target, planeTag, found)
                              : pf::FaceIntersectFace(target, toolFace, found);
        if (err) {
            TB_KERNEL_REPORT(err, "intersection of a target with the tool", kFunction);
            hr = E_FAIL;
        } else if (static_cast<int>(found.size()) >= capacity - count) {
            TB_KERNEL_REPORT(kSplitCurveCapacityStatus, "more intersection curves than there is room for", kFunction);
            hr = E_FAIL;
        }
        // Keeps running after a failure, because each kernel curve in found still has to be
        // deleted even when no more records are made.
        for (const pf::BoundedCurve& c : found) {
            if (SUCCEEDED(hr)) {
                if (int e = pf::CurveRecordFromCurveInterval(c.curve, c.bounds, tolerance, &curves[count])) {
                    TB_KERNEL_REPORT(e, "record of an intersection curve", kFunction);
                    hr = E_FAIL;
                } else {
                    ++count;
                }
            }
            pf::Delete(c.curve);
        }
    }
    if (planeTag) pf::Delete(planeTag);
    // The result is all or nothing: records from earlier targets are freed too, and the caller
    // sees a count of 0.
    if (FAILED(hr)) {
        for (int k = 0; k < count; ++k) pf::FreeGeometryRecord(&curves[k]);
        count = 0;
    }
    *curveCount = count;
    return hr;
}
