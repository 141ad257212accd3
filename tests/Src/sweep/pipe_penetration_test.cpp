// Pipe penetration: a branch tube ending on the axis of a run tube is cut
// back to the run and the run opened for it (the two bodies together make
// the ideal tee, whose volume is known in closed form); equal tubes ending
// at one point are mitred; the refusals leave both bodies alone; the cache
// cuts a pair once, marks a failing pair on both pipes and rolls it back;
// the names of the cut faces come back alike in a regeneration.
#include <gtest/gtest.h>

#include "body_checks.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/host.h>
#include <host/host_pipe.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/pipe_penetration.h>

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformPipe.h"
#include "sweep/PipePenetration.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {


double Mass(int body) {
    double m = 0;
    EXPECT_EQ(GM_TEST_ask_mass(body, &m), GM_ERR_OK);
    return m;
}

// A tube of bore a and outside b from `start` along the axis (x or z) for
// the length, in the current partition.
int Tube(double a, double b, double length, tagGPosition start, char axis) {
    int outer = 0, inner = 0;
    EXPECT_EQ(GM_TEST_make_cylinder(b, length, &outer), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_make_cylinder(a, length + 2, &inner), GM_ERR_OK);
    EXPECT_EQ(pf::BodyTranslate(inner, McMakeVector(0, 0, -1)), GM_ERR_OK);
    std::vector<int> results;
    EXPECT_EQ(pf::BodySubtractBodies(outer, &inner, results), GM_ERR_OK);
    if (axis == 'x') {
        EXPECT_EQ(pf::BodyRotate(outer, McMakePosition(0, 0, 0), McMakeUnitVector(0, 1, 0), kPi / 2), 0);
    }
    EXPECT_EQ(pf::BodyTranslate(outer, McMakeVector(start.x, start.y, start.z)), GM_ERR_OK);
    return outer;
}

// Half the common volume of two solid cylinders of radii r <= R whose axes
// cross at right angles: 4 * integral over y in [0, r] of
// sqrt(r^2 - y^2) sqrt(R^2 - y^2) (y = r sin t for a smooth integrand).
double HalfBicylinder(double r, double R) {
    const int n = 2000;
    const double h = (kPi / 2) / n;
    double sum = 0;
    for (int i = 0; i <= n; ++i) {
        const double t = i * h;
        const double f = r * r * std::cos(t) * std::cos(t) * std::sqrt(R * R - r * r * std::sin(t) * std::sin(t));
        sum += f * ((i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2));
    }
    return 4 * sum * h / 3;
}

// The tee: a run along x (bore c, outside d, x in [-L, L]) and a branch
// along z from its axis (bore a, outside b, z in [0, H]), each opened into
// the other: (outsides united) less (bores united).
double TeeVolume(double a, double b, double H, double c, double d, double L) {
    const double outside = kPi * d * d * 2 * L + kPi * b * b * H - HalfBicylinder(b, d);
    const double bore = kPi * c * c * 2 * L + kPi * a * a * H - HalfBicylinder(a, c);
    return outside - bore;
}

struct Tee {
    double a = 4, b = 6, H = 60;   // branch
    double c = 8, d = 10, L = 50;  // run
    int branch = 0, run = 0;
    void Make() {
        branch = Tube(a, b, H, McMakePosition(0, 0, 0), 'z');
        run = Tube(c, d, 2 * L, McMakePosition(-L, 0, 0), 'x');
    }
};

const tagGPosition kOrigin{0, 0, 0};
const tagGVector kAlongX{1, 0, 0}, kAlongZ{0, 0, 1};

class PipeScene : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        // Each pipe feature's naming id is its persistent id, so the
        // document finds the feature from it.
        const auto make = [&] {
            ComPtr<HostFeature> f = doc_->AddFeature("Pipe", 1, 1);
            int id = 0;
            doc_->GetPersistentId(static_cast<IJFeature*>(f.Get()), &id, 0);
            doc_->ClosePersistentId(id, 0);
            f->SetNamingId(id);
            return f;
        };
        first_ = make();
        second_ = make();
        id1_ = first_->NamingId();
        id2_ = second_->NamingId();
    }
    IUnknown* Domain() const { return doc_->Domain(); }
    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> first_, second_;
    unsigned long id1_ = 0, id2_ = 0;  // naming ids of the two pipes' features
};

// The bytes of the persistent path of a face (empty when it has none).
std::vector<unsigned char> PathBytes(int face, int body, IUnknown* domain) {
    std::vector<unsigned char> bytes;
    NmPath* path = nullptr;
    if (FAILED(NmCreateEntityPath(face, body, domain, &path, nullptr, 1)) || !path) return bytes;
    int length = 0;
    unsigned char* data = nullptr;
    if (SUCCEEDED(NmGetPathBytes(path, &length, &data)) && data) bytes.assign(data, data + length);
    NmFreePathBytes(data);
    NmFreePath(path);
    return bytes;
}

// The faces of the body that carry a penetration name.
std::vector<int> PenetrationFaces(int body) {
    std::vector<int> faces, named;
    pf::BodyAskFaces(body, faces);
    for (int f : faces) {
        int kind = 0;
        if (NmAskNameKind(f, &kind) == 0 && kind == NmRoleBound) named.push_back(f);
    }
    return named;
}

}  // namespace

// The pick finds the bore first, then the outside, and at a pipe's end the
// end face through the bore's end edge; in the middle of a pipe no edge.
TEST_F(PipeScene, PickFindsBoreOutsideAndEndFace) {
    Tee t;
    t.Make();
    int first = 0, second = 0, end = 0;
    ASSERT_EQ(sweep::GetCylindricalAndEndPipeFaces(t.branch, kAlongZ, &first, &second, &end, true, kOrigin), 0);
    double d1 = 0, d2 = 0;
    ASSERT_EQ(sweep::CylinderDiameter(first, &d1), 0);
    ASSERT_EQ(sweep::CylinderDiameter(second, &d2), 0);
    EXPECT_DOUBLE_EQ(d1, 2 * t.a);
    EXPECT_DOUBLE_EQ(d2, 2 * t.b);
    ASSERT_NE(end, 0);
    tagGUnitVector n{};
    ASSERT_EQ(sweep::GetPlaneNormal(end, &n), 0);
    EXPECT_NEAR(n.z, -1.0, 1e-12);

    ASSERT_EQ(sweep::GetCylindricalAndEndPipeFaces(t.run, kAlongX, &first, &second, &end, true, kOrigin), 0);
    ASSERT_EQ(sweep::CylinderDiameter(first, &d1), 0);
    EXPECT_DOUBLE_EQ(d1, 2 * t.c);
    EXPECT_EQ(end, 0);
}

// A branch of bore 4 / outside 6 ending on the axis of a run of bore 8 /
// outside 10: both bodies are cut with the lofted sheet, stay valid, and
// together are the tee.
TEST_F(PipeScene, BranchIntoRunMakesTheTee) {
    Tee t;
    t.Make();
    const double before = Mass(t.branch) + Mass(t.run);
    const int runFaces = pf::BodyFaceCount(t.run);
    ASSERT_EQ(JMCreatePipePenetrationCut(t.branch, Domain(), id1_, t.run, Domain(), id2_, kOrigin, kAlongZ, kAlongX), S_OK);
    EXPECT_TRUE(KernelBodyValid(t.branch));
    EXPECT_TRUE(KernelBodyValid(t.run));
    const double tee = TeeVolume(t.a, t.b, t.H, t.c, t.d, t.L);
    EXPECT_LT(tee, before);
    EXPECT_NEAR(Mass(t.branch) + Mass(t.run), tee, 1e-3 * tee);
    // The run gains the wall of its opening (the two faces of the sheet),
    // named after the branch; the branch ends on the other copy.
    EXPECT_EQ(pf::BodyFaceCount(t.run), runFaces + 2);
    EXPECT_EQ(PenetrationFaces(t.run).size(), 2u);
    EXPECT_EQ(PenetrationFaces(t.branch).size(), 2u);
    EXPECT_EQ(pf::BodyFaceCount(t.branch), 5);
}

// Equal tubes along +x and +z from the origin are mitred on the plane x = z:
// volumes stay (the mitre turns about the axis point) and each tube now
// reaches the other's outside.
TEST_F(PipeScene, EqualTubesEndingAtOnePointAreMitred) {
    const int t1 = Tube(4, 6, 40, McMakePosition(0, 0, 0), 'x');
    const int t2 = Tube(4, 6, 40, McMakePosition(0, 0, 0), 'z');
    const double v = kPi * (36 - 16) * 40;
    ASSERT_EQ(JMCreatePipePenetrationCut(t1, Domain(), id1_, t2, Domain(), id2_, kOrigin, kAlongX, kAlongZ), S_OK);
    for (int body : {t1, t2}) {
        EXPECT_TRUE(KernelBodyValid(body));
        EXPECT_NEAR(Mass(body), v, 1e-6 * v);
        EXPECT_EQ(pf::BodyFaceCount(body), 4);
    }
    tagGPosition lo{}, hi{};
    ASSERT_EQ(pf::TopolFindBox(t1, &lo, &hi), 0);
    EXPECT_NEAR(lo.x, -6, 1e-6);
    ASSERT_EQ(pf::TopolFindBox(t2, &lo, &hi), 0);
    EXPECT_NEAR(lo.z, -6, 1e-6);
}

// Refusals: each leaves both bodies as they were.
struct Refusal {
    const char* name;
    double a1, b1, len1;
    tagGPosition start1;
    char axis1;
    double a2, b2, len2;
    tagGPosition start2;
    char axis2;
    HRESULT expected;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class PipeRefusals : public PipeScene, public ::testing::WithParamInterface<Refusal> {};

TEST_P(PipeRefusals, LeaveBothBodiesAlone) {
    const Refusal& r = GetParam();
    const int b1 = Tube(r.a1, r.b1, r.len1, r.start1, r.axis1);
    const int b2 = Tube(r.a2, r.b2, r.len2, r.start2, r.axis2);
    const double v1 = Mass(b1), v2 = Mass(b2);
    const int f1 = pf::BodyFaceCount(b1), f2 = pf::BodyFaceCount(b2);
    const tagGVector ax1 = r.axis1 == 'x' ? kAlongX : kAlongZ;
    const tagGVector ax2 = r.axis2 == 'x' ? kAlongX : kAlongZ;
    EXPECT_EQ(JMCreatePipePenetrationCut(b1, Domain(), id1_, b2, Domain(), id2_, kOrigin, ax1, ax2), r.expected);
    EXPECT_DOUBLE_EQ(Mass(b1), v1);
    EXPECT_DOUBLE_EQ(Mass(b2), v2);
    EXPECT_EQ(pf::BodyFaceCount(b1), f1);
    EXPECT_EQ(pf::BodyFaceCount(b2), f2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PipeRefusals,
    ::testing::Values(
        Refusal{"ParallelAxes", 4, 6, 40, {0, 0, 0}, 'z', 4, 6, 40, {0, 0, -40}, 'z', E_INVALIDARG},
        Refusal{"NeitherEnds", 4, 6, 80, {0, 0, -40}, 'z', 8, 10, 80, {-40, 0, 0}, 'x', kPipeNoEndFace},
        Refusal{"MitreOfUnequalTubes", 4, 6, 40, {0, 0, 0}, 'z', 8, 10, 40, {0, 0, 0}, 'x', kPipeMitreSizesDiffer},
        Refusal{"BranchWiderThanRun", 8, 10, 60, {0, 0, 0}, 'z', 4, 6, 100, {-50, 0, 0}, 'x', kPipeBranchTooWide}),
    [](const ::testing::TestParamInfo<Refusal>& i) { return std::string(i.param.name); });

// The names of the cut faces are keyed by the other pipe's feature id and
// the side, so a tee made again (a longer branch) names its cut faces alike.
TEST_F(PipeScene, PenetrationNamesComeBackAfterRegeneration) {
    // Per body: the paths of the first make, then of the second.
    std::vector<std::vector<unsigned char>> paths[2];
    for (double H : {60.0, 80.0}) {
        Tee t;
        t.H = H;
        t.Make();
        ASSERT_EQ(JMCreatePipePenetrationCut(t.branch, Domain(), id1_, t.run, Domain(), id2_, kOrigin, kAlongZ, kAlongX),
                  S_OK);
        const std::vector<int> onBranch = PenetrationFaces(t.branch), onRun = PenetrationFaces(t.run);
        ASSERT_EQ(onBranch.size(), 2u);
        ASSERT_EQ(onRun.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            paths[0].push_back(PathBytes(onBranch[i], t.branch, Domain()));
            paths[1].push_back(PathBytes(onRun[i], t.run, Domain()));
        }
        pf::Delete(t.branch);
        pf::Delete(t.run);
    }
    for (auto& p : paths) {
        ASSERT_EQ(p.size(), 4u);
        ASSERT_FALSE(p[0].empty());
        // the two paths made first are the two made again, in either order
        EXPECT_TRUE((p[0] == p[2] && p[1] == p[3]) || (p[0] == p[3] && p[1] == p[2]));
    }
    EXPECT_NE(paths[0][0], paths[1][0]);  // the branch's face is keyed by the run and the other way round
}

// The 6-byte key: a zero byte, the other pipe's id little-endian, the side.
TEST(PipePenetrationKey, BytesInOrder) {
    unsigned char key[sweep::kPipeKeyLength];
    sweep::PenetrationNameKey(0x01020304, sweep::kSideBottom, key);
    const unsigned char expected[] = {0, 4, 3, 2, 1, 2};
    EXPECT_TRUE(std::equal(key, key + 6, expected));
}

// ---- the cache ------------------------------------------------------------------------

class PipeCache : public PipeScene {
protected:
    // A pipe of the document with its body made in the cache's partition.
    struct Pipe {
        ComPtr<HostPipe> object;
        int body = 0;
        PipeCacheObjectPenetrationInfo info;
    };
    void MakeIn(CPipePenetration& cache, Tee& t) {
        int partition = 0, previous = 0;
        ASSERT_EQ(pf::SwitchToEntityPartition(cache.GetProcessPartition(), &partition, &previous), 0);
        t.Make();
        pf::RestorePartition(previous);
    }
    unsigned long IdOf(IUnknown* object) {
        int id = 0;
        doc_->GetPersistentId(object, &id, 0);
        doc_->ClosePersistentId(id, 0);
        return static_cast<unsigned long>(id);
    }
    ComPtr<HostFeature> part_ = nullptr;
    IUnknown* MemberPart() {
        if (!part_) part_ = doc_->AddFeature("Member", 1, 1);
        return static_cast<IJFeature*>(part_.Get());
    }
};

// Two pipes listing each other make one pair and one cut: the tee.
TEST_F(PipeCache, PipesListingEachOtherAreCutOnce) {
    CPipePenetration cache;
    ASSERT_NE(cache.GetProcessPartition(), 0);
    Tee t;
    MakeIn(cache, t);
    auto branch = AddPipe(doc_.Get()), run = AddPipe(doc_.Get());
    PipeCacheObjectPenetrationInfo toRun(IdOf(run->GetUnknown()), kOrigin);
    PipeCacheObjectPenetrationInfo toBranch(IdOf(branch->GetUnknown()), kOrigin);
    ASSERT_EQ(cache.Add(branch->GetUnknown(), MemberPart(), {&toRun}, t.branch), S_OK);
    ASSERT_EQ(cache.Add(run->GetUnknown(), MemberPart(), {&toBranch}, t.run), S_OK);

    CPenetrationData a, b;
    ASSERT_EQ(a.Populate(branch->GetUnknown(), MemberPart(), {&toRun}, t.branch), S_OK);
    ASSERT_EQ(b.Populate(run->GetUnknown(), MemberPart(), {&toBranch}, t.run), S_OK);
    std::set<PenetrationPair> pairs;
    a.GetPenetrationPairs(pairs);
    b.GetPenetrationPairs(pairs);
    EXPECT_EQ(pairs.size(), 1u);

    EXPECT_EQ(cache.Calculate(), S_OK);
    const double tee = TeeVolume(t.a, t.b, t.H, t.c, t.d, t.L);
    EXPECT_NEAR(Mass(t.branch) + Mass(t.run), tee, 1e-3 * tee);
    for (auto* p : {branch.Get(), run.Get()}) {
        int error = -1;
        EXPECT_EQ(cache.GetPenetrationError(p->GetUnknown(), error), S_OK);
        EXPECT_EQ(error, 0);
    }
    int body = 0;
    EXPECT_EQ(cache.GetPenetratedPipeBody(run->GetUnknown(), body), S_OK);
    EXPECT_EQ(body, t.run);
}

// A pair whose cut fails (a branch wider than its run) marks both pipes
// with 144 and leaves both bodies as they were.
TEST_F(PipeCache, FailingCutMarksBothPipesAndRollsBack) {
    CPipePenetration cache;
    Tee t;
    t.a = 8, t.b = 10, t.c = 4, t.d = 6;
    MakeIn(cache, t);
    const double v1 = Mass(t.branch), v2 = Mass(t.run);
    auto branch = AddPipe(doc_.Get()), run = AddPipe(doc_.Get());
    PipeCacheObjectPenetrationInfo toRun(IdOf(run->GetUnknown()), kOrigin);
    PipeCacheObjectPenetrationInfo toBranch(IdOf(branch->GetUnknown()), kOrigin);
    ASSERT_EQ(cache.Add(branch->GetUnknown(), MemberPart(), {&toRun}, t.branch), S_OK);
    ASSERT_EQ(cache.Add(run->GetUnknown(), MemberPart(), {&toBranch}, t.run), S_OK);
    cache.Calculate();
    for (auto* p : {branch.Get(), run.Get()}) {
        int error = 0;
        EXPECT_EQ(cache.GetPenetrationError(p->GetUnknown(), error), S_OK);
        EXPECT_EQ(error, kPipePenetrationFailed);
    }
    EXPECT_DOUBLE_EQ(Mass(t.branch), v1);
    EXPECT_DOUBLE_EQ(Mass(t.run), v2);
}

// Population refusals insert nothing; an unknown pipe has no body.
TEST_F(PipeCache, FailedPopulationInsertsNothing) {
    CPipePenetration cache;
    Tee t;
    MakeIn(cache, t);
    auto notCuttable = AddPipe(doc_.Get(), 0), pipe = AddPipe(doc_.Get());
    PipeCacheObjectPenetrationInfo info(7, kOrigin);
    EXPECT_EQ(cache.Add(notCuttable->GetUnknown(), MemberPart(), {&info}, t.branch), E_INVALIDARG);
    EXPECT_EQ(cache.Add(pipe->GetUnknown(), MemberPart(), {}, t.branch), E_INVALIDARG);
    EXPECT_EQ(cache.Add(pipe->GetUnknown(), nullptr, {&info}, t.branch), E_INVALIDARG);
    int body = 12345;
    EXPECT_EQ(cache.GetPenetratedPipeBody(notCuttable->GetUnknown(), body), S_FALSE);
    EXPECT_EQ(cache.GetPenetratedPipeBody(pipe->GetUnknown(), body), S_FALSE);
    EXPECT_EQ(body, 12345);
    int error = -1;
    EXPECT_EQ(cache.GetPenetrationError(nullptr, error), E_INVALIDARG);
    EXPECT_EQ(error, 0);
}

// Copies share the partition; the last one to go deletes it, once.
TEST_F(PipeCache, CopiesShareThePartitionAndTheLastDeletesIt) {
    int partition = 0;
    {
        CPipePenetration cache;
        partition = cache.GetProcessPartition();
        ASSERT_TRUE(pf::IsPartition(partition));
        {
            CPipePenetration copy(cache);
            CPipePenetration assigned;
            const int own = assigned.GetProcessPartition();
            assigned = cache;
            EXPECT_FALSE(pf::IsPartition(own));
            EXPECT_EQ(copy.GetProcessPartition(), partition);
        }
        EXPECT_TRUE(pf::IsPartition(partition));
    }
    EXPECT_FALSE(pf::IsPartition(partition));
    CreateAndDestroyPipePenetration();
}

// The library's own pair: constructed, swapped, reset when destroyed; the
// penetration pair puts the smaller id first.
TEST(PipePenetrationPair, OrderAndReset) {
    const PipeCacheObjectPenetrationInfo a(5, tagGPosition{1, 2, 3}), b(3, tagGPosition{4, 5, 6});
    PenetrationPair p(a, b);
    EXPECT_EQ(p.first.id, 3u);
    EXPECT_EQ(p.second.id, 5u);
    EXPECT_EQ(p.result, 0);
    PipePenetrationInfoPair q(a, b), r;
    q.swap(r);
    EXPECT_EQ(r.first.id, 5u);
    EXPECT_EQ(q.first.id, 0u);
    EXPECT_EQ(q.first.point.x, 1e30);
    EXPECT_FALSE(PenetrationPair(a, b) < PenetrationPair(b, a));
}

// ---- the frame variants ----------------------------------------------------------------

// The frame cut of the tee (end face given for the branch, the cut's
// direction its outward normal) makes the same tee; tubes that do not meet
// are left alone by the cut and refused by the sheet variant.
TEST_F(PipeScene, FrameCutMakesTheTeeAndSkipsTubesThatDoNotMeet) {
    Tee t;
    t.Make();
    int first = 0, second = 0, end = 0;
    ASSERT_EQ(sweep::GetCylindricalAndEndPipeFaces(t.branch, kAlongZ, &first, &second, &end, true, kOrigin), 0);
    const tagGUnitVector z{0, 0, 1}, x{1, 0, 0}, down{0, 0, -1};
    ASSERT_EQ(JMCreateFrameCylinderTubePenetrationCut(Domain(), 21, t.branch, 1, end, z, t.run, 2, 0, x, kOrigin,
                                                      down),
              S_OK);
    const double tee = TeeVolume(t.a, t.b, t.H, t.c, t.d, t.L);
    EXPECT_NEAR(Mass(t.branch) + Mass(t.run), tee, 1e-3 * tee);

    const int apart1 = Tube(4, 6, 40, McMakePosition(0, 30, 0), 'z');
    const int apart2 = Tube(8, 10, 100, McMakePosition(-50, 0, 0), 'x');
    const double v1 = Mass(apart1), v2 = Mass(apart2);
    EXPECT_EQ(JMCreateFrameCylinderTubePenetrationCut(Domain(), 21, apart1, 1, 0, z, apart2, 2, 0, x,
                                                      McMakePosition(0, 30, 0), down),
              S_OK);
    EXPECT_DOUBLE_EQ(Mass(apart1), v1);
    EXPECT_DOUBLE_EQ(Mass(apart2), v2);
    int s1 = 0, s2 = 0;
    int small1 = 0, large1 = 0, small2 = 0, large2 = 0;
    ASSERT_EQ(sweep::GetCylindricalFaceByGeometry(apart1, &small1, &large1), 0);
    ASSERT_EQ(sweep::GetCylindricalFaceByGeometry(apart2, &small2, &large2), 0);
    EXPECT_EQ(JMGetFrameCylinderTubeCutToolSheet(Domain(), 21, apart1, 1, 0, z, apart2, 2, 0, x,
                                                 McMakePosition(0, 30, 0), down, s1, s2, large1, small1, large2,
                                                 small2),
              E_FAIL);
    EXPECT_EQ(s1, 0);
    EXPECT_EQ(s2, 0);
}

// The sheet variant hands back two sheets (of two faces each) and leaves the tubes
// alone; without face tags and labels it fails.
TEST_F(PipeScene, FrameSheetsAreHandedBack) {
    Tee t;
    t.Make();
    const double v1 = Mass(t.branch), v2 = Mass(t.run);
    int small1 = 0, large1 = 0, small2 = 0, large2 = 0;
    ASSERT_EQ(sweep::GetCylindricalFaceByGeometry(t.branch, &small1, &large1), 0);
    ASSERT_EQ(sweep::GetCylindricalFaceByGeometry(t.run, &small2, &large2), 0);
    const tagGUnitVector z{0, 0, 1}, x{1, 0, 0}, down{0, 0, -1};
    const tagGPosition onRun{0, 0, 10};
    int s1 = 0, s2 = 0;
    ASSERT_EQ(JMGetFrameCylinderTubeCutToolSheet(Domain(), 21, t.branch, 1, 0, z, t.run, 2, 0, x, onRun, down, s1,
                                                 s2, large1, small1, large2, small2),
              S_OK);
    ASSERT_NE(s1, 0);
    ASSERT_NE(s2, 0);
    EXPECT_EQ(pf::BodyFaceCount(s1), 2);
    EXPECT_EQ(pf::BodyFaceCount(s2), 2);
    EXPECT_DOUBLE_EQ(Mass(t.branch), v1);
    EXPECT_DOUBLE_EQ(Mass(t.run), v2);

    int n1 = 0, n2 = 0;
    EXPECT_EQ(JMGetFrameCylinderTubeCutToolSheet(Domain(), 21, t.branch, 1, 0, z, t.run, 2, 0, x, onRun, down, n1,
                                                 n2, 0, 0, 0, 0),
              E_FAIL);
}
