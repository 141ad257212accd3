// The helix body: a planar profile sheet turned about an axis while it
// advances along it, with an optional growth of the pitch per turn and a
// taper. The default route sweeps the profile along the straight axis with a
// twist law (and a scale law for the taper); the faces are named top cap,
// bottom cap and one side face per profile edge.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "sweep/Helix.h"

namespace tb::helix {
namespace {

const char* const kSource = "Jmbhelix";
const char* const kFunction = "JMCreateHelixBody";
constexpr double kPi = 3.14159265358979323846;
constexpr double kTiny = 1e-11;
// Just under one, so that a helix of exactly one turn still counts as a full turn when its
// computed number of turns is rounded down a little.
constexpr double kOneTurn = 0.99999999999;
constexpr int kDebugTiming = 5;
// These three limits split the behaviour by version: 0 and 1 take the skinning route, 2 runs the
// self-intersection test on the default route, 3 does not, and 4 upwards also removes redundant
// topology after the sweep.
constexpr int kOwnRouteBelow = 2;
constexpr int kSelfTestBelow = 3;
constexpr int kTidyAbove = 3;

struct V {
    double x, y, z;
};
V Sub(const tagGPosition& a, const tagGPosition& b) { return V{a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Norm(V a) { return std::sqrt(Dot(a, a)); }
V Cross(V a, V b) { return V{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }

// Milliseconds of a stopwatch that may never have run.
struct Watch {
    std::chrono::steady_clock::time_point start{};
    long long ms = 0;
    void Start() { start = std::chrono::steady_clock::now(); }
    void Stop() {
        ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }
};

bool IsProfileEdge(const std::vector<int>& edges, int e) { return std::find(edges.begin(), edges.end(), e) != edges.end(); }

}  // namespace

int NameHelixSweptFaces(IUnknown* domain, int featureId, int namingBody, const std::vector<int>& profileEdges,
                   const GM_track_r_t& tracking, bool simple) {
    int status = 0;
    for (int i = 0; i < tracking.n_entries; ++i) {
        const GM_track_entry_t& t = tracking.entries[i];
        // Ends the whole pass, not just this record. Names already given stay, and the status is
        // still 0 because an earlier failure would have returned.
        if (simple && (t.n_products != 1 || t.n_originals != 2)) break;
        std::vector<int> tops, bottoms, edges, sides;
        for (int k = 0; k < t.n_originals; ++k) {
            int cls = 0;
            if (const int err = pf::AskClass(t.originals[k], &cls)) {
                pf::ReportKernelError(err, "GM_ENTITY_ask_class", kSource, __LINE__, kFunction);
                return status;
            }
            if (cls == GM_CLASS_face) {
                // An original that is a face stands for the profile itself, so its products are
                // caps. The tangency check sorts them into top and bottom; products that are no
                // longer entities are skipped.
                for (int j = 0; j < t.n_products; ++j) {
                    if (!pf::IsEntity(t.products[j])) continue;
                    (::CheckFaceVertexTangency(t.products[j], t.originals[k]) ? tops : bottoms)
                        .push_back(t.products[j]);
                }
            } else if (cls == GM_CLASS_edge && IsProfileEdge(profileEdges, t.originals[k])) {
                edges.push_back(t.originals[k]);
                // Products are collected per record, not per edge. A record with two profile edges
                // therefore lists its products twice, and the naming loop below pairs every edge
                // with every one of them.
                for (int j = 0; j < t.n_products; ++j)
                    if (pf::IsEntity(t.products[j])) sides.push_back(t.products[j]);
            }
        }
        if (simple && tops.empty() && bottoms.empty() && edges.empty()) return kHelixValidation;
        // Within a record naming goes on after a failure, so as many faces as possible get their
        // names. The status becomes 3 at the first failure and ends the pass once the record is
        // done.
        for (int f : tops)
            if (FAILED(pf::NameTopCap(domain, f, featureId, namingBody)) && !status) status = kHelixGeneric;
        for (int f : bottoms)
            if (FAILED(pf::NameBottomCap(domain, f, featureId, namingBody)) && !status) status = kHelixGeneric;
        for (int e : edges)
            for (int f : sides)
                if (FAILED(pf::NameSideFace(domain, e, f, featureId, namingBody)) && !status) status = kHelixGeneric;
        if (status) return status;
    }
    return status;
}

namespace {

// Diagonal of the box of an entity.
double BoxDiagonal(int entity) {
    // A failed box query gives 0, which the tolerance step in Run treats like a very small
    // profile.
    tagGPosition lo{}, hi{};
    if (pf::TopolFindBox(entity, &lo, &hi) != GM_ERR_OK) return 0.0;
    return Norm(Sub(hi, lo));
}

// The inputs and working state of one default-route build. After Run the caller reads back
// tolerance and the two watches, which Run changes.
struct DefaultRoute {
    IUnknown* domain;
    int featureId;
    unsigned version;
    int namingBody;
    int profile;
    tagGPosition start;
    double length;
    V d;
    double pitch, increment, taper;
    bool right;
    double accuracy;
    int* outSelfIntersects;
    const char* name;
    double tolerance = 1e-5;
    Watch curve, solid;

    int Run(int* outBody);
};

int DefaultRoute::Run(int* outBody) {
    std::vector<int> faces, edges;
    if (int err = pf::AskTopolOfClass(profile, GM_CLASS_face, faces)) return err;
    if (int err = pf::AskTopolOfClass(profile, GM_CLASS_edge, edges)) return err;
    // The expected face count, the twist and the naming all rest on a sheet with one face, so
    // anything else ends with status 3.
    if (faces.size() != 1 || edges.empty()) return kHelixGeneric;

    // Tolerance: finer for a tiny profile, divided by the accuracy factor.
    const double e = BoxDiagonal(edges.front());
    // With a diagonal of 5e-5 one division is enough: 1e-5 becomes 1e-6, and ten times that is
    // below the diagonal. A diagonal of 0 could never stop the loop, which is why it also ends at
    // 1e-300; the floor below then lifts the value to 1e-7.
    if (e < 1e-4)
        while (10.0 * tolerance > e && tolerance > 1e-300) tolerance /= 10.0;
    // An accuracy of 4 turns 1e-5 into 2.5e-6. Zero or a negative factor leaves the tolerance
    // alone, and a large factor cannot push it below 1e-7.
    if (accuracy > 0.0) tolerance /= accuracy;
    tolerance = std::max(tolerance, 1e-7);

    // With a growing pitch the advance after N turns is pitch N + increment N^2 / 2, and this is
    // the root where it equals the length. Pitch 2, increment 1 and length 6 give (sqrt(4 + 12) -
    // 2) / 1 = 2 turns. A tiny increment takes the plain quotient, as the formula would divide by
    // it.
    const double turns = std::fabs(increment) <= kTiny
                             ? length / pitch
                             : (std::sqrt(pitch * pitch + 2.0 * increment * length) - pitch) / increment;

    // Reference point of the profile off the axis: its centre, else the
    // first edge end off the axis.
    tagGPosition c{};
    if (int err = pf::TopolCentreOfGravity(edges, &c)) return err;
    auto axial = [&](const tagGPosition& p) { return Dot(Sub(p, start), d); };
    auto radius = [&](const tagGPosition& p) {
        const V v = Sub(p, start);
        const double t = Dot(v, d);
        return Norm(V{v.x - t * d.x, v.y - t * d.y, v.z - t * d.z});
    };
    tagGPosition q = c;
    double r = radius(c);
    // A profile centred on the axis has its centre there, which gives no radius to turn or scale.
    // The first edge end off the axis takes its place; edges whose ends cannot be read are passed
    // over.
    if (r <= kTiny) {
        for (int edge : edges) {
            std::vector<tagGPosition> ends;
            if (pf::EdgeVertexPoints(edge, ends) != GM_ERR_OK) continue;
            for (const tagGPosition& p : ends)
                if (radius(p) > kTiny) {
                    q = p;
                    r = radius(p);
                    break;
                }
            if (r > kTiny) break;
        }
    }
    // Every point on the axis: nothing turns about it (a taper would divide
    // by the radius).
    if (r <= kTiny) return kHelixGeneric;
    // The taper carries the reference point to this radius at the far end:
    // through the axis, or out of the model box, there is no helix.
    const double endRadius = r + length * std::tan(taper);
    // For r = 10 and a taper of -0.1, a length of 50 leaves a radius of about 4.98, while a length
    // of 100 gives about -0.03 and is refused.
    if (!std::isfinite(endRadius) || !(endRadius > kTiny) || endRadius > GM_SIZE_BOX) return kHelixGeneric;

    // Path: the axis from the foot of the reference point over the length.
    curve.Start();
    // The path starts level with the reference point rather than at axisStart, so a profile lying
    // further along the axis is swept from where it is.
    const double t0 = axial(q);
    const tagGPosition from{start.x + t0 * d.x, start.y + t0 * d.y, start.z + t0 * d.z};
    int line = 0;
    GM_interval_t interval{{0.0, length}};
    if (int err = pf::LineCreate(from, tagGUnitVector{d.x, d.y, d.z}, &line)) return err;
    int path = 0;
    const int pathErr = pf::CurveMakeWireBody(line, interval, &path);
    if (pathErr) {
        // No wire body exists yet to own the line, so it is deleted here. After success the guard
        // holds the wire body.
        pf::Delete(line);
        return pathErr;
    }
    pf::TempEntity pathHolder(path);
    curve.Stop();
    pf::DebugCheckBody(path, "Path_Body.KXT");
    std::vector<int> pathVertices;
    if (int err = pf::BodyAskVertices(path, pathVertices)) return err;
    if (pathVertices.size() != 2) return kHelixGeneric;
    tagGPosition v0{}, v1{};
    if (int err = pf::AskPointOfEntity(pathVertices[0], &v0)) return err;
    if (int err = pf::AskPointOfEntity(pathVertices[1], &v1)) return err;
    // The order in which the vertices come back is not relied on. The one lying behind along d is
    // the start, and the scale law below needs the same flag to find the far end.
    const bool reversed = Dot(Sub(v1, v0), d) <= 0.0;
    const int startVertex = reversed ? pathVertices[1] : pathVertices[0];
    pf::DebugCheckBody(profile, "Profile_Body.KXT");

    // Does one turn touch the next?
    if (version < kSelfTestBelow && turns > kOneTurn) {
        const tagGUnitVector axis{d.x, d.y, d.z};
        if (std::fabs(increment) <= kTiny) {
            *outSelfIntersects = IsHelixSelfIntersecting(profile, &axis, pitch, taper, 2);
        } else {
            // With a changing pitch the spacing is smallest near one of the two ends, so both are
            // tested. Pitch 2, increment 1 and 2 turns test shifts of 3 and 4. The last argument
            // only tells the debug bodies apart.
            const int first = IsHelixSelfIntersecting(profile, &axis, pitch + increment, taper, 3);
            const int last = IsHelixSelfIntersecting(profile, &axis, turns * increment + pitch, taper, 4);
            *outSelfIntersects = (first || last) ? 1 : 0;
        }
    }

    // Twist law: the turn angle against the axial progress.
    double controls[3], angles[2];
    int orders[2] = {3, 3};
    // Read as the ordinates 0, c1, c2 of a quadratic Bezier curve, these give the share of the
    // length covered against the share of the angle turned. A constant pitch gives 0.5 and 1.
    // Pitch 2, increment 1, length 6 and 2 turns give 1/3 and 1; halfway through the angle the
    // share is 5/12, which is the 2.5 that the first turn advances.
    const double c1 = turns * pitch / (2.0 * length), c2 = turns * (turns * increment + 2.0 * pitch) / (2.0 * length);
    if (right) {
        controls[0] = 0.0, controls[1] = c1, controls[2] = c2;
        angles[0] = 0.0, angles[1] = 2.0 * kPi * turns;
    } else {
        // The left-handed law is the mirror image: the angles still ascend but end at 0, so the
        // controls are reversed to keep zero progress at angle 0 and the full length at -2 pi
        // turns.
        controls[0] = c2, controls[1] = c1, controls[2] = 0.0;
        angles[0] = -2.0 * kPi * turns, angles[1] = 0.0;
    }
    GM_swept_body_o_t record = pf::SweptBodyOptionsDefault();
    record.twist.kind = GM_sweep_law_twist;
    record.twist.member_a = 2;
    record.twist.member_b = 3;
    record.twist.member_c = 1;
    // The record keeps pointers to these local arrays, as it does to the scale arrays below, so
    // they must live until BodyMakeSwept has returned.
    record.twist.controls = controls;
    record.twist.n_angles = 2;
    record.twist.orders = orders;
    record.twist.angles = angles;
    int scaleVertices[2] = {pathVertices[0], pathVertices[1]};
    double scaleValues[2] = {1.0, 1.0};
    if (std::fabs(taper) >= kTiny) {
        // The ratio of end radius to start radius: r = 10, length 50 and taper 0.1 give about
        // 1.50. It belongs to the far vertex, which has index 0 when the path vertices came back
        // reversed; the start keeps 1.
        const double s = (r + length * std::tan(taper)) / r;
        scaleValues[reversed ? 0 : 1] = s;
        record.scale.kind = GM_sweep_law_linear;
        record.scale.n_values = 2;
        record.scale.vertices = scaleVertices;
        record.scale.values = scaleValues;
        record.end_scale = GM_sweep_end_scale_point;
        record.end_scale_point[0] = q.x;
        record.end_scale_point[1] = q.y;
        record.end_scale_point[2] = q.z;
    }
    record.mode = GM_sweep_mode_axis_path;
    record.tolerance = tolerance;

    const bool journal = pf::DebugFlag(kDebugTiming);
    if (journal) pf::JournalSweepInputs(profile, path, startVertex, 0, &record, name);
    GM_swept_body_r_t result{};
    solid.Start();
    const int err = pf::BodyMakeSwept(profile, path, startVertex, record, &result);
    solid.Stop();
    if (journal) pf::JournalSweepResult(err, &result, name);
    // Frees the sweep result on every return below. The tracking records belong to that result, so
    // the faces have to be named before Run ends.
    struct Free {
        GM_swept_body_r_t* r;
        ~Free() { pf::SweptBodyResultFree(r); }
    } freeResult{&result};
    if (err) return err;
    // The kernel call can return without an error and still not have finished the sweep. Three
    // sweep statuses are passed on so the caller can tell them apart; the rest become 3.
    if (result.status != GM_sweep_status_done) {
        if (result.status == GM_sweep_status_bad_law || result.status == GM_sweep_status_self_intersect ||
            result.status == GM_sweep_status_not_closed)
            return result.status;
        return kHelixGeneric;
    }
    pf::DebugCheckBody(result.body, "Helix_Body.kxt");
    *outBody = result.body;

    const int faceCount = pf::BodyFaceCount(result.body);
    // One side face per edge and two caps: a profile of four edges gives six faces. Any other
    // count means faces were split or dropped, and the naming must then accept records of any
    // shape.
    const bool simple = faceCount == static_cast<int>(edges.size()) + 2;
    if (int status = NameHelixSweptFaces(domain, featureId, namingBody, edges, result.tracking, simple)) return status;
    // Runs after the naming because the tracking records refer to the faces as the sweep made
    // them. A failure is reported but does not fail the helix.
    if (version > kTidyAbove) {
        if (int tidy = pf::TopolDeleteRedundant(result.body))
            pf::ReportKernelError(tidy, "GM_TOPOL_delete_redundant", kSource, __LINE__, kFunction);
    }
    return 0;
}

}  // namespace

int HelixPointsPerQuarterTurn(double radius, double negatedTaper, double length) {
    const double g = 0.001 * std::fabs(radius);
    double m = std::fabs(radius);
    if (negatedTaper != 0.0) m -= length * std::tan(negatedTaper) * 0.5;
    int i = 4;
    if (m * 0.013628375 >= g) {
        while (i < 32) {
            ++i;
            const double phi = kPi / (2.0 * i);
            if (m * 25.0 * std::pow(std::sin(phi), 6) / (std::cos(phi) * std::cos(phi)) < g) break;
        }
    }
    return i;
}

int HelixPointCount(double radius, double pitch, double pitchIncrement, double length, double negatedTaper,
                    double accuracy) {
    double theta = 0.0;
    if (std::fabs(pitchIncrement) < 1e-11) {
        theta = pitch != 0.0 ? std::fabs(length) * 2.0 * kPi / std::fabs(pitch) : 0.0;
    } else {
        // The constants are 1 / (2 pi) and 1 / (8 pi^2), so theta solves b theta + c theta^2 =
        // length. If a shrinking pitch never reaches the length, the clamp to 0 gives the angle at
        // which the advance is greatest.
        const double b = pitch * 0.15915494309189535, c = pitchIncrement * 0.012665147955292222;
        theta = (std::sqrt(std::max(0.0, b * b + 4.0 * c * length)) - b) / (2.0 * c);
    }
    const int i = HelixPointsPerQuarterTurn(radius, negatedTaper, length);
    // Holds the span count times the number of turns, cut to a whole number before the accuracy is
    // applied. Untapered, length 21 and pitch 2 make 10.5 turns: 9 * 10.5 is cut to 94, and an
    // accuracy of 1.5 gives 141.
    const double turns = std::trunc(std::fabs(i * theta * 0.15915494309189535));
    if (!std::isfinite(turns) || !std::isfinite(accuracy)) return 4;
    const double n = std::trunc(turns * accuracy);
    // The limits are applied while the value is still a double, because converting one that does
    // not fit an int is undefined.
    return n < 4.0 ? 4 : (n > 1e8 ? 100000000 : static_cast<int>(n));
}

int IsHelixSelfIntersecting(int profile, const tagGUnitVector* axis, double pitch, double taper, int tag) {
    V v{pitch * axis->x, pitch * axis->y, pitch * axis->z};
    // The shift is applied to a temporary copy, so the caller's profile stays in place and serves
    // as the other side of the distance measurement.
    int copy = 0;
    if (pf::Copy(profile, &copy) != GM_ERR_OK) return 0;
    pf::TempEntity holder(copy);
    if (std::fabs(taper) > 1e-11) {
        int face = 0;
        if (pf::BodyAskFirstFace(copy, &face) != GM_ERR_OK || !face) return 0;
        bool planar = false, reversedFace = false;
        pf::FacePlane plane{};
        if (pf::FaceAskPlane(face, &planar, &plane, &reversedFace) != GM_ERR_OK || !planar) return 0;
        const V m{plane.normal.x, plane.normal.y, plane.normal.z};
        // The cross product lies in the profile's plane and at right angles to the axis, so it is
        // the direction in which a taper shifts the next turn. Pitch 4 and taper 0.1 add about
        // 0.40 that way. If the plane is square to the axis the product is zero and only the axial
        // shift is left.
        V w = Cross(V{axis->x, axis->y, axis->z}, m);
        const double n = Norm(w);
        if (n > 0.0) {
            const double k = pitch * std::tan(taper) / n;
            v = V{v.x + k * w.x, v.y + k * w.y, v.z + k * w.z};
        }
    }
    if (pf::BodyTranslate(copy, tagGVector{v.x, v.y, v.z}) != GM_ERR_OK) return 0;
    if (pf::DebugFlag(3)) pf::DebugCheckBody(copy, ("HelixSelfIntChecBody-" + std::to_string(tag)).c_str());
    double distance = 0.0;
    // Compares the smallest distance between the profile and its shifted copy with 1e-8. As a
    // failed query also gives 0, that answer does not prove that the turns are clear of each
    // other.
    if (pf::TopolRange(profile, copy, &distance) != GM_ERR_OK) return 0;
    return distance < 1e-8 ? 1 : 0;
}

namespace {

// The stored version's replacement from the environment: read once, the
// first time a helix is built, and logged when set.
unsigned ReadHelixVersionOverride() {
    // Zero means not set, so the override cannot ask for version 0.
    const unsigned v = pf::RegDebugEntry("HELIX_VERSION_OVERRIDE");
    if (v) pf::DebugOutput(("HELIX_VERSION_OVERRIDE is set: helices are built as version " + std::to_string(v)).c_str());
    return v;
}

unsigned HelixVersionOverride() {
    // A function-local static is initialised once, even with several threads, so the setting is
    // read and logged a single time and later changes to it have no effect until the process
    // restarts.
    static const unsigned v = ReadHelixVersionOverride();
    return v;
}

}  // namespace

// Checks the inputs, picks one of three routes by version and option, writes the timing line and
// settles the final status. A nonzero status from the skinning or default route leaves *outBody at
// 0.
int JMCreateHelixBody(IUnknown* domain, int featureId, unsigned version, int namingBody, int profile,
                      const tagGPosition* axisStart, const tagGPosition* axisEnd, double pitch, double pitchIncrement,
                      const tagGUnitVector* radialDirection, double /*unused*/, double taper, int rightHanded,
                      int* outBody, int* outSelfIntersects, double accuracy) {
    if (!outBody || !outSelfIntersects || !axisStart || !axisEnd) return kHelixGeneric;
    *outBody = 0;
    *outSelfIntersects = 0;
    const std::string documentName = pf::OwningDocumentFileName(domain);
    const std::string featureName = pf::FeatureDebugName(domain, featureId);
    // Must come before the route is chosen, since every version test below, including those in
    // DefaultRoute, uses the replaced value.
    if (const unsigned override = HelixVersionOverride()) version = override;

    Watch helix, curve, solid;
    bool ownRoute = false, kernelRoute = false;
    double tolerance = 0.0;
    int status = 0;
    const V axis = Sub(*axisEnd, *axisStart);
    const double length = Norm(axis);
    // A taper whose widening over the axis is larger than the model box
    // reaches out of it on every route.
    if (!(length > kTiny) || !std::isfinite(length) || !(pitch > 0.0) || !std::isfinite(pitch) ||
        !std::isfinite(pitchIncrement) || !(std::fabs(taper) < kPi / 2) ||
        !(length * std::fabs(std::tan(taper)) <= GM_SIZE_DIAGONAL)) {
        // Most bounds are written as negated comparisons so that a NaN fails them too. The nonzero
        // status keeps both later branches from running, while the timing line is still written.
        status = kHelixGeneric;
    } else if (version < kOwnRouteBelow) {
        const V d{axis.x / length, axis.y / length, axis.z / length};
        OwnHelixInputs in;
        in.domain = domain;
        in.featureId = featureId;
        in.namingBody = namingBody;
        in.profile = profile;
        in.start = *axisStart;
        in.d = tagGUnitVector{d.x, d.y, d.z};
        in.length = length;
        in.pitch = pitch;
        in.increment = pitchIncrement;
        // A missing radial direction is passed on as the zero vector; only this route receives the
        // direction at all.
        in.radial = radialDirection ? *radialDirection : tagGUnitVector{0, 0, 0};
        in.taper = taper;
        in.rightHanded = rightHanded != 0;
        in.accuracy = accuracy;
        OwnHelixTimes times;
        status = OwnHelixRoute(in, outBody, outSelfIntersects, &times);
        curve.ms = times.curve;
        solid.ms = times.solid;
        helix.ms = times.helix;
        // Keeps the two branches below from building a second helix when this route has succeeded
        // with status 0.
        ownRoute = true;
        if (status != 0 && *outBody) {
            pf::DeleteIfAlive(*outBody);
            *outBody = 0;
        }
    } else {
        // The kernel helical curve has no pitch increment: a growing pitch
        // always takes the default route.
        kernelRoute = pf::NamedOption("VORNAK_HELIX") && std::fabs(pitchIncrement) <= kTiny;
    }
    if (status == 0 && !ownRoute && kernelRoute) {
        helix.Start();
        KernelHelixTimes times;
        status = KernelHelixRoute(domain, featureId, namingBody, profile, *axisStart,
                                  tagGUnitVector{axis.x / length, axis.y / length, axis.z / length}, length, pitch,
                                  pitchIncrement, taper, rightHanded != 0, accuracy, featureName.c_str(), outBody,
                                  &tolerance, &times);
        curve.ms = times.curve;
        solid.ms = times.solid;
        // The total is stopped only on success, so a failed build logs 0 for it.
        if (status == 0) helix.Stop();
    } else if (status == 0 && !ownRoute) {
        helix.Start();
        // The members are filled by position, so the order here must match the declaration of
        // DefaultRoute, including the starting tolerance and the two watches.
        DefaultRoute route{domain, featureId, version, namingBody, profile, *axisStart, length,
                           V{axis.x / length, axis.y / length, axis.z / length}, pitch, pitchIncrement, taper,
                           rightHanded != 0, accuracy, outSelfIntersects, featureName.c_str(), 1e-5, Watch{},
                           Watch{}};
        status = route.Run(outBody);
        tolerance = route.tolerance;
        curve = route.curve;
        solid = route.solid;
        if (status == 0) helix.Stop();
        // Run stores the body before it names the faces, so a naming failure arrives here with a
        // finished body that has to be removed.
        if (status != 0 && *outBody) {
            pf::DeleteIfAlive(*outBody);
            *outBody = 0;
        }
    }

    if (pf::DebugFlag(kDebugTiming)) {
        if (std::FILE* f = pf::AppendDiagnosticFile("helixtimes.txt")) {
            std::fprintf(f,
                         "FileName : %s, FeatureName : %s, TimeTaken for HelixCurve : %lld, TimeTaken for HelixSolid : "
                         "%lld, TimeTaken for Helix : %lld TimeTaken for QX BodyCheck : %d\n",
                         documentName.c_str(), featureName.c_str(), curve.ms, solid.ms, helix.ms, 0);
            // A total of 0 also means a build that failed or took less than a millisecond, and the
            // tolerance line is then left out. The skinning route reports no tolerance.
            if (helix.ms != 0 && !ownRoute) std::fprintf(f, "\t Tolerance used for GMK Helix : %.16f\n", tolerance);
            std::fclose(f);
        }
    }
    // Touching turns replace the status only when the build failed as well. A helix built despite
    // them returns 0, and the caller has to look at *outSelfIntersects.
    if (status != 0 && *outSelfIntersects) status = kHelixSelfIntersectFailure;
    return status;
}

}  // namespace tb::helix
