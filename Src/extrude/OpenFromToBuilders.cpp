// From-to tool builders for open profiles. The open profile is closed off
// against the target, made into the long tool (reaching through the whole
// target on both sides of the profile plane) and imprinted on the target.
// The tool's face groups that lie between the two limits (and, for a
// protrusion, over the profile's own region) are the ones the tracked face
// boolean keeps.
//
// Whether a group lies between the limits is probed along the comparison
// direction D: each edge of the group is sampled, a line through each sample
// runs along D, and it is intersected with the imprinted edges that lie on
// each limit. A sample lies between the limits when the from limit is met
// behind it and the to limit ahead of it (or the other way round).
#include <algorithm>
#include <vector>

#include "extrude/ExMath.h"
#include "extrude/FromTo.h"
#include "extrude/LongTool.h"

namespace tbx {

namespace {

int Mapped(int kernelError) { return pf::FeatureErrorFromKernelError(kernelError); }

bool IsCrown(const TreatmentValues* t) { return t && t->type == kTreatmentCrown; }

// Compared with dot products of unit vectors, so it only separates a real component along a
// direction from rounding noise. It does not ask for near-parallel normals: a normal 60 degrees
// off the direction gives 0.5 and passes.
constexpr double kParallelTolerance = 1e-11;
// Intersections this close to the sample count as at the sample.
constexpr double kAtSampleTolerance = 1e-8;
// Fractions of an edge's parameter interval. The ends are left out because an end is shared with
// neighbouring edges and may lie on a limit, where the product test gives zero. An interval from 2
// to 6 is sampled at 3, 4 and 5.
constexpr double kSampleFractions[] = {0.25, 0.5, 0.75};

bool Has(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// Kernel entities a builder made for itself, deleted on every exit when
// they still exist.
struct Scratch {
    // Copy of the closed profile, taken after it is moved back and before it is swept. The region
    // test needs the flat profile, which the sweep has by then turned into the tool.
    int regionCopy = 0;
    // Filled by the close-off only when a treatment is a crown, and lent to the treatments as
    // their overrideBody.
    int crownCopy = 0;
    // Sheet on the from plane, made only when the from limit is a plane, and used as the cutting
    // tool in a boolean.
    int fromSheet = 0;
    ~Scratch() {
        for (int t : {regionCopy, crownCopy, fromSheet})
            if (t) pf::DeleteIfAlive(t);
    }
};

// A line curve made for one probe, deleted when the probe is done.
struct ProbeLine {
    int tag = 0;
    // Parameter range of the line. Parameter 0 is taken to be the sample itself, negative values
    // lie behind it and positive ones ahead along the direction.
    double interval[2] = {0.0, 0.0};
    ~ProbeLine() {
        if (tag) pf::DeleteIfAlive(tag);
    }
};

}  // namespace

// Appends to the list without clearing it, so calls can accumulate. An edge shared by two of the
// faces is entered once, at its first place. On an error the edges added so far stay in the list.
int AddFaceEdgesToList(const std::vector<int>& faces, std::vector<int>& list) {
    for (int f : faces) {
        std::vector<int> edges;
        int err = pf::FaceAskEdges(f, edges);
        if (err) return err;
        for (int e : edges)
            if (!Has(list, e)) list.push_back(e);
    }
    return 0;
}

// Finds the groups in which a face carries the limit's attribute, gathers the edges of the faces
// on that limit, and keeps those the imprint newly made. The curves and intervals of these edges
// are what the probe lines are later intersected with. The attribute must be on the limit face
// before the imprint runs.
int BuildLimitEdgeSet(const xp::BooleanResults& results, int attdef, const tagGUnitVector& direction,
                      LimitEdgeSet* set) {
    *set = LimitEdgeSet{};
    std::vector<int> onLimit;
    for (const xp::FaceGroup& group : results.second) {
        int first = 0;
        int err = pf::EntitiesCarryAttribute(group.faces, attdef, &first);
        if (err) return err;
        if (!first) continue;
        err = AddFaceEdgesToList({first}, onLimit);
        if (err) return err;
        // The other faces of the group that face the same way as the limit
        // face (seen along D) lie on the limit too.
        tagGPosition p{};
        tagGUnitVector nf{};
        tagGUnitVector d = direction;
        // Turns d to the side the limit face looks to, so the test below works for either
        // orientation. With a limit normal opposite to D the product is -1 and d becomes -D, and
        // another face with that same normal then scores +1 and is accepted.
        if (pf::AskFacePointAndNormal(first, &p, &nf) == 0 && !(Dot(nf, direction) > kParallelTolerance))
            d = Negated(direction);
        for (int f : group.faces) {
            if (f == first) continue;
            tagGUnitVector n{};
            // A face without a plane has no one normal: it does not count.
            if (pf::AskFacePointAndNormal(f, &p, &n) != 0) continue;
            if (Dot(n, d) >= kParallelTolerance) {
                err = AddFaceEdgesToList({f}, onLimit);
                if (err) return err;
            }
        }
    }
    // An old edge of the limit face says nothing about where the tool crosses it, so only edges
    // listed as new by the imprint go into the set.
    for (int e : results.newEdges)
        if (Has(onLimit, e)) set->edges.push_back(e);
    for (int e : set->edges) {
        // A dead edge is skipped here but stays in set->edges, so curves and intervals match each
        // other index by index but need not match edges.
        if (!pf::IsEntity(e)) continue;
        int curve = 0;
        GM_interval_t iv{};
        int err = pf::EdgeAskCurve(e, &curve);
        if (!err) err = pf::EdgeFindInterval(e, &iv);
        if (err) return err;
        set->curves.push_back(curve);
        set->intervals.push_back({iv.value[0], iv.value[1]});
    }
    return 0;
}

// Reports the lowest and highest crossing parameter of the line with the set's curves. The range
// is meaningful only when hit is true.
int IntersectLineWithEdgeSet(int line, const double interval[2], const LimitEdgeSet& set, bool* hit,
                             double range[2]) {
    // Starts inverted, low end at the line's maximum and high end at its minimum, so the first
    // crossing replaces both through min and max.
    range[0] = interval[1];
    range[1] = interval[0];
    *hit = false;
    int err = 0;
    for (size_t i = 0; i < set.curves.size(); ++i) {
        std::vector<pf::CurveCrossing> crossings;
        err = pf::CurveIntersectCurve(line, interval, set.curves[i], set.intervals[i].data(), crossings);
        if (err || crossings.empty()) continue;
        double t = crossings[0].t1;
        // Snapping to exactly 0 keeps a sample lying on a limit from counting as beyond it.
        // Without this, a crossing at -1e-9 on the from limit and one at 5 on the to limit would
        // give a negative product and pass as between.
        if (std::fabs(t) < kAtSampleTolerance) t = 0.0;
        *hit = true;
        range[0] = std::min(range[0], t);
        range[1] = std::max(range[1], t);
    }
    return err;
}

// One sample between the limits is enough, and the search stops there. An empty from set drops the
// from test, which suits a tool already cut at the from plane; the to limit must then lie ahead of
// the sample.
int SamplesBetweenLimits(const std::vector<tagGPosition>& samples, const LimitEdgeSet& from,
                         const LimitEdgeSet& to, const tagGUnitVector& direction, bool* between) {
    *between = false;
    const bool noFrom = from.curves.empty();
    for (const tagGPosition& s : samples) {
        ProbeLine line;
        int err = pf::MakeLineCurve(s, direction, &line.tag, line.interval);
        if (err) return err;
        bool hitFrom = false, hitTo = false;
        double fromRange[2] = {0.0, 0.0}, toRange[2] = {0.0, 0.0};
        if (!noFrom) {
            err = IntersectLineWithEdgeSet(line.tag, line.interval, from, &hitFrom, fromRange);
            if (err) return err;
            // A line that misses the from limit decides nothing about the group, so the next
            // sample is tried.
            if (!hitFrom) continue;
        }
        err = IntersectLineWithEdgeSet(line.tag, line.interval, to, &hitTo, toRange);
        if (err) return err;
        // Opposite signs mean the sample has one limit on each side. From at -3 and to at 5 gives
        // -15 and passes, as does from at 4 and to at -2; from at 2 and to at 5 gives 10 and
        // fails, because both lie ahead.
        const bool ok = noFrom ? hitTo && toRange[1] > 0.0 : hitTo && fromRange[0] * toRange[1] < 0.0;
        if (ok) {
            *between = true;
            return 0;
        }
    }
    return 0;
}

// Drops each sample along the profile normal onto the plane of the moved profile copy and asks
// whether it falls on the profile's region. One sample inside is enough. The frame must describe
// the same moved position as the copy, or the projected points miss its faces.
int SamplesInProfileRegion(const std::vector<tagGPosition>& samples, int closedCopy, const MovedProfileFrame& frame,
                           bool* inside) {
    *inside = false;
    const int mark = pf::GetAttdef(pf::Attdef::Mark), keep = pf::GetAttdef(pf::Attdef::Keep);
    if (!mark || !keep) return 948;
    std::vector<int> faces;
    int err = pf::BodyAskFaces(closedCopy, faces);
    if (err) return err;
    int k = 0;
    err = pf::EntitiesCarryAttribute(faces, keep, &k);
    if (err) return err;
    // A closed profile of one face without KEEP (no chord was imprinted):
    // that face is the region the profile's own edges bound.
    if (!k && faces.size() == 1) k = faces[0];
    // With several faces and none carrying Keep there is no region to test against. That is no
    // error: inside stays false and the group is rejected.
    if (!k) return 0;
    std::vector<int> marked;
    // With a single face, lying in it is not enough: the projected sample must fall on an edge
    // that carries Mark, so those edges are gathered first.
    if (faces.size() == 1) {
        std::vector<int> edges;
        err = pf::FaceAskEdges(k, edges);
        if (err) return err;
        for (int e : edges) {
            bool has = false;
            err = pf::EntityHasAttribute(e, mark, &has);
            if (err) return err;
            if (has) marked.push_back(e);
        }
    }
    for (const tagGPosition& s : samples) {
        tagGPosition p{};
        if (pf::ProjectPointOntoPlane(s, frame.point, frame.direction, &p) != 0) return 948;
        std::vector<int> at;
        err = pf::FaceContainsVectors(k, {p}, at);
        if (err) return err;
        const int e = at.empty() ? 0 : at[0];
        // The query gives 0 for a point off the face. With two faces a hit anywhere on the Keep
        // face counts; with more than two no sample counts.
        const bool in = faces.size() == 1 ? (e && Has(marked, e)) : faces.size() == 2 ? e != 0 : false;
        if (in) {
            *inside = true;
            return 0;
        }
    }
    return 0;
}

// Walks the tool's face groups and picks those to hand to the boolean. Cheap attribute checks come
// first, then the region test for protrusions, then the probe lines. An empty result is returned
// as success, and the caller turns it into an error.
int SelectFacesBetweenLimits(const xp::BooleanResults& results, bool isProtrusion, int closedCopy,
                             const MovedProfileFrame& frame, const LimitEdgeSet& from, const LimitEdgeSet& to,
                             const tagGUnitVector& direction, std::vector<int>& faces) {
    faces.clear();
    const int keep = pf::GetAttdef(pf::Attdef::Keep), temp = pf::GetAttdef(pf::Attdef::TempFace);
    if (!keep || !temp) return 99;
    for (const xp::FaceGroup& group : results.first) {
        if (group.faces.empty()) continue;
        bool skip = false;
        int err = pf::AnyEntityHasAttribute(group.faces, temp, &skip);
        // One face with either attribute rules out its whole group, since these faces come from
        // closing the profile off.
        if (!err && !skip) err = pf::AnyEntityHasAttribute(group.faces, keep, &skip);
        if (err) return err;
        if (skip) continue;
        std::vector<int> edges;
        err = AddFaceEdgesToList(group.faces, edges);
        if (err) return err;
        std::vector<tagGPosition> samples;
        for (int e : edges) {
            if (!pf::IsEntity(e)) continue;
            int curve = 0;
            GM_interval_t iv{};
            err = pf::EdgeAskCurve(e, &curve);
            if (!err) err = pf::EdgeFindInterval(e, &iv);
            if (err) return err;
            for (double f : kSampleFractions) {
                tagGPosition p{};
                err = pf::CurveEval(curve, iv.value[0] + (iv.value[1] - iv.value[0]) * f, &p);
                if (err) return err;
                samples.push_back(p);
            }
        }
        // A cutout skips this test, so its groups are judged by the limits alone.
        if (isProtrusion) {
            bool inside = false;
            err = SamplesInProfileRegion(samples, closedCopy, frame, &inside);
            if (err) return err;
            if (!inside) continue;
        }
        bool between = false;
        err = SamplesBetweenLimits(samples, from, to, direction, &between);
        if (err) return err;
        // One face stands for its whole group in the selection.
        if (between) faces.push_back(group.faces[0]);
    }
    return 0;
}

namespace {

// What the two open from-to builders share; the from limit is a face of the
// part (fromFace) or a reference plane (fromPlane).
struct OpenFromTo {
    int* targetBody;
    // Changes meaning during Run: it enters as the open profile, is closed off, swept into the
    // tool and consumed by the boolean, after which the caller's tag is set to 0.
    int* profileBody;
    int vertexA, vertexB;
    ExtentProfileFrame* profileFrame;
    int fromFace;
    // Non-null selects the plane-to-face path; fromFace is then 0 and must not be used.
    ExtentProfilePlane* fromPlane;
    int toFace;
    ExtentProfilePlane* profilePlane;
    int profileSide;
    int isProtrusion;
    // Feed only the gate in Run, which is read on the plane path; the face-to-face entry passes 0
    // for both.
    int featureType, version;
    IUnknown* domain;
    int featureId;
    TreatmentValues* startTreatment;
    TreatmentValues* endTreatment;

    int Run();
};

// Runs in a fixed order: close off, move back, copy, sweep, treat, mark the limits, imprint,
// select, boolean. The two kinds of from limit differ in the middle: a plane cuts the tool before
// the imprint, while a face is marked and tested afterwards by probing. Bodies held in scratch are
// released on each return.
int OpenFromTo::Run() {
    Scratch scratch;
    const tagGUnitVector normal = profilePlane->normal;
    const bool planeToFace = fromPlane != nullptr;
    // Picks the mode passed to MakeFromToTool. A cutout needs at least version 10 and an extruded
    // surface at least version 6, so a cutout at version 9 passes 0.
    const bool gate = ((featureType == kTypeProtrusion || featureType == kTypeCutout) && VersionAtLeast(version, 10)) ||
                      ((featureType == kTypeExtrudedSurface || featureType == 55) && VersionAtLeast(version, 6));

    std::vector<int> edges;
    // Comes before the close-off, so the edges handled here are the profile's own and not those
    // added to close it.
    int err = MarkProfileEdges(*profileBody, edges);
    if (err) return err;

    const bool crown = IsCrown(startTreatment) || IsCrown(endTreatment);
    int closedByExtension = 0, sideReversed = 0, regionSplit = 1;
    int r = QX_extend_and_close_off(*targetBody, profileBody, vertexA, vertexB, &normal, profileFrame, profileSide,
                                    isProtrusion, isProtrusion, domain, featureId, &closedByExtension, &sideReversed,
                                    &regionSplit, crown ? &scratch.crownCopy : nullptr);
    if (r) return r;
    if (crown) {
        if (startTreatment) startTreatment->crown.overrideBody = scratch.crownCopy;
        if (endTreatment) endTreatment->crown.overrideBody = scratch.crownCopy;
    }

    // The reach of the long tool.
    double length = 0.0, reach = 0.0;
    // The comparison direction D. It is zero until MakeFromToTool sets it on the plane path or
    // AttachExtentFaceData on the face path, so it must not be used before that call.
    tagGUnitVector d{0, 0, 0};
    int fromSheetFace = 0;
    tagGUnitVector nf{0, 0, 1};
    if (!planeToFace) {
        err = xp::AskThroughAllDistance(*profileBody, *targetBody, &length);
        if (err) return Mapped(err);
        reach = 2.0 * length;
    } else {
        // The box sizes the from sheet, so that the sheet spans the bodies it has to cut through.
        GM_box_t box{};
        err = pf::AskThroughAllDistanceBox(*profileBody, *targetBody, &length, &box);
        if (!err) err = pf::MakeSheetCoveringBox(fromPlane, box, &scratch.fromSheet);
        if (!err) err = pf::BodyAskFirstFace(scratch.fromSheet, &fromSheetFace);
        if (!err && !fromSheetFace) err = GM_ERR_bad_argument;
        tagGPosition p{};
        if (!err) err = pf::AskFacePointAndNormal(fromSheetFace, &p, &nf);
        if (err) return Mapped(err);
        if (domain) {
            pf::NameTopCap(domain, fromSheetFace, featureId, *targetBody);
            pf::NameBottomCap(domain, toFace, featureId, *targetBody);
        }
        double extra = 0.0;
        err = pf::MakeFromToTool(gate ? 1 : 0, toFace, fromPlane, &normal, &d, &extra);
        if (err) return Mapped(err);
        // The extra distance is added before doubling: a length of 10 with 3 extra gives a reach
        // of 26, against 20 on the face path.
        reach = 2.0 * (extra + length);
    }
    err = MoveProfileBack(*profileBody, normal, reach);
    if (err) return Mapped(err);
    // Records where the profile now lies. The shift has to equal the one given to MoveProfileBack,
    // as the region test projects samples onto this plane.
    MovedProfileFrame moved{profileFrame->start, normal};
    TranslateInPlace(moved.point, Scaled(normal, -reach));
    err = pf::Copy(*profileBody, &scratch.regionCopy);
    if (err) return Mapped(err);

    // The sweep leaves the tool's faces unmarked: only the close-off's KEEP
    // and temporary faces keep a group out of the selection.
    LongToolFaces tool;
    err = SweepLongTool(*profileBody, normal, reach, domain, featureId, *targetBody, 0, &tool);
    if (err) return Mapped(err);
    if (startTreatment && endTreatment) {
        r = AddTreatment(*profileBody, tool.sideFaces, profilePlane, 2, startTreatment, endTreatment, profileFrame);
        // The copy has served once the treatment is applied. Clearing the pointers before r is
        // checked keeps the caller's treatments from holding a deleted body when the treatment
        // fails.
        if (crown) {
            pf::DeleteIfAlive(scratch.crownCopy);
            scratch.crownCopy = 0;
            startTreatment->crown.overrideBody = 0;
            endTreatment->crown.overrideBody = 0;
        }
        if (r) return r;
    }
    if (!pf::DebugCheckBody(*profileBody, "body2")) return E_FAIL;

    if (planeToFace) {
        // The from limit is applied by cutting the tool at the from plane:
        // the part towards the to face stays.
        if (Dot(nf, d) < -kParallelTolerance) {
            // The cut keeps the front of the sheet, so its normal has to point along D, towards
            // the to face. With the normal against D the wrong part of the tool would stay.
            err = pf::BodyReverseOrientation(scratch.fromSheet);
            if (err) return Mapped(err);
        }
        GM_boolean_o10_t cut = pf::BodyBooleanOptions(GM_boolean_subtract, GM_boolean_keep_front, true, true, false);
        std::vector<int> bodies;
        err = pf::BodyBoolean(*profileBody, 1, &scratch.fromSheet, cut, bodies);
        // The accepted code is a usable result and not a failure; the imprint and the final
        // boolean below treat it the same way.
        if (err && err != GM_ERR_bool_accepted) return Mapped(err);
    }

    const int start = pf::GetAttdef(pf::Attdef::Start), end = pf::GetAttdef(pf::Attdef::End);
    if (!end || (!planeToFace && !start)) return Mapped(948);
    if (!planeToFace) {
        // The limits are marked before the imprint splits faces, so that BuildLimitEdgeSet can
        // find their pieces in the results by attribute.
        err = MarkEdges({fromFace}, start);
        if (err) return Mapped(err);
    }
    err = MarkEdges({toFace}, end);
    if (err) return Mapped(err);
    if (!planeToFace) {
        err = pf::AttachExtentFaceData(fromFace, toFace, normal, &d);
        if (err) return Mapped(err);
    }

    xp::TrackPairs pairs;
    bool accepted = false;
    r = xp::ImprintBodiesTracked(*targetBody, *profileBody, &pairs, &accepted);
    if (r && r != GM_ERR_bool_accepted) return Mapped(r);
    int sheetData = 0;
    if (!pf::AskSheetMetalBodyData(*targetBody, &sheetData)) return kFeNamedEntities;
    if (sheetData) {
        err = FixTrackedSheetMetalEntities(pairs);
        if (err) return Mapped(err);
    }
    const int function = isProtrusion ? kBoolUnite : kBoolSubtract;
    xp::BooleanResults results;
    err = xp::ImprintToolEdges(*targetBody, *profileBody, pairs, function, &results);
    if (err) return Mapped(err);

    LimitEdgeSet fromSet, toSet;
    // On the plane path fromSet stays empty on purpose, which tells SamplesBetweenLimits to test
    // the to limit alone.
    if (!planeToFace) {
        err = BuildLimitEdgeSet(results, start, d, &fromSet);
        if (err) return Mapped(err);
    }
    err = BuildLimitEdgeSet(results, end, d, &toSet);
    if (err) return Mapped(err);
    std::vector<int> selected;
    err = SelectFacesBetweenLimits(results, isProtrusion != 0, scratch.regionCopy, moved, fromSet, toSet, d, selected);
    // This code is returned as it is, without going through the kernel error mapping.
    if (err == 99) return 99;
    if (err) return Mapped(err);
    // Without a selected face the boolean would have nothing to include, so the build ends here,
    // with the target already imprinted.
    if (selected.empty()) return kFeNoStopFace;

    xp::FaceBooleanOptions options;
    options.function = function;
    options.selectedFaces = selected;
    options.selection = GM_boolean_select_include;
    options.notSheetMetal = sheetData == 0;
    std::vector<int> targetFaces, toolFaces;
    // The face lists are read after the imprint, so they hold the split faces that the selection
    // refers to.
    err = AskBooleanFaces(*targetBody, *profileBody, targetFaces, toolFaces);
    if (!err) err = xp::BodyPostProcess(*targetBody);
    if (err) return Mapped(err);
    std::vector<BooleanMatchRecord> matches;
    err = PrepareTrackedBoolean(*profileBody, pairs, options, matches);
    if (err) return Mapped(err);
    std::vector<int> out;
    r = BooleanWithTracking(targetFaces, toolFaces, options, out);
    if (r != 0 && r != GM_ERR_bool_accepted) return Mapped(r);
    *profileBody = 0;
    err = CheckFeatureEdges(*targetBody, featureId);
    if (!err && sheetData) err = CleanTrackedSheetMetalBodies(pairs);
    if (err) return Mapped(err);
    return 0;
}

}  // namespace

}  // namespace tbx

using namespace tbx;

extern "C" int QX_from_face_to_face_open(int* targetBody, int* profileBody, int vertexA, int vertexB,
                                         ExtentProfileFrame* profileFrame, int* fromFace, int* toFace,
                                         ExtentProfilePlane* profilePlane, int profileSide, int isProtrusion,
                                         IUnknown* domain, int featureId, TreatmentValues* startTreatment,
                                         TreatmentValues* endTreatment) {
    if (!targetBody || !profileBody || !profileFrame || !fromFace || !toFace || !profilePlane)
        return Mapped(GM_ERR_bad_argument);
    if (*fromFace == *toFace) return kFeNoStopFace;  // one face bounds nothing
    // The initializer is positional and has to follow the field order of OpenFromTo; the null in
    // the from plane's place selects the face-to-face path.
    OpenFromTo b{targetBody,   profileBody, vertexA,      vertexB,   profileFrame, *fromFace, nullptr,
                 *toFace,      profilePlane, profileSide, isProtrusion, 0,          0,         domain,
                 featureId,    startTreatment, endTreatment};
    return b.Run();
}

extern "C" int QX_from_plane_to_face_open(int* targetBody, int* profileBody, int vertexA, int vertexB,
                                          ExtentProfileFrame* profileFrame, ExtentProfilePlane* fromPlane,
                                          int* toFace, ExtentProfilePlane* profilePlane, int profileSide,
                                          int isProtrusion, int featureType, int version, IUnknown* domain,
                                          int featureId, TreatmentValues* startTreatment,
                                          TreatmentValues* endTreatment) {
    if (!targetBody || !profileBody || !profileFrame || !fromPlane || !toFace || !profilePlane)
        return Mapped(GM_ERR_bad_argument);
    // Passes 0 as the from face and a non-null plane, which selects the plane-to-face path in Run.
    OpenFromTo b{targetBody,   profileBody, vertexA,      vertexB,      profileFrame, 0,       fromPlane,
                 *toFace,      profilePlane, profileSide, isProtrusion, featureType,  version, domain,
                 featureId,    startTreatment, endTreatment};
    return b.Run();
}
