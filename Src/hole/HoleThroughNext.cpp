// The through-next hole: the shaft cut by the extrusion's extent driver up
// to the next face the hole meets, its walls found afterwards by the name of
// the profile edge they were swept from and marked.
#include <gmkernel/gm.h>

#include <cmath>

#include "extrude/ExtrudeRecords.h"
#include "frame/Platform.h"
#include "frame/PlatformHoles.h"
#include "hole/HoleFeature.h"

using namespace tb::hole;

namespace {

constexpr int kShaftEdgeId = 1;
constexpr int kSideSymmetricHole = 3, kSideSymmetricDriver = 6;
constexpr int kSideLeftHole = 1, kSideRightHole = 2;
constexpr double kShortestHoleAxis = 1e-6;
constexpr int kFeShaftMetNothing = 206;

}  // namespace

namespace tb::hole {

int ProfileSideFromPlane(const tagGPosition& p, const ExtentProfileFrame& frame, const tagGUnitVector& n) {
    const tagGUnitVector& d = frame.tangent;
    const double cx = d.y * n.z - d.z * n.y, cy = d.z * n.x - d.x * n.z, cz = d.x * n.y - d.y * n.x;
    const double t = cx * (p.x - frame.start.x) + cy * (p.y - frame.start.y) + cz * (p.z - frame.start.z);
    return t > 0.0 ? 2 : 1;
}

int QXFindFaces(int body, int id, int featureId, std::vector<int>* faces) {
    faces->clear();
    std::vector<int> named;
    if (FAILED(pf::AskFacesOfFeature(body, featureId, named))) {
        pf::ReportError(E_FAIL, "the faces of the feature could not be asked", "QXFindFaces", __LINE__, "QXFindFaces");
        return 0;
    }
    int result = 0;
    for (int f : named) {
        int first = 0, count = 0;
        result = pf::AskNameIds(f, &first, 1, &count);
        if (result >= 0 && count == 1 && first == id) faces->push_back(f);
    }
    return result < 0 ? result : 0;
}

}  // namespace tb::hole

extern "C" int JMApiHoleThroughNext(IUnknown*, IUnknown* feature, IUnknown* domain, int featureId, int target,
                                    int* wire, ExtentProfileFrame* frame, ExtentProfilePlane* plane, int* holeType,
                                    int* treatment, int* side, double*, double*, double*, double*, int*,
                                    int*, tagGUnitVector* holeAxis, int* featureError) {
    if (!target || !wire || !plane || !frame || !holeType || !treatment || !side) return kFeHoleBadDimension;
    HoleCircle circle;
    double diameter = 0.0;
    if (GetHoleProfileCircle(*wire, &circle, &diameter) != 0) return kFeHoleProfileNotCircle;
    std::vector<int> edges;
    if (pf::BodyAskEdges(*wire, edges) != 0 || edges.size() != 1) return kFeHoleProfileNotCircle;
    int id = 0;
    if (pf::AskFirstNameId(edges[0], &id) < 0) return E_FAIL;
    const tagGUnitVector n = plane->normal;
    double s = 0.0;
    if (*side == kSideLeftHole) s = -1.0;
    else if (*side == kSideRightHole || *side == kSideSymmetricHole || *side == kSideSymmetricDriver) s = 1.0;
    else return E_FAIL;
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(len > kShortestHoleAxis) || !std::isfinite(len)) return E_FAIL;
    if (holeAxis) *holeAxis = tagGUnitVector{s * n.x / len, s * n.y / len, s * n.z / len};
    // Only simple holes are cut through to the next face here.
    if (*holeType != kHoleSimple) return kFeHoleUnknownExtent;

    const tagGPosition centre{circle.centre.coord[0], circle.centre.coord[1], circle.centre.coord[2]};
    const int profileSide = ProfileSideFromPlane(centre, *frame, n);
    const int driverSide = *side == kSideSymmetricHole ? kSideSymmetricDriver : *side;
    if (FAILED(pf::RemoveNames(edges[0], 1)) || FAILED(pf::NameProfileEdge(domain, edges[0], kShaftEdgeId, featureId)))
        return E_FAIL;
    int version = 0;
    pf::GetFeatureVersion(feature, &version);
    int mark = 0;
    int body = target;
    const int result = QX_infinite_linear(&body, wire, plane, frame, driverSide, profileSide, kHoleExtentThroughNext, 0,
                                          0, feature, domain, featureId, &mark, featureError, version, 0, nullptr,
                                          nullptr);
    if (mark) pf::PmarkDelete(mark);
    if (result) return result;
    std::vector<int> walls;
    if (int err = QXFindFaces(body, kShaftEdgeId, featureId, &walls)) return pf::FeatureErrorFromKernelError(err);
    // A shaft that cut leaves its wall: none means the hole met nothing.
    if (walls.empty()) return kFeShaftMetNothing;
    for (int w : walls)
        if (int err = MarkHoleWallFace(w)) return err;
    return 0;
}
