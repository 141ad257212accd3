// What regenerating a smart pattern costs each occurrence, counted rather
// than timed: a circular cut (radius 1.5 mm, 5 mm deep) in a 0.2 m square
// plate 20 mm thick, patterned in rows 10 mm apart. Each occurrence
// is a cut of its own; the kernel faces it reads (the face figures its
// volume, box and clearance checks look up) must not grow with the number
// of occurrences, as they would if any step read the whole part.
#include <gmkernel/figures_testkit.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_pattern.h>
#include <relengine/re_copy.h>
#include <relengine/relengine.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base_block.h"

using namespace tbhost;

namespace {

constexpr double kPlateSide = 0.2;
constexpr double kPlateThickness = 0.02;
constexpr double kCutRadius = 0.0015;
constexpr double kCutDepth = 0.005;
constexpr double kPitch = 0.01;

long FacesRead() {
    long read = 0, made = 0;
    EXPECT_EQ(GM_TEST_face_reads(&read, &made), GM_ERR_OK);
    return read;
}

// The plate, the cut at the first cell's centre and a smart pattern of n
// occurrences over the grid.
struct PatternedPlate {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> plate, cut;
    ComPtr<HostBodyOwner> target;
    ComPtr<HostPattern> layout;
    ComPtr<HostProfile> circle;
    ComPtr<HostCopyPatternNode> node = ComMake<HostCopyPatternNode>("Part");
    ComPtr<HostCopyPatternNode> pattern = ComMake<HostCopyPatternNode>("Pattern", 5);
    ComPtr<HostOutput> output = ComMake<HostOutput>();
    std::unique_ptr<ArgTable> inputs = std::make_unique<ArgTable>(7);
    int cutFaces = 0;  // the faces one cut adds

    // n occurrences in rows of `columns`.
    PatternedPlate(int n, int columns) {
        plate = AddBaseBlock(doc.Get(), kPlateSide, kPlateSide, kPlateThickness);
        EXPECT_EQ(doc->Recompute(plate.Get()).status, S_OK);
        const int before = BodyFaceCount(doc->Part()->Body());
        const double z = kPlateThickness, c = kPitch / 2, r = kCutRadius;
        circle = doc->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        circle->Arc({c + r, c, z}, {c - r, c, z}, {c, c, z}).Arc({c - r, c, z}, {c + r, c, z}, {c, c, z});
        cut = doc->AddFeature("JMCutoutFunction", 1, 13);
        target = doc->AddPartTarget();
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, cut->GetUnknown(), IJFeature::iid);
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(circle.Get()), IJProfileObject::iid}});
        args->Value(3, 13).Value(4, 1).Value(6, kCutDepth);
        args->Unhold(ComIdentity(cut->GetUnknown()));
        cut->SetRecompute("JMCutoutFunction", std::move(args));
        cut->SetArgumentId(1, 1);
        EXPECT_EQ(doc->Recompute(cut.Get()).status, S_OK);
        cutFaces = BodyFaceCount(doc->Part()->Body()) - before;

        layout = doc->AddPattern(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        layout->SetRectangular(columns, n / columns, kPitch, kPitch);
        ReSetContainerObject(cut->GetUnknown(), 0, static_cast<IJFeature*>(node.Get()));
        node->AddObject(cut->GetUnknown(), 0);
        doc->Register(PatternUnknown(), CLSID_OccurrenceGroup);
        pattern->anchor = ComPtr<IUnknown>(plate->GetUnknown());
        inputs->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        inputs->Set(2, static_cast<IJPatternParameters*>(layout.Get()), IJPatternParameters::iid);
        inputs->List(4, {{cut->GetUnknown(), IJFeature::iid, 0}});
        inputs->Set(5, cut->GetUnknown(), IJFeature::iid);
    }
    ~PatternedPlate() {
        doc->Unregister(PatternUnknown());
        ReSetContainerObject(cut->GetUnknown(), 0, nullptr);
    }
    PatternedPlate(const PatternedPlate&) = delete;
    PatternedPlate& operator=(const PatternedPlate&) = delete;

    IUnknown* PatternUnknown() const { return static_cast<IJFeature*>(pattern.Get()); }

    // One pass of the pattern from the cut's result (the part goes back to
    // the cut first when the pattern has occurrences).
    CopyPatternPass Run() {
        if (!pattern->occurrences.empty()) {
            GM_PMARK_goto(cut->EndMark());
            doc->Part()->SetBody(cut->ResultBody());
        }
        inputs->Set(0, PatternUnknown(), IJFeature::iid, AssocArgModified);
        output->Clear();
        return RecomputeCopyPattern(doc.Get(), pattern.Get(), "JMSmartPatternFunction", *inputs, output.Get());
    }
};

// Faces read per occurrence by one regeneration of a pattern of n in rows of
// `columns`, with the part's volume and face count checked against their
// closed forms.
double FacesReadPerOccurrence(int n, int columns) {
    PatternedPlate part(n, columns);
    const CopyPatternPass first = part.Run();
    EXPECT_EQ(first.status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_EQ(first.failedOccurrence, -1);
    const long before = FacesRead();
    const CopyPatternPass again = part.Run();
    const long read = FacesRead() - before;
    EXPECT_EQ(again.status, JM_S_OCCURRENCES_CHANGED);
    EXPECT_EQ(again.failedOccurrence, -1);
    EXPECT_EQ(again.recomputed, n - 1);
    const int body = part.doc->Part()->Body();
    const double volume =
        kPlateSide * kPlateSide * kPlateThickness - n * M_PI * kCutRadius * kCutRadius * kCutDepth;
    EXPECT_NEAR(BodyVolume(body), volume, 1e-9 * volume);
    EXPECT_EQ(BodyFaceCount(body), 6 + n * part.cutFaces);
    return double(read) / double(n - 1);
}

}  // namespace

TEST(OccurrenceWork, FacesReadPerOccurrenceDoNotGrowWithTheCount) {
    const double at50 = FacesReadPerOccurrence(50, 10);
    const double at400 = FacesReadPerOccurrence(400, 20);
    // a walk of the whole part in any step would read eight times as many
    // faces per occurrence at 400 as at 50
    EXPECT_GT(at50, 0.0);
    EXPECT_LT(at400, 2.0 * at50) << at50 << " faces read per occurrence at 50, " << at400 << " at 400";
}
