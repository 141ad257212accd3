// The sweep of one profile along a path wire: profile and path preparation,
// the start vertex and the path's orientation, the kernel's option record by
// the feature's version and type, the face map of the result and its names.
#include "sweep/SweepAlongWire.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "frame/ComServer.h"
#include "frame/FrameReport.h"
#include "frame/GeometryQueries.h"
#include "frame/MarkAttribute.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "loft/LoftFaceMaps.h"
#include "loft/LoftSurfaceNaming.h"
#include "loft/LoftWires.h"
#include "loft/SweepPathPoints.h"
#include "sweep/SweepStart.h"

using namespace tb::frame;

namespace sweep {
namespace {

constexpr int kFailure = 3;
constexpr const char* kSource = "Jmbsweep";
constexpr const char* kFunction = "JMSweepAlongWire";

constexpr int kCapCode = 3;
// The tracked sweep's record.
constexpr int kTrackedRecordVersion = 6;
constexpr int kLawMagnitudeKind = 1;
// The debug flag that journals the sweep's inputs and result.
constexpr int kJournalFlag = 5;

bool inF(int type) { return type == 21 || type == 22 || type == 43; }
bool inT(int type) { return type == 47 || type == 106; }

GM_sweep_law_t emptyLaw() {
    GM_sweep_law_t law{};
    law.kind = GM_sweep_law_none;
    law.member_c = kLawMagnitudeKind;
    law.knot_type = GM_sweep_law_knots_uniform;
    return law;
}

// A linear law between the two path vertices with their two values.
void setLinearLaw(GM_sweep_law_t& law, GM_tag_t* vertices, double* values) {
    law.kind = GM_sweep_law_linear;
    law.n_values = 2;
    law.vertices = vertices;
    law.values = values;
}

// Owns a map until it is handed out.
struct MapHolder {
    tagJMFaceToEdgeMap* map = nullptr;
    ~MapHolder() { JMDeleteFaceToEdgeMap(&map); }
};

struct TrackedResult {
    GM_BODY_make_swept_body_2_r_t r{};
    ~TrackedResult() { pf::SweptBody2ResultFree(&r); }
};

// 0 when the kernel swept the body; the statuses the callers map come back
// as they are, any other becomes the generic failure (the body deleted).
int acceptedStatus(int status, int body) {
    switch (status) {
    case GM_sweep_status_done:
        return 0;
    case GM_sweep_status_bad_profile:
    case GM_sweep_status_bad_path:
    case GM_sweep_status_bad_law:
    case GM_sweep_status_self_intersect:
    case GM_sweep_status_not_closed:
    case GM_sweep_status_build_failed:
    case GM_sweep_status_bad_options:
        pf::DeleteIfAlive(body);
        return status;
    default:
        pf::DeleteIfAlive(body);
        return kFailure;
    }
}

struct SweptResult {
    GM_swept_body_r_t r{};
    ~SweptResult() { pf::SweptBodyResultFree(&r); }
};

// Whether the cap lies on the profile face: the ends of its edges within 1e-5.
bool liesOnFace(int cap, int face) {
    std::vector<int> edges;
    if (pf::AskTopolOfClass(cap, GM_CLASS_edge, edges) || edges.empty()) return false;
    for (int e : edges) {
        GM_vector_t ends[2];
        if (pf::EdgeAskGeometry(e, false, nullptr, nullptr, ends, nullptr, nullptr)) return false;
        for (const GM_vector_t& end : ends) {
            bool found = false;
            double d = 0;
            const tagGPosition p = McMakePosition(end.coord[0], end.coord[1], end.coord[2]);
            if (pf::TopolRangeVector(face, p, &found, &d) || !found || d > 1e-5) return false;
        }
    }
    return true;
}

// A face and a point inside it.
struct FacePoint {
    int face;
    tagGPosition point;
};

std::vector<FacePoint> facePoints(int body) {
    std::vector<FacePoint> out;
    std::vector<int> faces;
    if (pf::BodyAskFaces(body, faces)) return out;
    for (int f : faces) {
        double p[3];
        if (pf::FaceMidPoint(f, p) == GM_ERR_OK) out.push_back(FacePoint{f, McMakePosition(p[0], p[1], p[2])});
    }
    return out;
}

// The kernel's merge keeps one face's tag and attributes; the face that
// absorbed another is given the other's mark, found by a point of it.
void markMergedFaces(int body, const std::vector<FacePoint>& before) {
    constexpr double kOnFace = 1e-6;
    std::vector<int> faces;
    if (pf::BodyAskFaces(body, faces)) return;
    for (const FacePoint& fp : before) {
        if (std::find(faces.begin(), faces.end(), fp.face) != faces.end()) continue;
        for (int f : faces) {
            bool found = false;
            double d = 0;
            if (pf::TopolRangeVector(f, fp.point, &found, &d) == GM_ERR_OK && found && d <= kOnFace) {
                JMSetMarkAttribute(f, fp.face);
                break;
            }
        }
    }
}

// Whether the profile's plane has a finite origin and a normal with a
// direction: the start vertex and the path's orientation are measured from it.
bool PlaneIsUsable(const SweepProfilePlane& plane) {
    constexpr double kShortestNormal = 1e-12;
    const tagGPosition& o = plane.origin;
    const tagGUnitVector& n = plane.normal;
    for (double c : {o.x, o.y, o.z, n.x, n.y, n.z})
        if (!std::isfinite(c)) return false;
    return std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z) > kShortestNormal;
}

// The path's edges in walk order from the start vertex (the path is one
// chain, oriented from there).
std::vector<int> PathWalk(int start, const std::vector<int>& edges) {
    std::vector<int> walk;
    std::vector<bool> used(edges.size(), false);
    int at = start;
    for (size_t n = 0; n < edges.size(); ++n) {
        bool stepped = false;
        for (size_t i = 0; i < edges.size() && !stepped; ++i) {
            int v[2] = {0, 0};
            if (used[i] || pf::EdgeAskVertices(edges[i], v) || (v[0] != at && v[1] != at)) continue;
            used[i] = true;
            walk.push_back(edges[i]);
            at = v[0] == at ? v[1] : v[0];
            stepped = true;
        }
        if (!stepped) break;
    }
    return walk;
}

// The walk position (from 1) of the path edge a side face runs along: the
// edge nearest a point inside the face; 0 when none is found.
int PathPositionOf(int face, const std::vector<int>& walk) {
    double p[3];
    if (pf::FaceMidPoint(face, p) != GM_ERR_OK) return 0;
    const tagGPosition point = McMakePosition(p[0], p[1], p[2]);
    int best = 0;
    double nearest = 0;
    for (size_t i = 0; i < walk.size(); ++i) {
        bool found = false;
        double d = 0;
        if (pf::TopolRangeVector(walk[i], point, &found, &d) != GM_ERR_OK || !found) continue;
        if (!best || d < nearest) {
            best = static_cast<int>(i) + 1;
            nearest = d;
        }
    }
    return best;
}

// The profile edges each side face of the map was swept from, in map order.
std::vector<std::pair<int, std::vector<int>>> SideSources(const tagJMFaceToEdgeMap& map) {
    std::vector<std::pair<int, std::vector<int>>> sides;
    for (int i = 0; i < map.count; ++i) {
        const int face = map.faces[i];
        if (!face || map.startCaps.Contains(face) || map.endCaps.Contains(face)) continue;
        auto it = std::find_if(sides.begin(), sides.end(), [&](const auto& s) { return s.first == face; });
        if (it == sides.end()) it = sides.insert(sides.end(), {face, {}});
        for (int k = 0; k < map.edgeCounts[i]; ++k)
            if (std::find(it->second.begin(), it->second.end(), map.edges[i][k]) == it->second.end())
                it->second.push_back(map.edges[i][k]);
    }
    for (auto& s : sides) std::sort(s.second.begin(), s.second.end());
    return sides;
}

// Names a side face from its profile edges and the path edge it runs
// along (that edge's id, or its walk position when it has none): a profile
// edge swept along several path edges gives one face per path edge, each
// with a name of its own.
HRESULT NameSideAlongPath(IUnknown* feature, int face, const std::vector<int>& sources, int along,
                          int namingContext) {
    int featureId = 0;
    ComPtr<IUnknown> domain;
    if (FAILED(pf::GetFeatureId(feature, &featureId)) || FAILED(pf::GetFeatureDomain(feature, domain.ReleaseAndGetAddressOf())) ||
        !domain)
        return E_FAIL;
    TokenList tokens, ids;
    for (int source : sources) {
        constexpr int kIdRoom = 15;
        int local[kIdRoom];
        int n = 0;
        if (pf::AskNameIds(source, local, kIdRoom, &n) < 0) return E_FAIL;
        for (int k = 0; k < std::min(n, kIdRoom); ++k) ids.AddTail(local[k]);
        int token = 0;
        if (JMAttributeHasTokenAttribute(source, &token, nullptr) == 0) tokens.AddTail(token);
    }
    tokens.AddTail(along);
    pf::RemoveNames(face, 1);
    return JMCreateUnknownEntityPath(domain.Get(), face, featureId, namingContext, &tokens, &ids);
}

// Names the swept faces: the side faces from their profile edges, the caps
// as top and bottom caps; side faces that share their profile edges with
// another side face are named apart by their path edge.
HRESULT NameSweptFaces(IUnknown* feature, tagJMFaceToEdgeMap* map, bool capped, int start,
                       const std::vector<int>& pathEdges, int namingContext) {
    const auto sides = SideSources(*map);
    std::vector<std::pair<int, const std::vector<int>*>> apart;
    for (const auto& s : sides)
        if (std::count_if(sides.begin(), sides.end(), [&](const auto& o) { return o.second == s.second; }) > 1)
            apart.emplace_back(s.first, &s.second);
    // the shared ones are left out of the common naming
    const std::vector<int> faces(map->faces, map->faces + map->count);
    for (int i = 0; i < map->count; ++i)
        if (std::any_of(apart.begin(), apart.end(), [&](const auto& a) { return a.first == faces[i]; }))
            map->faces[i] = 0;
    const HRESULT named = JMMonikerTableAttributeSecondarySolidSweepMerged(
        feature, map, capped ? kCapCode : 0, capped ? &map->startCaps : nullptr, capped ? kCapCode : 0,
        capped ? &map->endCaps : nullptr, namingContext);
    std::copy(faces.begin(), faces.end(), map->faces);
    if (FAILED(named) || apart.empty()) return named;
    const std::vector<int> walk = PathWalk(start, pathEdges);
    for (const auto& [face, sources] : apart) {
        // The path edge's own id (its sketch element's key) tells the face
        // apart, so that its name does not change when an element is
        // inserted before it; its walk position where it has none.
        const int position = PathPositionOf(face, walk);
        int along = position;
        if (position > 0) {
            int id = 0;
            if (pf::AskFirstNameId(walk[static_cast<size_t>(position - 1)], &id) >= 0 && id > 0) along = id;
        }
        if (FAILED(NameSideAlongPath(feature, face, *sources, along, namingContext))) return E_FAIL;
    }
    return S_OK;
}

}  // namespace

SweepSettings SweepSettingsFor(unsigned version, int type) {
    SweepSettings s;
    s.tracked = (version > 18 && (inF(type) || inT(type))) || (version > 3 && type == 88);
    s.refit = (version >= 13 && inF(type)) || (version >= 11 && type == 43) || (version >= 17 && inT(type)) ||
              (version >= 1 && type == 109);
    s.refitTolerance = version >= 23 && inF(type) ? 1e-5 : 1e-8;
    auto set = [&](int mode, double tol, bool f1, bool f2) {
        s.mode = mode;
        s.tolerance = tol;
        s.flag1 = f1;
        s.flag2 = f2;
    };
    if (inF(type) && version < 3) set(GM_sweep_mode_plain, 1e-5, false, false);
    else if (inT(type) && version < 17) set(GM_sweep_mode_plain, 1e-5, false, false);
    else if (inF(type) && version <= 5) set(GM_sweep_mode_helical_path, 1e-6, true, false);
    else if (inF(type) && version == 6) set(GM_sweep_mode_transition, 1e-6, true, true);
    else if (inF(type)) set(GM_sweep_mode_axis_path, 1e-6, true, true);
    else if (inT(type)) set(GM_sweep_mode_axis_path, 1e-6, true, true);
    else if (type == 109) set(GM_sweep_mode_helical_path, 1e-6, true, false);
    else set(GM_sweep_mode_plain, 1e-5, false, false);
    return s;
}

namespace {

// One tracking record as the face map reads it: face products and the
// entities they were swept from.
struct FaceTrack {
    const int* sources;
    int nSources;
    const int* products;
    int nProducts;
};

HRESULT buildFaceMap(const std::vector<FaceTrack>& tracks, int profileFace, tagJMFaceToEdgeMap** out, int splitCaps) {
    *out = nullptr;
    struct Entry {
        int face;
        std::vector<int> edges;
    };
    std::vector<Entry> entries;
    TAG_LIST startCaps, endCaps;
    for (const FaceTrack& t : tracks) {
        if (t.nSources <= 0) return E_FAIL;
        bool edges = false, faces = false;
        for (int k = 0; k < t.nSources; ++k) {
            if (pf::IsOfClass(t.sources[k], GM_CLASS_edge)) edges = true;
            else if (pf::IsOfClass(t.sources[k], GM_CLASS_face)) faces = true;
            else return E_FAIL;
        }
        if (edges) {
            if (faces) return E_FAIL;
            for (int p = 0; p < t.nProducts; ++p)
                entries.push_back(Entry{t.products[p], std::vector<int>(t.sources, t.sources + t.nSources)});
        } else {
            for (int p = 0; p < t.nProducts; ++p) {
                const int onto = profileFace ? profileFace : t.sources[0];
                const bool start =
                    splitCaps && (CheckFaceVertexTangency(t.products[p], onto) || liesOnFace(t.products[p], onto));
                (start ? startCaps : endCaps).Add(t.products[p]);
            }
        }
    }
    auto* map = new (std::nothrow) tagJMFaceToEdgeMap;
    if (!map) return E_OUTOFMEMORY;
    const size_t n = entries.size();
    map->faces = new (std::nothrow) int[n + 1]();
    map->edgeCounts = new (std::nothrow) int[n + 1]();
    map->edges = new (std::nothrow) int*[n + 1]();
    if (!map->faces || !map->edgeCounts || !map->edges) {
        JMDeleteFaceToEdgeMap(&map);
        return E_OUTOFMEMORY;
    }
    for (size_t i = 0; i < n; ++i) {
        map->edges[i] = new (std::nothrow) int[entries[i].edges.size() + 1]();
        if (!map->edges[i]) {
            JMDeleteFaceToEdgeMap(&map);
            return E_OUTOFMEMORY;
        }
        map->count = static_cast<int>(i) + 1;
        map->faces[i] = entries[i].face;
        map->edgeCounts[i] = static_cast<int>(entries[i].edges.size());
        std::copy(entries[i].edges.begin(), entries[i].edges.end(), map->edges[i]);
    }
    map->startCaps = std::move(startCaps);
    map->endCaps = std::move(endCaps);
    *out = map;
    return S_OK;
}


}  // namespace

HRESULT BuildSweepFaceMap(const GM_track_r_t& tracking, int profileFace, tagJMFaceToEdgeMap** out, int splitCaps) {
    std::vector<FaceTrack> tracks;
    for (int i = 0; i < tracking.n_entries; ++i) {
        const GM_track_entry_t& t = tracking.entries[i];
        if (t.cls != GM_CLASS_face) continue;  // lateral edges of vertices
        tracks.push_back(FaceTrack{t.originals, t.n_originals, t.products, t.n_products});
    }
    return buildFaceMap(tracks, profileFace, out, splitCaps);
}

HRESULT BuildSweepFaceMap(int nTracks, const GM_BODY_tracking_t* tracking, int profileFace, tagJMFaceToEdgeMap** out,
                          int splitCaps) {
    std::vector<FaceTrack> tracks;
    for (int i = 0; i < nTracks; ++i) {
        const GM_BODY_tracking_t& t = tracking[i];
        if (t.track == GM_LOFT_track_edge) continue;  // lateral edges of profile vertices
        tracks.push_back(FaceTrack{t.sources, t.n_sources, t.products, t.n_products});
    }
    return buildFaceMap(tracks, profileFace, out, splitCaps);
}

HRESULT RemapFaceMapAfterMerge(int body, tagJMFaceToEdgeMap* map) {
    if (!map) return E_FAIL;
    std::vector<int> faces;
    if (pf::BodyAskFaces(body, faces)) return E_FAIL;
    for (int face : faces) {
        TAG_LIST marks;
        if (JMCollectMarkAttributes(face, &marks)) return E_FAIL;
        // a face that kept its own tag and merged nothing keeps its entries
        if (marks.Count() == 0 || (marks.Count() == 1 && marks[0] == face)) continue;
        for (int k = 0; k < marks.Count(); ++k) {
            const int former = marks[k];
            if (former == face) continue;
            for (int i = 0; i < map->count; ++i)
                if (map->faces[i] == former) map->faces[i] = face;
            for (TAG_LIST* caps : {&map->startCaps, &map->endCaps})
                if (caps->Contains(former)) {
                    caps->Remove(former);
                    caps->Add(face);
                }
        }
    }
    return S_OK;
}

}  // namespace sweep

using namespace sweep;

extern "C" int JMSweepAlongWire(IUnknown* domain, int featureId, int namingContext, int* profile,
                                const SweepProfilePlane* profilePlane, int path, int, int, IUnknown* feature,
                                unsigned char nameResult, int alignment, int* outBody, tagJMFaceToEdgeMap** outFaceMap,
                                unsigned version, int featureType, int, int, int, const tagGUnitVector* direction,
                                const double* endScale, const double* endTwist, const int* sweepToken3,
                                const int* sweepToken4) {
    if (!pf::EntryCheck("JMSweepAlongWire").Entities({profile ? *profile : 0, path})) return GM_ERR_bad_argument;
    if (outFaceMap) *outFaceMap = nullptr;
    if (!profile || !outBody) return kFailure;
    if (profilePlane && !PlaneIsUsable(*profilePlane)) return kFailure;
    const SweepSettings s = SweepSettingsFor(version, featureType);
    const bool f = inF(featureType), t = inT(featureType);

    // the profile
    if (s.refit) {
        double tolerance = s.refitTolerance;
        if (int err = loft::QX_SHEET_fit_geometry_new1(profile, domain, featureId, &tolerance)) return err;
    } else if (int err = pf::SheetFitGeometry(*profile)) {
        return err;
    }

    // the path
    std::vector<int> edges, pathVertices;
    if (int err = pf::BodyAskEdges(path, edges)) return err;
    if (int err = EnsureVertexOnRingPath(path, static_cast<int>(edges.size()), edges.data(), *profile, profilePlane))
        return err;
    if (int err = pf::BodyAskEdges(path, edges)) return err;
    if (int err = pf::AskTopolOfClass(path, GM_CLASS_vertex, pathVertices)) return err;

    // the start vertex
    int start = 0;
    bool imprinted = false;
    const int n = static_cast<int>(edges.size());
    if (version > 18 && (f || t)) {
        if (int err = JMGetSweepPathSectionCommonPoint(path, *profile, profilePlane, 0, &start, &imprinted, nullptr)) {
            pf::ReportKernelError(err, "JMGetSweepPathSectionCommonPoint", kSource, __LINE__, kFunction);
            return err;
        }
    } else if ((version >= 2 && f) || (version >= 1 && featureType == 109) || (version >= 17 && t)) {
        int r = 0;
        int p = path;
        if (profilePlane) {
            const bool a = !((version >= 10 && f) || (version >= 17 && t));
            const bool b = version >= 12 && version <= 16 && f;
            const bool c = (version >= 14 && f) || (version >= 17 && t);
            r = JMGetSweepStartVertexWithPlane(&p, n, *profile, edges.data(), *profilePlane, a, b, c, &imprinted,
                                               &start);
        } else {
            r = JMGetSweepStartVertexWithoutPlane(&p, *profile, &start, version, featureType, &imprinted);
        }
        if (r < 0) return kFailure;
        if (!start && FindPathVertexNearestBody(path, *profile, &start) < 0) return kFailure;
    } else if (profilePlane) {
        if (int err = JMGetPathVertexNearestProfile(n, edges.data(), *profilePlane, &start)) return err;
    } else if (FindPathVertexNearestBody(path, *profile, &start) < 0) {
        return kFailure;
    }
    if (!start) {
        if (n != 1) return kFailure;
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(edges[0], v)) return err;
        start = v[0] ? v[0] : v[1];
        if (!start) return kFailure;
    }

    // the path runs away from the start vertex
    if (int err = OrientPathFromVertex(path, start, *profile, profilePlane)) return err;
    int open = 0, end1 = 0, end2 = 0;
    if (int err = JMOpenWire(path, &open, &end1, &end2)) return err;

    // the kernel's options
    GM_swept_body_o_t o{};
    o.o_t_version = 8;
    o.alignment = alignment;
    o.path_token = GM_sweep_path_token;
    o.twist_token = GM_sweep_twist_token;
    o.twist = emptyLaw();
    o.scale = emptyLaw();
    o.mode = s.mode;
    o.tolerance = s.tolerance;
    o.flag_a = s.flag1;
    o.flag_b = s.flag2;
    o.end_scale = GM_sweep_end_scale_none;
    int pathVertex = start;
    if (version > 17 && (f || t) && std::find(pathVertices.begin(), pathVertices.end(), start) == pathVertices.end()) {
        o.n_path_vertices = 1;
        o.path_vertices = &pathVertex;
    }
    std::vector<int> profileFaces;
    pf::AskTopolOfClass(*profile, GM_CLASS_face, profileFaces);
    const int profileFace = profileFaces.empty() ? 0 : profileFaces[0];
    MapHolder map;
    int body = 0;
    const bool journal = pf::DebugFlag(kJournalFlag);
    if (s.tracked) {
        // the tracked sweep: its own record, the lateral faces and caps
        // tracked to the profile's edges and face
        GM_BODY_sweep_o6_t t{};
        GM_tag_t lawVertices[2] = {0, 0};
        double scaleValues[2] = {1.0, 1.0};
        double twistValues[2] = {0.0, 0.0};
        t.o_t_version = kTrackedRecordVersion;
        t.alignment = o.alignment;
        t.path_kind = o.path_token;
        t.twist = sweepToken3 ? *sweepToken3 : o.twist_token;
        t.n_path_vertices = o.n_path_vertices;
        t.path_vertices = o.path_vertices;
        t.twist_law = o.twist;
        t.scale_law = o.scale;
        t.output_kind = o.end_scale;
        t.tolerance = o.tolerance;
        t.simplify = o.flag_a;
        t.repair = o.flag_b;
        if (direction && !McUnitVectorIsNull(*direction)) {
            t.have_direction = 1;
            t.direction = GM_vector_t{{direction->x, direction->y, direction->z}};
        }
        t.scale = sweepToken4 ? *sweepToken4 : GM_SWEEP2_scale_token;
        t.update = GM_SWEEP2_update_token;
        t.profile_law = GM_SWEEP2_profile_law_token;
        // Scale and twist laws, linear from the start vertex to the path's
        // other end, only under the process-wide scale-and-twist flag; an
        // end value of exactly 0.0 leaves its law empty.
        if (SweepWithScaleAndTwist()) {
            // a ring path has no other end: the law runs round to the start
            const int other = start == end1 ? end2 : end1;
            lawVertices[0] = start;
            lawVertices[1] = other ? other : start;
            if (endScale && *endScale != 0.0) {
                scaleValues[1] = *endScale;
                setLinearLaw(t.scale_law, lawVertices, scaleValues);
            }
            if (endTwist && *endTwist != 0.0) {
                twistValues[1] = *endTwist;
                setLinearLaw(t.twist_law, lawVertices, twistValues);
            }
        }
        if (journal) pf::JournalSweepInputs(*profile, path, start, 0, &o, "");
        TrackedResult result;
        const int err = pf::BodyMakeSwept2(1, profile, path, &start, t, &result.r);
        if (journal) {
            // the tracked result in the plain record's terms
            GM_swept_body_r_t seen{};
            seen.status = result.r.status;
            seen.body = result.r.body;
            pf::JournalSweepResult(err, &seen, "");
        }
        if (err) return err;
        if (result.r.body) pf::DebugCheckBody(result.r.body, "sweepnaked");
        if (int st = acceptedStatus(result.r.status, result.r.body)) return st;
        body = result.r.body;
        if (FAILED(BuildSweepFaceMap(result.r.n_tracks, result.r.tracks, profileFace, &map.map, 1))) {
            pf::DeleteIfAlive(body);
            return kFailure;
        }
    } else {
        if (journal) pf::JournalSweepInputs(*profile, path, start, 0, &o, "");
        SweptResult result;
        const int err = pf::BodyMakeSwept(*profile, path, start, o, &result.r);
        if (journal) pf::JournalSweepResult(err, &result.r, "");
        if (err) return err;
        if (result.r.body) pf::DebugCheckBody(result.r.body, "sweepnaked");
        if (int st = acceptedStatus(result.r.status, result.r.body)) return st;
        body = result.r.body;
        if (FAILED(BuildSweepFaceMap(result.r.tracking, profileFace, &map.map, 1))) {
            pf::DeleteIfAlive(body);
            return kFailure;
        }
    }
    pf::TempEntity owned(body);

    JMMarkBodyFaces(body);
    if (!((featureType == 43 && version >= 10) || (featureType == 109 && version >= 1))) {
        const std::vector<FacePoint> before = facePoints(body);
        if (int err = pf::TopolDeleteRedundant(body)) {
            pf::ReportKernelError(err, "GM_TOPOL_delete_redundant", kSource, __LINE__, kFunction);
            JMDeleteAllMarkAttributes(body);
            return err;
        }
        markMergedFaces(body, before);
    }
    const HRESULT remapped = RemapFaceMapAfterMerge(body, map.map);
    JMDeleteAllMarkAttributes(body);
    if (FAILED(remapped)) return kFailure;

    if (nameResult == 1) {
        if ((featureType == 43 && version >= 11) || (featureType == 109 && version >= 1)) {
            // the swept surface's edges named from the path
            std::vector<int> pathEdges;
            if (int err = pf::BodyAskEdges(path, pathEdges)) return err;
            QX_PROFILE_CVS pathRecord{static_cast<int>(pathEdges.size()), pathEdges.data(), 1, 0, 0, 0};
            if (FAILED(JMCreateMonikerAttributeForLoftSweptSurface(feature, domain, featureId, body, map.map, 1,
                                                                   &pathRecord, 1, version, featureType, nullptr)))
                return kFailure;
        }
        std::vector<int> pathEdges;
        if (int err = pf::BodyAskEdges(path, pathEdges)) return err;
        if (FAILED(NameSweptFaces(feature, map.map, open != 0, start, pathEdges, namingContext))) return kFailure;
    }
    *outBody = owned.Release();
    if (outFaceMap) *outFaceMap = std::exchange(map.map, nullptr);
    return GM_ERR_OK;
}
