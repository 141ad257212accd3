// Scenario of the example host: an extruded protrusion on the host
// stand-ins, recomputed through the relationship engine, then regenerated
// with a new distance and again after a notch is cut into its sketch, while
// a stored path to one of its side faces keeps finding that face (the
// sketch's elements keep their ids through the edit). A sketch drawn anew
// has new ids: the stored path then finds nothing and the selection reports
// it as not found. A stored set of two side faces whose second face goes
// away when the notch is filled in again is reported as partly found, with
// the face still there. The last body is written as STEP and as a drawing.
#include "example_output.h"

#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace tbhost;

namespace {

void report(const char* what, const RecomputeResult& r, int body) {
    double volume = 0;
    if (body) GM_TEST_ask_mass(body, &volume);
    volume = ToMm3(volume);
    std::printf("%s: status 0x%08x, feature error %d, %d posting(s), body %d, volume %.3f\n", what,
                static_cast<unsigned>(r.status), r.featureError, r.postings, body, volume);
}

// The face of the body on the plane x = value (axis 0) or y = value (axis
// 1), in millimetres; 0 when none.
int faceAt(int body, int axis, double value) {
    int n = 0;
    GM_tag_t* faces = nullptr;
    if (GM_BODY_ask_faces(body, &n, &faces) != GM_ERR_OK) return 0;
    int found = 0;
    for (int i = 0; i < n && !found; ++i) {
        GM_tag_t surf = 0;
        GM_PLANE_sf_t sf{};
        if (GM_FACE_ask_surf(faces[i], &surf) == GM_ERR_OK && GM_PLANE_ask(surf, &sf) == GM_ERR_OK &&
            std::fabs(std::fabs(sf.basis_set.axis.coord[axis]) - 1) < 1e-9 &&
            std::fabs(sf.basis_set.location.coord[axis] - value * kMm) < 1e-9)
            found = faces[i];
    }
    GM_MEMORY_free(faces);
    return found;
}
int faceAtX(int body, double x) { return faceAt(body, 0, x); }

// The bytes of a stored path of the entities (one compound path when there
// are several); empty when a path cannot be made.
std::vector<std::uint8_t> storedPath(const std::vector<int>& entities, int body, IUnknown* domain) {
    NmPath* compound = nullptr;
    std::vector<std::uint8_t> stored;
    if (FAILED(NmCreateCompoundPath(&compound))) return stored;
    bool ok = true;
    for (int e : entities) {
        NmPath* path = nullptr;
        ok = ok && e && SUCCEEDED(NmCreateEntityPath(e, body, domain, &path, nullptr, 1)) &&
             SUCCEEDED(NmAddToCompoundPath(compound, path));
        NmFreePath(path);
    }
    int length = 0;
    unsigned char* bytes = nullptr;
    if (ok && SUCCEEDED(NmGetPathBytes(compound, &length, &bytes))) stored.assign(bytes, bytes + length);
    NmFreePathBytes(bytes);
    NmFreePath(compound);
    return stored;
}

}  // namespace

// Runs the scenario with the library's JMProtrusionFunction; returns 0 when
// it ran (or the library has no such function yet), 1 on a failure.
int RunProtrusionScenario(const char* libraryPath, const std::string& outDir) {
    if (FAILED(ReLoadFeatureLibrary(libraryPath)) || !ReFindExport("JMProtrusionFunction")) {
        std::printf("JMProtrusionFunction is not in this build of the library\n");
        return 0;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    if (!doc) return 1;
    ComPtr<HostFeature> feature = doc->AddFeature("Protrusion", 3, 8);
    ComPtr<HostProfile> profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    profile->Rectangle(10 * kMm, 20 * kMm);

    // The protrusion's input table: a finite extent of 5 to the right of
    // the profile, no target (a base feature), no second extent.
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, feature->GetUnknown(), IJFeature::iid)
        .Absent(1, IJBodyOwner::iid)
        .List(2, {{static_cast<IJProfileObject*>(profile.Get()), IJProfileObject::iid}})
        .Value(3, 13)
        .Value(4, 2)
        .Value(5, 1)
        .Value(6, 5.0 * kMm)
        .Value(12, 44)
        .Value(13, 44)
        .List(15, {})
        .List(16, {})
        .List(17, {})
        .List(18, {});
    IJValue* distance = args->ValueAt(6);
    feature->SetRecompute("JMProtrusionFunction", std::move(args));

    RecomputeResult r = doc->Recompute(feature.Get());
    int body = doc->Part()->Body();
    report("recompute", r, body);
    if (FAILED(r.status) || !body) return 1;

    int side = faceAtX(body, 10);
    NmPath* path = nullptr;
    std::vector<std::uint8_t> stored;
    if (side && SUCCEEDED(NmCreateEntityPath(side, body, doc->Domain(), &path, nullptr, 1))) {
        int length = 0;
        unsigned char* bytes = nullptr;
        if (SUCCEEDED(NmGetPathBytes(path, &length, &bytes))) stored.assign(bytes, bytes + length);
        NmFreePathBytes(bytes);
        NmFreePath(path);
    }

    distance->SetValue(8.0 * kMm);
    r = doc->Regenerate(feature.Get());
    body = doc->Part()->Body();
    report("regenerate with distance 8", r, body);
    if (FAILED(r.status) || !body) return 1;

    ComPtr<HostSelection> selection = doc->AddSelection({});
    selection->SetPath(stored);
    auto show = [&](const char* when, int expectedFaces) {
        TAG_LIST found;
        HRESULT hr = selection->GetEntities(&found, nullptr, 0);
        const bool ok = expectedFaces == 1 ? hr == S_OK && found.ValidCount() == 1 && found[0] == faceAtX(body, 10)
                                           : hr == E_NOT_FOUND && found.ValidCount() == 0;
        std::printf("stored side-face path %s: status 0x%08x, %d face(s) (expected %d)%s\n", when,
                    static_cast<unsigned>(hr), found.ValidCount(), expectedFaces, ok ? "" : "  <-- FAILED");
        return ok;
    };
    if (stored.empty() || !show("after distance 8", 1)) return 1;

    // A notch 2 wide and 3 deep in the bottom side (element 1): the side is
    // shortened and four new lines follow it; the right side keeps its id.
    profile->Reshape(1, {0, 0, 0}, {4 * kMm, 0, 0});
    int after = 1;
    const tagGPosition notch[] = {
        {4 * kMm, 0, 0}, {4 * kMm, 3 * kMm, 0}, {6 * kMm, 3 * kMm, 0}, {6 * kMm, 0, 0}, {10 * kMm, 0, 0}};
    for (int i = 0; i < 4; ++i) after = profile->InsertLineAfter(after, notch[i], notch[i + 1]);
    r = doc->Regenerate(feature.Get());
    body = doc->Part()->Body();
    report("regenerate with a notch (expected volume 1552.000)", r, body);
    if (FAILED(r.status) || !body || !show("after the notch", 1)) return 1;

    // A stored set of two side faces: x = 10 and the notch's floor (y = 3).
    ComPtr<HostSelection> pair = doc->AddSelection({});
    pair->SetPath(storedPath({faceAtX(body, 10), faceAt(body, 1, 3)}, body, doc->Domain()));
    auto showPair = [&](const char* when, HRESULT expected, int expectedFaces) {
        TAG_LIST found;
        HRESULT hr = pair->GetEntities(&found, nullptr, 0);
        const bool ok = hr == expected && found.ValidCount() == expectedFaces &&
                        (expectedFaces != 1 || found[0] == faceAtX(body, 10));
        const char* answer = hr == S_OK ? "found" : hr == S_PARTLY_FOUND ? "partly found" : "not found";
        std::printf("stored pair path %s: status 0x%08x (%s), %d of 2 face(s)%s\n", when, static_cast<unsigned>(hr),
                    answer, found.ValidCount(), ok ? "" : "  <-- FAILED");
        return ok;
    };
    if (!showPair("after the notch", S_OK, 2)) return 1;

    // The notch filled in again: the floor is gone, the side at x = 10 stays.
    profile->Reshape(1, {0, 0, 0}, {10 * kMm, 0, 0});
    for (int key = 5; key <= 8; ++key) profile->Remove(key);
    r = doc->Regenerate(feature.Get());
    body = doc->Part()->Body();
    report("regenerate with the notch filled in (expected volume 1600.000)", r, body);
    if (FAILED(r.status) || !body || !showPair("after the notch was filled in", S_PARTLY_FOUND, 1)) return 1;

    // The sketch drawn anew: new elements with new ids.
    profile->Clear();
    profile->Rectangle(10 * kMm, 20 * kMm);
    r = doc->Regenerate(feature.Get());
    body = doc->Part()->Body();
    report("regenerate with the sketch drawn anew", r, body);
    if (FAILED(r.status) || !body || !show("after the sketch was drawn anew", 0)) return 1;
    if (!showPair("after the sketch was drawn anew", E_NOT_FOUND, 0)) return 1;
    const bool saved = SaveBody(outDir, "protrusion", body);
    ReUnloadFeatureLibrary();
    return saved ? 0 : 1;
}
