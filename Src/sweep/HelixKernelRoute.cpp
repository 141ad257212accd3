// The kernel helical route of the helix body: the kernel's helical curve
// through a profile point, along which the kernel sweeps the profile; or,
// for each profile edge, the kernel's helical surface, made a sheet and
// sewn with the two caps grown from the surfaces' end curves.
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <gmkernel/gm_helix.h>

#include "frame/Platform.h"
#include "sweep/Helix.h"

namespace tb::helix {
namespace {

// KernelHelixRoute turns the caller's dimensions into turns, radial change per turn and a
// tolerance, packs them into a KernelHelix and runs Sweep or Surfaces on it. Sweep gives the
// kernel one path and names the faces from the tracking it returns; Surfaces names side faces and
// caps while they are separate bodies and then sews them. Scope guards hold the helper curves,
// wires and sheets, so the order of declaring guards and clearing lists decides what is deleted.
constexpr double kTiny = 1e-11;
constexpr double kEuler = 2.71828;
constexpr double kSweepTolerance = 1e-4;
constexpr double kSamePoint = 1e-6;
constexpr int kDebugJournal = 5;
constexpr double kWireTolerance = 1e-6;

// Counts from construction, so the place where an instance is declared decides what is timed. The
// cast drops fractions: 1.9 ms reads as 1.
struct Millis {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    long long Elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    }
};

double Distance(const tagGPosition& a, const tagGPosition& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// KernelHelixRoute fills this by position, so the field order must match that initializer. The
// struct frees nothing it points to, and times must not be null because both sub-routes write
// through it.
struct KernelHelix {
    IUnknown* domain;
    int featureId;
    int namingBody;
    int profile;
    GM_axis1_t axis;
    int hand;
    GM_interval_t turns;
    double pitch, spiral, tolerance;
    const char* name;
    std::vector<int> edges;
    KernelHelixTimes* times;

    int Sweep(int* outBody);
    int Surfaces(int* outBody);
};

// The sweep sub-route: the profile swept by the kernel along the helix
// through the first end of its first edge.
int KernelHelix::Sweep(int* outBody) {
    const Millis curveWatch;
    std::vector<tagGPosition> ends;
    if (int err = pf::EdgeVertexPoints(edges.front(), ends)) return err;
    if (ends.empty()) return kHelixGeneric;
    int point = 0;
    if (int err = pf::PointCreate(ends.front(), &point)) return err;
    pf::TempEntity pointHolder(point);
    int curve = 0;
    if (int err = pf::PointMakeHelicalCurve(point, axis, hand, turns, pitch, spiral, tolerance, &curve)) return err;
    pf::TempEntity curveHolder(curve);
    GM_interval_t interval{};
    if (int err = pf::CurveAskInterval(curve, &interval)) return err;
    GM_CURVE_make_wire_body_o_t wireOptions{};
    wireOptions.o_t_version = 1;
    wireOptions.tolerance = kWireTolerance;
    wireOptions.allow_disjoint = 0;
    wireOptions.allow_general = 1;
    wireOptions.check = 0;
    wireOptions.want_edges = 0;
    int path = 0;
    if (int err = pf::CurvesMakeWireBody({curve}, {interval}, wireOptions, &path)) return err;
    pf::TempEntity pathHolder(path);
    times->curve = curveWatch.Elapsed();
    pf::DebugCheckBody(path, "gmkhelixpath.kxt");

    // The helix end at the profile point (compared by position).
    std::vector<int> vertices;
    if (int err = pf::AskTopolOfClass(path, GM_CLASS_vertex, vertices)) return err;
    int startVertex = 0;
    // At most the first two vertices are tried, and the first match ends the search. Without a
    // vertex within kSamePoint of the profile point the sweep has no start, and the route stops.
    for (std::size_t k = 0; k < vertices.size() && k < 2 && !startVertex; ++k) {
        tagGPosition at{};
        if (int err = pf::AskPointOfEntity(vertices[k], &at)) return err;
        if (Distance(at, ends.front()) <= kSamePoint) startVertex = vertices[k];
    }
    if (!startVertex) return kHelixValidation;

    if (int err = pf::SheetFitGeometry(profile)) return err;
    GM_swept_body_o_t record = pf::SweptBodyOptionsDefault();
    record.mode = GM_sweep_mode_helical_path;
    record.tolerance = tolerance;
    record.end_scale = GM_sweep_end_scale_none;
    const bool journal = pf::DebugFlag(kDebugJournal);
    if (journal) pf::JournalSweepInputs(profile, path, startVertex, 0, &record, name);
    GM_swept_body_r_t result{};
    // Frees the kernel's result on each return below. The final return reads result.tracking
    // before this destructor runs.
    struct Free {
        GM_swept_body_r_t* r;
        ~Free() { pf::SweptBodyResultFree(r); }
    } freeResult{&result};
    const Millis solidWatch;
    const int err = pf::KernelBodyMakeSwept(profile, path, startVertex, record, &result);
    times->solid = solidWatch.Elapsed();
    if (journal) pf::JournalSweepResult(err, &result, name);
    if (err) return err;
    pf::DebugCheckBody(result.body, "helixbody.kxt");
    if (result.status != GM_sweep_status_done) {
        // These three statuses reach the caller unchanged, so it can tell the causes apart; any
        // other unfinished status becomes kHelixGeneric.
        if (result.status == GM_sweep_status_bad_law || result.status == GM_sweep_status_self_intersect ||
            result.status == GM_sweep_status_not_closed)
            return result.status;
        return kHelixGeneric;
    }
    *outBody = result.body;
    // One side face per edge plus two caps: 4 edges must give 6 faces. outBody is already set, so
    // KernelHelixRoute deletes the body if this check or the naming fails.
    if (pf::BodyFaceCount(result.body) != static_cast<int>(edges.size()) + 2) return kHelixValidation;
    return NameHelixSweptFaces(domain, featureId, namingBody, edges, result.tracking, true);
}

// The surface sub-route: one helical sheet per profile edge, the caps from
// their end curves, sewn into the body.
int KernelHelix::Surfaces(int* outBody) {
    if (pf::DebugFlag(kDebugJournal)) {
        const std::string again = pf::FeatureDebugName(domain, featureId);
        pf::JournalHelixInputs(profile, edges, axis, hand, turns, pitch, spiral, tolerance, again.c_str());
    }
    // Each sheet sees one edge only: the whole profile is tested against
    // itself a turn on before any is made.
    bool overlap = false;
    if (int err = pf::ProfileTurnsOverlap(profile, axis, turns, pitch, spiral, tolerance, &overlap)) return err;
    if (overlap) return GM_sweep_status_self_intersect;
    std::vector<int> tops, bottoms, sheets;
    // Deletes whatever the three lists still hold on each exit; a tag is kept only by taking it
    // off its list. The lists are declared first and so outlive this guard.
    struct Holder {
        std::vector<int>* lists[3];
        ~Holder() {
            for (std::vector<int>* l : lists)
                for (int t : *l) pf::DeleteIfAlive(t);
        }
    } holder{{&tops, &bottoms, &sheets}};
    const Millis solidWatch;
    int counter = 0;
    for (int edge : edges) {
        int curve = 0;
        GM_interval_t interval{};
        bool sense = true;
        if (int err = pf::EdgeAskGeometry(edge, &curve, &interval, &sense)) return err;
        int surface = 0;
        if (int err = pf::CurveMakeHelicalSurf(curve, interval, axis, hand, turns, pitch, spiral, tolerance, &surface))
            return err;
        pf::TempEntity surfaceHolder(surface);
        GM_uvbox_t box{};
        if (int err = pf::SurfAskUvbox(surface, &box)) return err;
        // The curves at the two v limits bound the caps: param[1] feeds the top, param[3] the
        // bottom. v is a plain copy of a limit, so the exact comparison works.
        for (const double v : {box.param[1], box.param[3]}) {
            int iso = 0;
            if (int err = pf::SurfMakeCurveVIsoparam(surface, v, &iso)) return err;
            (v == box.param[1] ? tops : bottoms).push_back(iso);
        }
        int sheet = 0;
        if (int err = pf::SurfMakeSheetBody(surface, box, &sheet)) return err;
        sheets.push_back(sheet);
        pf::DebugCheckBody(sheet, ("hel_bod_" + std::to_string(counter++)).c_str());
        std::vector<int> faces;
        if (int err = pf::BodyAskFaces(sheet, faces)) return err;
        if (faces.size() != 1) return kHelixGeneric;
        // Named now, while the sheet still belongs to one known edge; the sew takes only a list of
        // bodies and no edges.
        if (FAILED(pf::NameSideFace(domain, edge, faces.front(), featureId, namingBody))) return kHelixGeneric;
    }
    int top = 0, bottom = 0;
    // On failure the guard still holds the curves and deletes them; on success the list is emptied
    // so that they stay with the cap. The cap joins sheets, to be deleted if a later step fails.
    if (int status = MakeHelixCapBody(&top, domain, featureId, namingBody, tops, true)) return status;
    tops.clear();
    sheets.push_back(top);
    if (int status = MakeHelixCapBody(&bottom, domain, featureId, namingBody, bottoms, false)) return status;
    bottoms.clear();
    sheets.push_back(bottom);

    // caps first, then the sheets
    std::vector<int> all{top, bottom};
    // The caps were pushed last, so end() - 2 leaves them out and no body is listed twice: with 4
    // edges, sheets holds 6 tags and all becomes top, bottom and 4 sides.
    all.insert(all.end(), sheets.begin(), sheets.end() - 2);
    const bool journal = pf::DebugFlag(kDebugJournal);
    if (journal) pf::JournalHelixCurve(all, tolerance, name);
    int sewn = 0;
    const int err = pf::SewBodies(all, tolerance, &sewn);
    if (journal) pf::JournalHelixSew(err, name);
    times->solid = solidWatch.Elapsed();
    if (err) return err;
    if (!sewn) return kHelixGeneric;
    // the sew consumed the other bodies
    sheets.clear();
    *outBody = sewn;
    return 0;
}

}  // namespace

// Grows a one-face body by imprinting the end curves in turn on a minimum body. The holder owns it
// until the face is named; on failure outBody stays 0.
int MakeHelixCapBody(int* outBody, IUnknown* domain, int featureId, int namingBody, const std::vector<int>& curves,
                     bool top) {
    *outBody = 0;
    int body = 0;
    if (int err = pf::MinimumBodyCreate(&body)) return err;
    pf::TempEntity holder(body);
    std::vector<int> vertices;
    // Taken before the imprints, so the deletion below is given only the starting vertices and not
    // those the curves add.
    if (int err = pf::BodyAskVertices(body, vertices)) return err;
    int counter = 0;
    for (int curve : curves) {
        GM_interval_t interval{};
        if (int err = pf::CurveAskInterval(curve, &interval)) return err;
        const int edge = pf::ImprintCurveOnBody(body, curve, interval, true);
        pf::DebugCheckBody(body, ((top ? "hel_top_" : "hel_bottom_") + std::to_string(counter++)).c_str());
        if (!edge) return kHelixGeneric;
    }
    for (int v : vertices) pf::VertexDeleteAcorn(v);
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(body, faces)) return err;
    if (faces.size() != 1) return kHelixGeneric;
    const HRESULT named = top ? pf::NameTopCap(domain, faces.front(), featureId, namingBody)
                              : pf::NameBottomCap(domain, faces.front(), featureId, namingBody);
    if (FAILED(named)) return kHelixGeneric;
    *outBody = holder.Release();
    return 0;
}

// The profile must have one face and at least one edge. tolerance is set before the sub-route
// runs, so the caller has it even if that fails.
int KernelHelixRoute(IUnknown* domain, int featureId, int namingBody, int profile, const tagGPosition& axisStart,
                     const tagGUnitVector& d, double length, double pitch, double pitchIncrement, double taper,
                     bool rightHanded, double accuracy, const char* name, int* outBody, double* tolerance,
                     KernelHelixTimes* times) {
    *outBody = 0;
    const int hand = rightHanded ? GM_HELIX_hand_right : GM_HELIX_hand_left;
    const bool sweep = pf::NamedOption("VORNAK_HELIX_SWEEP") != 0;
    std::vector<int> faces, edges;
    if (int err = pf::AskTopolOfClass(profile, GM_CLASS_face, faces)) return err;
    if (faces.size() != 1) return kHelixGeneric;
    if (int err = pf::AskTopolOfClass(profile, GM_CLASS_edge, edges)) return err;
    if (edges.empty()) return kHelixGeneric;
    const double turns = length / pitch;
    // One turn advances by pitch along the axis, so the radius changes by pitch * tan(taper) per
    // turn, taper in radians: pitch 10 and taper 0.1 give about 1.003.
    const double spiral = std::fabs(taper) > kTiny ? pitch * std::tan(taper) : 0.0;
    double radius = 0.0;
    if (int status = HelixProfileMaxRadius(profile, &radius, &axisStart, &d)) return status;
    // The tolerance falls with the cube of this count: pitch 10 and n = 10 give 10 / (1000 *
    // 2.71828), about 0.0037, and doubling n divides it by 8.
    const double n = HelixPointCount(radius, pitch, pitchIncrement, length, -taper, accuracy);
    *tolerance = pitch / (n * n * n * kEuler);
    // Replaces the value above for the sweep. An accuracy above 1 counts double: 0.5 gives 5e-5, 1
    // gives 1e-4 and 2 gives 4e-4.
    if (sweep) *tolerance = kSweepTolerance * accuracy * (accuracy > 1.0 ? 2.0 : 1.0);

    KernelHelix route{domain,
                      featureId,
                      namingBody,
                      profile,
                      GM_axis1_t{{{axisStart.x, axisStart.y, axisStart.z}}, {{d.x, d.y, d.z}}},
                      hand,
                      GM_interval_t{{0.0, turns}},
                      pitch,
                      spiral,
                      *tolerance,
                      name,
                      edges,
                      times};
    const int status = sweep ? route.Sweep(outBody) : route.Surfaces(outBody);
    // Sweep sets outBody before its last checks, so a failure can arrive with a body; deleting it
    // here keeps failure and a returned body apart.
    if (status != 0 && *outBody) {
        pf::DeleteIfAlive(*outBody);
        *outBody = 0;
    }
    return status;
}

}  // namespace tb::helix
