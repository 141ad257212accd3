#include "hole/TaperPipeDraft.h"

#include <entlist/taglist.h>
#include <gmkernel/gm.h>

#include <cmath>

#include "extrude/Draft.h"
#include "extrude/ExtrudeRecords.h"
#include "frame/Platform.h"
#include "frame/PlatformGeometry.h"
#include "frame/PlatformHoles.h"

namespace tb::hole {

namespace {

// The draft worker's call for a thread: one set, the draw direction against
// the plane's normal, a parting plane split into two sides, no step, the
// worker's level 1 (the drafted faces alone are named as modified).
constexpr int kTaperPipeDirectionMode = 0;
constexpr int kTaperPipeReverse = 0;
constexpr unsigned int kTaperPipeDraftLevel = 1;

// The draft's failure when a cone closes on its face.
constexpr int kTaperPipeClosed = GM_ERR_general;

// Whether the face lies on a cone whose radius comes down to nothing (within
// the session's precision) somewhere over the face's slant range: at either
// end of the range, or between them where the radius changes sign. (A face
// wholly past the cone's apex, where its surface's radius reads negative,
// is a sound face on the mirrored half of the cone.)
bool ConeClosesOnFace(int face) {
    int surface = 0, cls = 0;
    if (pf::FaceAskSurface(face, &surface) != 0 || pf::AskClass(surface, &cls) != 0 || cls != GM_CLASS_cone)
        return false;
    GM_CONE_sf_t cone{};
    GM_uvbox_t box{};
    if (pf::ConeAskRecord(surface, &cone) != 0 || pf::FaceFindUvbox(face, &box) != 0) return true;
    const double precision = pf::SessionPrecision();
    const double r0 = cone.radius + box.param[1] * cone.sin_half_angle;
    const double r1 = cone.radius + box.param[3] * cone.sin_half_angle;
    return !(std::fabs(r0) > precision && std::fabs(r1) > precision && (r0 > 0) == (r1 > 0));
}

}  // namespace

bool IsTaperPipeAngle(double angle) { return std::isfinite(angle) && angle > 0.0 && angle < M_PI / 2.0; }

int DraftTaperPipeFaces(const TaperPipeDraft& draft, std::vector<int>* drafted) {
    if (!drafted) return GM_ERR_bad_argument;
    drafted->clear();
    pf::TempEntity plane;
    if (int err = pf::PlaneCreate(draft.origin, draft.normal, draft.reference, plane.Out())) return err;
    DraftFaceSet set;
    set.angle = draft.angle;
    set.secondAngle = draft.secondAngle;
    for (int face : draft.faces) set.faces.Add(face);
    ExtentProfilePlane record{};
    record.origin = draft.origin;
    record.normal = draft.normal;
    record.xDirection = draft.reference;
    TAG_LIST parting;
    parting.Add(plane.Tag());
    TAG_LIST modified;
    if (int err = JMApplyDraftToFaces(draft.domain, draft.body, 1, &set, &record, kTaperPipeDirectionMode, &parting,
                                      kPartingPlane, kDraftSplit, kDraftNone, draft.featureId, kTaperPipeReverse,
                                      kTaperPipeDraftLevel, &modified))
        return err;
    for (int i = 0; i < modified.Count(); ++i)
        if (modified[i] && pf::IsEntity(modified[i])) drafted->push_back(modified[i]);
    // A taper steep enough to close the cylinder before the far side of the
    // face would pass the cone through its apex.
    for (int face : *drafted)
        if (ConeClosesOnFace(face)) return kTaperPipeClosed;
    return GM_ERR_OK;
}

int TaperedFaceAxialLength(int face, double* length) {
    if (!length) return GM_ERR_bad_argument;
    int surface = 0, cls = 0;
    if (int err = pf::FaceAskSurface(face, &surface)) return err;
    if (int err = pf::AskClass(surface, &cls)) return err;
    if (cls != GM_CLASS_cone) return GM_ERR_wrong_class;
    GM_CONE_sf_t cone{};
    GM_uvbox_t box{};
    if (int err = pf::ConeAskRecord(surface, &cone)) return err;
    if (int err = pf::FaceFindUvbox(face, &box)) return err;
    *length = std::fabs(box.param[3] - box.param[1]) * std::fabs(cone.cos_half_angle);
    return GM_ERR_OK;
}

}  // namespace tb::hole
