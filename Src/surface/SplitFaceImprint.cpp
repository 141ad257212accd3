// Imprinting split-face tool curves on their targets, and the queries of
// tools against targets and of edges against faces.

#include "surface/SplitFaceUtils.h"

#include "frame/FrameReport.h"
#include "frame/GeometryQueries.h"
#include "frame/Platform.h"

#include <mathcore/mathcore.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace surface {
namespace {

// Function name handed to the error reports of SplitFaceImprintCurve; the other functions hold
// theirs in a local kFunction.
constexpr const char* kImprintFunction = "SplitFaceImprintCurve";
// The imprint and the curves-on-faces query work to ten times the distance tolerance.
constexpr double kImprintToleranceFactor = 10.0;
constexpr double kMiddleFraction = 0.5;
constexpr const char* kSheetLabel = "_makesheetbodies";

// Shared by the imprint on target faces and the trial imprint on temporary sheets, so both run
// with the same settings.
GM_imprint_normal_o_t splitImprintOptions() {
    return GM_imprint_normal_o_t{4, {GM_option_token_a, GM_imprint_normal_token_b, GM_imprint_normal_token_c}};
}

// Asks for the distance tolerance on each call instead of caching it. With a distance tolerance of
// 0.001 the imprint works to 0.01.
double imprintTolerance() { return kImprintToleranceFactor * McGetDistanceTolerance(); }

// Whether the point lies within the distance tolerance of the face.
bool pointNearFace(int face, const tagGPosition& point, bool* near) {
    std::vector<GM_range_t> ranges;
    if (pf::TopolRangeLocalVector(face, point, ranges)) return false;
    *near = false;
    // One range within tolerance is enough. An empty list of ranges leaves *near false.
    for (const GM_range_t& r : ranges)
        if (r.distance <= McGetDistanceTolerance()) *near = true;
    return true;
}

tagGBox boxOf(const tagGPosition& low, const tagGPosition& high) { return tagGBox{low, high}; }

// The curve's box widened by the imprint tolerance, so that a curve lying in
// a face's plane still meets the face's flat box.
tagGBox widened(const tagGBox& box, double by) {
    // A box flat in z, from 0 to 0, becomes -0.01 to 0.01 when widened by 0.01.
    return tagGBox{McMakePosition(box.low.x - by, box.low.y - by, box.low.z - by),
                   McMakePosition(box.high.x + by, box.high.y + by, box.high.z + by)};
}

}  // namespace

// Marks an entity with an integer that SplitFaceImprintCurves later reads back to learn which tool
// made an edge. Returns a kernel error code, GM_ERR_general if there is no attribute definition.
int PlaceTrackingAttribute(int entity, int value) {
    const int attdef = pf::GetAttdef(pf::Attdef::Tag);
    if (!attdef) return GM_ERR_general;
    return pf::AttribCreateInt(entity, attdef, value);
}

// Narrows a tool curve to the stretch that matters for one face. False means the face can be
// skipped, which happens only when the boxes are apart or when the curve crosses no edge and its
// middle is off the face. A failed query returns true with the whole interval, so a doubtful case
// is still imprinted rather than lost.
bool SplitFaceClipCurveToFace(int kernelCurve, const double interval[2], int face, double clipped[2]) {
    const double t0 = interval[0], t1 = interval[1];
    // Set before any early return, so that each exit with true leaves a usable interval.
    clipped[0] = t0;
    clipped[1] = t1;
    const double fit = McGetFitTolerance();
    // This tolerance is compared with curve parameters, not with distances. The fit tolerance
    // stands in when the record gives no parameter tolerance.
    double tolerance = fit;
    GcGeometryHandle record{nullptr, 0, 0};
    if (pf::CurveRecordFromCurveInterval(kernelCurve, GM_interval_t{{t0, t1}}, fit, &record)) return true;
    // Declared only once the record exists, so each later return frees it and a failed creation
    // frees nothing.
    struct RecordCleanup {
        GcGeometryHandle& r;
        ~RecordCleanup() { pf::FreeGeometryRecord(&r); }
    } cleanup{record};
    double parameterTolerance = 0;
    if (pf::RecordParameterTolerance(record, fit, &parameterTolerance) == GC_STATUS_OK) tolerance = parameterTolerance;

    tagGBox curveBox{};
    if (pf::RecordBox(record, &curveBox) != GC_STATUS_OK) return true;
    curveBox = widened(curveBox, imprintTolerance());
    tagGPosition low{}, high{};
    if (pf::TopolFindBox(face, &low, &high)) return true;
    if (McBoxIsEmpty(pf::IntersectBoxes(curveBox, boxOf(low, high)))) return false;

    std::vector<int> edges;
    if (pf::FaceAskEdges(face, edges)) return true;
    bool anyCrossing = false, allClose = true;
    double lowMark = 0, highMark = 0;
    for (int edge : edges) {
        if (pf::TopolFindBox(edge, &low, &high)) return true;
        // An edge whose box misses the widened curve box cannot be crossed, so the costlier curve
        // intersection is not run for it.
        if (McBoxIsEmpty(pf::IntersectBoxes(curveBox, boxOf(low, high)))) continue;
        int edgeCurve = 0;
        GM_interval_t edgeInterval{};
        bool sense = true;
        if (pf::EdgeAskGeometry(edge, &edgeCurve, &edgeInterval, &sense) || !edgeCurve) return true;
        std::vector<pf::CurveCrossing> crossings;
        if (pf::CurveIntersectCurve(kernelCurve, interval, edgeCurve, edgeInterval.value, crossings)) return true;
        for (const pf::CurveCrossing& c : crossings) {
            // The parameter along the tool curve, comparable with t0 and t1.
            const double v = c.t1;
            // The first crossing sets both marks, so the later comparisons never use the initial
            // zeros.
            if (!anyCrossing) {
                lowMark = highMark = v;
                anyCrossing = true;
                continue;
            }
            if (std::fabs(v - lowMark) > tolerance || std::fabs(v - highMark) > tolerance) allClose = false;
            if (v - tolerance < lowMark)
                lowMark = v;
            else if (v + tolerance > highMark)
                highMark = v;
        }
    }
    // With no crossing of the boundary the curve is taken to lie wholly on or wholly off the face,
    // so one point decides: for parameters 2 to 6 the point at 4 is tested.
    if (!anyCrossing) {
        tagGPosition middle{};
        bool near = false;
        if (pf::CurveEval(kernelCurve, t0 + kMiddleFraction * (t1 - t0), &middle) || !pointNearFace(face, middle, &near))
            return true;
        return near;
    }
    // Crossings bunched at one place give no stretch by themselves, as when the curve starts
    // inside the face and leaves it once. The end lying on the face supplies the other mark: with
    // parameters 0 to 10, a crossing at 3 and the start on the face, the marks become 0 and 3.
    if (allClose) {
        tagGPosition start{}, end{};
        bool near = false;
        if (pf::CurveEval(kernelCurve, t0, &start) || pf::CurveEval(kernelCurve, t1, &end)) return true;
        if (!pointNearFace(face, start, &near)) return true;
        if (near) lowMark = t0;
        if (!pointNearFace(face, end, &near)) return true;
        if (near) highMark = t1;
    }
    // The tolerance is added outwards so that the clipped curve still reaches the edges it
    // crosses. With parameters 0 to 10, crossings at 3 and 7 and a tolerance of 0.01, the result
    // is 2.99 to 7.01. Arcs, and curves whose marks are no more than a tolerance apart, keep the
    // whole interval.
    if (record.type != GcRecordArc && highMark - lowMark > tolerance) {
        if (lowMark - t0 > tolerance) clipped[0] = lowMark - tolerance;
        if (t1 - highMark > tolerance) clipped[1] = highMark + tolerance;
    }
    return true;
}

// Imprints the curves one after another, each on the faces left by the one before. If each cut
// makes one edge between two faces, a first curve turns one face into two, and a second that meets
// only one of them makes three. resultFaces is appended to, and only after every imprint has
// succeeded, so on an error it is unchanged.
int SplitFaceImprintCurve(int face, int toolCount, const int entryCounts[], SplitToolEntry* entries[],
                          TAG_LIST* resultFaces) {
    // The arrays may be null when there are no tools; the result is then the given face itself.
    if (!resultFaces || (toolCount > 0 && (!entryCounts || !entries))) return GM_ERR_bad_argument;
    const double tolerance = imprintTolerance();
    std::vector<int> working{face};
    for (int i = 0; i < toolCount; ++i) {
        if (!entries[i]) continue;
        for (int j = 0; j < entryCounts[i]; ++j) {
            const SplitToolEntry& entry = entries[i][j];
            // Vertex entries are passed over here, so they make no edges in this function.
            if (entry.kind == kSplitToolVertex) continue;
            for (int k = 0; k < entry.curveCount; ++k) {
                const XCurveInfo& info = entry.curves[k];
                std::vector<int> next;
                // Edges made by one curve can border the same face, and a face must enter the next
                // round only once or it would be imprinted twice.
                const auto keep = [&next](int f) {
                    if (std::find(next.begin(), next.end(), f) == next.end()) next.push_back(f);
                };
                for (int f : working) {
                    const double interval[2] = {info.t0, info.t1};
                    double clipped[2] = {info.t0, info.t1};
                    // Clipping starts from the full interval for each face, since a stretch found
                    // for one face says nothing about its neighbours.
                    if (!SplitFaceClipCurveToFace(info.curve, interval, f, clipped)) {
                        keep(f);
                        continue;
                    }
                    std::vector<std::vector<int>> made;
                    if (int err = pf::FacesImprintCurvesOnFace({f}, {info.curve}, {GM_interval_t{{clipped[0], clipped[1]}}},
                                                               tolerance, splitImprintOptions(), made))
                        return TB_KERNEL_REPORT(err, "imprint of a tool curve", kImprintFunction);
                    // One curve was passed, so its products are in the first group.
                    const std::vector<int> products = made.empty() ? std::vector<int>{} : made.front();
                    // The curve left nothing on this face, so the face stays in the working set
                    // for the next curves.
                    if (products.empty()) {
                        keep(f);
                        continue;
                    }
                    for (int product : products) {
                        if (!pf::IsOfClass(product, GM_CLASS_edge)) continue;
                        // The mark carries the tool's entity, not the curve, so all the edges from
                        // one tool share a value.
                        if (int err = PlaceTrackingAttribute(product, entry.entity))
                            return TB_KERNEL_REPORT(err, "tracking attribute of a new edge", kImprintFunction);
                        std::vector<int> sides;
                        if (int err = pf::EdgeAskFaces(product, sides))
                            return TB_KERNEL_REPORT(err, "faces of a new edge", kImprintFunction);
                        // The faces beside the new edges take the place of the face just
                        // imprinted.
                        for (int side : sides) keep(side);
                    }
                }
                // Swapped only after the whole working set has been visited, because the loop
                // above is still iterating over it.
                working.swap(next);
            }
        }
    }
    for (int f : working) resultFaces->Add(f);
    return GM_ERR_OK;
}

// Works in three passes: imprint all targets, gather the marked edges of the resulting faces, then
// file those edges under their tools and remove the marks. Gathering waits for the last imprint
// because later curves can still divide earlier faces. The resulting faces stay local; callers
// receive the edges through toolEdges, which is added to and not cleared.
int SplitFaceImprintCurves(TAG_LIST* targetFaces, int toolCount, const int entryCounts[], SplitToolEntry* entries[],
                           SplitToolEdgeMap& toolEdges) {
    constexpr const char* kFunction = "SplitFaceImprintCurves";
    if (!targetFaces || (toolCount > 0 && (!entryCounts || !entries))) return GM_ERR_bad_argument;
    TAG_LIST results;
    for (int i = 0; i < targetFaces->Count(); ++i) {
        const int face = (*targetFaces)[i];
        if (!face) continue;
        if (int err = SplitFaceImprintCurve(face, toolCount, entryCounts, entries, &results)) return err;
    }
    const int attdef = pf::GetAttdef(pf::Attdef::Tag);
    if (!attdef) return TB_KERNEL_REPORT(GM_ERR_general, "tag attribute definition", kFunction);
    // every tagged edge of the faces left, with the values of its attributes
    struct TaggedEdge {
        int edge;
        std::vector<int> attribs;
        std::vector<int> values;
    };
    std::vector<TaggedEdge> tagged;
    for (int i = 0; i < results.Count(); ++i) {
        std::vector<int> edges;
        if (int err = pf::FaceAskEdges(results[i], edges)) return TB_KERNEL_REPORT(err, "edges of a face", kFunction);
        for (int edge : edges) {
            // Two neighbouring faces both list their common edge, and a second record would lead
            // to its attributes being deleted twice.
            if (std::any_of(tagged.begin(), tagged.end(), [edge](const TaggedEdge& t) { return t.edge == edge; }))
                continue;
            TaggedEdge t{edge, {}, {}};
            if (int err = pf::EntityAskAttribs(edge, attdef, t.attribs))
                return TB_KERNEL_REPORT(err, "attributes of an edge", kFunction);
            if (t.attribs.empty()) continue;
            // An edge can carry several marks, so all the values are kept beside the attributes
            // they came from.
            for (int attrib : t.attribs) {
                int value = 0;
                if (int err = pf::AttribAskFirstInt(attrib, &value))
                    return TB_KERNEL_REPORT(err, "value of a tag attribute", kFunction);
                t.values.push_back(value);
            }
            tagged.push_back(std::move(t));
        }
    }
    for (int i = 0; i < toolCount; ++i) {
        if (!entries[i]) continue;
        for (int j = 0; j < entryCounts[i]; ++j) {
            const int entity = entries[i][j].entity;
            // An edge goes to the first matching entry and then leaves the list, so it is filed
            // under one tool only. With values 12 and 15 and the entry for 12 coming first, it is
            // filed under 12 and never under 15. The iterator advances only when nothing is
            // erased.
            for (auto it = tagged.begin(); it != tagged.end();) {
                if (std::find(it->values.begin(), it->values.end(), entity) == it->values.end()) {
                    ++it;
                    continue;
                }
                toolEdges[entity].insert(it->edge);
                // All the marks go, not just the matching one, so that a later split does not read
                // them as its own.
                for (int attrib : it->attribs)
                    if (int err = pf::AttribDelete(attrib))
                        return TB_KERNEL_REPORT(err, "tag attribute deleted", kFunction);
                it = tagged.erase(it);
            }
        }
    }
    return GM_ERR_OK;
}

}  // namespace surface

using namespace surface;

// Tries the target and tool pairs until one yields a curve. Success returns S_OK with *intersects
// 0 or 1; any failure after the null check returns an error with *intersects 0.
extern "C" HRESULT JMIsTargetToolIntersect(TAG_LIST* targetFaces, TAG_LIST* toolFaces, const SplitSurfaceRecord* plane,
                                           int* intersects) {
    constexpr const char* kFunction = "JMIsTargetToolIntersect";
    if (!intersects) return E_POINTER;
    *intersects = 0;
    bool isPlane = false;
    if (plane && pf::SurfaceRecordIsPlane(plane, &isPlane) != GC_STATUS_OK)
        return TB_REPORT(E_FAIL, "plane test of the tool surface", kFunction);
    std::vector<int> tools;
    if (toolFaces)
        for (int i = 0; i < toolFaces->Count(); ++i)
            if ((*toolFaces)[i]) tools.push_back((*toolFaces)[i]);
    // A surface that is not a plane does not count as a tool, so without tool faces it ends here
    // too.
    if (!targetFaces || targetFaces->IsEmpty() || (tools.empty() && !isPlane))
        return TB_REPORT(E_FAIL, "no targets or no tools", kFunction);
    int planeTag = 0;
    if (isPlane) {
        const tagGPosition origin = McMakePosition(plane->origin[0], plane->origin[1], plane->origin[2]);
        const tagGUnitVector normal = McMakeUnitVector(plane->normal[0], plane->normal[1], plane->normal[2]);
        const tagGUnitVector x = McMakeUnitVector(plane->xDirection[0], plane->xDirection[1], plane->xDirection[2]);
        if (int err = pf::PlaneCreate(origin, normal, x, &planeTag)) {
            TB_KERNEL_REPORT(err, "plane of the tool", kFunction);
            return E_FAIL;
        }
        // The temporary plane joins the tool list, which may then mix faces with a surface; that
        // is why the loop below picks the query that accepts either.
        tools.push_back(planeTag);
    }
    HRESULT hr = S_OK;
    for (size_t t = 0; t < tools.size() && !*intersects && SUCCEEDED(hr); ++t) {
        for (int i = 0; i < targetFaces->Count() && !*intersects; ++i) {
            const int target = (*targetFaces)[i];
            if (!target) continue;
            std::vector<pf::BoundedCurve> curves;
            const int err = isPlane ? pf::FaceIntersectFaceOrSurface(target, tools[t], curves)
                                    : pf::FaceIntersectFace(target, tools[t], curves);
            // Only the presence of curves matters, so they are deleted at once, before the error
            // test, to cover a call that fails after making some.
            for (const pf::BoundedCurve& c : curves) pf::Delete(c.curve);
            if (err) {
                TB_KERNEL_REPORT(err, "intersection of a target with a tool", kFunction);
                hr = E_FAIL;
                // Leaves only the inner loop; the failed hr then stops the outer one, and control
                // still reaches the deletion of the plane.
                break;
            }
            if (!curves.empty()) *intersects = 1;
        }
    }
    if (planeTag) pf::Delete(planeTag);
    if (FAILED(hr)) *intersects = 0;
    return hr;
}

// Tests edges by imprinting them on temporary sheets made from the faces and checking that each
// imprint overlaps its edge. The first edge that does not overlap gives false. Zero tags and
// entities that are not edges are passed over, and if no edge was compared the answer is false.
extern "C" bool JMIsCurvesOnFaces(TAG_LIST* faces, TAG_LIST* entities) {
    constexpr const char* kFunction = "JMIsCurvesOnFaces";
    if (!faces || !entities) return false;
    std::vector<int> faceTags;
    for (int i = 0; i < faces->Count(); ++i)
        if ((*faces)[i]) faceTags.push_back((*faces)[i]);
    std::vector<int> sheets;
    if (int err = pf::FaceMakeSheetBodies(kSheetLabel, faceTags, sheets)) {
        TB_KERNEL_REPORT(err, "sheets of the faces", kFunction);
        return false;
    }
    // Holds a reference to the list and is declared after it, so the sheets are deleted on every
    // return below while the list still exists.
    struct SheetCleanup {
        std::vector<int>& bodies;
        ~SheetCleanup() {
            for (int b : bodies) pf::Delete(b);
        }
    } cleanup{sheets};
    if (sheets.empty()) return false;
    bool answer = false, tested = false;
    for (int i = 0; i < entities->Count(); ++i) {
        const int entity = (*entities)[i];
        if (!entity || !pf::IsOfClass(entity, GM_CLASS_edge)) continue;
        int curve = 0;
        GM_interval_t interval{};
        bool sense = true;
        if (int err = pf::EdgeAskGeometry(entity, &curve, &interval, &sense)) {
            TB_KERNEL_REPORT(err, "geometry of an edge", kFunction);
            break;
        }
        std::vector<std::vector<int>> made;
        if (int err = pf::BodyImprintCurvesAlongNormals(sheets.front(), {curve}, {interval}, imprintTolerance(),
                                                        splitImprintOptions(), made)) {
            TB_KERNEL_REPORT(err, "imprint of an edge on the sheet", kFunction);
            break;
        }
        if (made.empty() || made.front().empty()) continue;
        bool overlap = false;
        // An imprint alone proves little, since an edge away from the sheet can still project onto
        // it along the normals. Overlap with the original edge shows that the edge lies there.
        if (int err = QXDoEdgeAAndEdgeBOverlap(entity, made.front().front(), &overlap)) {
            TB_KERNEL_REPORT(err, "overlap of an edge and its imprint", kFunction);
            break;
        }
        tested = true;
        answer = overlap;
        if (!overlap) break;
    }
    return tested && answer;
}
