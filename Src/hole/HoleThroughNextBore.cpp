// The counterbore of a through-next hole whose profile lies in the
// counterbore's floor: the larger circle cut from the profile plane back
// against the hole's direction up to the next face the part has there.
#include <gmkernel/gm.h>

#include <cmath>

#include "extrude/ExtrudeRecords.h"
#include "frame/Platform.h"
#include "frame/PlatformHoles.h"
#include "hole/HoleFeature.h"

namespace {

constexpr int kBoreEdgeId = 3;
constexpr int kFeBoreMetNothing = 206;
constexpr double kBorePlaneTolerance = 1e-9;
constexpr int kSideAlongNormal = 2, kSideAgainstNormal = 1;

// A copy of the circle body scaled about the centre (a uniform scale keeps
// the circle's plane and centre).
int ScaledCircleCopy(int wire, const GM_vector_t& centre, double factor, int* copy) {
    *copy = 0;
    if (int err = pf::Copy(wire, copy)) return err;
    double m[16] = {factor, 0, 0, (1.0 - factor) * centre.coord[0], 0, factor, 0, (1.0 - factor) * centre.coord[1],
                    0, 0, factor, (1.0 - factor) * centre.coord[2], 0, 0, 0, 1};
    int transform = 0;
    int err = pf::TransformCreate(m, &transform);
    if (!err) err = pf::BodyTransform(*copy, transform, 0.0);
    if (transform) pf::Delete(transform);
    if (err) {
        pf::Delete(*copy);
        *copy = 0;
    }
    return err;
}

// Whether the face lies in the plane (either way round).
bool FaceInPlane(int face, const ExtentProfilePlane& plane) {
    bool planar = false, reversed = false;
    pf::FacePlane fp;
    if (pf::FaceAskPlane(face, &planar, &fp, &reversed) != 0 || !planar) return false;
    const tagGUnitVector& n = plane.normal;
    const double cross = std::fabs(fp.normal.y * n.z - fp.normal.z * n.y) + std::fabs(fp.normal.z * n.x - fp.normal.x * n.z) +
                         std::fabs(fp.normal.x * n.y - fp.normal.y * n.x);
    const double offset = (fp.origin.x - plane.origin.x) * n.x + (fp.origin.y - plane.origin.y) * n.y +
                          (fp.origin.z - plane.origin.z) * n.z;
    return cross < kBorePlaneTolerance && std::fabs(offset) < kBorePlaneTolerance;
}

}  // namespace

namespace tb::hole {

int CutCounterboreBackToNextFace(const HoleNaming& naming, const CounterboreBackCut& cut, int* body, bool* metNothing) {
    *metNothing = false;
    int bore = 0;
    int err = ScaledCircleCopy(cut.wire, cut.circle.centre, cut.boreDiameter / (2.0 * cut.circle.radius), &bore);
    if (err) return pf::FeatureErrorFromKernelError(err);
    auto done = [&](int result) {
        if (bore && pf::IsOfClass(bore, GM_CLASS_body)) pf::Delete(bore);
        return result;
    };
    std::vector<int> edges;
    if (pf::BodyAskEdges(bore, edges) != 0 || edges.size() != 1) return done(kFeHoleProfileNotCircle);
    if (FAILED(pf::RemoveNames(edges[0], 1)) ||
        FAILED(pf::NameProfileEdge(naming.domain, edges[0], kBoreEdgeId, naming.featureId)))
        return done(E_FAIL);
    // The frame of the larger circle: its start scaled about the centre, the
    // tangent as it was.
    const double k = cut.boreDiameter / (2.0 * cut.circle.radius);
    ExtentProfileFrame frame = cut.frame;
    frame.start.x = cut.circle.centre.coord[0] + k * (frame.start.x - cut.circle.centre.coord[0]);
    frame.start.y = cut.circle.centre.coord[1] + k * (frame.start.y - cut.circle.centre.coord[1]);
    frame.start.z = cut.circle.centre.coord[2] + k * (frame.start.z - cut.circle.centre.coord[2]);
    ExtentProfilePlane plane = cut.plane;
    int result = 0;
    if (cut.limits) {
        result = HoleFromToDriverDispatch(body, &bore, &frame, cut.limits, &plane, cut.profileSide, cut.feature,
                                          naming.domain, naming.featureId, cut.featureType, cut.version,
                                          cut.featureError);
    } else {
        const int backSide = cut.driverSide == kSideAlongNormal ? kSideAgainstNormal : kSideAlongNormal;
        int mark = 0;
        result = QX_infinite_linear(body, &bore, &plane, &frame, backSide, cut.profileSide, kHoleExtentThroughNext, 0,
                                    0, cut.feature, naming.domain, naming.featureId, &mark, cut.featureError,
                                    cut.version, 0, nullptr, nullptr);
        if (mark) pf::PmarkDelete(mark);
    }
    if (result == kFeBoreMetNothing) {
        *metNothing = true;
        return done(0);
    }
    if (result) return done(result);
    std::vector<int> walls;
    if (QXFindFaces(*body, kBoreEdgeId, naming.featureId, &walls) != 0) return done(E_FAIL);
    if (walls.empty()) {
        *metNothing = true;
        return done(0);
    }
    if (int e = NameHoleWalls(naming, *body, walls, kHoleRoleCounterbore, MarkCounterboreFace)) return done(e);
    // The counterbore's other faces named anew: its floor, in the profile
    // plane, the bottom cap; any other the top cap.
    std::vector<int> named;
    if (FAILED(pf::AskFacesOfFeature(*body, naming.featureId, named))) return done(E_FAIL);
    for (int f : named) {
        bool wall = false;
        for (int w : walls) wall = wall || w == f;
        if (wall) continue;
        if (FAILED(pf::RemoveNames(f, 1))) return done(E_FAIL);
        const HRESULT hr = FaceInPlane(f, cut.plane) ? pf::NameBottomCap(naming.domain, f, naming.featureId, *body)
                                                     : pf::NameTopCap(naming.domain, f, naming.featureId, *body);
        if (FAILED(hr)) return done(E_FAIL);
    }
    return done(0);
}

}  // namespace tb::hole
