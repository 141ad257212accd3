// End treatments of extrusion tools: a draft tapers the side faces of a tool
// on each extrusion side by that side's angle; a crown replaces them by a
// crowned surface swept along the profile. The tool's side faces are first
// split along the profile plane and sorted to the side of the plane they
// lie on (the draft worker's grouping); the near side (the side the plane's
// normal points to) takes the leading record, the far side the trailing one.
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
            const tagGUnitVector u = UnitVectorFromVector(McCrossProduct(Vec(plane->normal), Vec(frame->tangent)));
            if (McAngleBetween(Vec(u), Vec(n)) > kHalfPi) NegateUnitVector(&d, d);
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
    GM_track_r_f(&tracking);
    if (err) return err;
    return results.status == GM_replace_done ? 0 : results.status;
}

}  // namespace

int QXAddTreatmentDraft(int body, TAG_LIST* sideFaces, const ExtentProfilePlane* plane,
                        const ExtentProfileFrame* frame, bool reverse, const DraftTreatment* leading,
                        const DraftTreatment* trailing) {
    const GM_FACE_taper_o_t options = TreatmentTaperOptions();
    if (!sideFaces || sideFaces->ValidCount() == 0) return 0;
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
        if (!s.part || s.faces.ValidCount() == 0 || !(std::fabs(s.part->angle) > kSmallAngle)) continue;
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

int QXAddTreatmentCrown(int body, TAG_LIST* sideFaces, const ExtentProfilePlane* plane,
                        const ExtentProfileFrame* frame, bool reverse, const CrownTreatment* leading,
                        const CrownTreatment* trailing) {
    (void)body;
    (void)plane;
    (void)reverse;
    (void)leading;
    (void)trailing;
    if (!sideFaces || sideFaces->ValidCount() == 0 || !frame) return 0;
    UnavailableRoute("QXAddTreatmentCrown");
    return 9999;
}

}  // namespace tbx
