// Naming of an extruded construction surface between two limits: an edge
// naming that fails without keeping the chained end treatment from running.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <vector>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <namingsvc/namingsvc.h>

#include "extrude/FromTo.h"
#include "frame/TokenAttributes.h"
#include "tarnbrook/moniker_table.h"

namespace {

// While set, the bound names of the swept surface's edges fail.
struct SurfaceNamingFault {
    bool failing = false;
    int refused = 0;
};

SurfaceNamingFault& SurfaceNamingSeam() {
    static SurfaceNamingFault seam;
    return seam;
}

}  // namespace

// Stands in front of the naming service's bound names (the test program
// exports it, so the library's calls land here first).
extern "C" HRESULT NmCreateBoundName(IUnknown* domain, int entity, const char* bindFunction, const GUID& server,
                                     int featureId, int keyLength, const unsigned char* key, int flags, int body) {
    using Create = HRESULT (*)(IUnknown*, int, const char*, const GUID&, int, int, const unsigned char*, int, int);
    static const Create real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "NmCreateBoundName"));
    if (SurfaceNamingSeam().failing && bindFunction &&
        std::strcmp(bindFunction, "ExtrudedSurfaceFromToTokenBndFunc") == 0) {
        ++SurfaceNamingSeam().refused;
        return E_FAIL;
    }
    return real ? real(domain, entity, bindFunction, server, featureId, keyLength, key, flags, body) : E_FAIL;
}

namespace {

ComPtr<IUnknown> SurfaceNamingTable() {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut()), S_OK);
    ComPtr<IUnknown> t;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, t.AsOut()), S_OK);
    return t;
}

std::vector<int> SurfaceNamingFaces(int body) {
    std::vector<int> faces;
    EXPECT_EQ(pf::BodyAskFaces(body, faces), 0);
    return faces;
}

int SurfaceNamingBoundEdges(int body) {
    std::vector<int> edges;
    EXPECT_EQ(pf::BodyAskEdges(body, edges), 0);
    int bound = 0;
    for (int e : edges) {
        int kind = 0;
        if (NmAskNameKind(e, &kind) == 0 && kind == NmRoleBound) ++bound;
    }
    return bound;
}

// The sweep's callback names the edges between faces with tokens, then runs
// the chained end treatment. An edge name that can not be made gives 51, yet
// the treatment still drafts the prism: a 10 x 10 block from z = 4 to 12,
// profile plane z = 10, a start draft with tan(angle) = 0.25 on the four side
// faces. The start side is the part above the profile plane: it widens by
// 0.25 per unit on each side (width 10 + 0.5 t at height t above z = 10),
// 200 + 20 + 2/3 between z = 10 and 12, with 600 below: 820 2/3 in all;
// both runs give it.
TEST(SurfaceFromToNaming, AFailedEdgeNameAnswers51AndTheTreatmentStillRuns) {
    const struct {
        const char* name;
        bool namingFails;
        int result;
        bool edgesNamed;
    } rows[] = {
        {"naming works", false, 0, true},
        {"naming fails", true, 51, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        int body = 0;
        ASSERT_EQ(GM_TEST_make_block(10, 10, 8, &body), 0);
        ASSERT_EQ(pf::BodyTranslate(body, {5, 5, 4}), 0);
        const GM_box_t box = tbhost::BodyBox(body);
        ASSERT_NEAR(box.coord[2], 4.0, 1e-9);
        ASSERT_NEAR(box.coord[5], 12.0, 1e-9);
        ComPtr<IUnknown> table = SurfaceNamingTable();
        ASSERT_EQ(tbx::AttributeFromToFaces(body, tbx::kFromPlaneToken, table.Get(), nullptr, nullptr), 0);
        std::vector<int> sides;
        for (int f : SurfaceNamingFaces(body))
            if (std::fabs(tbhost::BodyVolume(f) - 80.0) < 1e-6) sides.push_back(f);
        ASSERT_EQ(sides.size(), 4u);

        ExtentProfilePlane plane{};
        plane.origin = {0, 0, 10};
        plane.normal = {0, 0, 1};
        plane.xDirection = {1, 0, 0};
        ExtentProfileFrame frame{};
        frame.start = {5, 5, 10};
        frame.tangent = {1, 0, 0};
        TreatmentValues start{}, end{};
        start.type = tbx::kTreatmentDraft;
        start.draft.angle = std::atan(0.25);
        start.draft.directionCode = 5;
        end.type = tbx::kTreatmentNone;
        TreatmentCallbackData treatment{&plane, &frame, 2, &start, &end};
        tbx::ExtrudedSurfaceCallbackData data{table.Get(), table.Get(), 7, &treatment};

        SurfaceNamingSeam() = SurfaceNamingFault{};
        SurfaceNamingSeam().failing = row.namingFails;
        const int r = ExtrudedSurfaceFromToCallback(&data, body, int(sides.size()), sides.data());
        SurfaceNamingSeam().failing = false;
        EXPECT_EQ(r, row.result);
        EXPECT_EQ(SurfaceNamingSeam().refused, row.namingFails ? 1 : 0);
        EXPECT_EQ(SurfaceNamingBoundEdges(body) > 0, row.edgesNamed);
        EXPECT_NEAR(tbhost::BodyVolume(body), 820.0 + 2.0 / 3.0, 1e-6);
        EXPECT_TRUE(pf::DebugCheckBody(body, "test"));
        pf::Delete(body);
    }
}

}  // namespace
