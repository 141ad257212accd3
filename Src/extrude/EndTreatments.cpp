// End treatments of extrusion tools: a draft tapers the side faces of a tool
// on each extrusion side by that side's angle; a crown replaces them by a
// crowned surface swept along the profile. The tool's side faces are first
// split along the profile plane and sorted to the side of the plane they
// lie on (the draft worker's grouping); the near side (the side the plane's
// normal points to) takes the leading record, the far side the trailing one.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <entlist/taglist.h>

#include "extrude/Draft.h"
#include "extrude/EndTreatments.h"
#include "extrude/ExtrudeInternal.h"
#include "frame/KernelHelpers.h"
#include "frame/Vectors.h"

namespace tbx {

using tb::frame::NegateUnitVector;
using tb::frame::UnitVectorFromVector;

namespace {

constexpr double kHalfPi = 1.5707963267948966;
constexpr double kSmallAngle = 1e-8;
constexpr double kOnBody = 1e-5;
constexpr double kTaperTolerance = 1e-6;

void Report(int err, const char* function, int line) {
    pf::ReportError(E_FAIL, ("kernel error " + std::to_string(err)).c_str(), "endtreatments", line, function);
}

tagGVector Vec(const tagGUnitVector& u) { return McMakeVector(u.x, u.y, u.z); }

// Deletes the temporary entities of a treatment when it ends.
struct Temporaries {
    TAG_LIST list;
    ~Temporaries() {
        for (int i = 0; i < list.Count(); ++i) pf::DeleteIfAlive(list[i]);
    }
};

std::vector<int> Tags(const TAG_LIST& l) {
    std::vector<int> v;
    for (int i = 0; i < l.Count(); ++i)
        if (l[i]) v.push_back(l[i]);
    return v;
}

}  // namespace

int FindFaceAtPosition(int body, const TAG_LIST& candidates, const tagGPosition& position, int* face,
                       tagGUnitVector* normal) {
    *face = 0;
    std::vector<GM_range_t> ranges;
    int err = pf::TopolRangeLocalVector(body, position, ranges);
    if (err) return err;
    for (const GM_range_t& r : ranges) {
        if (!(r.distance < kOnBody) || r.end[0].entity != body) continue;
        const int at = r.end[0].topology;
        if (!at) continue;
        int cls = 0;
        if (pf::AskClass(at, &cls) != 0) continue;
        if (cls == GM_CLASS_face) {
            if (candidates.Contains(at)) *face = at;
        } else if (cls == GM_CLASS_edge || cls == GM_CLASS_vertex) {
            std::vector<int> faces;
            err = cls == GM_CLASS_edge ? pf::EdgeAskFaces(at, faces) : pf::VertexAskFaces(at, faces);
            if (err) return err;
            for (int f : faces)
                if (candidates.Contains(f)) {
                    *face = f;
                    break;
                }
        }
        if (*face) break;
    }
    if (*face && normal) return pf::EvaluateFaceAtPosition(*face, &position, nullptr, nullptr, normal);
    return 0;
}

GM_FACE_taper_o_t TreatmentTaperOptions() {
    GM_FACE_taper_o_t o{};
    o.o_t_version = 7;
    o.merge_face = 1;
    o.check_fa_fa = GM_check_fa_fa_yes_c;
    o.n_tapered_edges = 0;
    o.tapered_edges = nullptr;
    o.n_normal_edges = 0;
    o.normal_edges = nullptr;
    o.method = GM_taper_method_isocline_c;
    o.reserved_double = 0.0;
    o.reserved_int = 0;
    o.token_a = GM_taper_token_a;
    o.token_b = GM_taper_token_b;
    o.token_c = GM_taper_token_c;
    int type = 0, version = 0;
    if (pf::AskVersionPair(&type, &version) && type == 33 && static_cast<unsigned>(version) >= 7u)
        o.token_c = GM_taper_token_c_alt;
    return o;
}

int QXPreTreatment(int body, TAG_LIST* sideFaces, const ExtentProfilePlane* plane, const ExtentProfileFrame* frame,
                   bool reverse, tagGUnitVector* draw, TAG_LIST* nearFaces, TAG_LIST* nearReferences,
                   TAG_LIST* farFaces, TAG_LIST* farReferences, TAG_LIST* temporaries) {
    if (!sideFaces || sideFaces->ValidCount() == 0) return 0;
    tagGUnitVector d = plane->normal;
    if (frame) {
        int face = 0;
        tagGUnitVector n{0, 0, 0};
        int err = FindFaceAtPosition(body, *sideFaces, frame->start, &face, &n);
        if (err) {
            Report(err, "QXPreTreatment", __LINE__);
            return err;
        }
        if (face) {
            // The side faces of a closed profile are read against its loops
            // oriented one way (the outer loop counter-clockwise about the
            // plane's normal, holes the other way), whichever way they were
            // drawn: the tool then lies to the left of every loop, and the
            // face at the start looks away from it. The faces swept from an
            // open profile's own edges (MARK) are read as drawn.
            const int mark = pf::GetAttdef(pf::Attdef::Mark);
            bool open = false;
            if (mark) pf::EntityHasAttribute(face, mark, &open);
            if (!open) {
                NegateUnitVector(&d, d);
            } else {
                const tagGUnitVector u =
                    UnitVectorFromVector(McCrossProduct(Vec(plane->normal), Vec(frame->tangent)));
                if (McAngleBetween(Vec(u), Vec(n)) > kHalfPi) NegateUnitVector(&d, d);
            }
        }
    }
    if (reverse) NegateUnitVector(&d, d);
    *draw = d;
    int planeTag = 0;
    int err = pf::PlaneCreate(plane->origin, plane->normal, plane->xDirection, &planeTag);
    if (err) {
        Report(err, "QXPreTreatment", __LINE__);
        return err;
    }
    TAG_LIST references;
    references.Add(planeTag);
    // The side test holding puts a face on the far side: the worker's first
    // group is the far side.
    err = JMGroupDraftFacesAndReferences(sideFaces, &references, plane, kPartingPlane, kDraftSplit, kDraftNone, 1, 0,
                                         true, farFaces, farReferences, nearFaces, nearReferences, temporaries);
    temporaries->Add(planeTag);
    if (err) Report(err, "QXPreTreatment", __LINE__);
    return err;
}

namespace {

// Whether a side's draft turns its faces at all.
bool Tapers(const DraftTreatment* part) { return part && std::fabs(part->angle) > kSmallAngle; }

// Whether a side's crown changes its faces at all.
bool Crowns(const CrownTreatment* part) { return part && std::fabs(part->value) > kSmallAngle; }

// One side's taper: the faces with their references, turned along the
// direction by the angle.
int TaperSide(const TAG_LIST& faces, const TAG_LIST& references, const tagGUnitVector& direction, double angle,
              const GM_FACE_taper_o_t& options) {
    std::vector<int> f, r;
    for (int i = 0; i < faces.Count() && i < references.Count(); ++i)
        if (faces[i] && references[i]) {
            f.push_back(faces[i]);
            r.push_back(references[i]);
        }
    if (f.empty()) return 0;
    GM_track_r_t tracking{};
    GM_TOPOL_local_r_t results{};
    int err = pf::FaceTaper(f, r, direction, angle, kTaperTolerance, options, &tracking, &results);
    pf::FreeTrack(&tracking);
    if (err) return err;
    return results.status == GM_replace_done ? 0 : results.status;
}

}  // namespace

int QXAddTreatmentDraft(int body, TAG_LIST* sideFaces, const ExtentProfilePlane* plane,
                        const ExtentProfileFrame* frame, bool reverse, const DraftTreatment* leading,
                        const DraftTreatment* trailing) {
    const GM_FACE_taper_o_t options = TreatmentTaperOptions();
    if (!sideFaces || sideFaces->ValidCount() == 0) return 0;
    // Without an angle on either side there is nothing to taper: the side
    // faces are not parted along the profile plane either, so the tool
    // stays the plain prism (pieces on one plane would stay apart).
    if (!Tapers(leading) && !Tapers(trailing)) return 0;
    Temporaries temporaries;
    TAG_LIST nearFaces, nearRefs, farFaces, farRefs;
    tagGUnitVector d{0, 0, 1};
    int err = QXPreTreatment(body, sideFaces, plane, frame, reverse, &d, &nearFaces, &nearRefs, &farFaces, &farRefs,
                             &temporaries.list);
    if (err) return err;
    tagGUnitVector minusD{0, 0, 0};
    NegateUnitVector(&minusD, d);
    const struct {
        const TAG_LIST& faces;
        const TAG_LIST& refs;
        const DraftTreatment* part;
    } sides[] = {{nearFaces, nearRefs, leading}, {farFaces, farRefs, trailing}};
    for (const auto& s : sides) {
        if (s.faces.ValidCount() == 0 || !Tapers(s.part)) continue;
        const tagGUnitVector& direction = s.part->directionCode == 5 ? d : minusD;
        err = TaperSide(s.faces, s.refs, direction, s.part->angle, options);
        if (err) return err;
    }
    for (const TAG_LIST* l : {&nearFaces, &farFaces})
        for (int f : Tags(*l))
            if (pf::IsEntity(f)) pf::TopolDeleteRedundant(f);
    return 0;
}

int QXAddTreatment(int body, TAG_LIST* sideFaces, ExtentProfilePlane* plane, int side, TreatmentValues* start,
                   TreatmentValues* end, ExtentProfileFrame* frame) {
    if (!body || !sideFaces || sideFaces->ValidCount() == 0 || !plane || !start || !end) return 0;
    const bool reverse = start->reverse || end->reverse;
    TreatmentValues* leading = side == 1 ? end : start;
    TreatmentValues* trailing = side == 1 ? start : end;
    int err = 0;
    if (leading->type == kTreatmentDraft || trailing->type == kTreatmentDraft) {
        // A side whose record is no draft stays as it is.
        const DraftTreatment none{};
        err = QXAddTreatmentDraft(body, sideFaces, plane, frame, reverse,
                                  leading->type == kTreatmentDraft ? &leading->draft : &none,
                                  trailing->type == kTreatmentDraft ? &trailing->draft : &none);
    } else if (leading->type == kTreatmentCrown || trailing->type == kTreatmentCrown) {
        err = QXAddTreatmentCrown(body, sideFaces, plane, frame, reverse, &leading->crown, &trailing->crown);
    } else {
        return 0;
    }
    if (err) {
        Report(err, "QXAddTreatment", __LINE__);
        return kFeTreatment;
    }
    return 0;
}

}  // namespace tbx

namespace tbx {

namespace {

constexpr int kCrownLabel = 2345678;
constexpr int kCrownFailed = 9999;
constexpr double kCrownTolerance = 1e-5;
constexpr double kCrownReach = 500.0;
constexpr double kOpposed = -1e-11;

double Dot(const tagGUnitVector& a, const tagGUnitVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Distance(const tagGPosition& a, const tagGPosition& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
tagGUnitVector Negated(const tagGUnitVector& u) { return tagGUnitVector{-u.x, -u.y, -u.z}; }

// The vertices of a face's edges, each once.
int FaceVertices(int face, std::vector<int>& vertices) {
    std::vector<int> edges;
    int err = pf::FaceAskEdges(face, edges);
    for (size_t i = 0; !err && i < edges.size(); ++i) {
        int v[2] = {0, 0};
        err = pf::EdgeAskVertices(edges[i], v);
        for (int t : v)
            if (t && std::find(vertices.begin(), vertices.end(), t) == vertices.end()) vertices.push_back(t);
    }
    return err;
}

// The version-8 sweep record of the crown sheet.
GM_swept_body_o_t CrownSweepOptions() {
    GM_swept_body_o_t o = pf::SweptBodyOptionsDefault();  // both laws empty
    o.alignment = GM_sweep_align_normal;
    o.path_token = GM_sweep_path_token;
    o.twist_token = GM_sweep_twist_token;
    o.mode = GM_sweep_mode_axis_path;
    o.tolerance = kCrownTolerance;
    o.flag_a = 0;
    o.flag_b = 1;
    o.end_scale = GM_sweep_end_scale_none;
    return o;
}

// The version-6 replace record over the edge and vertex data (empty when
// withData is false).
struct ReplaceData {
    std::vector<int> edges, curves, vertices;
    std::vector<GM_vector_t> positions;
    std::vector<double> edgeTolerances, vertexTolerances;
    GM_FACE_replace_surfs_o_t Options(bool withData) {
        GM_FACE_replace_surfs_o_t o{};
        o.o_t_version = 6;
        o.check_fa_fa = GM_check_fa_fa_yes_c;
        o.check_token = GM_replace_check_token;
        o.token_a = GM_replace_token_a;
        o.token_b = GM_replace_token_b;
        o.token_c = GM_replace_token_c;
        o.token_d = GM_replace_token_d;
        if (!withData) return o;
        edgeTolerances.assign(edges.size(), kCrownTolerance);
        vertexTolerances.assign(vertices.size(), kCrownTolerance);
        o.n_edges = static_cast<int>(edges.size());
        o.edges = edges.data();
        o.curves = curves.data();
        o.edge_tolerances = edgeTolerances.data();
        o.n_vertices = static_cast<int>(vertices.size());
        o.vertices = vertices.data();
        o.positions = positions.data();
        o.vertex_tolerances = vertexTolerances.data();
        return o;
    }
};

}  // namespace

int FindFaceEdgeAtPosition(int face, const tagGPosition& position, double tolerance, int excluded, int* edge) {
    *edge = 0;
    std::vector<GM_range_t> ranges;
    int err = pf::TopolRangeLocalVector(face, position, ranges);
    if (err) return err;
    std::vector<int> faceEdges;
    if ((err = pf::FaceAskEdges(face, faceEdges)) != 0) return err;
    for (const GM_range_t& r : ranges) {
        if (!(r.distance <= tolerance) || r.end[0].entity != face) continue;
        const int at = r.end[0].topology;
        int cls = 0;
        if (!at || pf::AskClass(at, &cls) != 0) continue;
        if (cls == GM_CLASS_edge) {
            if (at != excluded) *edge = at;
        } else if (cls == GM_CLASS_vertex) {
            std::vector<int> edges;
            if ((err = pf::VertexAskOrientedEdges(at, edges)) != 0) return err;
            for (int e : edges)
                if (e != excluded && std::find(faceEdges.begin(), faceEdges.end(), e) != faceEdges.end()) {
                    *edge = e;
                    break;
                }
        }
    }
    return *edge ? 0 : kCrownFailed;
}

int EvaluateEdgeCurve(int edge, const tagGPosition* position, int* curve, tagGUnitVector* tangent,
                      tagGPosition* point) {
    GM_interval_t interval{};
    bool sense = true;
    int err = pf::EdgeAskGeometry(edge, curve, &interval, &sense);
    if (err) return err;
    double t = 0.5 * (interval.value[0] + interval.value[1]);
    if (position && (err = pf::ProjectPointOnEdge(edge, *position, &t)) != 0) return err;
    tagGVector d{0, 0, 0};
    if ((err = pf::CurveEvalWithTangent(*curve, t, point, &d)) != 0) return err;
    *tangent = UnitVectorFromVector(d);
    return 0;
}

int GenerateEdgeDataForReplaceSurfs(int sideFace, int crownFace, bool sheet, const tagGPosition& position,
                                    TAG_LIST* edges, TAG_LIST* curves, TAG_LIST* vertices,
                                    std::vector<tagGPosition>& vertexPositions) {
    static const char* const kFn = "GenerateEdgeDataForReplaceSurfs";
    auto fail = [&](int err, int line) {
        Report(err, kFn, line);
        return err;
    };
    std::vector<int> sideEdges, crownEdges;
    int err = pf::FaceAskEdges(sideFace, sideEdges);
    if (!err) err = pf::FaceAskEdges(crownFace, crownEdges);
    if (err) return fail(err, __LINE__);
    if (sheet && sideEdges.size() != 4 && sideEdges.size() != 2) return fail(kCrownFailed, __LINE__);

    double tol = kCrownTolerance;
    std::vector<int> all;
    if ((err = FaceVertices(sideFace, all)) != 0 || (err = FaceVertices(crownFace, all)) != 0)
        return fail(err, __LINE__);
    for (int v : all) {
        double p = 0.0;
        if ((err = pf::VertexAskPrecision(v, &p)) != 0) return fail(err, __LINE__);
        tol = std::max(tol, p);
    }
    int e1 = 0, e2 = 0;
    if ((err = FindFaceEdgeAtPosition(sideFace, position, tol, 0, &e1)) != 0 ||
        (err = FindFaceEdgeAtPosition(crownFace, position, tol, 0, &e2)) != 0)
        return fail(err, __LINE__);
    int e3 = 0, e4 = 0, e5 = 0, e6 = 0, e7 = 0;
    int v[2] = {0, 0};
    if ((err = pf::EdgeAskVertices(e1, v)) != 0) return fail(err, __LINE__);
    if (v[0] && v[1]) {
        tagGPosition at[2]{};
        for (int k = 0; k < 2; ++k) {
            if ((err = pf::AskPointOfEntity(v[k], &at[k])) != 0) return fail(err, __LINE__);
            if (!vertices->Contains(v[k])) {
                vertices->Add(v[k]);
                vertexPositions.push_back(at[k]);
            }
        }
        if ((err = FindFaceEdgeAtPosition(sideFace, at[0], tol, e1, &e3)) != 0 ||
            (err = FindFaceEdgeAtPosition(sideFace, at[1], tol, e1, &e4)) != 0 ||
            (err = FindFaceEdgeAtPosition(crownFace, at[0], tol, e2, &e5)) != 0 ||
            (err = FindFaceEdgeAtPosition(crownFace, at[1], tol, e2, &e6)) != 0)
            return fail(err, __LINE__);
    }
    if (sheet)
        for (int e : crownEdges)
            if (e != e2 && e != e5 && e != e6) {
                e7 = e;
                break;
            }
    for (int e : sideEdges) {
        if (edges->Contains(e)) continue;
        if (sheet) {
            std::vector<int> faces;
            if ((err = pf::EdgeAskFaces(e, faces)) != 0) return fail(err, __LINE__);
            if (faces.size() != 1) continue;
        }
        const int counterpart = e == e1 ? e2 : e == e3 ? e5 : e == e4 ? e6 : sheet ? e7 : 0;
        if (!counterpart) continue;
        int curve = 0, other = 0;
        tagGUnitVector t1{}, t2{};
        tagGPosition middle{}, onOther{};
        if ((err = EvaluateEdgeCurve(e, nullptr, &curve, &t1, &middle)) != 0 ||
            (err = EvaluateEdgeCurve(counterpart, &middle, &other, &t2, &onOther)) != 0)
            return fail(err, __LINE__);
        if (Dot(t1, t2) < kOpposed) {
            int reversed = 0;
            if ((err = pf::CurveMakeReversed(other, &reversed)) != 0) return fail(err, __LINE__);
            other = reversed;
        }
        edges->Add(e);
        curves->Add(other);
    }
    return 0;
}

namespace {

// Where the crown profile sits on a chain: the edge, its side face, the
// position and whether that position lies inside the edge (else at a
// vertex).
int GetSuitableEdgeForCrownWire(const std::vector<int>& chain, const std::vector<int>& faces,
                                const std::vector<tagGPosition>& positions, int* edge, int* face,
                                tagGPosition* position, bool* onEdge) {
    auto isLine = [](int e, int* err) {
        int curve = 0, cls = 0;
        *err = pf::EdgeAskGeometry(e, false, &curve, &cls);
        return !*err && cls == GM_CLASS_line;
    };
    int err = 0;
    if (chain.size() == 1) {
        *edge = chain[0];
        *face = faces[0];
        if (isLine(chain[0], &err)) {
            *position = positions[0];
            *onEdge = true;
            return 0;
        }
        if (err) return err;
        int v[2] = {0, 0};
        if ((err = pf::EdgeAskVertices(chain[0], v)) != 0) return err;
        if (v[0]) {
            *onEdge = false;
            return pf::AskPointOfEntity(v[0], position);
        }
        *position = positions[0];
        *onEdge = true;
        return 0;
    }
    for (size_t i = 0; i < chain.size(); ++i) {
        if (isLine(chain[i], &err)) {
            *edge = chain[i];
            *face = faces[i];
            *position = positions[i];
            *onEdge = true;
            return 0;
        }
        if (err) return err;
    }
    for (size_t i = 0; i + 1 < chain.size(); ++i) {
        int a[2] = {0, 0}, b[2] = {0, 0};
        if ((err = pf::EdgeAskVertices(chain[i], a)) != 0 || (err = pf::EdgeAskVertices(chain[i + 1], b)) != 0)
            return err;
        int common = 0;
        for (int x : a)
            if (x && (x == b[0] || x == b[1])) common = x;
        if (!common) continue;
        tagGUnitVector ta{}, tb{};
        if ((err = pf::EdgeTangentAtVertex(chain[i], common, &ta)) != 0 ||
            (err = pf::EdgeTangentAtVertex(chain[i + 1], common, &tb)) != 0)
            return err;
        if (pf::AreVectorsParallel(ta, tb)) {
            *edge = chain[i];
            *face = faces[i];
            *onEdge = false;
            return pf::AskPointOfEntity(common, position);
        }
    }
    *edge = chain[0];
    *face = faces[0];
    *onEdge = false;
    int v[2] = {0, 0};
    if ((err = pf::EdgeAskVertices(chain[0], v)) != 0) return err;
    if (!v[0]) {
        *position = positions[0];
        *onEdge = true;
        return 0;
    }
    return pf::AskPointOfEntity(v[0], position);
}

// The next chain of connected wire edges from the candidates (moved out of
// them), in order along the chain, with the side face under each edge's
// middle and that middle.
int GetConnectedEdgesAndItsSideFaces(std::vector<int>& chain, std::vector<tagGPosition>& positions, int body,
                                     const TAG_LIST& sideFaces, TAG_LIST* candidates, std::vector<int>& faces) {
    static const char* const kFn = "GetConnectedEdgesAndItsSideFaces";
    chain.clear();
    positions.clear();
    faces.clear();
    candidates->Purge();
    if (candidates->Count() == 0) return 0;
    const int first = (*candidates)[0];
    candidates->Remove(first);
    candidates->Purge();
    TAG_LIST forward, backward;
    pf::ChainConnectedEdges(first, true, candidates, &forward);
    pf::ChainConnectedEdges(first, false, candidates, &backward);
    for (int i = backward.Count() - 1; i >= 0; --i)
        if (backward[i]) chain.push_back(backward[i]);
    chain.push_back(first);
    for (int i = 0; i < forward.Count(); ++i)
        if (forward[i]) chain.push_back(forward[i]);
    for (int e : chain) {
        double mid[3] = {0, 0, 0};
        int err = pf::EdgeMidPoint(e, mid);
        int face = 0;
        const tagGPosition at{mid[0], mid[1], mid[2]};
        if (!err) err = FindFaceAtPosition(body, sideFaces, at, &face, nullptr);
        if (!err && !face) err = kCrownFailed;
        if (err) {
            Report(err, kFn, __LINE__);
            return err;
        }
        faces.push_back(face);
        positions.push_back(at);
    }
    return 0;
}

// One chain's crown: a crown profile across the side face at the chosen
// place, swept along the chain into a sheet whose faces give the side faces
// their new surfaces.
int CreateCrown(int body, const std::vector<int>& chain, const std::vector<int>& faces,
                const std::vector<tagGPosition>& positions, const CrownTreatment& crown, bool orientation,
                const tagGUnitVector& w) {
    static const char* const kFn = "CreateCrown";
    auto fail = [&](int err, int line) {
        Report(err, kFn, line);
        return err;
    };
    if (chain.empty() || faces.empty() || positions.empty()) return 0;
    int bodyType = 0;
    int err = pf::BodyAskType(body, &bodyType);
    if (err) return fail(err, __LINE__);
    const bool sheetTool = bodyType == GM_BODY_type_sheet;

    int edge = 0, face = 0;
    tagGPosition p{};
    bool onEdge = false;
    if ((err = GetSuitableEdgeForCrownWire(chain, faces, positions, &edge, &face, &p, &onEdge)) != 0) {
        Report(err, "GetSuitableEdgeForCrownWire", __LINE__);
        edge = chain[0];
        face = faces[0];
        p = positions[0];
        onEdge = true;
    }
    tagGUnitVector normal{};
    if ((err = pf::EvaluateFaceAtPosition(face, &p, nullptr, nullptr, &normal)) != 0) return fail(err, __LINE__);

    // the span of the side face along the direction through P
    int lineTag = 0;
    if ((err = pf::LineCreate(p, w, &lineTag)) != 0) return fail(err, __LINE__);
    pf::TempEntity line(lineTag);
    std::vector<GM_intersection_t> hits;
    if ((err = pf::FaceIntersectCurve(face, lineTag, GM_interval_t{{0.0, kCrownReach}}, hits)) != 0)
        return fail(err, __LINE__);
    if (hits.size() != 2) return fail(kCrownFailed, __LINE__);
    const double width = hits[1].parameter[0] - hits[0].parameter[0];
    const tagGPosition r{hits[1].vector.coord[0], hits[1].vector.coord[1], hits[1].vector.coord[2]};

    const bool along = (crown.sideCode == 5) == orientation;
    const tagGUnitVector crownNormal = along ? normal : Negated(normal);
    int curve = 0;
    GM_interval_t interval{};
    if (pf::MakeCrownSurface(p, crownNormal, w, r, width, crown.sideCode, crown.secondCode,
                             (crown.kind & kCrownRadius) != 0, crown.value, (crown.kind & kCrownTakeoff) != 0,
                             crown.secondValue, &curve, &interval) < 0)
        return fail(kCrownFailed, __LINE__);
    pf::TempEntity crownCurve(curve);
    int profileTag = 0;
    if ((err = pf::CurveMakeWireBody(curve, interval, &profileTag)) != 0) return fail(err, __LINE__);
    pf::TempEntity profile(profileTag);

    // the path along the chain, and where the sweep starts
    GM_EDGE_make_wire_body_o_t wireOptions{};
    wireOptions.o_t_version = 1;
    wireOptions.allow_disjoint = 0;
    wireOptions.allow_general = 1;
    wireOptions.tolerance = kCrownTolerance;
    int pathTag = 0;
    GM_TOPOL_track_r_t pathTracking{};
    err = pf::EdgeMakeWireBody(chain, wireOptions, &pathTag, &pathTracking);
    pf::TempEntity path(pathTag);
    int pathEdge = 0;
    for (int i = 0; !err && i < pathTracking.n_track_records; ++i) {
        const GM_TOPOL_track_t& t = pathTracking.track_records[i];
        if (t.track != GM_TRACK_created || t.n_product_topols < 1) continue;
        for (int k = 0; k < t.n_original_topols; ++k)
            if (t.original_topols[k] == edge) pathEdge = t.product_topols[0];
    }
    pf::FreeTopolTrack(&pathTracking);
    if (err) return fail(err, __LINE__);
    if (!pathEdge) return fail(kCrownFailed, __LINE__);
    int start = 0, splitOff = 0;
    if (onEdge) {
        // Along a straight path edge the crown is the same everywhere: the
        // profile moves to the edge's vertex where the sweep can start (the
        // path's own end, or any vertex of a closed path), and the edge stays
        // whole, so that one swept face runs along it.
        int v[2] = {0, 0}, end1 = 0, end2 = 0;
        bool open = false;
        if ((err = pf::EdgeAskVertices(pathEdge, v)) != 0 || (err = pf::WireIsOpen(pathTag, &open, &end1, &end2)) != 0)
            return fail(err, __LINE__);
        for (int k = 0; k < 2 && !start && v[0] && v[1]; ++k)
            if (!open || v[k] == end1 || v[k] == end2) start = v[k];
        if (start) {
            tagGPosition at{};
            if ((err = pf::AskPointOfEntity(start, &at)) != 0 ||
                (err = pf::BodyTranslate(profileTag, tagGVector{at.x - p.x, at.y - p.y, at.z - p.z})) != 0)
                return fail(err, __LINE__);
        }
    }
    if (onEdge && !start) {
        int pointTag = 0;
        if ((err = pf::PointCreate(p, &pointTag)) != 0) return fail(err, __LINE__);
        pf::TempEntity point(pointTag);
        if ((err = pf::EdgeImprintPoint(pathEdge, pointTag, &start, &splitOff)) != 0) return fail(err, __LINE__);
    } else {
        int v[2] = {0, 0};
        if ((err = pf::EdgeAskVertices(pathEdge, v)) != 0) return fail(err, __LINE__);
        tagGPosition first{};
        if ((err = pf::AskPointOfEntity(v[0], &first)) != 0) return fail(err, __LINE__);
        start = Distance(first, p) <= kCrownTolerance ? v[0] : v[1];
    }

    // the crown sheet
    GM_swept_body_r_t swept{};
    err = pf::BodyMakeSwept(profileTag, pathTag, start, CrownSweepOptions(), &swept);
    pf::TempEntity sheet(swept.body);
    struct SweptRecord {
        GM_swept_body_r_t* r;
        ~SweptRecord() { pf::SweptBodyResultFree(r); }
    } sweptOwner{&swept};
    if (err) return fail(err, __LINE__);
    if (swept.status != GM_sweep_status_done && swept.status != 0) return fail(swept.status, __LINE__);
    if (onEdge && splitOff) {
        // the two faces swept from the halves of the imprinted edge merge again
        int a = 0, b = 0;
        for (int i = 0; i < swept.tracking.n_entries; ++i) {
            const GM_track_entry_t& t = swept.tracking.entries[i];
            if (t.track != GM_track_created || t.n_products < 1 || t.n_originals < 1) continue;
            if (t.originals[0] == pathEdge) a = t.products[0];
            if (t.originals[0] == splitOff) b = t.products[0];
        }
        std::vector<int> common;
        if (a && b && pf::FaceFindEdgesCommon(a, b, common) == 0)
            for (int e : common)
                if (pf::IsEntity(e)) pf::TopolDeleteRedundant(e);
    }
    std::vector<int> crownFaces;
    if ((err = pf::BodyAskFaces(swept.body, crownFaces)) != 0) return fail(err, __LINE__);
    if (crownFaces.size() == 1 && faces.size() == 1) {
        // one open sheet face over one side face: their lone edges go
        for (int f : {crownFaces[0], faces[0]}) {
            std::vector<int> edges;
            if (pf::FaceAskEdges(f, edges) != 0 || edges.size() == 2) break;
            for (int e : edges) {
                std::vector<int> of;
                if (pf::EdgeAskFaces(e, of) == 0 && of.size() == 1) pf::TopolDeleteRedundant(e);
            }
            if (pf::FaceAskEdges(f, edges) != 0 || edges.size() != 2) break;
        }
    }
    TAG_LIST crownList;
    for (int f : crownFaces) crownList.Add(f);

    // each side face onto the crown face over it
    std::vector<int> surfaces(faces.size(), 0);
    std::vector<char> senses(faces.size(), 1);
    TAG_LIST dataEdges, dataCurves, dataVertices;
    std::vector<tagGPosition> dataPositions;
    for (size_t i = 0; i < faces.size(); ++i) {
        tagGUnitVector n1{}, n2{};
        int crownFace = 0, s2 = 1;
        if ((err = pf::EvaluateFaceAtPosition(faces[i], &positions[i], nullptr, nullptr, &n1)) != 0)
            return fail(err, __LINE__);
        if ((err = FindFaceAtPosition(swept.body, crownList, positions[i], &crownFace, nullptr)) != 0)
            return fail(err, __LINE__);
        if (!crownFace) return fail(kCrownFailed, __LINE__);
        if ((err = pf::EvaluateFaceAtPosition(crownFace, &positions[i], &surfaces[i], nullptr, &n2, &s2)) != 0)
            return fail(err, __LINE__);
        // Both normals are the faces' own: the side face runs along the
        // crown surface when it faces the way the crown face does and that
        // face runs along its surface.
        senses[i] = static_cast<char>((Dot(n1, n2) < kOpposed) ? s2 != 1 : s2 == 1);
        if ((err = GenerateEdgeDataForReplaceSurfs(faces[i], crownFace, sheetTool, positions[i], &dataEdges,
                                                   &dataCurves, &dataVertices, dataPositions)) != 0)
            return err;
    }
    ReplaceData data;
    data.edges = Tags(dataEdges);
    data.curves = Tags(dataCurves);
    data.vertices = Tags(dataVertices);
    for (const tagGPosition& q : dataPositions) data.positions.push_back(GM_vector_t{{q.x, q.y, q.z}});

    int partition = 0;
    if ((err = pf::AskPartition(body, &partition)) != 0) return fail(err, __LINE__);
    pf::PartitionMark mark;
    if ((err = mark.Make(partition)) != 0) return fail(err, __LINE__);
    GM_track_r_t tracking{};
    GM_replace_r_t results{};
    // The edges and vertices go with the faces from the first attempt, for
    // solid tools too: with them the replacement is exact and in place,
    // the mitres where crowned sides meet come from the crown sheet, and
    // the sides stay one face each. Without them the kernel regrows each
    // face in turn and leaves the mitres as pieces of the neighbouring
    // crowns, which costs a boolean per face. A solid tool whose exact
    // replacement fails tries that regrowing once from the mark.
    GM_FACE_replace_surfs_o_t options = data.Options(true);
    err = pf::FaceReplaceSurfs3(faces, surfaces, senses, kCrownTolerance, options, &tracking, &results);
    pf::FreeTrack(&tracking);
    if (!err && results.status == GM_replace_done) return 0;
    if (!sheetTool) {
        if ((err = mark.Goto()) != 0) return fail(err, __LINE__);
        options = data.Options(false);
        results = GM_replace_r_t{};
        err = pf::FaceReplaceSurfs3(faces, surfaces, senses, kCrownTolerance, options, &tracking, &results);
        pf::FreeTrack(&tracking);
    }
    if (!err && (results.status == GM_replace_done || results.status == 0)) return 0;
    return fail(err ? err : results.status, __LINE__);
}

}  // namespace

int QXAddTreatmentCrown(int body, TAG_LIST* sideFaces, const ExtentProfilePlane* plane,
                        const ExtentProfileFrame* frame, bool reverse, const CrownTreatment* leading,
                        const CrownTreatment* trailing) {
    static const char* const kFn = "QXAddTreatmentCrown";
    auto fail = [&](int err, int line) {
        Report(err, kFn, line);
        return err;
    };
    if (!sideFaces || sideFaces->ValidCount() == 0 || !frame) return 0;
    int bodyType = 0;
    int err = pf::BodyAskType(body, &bodyType);
    if (err) return fail(err, __LINE__);

    int wire = leading->wireBody ? leading->wireBody : trailing->wireBody;
    const int override = leading->overrideBody ? leading->overrideBody : trailing->overrideBody;
    if (override) wire = override;
    bool open = false;
    if (wire && (err = pf::WireIsOpen(wire, &open, nullptr, nullptr)) != 0) return fail(err, __LINE__);

    // An open profile's side faces merge where they can first.
    if (open && bodyType != GM_BODY_type_sheet && !override) {
        for (int f : Tags(*sideFaces))
            if ((err = pf::SetLabel(f, kCrownLabel)) != 0) return fail(err, __LINE__);
        if ((err = pf::TopolDeleteRedundant(body)) != 0) return fail(err, __LINE__);
        std::vector<int> labelled;
        if ((err = pf::AskLabelledEntities(body, kCrownLabel, labelled)) != 0) return fail(err, __LINE__);
        sideFaces->Clear();
        for (int f : labelled) sideFaces->Add(f);
        pf::AskLabelledEntity(body, kCrownLabel);
    }
    // Without a crown value on either side the side faces are not parted
    // along the profile plane: nothing would crown the pieces.
    if (!Crowns(leading) && !Crowns(trailing)) return 0;

    bool orientation = true;
    int face = 0;
    tagGUnitVector n{0, 0, 0};
    if ((err = FindFaceAtPosition(body, *sideFaces, frame->start, &face, &n)) != 0) return fail(err, __LINE__);
    if (face) {
        // A closed profile is read against its loops oriented one way (see
        // QXPreTreatment): the face at the start looks away from the tool.
        const tagGUnitVector u = UnitVectorFromVector(McCrossProduct(Vec(plane->normal), Vec(frame->tangent)));
        if (!open || McAngleBetween(Vec(n), Vec(u)) > kHalfPi) orientation = false;
    }
    if (reverse) orientation = !orientation;

    std::vector<int> wireEdges;
    if (wire && (err = pf::BodyAskEdges(wire, wireEdges)) != 0) return fail(err, __LINE__);

    Temporaries temporaries;
    TAG_LIST nearFaces, nearRefs, farFaces, farRefs;
    tagGUnitVector d{0, 0, 1};
    if ((err = QXPreTreatment(body, sideFaces, plane, frame, reverse, &d, &nearFaces, &nearRefs, &farFaces, &farRefs,
                              &temporaries.list)) != 0)
        return err;

    const struct {
        const TAG_LIST& faces;
        const CrownTreatment* part;
        bool orientation;
        tagGUnitVector direction;
    } sides[] = {{nearFaces, leading, orientation, plane->normal},
                 {farFaces, trailing, !orientation, Negated(plane->normal)}};
    for (const auto& s : sides) {
        if (s.faces.ValidCount() == 0 || !Crowns(s.part)) continue;
        TAG_LIST candidates;
        for (int e : wireEdges) candidates.Add(e);
        std::vector<int> chain, faces;
        std::vector<tagGPosition> positions;
        while (candidates.ValidCount() > 0) {
            const int before = candidates.ValidCount();
            if ((err = GetConnectedEdgesAndItsSideFaces(chain, positions, body, s.faces, &candidates, faces)) != 0)
                return fail(err, __LINE__);
            if (chain.empty() || faces.empty()) break;
            if ((err = CreateCrown(body, chain, faces, positions, *s.part, s.orientation, s.direction)) != 0)
                return fail(err, __LINE__);
            if (candidates.ValidCount() >= before) break;
        }
    }
    for (const TAG_LIST* l : {&nearFaces, &farFaces})
        for (int f : Tags(*l))
            if (pf::IsEntity(f)) pf::TopolDeleteRedundant(f);
    return 0;
}

}  // namespace tbx
