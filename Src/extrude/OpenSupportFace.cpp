// The support face of an open-profile protrusion: the planar face of the
// imprinted target (or a pair of parallel planar faces) on whose edges the
// profile lies, the faces around it that the protrusion meets, and the
// completion of the protrusion on it: with one such face the tool is
// trimmed by the faces' surfaces and united with the target, with several
// the support face itself is swept (FaceSweep.cpp).
#include <algorithm>
#include <string>
#include <vector>

#include "extrude/ExtrudeInternal.h"


namespace {

using namespace tbx;

// Whether every slot of a containment query holds an edge or, when vertices
// count, a vertex.
bool AllOnEdges(const std::vector<int>& slots, bool verticesPass) {
    if (slots.empty()) return false;
    for (int t : slots) {
        if (!t) return false;
        int cls = 0;
        if (pf::AskClass(t, &cls)) return false;
        if (cls == GM_CLASS_edge) continue;
        if (verticesPass && cls == GM_CLASS_vertex) continue;
        return false;
    }
    return true;
}

// The plane of a face's surface (its normal), when the surface is a plane.
int PlanarSurfaceNormal(int face, bool* planar, tagGUnitVector* normal) {
    *planar = false;
    int surface = 0, cls = 0;
    int err = pf::FaceAskSurface(face, &surface);
    if (!err) err = pf::AskClass(surface, &cls);
    if (err) return err;
    if (cls != GM_CLASS_plane) return 0;
    tagGPosition origin{};
    err = pf::PlaneAsk(surface, &origin, normal);
    if (!err) *planar = true;
    return err;
}

void RemoveFrom(std::vector<int>& list, int tag) { list.erase(std::remove(list.begin(), list.end(), tag), list.end()); }

}  // namespace

int tbx::CollectEdgeEndPositions(const std::vector<int>& edges, std::vector<tagGPosition>& positions) {
    for (int e : edges) {
        tagGPosition start{}, end{};
        if (int err = pf::EdgeEndPositions(e, &start, &end)) return err;
        positions.push_back(start);
        positions.push_back(end);
    }
    return 0;
}

int tbx::FindOpenProfileSupportFace(const xp::BooleanResults& results, const std::vector<tagGPosition>& midPoints,
                                    const std::vector<tagGPosition>& endPositions, std::vector<int>& candidates,
                                    SupportFaceRecord* record, int featureType, int version) {
    *record = SupportFaceRecord{0, 0};
    candidates.clear();
    // Newer protrusions also ask for the profile's end positions, which may
    // lie on vertices of the face.
    const bool withEnds = featureType == 1 && static_cast<unsigned>(version) >= 7;
    std::vector<tagGPosition> points = midPoints;
    if (withEnds) points.insert(points.end(), endPositions.begin(), endPositions.end());

    for (const xp::FaceGroup& group : results.second) {
        const std::vector<int>& faces = group.faces;
        const size_t g = faces.size();
        bool paired = false;
        if (g == 1 || g == 2) {
            bool planar = false;
            tagGUnitVector n1{}, n2{};
            int err = PlanarSurfaceNormal(faces[0], &planar, &n1);
            if (err) return err;
            if (!planar) continue;
            if (g == 2) {
                err = PlanarSurfaceNormal(faces[1], &planar, &n2);
                if (err) return err;
                if (!planar || !McVectorIsParallel(tagGVector{n1.x, n1.y, n1.z}, tagGVector{n2.x, n2.y, n2.z}))
                    continue;
            }
            paired = true;
            record->supportFace = faces[0];
            record->partnerFace = g == 2 ? faces[1] : 0;
        }
        for (size_t i = 0; i < g; ++i) {
            std::vector<int> slots;
            int err = pf::FaceContainsVectors(faces[i], points, slots);
            if (err) return err;
            if (!AllOnEdges(slots, withEnds)) continue;

            size_t index = i;
            if (!paired) {
                record->supportFace = faces[i];
                record->partnerFace = 0;
                index = 0;
            }
            // The faces around the face the profile does not lie on.
            const int around = paired && g == 2 && index == 0 ? record->partnerFace : record->supportFace;
            err = pf::AskTopolOfClass(around, GM_CLASS_face, candidates);
            if (err) return err;
            if (candidates.empty()) return kFeExtentInput;
            const int hitFace = paired ? faces[index] : faces[i];
            std::vector<int> edges;
            err = pf::FaceAskEdges(hitFace, edges);
            if (err) return err;
            for (int e : edges) {
                if (std::find(slots.begin(), slots.end(), e) == slots.end()) continue;
                std::vector<int> across;
                err = pf::EdgeAskFaces(e, across);
                if (err) return err;
                for (int f : across) RemoveFrom(candidates, f);
            }
            RemoveFrom(candidates, record->supportFace);
            if (record->partnerFace) RemoveFrom(candidates, record->partnerFace);
            RemoveFrom(candidates, 0);
            return 0;
        }
    }
    // No face holds the profile: the record keeps whatever group was
    // looked at last, the candidate list stays empty.
    return 0;
}

int tbx::TrimToolByAdjacentFaceSurfaces(int tool, const std::vector<int>& candidates, int supportFace,
                                        IUnknown* domain, int featureId) {
    int err = xp::BodyPostProcess(tool);
    if (!err) err = pf::TopolDeleteRedundant(tool);
    if (err) return err;
    if (!pf::GetAttdef(pf::Attdef::Left)) return 99;

    struct Sheet {
        int tag = 0;
        ~Sheet() {
            if (tag) pf::DeleteIfAlive(tag);
        }
    } sheet;
    for (int c : candidates) {
        if (!pf::IsEntity(c)) continue;
        std::vector<int> common;
        err = pf::FaceFindEdgesCommon(c, supportFace, common);
        if (err) return err;
        if (common.empty()) continue;
        bool convex = true;
        for (int e : common) {
            int kind = 0;
            err = pf::AskEdgeConvexity(e, &kind);
            if (err) return err;
            if (kind != pf::kEdgeConvex) convex = false;
        }
        tagGPosition point{};
        tagGUnitVector nc{};
        err = pf::AskFacePointAndNormal(c, &point, &nc);
        if (err) return err;

        int surface = 0, copy = 0;
        bool sameSense = true;
        GM_uvbox_t box{};
        err = pf::FaceAskOrientedSurface(c, &surface, &sameSense);
        if (!err) err = pf::Copy(surface, &copy);
        if (!err) err = pf::SurfAskUvbox(copy, &box);
        if (err) {
            if (copy) pf::DeleteIfAlive(copy);
            return err;
        }
        if (sheet.tag) pf::DeleteIfAlive(sheet.tag);
        sheet.tag = 0;
        err = pf::SurfMakeSheetBody(copy, box, &sheet.tag);
        if (err) {
            pf::DeleteIfAlive(copy);
            return err;
        }
        int sheetFace = 0;
        tagGPosition sp{};
        tagGUnitVector ns{};
        err = pf::BodyAskFirstFace(sheet.tag, &sheetFace);
        if (!err) err = pf::AskFacePointAndNormal(sheetFace, &sp, &ns);
        if (err) return err;
        if (ns.x * nc.x + ns.y * nc.y + ns.z * nc.z < 0.0) {
            err = pf::BodyReverseOrientation(sheet.tag);
            if (err) return err;
        }
        if (domain && FAILED(pf::SetEntityFeatureId(sheetFace, featureId))) return 99;

        // The tool keeps what lies inside the candidate's face: behind a
        // convex neighbour, in front of any other.
        GM_boolean_o10_t options = pf::BodyBooleanOptions(
            GM_boolean_subtract, convex ? GM_boolean_keep_back : GM_boolean_keep_front, true, false, false);
        int tools[1] = {sheet.tag};
        std::vector<int> bodies;
        err = pf::BodyBoolean(tool, 1, tools, options, bodies);
        if (err && err != GM_ERR_bool_accepted) return err;
        if (!pf::IsEntity(sheet.tag)) sheet.tag = 0;
    }
    return 0;
}

int tbx::CompleteOpenProfileProtrusion(int* tool, int* target, const tagGUnitVector& direction, double distance,
                                       const xp::TrackPairs& pairs, const xp::BooleanResults& results,
                                       std::vector<int>& candidates, SupportFaceRecord* record,
                                       const std::vector<tagGPosition>& midPoints, IUnknown* feature,
                                       IUnknown* domain, int featureId, int version, ExtentProfilePlane* plane,
                                       int side, ExtentProfileFrame* frame, TreatmentValues* start,
                                       TreatmentValues* end) {
    int err = 0;
    const long valid = std::count_if(candidates.begin(), candidates.end(), [](int f) { return pf::IsEntity(f); });
    if (valid == 1) {
        // The face of the boolean result that holds every mid point on its
        // edges is the face the tool is trimmed against.
        int trimming = 0;
        for (const xp::FaceGroup& group : results.second) {
            for (int f : group.faces) {
                std::vector<int> slots;
                err = pf::FaceContainsVectors(f, midPoints, slots);
                if (err) return err;
                if (AllOnEdges(slots, false)) {
                    trimming = f;
                    break;
                }
            }
            if (trimming) break;
        }
        err = TrimToolByAdjacentFaceSurfaces(*tool, candidates, trimming, domain, featureId);
        if (err) return err;
        const std::string label = pf::FeatureDebugName(domain, featureId);
        err = xp::BooleanBodies(tool, target, kBoolUnite, &label);
        if (err) return err;
    } else {
        err = FaceSweepProtrusion(tool, record, direction, distance, candidates, feature, domain, featureId,
                                  version, *target, plane, side, frame, start, end);
        if (err) return err;
        err = pf::Delete(*tool);
        if (err) return err;
        *tool = 0;
    }
    // The imprint's edges and vertices on the target that no longer part
    // two faces go; what is left of them is no failure.
    for (int e : pairs.targetEdges)
        if (pf::IsEntity(e)) pf::TopolDeleteRedundant(e);
    for (int v : pairs.targetVertices)
        if (pf::IsEntity(v)) pf::TopolDeleteRedundant(v);
    return 0;
}
