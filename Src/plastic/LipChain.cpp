// The checks of a lip path against the faces it stands on, the links
// between the pieces of one chain, and whether a part face reaches a lip
// face at all.
#include <gmkernel/gm.h>

#include <cmath>
#include <vector>

#include "frame/Platform.h"
#include "frame/Vectors.h"
#include "plastic/Lip.h"
#include "plastic/LipGeometry.h"

using namespace tb::frame;

namespace plastic {

namespace {

// Answers geometry questions about lip paths with 1 or 0, where a failed kernel query also reads
// as 0, and links the pieces of a chain. LipBuild::MakePieces runs the face and edge check before
// it makes a piece, links the pieces once all exist, and only then asks for their bodies. Linking
// stores whether the side faces run smoothly across the shared vertex. A piece borrows its
// neighbours but owns its face objects and its domain reference.
constexpr int kIntersectOptionsVersion = 1;
// The angular tolerance of a smooth part edge at a path vertex.
constexpr double kLipSmoothAngle = 1e-5;

tagGVector Plain(const GM_vector_t& v) { return tagGVector{v.coord[0], v.coord[1], v.coord[2]}; }

// A circle on a torus: about its axis, or one of its tube's cross-sections.
bool CircleLiesOnTorus(int circle, int torus) {
    GM_CIRCLE_sf_t c{};
    GM_TORUS_sf_t t{};
    if (pf::CircleAsk(circle, &c) || pf::TorusAskRecord(torus, &t)) return false;
    const tagGVector offset = VectorDifference(Plain(c.basis_set.location), Plain(t.basis_set.location));
    const tagGVector axis = Plain(t.basis_set.axis);
    // With a unit axis this length is the distance of the circle's centre from the torus axis.
    if (VectorLength(CrossProduct(offset, axis)) < kLipZeroLength) return true;
    // Cross-section case: for radii 10 and 2, the centre must lie in the torus's mid-plane, 10
    // from its centre, and the circle's radius must be 2.
    return std::fabs(DotProduct(offset, axis)) < kLipZeroLength &&
           std::fabs(VectorLength(offset) - std::fabs(t.major_radius)) < kLipZeroLength &&
           std::fabs(c.radius - std::fabs(t.minor_radius)) < kLipZeroLength;
}

}  // namespace

int JMCheckLipFaceEdgeGeometry(int face, int edge) {
    int surface = 0, surfaceClass = 0, curve = 0, curveClass = 0;
    bool sameSense = true;
    if (pf::FaceAskOrientedSurface(face, &surface, &sameSense) || pf::AskClass(surface, &surfaceClass)) return 0;
    if (pf::EdgeAskGeometry(edge, false, &curve, &curveClass)) return 0;
    switch (surfaceClass) {
    case GM_CLASS_plane:
    case GM_CLASS_cyl:
    case GM_CLASS_cone:
        // These surfaces pass with any edge curve. A single 0 from this function sets the geometry
        // flag for every piece of the path.
        return 1;
    case GM_CLASS_sphere:
    case GM_CLASS_blendsf:
        return curveClass == GM_CLASS_circle ? 1 : 0;
    case GM_CLASS_torus:
        return curveClass == GM_CLASS_circle && CircleLiesOnTorus(curve, surface) ? 1 : 0;
    default:
        return 0;
    }
}

int JMAreFacesSmoothAtVertex(int faceA, int faceB, int vertex) {
    // A face continues smoothly into itself, and there need be no edge between the two to look up.
    if (faceA == faceB) return 1;
    int edge = 0, atEnd = 0;
    if (JMGetEdgeOfFacesAtVertex(faceA, faceB, vertex, &edge, &atEnd) || !edge) return 0;
    bool smooth = false;
    if (pf::EdgeIsSmooth(edge, kLipSmoothAngle, &smooth)) return 0;
    return smooth ? 1 : 0;
}

int JMDoesFaceMeetLipFace(int partFace, JMLipFace* lipFace) {
    if (!lipFace) return 0;
    int surface = 0;
    bool sameSense = true;
    if (pf::FaceAskOrientedSurface(partFace, &surface, &sameSense)) return 0;
    GM_SURF_intersect_surf_o_t options{};
    options.o_t_version = kIntersectOptionsVersion;
    std::vector<pf::BoundedCurve> curves;
    // The surfaces behind the faces are intersected, so the faces' own edges do not limit the
    // result.
    const int err = pf::SurfIntersectSurf(surface, lipFace->Surface(), options, curves);
    // The curves are deleted even after an error; only their number matters below.
    for (const pf::BoundedCurve& c : curves) pf::Delete(c.curve);
    return !err && !curves.empty() ? 1 : 0;
}

// ---- links of a chain ----

void JMLip::SetNamingContext(IUnknown* domain, unsigned long namingId, int targetBody) {
    if (domain) {
        IUnknown* held = nullptr;
        // The new reference is taken before the old one is released, so passing the same object
        // again cannot destroy it in between. A null domain keeps the one already held.
        if (SUCCEEDED(domain->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&held))) && held) {
            if (domain_) domain_->Release();
            domain_ = held;
        }
    }
    namingId_ = namingId;
    targetBody_ = targetBody;
}

int JMLip::SetNextLip(JMLip* next) {
    nextLip_ = next;
    // The link is stored even when the test is skipped, and a junction already found smooth stays
    // so.
    if (!next || next == this || endJunctionSmooth_) return 0;
    int vertices[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge_, vertices)) return err;
    // The end junction is tested at the edge's second vertex, the start junction at its first.
    endJunctionSmooth_ = JMAreFacesSmoothAtVertex(sideFace_, next->sideFace_, vertices[1]);
    return 0;
}

int JMLip::SetPreviousLip(JMLip* previous) {
    previousLip_ = previous;
    if (!previous || previous == this || startJunctionSmooth_) return 0;
    int vertices[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge_, vertices)) return err;
    startJunctionSmooth_ = JMAreFacesSmoothAtVertex(sideFace_, previous->sideFace_, vertices[0]);
    return 0;
}

int JMLip::CollectKnitEdgePairs(int* listA, int* listB) {
    JMLipFace* const faces[4] = {sideFaceObject_, capFaceObject_, sideOffsetFaceObject_, capOffsetFaceObject_};
    return JMCollectLipKnitPairs(faces, listA, listB);
}

JMLip::~JMLip() {
    delete sideFaceObject_;
    delete sideOffsetFaceObject_;
    delete capFaceObject_;
    delete capOffsetFaceObject_;
    // Both ends may share one face object, which must be deleted only once.
    if (startEndFace_ != endEndFace_) delete startEndFace_;
    delete endEndFace_;
    if (domain_) domain_->Release();
    domain_ = nullptr;
}

}  // namespace plastic
