// The thread feature driven as a host drives it: a block 80 x 50 x 20 mm
// with a Ø10 x 15 mm boss (extrusions, in metres), an M10 thread on the
// boss's cylindrical face, the failures a host can cause, the end of the
// face an edge or vertex marks, regeneration after the boss changes, and
// the update function that copies the thread's dimensions into its data.
#include "thread_table_kit.h"

#include "hole/HoleAttribute.h"
#include "hole/ThreadFeature.h"

#include <entlist/taglist.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <host/body_facts.h>
#include <host/hole_data.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

// Volumes here are in cubic metres. The block is 8e-5 m³ and the 15 mm boss about 1.178e-6 m³, so
// both have to be added up before comparing with a body volume.
constexpr double kThreadBlockVolume = 0.08 * 0.05 * 0.02;
constexpr double kBossRadius = 0.005;
constexpr double kBossHeight = 0.015;
constexpr double kBossTop = 0.02 + kBossHeight;
const double kBossVolume = kPi * kBossRadius * kBossRadius * kBossHeight;
// In cubic millimetres this is 0.001, against a boss of about 1178 mm³. A lost or doubled boss, or
// a taper cut where none belongs, lies far outside it.
constexpr double kThreadVolumeTolerance = 1e-12;

// Copies the tags out of the kernel's array and frees that array, so callers own plain vectors.
// The order is the kernel's and is kept, which matters where two results are compared as whole
// vectors.
std::vector<int> ThreadBodyFaces(int body) {
    int n = 0;
    GM_tag_t* f = nullptr;
    GM_BODY_ask_faces(body, &n, &f);
    std::vector<int> out(f, f + n);
    GM_MEMORY_free(f);
    return out;
}

// Gives 0 when the face's surface cannot be read, which callers treat as a face of some other
// class.
int SurfaceClassOf(int face) {
    GM_tag_t surface = 0;
    GM_logical_t sense = 1;
    int cls = 0;
    if (GM_FACE_ask_oriented_surf(face, &surface, &sense) != GM_ERR_OK) return 0;
    GM_ENTITY_ask_class(surface, &cls);
    return cls;
}

std::vector<int> ThreadFaceEdges(int face) {
    int n = 0;
    GM_tag_t* e = nullptr;
    GM_FACE_ask_edges(face, &n, &e);
    std::vector<int> out(e, e + n);
    GM_MEMORY_free(e);
    return out;
}

// The z of an edge's middle point.
double EdgeMiddleZ(int edge) {
    GM_tag_t curve = 0;
    GM_interval_t iv{};
    GM_vector_t p{};
    // Only the curve and its parameter interval are wanted, so the other outputs are null. The
    // middle is taken by parameter, 0.5 * (start + end). On a ring around a vertical axis every
    // point has the same z, so any parameter would serve. On a vertical block edge it gives half
    // the height.
    GM_EDGE_ask_geometry(edge, 1, &curve, nullptr, nullptr, &iv, nullptr);
    GM_CURVE_eval(curve, 0.5 * (iv.value[0] + iv.value[1]), 0, &p);
    return p.coord[2];
}

int CurveClassOf(int edge) {
    int cls = 0;
    GM_EDGE_ask_geometry(edge, 0, nullptr, &cls, nullptr, nullptr, nullptr);
    return cls;
}

// Hands out a reference to one static copy. The copy stays readable whatever happens to the
// posting list, but the next call overwrites it, so a reference kept from an earlier call then
// shows the newer posting. There must be at least one posting, since back() on an empty list is
// undefined.
const FsPosting& LastPosting() {
    static FsPosting last;
    last = FsGetPostings().back();
    return last;
}

// Gives each test a fresh part with the boss in place and the tags and end codes of its wall. M10
// makes thread data, Thread wires it into a feature without running it, and the test recomputes
// and reads the last posting. State and ExpectUnchanged bracket a recompute that must fail without
// a trace.
class ThreadFeatureTest : public ThreadTableTest {
protected:
    // The order matters: the base fixture first, then the block, then the boss that stands on it,
    // and Locate last because it reads tags from the finished body. The taper test also calls this
    // in a loop, to start again with a new document.
    void SetUp() override {
        ThreadTableTest::SetUp();
        RegisterHoleDataClass();
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        auto block = AddBaseBlock(doc_.Get(), 0.08, 0.05, 0.02);
        ASSERT_EQ(doc_->Recompute(block.Get()).status, S_OK);
        MakeBoss(kBossHeight);
        Locate();
    }

    void MakeBoss(double height) {
        const double cx = 0.04, cy = 0.025, z = 0.02;
        bossProfile_ = doc_->AddProfile(
            MakePlaneRecord(tagGPosition{0, 0, z}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        // Two half circles close the profile at cx - r and cx + r. Although there are two arcs,
        // the extruded wall is expected to be one cylindrical face with one ring at each end, and
        // Locate asserts exactly that.
        bossProfile_->Arc({cx + kBossRadius, cy, z}, {cx - kBossRadius, cy, z}, {cx, cy, z})
            .Arc({cx - kBossRadius, cy, z}, {cx + kBossRadius, cy, z}, {cx, cy, z});
        boss_ = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(boss_.Get()), IJFeature::iid);
        auto target = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfile*>(bossProfile_.Get()), IJProfile::iid, 0}});
        // Input 6 is the extrusion height in metres. The regeneration test later sets this same
        // input to make the boss taller, so its index must agree with the one used there.
        args->Value(3, 13).Value(4, 2).Value(6, height);
        boss_->SetRecompute("JMProtrusionFunction", std::move(args));
        RecomputeResult r = doc_->Recompute(boss_.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    }

    // The boss's cylindrical face, its end edges and a vertex of each end.
    void Locate() {
        // Cleared first because Locate is run again after the body changes. A tag left from the
        // previous run would trip the check for a second cylindrical face.
        wall_ = 0;
        for (int f : ThreadBodyFaces(Body()))
            if (SurfaceClassOf(f) == GM_CLASS_cyl) {
                ASSERT_EQ(wall_, 0) << "one cylindrical face";
                wall_ = f;
            }
        ASSERT_NE(wall_, 0);
        // The wall is bounded by its two rings alone.
        topEdge_ = bottomEdge_ = 0;
        const std::vector<int> rings = ThreadFaceEdges(wall_);
        ASSERT_EQ(rings.size(), 2u);
        // The rings lie at z 0.02 and at the boss top, 0.035 for the first boss. The 1e-6 margin
        // keeps rounding from lifting the lower ring into the upper group. If both rings fell on
        // one side, the other tag would stay 0 and the checks after the loop would fail.
        for (int e : rings) {
            ASSERT_EQ(CurveClassOf(e), GM_CLASS_circle);
            (EdgeMiddleZ(e) > 0.02 + 1e-6 ? topEdge_ : bottomEdge_) = e;
        }
        ASSERT_NE(topEdge_, 0);
        ASSERT_NE(bottomEdge_, 0);
        // Which end code the top is depends on how the face runs along its
        // axis; the bottom is the other one.
        auto face = doc_->AddSelection({wall_});
        auto top = doc_->AddSelection({topEdge_});
        // The code is obtained from the function that the feature tests also exercise, so by
        // itself it proves nothing about position. The first test ties it down by checking that a
        // thread started from this edge has its origin at the boss top.
        ASSERT_EQ(JMGetCylinderEndFromProxies(static_cast<IJTopoProxy*>(face.Get()),
                                              static_cast<IJTopoProxy*>(top.Get()), &topCode_),
                  S_OK);
        bottomCode_ = topCode_ == kCylinderEndStart ? kCylinderEndFinish : kCylinderEndStart;
        // An edge of the block, on no face of the boss.
        offEdge_ = 0;
        // The z limit rules out the edges of the block's top face, leaving its lower and vertical
        // edges. The search stops at the first planar face that supplies one. Which edge of that
        // face is taken does not matter, as long as it does not bound the boss's wall.
        for (int f : ThreadBodyFaces(Body()))
            if (SurfaceClassOf(f) == GM_CLASS_plane && !offEdge_)
                for (int e : ThreadFaceEdges(f))
                    if (CurveClassOf(e) == GM_CLASS_line && EdgeMiddleZ(e) < 0.02 - 1e-6) offEdge_ = e;
        ASSERT_NE(offEdge_, 0);
    }

    // Asked of the part on each call rather than stored, so that a recompute which gave the part
    // another body would still be followed.
    int Body() const { return doc_->Part()->Body(); }

    // Thread data that fits the boss when left at its defaults: nominal diameter 10 for a 10 mm
    // boss and a length of 12 on a 15 mm face. Thread sizes are in table units, millimetres here,
    // while the model is in metres. With the internal selector the 8.5 values count instead, and
    // they do not match the face.
    ComPtr<HostHoleData> M10(double length = 12, int selector = kThreadExternal) {
        auto data = ComMake<HostHoleData>();
        HostHoleData::Values& v = data->values;
        // Kept at 2 so that the version test can tell a hole type left alone from one overwritten
        // with 5.
        v.holeType = 2;
        v.treatment = 1;
        v.unitSystem = kThreadUnitMetric;
        v.thread.length = length;
        v.thread.startOffset = 0;
        v.thread.thread.kind = kThreadKindStandard;
        v.thread.thread.valueSelector = selector;
        v.thread.thread.nominalDiameter = 10;
        v.thread.thread.value1 = 8.5;
        v.thread.thread.value2 = 8.5;
        v.thread.thread.designation = GUserText("M10");
        return data;
    }

    struct ThreadInputs {
        // Lets a case be written as {{wall_}, {30}, {}} for faces, end codes and end entities. A
        // code held in an int variable has to be cast, as in {double(topCode_)}, because a braced
        // list does not accept a narrowing from an int variable to double. The literal 30 needs no
        // cast.
        ThreadInputs(std::vector<int> faceList, std::vector<double> codeList, std::vector<int> endList)
            : faces(std::move(faceList)), codes(std::move(codeList)), endEntities(std::move(endList)) {}
        std::vector<int> faces;           // one proxy per entry; 0: a missing proxy
        std::vector<double> codes;        // NaN: a missing end value
        std::vector<int> endEntities;     // empty: no input 5; 0: a missing end proxy
        // The defaults describe a complete table of 11 inputs. A test switches off one part at a
        // time to reach one particular refusal.
        bool withHoleData = true;
        bool holeDataIsValue = false;
        bool withFeature = true;
        bool withOwner = true;
        int count = 11;
        std::vector<std::vector<int>> faceSets;   // overrides faces: several entities per proxy
    };

    // Builds the feature and its input table but does not run it, so the caller can take the state
    // of the part or clear the postings first. The version goes to the feature itself, where it
    // selects the older or newer behaviour.
    ComPtr<HostFeature> Thread(HostHoleData* data, const ThreadInputs& in, int version = 3) {
        auto f = doc_->AddFeature("Thread", 1, version);
        auto args = std::make_unique<ArgTable>(in.count);
        if (in.withFeature) args->Set(0, static_cast<IJBodyFeature*>(f.Get()), IJBodyFeature::iid);
        if (in.withOwner) {
            auto owner = doc_->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
        }
        // Two different faults are possible in slot 2. An object of another interface is present
        // but is not hole data, while leaving withHoleData off keeps the slot empty. The input
        // test expects a separate error code for each.
        if (in.withHoleData && in.holeDataIsValue) {
            auto value = doc_->AddValue(1.0);
            args->Set(2, static_cast<IJValue*>(value.Get()), IJValue::iid);
        } else if (in.withHoleData) {
            args->Set(2, static_cast<IJHoleData*>(data), IJHoleData::iid);
        }
        std::vector<ArgTable::Ref> faces, codes, ends;
        std::vector<ComPtr<IUnknown>> alive;   // until the table holds them
        const std::size_t n = in.faceSets.empty() ? in.faces.size() : in.faceSets.size();
        for (std::size_t i = 0; i < n; ++i) {
            std::vector<int> set = in.faceSets.empty() ? std::vector<int>{in.faces[i]} : in.faceSets[i];
            // A set holding just 0 stands for a list entry without an object. The entry itself is
            // still added, so the list keeps its length and only the proxy is missing.
            if (set == std::vector<int>{0}) {
                faces.push_back({nullptr, IJTopoProxy::iid, 0});
            } else {
                auto s = doc_->AddSelection(set);
                faces.push_back({static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0});
                alive.emplace_back(faces.back().object);
            }
        }
        for (double c : in.codes) {
            // NaN serves as the mark for a missing value because no real end code can equal it. It
            // has to be tested with isnan, since NaN compares unequal even to itself.
            if (std::isnan(c)) {
                codes.push_back({nullptr, IJValue::iid, 0});
                continue;
            }
            auto v = doc_->AddValue(c);
            codes.push_back({static_cast<IJValue*>(v.Get()), IJValue::iid, 0});
            alive.emplace_back(codes.back().object);
        }
        for (int e : in.endEntities) {
            if (!e) {
                ends.push_back({nullptr, IJTopoProxy::iid, 0});
                continue;
            }
            auto s = doc_->AddSelection({e});
            ends.push_back({static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0});
            alive.emplace_back(ends.back().object);
        }
        // These bounds keep a short table from being written past its end. The ten-input case
        // still passes both of them, so its lists are filled as usual and the count is the one
        // thing wrong with it. Slots 0 to 2 are set without a bound, so a count below 3 is not
        // supported.
        if (in.count > kThreadInputEndCodes) {
            args->List(kThreadInputFacesIndex, faces);
            args->List(kThreadInputEndCodes, codes);
        }
        if (in.count > kThreadInputEndProxies) args->List(kThreadInputEndProxies, ends);
        f->SetRecompute("JMThreadFunction", std::move(args));
        return f;
    }

    // The part as a failure must leave it.
    struct PartState {
        std::vector<int> bodies;
        std::vector<int> faces;
        double volume = 0;
        std::size_t wallAttributes = 0;
        std::vector<std::vector<int>> names;
    };
    // Reads the partition's bodies as well as the part's own, so a working body left behind by a
    // failed thread shows up. The attributes are counted on wall_, which must therefore still be a
    // live tag of the current body.
    PartState State() const {
        PartState s;
        s.bodies = PartitionBodies(doc_->Partition());
        s.faces = ThreadBodyFaces(Body());
        s.volume = BodyVolume(Body());
        std::vector<int> attributes;
        GatherHoleAttributes(wall_, &attributes);
        s.wallAttributes = attributes.size();
        s.names = SortedFaceNames(Body());
        return s;
    }
    // Body and face tags are compared exactly, in order, so rebuilding an equal shape is not
    // enough: the same entities have to be there afterwards. Only the volume has a tolerance.
    void ExpectUnchanged(const PartState& before) const {
        const PartState after = State();
        EXPECT_EQ(after.bodies, before.bodies);
        EXPECT_EQ(after.faces, before.faces);
        EXPECT_NEAR(after.volume, before.volume, kThreadVolumeTolerance);
        EXPECT_EQ(after.wallAttributes, before.wallAttributes);
        EXPECT_EQ(after.names, before.names);
    }

    // Positions of the three lists in the input table: faces, end codes and end entities. Entry i
    // of the codes goes with entry i of the faces.
    static constexpr int kThreadInputFacesIndex = 3;
    static constexpr int kThreadInputEndCodes = 4;
    static constexpr int kThreadInputEndProxies = 5;

    ComPtr<HostDocument> doc_;
    ComPtr<HostProfile> bossProfile_;
    ComPtr<HostFeature> boss_;
    int wall_ = 0, offEdge_ = 0, topEdge_ = 0, bottomEdge_ = 0;
    int topCode_ = 0, bottomCode_ = 0;
};

TEST_F(ThreadFeatureTest, AnM10ThreadFromTheTopEdgeIsWrittenOnTheBossAndChangesNoGeometry) {
    ASSERT_NEAR(BodyVolume(Body()), kThreadBlockVolume + kBossVolume, kThreadVolumeTolerance);
    // Six faces of the block plus the boss's wall and its top. The block's top face stays one face
    // with the ring cut into it.
    ASSERT_EQ(ThreadBodyFaces(Body()).size(), 8u);
    auto data = M10();
    // Input 5 decides the end: the top edge, whatever input 4 says.
    auto thread = Thread(data.Get(), {{wall_}, {double(bottomCode_)}, {topEdge_}});
    RecomputeResult r = doc_->Recompute(thread.Get());
    EXPECT_EQ(r.status, S_OK);
    const FsPosting& p = LastPosting();
    ASSERT_EQ(p.statusOut, S_OK) << "feature error " << p.featureError;
    EXPECT_EQ(p.featureError, 0);
    // One output record, naming the part's body. The thread is reported as a change of the body
    // even though its shape stays the same.
    ASSERT_EQ(p.records.size(), 1u);
    EXPECT_EQ(p.records[0].entity, Body());
    EXPECT_NEAR(BodyVolume(Body()), kThreadBlockVolume + kBossVolume, kThreadVolumeTolerance);
    EXPECT_EQ(ThreadBodyFaces(Body()).size(), 8u);
    EXPECT_TRUE(KernelBodyValid(Body()));

    HoleDataValues values;
    // Room for two, because a face can carry one thread at each end. The values pointer is set on
    // the first entry alone, as one thread is expected here.
    HoleAttributeInfo infos[2];
    infos[0].values = &values;
    int count = 0;
    ASSERT_EQ(QXGetHoleInfoEx(wall_, &count, infos), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(infos[0].endFlag, topCode_ == kCylinderEndStart ? 1 : 0);
    ASSERT_EQ(infos[0].count1, 1);
    EXPECT_EQ(infos[0].faces1[0], wall_);
    EXPECT_NEAR(infos[0].origin.x, 0.04, 1e-9);
    EXPECT_NEAR(infos[0].origin.y, 0.025, 1e-9);
    EXPECT_NEAR(infos[0].origin.z, kBossTop, 1e-9);
    // Drawn along the boss profile's normal, whichever way the face's axis runs.
    EXPECT_NEAR(infos[0].direction.z, 1.0, 1e-12);
    EXPECT_EQ(values.thread.thread.designation.str(), "M10");
    // Depth and thread length are different things in different units. The depth is the whole
    // face, 0.015 in metres, while the length stays the 12 mm that was asked for.
    EXPECT_NEAR(values.holeDepth, kBossHeight, 1e-9);     // the face's axial length
    EXPECT_EQ(values.thread.length, 12.0);                // table units
    EXPECT_EQ(values.unitSystem, kThreadUnitMetric);
    // The depth is also written back into the caller's hole data object, not just into the
    // attribute on the face.
    EXPECT_NEAR(data->values.holeDepth, kBossHeight, 1e-9);
    EXPECT_EQ(data->values.holeType, 2);                  // version 3 keeps the hole type

    // The face is named as modified by the thread.
    std::vector<int> named;
    TAG_LIST list;
    // Comparing the whole list shows that the wall is named and that no other face picked up a
    // name from the thread.
    ASSERT_EQ(NmAskFacesOfFeature(Body(), thread->NamingId(), &list), S_OK);
    for (int i = 0; i < list.Count(); ++i) named.push_back(list[i]);
    EXPECT_EQ(named, std::vector<int>{wall_});
}

// Each row spoils one thing in a thread that would otherwise fit and expects the matching code.
// The part is shared by the rows, so its state is taken anew before each one.
TEST_F(ThreadFeatureTest, EachRefusalPostsItsCodeAndLeavesThePartAsItWas) {
    const double kNaNLength = kNaN;
    struct Case {
        const char* what;
        double length, startOffset;
        int selector;
        ThreadInputs in;
        int featureError;
        HRESULT posted;
    };
    // The limits come from the 15 mm face: an offset of 16 or a length of 16 goes past it. NaN and
    // infinity have rows of their own because a plain comparison with NaN is false and could let
    // it through. A missing end value is refused with 352 even when an end proxy is given, so
    // input 5 does not excuse an empty input 4. Code 31 names neither end, the two valid codes
    // being 29 and 30.
    const std::vector<Case> cases = {
        {"internal thread: the tap drill is not the face", 12, 0, kThreadInternal, {{wall_}, {30}, {}}, 353, E_FAIL},
        {"start offset beyond the face", 12, 16, kThreadExternal, {{wall_}, {30}, {}}, 354, E_FAIL},
        {"longer than the face", 16, 0, kThreadExternal, {{wall_}, {30}, {}}, 355, E_FAIL},
        {"length not a number", kNaNLength, 0, kThreadExternal, {{wall_}, {30}, {}}, 355, E_FAIL},
        {"offset infinite", 12, kInf, kThreadExternal, {{wall_}, {30}, {}}, 354, E_FAIL},
        {"no length, not full length", 0, 0, kThreadExternal, {{wall_}, {30}, {}}, 355, E_FAIL},
        {"negative length", -5, 0, kThreadExternal, {{wall_}, {30}, {}}, 355, E_FAIL},
        {"negative start offset", 12, -5, kThreadExternal, {{wall_}, {30}, {}}, 354, E_FAIL},
        {"missing face proxy", 12, 0, kThreadExternal, {{0}, {30}, {}}, 351, E_FAIL},
        {"missing end value", 12, 0, kThreadExternal, {{wall_}, {kNaN}, {}}, 352, E_FAIL},
        {"missing end value, end proxy given", 12, 0, kThreadExternal, {{wall_}, {kNaN}, {topEdge_}}, 352, E_FAIL},
        {"end code of no end", 12, 0, kThreadExternal, {{wall_}, {31}, {}}, 361, E_FAIL},
        {"end proxy off the face", 12, 0, kThreadExternal, {{wall_}, {30}, {offEdge_}}, 361, E_FAIL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = M10(c.length, c.selector);
        data->values.thread.startOffset = c.startOffset;
        const PartState before = State();
        RecomputeResult r = doc_->Recompute(Thread(data.Get(), c.in).Get());
        // A refused thread still gives S_OK from the recompute itself. The failure is found in the
        // posting, so checking this status alone would miss it.
        EXPECT_EQ(r.status, S_OK);
        const FsPosting& p = LastPosting();
        EXPECT_EQ(p.featureError, c.featureError);
        EXPECT_EQ(p.statusOut, c.posted);
        ExpectUnchanged(before);
    }
}

// Covers faults in the inputs themselves, before any thread size matters. The row without feature
// and owner shows the order: it reports input 1, although input 0 is missing too.
TEST_F(ThreadFeatureTest, InputChecksComeInTheirOrderAndChangeNothing) {
    struct InputCase {
        const char* what;
        ThreadInputs in;
        int featureError;
        HRESULT posted;
    };
    ThreadInputs noOwner{{wall_}, {30}, {}};
    noOwner.withOwner = false;
    ThreadInputs neither = noOwner;
    neither.withFeature = false;   // input 1 is checked first
    ThreadInputs noFeature{{wall_}, {30}, {}};
    noFeature.withFeature = false;
    ThreadInputs noData{{wall_}, {30}, {}};
    noData.withHoleData = false;
    ThreadInputs notData{{wall_}, {30}, {}};
    notData.holeDataIsValue = true;
    ThreadInputs twoFaces{{}, {30}, {}};
    // Pairs the wall with some other face of the body. The first face in the list is used unless
    // that is the wall, in which case the second one is. The face list stays empty because
    // faceSets replaces it.
    twoFaces.faceSets = {{wall_, ThreadBodyFaces(Body())[0] == wall_ ? ThreadBodyFaces(Body())[1]
                                                                     : ThreadBodyFaces(Body())[0]}};
    ThreadInputs tenInputs{{wall_}, {30}, {}};
    tenInputs.count = 10;
    const std::vector<InputCase> cases = {
        {"no body owner", noOwner, kFeatureErrorInput1, E_FAIL},
        {"neither feature nor owner", neither, kFeatureErrorInput1, E_FAIL},
        {"no feature", noFeature, kFeatureErrorInput0, E_FAIL},
        {"no hole data", noData, kThreadErrorNoHoleData, E_FAIL},
        {"input 2 is not hole data", notData, kThreadErrorNotHoleData, E_FAIL},
        {"a proxy of two faces", twoFaces, kThreadErrorSeveralFaces, E_FAIL},
        {"ten inputs", tenInputs, kFeatureErrorGeneric, E_INVALIDARG},
    };
    for (const InputCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = M10();
        const PartState before = State();
        // Cleared for each row so that the size check proves one posting per refusal, and so that
        // the posting read is surely from this run.
        FsClearPostings();
        RecomputeResult r = doc_->Recompute(Thread(data.Get(), c.in).Get());
        EXPECT_EQ(r.status, S_OK);
        ASSERT_EQ(FsGetPostings().size(), 1u);
        const FsPosting& p = LastPosting();
        EXPECT_EQ(p.featureError, c.featureError);
        EXPECT_EQ(p.statusOut, c.posted);
        ExpectUnchanged(before);
    }
    // No output interface: refused before anything is read.
    auto data = M10();
    auto thread = Thread(data.Get(), {{wall_}, {30}, {}});
    FsClearPostings();
    // Called directly on the input table, since a recompute through the document would supply an
    // output. The call returns S_OK and the refusal appears in the posting. The empty call log
    // shows that the hole data was not touched.
    EXPECT_EQ(thread->Inputs()->Call("JMThreadFunction", nullptr), S_OK);
    ASSERT_EQ(FsGetPostings().size(), 1u);
    EXPECT_EQ(LastPosting().statusOut, E_INVALIDARG);
    EXPECT_TRUE(data->calls.empty());
}

// One thread of 12 mm is placed at end 30 and stays there for the whole test. Everything after it
// is judged against the 3 mm that remain of the 15 mm face.
TEST_F(ThreadFeatureTest, SecondThreadsOnOneFaceClashByEndAndLength) {
    // 12 mm from the top, then from the same end: 358, the part as it was.
    auto first = M10(12);
    ASSERT_EQ(doc_->Recompute(Thread(first.Get(), {{wall_}, {30}, {}}).Get()).featureError, 0);
    struct ClashCase {
        const char* what;
        double length;
        int fullLength;
        double code;
        int featureError;
    };
    // The second row has a length of 2, which would fit, but full length claims the whole face and
    // so clashes. In the third row 12 + 4 = 16 is more than 15. The thread that is accepted
    // further down is the exact limit, 12 + 3 = 15.
    const std::vector<ClashCase> cases = {
        {"the same end", 2, 0, 30, kThreadErrorSameEnd},
        {"the other end, full length", 2, 1, 29, kThreadErrorOtherEnd},
        {"the other end, 12 + 4 > 15", 4, 0, 29, kThreadErrorOtherEnd},
    };
    for (const ClashCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = M10(c.length);
        data->values.thread.fullLength = c.fullLength;
        const PartState before = State();
        doc_->Recompute(Thread(data.Get(), {{wall_}, {c.code}, {}}).Get());
        EXPECT_EQ(LastPosting().featureError, c.featureError);
        EXPECT_EQ(LastPosting().statusOut, E_FAIL);
        ExpectUnchanged(before);
    }
    int holeType = 0, error = 0;
    HoleThreadData probe;
    const double length = kBossHeight;
    // The query is asked directly while the first thread is the one thread on the face. It reports
    // the clash through its error output, and the hole type 2 is the one M10 put in that thread's
    // data.
    EXPECT_TRUE(QXDoesHoleThreadAttributeExistOnFace(wall_, 0, &probe, &length, &error, &holeType));
    EXPECT_EQ(error, kThreadErrorSameEnd);
    EXPECT_EQ(holeType, 2);
    // 12 + 3 = 15 fits: both threads are kept, one per end.
    auto fits = M10(3);
    doc_->Recompute(Thread(fits.Get(), {{wall_}, {29}, {}}).Get());
    EXPECT_EQ(LastPosting().featureError, 0);
    EXPECT_EQ(LastPosting().statusOut, S_OK);
    HoleAttributeInfo infos[2];
    int count = 0;
    ASSERT_EQ(QXGetHoleInfoEx(wall_, &count, infos), 0);
    EXPECT_EQ(count, 2);
    // The flag is 1 for one end and 0 for the other, so a sum of 1 means one thread at each end
    // without relying on the order in which they are returned.
    EXPECT_EQ(infos[0].endFlag + infos[1].endFlag, 1);
    EXPECT_NEAR(BodyVolume(Body()), kThreadBlockVolume + kBossVolume, kThreadVolumeTolerance);
}

// A length of 40 on a 15 mm face would be refused with 355, but full length makes the stored
// length irrelevant to the check. The same runs show where the hole type changes: versions 0 and 1
// overwrite it with 5, and version 2 leaves the 2 from M10.
TEST_F(ThreadFeatureTest, FullLengthPassesTheLengthCheckAndOldVersionsSetHoleTypeFive) {
    for (int version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        auto data = M10(40);   // longer than the face, but full length
        data->values.thread.fullLength = 1;
        auto thread = Thread(data.Get(), {{wall_}, {29}, {}}, version);
        doc_->Recompute(thread.Get());
        EXPECT_EQ(LastPosting().featureError, 0);
        EXPECT_EQ(data->values.holeType, version < 2 ? 5 : 2);
        // Taken off again for the next version.
        std::vector<int> attributes;
        GatherHoleAttributes(wall_, &attributes);
        // Exactly one attribute is required because the deletion below removes a single entity.
        // Without that deletion the next version's thread would meet this one at the same end and
        // be refused.
        ASSERT_EQ(attributes.size(), 1u);
        GM_ENTITY_delete(1, attributes.data());
    }
}

TEST_F(ThreadFeatureTest, TheEndOfTheFaceFromAnEdgeOrVertex) {
    // Each ring gets a vertex, as a host's sketch point on it would make.
    int vertices[2] = {0, 0};
    const int rings[2] = {topEdge_, bottomEdge_};
    for (int k = 0; k < 2; ++k) {
        GM_tag_t curve = 0, point = 0, vertex = 0, piece = 0;
        GM_interval_t iv{};
        GM_POINT_sf_t sf{};
        ASSERT_EQ(GM_EDGE_ask_geometry(rings[k], 1, &curve, nullptr, nullptr, &iv, nullptr), GM_ERR_OK);
        // The point is taken at the start of the ring's own parameter interval, so that it lies on
        // the curve and can be imprinted as a vertex.
        ASSERT_EQ(GM_CURVE_eval(curve, iv.value[0], 0, &sf.position), GM_ERR_OK);   // the ring stays one edge
        ASSERT_EQ(GM_POINT_create(&sf, &point), GM_ERR_OK);
        ASSERT_EQ(GM_EDGE_imprint_point(rings[k], point, &vertex, &piece), GM_ERR_OK);
        vertices[k] = vertex;
    }
    // The imprint works on the rings, so edges and end codes are read again. This also confirms
    // that the wall still has just two circular edges.
    Locate();
    struct EndCase {
        const char* what;
        int entity;
        HRESULT status;
        int end;
    };
    // The top edge row repeats how topCode_ was found, so the weight lies on the other three. The
    // bottom edge must give the opposite code, and each vertex must agree with the ring it sits
    // on.
    const std::vector<EndCase> cases = {
        {"top edge", topEdge_, S_OK, topCode_},
        {"bottom edge", bottomEdge_, S_OK, bottomCode_},
        {"top vertex", vertices[0], S_OK, topCode_},
        {"bottom vertex", vertices[1], S_OK, bottomCode_},
    };
    auto face = doc_->AddSelection({wall_});
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto end = doc_->AddSelection({c.entity});
        int code = 0;
        EXPECT_EQ(JMGetCylinderEndFromProxies(static_cast<IJTopoProxy*>(face.Get()),
                                              static_cast<IJTopoProxy*>(end.Get()), &code),
                  c.status);
        if (c.status == S_OK) {
            EXPECT_EQ(code, c.end);
        }
    }
    // Through the feature: the thread from the bottom vertex starts at the
    // block's top whatever input 4 says.
    auto data = M10();
    // Inputs 4 and 5 contradict each other on purpose: the code says top and the vertex lies on
    // the bottom ring. The origin at z 0.02 shows that the vertex won.
    doc_->Recompute(Thread(data.Get(), {{wall_}, {double(topCode_)}, {vertices[1]}}).Get());
    ASSERT_EQ(LastPosting().featureError, 0);
    HoleAttributeInfo infos[2];
    int count = 0;
    ASSERT_EQ(QXGetHoleInfoEx(wall_, &count, infos), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(infos[0].endFlag, bottomCode_ == kCylinderEndStart ? 1 : 0);
    EXPECT_NEAR(infos[0].origin.z, 0.02, 1e-9);
}

// An edge along the boss's axis marks neither end: the way across it from
// the face runs square to the axis, so the end cannot be decided (361).
TEST_F(ThreadFeatureTest, AnEdgeAlongTheAxisMarksNoEnd) {
    // Lines along the axis imprinted on the wall (one may fall on its seam).
    for (double side : {1.0, -1.0}) {
        GM_LINE_sf_t sf{};
        // The two lines stand on opposite sides of the boss, at x 0.045 and 0.035. If one
        // coincides with the wall's seam, the other still leaves a straight edge to test with.
        sf.basis_set.location = GM_vector_t{{0.04 + side * kBossRadius, 0.025, 0.02}};
        sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
        GM_tag_t line = 0;
        ASSERT_EQ(GM_LINE_create(&sf, &line), GM_ERR_OK);
        int n = 0;
        GM_tag_t* made = nullptr;
        // The line starts at the block's top and its parameter measures distance, so the interval
        // from 0 to 0.015 covers the wall from ring to ring.
        ASSERT_EQ(GM_BODY_imprint_curve(Body(), line, GM_interval_t{{0.0, kBossHeight}}, &n, &made), GM_ERR_OK);
        GM_MEMORY_free(made);
    }
    std::vector<int> edges;
    for (int e : ThreadFaceEdges(wall_))
        if (CurveClassOf(e) == GM_CLASS_line) edges.push_back(e);
    ASSERT_FALSE(edges.empty());
    auto face = doc_->AddSelection({wall_});
    auto along = doc_->AddSelection({edges[0]});
    int code = 0;
    // The same edge is tried in two ways. The helper called directly returns E_UNEXPECTED, while
    // the feature turns this into its own error code and posts E_FAIL.
    EXPECT_EQ(JMGetCylinderEndFromProxies(static_cast<IJTopoProxy*>(face.Get()),
                                          static_cast<IJTopoProxy*>(along.Get()), &code),
              E_UNEXPECTED);
    auto data = M10();
    // Taken after the imprint, so the added edges belong to the starting state and only the effect
    // of the thread is compared.
    const PartState before = State();
    doc_->Recompute(Thread(data.Get(), {{wall_}, {double(topCode_)}, {edges[0]}}).Get());
    EXPECT_EQ(LastPosting().featureError, kThreadErrorEndEntity);
    EXPECT_EQ(LastPosting().statusOut, E_FAIL);
    ExpectUnchanged(before);
}

// The feature is put together by hand because Thread selects faces by tag, and a tag need not
// survive a regeneration. Here the face is given as a stored path, which has to lead to the wall
// again after the boss is rebuilt.
TEST_F(ThreadFeatureTest, AfterTheBossGrowsTheThreadFollowsItsFace) {
    auto data = M10();
    auto pathBefore = EntityPathBytes(wall_, Body(), doc_->Domain());
    ASSERT_FALSE(pathBefore.empty());
    auto face = doc_->AddSelection({});
    face->SetPath(pathBefore);
    auto thread = doc_->AddFeature("Thread", 1, 3);
    auto args = std::make_unique<ArgTable>(11);
    args->Set(0, static_cast<IJBodyFeature*>(thread.Get()), IJBodyFeature::iid);
    auto owner = doc_->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    args->Set(2, static_cast<IJHoleData*>(data.Get()), IJHoleData::iid);
    args->List(3, {{static_cast<IJTopoProxy*>(face.Get()), IJTopoProxy::iid, 0}});
    auto code = doc_->AddValue(topCode_);
    args->List(4, {{static_cast<IJValue*>(code.Get()), IJValue::iid, 0}});
    thread->SetRecompute("JMThreadFunction", std::move(args));
    ASSERT_EQ(doc_->Recompute(thread.Get()).featureError, 0);
    // A second path, taken once the thread has named the face. It is resolved on the regenerated
    // body below, to show that references made after the thread also survive the change.
    const std::vector<std::uint8_t> threadedPath = EntityPathBytes(wall_, Body(), doc_->Domain());
    ASSERT_FALSE(threadedPath.empty());

    // The boss grows to 20 mm; the part regenerates from the boss on.
    boss_->Inputs()->ValueAt(6)->SetValue(0.02);
    // The regeneration starts at the boss, and the thread is then recomputed as a step of its own
    // on the taller wall.
    ASSERT_EQ(doc_->Regenerate(boss_.Get()).featureError, 0);
    EXPECT_NEAR(BodyVolume(Body()), kThreadBlockVolume + kPi * kBossRadius * kBossRadius * 0.02,
                kThreadVolumeTolerance);
    ASSERT_EQ(doc_->Recompute(thread.Get()).featureError, 0);
    // The rebuilt wall may have another tag, so the old ones must not be used from here on.
    Locate();
    const std::vector<int> found = ResolveStoredPath(threadedPath, Body());
    EXPECT_EQ(found, std::vector<int>{wall_});
    HoleDataValues values;
    HoleAttributeInfo infos[2];
    infos[0].values = &values;
    int count = 0;
    ASSERT_EQ(QXGetHoleInfoEx(wall_, &count, infos), 0);
    // One attribute, not two: recomputing must not leave the thread of the shorter boss beside the
    // new one. The depth follows the face to 20 mm and the origin moves to 0.02 + 0.02 = 0.04.
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(values.holeDepth, 0.02, 1e-9);
    EXPECT_NEAR(infos[0].origin.z, 0.04, 1e-9);
    EXPECT_EQ(ThreadBodyFaces(Body()).size(), 8u);
}

// ---- taper pipe threads ---------------------------------------------------------------------

// The boss's faces whose surface is of the class.
std::vector<int> ThreadFacesOnSurface(int body, int cls) {
    std::vector<int> out;
    // Goes through the faces of the whole body, the block's included, in the kernel's order. Two
    // results are therefore equal only if the same tags come in the same order.
    for (int f : ThreadBodyFaces(body))
        if (SurfaceClassOf(f) == cls) out.push_back(f);
    return out;
}

// The names of the face that the feature gave it.
int ThreadNamesOfFeature(int face, int featureId) {
    int ids[16] = {0};
    int count = 0;
    NmAskFeatureIds(face, ids, 16, 0, nullptr, &count);
    int mine = 0;
    // The second bound protects the 16-entry buffer in case the reported count is larger than
    // that.
    for (int i = 0; i < count && i < 16; ++i) mine += ids[i] == featureId ? 1 : 0;
    return mine;
}

// A 1:16 taper on the diameter: the half angle of the cone.
const double kPipeTaper = std::atan(1.0 / 32.0);

TEST_F(ThreadFeatureTest, TaperPipeThreadDraftsTheBossIntoACone) {
    for (int version : {3, 2}) {
        SCOPED_TRACE(version);
        // Each version needs an untouched cylinder, and the previous pass has turned part of the
        // wall into a cone. Hence a whole new document, with wall_ and topCode_ found again.
        SetUp();
        auto data = M10(12);
        data->values.thread.thread.kind = kThreadKindTaperPipe;
        data->values.thread.taperAngle = kPipeTaper;
        auto thread = Thread(data.Get(), {{wall_}, {double(topCode_)}, {}}, version);
        // Taken before the recompute, to compare the planar faces' tags afterwards.
        const std::vector<int> blockFaces = ThreadFacesOnSurface(Body(), GM_CLASS_plane);
        doc_->Recompute(thread.Get());
        const FsPosting& p = LastPosting();
        ASSERT_EQ(p.statusOut, S_OK) << "feature error " << p.featureError;
        EXPECT_EQ(p.featureError, 0);
        EXPECT_TRUE(KernelBodyValid(Body()));
        // The top 12 mm of the boss is a frustum from r 5 at z 23 to
        // r 5 - 12/32 at the top; the 3 mm below stay a cylinder.
        const double top = kBossRadius - 0.012 / 32.0;
        // Volume of a frustum, pi * h / 3 * (R² + R * r + r²), with h 12 mm, R 5 mm and r 5 -
        // 12/32 = 4.625 mm.
        const double frustum = kPi * 0.012 / 3.0 * (kBossRadius * kBossRadius + kBossRadius * top + top * top);
        const double boss = kPi * kBossRadius * kBossRadius * 0.003 + frustum;
        EXPECT_NEAR(BodyVolume(Body()), kThreadBlockVolume + boss, kThreadVolumeTolerance);
        // The eight faces from before plus one, because the wall is split into a cone above and a
        // cylinder below.
        EXPECT_EQ(ThreadBodyFaces(Body()).size(), 9u);
        // The planar faces keep their tags; the wall's lower stretch stays.
        EXPECT_EQ(ThreadFacesOnSurface(Body(), GM_CLASS_plane), blockFaces);
        ASSERT_EQ(ThreadFacesOnSurface(Body(), GM_CLASS_cyl).size(), 1u);
        const std::vector<int> cones = ThreadFacesOnSurface(Body(), GM_CLASS_cone);
        ASSERT_EQ(cones.size(), 1u);
        const int cone = cones[0];
        GM_tag_t surface = 0;
        GM_CONE_sf_t sf{};
        ASSERT_EQ(GM_FACE_ask_surf(cone, &surface), GM_ERR_OK);
        ASSERT_EQ(GM_CONE_ask(surface, &sf), GM_ERR_OK);
        // The sign of the half angle depends on which way the cone's axis runs, so only its size
        // is compared.
        EXPECT_NEAR(std::fabs(std::atan2(sf.sin_half_angle, sf.cos_half_angle)), kPipeTaper, 1e-9);
        // Its radius over the face: 5 mm at z 23, 4.625 mm at the top.
        GM_uvbox_t box{};
        ASSERT_EQ(GM_FACE_find_uvbox(cone, &box), GM_ERR_OK);
        // The second surface parameter runs along the cone's slope, which is why the radius grows
        // with the sine of the half angle. Its two limits may come in either order relative to top
        // and bottom, so the smaller and larger radius are compared instead.
        const double r0 = sf.radius + box.param[1] * sf.sin_half_angle;
        const double r1 = sf.radius + box.param[3] * sf.sin_half_angle;
        EXPECT_NEAR(std::min(r0, r1), top, 1e-9);
        EXPECT_NEAR(std::max(r0, r1), kBossRadius, 1e-9);

        // The attribute is on the cone, with its axial length as depth.
        HoleDataValues values;
        HoleAttributeInfo infos[2];
        infos[0].values = &values;
        int count = 0;
        ASSERT_EQ(QXGetHoleInfoEx(cone, &count, infos), 0);
        ASSERT_EQ(count, 1);
        ASSERT_EQ(infos[0].count1, 1);
        EXPECT_EQ(infos[0].faces1[0], cone);
        EXPECT_NEAR(infos[0].origin.z, kBossTop, 1e-9);
        // The depth is 12 mm and not the boss's 15, since the attribute sits on the cone and the
        // cone covers just the threaded stretch.
        EXPECT_NEAR(values.holeDepth, 0.012, 1e-9);
        EXPECT_NEAR(data->values.holeDepth, 0.012, 1e-9);
        // From version 3 the cone has one name of the thread, its role name;
        // before, it is named as modified.
        EXPECT_EQ(ThreadNamesOfFeature(cone, thread->NamingId()), 1);
        // The path must lead to the cone alone, and not also to the cylinder left over from the
        // same wall.
        const std::vector<std::uint8_t> path = EntityPathBytes(cone, Body(), doc_->Domain());
        EXPECT_EQ(ResolveStoredPath(path, Body()), std::vector<int>{cone});
    }
}

// Tapers that cannot be made, and a face that is no cylinder: each posts
// its failure and leaves the part as it was.
TEST_F(ThreadFeatureTest, TaperPipeThreadsThatCannotBeMadeChangeNothing) {
    struct TaperCase {
        const char* what;
        double angle;
        bool planarFace;
        int featureError;
    };
    // At 40 degrees the radius shrinks by 0.839 mm for each millimetre of height, so 5 mm are used
    // up after about 6 mm, well short of the 12 mm thread. The planar face row has a good taper,
    // so its refusal comes from the face alone.
    const std::vector<TaperCase> cases = {
        {"no taper", 0.0, false, kThreadErrorTaper},
        {"negative taper", -kPipeTaper, false, kThreadErrorTaper},
        {"taper not a number", kNaN, false, kThreadErrorTaper},
        {"taper of a right angle", kPi / 2, false, kThreadErrorTaper},
        {"taper closing the boss before the thread ends", 40 * kDeg, false, kThreadErrorTaper},
        {"a planar face", kPipeTaper, true, kThreadErrorFace},
        {"full length: the plane at the start leaves the face on its far side", kPipeTaper, false, kThreadErrorTaper},
    };
    int planar = 0;
    for (int f : ThreadFacesOnSurface(Body(), GM_CLASS_plane))
        if (!planar) planar = f;
    for (const TaperCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = M10(12);
        data->values.thread.thread.kind = kThreadKindTaperPipe;
        data->values.thread.taperAngle = c.angle;
        // The flag is derived from the beginning of the row's description. Rewording that text
        // would silently turn the row into an ordinary thread that succeeds.
        data->values.thread.fullLength = std::string(c.what).rfind("full length", 0) == 0 ? 1 : 0;
        const PartState before = State();
        doc_->Recompute(Thread(data.Get(), {{c.planarFace ? planar : wall_}, {double(topCode_)}, {}}).Get());
        EXPECT_EQ(LastPosting().statusOut, E_FAIL);
        EXPECT_EQ(LastPosting().featureError, c.featureError);
        ExpectUnchanged(before);
        // Looked for separately because a cone left on the body would mean the draft had been made
        // and not rolled back.
        EXPECT_TRUE(ThreadFacesOnSurface(Body(), GM_CLASS_cone).empty());
    }
}

// ---- the update function --------------------------------------------------------------------

TEST_F(ThreadFeatureTest, TheUpdateCopiesLengthAndTaperAngleInTableUnits) {
    struct UpdateCase {
        const char* what;
        int count;
        int unitSystem;
        int kind;
        int fullLength;
        bool withLength, withAngle, modified;
        HRESULT result;
        double length, taperAngle;
    };
    // This is the half angle of a 1:16 taper on the diameter, atan(1/32), written in degrees and
    // converted to radians.
    const double kAngle = 1.7899 * kDeg;
    // An expected length of 2.0 is the value the data object starts with, so it means nothing was
    // written. The input is 0.012 m, which becomes 12 in millimetres and about 0.4724 in inches.
    // The first row also passes an angle, but the thread is a standard one and its taper angle has
    // to stay 0.
    const std::vector<UpdateCase> cases = {
        {"metric length", 5, kThreadUnitMetric, kThreadKindStandard, 0, true, true, true, S_OK, 12.0, 0.0},
        {"inch length", 5, kThreadUnitInch, kThreadKindStandard, 0, true, false, true, S_OK, 1.0 / 0.0254 * 0.012, 0.0},
        {"taper angle", 5, kThreadUnitMetric, kThreadKindTaperPipe, 0, false, true, true, S_OK, 2.0, kAngle},
        {"full length keeps the data", 5, kThreadUnitMetric, kThreadKindStandard, 1, true, false, true, S_OK, 2.0, 0.0},
        {"nothing modified", 5, kThreadUnitMetric, kThreadKindStandard, 0, true, true, false, S_OK, 2.0, 0.0},
        {"four inputs", 4, kThreadUnitMetric, kThreadKindStandard, 0, true, true, true, E_INVALIDARG, 2.0, 0.0},
    };
    for (const UpdateCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto data = ComMake<HostHoleData>();
        data->values.unitSystem = c.unitSystem;
        data->values.thread.thread.kind = c.kind;
        data->values.thread.fullLength = c.fullLength;
        ArgTable args(c.count);
        // One flag word serves the hole data and both values, so the unmodified row has no changed
        // input anywhere. That row succeeds without writing.
        const std::uint32_t flags = c.modified ? AssocArgModified : 0;
        args.Set(0, static_cast<IJHoleData*>(data.Get()), IJHoleData::iid, flags);
        if (c.withLength) args.Value(1, 0.012, flags);
        if (c.withAngle) args.Value(2, kAngle, flags);
        auto output = ComMake<HostOutput>();
        EXPECT_EQ(args.Call("JMThreadParamsToHoleDataUpdateFunc", output.Get()), c.result);
        EXPECT_NEAR(data->values.thread.length, c.length, 1e-12);
        // Compared exactly, since the angle is copied in radians without conversion. The length
        // goes through a unit conversion and gets a tolerance.
        EXPECT_EQ(data->values.thread.taperAngle, c.taperAngle);
    }
    // Without hole data the update fails rather than passing for done.
    ArgTable empty(5);
    empty.Value(1, 0.012, AssocArgModified);
    auto output = ComMake<HostOutput>();
    EXPECT_EQ(empty.Call("JMThreadParamsToHoleDataUpdateFunc", output.Get()), E_FAIL);
}

}  // namespace
