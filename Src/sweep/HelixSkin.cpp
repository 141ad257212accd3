// The skinning route of helices of version 0 and 1: the profile skinned
// along three guide helices computed point by point (the helix through the
// farthest profile point, the same at 1.1 times the radius, and the first
// moved by a tenth of the pitch along the axis), its faces named after the
// profile edges and its per-face sheets sewn into the helix body.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "frame/Platform.h"
#include "loft/CurveSimplify.h"
#include "loft/LoftOptions.h"
#include "sweep/Helix.h"

namespace tb::helix {
namespace {

// OwnHelixRoute measures the profile's largest radius, has MakeHelixGuideWires compute the guides,
// and skins the profile's edges along them. The skin output is then shared: NameHelixSkinFaces
// reads its face list, and SewHelixSkinSheets joins its sheets. Naming comes before sewing because
// the face list refers to the faces as the skin made them. Guards delete the guide wires and
// leftover sheets on each way out.
constexpr double kInvTwoPi = 0.15915494309189535;
// This is 1 / (8 * pi * pi), the factor of the squared angle in the height of a helix with growing
// pitch.
constexpr double kInvEightPiSq = 0.012665147955292222;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kSewGap = 1e-5;
constexpr int kRelaxedSkin = 99;

// With a pitch increment the height after angle t is b * t + c * t * t, and this is its positive
// root. Pitch 10, increment 2 and length 24 give two turns (10 * 2 + 2 * 2), so 4 pi. The
// constant-pitch case is split off because c would be a near-zero divisor.
double TotalTurnAngle(double length, double pitch, double increment) {
    if (std::fabs(increment) < 1e-11) return std::fabs(length) * kTwoPi / std::fabs(pitch);
    const double b = pitch * kInvTwoPi, c = increment * kInvEightPiSq;
    return (std::sqrt(b * b + 4.0 * c * length) - b) / (2.0 * c);
}

// The guide wire at the radius with the axis start s.
int GuideWire(const tagGPosition& s, const tagGUnitVector* d, double pitch, double increment, const tagGUnitVector* u,
              double radius, double negatedTaper, double hand, const std::vector<double>& parameters, int* wire) {
    const std::size_t n = parameters.size();
    std::vector<tagGPosition> points(n);
    std::vector<tagGVector> derivatives(n);
    for (std::size_t k = 0; k < n; ++k)
        EvaluateHelixPoint(&s, d, pitch, increment, u, radius, negatedTaper, hand, parameters[k], &points[k],
                           &derivatives[k]);
    return MakeHelixGuideWire(points, derivatives, parameters, wire);
}

struct Millis {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    long long Elapsed() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    }
};

}  // namespace

int MakeHelixGuideWires(double length, const tagGPosition* s, const tagGUnitVector* d, double pitch,
                        double increment, const tagGUnitVector* u, double radius, double negatedTaper, double hand,
                        int* wire1, int* wire2, int* wire3, double accuracy) {
    *wire1 = 0;
    if (wire2) *wire2 = 0;
    if (wire3) *wire3 = 0;
    const double total = TotalTurnAngle(length, pitch, increment);
    // A shrinking pitch may never reach the length: pitch 10, increment -2 and length 30 put a
    // negative number under the root. The result is then not finite and is refused here.
    if (!std::isfinite(total) || !(total > 0.0)) return kHelixGeneric;
    const int n = HelixGuidePointCount(radius, negatedTaper, length, total, accuracy);
    std::vector<double> parameters(static_cast<std::size_t>(n));
    // Even steps from 0 to total; n must be at least 2 because of the division. The three guides
    // share these parameters, so their points correspond.
    for (int k = 0; k < n; ++k) parameters[static_cast<std::size_t>(k)] = total * k / (n - 1);
    int status = GuideWire(*s, d, pitch, increment, u, radius, negatedTaper, hand, parameters, wire1);
    if (status) return status;
    if (wire2) {
        status = GuideWire(*s, d, pitch, increment, u, 1.1 * radius, negatedTaper, hand, parameters, wire2);
        if (status) return status;
    }
    if (wire3) {
        // d must be a unit vector for the shift to be a tenth of the pitch: pitch 10 moves the
        // start by 1.
        const tagGPosition moved{s->x + 0.1 * pitch * d->x, s->y + 0.1 * pitch * d->y, s->z + 0.1 * pitch * d->z};
        status = GuideWire(moved, d, pitch, increment, u, radius, negatedTaper, hand, parameters, wire3);
    }
    return status;
}

// Collects faces and edges as pairs at equal positions, at most one pair per lateral face, and
// names them in one call with the caps. A cap not found is passed as 0.
int NameHelixSkinFaces(const QX_SKIN_OUT* skin, IUnknown* domain, int featureId, int namingBody,
                       const QX_PROFILE_CVS& section) {
    if (!skin || !skin->faces) return kHelixGeneric;
    int startCap = 0, endCap = 0;
    std::vector<int> faces, edges;
    for (const SkinFaceNode* n = skin->faces; n; n = n->next) {
        if (n->kind == 1) {
            startCap = n->face;
            continue;
        }
        if (n->kind == 2) {
            endCap = n->face;
            continue;
        }
        // A lateral face without a reference into the section has no
        // profile edge to be named after: it stays unnamed.
        for (int k = 0; k < n->count; ++k) {
            if (!n->profileSets || n->profileSets[k] != 1) continue;
            const int record = n->profileIndices ? n->profileIndices[k] : -1;
            const int curve = n->curveIndices ? n->curveIndices[k] : -1;
            // There is one section, so only record 0 is valid. A reference out of range ends the
            // search for this face and leaves it unnamed.
            if (record != 0 || curve < 0 || curve >= section.count) break;
            faces.push_back(n->face);
            edges.push_back(section.curves[curve]);
            break;
        }
    }
    const HRESULT hr = pf::NameEntities(domain, faces, edges, startCap, endCap, featureId, namingBody);
    return FAILED(hr) ? static_cast<int>(hr) : 0;
}

// An empty list counts as success and leaves outBody as the caller set it. Boundaries are
// simplified before the sew, which must bridge gaps within kSewGap.
HRESULT SewHelixSkinSheets(int sheetList, int* outBody) {
    int count = 0;
    if (pf::TagListLength(sheetList, &count) != GM_ERR_OK) return E_FAIL;
    if (count == 0) return S_OK;
    std::vector<int> sheets;
    if (pf::ListTags(sheetList, sheets) != GM_ERR_OK || static_cast<int>(sheets.size()) != count) return E_FAIL;
    for (int sheet : sheets) JMSimplifyBodyBoundaries(sheet);
    int sewn = 0;
    if (pf::SewBodies(sheets, kSewGap, &sewn) != GM_ERR_OK || !sewn) return E_FAIL;
    *outBody = sewn;
    return S_OK;
}

// Only the code kRelaxedSkin leads to a second try, and there is no third. The changed options
// stay changed for the caller.
int SkinHelixWithRetry(SkinOptions* options, QX_SKIN_OUT* skin, int (*skinBody)(SkinOptions*, QX_SKIN_OUT*)) {
    int error = skinBody(options, skin);
    if (error == kRelaxedSkin) {
        options->i24 = 2;
        options->d120 = 1e-5;
        error = skinBody(options, skin);
    }
    return error;
}

// The self-intersection result is only reported and does not stop the route. times->helix is
// written on success alone.
int OwnHelixRoute(const OwnHelixInputs& in, int* outBody, int* outSelfIntersects, OwnHelixTimes* times) {
    const Millis helixWatch;
    *outSelfIntersects = IsHelixSelfIntersecting(in.profile, &in.d, in.pitch, in.taper, 1);
    double radius = 0.0;
    if (int status = HelixProfileMaxRadius(in.profile, &radius, &in.start, &in.d)) return status;

    // The radial direction from the axis towards the profile.
    tagGUnitVector u = in.radial;
    // Removes the part of the radial direction along the unit axis: with axis (0, 0, 1), (3, 4, 5)
    // becomes (3, 4, 0) and then (0.6, 0.8, 0). A direction parallel to the axis leaves nothing
    // and fails below.
    const double along = u.x * in.d.x + u.y * in.d.y + u.z * in.d.z;
    u = tagGUnitVector{u.x - along * in.d.x, u.y - along * in.d.y, u.z - along * in.d.z};
    const double un = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (!(un > 1e-12)) return kHelixGeneric;
    u = tagGUnitVector{u.x / un, u.y / un, u.z / un};

    int wires[3] = {0, 0, 0};
    struct Wires {
        int* w;
        ~Wires() {
            for (int k = 0; k < 3; ++k) pf::DeleteIfAlive(w[k]);
        }
    } holder{wires};
    const Millis curveWatch;
    int status = MakeHelixGuideWires(in.length, &in.start, &in.d, in.pitch, in.increment, &u, radius, -in.taper,
                                     in.rightHanded ? 1.0 : -1.0, &wires[0], &wires[1], &wires[2], in.accuracy);
    times->curve = curveWatch.Elapsed();
    if (status) return status;

    // The section (the profile's edges in body order) and the three paths
    // (the first edge of each guide wire).
    std::vector<int> sectionEdges;
    if (int err = pf::BodyAskEdges(in.profile, sectionEdges)) return err;
    if (sectionEdges.empty()) return kHelixGeneric;
    int pathEdges[3] = {0, 0, 0};
    for (int k = 0; k < 3; ++k)
        if (int err = pf::BodyAskFirstEdge(wires[k], &pathEdges[k])) return err;
    // Points into sectionEdges without copying, so that vector must not change while the section
    // is in use. Its order is what the face naming indexes by.
    QX_PROFILE_CVS section{static_cast<int>(sectionEdges.size()), sectionEdges.data(), 1, 0, 0, 0};
    QX_PROFILE_CVS paths[3];
    for (int k = 0; k < 3; ++k) paths[k] = QX_PROFILE_CVS{1, &pathEdges[k], 1, 0, 0, 0};
    SkinOptions options{};
    JMInitSkinOptions(&options);
    options.pathCount = 3;
    options.paths = paths;
    options.sectionCount = 1;
    options.sections = &section;
    options.i152 = 1;

    QX_SKIN_OUT skin{};
    // Reads the sheet list before the skin output is freed. The sewn body is spared in case its
    // tag is also in the list. Declared after the wires' guard, this one runs first.
    struct Release {
        QX_SKIN_OUT* s;
        int* made;
        ~Release() {
            // Sheets the sew did not take stay nowhere.
            std::vector<int> left;
            if (s->sheetList && pf::ListTags(s->sheetList, left) == GM_ERR_OK)
                for (int sheet : left)
                    if (sheet != *made) pf::DeleteIfAlive(sheet);
            pf::SkinOutFree(s);
        }
    } release{&skin, outBody};
    const Millis skinWatch;
    const int error = SkinHelixWithRetry(&options, &skin, pf::SkinBody);
    const long long skinMs = skinWatch.Elapsed();
    if (error) return error;
    if (int naming = NameHelixSkinFaces(&skin, in.domain, in.featureId, in.namingBody, section)) return naming;
    const Millis sewWatch;
    const HRESULT sewn = SewHelixSkinSheets(skin.sheetList, outBody);
    // Skinning plus sewing; the naming between them is left out.
    times->solid = skinMs + sewWatch.Elapsed();
    if (FAILED(sewn)) {
        *outBody = 0;
        return kHelixGeneric;
    }
    times->helix = helixWatch.Elapsed();
    return 0;
}

}  // namespace tb::helix
