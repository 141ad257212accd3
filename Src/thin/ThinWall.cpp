// The thin wall. Both recompute functions read the same twelve inputs and
// hand the work to JMApiThinWall: the faces and their offsets (the sets
// first, then every other face that isn't open, in the body's order), a
// first face offset for walls about the faces, the hollow, then the names of
// the new wall faces from the faces they lie over.
#include "thin/ThinWall.h"

#include <entlist/taglist.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/feature_errors.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "hole/HoleAttribute.h"
#include "thin/ThinWallReports.h"

namespace {

// Inputs are counted from 0: both recompute functions read side, thickness and open faces at 2, 3
// and 4, and the per-set thicknesses and faces as the lists at 7 and 8.
constexpr int kThinWallInputs = 12;
constexpr int kDimensionInputs = 4;
// One tolerance serves both the face offset of symmetric walls and the hollow itself.
constexpr double kHollowTolerance = 1e-5;
// The common thickness must be greater than this, while a set's own thickness may equal it.
constexpr double kMinThickness = 1e-8;
// With this feature id, as with no domain, the hollow still runs but the naming calls that need an
// id are skipped.
constexpr int kNoNamingId = -1;
// The kind of bodies asked of input 1's body owner: the body to hollow.
constexpr int kBodiesOfTarget = 4;

// Side values of input 2.
constexpr int kSideSymmetric = 3;
constexpr int kSideInside = 4;
constexpr int kSideOutside = 5;

// Feature errors of the thin wall.
constexpr int kErrorThicknessUnread = 23;
constexpr int kErrorThicknessTooSmall = 24;
constexpr int kErrorSideUnread = 401;
constexpr int kErrorBadSide = 402;
constexpr int kErrorOpenFacesUnread = 403;
constexpr int kErrorNoOpenFace = 404;
constexpr int kErrorSetFacesUnread = 409;
constexpr int kErrorEmptySet = 410;
constexpr int kErrorSetThicknessUnread = 411;
constexpr int kErrorSetThicknessTooSmall = 412;

// Kernel errors and local statuses the current form maps itself.
constexpr int kKernelErrorBadThickness = 13;
constexpr int kErrorFromBadThickness = 415;
constexpr int kErrorFromTooThick = 418;
constexpr int kErrorFromWallsFailed = 419;
// Either status counts as success for the newer hollow; any other local status becomes the error,
// even when the kernel call itself returned zero.
constexpr int kHollowSuccess = 21450;
constexpr int kHollowSuccessChanged = 21451;

// The hollow routes: feature types and the versions from which each takes
// the newer hollow.
constexpr int kTypeShell = 8;
constexpr unsigned kShellNewerFrom = 1;
constexpr unsigned kShellSecondTokenFrom = 2;
constexpr int kTypesNewerFromThree[] = {51, 52, 58};
constexpr unsigned kOthersNewerFrom = 3;
constexpr int kHollowOptionVersion = 3;
constexpr int kOlderHollowDebugFlag = 9;

// Naming forms.
constexpr int kCurrentForm = 0;
constexpr int kOlderForm = 1;
constexpr int kOwnQualifier = 1;

enum class HollowRoute { Older, Newer };

// The defaults are the older hollow and the first token, which is also what a call without a
// domain uses, since no feature can then be asked for its type.
struct Route {
    HollowRoute route = HollowRoute::Older;
    int offsetToken = GM_hollow_offset_token;
};

// Picks the hollow from the type and version of the feature, so that a feature keeps the route of
// its version. A shell of version 0 takes the older hollow, version 1 the newer one with the first
// token, version 2 the newer one with the second token. Type 51 at version 2 is still older and
// turns newer at 3. A type that is not listed stays on the older hollow at each version.
Route ChooseRoute(bool found, int type, unsigned version) {
    Route r;
    if (!found) return r;
    if (type == kTypeShell) {
        if (version >= kShellNewerFrom) r.route = HollowRoute::Newer;
        if (version >= kShellSecondTokenFrom) r.offsetToken = GM_hollow_offset_token_2;
        return r;
    }
    for (int t : kTypesNewerFromThree)
        if (type == t && version >= kOthersNewerFrom) r.route = HollowRoute::Newer;
    return r;
}

// The report files of one hollow, when debug flag 5 is on.
struct HollowReport {
    // While this is false the four names stay empty and must not be used; callers test it before
    // each report call.
    bool on = false;
    char rep[kReportNameSize] = {};
    char lsp[kReportNameSize] = {};
    char body[kReportNameSize] = {};
    char failed[kReportNameSize] = {};

    // Opens with "w", so it starts both files afresh and has to come before the first Append. An
    // empty body name is passed on as null.
    void Header(int target) const {
        std::FILE* r = OpenReport(rep, "w");
        std::FILE* l = OpenReport(lsp, "w");
        WriteOffsetReportHeader(r, l, body[0] ? body : nullptr, target);
        if (r) std::fclose(r);
        if (l) std::fclose(l);
    }
    // Adds one step to both files and closes them again before returning. The text is therefore
    // out of the process's buffers before the kernel call that follows, and survives if that call
    // never comes back. Either file may have failed to open, so write must accept null for it.
    template <typename Write>
    void Append(Write write) const {
        std::FILE* r = OpenReport(rep, "a");
        std::FILE* l = OpenReport(lsp, "a");
        write(r, l);
        if (r) std::fclose(r);
        if (l) std::fclose(l);
    }
};

const char* HollowCallName(HollowRoute route) {
    return route == HollowRoute::Newer ? "GM_FACE_hollow_3" : "GM_FACE_hollow_2";
}

// Hole and thread attributes never stay on a wall face.
int DeleteThreadAttributes(int face) {
    // Returns the first kernel error, or 0 when the face has no such attributes or all were
    // deleted. An error in the middle leaves the attributes before it deleted.
    TAG_LIST attributes;
    if (int err = QXGetFaceThreadAttributes(face, &attributes)) return err;
    for (int i = 0; i < attributes.Count(); ++i)
        if (int err = pf::AttribDelete(attributes[i])) return err;
    return 0;
}

// Hands out the pairs in kernel memory.
HRESULT HandOutPairs(const pf::HollowPairs& pairs, int* pairCount, int** sources, int** walls, int* error) {
    const size_t n = pairs.sources.size();
    if (pairCount) *pairCount = static_cast<int>(n);
    if (!sources || !walls) return S_OK;
    *sources = *walls = nullptr;
    if (n == 0) return S_OK;
    void* s = nullptr;
    void* w = nullptr;
    int err = pf::MemoryAlloc(n * sizeof(int), &s);
    if (!err) err = pf::MemoryAlloc(n * sizeof(int), &w);
    if (err) {
        // The second allocation may be the one that failed, so the first block is released here;
        // the outputs are still null and the count goes back to 0, leaving the caller nothing to
        // free.
        if (s) GM_MEMORY_free(s);
        *error = err;
        if (pairCount) *pairCount = 0;
        return E_OUTOFMEMORY;
    }
    std::memcpy(s, pairs.sources.data(), n * sizeof(int));
    std::memcpy(w, pairs.walls.data(), n * sizeof(int));
    *sources = static_cast<int*>(s);
    *walls = static_cast<int*>(w);
    return S_OK;
}

}  // namespace

// Used for the current form only. The kernel errors listed here get a thin wall error of their
// own, and the rest fall through to the common mapping, which is the one the older form uses for
// all of them.
int ThinWallFeatureErrorFromKernelError(int error) {
    switch (error) {
    case kKernelErrorBadThickness: return kErrorFromBadThickness;
    case 1037:
    case GM_hollow_too_thick: return kErrorFromTooThick;
    case 5031:
    case 5032:
    case GM_hollow_failed:
    case GM_hollow_invalid: return kErrorFromWallsFailed;
    default: return pf::FeatureErrorFromKernelError(error);
    }
}

// Hollows the body in place. setFaces is one flat list that counts cuts into sets, with values[i]
// as the thickness of set i. Details of a failure go to *error, while the return value is mostly a
// plain E_FAIL; argument checks return their own code and leave *error at 0. The pair outputs may
// be null when the caller doesn't want them.
extern "C" HRESULT JMApiThinWall(int body, int type, double thickness, int setCount, const double* values,
                                 const int* counts, TAG_LIST* setFaces, int /*input4Count*/, TAG_LIST* openFaces,
                                 IUnknown* domain, int featureId, int olderForm, int* error, int* pairCount,
                                 int** sources, int** walls) {
    if (!pf::EntryCheck("JMApiThinWall").FacesOf(body, setFaces).FacesOf(body, openFaces)) return pf::kForeignInput;
    if (!error) return E_POINTER;
    *error = 0;
    // The outputs are cleared before the remaining checks, so an early return never leaves old
    // pointers that a caller might free.
    if (pairCount) *pairCount = 0;
    if (sources) *sources = nullptr;
    if (walls) *walls = nullptr;
    // Without sets the three set arguments may be null; the loop over the sets then never touches
    // them.
    if (setCount < 0 || (setCount > 0 && (!values || !counts || !setFaces))) return E_INVALIDARG;
    if (type != kThinWallInside && type != kThinWallOutside && type != kThinWallSymmetric) return E_INVALIDARG;

    // 1. The feature, its route and its debug name.
    ComPtr<IUnknown> feature;
    Route route;
    // Given a domain, the feature must be found, since its type and version choose the hollow.
    // Without one the default route stands and there is no feature to report failing faces to.
    if (domain) {
        HRESULT hr = pf::FeatureOfId(domain, featureId, feature.ReleaseAndGetAddressOf());
        if (FAILED(hr) || !feature) return E_FAIL;
        int featureType = 0, version = 0;
        if (FAILED(hr = pf::GetFeatureType(feature.Get(), &featureType))) return hr;
        if (FAILED(hr = pf::AskFeatureVersion(feature.Get(), &version))) return hr;
        route = ChooseRoute(true, featureType, static_cast<unsigned>(version));
    }
    const std::string debugName = pf::FeatureDebugName(domain, featureId);

    // 2. The faces and their offsets: the sets, then every other face that
    // is neither in a set nor open, with the common thickness.
    std::vector<int> bodyFaces;
    if (int err = pf::BodyAskFaces(body, bodyFaces)) {
        *error = err;
        return E_FAIL;
    }
    // faces and offsets run in parallel and must grow together, because the offset and hollow
    // calls pair them by index.
    std::vector<int> faces;
    std::vector<double> offsets;
    std::vector<int> inSets;
    // The position in setFaces carries on from set to set. With counts {2, 1}, values {3, 5},
    // faces a, b, c and a common thickness of 2, a and b get 3, c gets 5 and each remaining closed
    // face gets 2. The second bound stops the walk if the counts add up to more than the list
    // holds.
    int next = 0;
    for (int i = 0; i < setCount; ++i) {
        for (int k = 0; k < counts[i] && next < setFaces->Count(); ++k, ++next) {
            const int f = (*setFaces)[next];
            inSets.push_back(f);
            // A zero tag uses up its place in the set, so the faces after it keep their thickness,
            // but it is not handed to the kernel.
            if (!f) continue;
            faces.push_back(f);
            offsets.push_back(values[i]);
        }
    }
    auto listed = [](const std::vector<int>& list, int f) { return std::find(list.begin(), list.end(), f) != list.end(); };
    std::vector<int> open;
    for (int i = 0; openFaces && i < openFaces->Count(); ++i) open.push_back((*openFaces)[i]);
    // Walking the body's own list keeps the order of the remaining faces fixed by the body. Open
    // faces are left out of the offsets altogether, which is how the hollow knows to open the body
    // there.
    for (int f : bodyFaces)
        if (!listed(inSets, f) && !listed(open, f)) {
            faces.push_back(f);
            offsets.push_back(thickness);
        }

    // 3. Offsets by wall type.
    for (double& o : offsets) {
        // A positive offset moves a face outward along its normal. For a thickness of 2 an inside
        // wall gets -2, an outside wall keeps +2, and a symmetric wall gets +1 for its first step.
        if (type == kThinWallInside) o = -o;
        if (type == kThinWallSymmetric) o *= 0.5;
    }

    HollowReport report;
    report.on = pf::DebugFlag(kReportDebugFlag);
    if (report.on) {
        MakeHollowReportFileNames(debugName.c_str(), report.rep, report.lsp, report.body, report.failed);
        // Runs while the faces still have their original place, before the symmetric offset
        // changes the body.
        report.Header(body);
    }

    // 5. Walls about the faces: the faces go out by half the thickness
    // first, the hollow then takes the whole thickness back in.
    if (type == kThinWallSymmetric) {
        if (report.on)
            report.Append([&](std::FILE* r, std::FILE* l) {
                WriteSymmetricNote(r, route.route == HollowRoute::Newer);
                WriteFaceOffsetReportBody(r, l, static_cast<int>(faces.size()), faces.data(), offsets.data(),
                                          kHollowTolerance, false);
            });
        // This changes the body before the hollow runs. The same face tags are used again below,
        // and a later failure returns without moving the faces back.
        if (int err = pf::FaceOffset(faces, offsets, kHollowTolerance)) {
            *error = err;
            if (report.on) WriteReportFailure(report.rep, report.failed, "GM_FACE_offset", err);
            return E_FAIL;
        }
        // Turns the half step out into the whole step in: for a thickness of 2 the offset was +1
        // and becomes -2, so the wall reaches from 1 outside the original face to 1 inside it.
        // This must follow the face offset, which needs the positive halves.
        for (double& o : offsets) o *= -2.0;
    }
    if (report.on)
        report.Append([&](std::FILE* r, std::FILE* l) {
            WriteHollowReportBody(r, l, static_cast<int>(faces.size()), faces.data(), offsets.data(),
                                  kHollowTolerance, route.route == HollowRoute::Newer);
        });

    // 7-9. The hollow.
    pf::HollowPairs pairs;
    if (route.route == HollowRoute::Older) {
        // The object lives to the end of this branch, so the flag setting covers just the older
        // hollow call.
        pf::DebugFlagCleared cleared(kOlderHollowDebugFlag);
        *error = pf::FaceHollow2(faces, offsets, kHollowTolerance, pairs);
    } else {
        GM_FACE_hollow_o_t options{};
        options.o_t_version = kHollowOptionVersion;
        options.check_fa_fa = GM_hollow_check_fa_fa_no;
        options.flag = 1;
        // The token is the one option that depends on the feature; the others are the same for
        // each newer hollow.
        options.offset_token = route.offsetToken;
        int local = 0;
        std::vector<int> failedFaces;
        *error = pf::FaceHollow3(faces, offsets, kHollowTolerance, options, &local, failedFaces, pairs);
        // The kernel call can return 0 and still report a bad local status, so both are tested. A
        // true kernel error is kept and is not overwritten by the local status.
        if (!*error && local != kHollowSuccess && local != kHollowSuccessChanged) {
            *error = local;
            if (feature) {
                // The first call, with null, drops entities told earlier, so that the feature ends
                // up with the faces of this failure alone.
                pf::TellFeatureErrorEntities(feature.Get(), nullptr);
                FeatureErrorEntities failing;
                for (int f : failedFaces) failing.AddEntity(f);
                pf::TellFeatureErrorEntities(feature.Get(), &failing);
            }
        }
    }
    // Both routes meet here. Nothing below runs after a failed hollow, so the naming can rely on
    // the pairs of a finished one.
    if (*error) {
        if (report.on) WriteReportFailure(report.rep, report.failed, HollowCallName(route.route), *error);
        return E_FAIL;
    }

    // 10. The walls lose the names and hole data the copies of their faces
    // brought, then take names from the faces they lie over.
    const bool naming = domain && featureId != kNoNamingId;
    // Stripping must come before naming, or the new names would be removed along with the copied
    // ones. A pair can have a zero on either side; here a zero wall is skipped, and in the naming
    // loop below a pair needs both.
    for (size_t k = 0; k < pairs.walls.size(); ++k) {
        const int wall = pairs.walls[k];
        if (!wall) continue;
        // The result is an HRESULT, while *error mostly holds kernel errors, so a failure is
        // stored as plain E_FAIL. The attributes are then left alone and the next test returns.
        if (FAILED(pf::RemoveNames(wall, 1))) *error = E_FAIL;
        if (!*error) *error = DeleteThreadAttributes(wall);
        if (*error) return E_FAIL;
    }
    for (size_t k = 0; naming && k < pairs.walls.size(); ++k) {
        if (!pairs.sources[k] || !pairs.walls[k]) continue;
        if (FAILED(pf::NameFromEntity(domain, pairs.sources[k], pairs.walls[k], featureId, body))) {
            *error = E_FAIL;
            return E_FAIL;
        }
    }

    // 11. Open faces that are still there, and the older forms' names.
    std::vector<int> stillOpen;
    for (int f : open)
        if (pf::IsEntity(f)) stillOpen.push_back(f);
    HRESULT hr = S_OK;
    // In the current form an open face that survived is recorded as a modification of itself, and
    // the walls keep the names given above. In the older form an inside wall gets nothing more,
    // while outside and symmetric walls each have their own scheme.
    if (olderForm == kCurrentForm) {
        for (int f : stillOpen)
            if (naming && FAILED(hr = pf::NameModifiedFace(domain, f, f, featureId, 1, body))) break;
    } else if (type == kThinWallOutside) {
        for (int f : stillOpen)
            if (naming && FAILED(hr = pf::NameThinWallFace(domain, f, featureId, kOwnQualifier, body))) break;
        // Unlike the open faces, the pairs are not held back by the naming flag: the walls take
        // the names of their sources even without a domain. hr carries over from the loop before,
        // so a failed name stops this loop at once.
        for (size_t k = 0; SUCCEEDED(hr) && k < pairs.walls.size(); ++k)
            if (pairs.sources[k] && pairs.walls[k]) hr = pf::CopyFaceName(pairs.sources[k], pairs.walls[k]);
    } else if (type == kThinWallSymmetric) {
        for (size_t k = 0; SUCCEEDED(hr) && k < pairs.walls.size(); ++k) {
            if (!pairs.sources[k] || !pairs.walls[k]) continue;
            // The source loses its own names before the wall is tied to it by the attribute, so
            // for symmetric walls of the older form the order of these two calls matters.
            hr = pf::RemoveNames(pairs.sources[k], 1);
            if (SUCCEEDED(hr)) hr = pf::AddPtdAttribute(pairs.walls[k], pairs.sources[k]);
        }
        for (int f : stillOpen)
            if (SUCCEEDED(hr) && naming) hr = pf::NameThinWallFace(domain, f, featureId, 0, body);
    }
    // One test covers each branch above, since they all stop at their first failure and leave it
    // in hr.
    if (FAILED(hr)) {
        *error = hr;
        return E_FAIL;
    }
    return HandOutPairs(pairs, pairCount, sources, walls, error);
}

// Builds the line that the thickness is measured along and the plane the dimension is drawn in.
// With a face, the line runs along the face's outward normal at the middle of its parameter box.
// The side must be exactly one of 1 to 5, for it is not truncated here as it is for the wall
// itself: 4.5 is refused.
HRESULT ComputeThinWallThicknessDimension(int face, const HostPlaneRecord* plane, double thickness, double side,
                                          HostLineRecord* line, HostPlaneRecord* dimensionPlane) {
    if (!line || !dimensionPlane) return E_POINTER;
    const bool knownSide = side == 1 || side == 2 || side == 3 || side == 4 || side == 5;
    if ((!face && !plane) || !knownSide || !std::isfinite(thickness)) return E_INVALIDARG;
    tagGPosition p{};
    tagGVector n{}, d{};
    if (face) {
        int surface = 0;
        bool same = true;
        GM_uvbox_t box{};
        if (pf::FaceAskOrientedSurface(face, &surface, &same) || !surface || pf::FaceFindUvbox(face, &box))
            return E_FAIL;
        // The box holds low u, low v, high u, high v, so the middle pairs entries 0 with 2 and 1
        // with 3.
        const GM_uv_t mid{{(box.param[0] + box.param[2]) * 0.5, (box.param[1] + box.param[3]) * 0.5}};
        if (pf::SurfEval(surface, mid.param[0], mid.param[1], &p) ||
            pf::SurfEvalNormalAndDirection(surface, mid, &n, &d))
            return E_FAIL;
        // The evaluation gives the surface's normal; when the face is turned against its surface
        // the sign has to change, or the wall would be measured on the wrong side.
        if (!same) n = tagGVector{-n.x, -n.y, -n.z};
    } else {
        n = tagGVector{plane->normal[0], plane->normal[1], plane->normal[2]};
        d = tagGVector{-n.x, -n.y, -n.z};
    }
    const tagGUnitVector un = McMakeUnitVector(n.x, n.y, n.z);
    const tagGUnitVector ud = McMakeUnitVector(d.x, d.y, d.z);
    // Written as a negated comparison so that a NaN normal fails as well as a zero one; without a
    // direction there is no line.
    if (!(std::fabs(un.x) + std::fabs(un.y) + std::fabs(un.z) > 0)) return E_FAIL;
    double back = 0.0;  // how far behind the face, against its normal
    // The line goes from its start forward along the normal by the thickness, so the start moves
    // back by the part of the wall that lies behind the face. For a thickness of 2, sides 1 and 4
    // start 2 behind and end on the face, side 3 runs from 1 behind to 1 in front, and sides 2 and
    // 5 start on the face.
    if (side == 1 || side == 4) back = thickness;
    if (side == 3) back = thickness * 0.5;
    const tagGPosition at{p.x - back * un.x, p.y - back * un.y, p.z - back * un.z};
    *line = HostLineRecord{{at.x, at.y, at.z}, {un.x, un.y, un.z}, 0.0, thickness};
    *dimensionPlane = HostPlaneRecord{};
    const double origin[3] = {at.x, at.y, at.z};
    const double first[3] = {ud.x, ud.y, ud.z};
    const double second[3] = {un.x, un.y, un.z};
    std::memcpy(dimensionPlane->origin, origin, sizeof origin);
    std::memcpy(dimensionPlane->normal, first, sizeof first);
    // The line's direction becomes the plane's x direction, so the dimension reads along the
    // thickness.
    std::memcpy(dimensionPlane->xDirection, second, sizeof second);
    return S_OK;
}

namespace {

// Both forms share these settings and differ only in the function name.
tb::frame::RecomputeOptions ThinWallOptions(const char* function) {
    tb::frame::RecomputeOptions o;
    o.function = function;
    o.inputCount = kThinWallInputs;
    o.requireInput1 = true;
    o.input0QueryError = kFeatureErrorInput0;
    o.input1QueryError = kFeatureErrorInput1;
    o.resultKind = kResultKindUnset;
    o.recordNamingId = false;
    return o;
}

// One recompute of a thin wall for either form. CheckInputs fills the fields, PrepareWork finds
// the body, and Work passes them all to JMApiThinWall. Fields start at their defaults for each
// object, so nothing is carried from one recompute to the next.
class ThinWall final : public tb::frame::RecomputeFrame {
public:
    ThinWall(const tb::frame::RecomputeOptions& options, int form, int count, AssocArg* inputs, IUnknown* context,
             IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough)
        : RecomputeFrame(options, count, inputs, context, output, propertyCopy, passThrough), form_(form) {}

private:
    HRESULT CheckInputs() override {
        // The current form clears the entities an earlier failure left.
        if (form_ == kCurrentForm)
            if (HRESULT hr = pf::TellFeatureErrorEntities(feature_.Get(), nullptr); FAILED(hr)) return hr;
        // The order decides which error the user sees when several inputs are bad: side,
        // thickness, open faces, then the sets.
        if (HRESULT hr = ReadSideAndThickness(); FAILED(hr)) return hr;
        if (HRESULT hr = ReadOpenFaces(); FAILED(hr)) return hr;
        return ReadFaceSets();
    }
    HRESULT ReadSideAndThickness() {
        // Symmetric is the default when there is no side input. A given side is cut to a whole
        // number first, so 4.7 counts as 4 and means inside, while 6 is an error.
        type_ = kThinWallSymmetric;
        if (JIDREF* side = Input(2)) {
            double v = 0;
            if (FAILED(pf::ReadValueInput(side, &v)) || !std::isfinite(v)) return Fail(kErrorSideUnread);
            const double code = std::trunc(v);
            if (code == kSideInside) type_ = kThinWallInside;
            else if (code == kSideOutside) type_ = kThinWallOutside;
            else if (code != kSideSymmetric) return Fail(kErrorBadSide);
        }
        if (JIDREF* t = Input(3)) {
            if (FAILED(pf::ReadValueInput(t, &thickness_))) return Fail(kErrorThicknessUnread);
            // NaN and the infinities are no thickness either.
            if (!(thickness_ > kMinThickness) || !std::isfinite(thickness_)) return Fail(kErrorThicknessTooSmall);
        }
        return S_OK;
    }
    HRESULT ReadOpenFaces() {
        JIDREF* in = Input(4);
        // No open face input is allowed and gives a closed hollow. An input that is there but
        // yields no face is an error.
        if (!in) return S_OK;
        std::vector<int> entities;
        ComPtr<IUnknown> proxy;
        if (FAILED(tb::frame::QueryOwn(in, proxy.ReleaseAndGetAddressOf())) ||
            FAILED(pf::AskSelectionEntities(proxy.Get(), entities)))
            return Fail(kErrorOpenFacesUnread);
        // Counts the whole selection, including entities that are not faces and so never reach
        // open_.
        input4Count_ = static_cast<int>(entities.size());
        for (int e : entities)
            if (pf::IsOfClass(e, GM_CLASS_face)) open_.Add(e);
        return open_.Count() ? S_OK : Fail(kErrorNoOpenFace);
    }
    HRESULT ReadFaceSets() {
        // The two lists pair by index and the values lead: value i needs a set i that has an
        // object and at least one entity. With no values there are no sets, and each closed face
        // takes the common thickness.
        int nValues = 0, nSets = 0;
        JIDREF* values = List(7, &nValues);
        JIDREF* sets = List(8, &nSets);
        for (int i = 0; i < nValues; ++i) {
            double v = 0;
            if (!values[i].object || FAILED(pf::ReadValueInput(&values[i], &v))) return Fail(kErrorSetThicknessUnread);
            if (!(v >= kMinThickness) || !std::isfinite(v)) return Fail(kErrorSetThicknessTooSmall);
            if (i >= nSets || !sets[i].object) return Fail(kErrorSetFacesUnread);
            ComPtr<IUnknown> proxy;
            if (FAILED(tb::frame::QueryOwn(&sets[i], proxy.ReleaseAndGetAddressOf()))) return Fail(kErrorSetFacesUnread);
            std::vector<int> entities;
            if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities))) return Fail(kErrorSetFacesUnread);
            if (entities.empty()) return Fail(kErrorEmptySet);
            // The three lists are extended together, once per accepted set. JMApiThinWall relies
            // on that, as each count tells how many entries of setFaces_ belong to the value at
            // the same index.
            values_.push_back(v);
            counts_.push_back(static_cast<int>(entities.size()));
            for (int e : entities) setFaces_.Add(e);
        }
        return S_OK;
    }
    HRESULT GetDomain(IUnknown** domain) override { return pf::GetFeatureDomain(input1Typed_.Get(), domain); }
    HRESULT PrepareWork() override {
        std::vector<int> bodies;
        if (FAILED(pf::AskOwnerBodies(input1Typed_.Get(), kBodiesOfTarget, bodies)) || bodies.empty())
            return E_FAIL;
        // If the owner has several bodies the first is hollowed. target_ is 0 until this has run,
        // and PartitionEntity, Work and FillRecords all read it.
        target_ = bodies.front();
        return S_OK;
    }
    int PartitionEntity() const override { return target_; }
    HRESULT Work() override {
        int error = 0;
        // The last three nulls say that the pairs aren't wanted, so no kernel memory comes back to
        // be freed.
        const HRESULT hr = JMApiThinWall(target_, type_, thickness_, static_cast<int>(values_.size()),
                                         values_.data(), counts_.data(), &setFaces_, input4Count_, &open_,
                                         domain_.Get(), featureId_, form_, &error, nullptr, nullptr, nullptr);
        if (FAILED(hr) || error) {
            featureError_ = form_ == kCurrentForm ? ThinWallFeatureErrorFromKernelError(error)
                                                  : pf::FeatureErrorFromKernelError(error);
            return E_FAIL;
        }
        // The hollow works in place, so the result is the same body that went in.
        resultBody_ = target_;
        return S_OK;
    }
    void FillRecords(FeatureResultBody* records, int count) override {
        RecomputeFrame::FillRecords(records, count);
        // Set after the base class has filled the records, which would otherwise have the last
        // word on this field. The count can be 0, and then there is no first record to write.
        if (count > 0) records[0].resultEntity = target_;
    }

    const int form_;
    // Holds a kThinWall type, not the side code read from the input.
    int type_ = kThinWallSymmetric;
    double thickness_ = 0.0;
    int input4Count_ = 0;
    TAG_LIST open_;
    std::vector<double> values_;
    std::vector<int> counts_;
    TAG_LIST setFaces_;
    int target_ = 0;
};

HRESULT RunThinWall(const char* function, int form, int count, AssocArg* inputs, IUnknown* context,
                    IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough) {
    // Each set of options is built once, on the first call, and shared by later runs, so it must
    // not be changed afterwards.
    static const tb::frame::RecomputeOptions current = ThinWallOptions("JMThinwallAssocFunctionNew");
    static const tb::frame::RecomputeOptions older = ThinWallOptions("JMThinAssocFunction");
    (void)function;
    ThinWall f(form == kCurrentForm ? current : older, form, count, inputs, context, output, propertyCopy,
               passThrough);
    return f.Run();
}

tb::frame::RecomputeOptions DimensionOptions() {
    tb::frame::RecomputeOptions o;
    o.function = "JMCreateThicknessAutoDimensionForThinWall";
    o.inputCount = kDimensionInputs;
    o.autoDimension = true;
    return o;
}

// Places the thickness dimension. CheckInputs reads a face or a reference plane, the thickness and
// the side; AutoDimension computes the line and plane from them and writes both to the feature.
// There is no body to change, so Work does nothing.
class ThicknessDimension final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions o = DimensionOptions();
        return o;
    }
    using RecomputeFrame::RecomputeFrame;

private:
    HRESULT AutoDimension() override {
        HostLineRecord line{};
        HostPlaneRecord plane{};
        HRESULT hr = ComputeThinWallThicknessDimension(face_, haveRefPlane_ ? &refPlane_ : nullptr, thickness_,
                                                       side_, &line, &plane);
        // The line is written first, and the plane only if that succeeded.
        if (SUCCEEDED(hr)) hr = pf::WriteLine(featureTyped_.Get(), line);
        if (SUCCEEDED(hr)) hr = pf::WritePlane(featureTyped_.Get(), plane);
        return hr;
    }
    HRESULT CheckInputs() override {
        ComPtr<IJLine> lineObject;
        // Input 0's object must be a line, as the result is written into it; this is tested before
        // anything else is read.
        if (FAILED(pf::QueryAs(featureTyped_.Get(), lineObject.ReleaseAndGetAddressOf()))) return E_NOINTERFACE;
        JIDREF* from = Input(1);
        if (!from || !from->object) return E_POINTER;
        ComPtr<IJTopoProxy> proxy;
        // An object that offers a topology proxy is read as a selection; anything else has to be a
        // reference plane. An empty selection passes here with neither face nor plane, and
        // ComputeThinWallThicknessDimension then refuses it with E_INVALIDARG.
        if (SUCCEEDED(pf::QueryAs(from->object, proxy.ReleaseAndGetAddressOf())) && proxy) {
            std::vector<int> entities;
            if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities))) return E_FAIL;
            if (!entities.empty()) {
                int e = entities.front();
                // A selected body stands for its first face. The call overwrites e, so the class
                // test on the next line checks that face.
                if (pf::IsOfClass(e, GM_CLASS_body) && pf::BodyAskFirstFace(e, &e)) return E_FAIL;
                if (!pf::IsOfClass(e, GM_CLASS_face)) return E_FAIL;
                face_ = e;
            }
        } else {
            if (FAILED(pf::ReadRefPlane(from->object, &refPlane_))) return E_FAIL;
            haveRefPlane_ = true;
        }
        // Both values are required here, and each is read straight into its field.
        for (auto [index, out] : {std::pair<int, double*>{2, &thickness_}, std::pair<int, double*>{3, &side_}}) {
            JIDREF* in = Input(index);
            if (!in || !in->object) return E_NOINTERFACE;
            if (FAILED(pf::ReadValueInput(in, out))) return E_FAIL;
        }
        return S_OK;
    }
    HRESULT Work() override { return S_OK; }

    int face_ = 0;
    HostPlaneRecord refPlane_{};
    bool haveRefPlane_ = false;
    double thickness_ = 0.0;
    double side_ = 0.0;
};

}  // namespace

extern "C" HRESULT JMThinwallAssocFunctionNew(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                              IUnknown** propertyCopy, void* passThrough) {
    return RunThinWall("JMThinwallAssocFunctionNew", kCurrentForm, count, inputs, context, output, propertyCopy,
                       passThrough);
}

extern "C" HRESULT JMThinAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                       IUnknown** propertyCopy, void* passThrough) {
    return RunThinWall("JMThinAssocFunction", kOlderForm, count, inputs, context, output, propertyCopy, passThrough);
}

extern "C" HRESULT JMCreateThicknessAutoDimensionForThinWall(int count, AssocArg* inputs, IUnknown* context,
                                                             IJAssocOutput* output, IUnknown** propertyCopy,
                                                             void* passThrough) {
    // These shortcuts need all four inputs to be there; a call with another count goes straight to
    // the frame. A failed parent is tested before the modified flags, so it is reported even when
    // nothing has changed.
    if (count == kDimensionInputs && inputs) {
        for (int i = 1; i < kDimensionInputs; ++i)
            if (inputs[i].ref.flags & AssocArgParentFailed) return JM_E_RECOMPUTE_FAILED;
        bool modified = false;
        for (int i = 1; i < kDimensionInputs; ++i) modified = modified || (inputs[i].ref.flags & AssocArgModified);
        // With no changed parent and no forced compute on input 0, the dimension already written
        // still holds and the call ends without touching it.
        if (!(inputs[0].ref.flags & AssocArgForceCompute) && !modified) return S_OK;
    }
    ThicknessDimension f(ThicknessDimension::Options(), count, inputs, context, output, propertyCopy, passThrough);
    const HRESULT hr = f.Run();
    // Callers see one failure code whatever went wrong inside, while success codes pass through
    // unchanged.
    return FAILED(hr) ? JM_E_RECOMPUTE_FAILED : hr;
}
