// Extra sections for a loft of one section along one guide.
#include "loft/ExtraSections.h"

#include <gmkernel/gm_sweep.h>

#include <algorithm>
#include <cmath>

#include "frame/FrameReport.h"
#include "frame/GeometryQueries.h"
#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "loft/LoftCurveChain.h"
#include "loft/LoftQueries.h"
#include "loft/LoftWires.h"

namespace {

// Sweeps a section along an open guide and reports the sheet's cross wires away from the section's
// own place as extra sections. The entry function first screens the input: a closed guide, a
// section without a plane or a guide off the section ends the call with 0 and a flag, so 0 alone
// does not mean that records were added. It then sweeps, unless the caller supplies a swept body,
// and uvWiresOfSweptSheet sorts the edges of the sheet into wires along and across the sweep. From
// the sweep call on, exits go through the cleanup lambda, which deletes the wires that no new
// record holds and takes back new records on failure.
constexpr const char* kMain = "QXCreateExtraSectionsSmartlyFor1x1";
constexpr const char* kUv = "GetUVWiresForSweptSurface";
constexpr double kTouch = 1e-6;        // guide on section, vertex look-ups, sweep, chains
constexpr double kOnWire = 1e-8;       // a position on a wire, a parameter box's width
constexpr double kWireTouch = 1e-5;    // a wire touching another wire or a body
constexpr double kInPlane = 1e-11;     // the guide runs in the section's plane
constexpr int kRefused = 3;
// Returned when a rim edge of the swept sheet follows neither a constant u nor a constant v.
constexpr int kNotParameterLine = 999;
constexpr int kNoPlane = 4;            // the fit class of a section that spans no plane
// From this version on the guide is turned to agree with the section's normal and the records keep
// the order in which they were found; lower versions skip the turning and sort the new records
// instead.
constexpr unsigned long kTurnedGuide = 15;

// Hands the status back unchanged, so a caller can report and return in one statement.
int report(int status, const char* where, int line) {
    GMerr(status, "the extra sections of a one-section loft", "unisurfutils", line, where);
    return status;
}

// The distance between two entities when the kernel finds one (found).
int rangeOf(int a, int b, bool* found, double* distance) {
    tagGPosition nearest{};
    int topology = 0;
    return pf::TopolRange(a, b, found, distance, &nearest, &topology);
}

// The fit class of the section's plane and its normal (right-hand rule over
// the section's edges).
int leastSquarePlaneOfSection(int body, int* fitClass, tagGUnitVector* normal) {
    std::vector<int> edges;
    if (pf::BodyAskEdges(body, edges) || edges.empty()) {
        TB_REPORT(E_FAIL, "the edges of the section", "CreateLeastSquarePlane");
        return kRefused;
    }
    std::vector<tagGPosition> points;
    for (int e : edges) {
        int curve = 0;
        GM_interval_t iv{};
        bool sense = true;
        if (pf::EdgeAskGeometry(e, &curve, &iv, &sense)) {
            TB_REPORT(E_FAIL, "the curve of a section edge", "CreateLeastSquarePlane");
            return kRefused;
        }
        // Seventeen samples per edge, both ends included: an interval [0, 4] is stepped by 0.25. A
        // sample that fails to evaluate is left out of the fit.
        for (int k = 0; k <= 16; ++k) {
            tagGPosition p{};
            if (pf::CurveEval(curve, iv.value[0] + (iv.value[1] - iv.value[0]) * k / 16.0, &p) == GM_ERR_OK)
                points.push_back(p);
        }
    }
    // Points on one line fit any number of planes, so a straight section is classed as having
    // none.
    const int cls = LoftClassifyPoints(points, kTouch);
    *fitClass = cls == kChainLinear ? kNoPlane : cls;
    // This is a success return with the normal left untouched; callers must look at the fit class
    // before using the normal.
    if (*fitClass == kNoPlane) return 0;
    tagGPosition origin{};
    if (pf::FitPlane((int)points.size(), points.data(), &origin, normal)) {
        TB_REPORT(E_FAIL, "the plane of the section", "CreateLeastSquarePlane");
        return kRefused;
    }
    return 0;
}

// The wire of the chain without names; 0 when it cannot be made.
int wireOfChain(TAG_LIST* chain) {
    int wire = 0;
    // The maker gets a copy, so the caller's chain is not the list it works on.
    TAG_LIST copy(*chain);
    if (FAILED(QXMakeWireFromEdges(&copy, nullptr, -1, &wire, false, false, false, nullptr, nullptr, false, false)))
        return 0;
    return wire;
}

// The wires of the swept sheet along the sweep (vWires: the sheet's sides
// and its interior edges) and across it (uWires: the section's copies).
int uvWiresOfSweptSheet(int swept, int section, int guide, std::vector<int>& vWires, std::vector<int>& uWires) {
    std::vector<int> faces, all;
    if (int err = pf::BodyAskFaces(swept, faces)) return report(err, kUv, __LINE__);
    if (int err = pf::BodyAskEdges(swept, all)) return report(err, kUv, __LINE__);
    // A holds the edges not yet accounted for, B those that will be chained as interior edges. A
    // rim edge with a known direction leaves both lists, an interior edge leaves just A. A sheet
    // of two faces with six rim edges and one shared edge ends with A empty and one edge in B.
    TAG_LIST A, B;
    for (int e : all) {
        A.Add(e);
        B.Add(e);
    }
    TAG_LIST groups[4];
    for (int f : faces) {
        int surface = 0;
        if (int err = pf::FaceAskSurface(f, &surface)) return report(err, kUv, __LINE__);
        std::vector<int> edges;
        if (int err = pf::FaceAskEdges(f, edges)) return report(err, kUv, __LINE__);
        for (int e : edges) {
            std::vector<int> fins;
            if (int err = pf::EdgeAskFins(e, fins)) return report(err, kUv, __LINE__);
            // One fin means that a single face side uses the edge, which marks the rim of the
            // sheet. Other edges stay in B for the interior chains below.
            if (fins.size() != 1) {
                A.Remove(e);
                continue;
            }
            tagGPosition mid{};
            double across[3] = {0, 0, 0}, other[3] = {0, 0, 0};
            if (int err = QXGetOffsetVector(f, e, &mid, across, other)) return report(err, kUv, __LINE__);
            GM_uv_t uv{};
            if (int err = pf::SurfParameterOf(surface, mid, &uv)) return report(err, kUv, __LINE__);
            // first derivatives by central differences
            const double h = 1e-6;
            // The differences are not divided by 2h because just the signs of their dot products
            // are used.
            tagGPosition pu0{}, pu1{}, pv0{}, pv1{};
            if (pf::SurfEval(surface, uv.param[0] - h, uv.param[1], &pu0) ||
                pf::SurfEval(surface, uv.param[0] + h, uv.param[1], &pu1) ||
                pf::SurfEval(surface, uv.param[0], uv.param[1] - h, &pv0) ||
                pf::SurfEval(surface, uv.param[0], uv.param[1] + h, &pv1))
                return report(GM_ERR_general, kUv, __LINE__);
            const tagGVector D = McMakeVector(across[0], across[1], across[2]);
            const tagGVector Su = McPositionDifference(pu0, pu1), Sv = McPositionDifference(pv0, pv1);
            GM_uvbox_t box{};
            if (int err = pf::FinFindUvbox(fins[0], &box)) return report(err, kUv, __LINE__);
            int group = -1;
            // A box with no width in u is a line of constant u: (0.5, 0, 0.5, 1) goes to group 0
            // or 1, while (0, 1, 1, 1) has no height in v and goes to group 2 or 3. The sign of
            // the dot product then separates opposite sides of the sheet.
            if (std::fabs(box.param[2] - box.param[0]) < kOnWire)
                group = McDotProduct(D, Su) >= 0 ? 1 : 0;
            else if (std::fabs(box.param[3] - box.param[1]) < kOnWire)
                group = McDotProduct(D, Sv) >= 0 ? 3 : 2;
            // An edge without a group stays in A, which makes the check after the loops refuse the
            // sheet.
            if (group < 0) continue;
            groups[group].Add(e);
            A.Remove(e);
            B.Remove(e);
        }
    }
    A.Purge();
    // This return comes before the first wire is made, so it leaves nothing to delete.
    if (A.Count() > 0) return report(kNotParameterLine, kUv, __LINE__);
    // Each group gives at most one wire, so the rim adds at most two wires in either direction.
    for (int g = 0; g < 4; ++g) {
        if (groups[g].Count() == 0) continue;
        TAG_LIST chain;
        pf::ExtractEdgeChain(&groups[g], &chain, 1, kTouch);
        const int wire = wireOfChain(&chain);
        if (!wire) {
            // Wires made so far stay in the two vectors, and the caller's cleanup deletes them
            // from there.
            TB_REPORT(E_FAIL, "a wire of the sheet's side", kUv);
            return kRefused;
        }
        (g < 2 ? vWires : uWires).push_back(wire);
    }
    B.Purge();
    while (B.Count() > 0) {
        TAG_LIST chain;
        // The loop relies on the extraction taking the chained edges out of B; it stops when B is
        // empty or no chain comes out.
        if (pf::ExtractEdgeChain(&B, &chain, 1, kTouch) < 1) break;
        const int wire = wireOfChain(&chain);
        if (!wire) {
            TB_REPORT(E_FAIL, "a wire of interior edges", kUv);
            return kRefused;
        }
        vWires.push_back(wire);
        B.Purge();
    }
    // Counts the wires within 1e-5 of the other entity. A wire for which the kernel finds no
    // distance does not count, and a kernel error ends the count.
    auto touching = [&](const std::vector<int>& wires, int other, int* n) {
        *n = 0;
        for (int w : wires) {
            bool found = false;
            double d = 0;
            if (int err = rangeOf(w, other, &found, &d)) return err;
            if (found && d <= kWireTouch) ++*n;
        }
        return 0;
    };
    int n = 0;
    if (!vWires.empty()) {
        if (int err = touching(vWires, section, &n)) return report(err, kUv, __LINE__);
        if (n == 0) std::swap(vWires, uWires);
    } else {
        // Without side or interior edges there is nothing to hold against the section, so the
        // other set is tested against the guide instead.
        if (int err = touching(uWires, guide, &n)) return report(err, kUv, __LINE__);
        if (n == 0) std::swap(vWires, uWires);
    }
    return 0;
}

}  // namespace

extern "C" int QXCreateExtraSectionsSmartlyFor1x1(int section, int guide, const ExtraSectionPlane* plane,
                                                  unsigned long version, const char*, unsigned char* guideClosed,
                                                  unsigned char* guideTouchesSection, unsigned char* sectionRefused,
                                                  int mapVertex, int* sweptBody,
                                                  std::vector<ExtraSectionRecord>* records) {
    if (!guideClosed || !guideTouchesSection || !sectionRefused || !records) return kRefused;
    *guideClosed = 0;
    *guideTouchesSection = 1;
    bool open = false;
    int ends[2] = {0, 0};
    // The end vertices are kept for later, to tell whether the sweep starts at an end of the guide
    // or inside it.
    if (int err = pf::WireIsOpen(guide, &open, &ends[0], &ends[1])) return report(err, kMain, __LINE__);
    // This return comes before sectionRefused is written, so that flag still holds the caller's
    // value here.
    if (!open) {
        *guideClosed = 1;
        return 0;
    }
    int fitClass = 0;
    tagGUnitVector fitted{};
    if (int err = leastSquarePlaneOfSection(section, &fitClass, &fitted)) return report(err, kMain, __LINE__);
    if (fitClass == kNoPlane) {
        *sectionRefused = 1;
        return 0;
    }
    *sectionRefused = 0;
    tagGPosition P{};
    double gap = 0.0;
    // P, the place where guide and section meet, is where the start vertex of the sweep is looked
    // up or made.
    if (!JMDoesLoftGuideWireIntersectGivenCrossSectionWire(guide, section, 0, &P, &gap, false) || gap > kTouch) {
        *guideTouchesSection = 0;
        return 0;
    }
    tagGPosition M{};
    // M is read further down only when there is a map vertex. Without one the section has to be
    // periodic, or the call is refused.
    if (mapVertex) {
        if (int err = pf::VertexPosition(mapVertex, &M)) return report(err, kMain, __LINE__);
    } else if (JMIsCrossSectionPeriodic(section) != S_OK) {
        return report(kRefused, kMain, __LINE__);
    }
    double tol = kTouch;
    int G = 0;
    // G may stay 0 when the guide has no vertex at P. That is accepted with a supplied swept body,
    // while a new sweep needs the vertex and has it made below.
    if (int err = JMGetVertexOnBody(guide, &P, &G, &tol)) return report(err, kMain, __LINE__);
    int swept = sweptBody ? *sweptBody : 0;
    std::vector<int> vWires, uWires;
    // Marks where this call's records begin. If the caller passes in three records, a failure cuts
    // the vector back to those three.
    size_t appendedFrom = records->size();
    auto cleanup = [&](int status) {
        for (int w : vWires) pf::DeleteIfAlive(w);
        // A cross wire survives only on success and when a new record refers to it; from then on
        // it belongs to whoever holds the records.
        for (int w : uWires)
            if (std::none_of(records->begin() + (std::ptrdiff_t)appendedFrom, records->end(),
                             [&](const ExtraSectionRecord& r) { return r.wire == w; }) ||
                status)
                pf::DeleteIfAlive(w);
        if (status) records->resize(appendedFrom);
        if (!sweptBody && swept) pf::DeleteIfAlive(swept);
        return status;
    };
    if (!swept) {
        if (!G) {
            bool found = false;
            if (int err = GetOrImprintVertexOnBody(guide, P, &G, true, &found, &tol)) return report(err, kMain, __LINE__);
            if (!G) return report(kRefused, kMain, __LINE__);
        }
        // the guide leaves G the way the section faces
        std::vector<int> atG;
        std::vector<bool> senses;
        if (int err = pf::VertexAskOrientedEdges(G, atG, senses)) return report(err, kMain, __LINE__);
        if (atG.empty()) return report(kRefused, kMain, __LINE__);
        // Makes the guide's edges follow the direction of the first edge at G, so that testing
        // this one edge decides for the guide.
        if (int err = pf::EdgePropagateOrientation(atG[0])) return report(err, kMain, __LINE__);
        if (version >= kTurnedGuide) {
            const tagGUnitVector n = plane ? plane->normal : fitted;
            tagGUnitVector t{};
            if (int err = pf::EdgeTangentAtVertex(atG[0], G, &t)) return report(err, kMain, __LINE__);
            tagGVector d = McUnitVectorToVector(n);
            // A guide lying in the section's plane has no part along the normal, so the normal
            // cannot tell which way it should run. A direction in the plane and across the section
            // takes its place.
            if (std::fabs(McDotProduct(McUnitVectorToVector(n), McUnitVectorToVector(t))) < kInPlane) {
                // along the section: across the section edge through P
                std::vector<int> sectionEdges;
                if (int err = pf::BodyAskEdges(section, sectionEdges)) return report(err, kMain, __LINE__);
                int through = 0;
                for (int e : sectionEdges) {
                    bool found = false;
                    double dist = 0;
                    if (pf::TopolRangeVector(e, P, &found, &dist) == GM_ERR_OK && found && dist <= kOnWire) through = e;
                    if (through) break;
                }
                int curve = 0;
                tagGVector e{};
                if (!through || pf::EdgeAskCurve(through, &curve) || pf::CurveTangentAt(curve, P, &e))
                    return report(kRefused, kMain, __LINE__);
                // With n = (0,0,1) and a section tangent (1,0,0), d is (0,1,0); a guide leaving
                // along (0,-1,0) gives -1 below and is turned.
                d = McCrossProduct(McUnitVectorToVector(n), e);
            }
            if (McDotProduct(McUnitVectorToVector(t), d) < 0) {
                if (int err = pf::EdgeReverse(atG[0])) return report(err, kMain, __LINE__);
                // Reversing one edge sets it against its neighbours, so the direction has to be
                // passed on again.
                if (int err = pf::EdgePropagateOrientation(atG[0])) return report(err, kMain, __LINE__);
            }
        }
        if (mapVertex) {
            int sv = 0;
            if (int err = JMGetVertexOnBody(section, &M, &sv, &tol)) return report(err, kMain, __LINE__);
            // Orienting the section from its map vertex is optional: without a vertex or edge
            // there the sweep goes ahead with the section as it is.
            if (sv) {
                std::vector<int> own;
                if (pf::VertexAskEdges(sv, own) == GM_ERR_OK && !own.empty()) pf::EdgePropagateOrientation(own[0]);
            }
        }
        GM_swept_body_o_t options{};
        GM_swept_body_o_init(&options);
        options.o_t_version = 8;
        options.alignment = GM_sweep_align_normal;
        options.path_token = GM_sweep_path_token_loft;
        options.twist_token = GM_sweep_twist_token_general;
        // No twist law and no scale law, hence no values for either.
        options.twist.kind = options.scale.kind = GM_sweep_law_none;
        options.twist.n_values = options.scale.n_values = 0;
        options.mode = GM_sweep_mode_axis_path;
        options.tolerance = kTouch;
        options.flag_a = options.flag_b = 1;
        options.end_scale = GM_sweep_end_scale_none;
        options.end_scale_point[0] = options.end_scale_point[1] = options.end_scale_point[2] = 0.0;
        options.n_path_vertices = 0;
        options.path_vertices = nullptr;
        GM_swept_body_r_t result{};
        int err = 0;
        {
            // The inner braces end the scope object right after the sweep call.
            tb::frame::KernelCallScope scope("_Sweep");
            err = pf::BodyMakeSwept(section, guide, G, options, &result);
        }
        // Body and status are copied out before the result is freed, and swept is set before the
        // error checks so that cleanup knows of the body.
        swept = result.body;
        const int status = result.status;
        pf::SweptBodyResultFree(&result);
        if (err) return cleanup(report(err, kMain, __LINE__));
        // Both 0 and the done status count as success; another status becomes the return code.
        if (status != 0 && status != GM_sweep_status_done) return cleanup(report(status, kMain, __LINE__));
    }
    // The helper has reported its own error, so it is passed on without a second report.
    if (int err = uvWiresOfSweptSheet(swept, section, guide, vWires, uWires)) return cleanup(err);
    int mapWire = 0;
    // Looks for the wire along the sweep that starts at the map vertex; the first one within 1e-8
    // is taken. Finding none is an error only once a record needs it.
    if (mapVertex)
        for (int w : vWires) {
            bool found = false;
            double d = 0;
            if (int err = pf::TopolRangeVector(w, M, &found, &d)) return cleanup(report(err, kMain, __LINE__));
            if (found && d <= kOnWire) {
                mapWire = w;
                break;
            }
        }
    // A usable sheet has one cross wire at each end of the sweep, so another number is refused.
    if (uWires.size() != 2) return cleanup(report(kRefused, kMain, __LINE__));
    tagGPosition atG{};
    // When the sweep starts at an end of the guide, the cross wire there is the section itself and
    // is skipped, leaving one record. When G lies inside the guide, or is 0, both cross wires are
    // recorded.
    const bool guideEnd = G && (G == ends[0] || G == ends[1]);
    if (guideEnd)
        if (int err = pf::VertexPosition(G, &atG)) return cleanup(report(err, kMain, __LINE__));
    for (int W : uWires) {
        if (guideEnd) {
            bool found = false;
            double d = 0;
            if (int err = pf::TopolRangeVector(W, atG, &found, &d)) return cleanup(report(err, kMain, __LINE__));
            if (found && d <= kOnWire) continue;  // the section's own place
        }
        ExtraSectionRecord r;
        r.wire = W;
        if (mapVertex) {
            if (!mapWire) return cleanup(report(GM_ERR_bad_argument, kMain, __LINE__));
            bool found = false;
            double d = 0;
            tagGPosition nearest{};
            int topology = 0;
            if (int err = pf::TopolRange(W, mapWire, &found, &d, &nearest, &topology))
                return cleanup(report(err, kMain, __LINE__));
            // The wire from the map vertex meets W near this point, so the vertex of W found there
            // is the counterpart of the map vertex. If the look-up succeeds without finding a
            // vertex, the topology from the range query is stored.
            if (found && d <= kWireTouch) {
                int v = 0;
                double t = kWireTouch;
                if (JMGetVertexOnBody(W, &nearest, &v, &t) == GM_ERR_OK) r.vertex = v ? v : topology;
            }
            if (int err = rangeOf(section, W, &found, &d)) return cleanup(report(err, kMain, __LINE__));
            if (found) r.distance = d;
        }
        records->push_back(r);
    }
    // The sort starts at this call's first record, so the caller's earlier ones keep their places.
    if (version < kTurnedGuide)
        std::sort(records->begin() + (std::ptrdiff_t)appendedFrom, records->end(), ExtraSectionBefore);
    // Success goes through cleanup too, to delete the wires along the sweep and the cross wire at
    // the section's own place.
    return cleanup(0);
}
