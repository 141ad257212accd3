// From-to extrusions driven as a host drives them: limits given as reference
// planes, faces of the part, faces of construction bodies and construction
// bodies; results checked on the kernel bodies.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <entlist/taglist.h>
#include <namingsvc/namingsvc.h>
#include <featutil/featutil.h>
#include <featsvc/fs_extrude.h>

#include "extrude/FromTo.h"
#include "body_checks.h"
#include "frame/TokenAttributes.h"
#include "tarnbrook/moniker_table.h"

using namespace tbhost;

namespace {

// What the limit faces carried when the part services swept between them:
// per face the tagged entity and the token of its moniker-table attribute.
struct FromToLimitToken {
    int face, tagged, token;
};
struct FromToSweepLimits {
    std::vector<FromToLimitToken> from, to;
};

FromToSweepLimits& FromToSeenLimits() {
    static FromToSweepLimits seen;
    return seen;
}

void FromToReadLimit(const int* limit, std::vector<FromToLimitToken>& out) {
    out.clear();
    if (!limit || !*limit) return;
    std::vector<int> faces;
    if (pf::BodyAskFaces(*limit, faces)) return;
    for (int f : faces) {
        int token = 0, tagged = 0;
        if (JMAttributeHasTokenAttribute(f, &token, &tagged) == 0) out.push_back({f, tagged, token});
        else out.push_back({f, 0, 0});
    }
}

}  // namespace

// Stands in front of the part services' sweep between two limits (the test
// program exports it, so the library's calls land here first) and reads the
// limit faces' tokens before the sweep.
extern "C" int FsExtrudeFromTo(int* targetBody, int* profileBody, const ExtentProfileFrame* frame, int* fromLimit,
                               int* toLimit, const tagGUnitVector* normal, int profileSide, int isProtrusion,
                               IUnknown* domain, int featureId, int* featureError, int flag,
                               FsExtrudeCallback callback, void* context) {
    using Sweep = int (*)(int*, int*, const ExtentProfileFrame*, int*, int*, const tagGUnitVector*, int, int,
                          IUnknown*, int, int*, int, FsExtrudeCallback, void*);
    static const Sweep real = reinterpret_cast<Sweep>(dlsym(RTLD_NEXT, "FsExtrudeFromTo"));
    FromToReadLimit(fromLimit, FromToSeenLimits().from);
    FromToReadLimit(toLimit, FromToSeenLimits().to);
    return real ? real(targetBody, profileBody, frame, fromLimit, toLimit, normal, profileSide, isProtrusion, domain,
                       featureId, featureError, flag, callback, context)
                : GM_ERR_bad_argument;
}

namespace {

HostPlaneRecord FromToPlane(tagGPosition origin, tagGVector normal = {0, 0, 1}) {
    const double l = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    tagGVector x{1, 0, 0};
    if (std::fabs(normal.x) > 0.9 * l) x = {0, 1, 0};
    return MakePlaneRecord(origin, normal, x);
}

// One limit input of a from-to feature.
struct Limit {
    enum Kind { None, RefPlane, PartFace, OtherFace, OtherBody } kind = None;
    HostPlaneRecord plane{};
    double z = 0.0;      // PartFace: the planar face of the part at this height
    int entity = 0;      // OtherFace, OtherBody
    double offset = 0.0;
    int sideCode = 0;    // 0: not given
};
Limit PlaneAt(double z) { return {Limit::RefPlane, FromToPlane({0, 0, z}), 0, 0}; }
Limit TiltedPlane(tagGPosition o, tagGVector n) { return {Limit::RefPlane, FromToPlane(o, n), 0, 0}; }
Limit PartFaceAt(double z) { return {Limit::PartFace, {}, z, 0}; }
Limit Offset(Limit l, double offset, int sideCode = 0) {
    l.offset = offset;
    l.sideCode = sideCode;
    return l;
}

// A moniker table as the host gives a feature.
ComPtr<IUnknown> NewMonikerTable() {
    ComPtr<IClassFactory> factory;
    EXPECT_EQ(DllGetClassObject(CLSID_JMonikerTable, IID_IClassFactory, factory.AsOut()), S_OK);
    ComPtr<IUnknown> t;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, t.AsOut()), S_OK);
    return t;
}

class FromTo : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }

    ComPtr<HostProfile> Rectangle(double x0, double y0, double w, double h, double z) {
        auto p = doc_->AddProfile(FromToPlane({0, 0, z}));
        p->Line({x0, y0, z}, {x0 + w, y0, z});
        p->Line({x0 + w, y0, z}, {x0 + w, y0 + h, z});
        p->Line({x0 + w, y0 + h, z}, {x0, y0 + h, z});
        p->Line({x0, y0 + h, z}, {x0, y0, z});
        return p;
    }

    int Body() const { return doc_->Part()->Body(); }

    // The planar face of the part at height z.
    int FaceAt(double z) {
        int n = 0;
        int* faces = nullptr;
        GM_BODY_ask_faces(Body(), &n, &faces);
        int found = 0;
        for (int i = 0; i < n && !found; ++i) {
            GM_box_t b{};
            GM_TOPOL_find_box(faces[i], &b);
            if (std::fabs(b.coord[2] - z) < 1e-9 && std::fabs(b.coord[5] - z) < 1e-9) found = faces[i];
        }
        GM_MEMORY_free(faces);
        return found;
    }

    void SetLimit(HostFeature* f, bool from, const Limit& l) {
        ArgTable* in = f->Inputs();
        switch (l.kind) {
        case Limit::RefPlane: {
            auto p = doc_->AddRefPlane(l.plane);
            planes_[from ? 0 : 1] = p;
            in->Set(from ? 9 : 10, static_cast<IJRefPlane*>(p.Get()), IJRefPlane::iid);
            break;
        }
        case Limit::PartFace:
        case Limit::OtherFace: {
            const int face = l.kind == Limit::PartFace ? FaceAt(l.z) : l.entity;
            auto s = doc_->AddSelection({face});
            in->Set(from ? 7 : 8, static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid);
            break;
        }
        case Limit::OtherBody: {
            auto owner = doc_->AddBodyOwner();
            owner->SetBodies(HostBodiesOwn, {l.entity});
            in->Set(from ? 7 : 8, static_cast<IJConstructionBody*>(owner.Get()), IJConstructionBody::iid);
            break;
        }
        case Limit::None: break;
        }
        if (l.offset != 0.0 || l.sideCode) {
            auto v = doc_->AddValue(l.offset);
            auto c = doc_->AddValue(l.sideCode);
            std::vector<ArgTable::Ref> refs{{static_cast<IJValue*>(v.Get()), IJValue::iid, 0}};
            if (l.sideCode) refs.push_back({static_cast<IJValue*>(c.Get()), IJValue::iid, 0});
            in->List(from ? 15 : 16, refs);
        }
    }

    ComPtr<HostFeature> Feature(const char* function, bool withTarget, ComPtr<HostProfile> profile, const Limit& from,
                                const Limit& to, int type = 3, int version = 13) {
        auto f = doc_->AddFeature(function, type, version);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (withTarget) {
            auto target = doc_->AddPartTarget();
            args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        }
        args->List(2, {{static_cast<IJProfile*>(profile.Get()), IJProfile::iid, 0}});
        args->Value(3, 15);
        args->Value(4, 2);
        f->SetRecompute(function, std::move(args));
        SetLimit(f.Get(), true, from);
        SetLimit(f.Get(), false, to);
        return f;
    }

    // The 40 x 30 x 10 block.
    void Block() {
        auto f = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(Rectangle(0, 0, 40, 30, 0).Get()), IJProfile::iid, 0}});
        args->Value(3, 13);
        args->Value(4, 2);
        args->Value(6, 10.0);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        ASSERT_NEAR(BodyVolume(Body()), 12000.0, 1e-6);
    }

    // A construction sheet (a rectangle at height z, normal +z) and a
    // construction block, in the document's partition.
    int Sheet(double x0, double y0, double w, double h, double z) {
        int s = 0;
        EXPECT_EQ(GM_TEST_make_sheet(w, h, 0.0, &s), 0);
        EXPECT_EQ(pf::BodyTranslate(s, {x0, y0, z}), 0);
        return s;
    }
    int Solid(double x0, double y0, double z0, double w, double h, double d) {
        int b = 0;
        EXPECT_EQ(GM_TEST_make_block(w, h, d, &b), 0);
        EXPECT_EQ(pf::BodyTranslate(b, {x0, y0, z0}), 0);
        return b;
    }
    int FirstFace(int body) {
        int n = 0;
        int* faces = nullptr;
        GM_BODY_ask_faces(body, &n, &faces);
        int f = n ? faces[0] : 0;
        GM_MEMORY_free(faces);
        return f;
    }

    ComPtr<HostDocument> doc_;
    ComPtr<HostRefPlane> planes_[2];  // the last reference planes given as from and to limits
};

struct PairCase {
    const char* name;
    const char* function;
    Limit from, to;
    double volume;
    int faces;
    int featureError;
};

TEST_F(FromTo, LimitPairsOnABlock) {
    const PairCase cases[] = {
        {"parallel planes", "JMCutoutFunction", PlaneAt(12), PlaneAt(4), 11400, 11, 0},
        {"planes not parallel", "JMCutoutFunction", PlaneAt(12), TiltedPlane({0, 0, 4}, {0.1, 0, 1}), 11300, 11, 0},
        {"plane to the bottom face", "JMCutoutFunction", PlaneAt(12), PartFaceAt(0), 11000, 10, 0},
        {"top face to a plane", "JMCutoutFunction", PartFaceAt(10), PlaneAt(4), 11400, 11, 0},
        {"top face to bottom face", "JMCutoutFunction", PartFaceAt(10), PartFaceAt(0), 11000, 10, 0},
        {"boss from the top face to a plane", "JMProtrusionFunction", PartFaceAt(10), PlaneAt(25), 13500, 11, 0},
        {"offset side code 1 moves the to plane down", "JMCutoutFunction", PlaneAt(12), Offset(PlaneAt(4), 1.0, 1),
         11300, 11, 0},
        {"offset moves the to plane up", "JMCutoutFunction", PlaneAt(12), Offset(PlaneAt(4), 1.0), 11500, 11, 0},
        // The face becomes a limit sheet that is not moved; the hole goes
        // through, so its four walls are the only faces the feature leaves.
        // They are named after the profile's edges: no warning.
        {"a tiny offset on a face limit", "JMCutoutFunction", PlaneAt(12), Offset(PartFaceAt(0), 5e-9), 11000, 10,
         0},
        {"an offset on a face limit", "JMCutoutFunction", PartFaceAt(10), Offset(PartFaceAt(0), 2.0, 1), 11200,
         11, 0},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Block();
        const bool boss = std::string(c.function) == "JMProtrusionFunction";
        auto f = Feature(c.function, true, Rectangle(5, 5, 10, 10, 10), c.from, c.to, boss ? 1 : 3);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.featureError, c.featureError);
        ASSERT_EQ(r.status, S_OK);
        EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), c.faces);
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
    }
}

// From a plane to a face of the part: older versions limit the long tool by
// a face-limited boolean with its cap towards the face, newer ones cut it at
// the face and keep the piece at the from plane. Both give the same part,
// and no piece of the tool is left behind in the partition.
TEST_F(FromTo, PlaneToFaceOfOldAndNewVersions) {
    const struct {
        const char* name;
        const char* function;
        int type, version;
        Limit from, to;
        double volume;
        int faces;
    } rows[] = {
        {"cutout version 4 (face-limited)", "JMCutoutFunction", 3, 4, PlaneAt(12), PartFaceAt(0), 11000, 10},
        {"cutout version 5 (cut at the face)", "JMCutoutFunction", 3, 5, PlaneAt(12), PartFaceAt(0), 11000, 10},
        {"protrusion version 4 (cut at the face)", "JMProtrusionFunction", 1, 4, PlaneAt(25), PartFaceAt(10), 13500,
         11},
        {"protrusion version 3 (face-limited)", "JMProtrusionFunction", 1, 3, PlaneAt(25), PartFaceAt(10), 13500, 11},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Block();
        int bodiesBefore = 0;
        {
            int partition = 0, n = 0;
            int* bodies = nullptr;
            ASSERT_EQ(GM_ENTITY_ask_partition(Body(), &partition), 0);
            ASSERT_EQ(GM_PARTITION_ask_bodies(partition, &n, &bodies), 0);
            GM_MEMORY_free(bodies);
            bodiesBefore = n;
        }
        auto f = Feature(row.function, true, Rectangle(5, 5, 10, 10, 10), row.from, row.to, row.type, row.version);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(BodyVolume(Body()), row.volume, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), row.faces);
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
        int partition = 0, n = 0;
        int* bodies = nullptr;
        ASSERT_EQ(GM_ENTITY_ask_partition(Body(), &partition), 0);
        ASSERT_EQ(GM_PARTITION_ask_bodies(partition, &n, &bodies), 0);
        GM_MEMORY_free(bodies);
        EXPECT_EQ(n, bodiesBefore);
    }
}

// The both-sides builder serves only sheet-metal cutouts through all: a
// protrusion, a finite extent, a part without sheet-metal data and a zero
// option are refused with the mapping of 3, and nothing is made.
TEST_F(FromTo, BothSidesBuilderRefusesWhatIsNoSheetMetalCutThroughAll) {
    const struct {
        const char* name;
        bool sheetMetalPart;
        int isProtrusion, extentCode, option;
    } rows[] = {
        {"a protrusion", true, 1, 16, 1},
        {"a finite extent", true, 0, 13, 1},
        {"a part without sheet-metal data", false, 0, 16, 1},
        {"a zero option", true, 0, 16, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Block();
        if (row.sheetMetalPart) {
            FuSheetMetalBodyData data{1, 2.0, 1.0, 0.44};
            ASSERT_EQ(FuSetSheetMetalBodyData(Body(), &data), GM_ERR_OK);
        }
        int target = Body(), profile = Sheet(5, 5, 10, 10, 10);
        const int faces = BodyFaceCount(target);
        tagGUnitVector normal{0, 0, 1};
        ExtentProfileFrame frame{};
        int mark = 0;
        const int r = QX_infinite_linear_both_sides(&target, &profile, &normal, &frame, 6, 1, row.extentCode,
                                                    row.isProtrusion, row.option, nullptr, nullptr, 0, &mark, 13);
        EXPECT_EQ(r, pf::FeatureErrorFromKernelError(3));
        EXPECT_EQ(target, Body());
        EXPECT_NEAR(BodyVolume(target), 12000.0, 1e-6);
        EXPECT_EQ(BodyFaceCount(target), faces);
        EXPECT_EQ(BodyFaceCount(profile), 1);
    }
}

TEST_F(FromTo, ConstructionLimits) {
    struct Case {
        const char* name;
        int which;  // 0 faces of two sheets, 1 two faces of one sheet body, 2 solid bodies
        double volume;
        int faces;
    };
    const Case cases[] = {
        {"faces of two sheet bodies", 0, 11400, 11},
        {"two faces of one sheet body", 1, 11400, 11},
        {"solid construction bodies", 2, 11400, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Block();
        Limit from, to;
        if (c.which == 0) {
            from = {Limit::OtherFace, {}, 0, FirstFace(Sheet(-5, -5, 50, 40, 12))};
            to = {Limit::OtherFace, {}, 0, FirstFace(Sheet(-5, -5, 50, 40, 4))};
        } else if (c.which == 1) {
            // One sheet body holding the faces at z = 12 and z = 4: the
            // boundary of a block without one of its side faces.
            int block = Solid(-5, -5, 4, 50, 40, 8);
            std::vector<int> kept;
            {
                int n = 0;
                int* all = nullptr;
                GM_BODY_ask_faces(block, &n, &all);
                for (int i = 0; i < n; ++i) {
                    GM_box_t b{};
                    GM_TOPOL_find_box(all[i], &b);
                    if (!(std::fabs(b.coord[0] + 5) < 1e-9 && std::fabs(b.coord[3] + 5) < 1e-9))
                        kept.push_back(all[i]);
                }
                GM_MEMORY_free(all);
            }
            int sheet = 0;
            ASSERT_EQ(GM_FACE_make_sheet_body(static_cast<int>(kept.size()), kept.data(), &sheet), 0);
            ASSERT_EQ(BodyFaceCount(sheet), 5);
            int own[2] = {0, 0};
            int n = 0;
            int* all = nullptr;
            GM_BODY_ask_faces(sheet, &n, &all);
            for (int i = 0; i < n; ++i) {
                GM_box_t b{};
                GM_TOPOL_find_box(all[i], &b);
                if (std::fabs(b.coord[5] - b.coord[2]) < 1e-9) own[b.coord[2] > 8 ? 0 : 1] = all[i];
            }
            GM_MEMORY_free(all);
            from = {Limit::OtherFace, {}, 0, own[0]};
            to = {Limit::OtherFace, {}, 0, own[1]};
        } else {
            from = {Limit::OtherBody, {}, 0, Solid(-5, -5, 12, 50, 40, 3)};
            to = {Limit::OtherBody, {}, 0, Solid(-5, -5, 1, 50, 40, 3)};
        }
        auto f = Feature("JMCutoutFunction", true, Rectangle(5, 5, 10, 10, 10), from, to);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), c.faces);
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
    }
}

// A bevel of the block's top far edge: the open line from (30, 0, 10) to
// (40, 0, 5) drawn in the plane y = 0, the corner side taken, cut between
// two limits across the block's depth. Each cut removes the corner's
// triangle (0.5 x 10 x 5 = 25) times the length of the block's depth the
// limits bound: between the planes y = -1 and y = 31 all 30 of it (11,250).
// Between two solid construction slabs the room runs from the near face of
// one to the near face of the other; limits that bound no room, that miss
// the sweep, that leave it a way round them (a slab narrower than the
// block's section) or whose room misses the block are refused with the
// block exactly as it was.
struct OpenBevelCase {
    const char* name;
    double fromY, fromDepth, toY, toDepth;  // the slabs' y ranges
    double x0, width;                        // the slabs' x range
    double volume;                           // 0: refused
    int faces;
    int featureError;
};

class OpenBevel : public FromTo {
protected:
    static constexpr double kTriangle = 25.0;

    RecomputeResult Cut(const Limit& from, const Limit& to) {
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0}));
        p->Line({30, 0, 10}, {40, 0, 5});
        auto f = Feature("JMCutoutFunction", true, p, from, to);
        f->Inputs()->Value(5, 2);
        return doc_->Recompute(f.Get());
    }
    Limit Slab(double y, double depth, double x0 = -5, double width = 50) {
        return {Limit::OtherBody, {}, 0, Solid(x0, y, -5, width, depth, 20)};
    }
    // The refusal leaves the block's body, volume and faces as they were.
    void ExpectRefused(const RecomputeResult& r, int body, const std::vector<int>& facesBefore, int featureError) {
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        if (featureError) EXPECT_EQ(r.featureError, featureError);
        else EXPECT_NE(r.featureError, 0);
        EXPECT_EQ(Body(), body);
        EXPECT_NEAR(BodyVolume(Body()), 12000.0, 1e-6);
        std::vector<int> facesAfter;
        ASSERT_EQ(pf::BodyAskFaces(Body(), facesAfter), 0);
        EXPECT_EQ(facesAfter, facesBefore);
    }
};

TEST_F(OpenBevel, BetweenPlanesAndBetweenSolidBodies) {
    {
        SCOPED_TRACE("between the planes y = -1 and y = 31");
        Block();
        auto plane = [](double y) {
            return Limit{Limit::RefPlane, MakePlaneRecord(tagGPosition{0, y, 0}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0})};
        };
        RecomputeResult r = Cut(plane(-1), plane(31));
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), 12000.0 - kTriangle * 30, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), 7);
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
    }
    const OpenBevelCase cases[] = {
        {"beyond the block", -6, 5, 31, 5, -5, 50, 12000 - kTriangle * 30, 7, 0},
        {"beyond the block, from and to the other way", 31, 5, -6, 5, -5, 50, 12000 - kTriangle * 30, 7, 0},
        {"inside the block's depth", 9, 5, 19, 5, -5, 50, 12000 - kTriangle * 5, 9, 0},
        {"one inside, one beyond", -6, 5, 19, 5, -5, 50, 12000 - kTriangle * 19, 8, 0},
        {"touching the block's faces", -5, 5, 30, 5, -5, 50, 12000 - kTriangle * 30, 7, 0},
        {"outer faces coincident with the block's", 0, 5, 25, 5, -5, 50, 12000 - kTriangle * 20, 9, 0},
        {"limits that meet: no room between", 9, 5, 14, 5, -5, 50, 0, 0, 0},
        {"both beyond the back: the room misses the block", 31, 5, 40, 5, -5, 50, 0, 0, 206},
        {"slabs beside the block: the sweep misses them", -6, 5, 31, 5, 100, 10, 0, 0, 0},
        {"slabs narrower than the corner: a way round", -6, 5, 31, 5, 35, 20, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Block();
        const int body = Body();
        std::vector<int> facesBefore;
        ASSERT_EQ(pf::BodyAskFaces(body, facesBefore), 0);
        RecomputeResult r = Cut(Slab(c.fromY, c.fromDepth, c.x0, c.width), Slab(c.toY, c.toDepth, c.x0, c.width));
        if (c.volume == 0) {
            ExpectRefused(r, body, facesBefore, c.featureError);
            continue;
        }
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), c.faces);
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
        GM_box_t box{};
        ASSERT_EQ(GM_TOPOL_find_box(Body(), &box), 0);
        const double high[3] = {40, 30, 10};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(box.coord[k], 0.0, 1e-6) << k;
            EXPECT_NEAR(box.coord[3 + k], high[k], 1e-6) << k;
        }
    }
}

// Slabs placed at random along the block's depth, in front of, inside and
// behind it, either given first: each cut removes the triangle times the
// part of the depth that lies between the slabs' near faces, or is refused
// with the block as it was when that part is empty.
TEST_F(OpenBevel, SeededSlabPositions) {
    unsigned state = 95u;
    auto next = [&state](double lo, double hi) {
        state = state * 1103515245u + 12345u;
        return std::round((lo + (hi - lo) * ((state >> 8) & 0xffff) / 65535.0) * 4) / 4;
    };
    for (int i = 0; i < 10; ++i) {
        const double front = next(-15, 35), d1 = next(1, 8), gap = next(-2, 25), d2 = next(1, 8);
        const double lo = front + d1, hi = lo + std::max(gap, 0.0);
        // Odd rows give the back slab as the from limit.
        const bool backFirst = i % 2 != 0;
        const double y1 = backFirst ? hi : front, depth1 = backFirst ? d2 : d1;
        const double y2 = backFirst ? front : hi, depth2 = backFirst ? d1 : d2;
        SCOPED_TRACE("slabs at y " + std::to_string(y1) + " + " + std::to_string(depth1) + " and " +
                     std::to_string(y2) + " + " + std::to_string(depth2));
        SetUp();
        Block();
        const int body = Body();
        std::vector<int> facesBefore;
        ASSERT_EQ(pf::BodyAskFaces(body, facesBefore), 0);
        RecomputeResult r = Cut(Slab(y1, depth1), Slab(y2, depth2));
        // The depth of the block between the slabs' near faces.
        const double depth = std::min(hi, 30.0) - std::max(lo, 0.0);
        if (hi - lo <= 1e-9 || depth <= 1e-9) {
            ExpectRefused(r, body, facesBefore, 0);
            continue;
        }
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), 12000.0 - kTriangle * depth, 1e-6);
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
    }
}

// The same bevel between other kinds of limit around the room y 14 ... 19:
// the slabs' facing faces, a slab and a plane either way round, and the
// slabs grown by offsets 1 and 2 (faces at y 15 and 17, as a closed triangle
// gives between them).
TEST_F(OpenBevel, FacesPlanesAndOffsetsAsLimits) {
    auto plane = [](double y) {
        return Limit{Limit::RefPlane, MakePlaneRecord(tagGPosition{0, y, 0}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0})};
    };
    auto faceOf = [](int body, double y) {
        std::vector<int> faces;
        EXPECT_EQ(pf::BodyAskFaces(body, faces), 0);
        for (int f : faces) {
            GM_box_t b{};
            if (GM_TOPOL_find_box(f, &b) == 0 && std::fabs(b.coord[1] - y) < 1e-9 && std::fabs(b.coord[4] - y) < 1e-9)
                return Limit{Limit::OtherFace, {}, 0, f};
        }
        return Limit{};
    };
    const struct {
        const char* name;
        std::function<std::pair<Limit, Limit>()> limits;
        double depth;
    } cases[] = {
        {"the slabs' facing faces", [&] { return std::make_pair(faceOf(Solid(-5, 9, -5, 50, 5, 20), 14),
                                                                faceOf(Solid(-5, 19, -5, 50, 5, 20), 19)); }, 5},
        {"a slab to a plane", [&] { return std::make_pair(Slab(9, 5), plane(19)); }, 5},
        {"a plane to a slab", [&] { return std::make_pair(plane(14), Slab(19, 5)); }, 5},
        {"slabs grown by offsets 1 and 2", [&] { return std::make_pair(Offset(Slab(9, 5), 1.0), Offset(Slab(19, 5), 2.0)); },
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Block();
        const auto [from, to] = c.limits();
        RecomputeResult r = Cut(from, to);
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), 12000.0 - kTriangle * c.depth, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), 9);
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
    }
}

// A tab from the open U (30, 0, 10) - (30, 0, 15) - (35, 0, 15) - (35, 0, 10)
// raised between slabs (z up to 25). Between slabs y 9 ... 14 and y 19 ... 24
// on the U's inner side it adds 5 x 5 over the 5 between them. On the U's
// outer side, or between slabs beyond the block (y -6 ... -1 and 31 ... 36,
// where past the block's depth the U has nothing to close against), the
// profile closes no region against the block there: the protrusion is
// refused (214) with the block as it was, not grown out to the room's edges.
// Between the planes y = 14 and y = 19, or y = -1 and y = 31, the same holds;
// between planes on the block's front and back faces the inner side adds
// 5 x 5 over all 30 of the depth.
TEST_F(OpenBevel, TabBetweenSlabs) {
    const struct {
        const char* name;
        int side;
        double fromY, toY;  // the slabs' near sides, or the planes
        bool planes;
        double volume;  // 0: refused
        int faces;
    } cases[] = {
        {"inner side, slabs inside the depth", 1, 9, 19, false, 12000.0 + 5 * 5 * 5, 11},
        {"outer side", 2, 9, 19, false, 0, 0},
        {"inner side, slabs beyond the block", 1, -6, 31, false, 0, 0},
        {"inner side, planes inside the depth", 1, 14, 19, true, 12000.0 + 5 * 5 * 5, 11},
        {"outer side, planes inside the depth", 2, 14, 19, true, 0, 0},
        {"inner side, planes beyond the block", 1, -1, 31, true, 0, 0},
        // The tab's ends lie flush with the block's front and back faces.
        {"inner side, planes on the block's faces", 1, 0, 30, true, 12000.0 + 5 * 5 * 30, 10},
        {"inner side, planes on the block's faces, the other way", 1, 30, 0, true, 12000.0 + 5 * 5 * 30, 10},
    };
    auto plane = [](double y) {
        return Limit{Limit::RefPlane, MakePlaneRecord(tagGPosition{0, y, 0}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0})};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Block();
        const int body = Body();
        std::vector<int> facesBefore;
        ASSERT_EQ(pf::BodyAskFaces(body, facesBefore), 0);
        auto p = doc_->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 1, 0}, tagGVector{1, 0, 0}));
        p->Line({30, 0, 10}, {30, 0, 15});
        p->Line({30, 0, 15}, {35, 0, 15});
        p->Line({35, 0, 15}, {35, 0, 10});
        const Limit from = c.planes ? plane(c.fromY) : Limit{Limit::OtherBody, {}, 0, Solid(-5, c.fromY, -5, 50, 5, 30)};
        const Limit to = c.planes ? plane(c.toY) : Limit{Limit::OtherBody, {}, 0, Solid(-5, c.toY, -5, 50, 5, 30)};
        auto f = Feature("JMProtrusionFunction", true, p, from, to, 1);
        f->Inputs()->Value(5, c.side);
        RecomputeResult r = doc_->Recompute(f.Get());
        if (c.volume == 0) {
            ExpectRefused(r, body, facesBefore, 214);
            continue;
        }
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), c.volume, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), c.faces);
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
    }
}

TEST_F(FromTo, ALimitThatMissesTheSweepFailsAndLeavesThePart) {
    for (bool fromMisses : {true, false}) {
        for (bool planeFirst : {false, true}) {
            SCOPED_TRACE(std::string(fromMisses ? "from" : "to") + (planeFirst ? ", plane first" : ""));
            SetUp();
            Block();
            const int body = Body();
            const int faces = BodyFaceCount(body);
            Limit off{Limit::OtherFace, {}, 0, FirstFace(Sheet(100, 100, 5, 5, fromMisses ? 12 : 4))};
            Limit plane = PlaneAt(fromMisses ? 4 : 12);
            Limit from = fromMisses ? off : plane, to = fromMisses ? plane : off;
            if (planeFirst) std::swap(from, to);
            auto f = Feature("JMCutoutFunction", true, Rectangle(5, 5, 10, 10, 10), from, to);
            RecomputeResult r = doc_->Recompute(f.Get());
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            const bool fromIsOff = planeFirst ? !fromMisses : fromMisses;
            EXPECT_EQ(r.featureError, fromIsOff ? 219 : 220);
            EXPECT_EQ(Body(), body);
            EXPECT_NEAR(BodyVolume(Body()), 12000.0, 1e-6);
            EXPECT_EQ(BodyFaceCount(Body()), faces);
        }
    }
}

// The byte form of an entity's persistent path in the part.
std::vector<std::uint8_t> FromToPathOf(HostDocument* doc, int entity) {
    return EntityPathBytes(entity, doc->Part()->Body(), doc->Domain());
}

// The floor of a plane-to-plane pocket, selected by its path, is found again
// after the pocket's to plane moves (up or down) and the part regenerates.
TEST_F(FromTo, PocketFloorSelectedByPathFollowsTheToPlane) {
    const struct {
        const char* name;
        double z, volume;
    } rows[] = {{"to plane moved up", 6.0, 11600.0}, {"to plane moved down", 2.0, 11200.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Block();
        auto f = Feature("JMCutoutFunction", true, Rectangle(5, 5, 10, 10, 10), PlaneAt(12), PlaneAt(4));
        ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        const int floor = FaceAt(4);
        ASSERT_NE(floor, 0);
        const std::vector<std::uint8_t> path = FromToPathOf(doc_.Get(), floor);
        ASSERT_FALSE(path.empty());
        auto selection = doc_->AddSelection({});
        selection->SetPath(path);

        const HostPlaneRecord moved = FromToPlane({0, 0, row.z});
        ASSERT_EQ(planes_[1]->SetPlane(&moved), S_OK);
        RecomputeResult r = doc_->Regenerate(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        EXPECT_NEAR(BodyVolume(Body()), row.volume, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), 11);
        TAG_LIST found;
        ASSERT_EQ(selection->GetEntities(&found, nullptr, 0), S_OK);
        ASSERT_EQ(found.ValidCount(), 1);
        EXPECT_NE(found[0], 0);
        EXPECT_EQ(found[0], FaceAt(row.z));
    }
}

TEST_F(FromTo, BaseBlockBetweenTwoPlanes) {
    auto f = Feature("JMProtrusionFunction", false, Rectangle(0, 0, 40, 30, 3), PlaneAt(0), PlaneAt(10), 1);
    RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_NEAR(BodyVolume(Body()), 12000.0, 1e-6);
    EXPECT_EQ(BodyFaceCount(Body()), 6);
    EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
}

// An extruded surface (feature type 33) of an open profile between the
// planes z = 0 and z = 10: the L-shaped wire drawn at z = 3 (40 + 30 long)
// is swept into a sheet trimmed at the planes, 700 in area, its two faces
// named by the feature, the edge between them bound-named after their ids
// and no free edge of the sheet named so. Planes at one height bound nothing
// (219); without the feature's moniker table the limits cannot be named
// (9999); no body is made either way.
TEST_F(FromTo, ExtrudedSurfaceOfAnOpenProfileBetweenTwoPlanes) {
    const struct {
        const char* name;
        double fromZ, toZ;
        bool withTable;
        int featureError;  // 0: the sheet is made
    } rows[] = {
        {"upwards", 0.0, 10.0, true, 0},
        {"downwards", 10.0, 0.0, true, 0},
        {"planes at one height", 5.0, 5.0, true, 219},
        {"without a moniker table", 0.0, 10.0, false, 9999},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        auto p = doc_->AddProfile(FromToPlane({0, 0, 3}));
        p->Line({0, 0, 3}, {40, 0, 3});
        p->Line({40, 0, 3}, {40, 30, 3});
        auto f = Feature("JMProtrusionFunction", false, p, PlaneAt(row.fromZ), PlaneAt(row.toZ), 33, 13);
        ComPtr<IUnknown> table = row.withTable ? NewMonikerTable() : ComPtr<IUnknown>();
        f->SetMonikerTable(table.Get());
        FromToSeenLimits() = FromToSweepLimits{};
        RecomputeResult r = doc_->Recompute(f.Get());
        if (row.featureError) {
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, row.featureError);
            EXPECT_EQ(Body(), 0);
            continue;
        }
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        // Each plane limit's face carried its own tag, then the from token
        // 0x7ffffffe or the to token 0x7ffffffd.
        for (const auto& [limit, token] : {std::pair{&FromToSeenLimits().from, 0x7ffffffe},
                                           std::pair{&FromToSeenLimits().to, 0x7ffffffd}}) {
            ASSERT_EQ(limit->size(), 1u);
            EXPECT_EQ(limit->front().tagged, limit->front().face);
            EXPECT_EQ(limit->front().token, token);
        }
        const int sheet = Body();
        ASSERT_NE(sheet, 0);
        int type = 0;
        ASSERT_EQ(GM_BODY_ask_type(sheet, &type), GM_ERR_OK);
        EXPECT_EQ(type, GM_BODY_type_sheet);
        EXPECT_EQ(BodyFaceCount(sheet), 2);
        double area = 0.0;
        ASSERT_EQ(GM_TEST_ask_mass(sheet, &area), GM_ERR_OK);
        EXPECT_NEAR(area, 700.0, 1e-6);
        const GM_box_t box = BodyBox(sheet);
        EXPECT_NEAR(box.coord[2], 0.0, 1e-6);
        EXPECT_NEAR(box.coord[5], 10.0, 1e-6);
        EXPECT_TRUE(pf::DebugCheckBody(sheet, "test"));
        int n = 0;
        int* faces = nullptr;
        ASSERT_EQ(GM_BODY_ask_faces(sheet, &n, &faces), GM_ERR_OK);
        for (int i = 0; i < n; ++i) EXPECT_TRUE(NmHasUsableName(faces[i])) << "face " << i;
        GM_MEMORY_free(faces);
        int* edges = nullptr;
        ASSERT_EQ(GM_BODY_ask_edges(sheet, &n, &edges), GM_ERR_OK);
        int bound = 0, between = 0;
        for (int i = 0; i < n; ++i) {
            int m = 0;
            int* around = nullptr;
            ASSERT_EQ(GM_EDGE_ask_faces(edges[i], &m, &around), GM_ERR_OK);
            if (around) GM_MEMORY_free(around);
            int kind = 0;
            ASSERT_EQ(NmAskNameKind(edges[i], &kind), 0);
            if (kind == NmRoleBound) {
                ++bound;
                EXPECT_EQ(m, 2) << "a free edge is bound-named";
            }
            if (m == 2) ++between;
        }
        GM_MEMORY_free(edges);
        EXPECT_EQ(between, 1);
        EXPECT_EQ(bound, 1);
    }
}

// Limits that bound nothing and tools that change nothing fail with the part
// (or, for a base feature, its absence) as it was: never a through hole, the
// whole long tool (681290 for the base block) or split faces posted as
// success. On the block the figures kept are 12000 and 6 faces.
TEST_F(FromTo, LimitsThatBoundNothingAndToolsThatChangeNothingFail) {
    const Limit constructionFace{Limit::OtherFace, {}, 5.0, -1};  // a sheet at z = 5 across the block
    const struct {
        const char* name;
        bool onBlock;
        const char* function;
        Limit from, to;
        int featureError;
    } rows[] = {
        {"base block between planes at one height", false, "JMProtrusionFunction", PlaneAt(5), PlaneAt(5), 219},
        {"base block between planes 1e-7 apart", false, "JMProtrusionFunction", PlaneAt(5), PlaneAt(5 + 1e-7), 219},
        {"pocket from a construction face to the same face", true, "JMCutoutFunction", constructionFace,
         constructionFace, 219},
        {"pocket between planes at one height", true, "JMCutoutFunction", PlaneAt(5), PlaneAt(5), 219},
        {"pocket between planes 1e-7 apart", true, "JMCutoutFunction", PlaneAt(5), PlaneAt(5 + 1e-7), 219},
        {"cutout from the top face to the top face", true, "JMCutoutFunction", PartFaceAt(10), PartFaceAt(10), 204},
        {"boss from the top face to the top face", true, "JMProtrusionFunction", PartFaceAt(10), PartFaceAt(10),
         204},
        {"pocket between planes under the block", true, "JMCutoutFunction", PlaneAt(-5), PlaneAt(-10), 206},
        {"pocket between planes above the block", true, "JMCutoutFunction", PlaneAt(15), PlaneAt(20), 206},
        {"boss from the top face to a plane on it", true, "JMProtrusionFunction", PartFaceAt(10), PlaneAt(10), 215},
        {"boss from the top face to a plane inside the block", true, "JMProtrusionFunction", PartFaceAt(10),
         PlaneAt(5), 215},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        if (row.onBlock) Block();
        Limit from = row.from, to = row.to;
        if (from.entity < 0) from.entity = to.entity = FirstFace(Sheet(-5, -5, 50, 40, from.z));
        const int body = Body();
        const int faces = body ? BodyFaceCount(body) : 0;
        const bool boss = std::string(row.function) == "JMProtrusionFunction";
        auto f = Feature(row.function, row.onBlock, Rectangle(5, 5, 10, 10, row.onBlock ? 10 : 3), from, to,
                         boss ? 1 : 3);
        RecomputeResult r = doc_->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.featureError);
        EXPECT_EQ(Body(), body);
        if (body) {
            EXPECT_NEAR(BodyVolume(Body()), 12000.0, 1e-6);
            EXPECT_EQ(BodyFaceCount(Body()), faces);
        }
    }
}

// One side's end treatment as the host's list holds it: a type, then a
// draft's angle and direction code.
void SetTreatment(HostDocument* doc, ArgTable* in, int index, int type, double angle = 0.0, int code = 5) {
    auto t = doc->AddValue(type), a = doc->AddValue(angle), c = doc->AddValue(code);
    in->List(index, {{static_cast<IJValue*>(t.Get()), IJValue::iid},
                     {static_cast<IJValue*>(a.Get()), IJValue::iid},
                     {static_cast<IJValue*>(c.Get()), IJValue::iid}});
}

// The area of a face.
double FaceArea(int face) { return BodyVolume(face); }

// The faces of a body that carry an integer label.
std::vector<int> Labelled(int body, int value) {
    std::vector<int> faces;
    pf::AskLabelledEntities(body, value, faces);
    return faces;
}

// End treatments of a plane-to-plane pocket: two lists of the type 44 are no
// treatment at all (no side face is labelled for one, the pocket is the plain
// prism). The profile plane parts the walls: the start treats those on the
// profile's normal side (above the block here), the end those beyond it, so
// a draft on the end tapers the pocket from the profile plane down to the
// floor and one on the start leaves the block as the plain pocket does.
TEST_F(FromTo, PlaneToPlaneTreatments) {
    constexpr double kDeg = 3.14159265358979323846 / 180.0;
    // A square pocket of side 10 at z = 10 narrowing by 5 degrees down to z = 4.
    const double b = 10.0 - 2.0 * 6.0 * std::tan(5 * kDeg);
    const double drafted = 12000.0 - 6.0 / 3.0 * (100.0 + b * b + 10.0 * b);
    const struct {
        const char* name;
        int startType, endType;
        double angle;
        double volume;
        bool taper;
    } rows[] = {
        {"both of type 44", 44, 44, 0.0, 11400.0, false},
        {"a draft on the end", 44, 173, 5 * kDeg, drafted, true},
        {"a draft on the start", 173, 44, 5 * kDeg, 11400.0, false},
        {"a 0 degree draft on both", 173, 173, 0.0, 11400.0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Block();
        auto f = Feature("JMCutoutFunction", true, Rectangle(5, 5, 10, 10, 10), PlaneAt(12), PlaneAt(4));
        SetTreatment(doc_.Get(), f->Inputs(), 17, row.startType, row.angle);
        SetTreatment(doc_.Get(), f->Inputs(), 18, row.endType, row.angle);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(BodyVolume(Body()), row.volume, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), 11);
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
        EXPECT_TRUE(Labelled(Body(), tbx::kLabelTreatedSideFace).empty());
        const int floor = FaceAt(4);
        ASSERT_NE(floor, 0);
        EXPECT_NEAR(FaceArea(floor), row.taper ? b * b : 100.0, 1e-6);
    }
}

// The offsets of the limits: newer features take the sweep's direction and
// length from the offset sheets, older ones from the planes as given, while
// both cut the tool with the offset sheets. A to plane moved far beyond the
// reach found from the given planes shows the difference: the older boss
// stops where its tool ends, the newer one reaches the moved plane.
// Twice the diagonal of the block's box: the through-all reach of a tool on it.
const double kReach = 2.0 * std::sqrt(40.0 * 40.0 + 30.0 * 30.0 + 10.0 * 10.0);

TEST_F(FromTo, PlaneToPlaneOffsetsByVersion) {
    const struct {
        const char* name;
        int version;
        double toOffset;
        double volume;
        int faces;
    } rows[] = {
        {"newer, a small offset", 13, 5.0, 14000.0, 11},
        {"older, a small offset", 9, 5.0, 14000.0, 11},
        {"newer, the to plane moved past the reach", 13, 150.0, 12000.0 + 100.0 * 165.0, 11},
        {"older, the to plane moved past the reach", 9, 150.0, 12000.0 + 100.0 * kReach, 11},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Block();
        auto f = Feature("JMProtrusionFunction", true, Rectangle(5, 5, 10, 10, 10), PlaneAt(10),
                         Offset(PlaneAt(25), row.toOffset), 1, row.version);
        RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_EQ(r.featureError, 0);
        EXPECT_NEAR(BodyVolume(Body()), row.volume, 1e-6);
        EXPECT_EQ(BodyFaceCount(Body()), row.faces);
        EXPECT_TRUE(pf::DebugCheckBody(Body(), "test"));
    }
}

// Extruded construction surfaces and features of type 55 call the exported
// plane-to-plane driver with their own types, whose offsets count from
// version 6: the same boss as above, from the plane z = 10 to the plane
// z = 25 moved up by 150.
TEST_F(FromTo, PlaneToPlaneVersionGateOfOtherFeatureTypes) {
    const struct {
        const char* name;
        int type, version;
        double height;
    } rows[] = {
        {"extruded surface, version 5", 33, 5, kReach},
        {"extruded surface, version 6", 33, 6, 165.0},
        {"type 55, version 5", 55, 5, kReach},
        {"type 55, version 6", 55, 6, 165.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Block();
        int target = Body(), profile = Sheet(5, 5, 10, 10, 10);
        auto record = [](double z) {
            ExtentProfilePlane p{};
            p.origin = {0, 0, z};
            p.normal = {0, 0, 1};
            p.xDirection = {1, 0, 0};
            return p;
        };
        ExtentProfilePlane profilePlane = record(10), from = record(10), to = record(25);
        ExtentProfileFrame frame{};
        frame.start = {5, 5, 10};
        frame.tangent = {1, 0, 0};
        FromToOffsetValues none{}, up{150.0, 44};
        int featureError = 0, mark = 0;
        const int r = QX_from_RP_to_RP(&target, &profile, &frame, &from, &to, &profilePlane, 2, 1, 0, nullptr,
                                       nullptr, 0, row.type, row.version, &featureError, &mark, &none, &up, nullptr,
                                       nullptr);
        ASSERT_EQ(r, 0);
        EXPECT_EQ(featureError, 0);
        EXPECT_NEAR(BodyVolume(target), 12000.0 + 100.0 * row.height, 1e-6);
        EXPECT_EQ(BodyFaceCount(target), 11);
        EXPECT_TRUE(pf::DebugCheckBody(target, "test"));
        const GM_box_t box = BodyBox(target);
        EXPECT_NEAR(box.coord[5], 10.0 + row.height, 1e-6);
    }
}

// The plane record of a plane z = const facing +z.
ExtentProfilePlane PlaneRecordAt(double z) {
    ExtentProfilePlane p{};
    p.origin = {0, 0, z};
    p.normal = {0, 0, 1};
    p.xDirection = {1, 0, 0};
    return p;
}

// The plane-to-plane tool alone: with both treatments of the type 44 none of
// its side faces is labelled for a treatment, and the tool is the prism
// between the planes.
TEST_F(FromTo, PlaneToPlaneToolLabelsOnlyForATreatment) {
    const struct {
        const char* name;
        int startType, endType;
        size_t labelled;
    } rows[] = {
        {"both of type 44", 44, 44, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Block();
        int target = Body(), profile = Sheet(5, 5, 10, 10, 10);
        ExtentProfilePlane profilePlane = PlaneRecordAt(10), from = PlaneRecordAt(12), to = PlaneRecordAt(4);
        ExtentProfileFrame frame{};
        frame.start = {5, 5, 10};
        frame.tangent = {1, 0, 0};
        FromToOffsetValues none{};
        TreatmentValues start{}, end{};
        start.type = row.startType;
        end.type = row.endType;
        start.draft.directionCode = end.draft.directionCode = 5;
        const int r = QX_from_RP_to_RP_tool(&profile, &target, &from, &to, &none, &none, &profilePlane, 0, 0, 0,
                                            frame, 2, 0, nullptr, nullptr, 0, 3, 13, &start, &end);
        ASSERT_EQ(r, 0);
        EXPECT_NEAR(BodyVolume(profile), 800.0, 1e-6);
        EXPECT_EQ(BodyFaceCount(profile), 6);
        EXPECT_EQ(Labelled(profile, tbx::kLabelTreatedSideFace).size(), row.labelled);
        EXPECT_EQ(target, Body());
        EXPECT_NEAR(BodyVolume(target), 12000.0, 1e-6);
    }
}

// Treatments that change nothing leave the plane-to-plane tool the prism
// between the planes: a draft of 0 degrees (on both sides or on one) and
// crowns of 0 do not part its side faces along the profile plane.
TEST_F(FromTo, PlaneToPlaneToolStaysAPrismUnderNullTreatments) {
    const struct {
        const char* name;
        int startType, endType;
    } rows[] = {
        {"0 degree drafts on both sides", 173, 173},
        {"a 0 degree draft on the end", 44, 173},
        {"crowns of 0 on both sides", 174, 174},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Block();
        int target = Body(), profile = Sheet(5, 5, 10, 10, 10);
        ExtentProfilePlane profilePlane = PlaneRecordAt(10), from = PlaneRecordAt(12), to = PlaneRecordAt(4);
        ExtentProfileFrame frame{};
        frame.start = {5, 5, 10};
        frame.tangent = {1, 0, 0};
        FromToOffsetValues none{};
        TreatmentValues start{}, end{};
        start.type = row.startType;
        end.type = row.endType;
        start.draft.directionCode = end.draft.directionCode = 5;
        start.crown.sideCode = end.crown.sideCode = 4;
        const int r = QX_from_RP_to_RP_tool(&profile, &target, &from, &to, &none, &none, &profilePlane, 0, 0, 0,
                                            frame, 2, 0, nullptr, nullptr, 0, 3, 13, &start, &end);
        ASSERT_EQ(r, 0);
        EXPECT_NEAR(BodyVolume(profile), 800.0, 1e-6);
        EXPECT_EQ(BodyFaceCount(profile), 6);
        EXPECT_TRUE(pf::DebugCheckBody(profile, "test"));
    }
}

// Extruded construction surfaces call the exported plane-to-face driver with
// their own feature type: the tool is limited by the face-limited boolean
// against the face, and the part is the one the host's pocket gives.
TEST_F(FromTo, PlaneToFaceDriverForAnExtrudedSurface) {
    const struct {
        const char* name;
        int isProtrusion;
        double planeZ, faceZ;
        double volume;
        int faces;
    } rows[] = {
        {"a pocket from a plane to the bottom face", 0, 12, 0, 11000, 10},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SetUp();
        Block();
        int target = Body(), profile = Sheet(5, 5, 10, 10, 10);
        ExtentProfilePlane profilePlane = PlaneRecordAt(10), plane = PlaneRecordAt(row.planeZ);
        ExtentProfileFrame frame{};
        frame.start = {5, 5, 10};
        frame.tangent = {1, 0, 0};
        TAG_LIST faces;
        faces.Add(FaceAt(row.faceZ));
        FromToOffsetValues none{};
        int featureError = 0, mark = 0;
        const int r = QX_FromPlaneToFace(&target, &profile, &frame, &plane, &faces, &profilePlane, 2,
                                         row.isProtrusion, 0, nullptr, nullptr, 0, 33, 6, &mark, &featureError, &none,
                                         &none, nullptr, nullptr);
        ASSERT_EQ(r, 0);
        EXPECT_EQ(featureError, 0);
        EXPECT_NEAR(BodyVolume(target), row.volume, 1e-6);
        EXPECT_EQ(BodyFaceCount(target), row.faces);
        EXPECT_TRUE(pf::DebugCheckBody(target, "test"));
    }
}

// A boss from a plane down to the block's top face by the face-limited
// boolean (older protrusions, and every extruded surface): the long tool
// runs on through the block, and its crossing of the bottom face must not
// stay there as a 10 x 10 face of its own (11 faces, not 12).
TEST_F(FromTo, FaceLimitedBossLeavesNoLoopOnTheFarFace) {
    for (int type : {1, 33}) {
        SCOPED_TRACE(type == 1 ? "protrusion version 3" : "extruded surface version 6");
        SetUp();
        Block();
        int target = Body(), profile = Sheet(5, 5, 10, 10, 10);
        ExtentProfilePlane profilePlane = PlaneRecordAt(10), plane = PlaneRecordAt(25);
        ExtentProfileFrame frame{};
        frame.start = {5, 5, 10};
        frame.tangent = {1, 0, 0};
        TAG_LIST faces;
        faces.Add(FaceAt(10));
        FromToOffsetValues none{};
        int featureError = 0, mark = 0;
        ASSERT_EQ(QX_FromPlaneToFace(&target, &profile, &frame, &plane, &faces, &profilePlane, 2, 1, 0, nullptr,
                                     nullptr, 0, type, type == 1 ? 3 : 6, &mark, &featureError, &none, &none, nullptr,
                                     nullptr),
                  0);
        EXPECT_NEAR(BodyVolume(target), 13500.0, 1e-6);
        EXPECT_EQ(BodyFaceCount(target), 11);
    }
}

}  // namespace
