// Multi-section sweeps driven as a host drives them: a circle swept along a
// line-arc-line path through a block (removed volume = section area x the
// path length inside the block), the tool alone without a target, the input
// codes, the sweep statuses, names across a path change, and the part left
// exactly as it was whenever a recompute fails.
#include <gtest/gtest.h>

#include "body_checks.h"
#include "boolean_seam.h"

#include <gmkernel/gm.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/moniker_table.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "frame/ComServer.h"
#include "loft/LoftVertexMaps.h"
#include "sweep/MultiSectionSweep.h"
#include "result_faults.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

constexpr int kProtrusion = 21, kCutout = 22;
constexpr unsigned kPlainVersion = 18, kTrackedVersion = 20, kKernelVersion = 23;

// Path in the plane z = 20: (-10, 50) to (50, 50), a quarter arc of R 20
// turning to +y, then up to y = 110. Inside the 100 x 100 block it runs
// 50 + 10 pi + 30.
constexpr double kInsideLength = 80 + 10 * kPi;
constexpr double kPathLength = 100 + 10 * kPi;

// Inputs of a multi-section sweep beyond its paths and sections.
struct SweepCodes {
    double orientation = 127, startCode = 44, endCode = 44;
};

class MultiSweepScene : public ::testing::Test {
protected:
    void SetUp() override { doc_ = HostDocument::Create(); }

    // The part: a 100 x 100 x 40 block with a corner at the origin.
    void MakeBlock() {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Rectangle(100, 100);
        auto f = doc_->AddFeature("Block", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 40);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NEAR(Volume(), 400000, 1e-6);
    }

    ComPtr<HostProfile> LineArcLinePath(double lastY = 110) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 20}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        p->Line({-10, 50, 20}, {50, 50, 20}).Arc({50, 50, 20}, {70, 70, 20}, {50, 70, 20}).Line({70, 70, 20},
                                                                                                 {70, lastY, 20});
        return p;
    }

    // A circle of radius r about the point, in the plane facing along n
    // (x a direction in that plane).
    ComPtr<HostProfile> Circle(tagGPosition c, tagGVector n, tagGVector x, double r) {
        auto p = doc_->AddProfile(MakePlaneRecord(c, n, x));
        const tagGPosition a{c.x + r * x.x, c.y + r * x.y, c.z + r * x.z};
        const tagGPosition b{c.x - r * x.x, c.y - r * x.y, c.z - r * x.z};
        p->Arc(a, b, c).Arc(b, a, c);
        return p;
    }

    // A square of the given side centred on the point, in the plane facing
    // along n, its sides along x and n x x.
    ComPtr<HostProfile> Square(tagGPosition c, tagGVector n, tagGVector x, double side) {
        auto p = doc_->AddProfile(MakePlaneRecord(c, n, x));
        const tagGVector y{n.y * x.z - n.z * x.y, n.z * x.x - n.x * x.z, n.x * x.y - n.y * x.x};
        const double h = side / 2;
        auto at = [&](double u, double v) {
            return tagGPosition{c.x + u * x.x + v * y.x, c.y + u * x.y + v * y.y, c.z + u * x.z + v * y.z};
        };
        p->Line(at(-h, -h), at(h, -h)).Line(at(h, -h), at(h, h)).Line(at(h, h), at(-h, h)).Line(at(-h, h), at(-h, -h));
        return p;
    }

    static ArgTable::Ref Ref(const ComPtr<HostProfile>& p) {
        return {static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0};
    }

    ComPtr<HostFeature> Sweep(const char* function, int type, unsigned version, const std::vector<ArgTable::Ref>& paths,
                              const std::vector<ArgTable::Ref>& sections, const SweepCodes& codes = {},
                              bool target = true, int inputs = 19) {
        auto f = doc_->AddFeature("Sweep", type, static_cast<int>(version));
        auto args = std::make_unique<ArgTable>(inputs);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (target) {
            auto owner = doc_->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        }
        if (inputs > 13) {
            args->List(2, paths).List(3, sections).List(4, {});
            args->Value(7, codes.orientation).Value(10, codes.startCode).Value(13, codes.endCode);
        }
        f->SetRecompute(function, std::move(args));
        return f;
    }

    ComPtr<HostFeature> Cutout(unsigned version, const SweepCodes& codes = {}) {
        path_ = LineArcLinePath();
        section_ = Circle({-10, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
        return Sweep("JMMultiSweepCutoutFunction", kCutout, version, {Ref(path_)}, {Ref(section_)}, codes);
    }

    // The block's top loop of edges picked as the first section (owned by
    // a sketch feature), then two squares of the block's size at 70 and
    // 100, skinned up a line from the top face: a protrusion of the 100 x
    // 100 x 60 box, named through the feature's moniker table.
    ComPtr<HostFeature> PickedLoopProtrusion() {
        std::vector<int> all, loop;
        {
            int n = 0;
            int* edges = nullptr;
            EXPECT_EQ(GM_BODY_ask_edges(doc_->Part()->Body(), &n, &edges), GM_ERR_OK);
            all.assign(edges, edges + n);
            GM_MEMORY_free(edges);
        }
        for (int e : all) {
            GM_tag_t v[2] = {0, 0};
            EXPECT_EQ(GM_EDGE_ask_vertices(e, v), GM_ERR_OK);
            bool top = true;
            for (GM_tag_t vertex : v) {
                GM_tag_t point = 0;
                GM_POINT_sf_t sf{};
                GM_VERTEX_ask_point(vertex, &point);
                GM_POINT_ask(point, &sf);
                top = top && std::fabs(sf.position.coord[2] - 40) < 1e-9;
            }
            if (top) loop.push_back(e);
        }
        EXPECT_EQ(loop.size(), 4u);
        auto sketch = doc_->AddFeature("Sketch", 1, 1);
        auto picked = doc_->AddSelection(loop);
        picked->SetOwningFeature(static_cast<IJFeature*>(sketch.Get()));
        auto path = doc_->AddProfile(MakePlaneRecord(tagGPosition{50, 50, 40}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
        path->Line({50, 50, 40}, {50, 50, 100});
        auto middle = Square({50, 50, 70}, {0, 0, 1}, {1, 0, 0}, 100);
        auto last = Square({50, 50, 100}, {0, 0, 1}, {1, 0, 0}, 100);
        auto f = Sweep("JMMultiSweepProtrusionFunction", kProtrusion, kTrackedVersion, {Ref(path)},
                       {{static_cast<IJTopoProxy*>(picked.Get()), IJTopoProxy::iid, 0}, Ref(middle), Ref(last)});
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(DllGetClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut()), S_OK);
        ComPtr<IUnknown> table;
        EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, table.AsOut()), S_OK);
        f->SetMonikerTable(table.Get());
        return f;
    }

    double Volume() const { return BodyVolume(doc_->Part()->Body()); }

    ComPtr<HostDocument> doc_;
    ComPtr<HostProfile> path_, section_;
};

TEST_F(MultiSweepScene, WrongInputCountPostsNothing) {
    MakeBlock();
    for (const char* function : {"JMMultiSweepProtrusionFunction", "JMMultiSweepCutoutFunction"})
        for (int n : {18, 20}) {
            SCOPED_TRACE(std::string(function) + " with " + std::to_string(n));
            auto f = Sweep(function, kProtrusion, kTrackedVersion, {}, {}, {}, true, n);
            RecomputeResult r = doc_->Recompute(f.Get());
            EXPECT_EQ(r.status, E_INVALIDARG);
            EXPECT_EQ(r.postings, 0);
        }
}

// A circle r 3 cut along the path through the block, on the plain route and
// on the tracked one: 9 pi (80 + 10 pi) removed, the block's six faces and
// the channel's three.
TEST_F(MultiSweepScene, CutoutAlongLineArcLineRemovesSectionTimesLength) {
    for (unsigned version : {kPlainVersion, kTrackedVersion}) {
        SCOPED_TRACE(version);
        doc_ = HostDocument::Create();
        MakeBlock();
        auto f = Cutout(version);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_EQ(r.postings, 1);
        const int body = doc_->Part()->Body();
        EXPECT_EQ(r.resultEntity, body);
        EXPECT_TRUE(KernelBodyValid(body));
        EXPECT_NEAR(Volume(), 400000 - 9 * kPi * kInsideLength, 1e-2);
        EXPECT_EQ(BodyFaceCount(body), 9);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
    }
}

// Without a target the tool itself is posted as a new solid with the
// feature's naming id.
TEST_F(MultiSweepScene, ProtrusionWithoutTargetPostsTheTool) {
    auto path = LineArcLinePath();
    auto section = Circle({-10, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
    auto f = Sweep("JMMultiSweepProtrusionFunction", kProtrusion, kTrackedVersion, {Ref(path)}, {Ref(section)}, {},
                   false);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_NE(r.resultEntity, 0);
    EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    EXPECT_NEAR(BodyVolume(r.resultEntity), 9 * kPi * kPathLength, 1e-2);
    EXPECT_EQ(BodyFaceCount(r.resultEntity), 5);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{r.resultEntity});
}

// A cutout whose owner lists no body has nothing to cut.
TEST_F(MultiSweepScene, CutoutWithoutTargetBodyFails) {
    auto f = Cutout(kTrackedVersion);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kFeatureErrorInput1);
    EXPECT_EQ(r.postings, 1);
    EXPECT_TRUE(PartitionBodies(doc_->Partition()).empty());
}

struct CodeCase {
    const char* name;
    unsigned version;
    SweepCodes codes;
    int paths;
    int error;
};
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class MultiSweepCodes : public MultiSweepScene, public ::testing::WithParamInterface<CodeCase> {};

// Bad codes and counts fail with their feature error; the block stays as it
// was.
TEST_P(MultiSweepCodes, FailWithTheirFeatureError) {
    const CodeCase& c = GetParam();
    MakeBlock();
    const int body = doc_->Part()->Body();
    const auto names = SortedFaceNames(body);
    path_ = LineArcLinePath();
    section_ = Circle({-10, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
    std::vector<ArgTable::Ref> paths(static_cast<size_t>(c.paths), Ref(path_));
    auto f = Sweep("JMMultiSweepCutoutFunction", kCutout, c.version, paths, {Ref(section_)}, c.codes);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, c.error);
    EXPECT_EQ(r.postings, 1);
    EXPECT_NEAR(Volume(), 400000, 1e-6);
    EXPECT_EQ(BodyFaceCount(body), 6);
    EXPECT_EQ(SortedFaceNames(body), names);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
}

INSTANTIATE_TEST_SUITE_P(
    Table, MultiSweepCodes,
    ::testing::Values(CodeCase{"four_paths", kTrackedVersion, {}, 4, 156},
                      CodeCase{"no_path", kTrackedVersion, {}, 0, 158},
                      CodeCase{"orientation_120", kTrackedVersion, {120, 44, 44}, 1, 161},
                      CodeCase{"orientation_195_before_23", kTrackedVersion, {195, 44, 44}, 1, 161},
                      CodeCase{"orientation_195_single_route", kKernelVersion, {195, 44, 44}, 1, 110},
                      CodeCase{"start_code_45", kTrackedVersion, {127, 45, 44}, 1, 161},
                      CodeCase{"end_code_0", kTrackedVersion, {127, 44, 0}, 1, 162}),
    [](const ::testing::TestParamInfo<CodeCase>& i) { return std::string(i.param.name); });

// An old sweep in a document that keeps planar faces unmerged runs under
// kernel option 4204; the option has its old value afterwards, whether the
// sweep cuts its channel or fails on its end code.
TEST_F(MultiSweepScene, KernelOption4204IsRestoredOnEveryPath) {
    constexpr unsigned kBeforeMergeOption = 5;
    constexpr int kMergeOption = 4204;
    MakeBlock();
    doc_->SetVariable("QXMergePlanarFacesOptionOff", 1.0);
    int before = -1;
    ASSERT_EQ(GM_SESSION_ask_software_option(kMergeOption, &before), 0);
    for (const SweepCodes& codes : {SweepCodes{}, SweepCodes{127, 44, 0}}) {
        const bool fails = codes.endCode == 0;
        SCOPED_TRACE(fails ? "end code 0" : "good codes");
        auto f = Cutout(kBeforeMergeOption, codes);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, fails ? JM_E_RECOMPUTE_FAILED : S_OK) << "feature error " << r.featureError;
        if (!fails) {
            EXPECT_NEAR(Volume(), 400000 - 9 * kPi * kInsideLength, 1e-2);
        }
        int after = -1;
        ASSERT_EQ(GM_SESSION_ask_software_option(kMergeOption, &after), 0);
        EXPECT_EQ(after, before);
    }
}

// A tool that would cross itself is refused with feature error 176 (the
// sweep's 21588) on the plain, the tracked and the single-section kernel
// route, by the protrusion and the cutout alike, and the block stays: a
// section of radius 5 around a bend of radius 3, a circle r 3 round a
// hairpin of radius 3, and a circle r 3 along a path whose last leg runs
// through its first at (30, 50).
TEST_F(MultiSweepScene, SelfIntersectingToolFailsWith176) {
    struct Case {
        const char* name;
        double radius;
        void (*path)(HostProfile&);
    };
    const Case cases[] = {
        {"r 5 around a bend of R 3", 5,
         [](HostProfile& p) {
             p.Line({-10, 50, 20}, {50, 50, 20}).Arc({50, 50, 20}, {53, 53, 20}, {50, 53, 20}).Line({53, 53, 20},
                                                                                                     {53, 110, 20});
         }},
        {"r 3 round a hairpin of R 3", 3,
         [](HostProfile& p) {
             p.Line({-10, 50, 20}, {50, 50, 20}).Arc({50, 50, 20}, {50, 56, 20}, {50, 53, 20}).Line({50, 56, 20},
                                                                                                     {-10, 56, 20});
         }},
        {"r 3 along a path crossing itself", 3,
         [](HostProfile& p) {
             p.Line({-10, 50, 20}, {60, 50, 20})
                 .Line({60, 50, 20}, {60, 80, 20})
                 .Line({60, 80, 20}, {30, 80, 20})
                 .Line({30, 80, 20}, {30, 20, 20});
         }},
    };
    for (const Case& c : cases)
        for (int type : {kProtrusion, kCutout})
            for (unsigned version : {kPlainVersion, kTrackedVersion, kKernelVersion}) {
                SCOPED_TRACE(std::string(c.name) + (type == kCutout ? ", cutout" : ", protrusion") + ", version " +
                             std::to_string(version));
                doc_ = HostDocument::Create();
                MakeBlock();
                const int body = doc_->Part()->Body();
                auto path = doc_->AddProfile(
                    MakePlaneRecord(tagGPosition{0, 0, 20}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
                c.path(*path);
                auto section = Circle({-10, 50, 20}, {1, 0, 0}, {0, 1, 0}, c.radius);
                auto f = Sweep(type == kCutout ? "JMMultiSweepCutoutFunction" : "JMMultiSweepProtrusionFunction",
                               type, version, {Ref(path)}, {Ref(section)});
                RecomputeResult r = doc_->Recompute(f.Get());
                EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
                EXPECT_EQ(r.featureError, sweep::kMsErrorSelfIntersect);
                EXPECT_NEAR(Volume(), 400000, 1e-6);
                EXPECT_EQ(BodyFaceCount(body), 6);
                EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
            }
}

// From version 23 the sections go to the kernel multi-sweep: a circle r 3
// at x = 20 square to the straight path and one at x = 22 turned 60
// degrees cross each other (the turned one passes x = 20 1.2 from the
// path), so the tool between them crosses itself. The protrusion and the
// cutout are refused with 176 and the block stays.
TEST_F(MultiSweepScene, CrossingSectionsAreRefused) {
    for (int type : {kProtrusion, kCutout}) {
        SCOPED_TRACE(type == kCutout ? "cutout" : "protrusion");
        doc_ = HostDocument::Create();
        MakeBlock();
        const int body = doc_->Part()->Body();
        auto path = doc_->AddProfile(
            MakePlaneRecord(tagGPosition{0, 0, 20}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        path->Line({-10, 50, 20}, {110, 50, 20});
        const double c = 0.5, s = std::sqrt(3.0) / 2;
        auto a = Circle({-10, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
        auto b = Circle({20, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
        auto t = Circle({22, 50, 20}, {c, s, 0}, {0, 0, 1}, 3);
        auto e = Circle({110, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
        auto f = Sweep(type == kCutout ? "JMMultiSweepCutoutFunction" : "JMMultiSweepProtrusionFunction", type,
                       kKernelVersion, {Ref(path)}, {Ref(a), Ref(b), Ref(t), Ref(e)});
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, sweep::kMsErrorSelfIntersect);
        EXPECT_NEAR(Volume(), 400000, 1e-6);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
    }
}

// A ring: a circle r 3 swept once round a closed circle of R 10 (a torus
// of 2 pi^2 R r^2 = 1776.529) clear of the block, standing on it so that
// it dips 3 into the top face, and lying on it (its spine on the top face,
// half of it inside). The protrusion adds what lies above the top: the
// whole torus; the torus less its cap below z = 40, the integral over the
// section's rho in [10, 13] of 2 sqrt(9 - (rho - 10)^2) (pi - 2 asin(10 /
// rho)) rho (145.290); half the torus. Each route adds it and leaves one
// valid body.
TEST_F(MultiSweepScene, RingOnTheBlockIsAdded) {
    const double torus = 2 * kPi * kPi * 10 * 9;
    double cap = 0;
    constexpr int kSteps = 20000;
    for (int i = 0; i < kSteps; ++i) {
        const double rho = 10 + 3 * (i + 0.5) / kSteps;
        const double d = rho - 10;
        cap += 2 * std::sqrt(9 - d * d) * (kPi - 2 * std::asin(10 / rho)) * rho * 3.0 / kSteps;
    }
    struct Case {
        const char* name;
        tagGPosition centre, vertex;
        tagGVector normal, along;
        double added;
    };
    const Case cases[] = {
        {"clear of the block", {50, 50, 200}, {60, 50, 200}, {0, 0, 1}, {0, 1, 0}, torus},
        {"standing, dipping 3", {50, 50, 50}, {60, 50, 50}, {0, 1, 0}, {0, 0, 1}, torus - cap},
        {"lying on the top", {50, 50, 40}, {60, 50, 40}, {0, 0, 1}, {0, 1, 0}, torus / 2},
    };
    for (const Case& c : cases)
        for (unsigned version : {kPlainVersion, kTrackedVersion, kKernelVersion}) {
            SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(version));
            doc_ = HostDocument::Create();
            MakeBlock();
            const int body = doc_->Part()->Body();
            auto path = Circle(c.centre, c.normal, {1, 0, 0}, 10);
            auto section = Circle(c.vertex, c.along, {1, 0, 0}, 3);
            auto f = Sweep("JMMultiSweepProtrusionFunction", kProtrusion, version, {Ref(path)}, {Ref(section)});
            RecomputeResult r = doc_->Recompute(f.Get());
            EXPECT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_NEAR(Volume() - 400000, c.added, 1e-2);
            EXPECT_TRUE(KernelBodyValid(body));
        }
}

// The channel's faces keep their names when the path's last line is
// lengthened (it still leaves the block) and the part regenerates.
TEST_F(MultiSweepScene, TrackedNamesSurviveAPathChange) {
    MakeBlock();
    auto f = Cutout(kTrackedVersion);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    const auto before = SortedFaceNames(doc_->Part()->Body());
    ASSERT_EQ(before.size(), 9u);
    // face by face: a reference stored to each face finds it alone
    const auto paths = StoredFacePaths(doc_->Part()->Body());
    ExpectEachPathFindsItsOwnFace(paths, doc_->Part()->Body());

    // the path's elements keep their ids (line 1, arc 2, line 3); a path
    // drawn anew has new elements, whose faces take new names
    ASSERT_TRUE(path_->Reshape(3, {70, 70, 20}, {70, 130, 20}));
    RecomputeResult r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 400000 - 9 * kPi * kInsideLength, 1e-2);
    EXPECT_EQ(SortedFaceNames(doc_->Part()->Body()), before);
    ExpectEachPathFindsItsOwnFace(paths, doc_->Part()->Body());
}

// A line inserted after the path's first line (the first now ends at
// x = 20, the new one runs on to x = 50, the arc and the last line as they
// were): the channel removes what it did, and every stored reference finds
// its own face, with the area it had: the arc's and the last line's faces
// are told apart by their path elements' ids, not by their places along the
// path, which moved on by one (the last line's reference found the arc's
// face, the arc's none). The new line's face and the first line's lie on
// one cylinder and are merged into the face the first line's reference
// finds, 3 (2 pi) 50 = 300 pi as before.
TEST_F(MultiSweepScene, TrackedNamesSurviveALineInsertedIntoThePath) {
    MakeBlock();
    auto f = Cutout(kTrackedVersion);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    const int body = doc_->Part()->Body();
    const auto paths = StoredFacePaths(body);
    ASSERT_EQ(paths.size(), 9u);
    const std::vector<int> before = ExpectEachPathFindsItsOwnFace(paths, body);
    // a face's mass amount is its area
    const auto areaOf = [](int face) { return BodyVolume(face); };
    std::vector<double> areas;
    for (int face : before) areas.push_back(areaOf(face));
    // the channel's faces: along the first line 300 pi, the last 180 pi,
    // the arc 60 pi^2
    for (double channel : {300 * kPi, 180 * kPi, 60 * kPi * kPi})
        EXPECT_EQ(std::count_if(areas.begin(), areas.end(), [&](double a) { return std::fabs(a - channel) < 1e-3; }),
                  1);

    ASSERT_TRUE(path_->Reshape(1, {-10, 50, 20}, {20, 50, 20}));
    ASSERT_NE(path_->InsertLineAfter(1, {20, 50, 20}, {50, 50, 20}), 0);
    RecomputeResult r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 400000 - 9 * kPi * kInsideLength, 1e-2);
    EXPECT_TRUE(KernelBodyValid(doc_->Part()->Body()));
    const std::vector<int> after = ExpectEachPathFindsItsOwnFace(paths, doc_->Part()->Body());
    ASSERT_EQ(after.size(), areas.size());
    for (size_t i = 0; i < after.size(); ++i)
        if (after[i]) EXPECT_NEAR(areaOf(after[i]), areas[i], 1e-3) << "path " << i;
}

// Several sections: from version 23 they go to the kernel multi-sweep
// (every section's plane meets the path at a path vertex, imprinted where
// the path has none); before it they are skinned along the path, each
// section where it lies. Equal sections give the Pappus volume, section
// area times path length.
struct EqualSectionsCase {
    const char* name;
    unsigned version;
    bool square;
    double area;
    int toolFaces;
    int cutFaces;  // the block's six and the channel's
};
void PrintTo(const EqualSectionsCase& c, std::ostream* os) { *os << c.name; }

class MultiSweepEqualSections : public MultiSweepScene, public ::testing::WithParamInterface<EqualSectionsCase> {
protected:
    ComPtr<HostProfile> Section(tagGPosition c, tagGVector n, tagGVector x) {
        return GetParam().square ? Square(c, n, x, 6) : Circle(c, n, x, 3);
    }
    // Three sections: the path's start, inside its first line, its end.
    std::vector<ArgTable::Ref> ThreeSections() {
        sections_ = {Section({-10, 50, 20}, {1, 0, 0}, {0, 1, 0}), Section({20, 50, 20}, {1, 0, 0}, {0, 1, 0}),
                     Section({70, 110, 20}, {0, 1, 0}, {-1, 0, 0})};
        std::vector<ArgTable::Ref> refs;
        for (const auto& p : sections_) refs.push_back(Ref(p));
        return refs;
    }
    std::vector<ComPtr<HostProfile>> sections_;
};

TEST_P(MultiSweepEqualSections, ToolAloneHasThePappusVolume) {
    const EqualSectionsCase& c = GetParam();
    auto path = LineArcLinePath();
    auto f = Sweep("JMMultiSweepProtrusionFunction", kProtrusion, c.version, {Ref(path)}, ThreeSections(), {}, false);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    ASSERT_NE(r.resultEntity, 0);
    EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    EXPECT_NEAR(BodyVolume(r.resultEntity), c.area * kPathLength, 1e-3);
    EXPECT_EQ(BodyFaceCount(r.resultEntity), c.toolFaces);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{r.resultEntity});
}

TEST_P(MultiSweepEqualSections, CutoutRemovesAreaTimesLengthInside) {
    const EqualSectionsCase& c = GetParam();
    MakeBlock();
    auto path = LineArcLinePath();
    auto f = Sweep("JMMultiSweepCutoutFunction", kCutout, c.version, {Ref(path)}, ThreeSections());
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int body = doc_->Part()->Body();
    EXPECT_TRUE(KernelBodyValid(body));
    EXPECT_NEAR(Volume(), 400000 - c.area * kInsideLength, 1e-3);
    EXPECT_EQ(BodyFaceCount(body), c.cutFaces);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
}

INSTANTIATE_TEST_SUITE_P(Version23, MultiSweepEqualSections,
                         ::testing::Values(EqualSectionsCase{"circles", kKernelVersion, false, 9 * kPi, 10, 14},
                                           EqualSectionsCase{"squares", kKernelVersion, true, 36, 10, 14}),
                         [](const ::testing::TestParamInfo<EqualSectionsCase>& i) { return std::string(i.param.name); });
INSTANTIATE_TEST_SUITE_P(Skinned, MultiSweepEqualSections,
                         ::testing::Values(EqualSectionsCase{"circles", kTrackedVersion, false, 9 * kPi, 8, 12},
                                           EqualSectionsCase{"squares", kPlainVersion, true, 36, 14, 18}),
                         [](const ::testing::TestParamInfo<EqualSectionsCase>& i) { return std::string(i.param.name); });

// Before version 23, three circles of radii 3, 4.5 and 3 skinned along the
// path: a valid solid whose volume lies between the smallest and the
// largest section's area times the path length.
TEST_F(MultiSweepScene, SkinnedDifferentSectionsStayBetweenTheirBounds) {
    auto path = LineArcLinePath();
    auto a = Circle({-10, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
    auto b = Circle({20, 50, 20}, {1, 0, 0}, {0, 1, 0}, 4.5);
    auto c = Circle({70, 110, 20}, {0, 1, 0}, {-1, 0, 0}, 3);
    auto f = Sweep("JMMultiSweepProtrusionFunction", kProtrusion, kTrackedVersion, {Ref(path)}, {Ref(a), Ref(b), Ref(c)},
                   {}, false);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    ASSERT_NE(r.resultEntity, 0);
    EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    const double volume = BodyVolume(r.resultEntity);
    EXPECT_GT(volume, 9 * kPi * kPathLength);
    EXPECT_LT(volume, 20.25 * kPi * kPathLength);
    EXPECT_EQ(BodyFaceCount(r.resultEntity), 8);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{r.resultEntity});
}

// The skinned channel's faces (named from the section curves and the path
// edge they run along) keep their names when the path's last line is
// lengthened beyond the last section and the part regenerates.
TEST_F(MultiSweepScene, SkinnedNamesSurviveAPathChange) {
    MakeBlock();
    auto path = LineArcLinePath();
    auto a = Circle({-10, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
    auto b = Circle({20, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
    auto c = Circle({70, 110, 20}, {0, 1, 0}, {-1, 0, 0}, 3);
    auto f = Sweep("JMMultiSweepCutoutFunction", kCutout, kTrackedVersion, {Ref(path)}, {Ref(a), Ref(b), Ref(c)});
    RecomputeResult first = doc_->Recompute(f.Get());
    ASSERT_EQ(first.status, S_OK) << "feature error " << first.featureError;
    const auto before = SortedFaceNames(doc_->Part()->Body());
    ASSERT_EQ(before.size(), 12u);
    const auto paths = StoredFacePaths(doc_->Part()->Body());
    ExpectEachPathFindsItsOwnFace(paths, doc_->Part()->Body());
    // the path's elements keep their ids (line 1, arc 2, line 3)
    ASSERT_TRUE(path->Reshape(3, {70, 70, 20}, {70, 130, 20}));
    RecomputeResult r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 400000 - 9 * kPi * kInsideLength, 1e-3);
    EXPECT_EQ(SortedFaceNames(doc_->Part()->Body()), before);
    ExpectEachPathFindsItsOwnFace(paths, doc_->Part()->Body());
}

// Before version 23, a section picked as the block's top loop of edges and
// two squares of the same size above it, skinned up a line from the top
// face: the section's cap is the top face itself (not the face sheet the
// loop lies on), so the tool is the 100 x 100 x 60 box and the protrusion
// gives one valid solid of 1e6.
TEST_F(MultiSweepScene, SkinnedPickedLoopSectionProtrudes) {
    MakeBlock();
    auto f = PickedLoopProtrusion();
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    const int body = doc_->Part()->Body();
    EXPECT_TRUE(KernelBodyValid(body));
    EXPECT_NEAR(Volume(), 1e6, 1e-3);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
}

// Refusals of the skinning route leave the block exactly as it was: a
// vertex map with fewer points than sections (159); two paths with one
// section that neither path touches at an end (173).
TEST_F(MultiSweepScene, SkinnedRefusalsLeaveThePartUnchanged) {
    struct Case {
        const char* name;
        bool shortMap;
        int paths, sections;
        int error;
    };
    for (const Case& k : {Case{"short_vertex_map", true, 1, 2, 159}, Case{"section_off_the_path_ends", false, 2, 1, 173}}) {
        SCOPED_TRACE(k.name);
        doc_ = HostDocument::Create();
        MakeBlock();
        const int body = doc_->Part()->Body();
        const auto names = SortedFaceNames(body);
        auto path = LineArcLinePath();
        auto a = Circle({-10, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
        // two sections inside the path; one alone before its start
        auto b = Circle(k.sections == 1 ? tagGPosition{-20, 50, 20} : tagGPosition{20, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
        std::vector<ArgTable::Ref> sections{Ref(k.sections == 1 ? b : a)};
        if (k.sections == 2) sections.push_back(Ref(b));
        auto f = doc_->AddFeature("Sweep", kCutout, static_cast<int>(kTrackedVersion));
        auto args = std::make_unique<ArgTable>(19);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto owner = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        args->List(2, std::vector<ArgTable::Ref>(static_cast<size_t>(k.paths), Ref(path))).List(3, sections);
        IUnknown* map = nullptr;
        IUnknown* vertex = nullptr;
        if (k.shortMap) {
            // one point for two sections
            ASSERT_EQ(JMCreateProfileVertexProxyFromSidAndRef(static_cast<IJProfile*>(a.Get()), 1, 29, &vertex), S_OK);
            IUnknown* sectionProxy = static_cast<IJProfile*>(a.Get());
            ASSERT_EQ(JMCreateVertexMap(static_cast<IJPartBody*>(doc_->Part()), 1, &sectionProxy, &vertex, &map), S_OK);
            args->List(4, {{map, IJLoftSweepData::iid, 0}});
        } else {
            args->List(4, {});
        }
        args->Value(7, 127).Value(10, 44).Value(13, 44);
        f->SetRecompute("JMMultiSweepCutoutFunction", std::move(args));
        const std::vector<int> bodies = PartitionBodies(doc_->Partition());
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, k.error);
        EXPECT_EQ(r.postings, 1);
        EXPECT_NEAR(Volume(), 400000, 1e-6);
        EXPECT_EQ(SortedFaceNames(body), names);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), bodies);
        if (map) map->Release();
        if (vertex) vertex->Release();
    }
}

// ---- the boolean with the part ----

// What a part looks like to its next feature: its body, that body's faces
// and their names, the bodies of the partition, volume and validity.
struct PartState {
    int body = 0;
    std::vector<int> faces;
    std::vector<std::vector<int>> names;
    std::vector<int> bodies;
    double volume = 0;
    bool valid = false;
    static PartState Of(HostDocument* doc) {
        PartState s;
        s.body = doc->Part()->Body();
        s.faces = Tags(GM_BODY_ask_faces, s.body);
        s.names = SortedFaceNames(s.body);
        s.bodies = PartitionBodies(doc->Partition());
        s.volume = BodyVolume(s.body);
        s.valid = KernelBodyValid(s.body);
        return s;
    }
    static std::vector<int> Tags(int (*ask)(GM_tag_t, int*, GM_tag_t**), int body) {
        int n = 0;
        GM_tag_t* tags = nullptr;
        if (ask(body, &n, &tags) != GM_ERR_OK) return {};
        std::vector<int> out(tags, tags + n);
        GM_MEMORY_free(tags);
        return out;
    }
};

void MultiSweepExpectSamePart(const PartState& before, const PartState& after) {
    EXPECT_EQ(after.body, before.body);
    EXPECT_EQ(after.faces, before.faces);
    EXPECT_EQ(after.names, before.names);
    EXPECT_EQ(after.bodies, before.bodies);
    EXPECT_NEAR(after.volume, before.volume, 1e-6);
    EXPECT_EQ(after.valid, before.valid);
}

// The picked loop's section makes the tool declare the faces and edges it
// shares with the block. When the boolean with those records fails, the
// partition goes back to its mark and the boolean runs once more without
// them: the box of 1e6. When that fails too, the block is exactly as it
// was and no tool is left.
TEST_F(MultiSweepScene, SkinnedBooleanRetriedOnceWithoutMatchRecords) {
    struct Case {
        const char* name;
        std::vector<std::string> failing;
        std::vector<std::string> labels;
        bool succeeds;
    };
    const Case cases[] = {
        {"boolean_succeeds", {}, {"Sweep_bool1"}, true},
        {"first_fails", {"_bool1"}, {"Sweep_bool1", "Sweep_bool2"}, true},
        {"both_fail", {"_bool1", "_bool2"}, {"Sweep_bool1", "Sweep_bool2"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc_ = HostDocument::Create();
        MakeBlock();
        const PartState before = PartState::Of(doc_.Get());
        auto f = PickedLoopProtrusion();
        Seam().Reset();
        Seam().failing = c.failing;
        RecomputeResult r = doc_->Recompute(f.Get());
        const std::vector<std::string> labels = Seam().labels;
        Seam().Reset();
        EXPECT_EQ(labels, c.labels);
        const PartState after = PartState::Of(doc_.Get());
        if (c.succeeds) {
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_EQ(after.body, before.body);
            EXPECT_NEAR(after.volume, 1e6, 1e-3);
            EXPECT_TRUE(after.valid);
            EXPECT_EQ(after.bodies, std::vector<int>{before.body});
        } else {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_NE(r.featureError, 0);
            EXPECT_EQ(r.postings, 1);
            MultiSweepExpectSamePart(before, after);
        }
    }
}

// A cutout whose boolean fails after its tool was made, on the sweep
// along a path and on the skinning route (profile sections declare no
// shared faces, so there is no second try): the block is exactly as it
// was and no tool is left.
TEST_F(MultiSweepScene, CutoutFailingAfterItsToolWasMadeLeavesThePart) {
    for (bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "skinned" : "swept");
        doc_ = HostDocument::Create();
        MakeBlock();
        const PartState before = PartState::Of(doc_.Get());
        auto path = LineArcLinePath();
        auto a = Circle({-10, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
        auto b = Circle({20, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
        std::vector<ArgTable::Ref> sections{Ref(a)};
        if (skinned) sections.push_back(Ref(b));
        auto f = Sweep("JMMultiSweepCutoutFunction", kCutout, skinned ? kTrackedVersion : kPlainVersion, {Ref(path)},
                       sections);
        Seam().Reset();
        Seam().failing = {"_bool1"};
        RecomputeResult r = doc_->Recompute(f.Get());
        const std::vector<std::string> labels = Seam().labels;
        Seam().Reset();
        EXPECT_EQ(labels, std::vector<std::string>{"Sweep_bool1"});
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_NE(r.featureError, 0);
        EXPECT_EQ(r.postings, 1);
        MultiSweepExpectSamePart(before, PartState::Of(doc_.Get()));
    }
}

// A slot 10 wide across the block leaves two pieces of 45 x 100 x 40; a
// cutout whose tool (a square of 300 swept from x = -10 to 50) takes the
// whole first piece and touches the second nowhere leaves no face of its
// own while the face count falls from 12 to 6: a success with warning 137.
TEST_F(MultiSweepScene, CutoutTakingAWholePieceWarns137) {
    MakeBlock();
    auto slotPath = doc_->AddProfile(MakePlaneRecord(tagGPosition{50, -10, 20}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    slotPath->Line({50, -10, 20}, {50, 110, 20});
    auto slotSection = doc_->AddProfile(MakePlaneRecord(tagGPosition{45, -10, 50}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0}));
    slotSection->Rectangle(10, 60);  // x 45 to 55, z 50 down to -10
    auto slot = Sweep("JMMultiSweepCutoutFunction", kCutout, kPlainVersion, {Ref(slotPath)}, {Ref(slotSection)});
    RecomputeResult r = doc_->Recompute(slot.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    ASSERT_NEAR(Volume(), 360000, 1e-3);
    ASSERT_EQ(BodyFaceCount(doc_->Part()->Body()), 12);

    auto path = doc_->AddProfile(MakePlaneRecord(tagGPosition{-10, 50, 20}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    path->Line({-10, 50, 20}, {50, 50, 20});
    auto square = Square({-10, 50, 20}, {1, 0, 0}, {0, 1, 0}, 300);
    auto cut = Sweep("JMMultiSweepCutoutFunction", kCutout, kPlainVersion, {Ref(path)}, {Ref(square)});
    r = doc_->Recompute(cut.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 137);
    const int body = doc_->Part()->Body();
    EXPECT_NEAR(Volume(), 180000, 1e-3);
    EXPECT_EQ(BodyFaceCount(body), 6);
    EXPECT_TRUE(KernelBodyValid(body));
    EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
}

// Two different sections along a line: the sweep blends one into the other
// linearly, a frustum of volume h/3 (A + B + sqrt(A B)).
TEST_F(MultiSweepScene, TwoDifferentSectionsAlongALineMakeAFrustum) {
    struct Case {
        const char* name;
        bool square;
        double a, b;  // sides or radii at the start and the end
    };
    constexpr double kLength = 30;
    for (const Case& c : {Case{"squares", true, 20, 10}, Case{"circles", false, 6, 3}}) {
        SCOPED_TRACE(c.name);
        doc_ = HostDocument::Create();
        auto path = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 20}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        path->Line({0, 50, 20}, {kLength, 50, 20});
        auto first = c.square ? Square({0, 50, 20}, {1, 0, 0}, {0, 1, 0}, c.a) : Circle({0, 50, 20}, {1, 0, 0}, {0, 1, 0}, c.a);
        auto last = c.square ? Square({kLength, 50, 20}, {1, 0, 0}, {0, 1, 0}, c.b)
                             : Circle({kLength, 50, 20}, {1, 0, 0}, {0, 1, 0}, c.b);
        auto f = Sweep("JMMultiSweepProtrusionFunction", kProtrusion, kKernelVersion, {Ref(path)},
                       {Ref(first), Ref(last)}, {}, false);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NE(r.resultEntity, 0);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        const double area = c.square ? 1.0 : kPi;
        const double A = area * c.a * c.a, B = area * c.b * c.b;
        EXPECT_NEAR(BodyVolume(r.resultEntity), kLength / 3 * (A + B + std::sqrt(A * B)), 1e-6 * A * kLength);
        EXPECT_EQ(BodyFaceCount(r.resultEntity), c.square ? 6 : 3);
    }
}

// A path with a corner is no sweep path: feature error 113, and the block
// keeps its volume, names and bodies.
TEST_F(MultiSweepScene, KernelMultiSweepAlongACornerFailsWith113) {
    MakeBlock();
    const int body = doc_->Part()->Body();
    const auto names = SortedFaceNames(body);
    auto path = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 20}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    path->Line({-10, 50, 20}, {50, 50, 20}).Line({50, 50, 20}, {50, 110, 20});
    auto first = Circle({-10, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
    auto second = Circle({20, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
    auto f = Sweep("JMMultiSweepCutoutFunction", kCutout, kKernelVersion, {Ref(path)}, {Ref(first), Ref(second)});
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 113);
    EXPECT_EQ(r.postings, 1);
    EXPECT_NEAR(Volume(), 400000, 1e-6);
    EXPECT_EQ(SortedFaceNames(body), names);
    EXPECT_EQ(PartitionBodies(doc_->Partition()), std::vector<int>{body});
}

// A path given as picked edges must start where its edge chain starts: a
// straight path through the block in two edges cuts its channel; the same
// path with its first edge turned round (both edges run out of the middle,
// so the chain has no start) is refused with feature error 51 and the block
// keeps its volume, names and bodies.
TEST_F(MultiSweepScene, KernelMultiSweepPathMustStartWhereItsChainStarts) {
    for (bool outward : {false, true}) {
        SCOPED_TRACE(outward ? "edges out of the middle" : "edges in chain order");
        doc_ = HostDocument::Create();
        MakeBlock();
        const int body = doc_->Part()->Body();
        const auto names = SortedFaceNames(body);
        const GM_vector_t points[] = {{{-10, 50, 20}}, {{50, 50, 20}}, {{110, 50, 20}}};
        int wire = 0;
        ASSERT_EQ(GM_TEST_make_polyline(3, points, &wire), GM_ERR_OK);
        int n = 0;
        int* edges = nullptr;
        ASSERT_EQ(GM_BODY_ask_edges(wire, &n, &edges), GM_ERR_OK);
        std::vector<int> pathEdges(edges, edges + n);
        GM_MEMORY_free(edges);
        ASSERT_EQ(pathEdges.size(), 2u);
        if (outward) {
            for (int e : pathEdges) {
                GM_tag_t v[2] = {0, 0};
                GM_EDGE_ask_vertices(e, v);
                GM_tag_t point = 0;
                GM_POINT_sf_t sf{};
                GM_VERTEX_ask_point(v[0], &point);
                GM_POINT_ask(point, &sf);
                if (std::fabs(sf.position.coord[0] + 10) < 1e-9) {
                    ASSERT_EQ(GM_EDGE_reverse(e), GM_ERR_OK);
                }
            }
        }
        auto sketch = doc_->AddFeature("Sketch", 1, 1);
        // the sketch names its edges, so that the sweep picking them can
        // enter them in its moniker table
        int sketchId = 0;
        ASSERT_EQ(sketch->GetNamingId(&sketchId), S_OK);
        for (size_t k = 0; k < pathEdges.size(); ++k)
            ASSERT_EQ(NmNameProfileEdge(doc_->Domain(), pathEdges[k], int(k + 1), sketchId), S_OK);
        auto path = doc_->AddSelection(pathEdges);
        path->SetOwningFeature(static_cast<IJFeature*>(sketch.Get()));
        auto first = Circle({-10, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
        auto last = Circle({110, 50, 20}, {1, 0, 0}, {0, 1, 0}, 3);
        const std::vector<int> bodies = PartitionBodies(doc_->Partition());
        auto f = Sweep("JMMultiSweepCutoutFunction", kCutout, kKernelVersion,
                       {{static_cast<IJTopoProxy*>(path.Get()), IJTopoProxy::iid, 0}}, {Ref(first), Ref(last)});
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(PartitionBodies(doc_->Partition()), bodies);
        if (!outward) {
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_NEAR(Volume(), 400000 - 9 * kPi * 100, 1e-3);
            EXPECT_TRUE(KernelBodyValid(body));
            continue;
        }
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, 51);
        EXPECT_EQ(r.postings, 1);
        EXPECT_NEAR(Volume(), 400000, 1e-6);
        EXPECT_EQ(SortedFaceNames(body), names);
    }
}

// A swept surface from version 11 checks its section against its profile:
// a circle profile's own wire passes. The protrusion's entry hands the end
// caps on, so the surface is the capped cylinder along the path: its side
// and two discs, enclosing 9 pi x 30.
TEST_F(MultiSweepScene, SweptSurfaceChecksItsSectionAgainstItsProfile) {
    MakeBlock();
    auto path = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 60}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    path->Line({0, 50, 60}, {30, 50, 60});
    auto section = Circle({0, 50, 60}, {1, 0, 0}, {0, 1, 0}, 3);
    auto f = Sweep("JMMultiSweepProtrusionFunction", 43, 11, {Ref(path)}, {Ref(section)}, {}, false);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_EQ(r.featureError, 0);
    ASSERT_NE(r.resultEntity, 0);
    double volume = 0;
    ASSERT_EQ(GM_TEST_ask_mass(r.resultEntity, &volume), GM_ERR_OK);
    EXPECT_NEAR(volume, kPi * 9 * 30, 1e-6);
    EXPECT_EQ(BodyFaceCount(r.resultEntity), 3);
}

// One square section along two paths through opposite corners: the first
// path carries the section, the second steers it. Paths drawn either way
// give the same body: a straight bar of 10 x 10 x 30, and a quarter turn
// about the z axis (corners at radii 20 and 30) whose volume is Pappus's
// area x (pi / 2) x centroid radius. A third path along a third corner
// steers the section too: the same bar.
TEST_F(MultiSweepScene, OneSectionAlongTwoPathsDrawnEitherWay) {
    struct Case {
        const char* name;
        bool arcs;
        bool secondReversed;
        double volume;
        bool third = false;
    };
    const double turn = 100 * (kPi / 2) * 25;
    const Case cases[] = {{"lines drawn alike", false, false, 3000},
                          {"lines drawn opposite", false, true, 3000},
                          {"arcs drawn alike", true, false, turn},
                          {"arcs drawn opposite", true, true, turn},
                          {"lines and a third path", false, false, 3000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc_ = HostDocument::Create();
        ComPtr<HostProfile> section, first, second;
        if (!c.arcs) {
            // the section faces +x at x = 0; the paths run along x
            section = Square({0, 50, 20}, {1, 0, 0}, {0, 1, 0}, 10);
            first = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 45, 15}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
            first->Line({0, 45, 15}, {30, 45, 15});
            second = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 55, 25}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
            if (c.secondReversed)
                second->Line({30, 55, 25}, {0, 55, 25});
            else
                second->Line({0, 55, 25}, {30, 55, 25});
        } else {
            // the section stands in the xz plane (x 20..30, z 15..25); the
            // paths turn a quarter about z through its corners
            section = Square({25, 0, 20}, {0, 1, 0}, {1, 0, 0}, 10);
            first = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 15}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
            first->Arc({20, 0, 15}, {0, 20, 15}, {0, 0, 15});
            // an arc runs counter-clockwise about its plane's normal
            const double turn = c.secondReversed ? -1 : 1;
            second = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 25}, tagGVector{0, 0, turn}, tagGVector{1, 0, 0}));
            if (c.secondReversed)
                second->Arc({0, 30, 25}, {30, 0, 25}, {0, 0, 25});
            else
                second->Arc({30, 0, 25}, {0, 30, 25}, {0, 0, 25});
        }
        std::vector<ArgTable::Ref> paths{Ref(first), Ref(second)};
        ComPtr<HostProfile> third;
        if (c.third) {
            third = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 55, 15}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
            third->Line({0, 55, 15}, {30, 55, 15});
            paths.push_back(Ref(third));
        }
        auto f = Sweep("JMMultiSweepProtrusionFunction", kProtrusion, kKernelVersion, paths, {Ref(section)}, {}, false);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NE(r.resultEntity, 0);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        EXPECT_NEAR(BodyVolume(r.resultEntity), c.volume, 1e-6 * c.volume);
        EXPECT_EQ(BodyFaceCount(r.resultEntity), 6);
    }
}

// One square section on the block's top along three paths through three of
// its corners: the first carries it, the other two spread it into
// rectangles (20 + t / 5) x (20 + 2 t / 15) at height t above the top, so
// the block grows by the prismatoid 30 / 6 (A0 + 4 Am + A1). Every face of
// the part is named and the names hold when a path's end moves and the part
// regenerates. A path that stops below the others leaves a station without
// its guide point: the recompute fails and the part stays as it was.
TEST_F(MultiSweepScene, OneSectionAlongThreePaths) {
    MakeBlock();
    const PartState block = PartState::Of(doc_.Get());
    const auto& blockNames = block.names;
    auto section = Square({50, 50, 40}, {0, 0, 1}, {1, 0, 0}, 20);
    auto first = doc_->AddProfile(MakePlaneRecord(tagGPosition{40, 40, 40}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0}));
    first->Line({40, 40, 40}, {40, 40, 70});
    auto second = doc_->AddProfile(MakePlaneRecord(tagGPosition{60, 40, 40}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0}));
    second->Line({60, 40, 40}, {66, 40, 70});
    auto third = doc_->AddProfile(MakePlaneRecord(tagGPosition{40, 60, 40}, tagGVector{1, 0, 0}, tagGVector{0, 1, 0}));
    third->Line({40, 60, 40}, {40, 64, 70});
    auto prismatoid = [](double a1, double b1) {
        auto area = [&](double f) { return (20 + a1 * f) * (20 + b1 * f); };
        return 30.0 / 6 * (area(0) + 4 * area(0.5) + area(1));
    };
    auto f = Sweep("JMMultiSweepProtrusionFunction", kProtrusion, kKernelVersion, {Ref(first), Ref(second), Ref(third)},
                   {Ref(section)});
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const int body = doc_->Part()->Body();
    EXPECT_TRUE(KernelBodyValid(body));
    EXPECT_NEAR(Volume(), 400000 + prismatoid(6, 4), 1e-6 * 400000);
    EXPECT_EQ(BodyFaceCount(body), 6 + 4 + 1);
    const auto names = SortedFaceNames(body);
    ASSERT_EQ(names.size(), 11u);
    // the four sides and the top are named apart from each other and the block
    std::vector<std::vector<int>> made;
    std::set_difference(names.begin(), names.end(), blockNames.begin(), blockNames.end(), std::back_inserter(made));
    ASSERT_EQ(made.size(), 5u);
    for (const auto& n : made) EXPECT_FALSE(n.empty());
    EXPECT_EQ(std::adjacent_find(made.begin(), made.end()), made.end());

    third->Clear();
    third->Line({40, 60, 40}, {40, 66, 70});
    r = doc_->Regenerate(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(Volume(), 400000 + prismatoid(6, 6), 1e-6 * 400000);
    EXPECT_EQ(SortedFaceNames(doc_->Part()->Body()), names);

    // the third path stops at 60 while the first runs on to 70: the part
    // is the block as it was before the feature
    third->Clear();
    third->Line({40, 60, 40}, {40, 64, 60});
    r = doc_->Regenerate(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 120);
    MultiSweepExpectSamePart(block, PartState::Of(doc_.Get()));
}

TEST(MultiSweepCodes, StatusesAndTokens) {
    using namespace sweep;
    struct Case {
        int status;
        int error;
    };
    for (const Case& c : {Case{21582, 106}, Case{21583, 107}, Case{21587, 101}, Case{21588, 176},
                          Case{21589, 174}, Case{21590, 108}, Case{21592, 105}, Case{21584, 0}, Case{21591, 0}})
        EXPECT_EQ(MultiSweepStatusError(c.status), c.error) << c.status;
    EXPECT_EQ(MultiSweepScaleToken(200), 23150);
    EXPECT_EQ(MultiSweepScaleToken(201), 23151);
    EXPECT_EQ(MultiSweepScaleToken(0), 23150);
    EXPECT_EQ(MultiSweepTwistToken(197), 21832);
    EXPECT_EQ(MultiSweepTwistToken(198), 21831);
    EXPECT_EQ(MultiSweepTwistToken(199), 21830);
    EXPECT_EQ(MultiSweepTwistToken(5), 21832);
    EXPECT_EQ(JMExtrudeMultiSweepFunction(0, nullptr, nullptr, nullptr, nullptr, nullptr), E_FAIL);
}

}  // namespace

namespace {

// A result that fails the check before posting: the cutout along the line,
// arc and line, with a fault put into the part it would post.
class MultiSweepResultFaults : public MultiSweepScene, public ::testing::WithParamInterface<ResultFaultCase> {};

TEST_P(MultiSweepResultFaults, FailWithTheBlockAsItWas) {
    doc_ = HostDocument::Create();
    MakeBlock();
    auto f = Cutout(kTrackedVersion);
    ExpectResultRefused(GetParam(), kFeatureErrorOwnValidation, [&] { return doc_->Part()->Body(); },
                        [&] { return doc_->Recompute(f.Get()); });
}

INSTANTIATE_TEST_SUITE_P(Faults, MultiSweepResultFaults, TB_ALL_RESULT_FAULTS, ResultFaultName);

}  // namespace
