// The stitch and label welds through the relationship engine and the host
// stand-ins, on the fillet beads of a T-joint (a base plate with a web
// standing on it) and of a pipe on the plate; volumes against the fillet
// bead's section times the length kept.
#include <gtest/gtest.h>

#include <com/com.h>
#include <coreutil/diagnostics.h>
#include <featutil/featutil.h>
#include <featutil/fu_weld.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_group.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <host/host_styles.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/weld_interfaces.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "weld/LabelWeld.h"
#include "weld/SkipPath.h"
#include "weld/StitchWeld.h"

using namespace tbhost;
using namespace weld;

namespace {

// Builds a plate with a web in a host document, lays a fillet bead, and recomputes stitch and
// label features on it to check volume, faces, pieces, labels, name keys and error codes. The
// order matters: the fixture recomputes block and web first, a fillet helper then sets the current
// fillet, and a stitch or label feature refers to that fillet and to edges looked up on its bead
// by position. A stitch changes the bead body in place, so cases that need an uncut bead lay a new
// one. Layout, length checks, key bytes and segment records are also tried without a document.
constexpr double kSwMm = 1e-3;
// Turns mm3 into the kernel's m3: the whole T bead, 12 mm2 over 200 mm, is 2400 mm3 or 2.4e-6 m3,
// so a volume tolerance of 1e-12 allows 0.001 mm3.
constexpr double kSwCube = kSwMm * kSwMm * kSwMm;
constexpr double kSwLength = 200 * kSwMm, kSwWidth = 160 * kSwMm, kSwPlate = 10 * kSwMm;
// The web is 10 mm thick and runs the full 200 mm of the plate, so it parts the plate's top into a
// near face below y = 75 and a far one above y = 85.
constexpr double kSwWebY0 = 75 * kSwMm, kSwWebY1 = 85 * kSwMm, kSwWebTall = 80 * kSwMm;
// The T bead: legs 6 along the base, 4 up the web: 12 mm2.
constexpr double kSwSection = 12;
// The web's near side at y = 75 less the 6 mm leg along the base.
constexpr double kSwToeY = 69 * kSwMm;

// A member object of the weld, linked to its document.
class SwMember final : public ComObject<SwMember, IJWeldMemberObject, IJWeldMemberPart> {
public:
    // The id goes into both the data record and the identifier, so a stored record can be traced
    // to its member. The value is 2.5 times the id, 10.0 for member 4, which lets a record stored
    // without its value be told apart by its 0.0.
    SwMember(int id, std::u16string style) : id_(id), style_(std::move(style)) {
        data_.ints[0] = id;
        data_.value = 2.5 * id;
    }
    HRESULT GetIdentifier(WeldMemberPartIdentifier* identifier) override {
        identifier->values[0] = 77;
        identifier->values[1] = id_;
        identifier->values[2] = 0;
        identifier->values[3] = 0;
        return S_OK;
    }
    HRESULT GetData(WeldMemberPartData* data) override {
        *data = data_;
        return S_OK;
    }
    // The style name is a newly allocated string that passes to the caller; the second string
    // stays null.
    HRESULT GetLabelStyle(BSTR* style, BSTR* second, int* flag) override {
        *style = SysAllocString(reinterpret_cast<const OLECHAR*>(style_.c_str()));
        *second = nullptr;
        *flag = 0;
        return S_OK;
    }

private:
    int id_;
    std::u16string style_;
    WeldMemberPartData data_;
};

// Runs a kernel query that hands back a count and an array, copies the array and frees it, so
// callers own nothing from the kernel. A failed query and an empty answer both give an empty
// vector. It takes a plain function pointer, so only a lambda without captures fits.
std::vector<int> SwOf(int (*ask)(GM_tag_t, int*, GM_tag_t**), int entity) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (ask(entity, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    GM_MEMORY_free(a);
    return out;
}

// A stitched bead remains one body whose separate pieces are solid regions, so this count is the
// number of pieces left after the gaps are cut.
int SwSolidRegions(int body) {
    int solid = 0;
    for (int r : SwOf(GM_BODY_ask_regions, body)) {
        GM_logical_t s = 0;
        if (GM_REGION_is_solid(r, &s) == GM_ERR_OK && s) ++solid;
    }
    return solid;
}

// Evaluates the edge's curve halfway through its parameter interval. On a straight edge that is
// the midpoint, so the toe from x = 0 to x = 200 answers x = 100, the value EdgeAt is asked for.
tagGPosition SwMid(int edge) {
    GM_tag_t curve = 0;
    GM_interval_t iv{};
    GM_EDGE_ask_curve(edge, &curve);
    GM_EDGE_find_interval(edge, &iv);
    GM_vector_t p{};
    GM_CURVE_eval(curve, 0.5 * (iv.value[0] + iv.value[1]), 0, &p);
    return {p.coord[0], p.coord[1], p.coord[2]};
}

// The keys of the faces bound as stitch bead ends, sorted.
std::vector<std::vector<unsigned char>> SwEndKeys(int body) {
    std::vector<std::vector<unsigned char>> keys;
    for (int f : SwOf(GM_BODY_ask_faces, body)) {
        int length = 0;
        unsigned char* bytes = nullptr;
        // A face without a key for this function is passed over, which leaves just the faces cut
        // by a gap.
        if (NmAskBoundNameKey(f, kSkipWeldBindFunction, 0, &length, &bytes) == S_OK && bytes)
            keys.emplace_back(bytes, bytes + length);
        NmFreeBoundNameKey(bytes);
    }
    // Sorting makes the result independent of the order in which the kernel lists the faces.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Counts the entities of the body that carry the given label under the label attribute definition.
// Used to see that the working edge label is removed and the bead end faces are marked.
int LabelledCount(int body, int label) {
    int attdef = 0;
    FuGetLabelAttdef(&attdef);
    TAG_LIST l;
    FuAskLabelledEntities(attdef, body, label, &l);
    return l.Count();
}

// Fixture with the T-joint already built and its four corner faces found. The helpers make
// argument tables for the protrusion, fillet and stitch features and keep the objects those tables
// point to alive in the member vectors.
class SwJoint : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
        block_ = AddBaseBlock(doc_.Get(), kSwLength, kSwWidth, kSwPlate);
        // The block has to exist as a body before the web is set on it, so each feature is
        // recomputed before the next one is added.
        ASSERT_EQ(doc_->Recompute(block_.Get()).status, S_OK);
        const double z = kSwPlate;
        web_ = Protrusion({{0, kSwWebY0, z}, {kSwLength, kSwWebY0, z}, {kSwLength, kSwWebY1, z}, {0, kSwWebY1, z}},
                          kSwWebTall);
        ASSERT_EQ(doc_->Recompute(web_.feature.Get()).status, S_OK);
        // Faces are told apart by their centres. The near half of the plate's top has its centre
        // at y = 37.5 and the far half at y = 122.5, either side of the web.
        baseTop_ = FaceWhere([](const GM_vector_t& c) {
            return std::fabs(c.coord[2] - kSwPlate) < 1e-9 && c.coord[1] < kSwWebY0;
        });
        webSide_ = FaceWhere([](const GM_vector_t& c) {
            return std::fabs(c.coord[1] - kSwWebY0) < 1e-9 && c.coord[2] > kSwPlate;
        });
        baseTopFar_ = FaceWhere([](const GM_vector_t& c) {
            return std::fabs(c.coord[2] - kSwPlate) < 1e-9 && c.coord[1] > kSwWebY1;
        });
        webSideFar_ = FaceWhere([](const GM_vector_t& c) {
            return std::fabs(c.coord[1] - kSwWebY1) < 1e-9 && c.coord[2] > kSwPlate;
        });
        // FaceWhere answers 0 when nothing matches, so a joint that came out differently stops
        // here and not later in an unrelated check.
        ASSERT_TRUE(baseTop_ && webSide_ && baseTopFar_ && webSideFar_);
    }

    // Draws the points as a closed loop on the plate's top plane, the last point joined back to
    // the first by the modulo, and hands the profile to Finish.
    SquareFeature Protrusion(const std::vector<tagGPosition>& pts, double tall) {
        SquareFeature s;
        s.feature = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        s.profile = doc_->AddProfile(MakePlaneRecord({0, 0, kSwPlate}, {0, 0, 1}, {1, 0, 0}));
        for (std::size_t i = 0; i < pts.size(); ++i) s.profile->Line(pts[i], pts[(i + 1) % pts.size()]);
        Finish(s, tall);
        return s;
    }
    // Fills the protrusion's argument table: the feature itself, the part target, the profile list
    // and, in slot 6, the height in metres. It is separate from Protrusion so that the pipe can
    // bring a profile made of arcs.
    void Finish(SquareFeature& s, double tall) {
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, s.feature->GetUnknown(), IJFeature::iid);
        s.owner = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(s.owner.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(s.profile.Get()), IJProfileObject::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, tall);
        s.feature->SetRecompute("JMProtrusionFunction", std::move(args));
    }

    // Returns the first face of the part's current body whose centre passes the test, or 0.
    // Handles found earlier are not looked at again, so ask anew after a feature that changes the
    // faces, as the pipe case does.
    int FaceWhere(const std::function<bool(const GM_vector_t&)>& test) {
        for (int f : SwOf(GM_BODY_ask_faces, doc_->Part()->Body())) {
            GM_vector_t c{};
            TopolAmount(f, &c);
            if (test(c)) return f;
        }
        return 0;
    }

    // Wraps entities in a selection owned by the given feature. The reference carries a raw
    // pointer, so the selection is also stored in keep_, in call order; one case picks its path
    // and orienting selections from the end of that vector.
    ArgTable::Ref Sel(const std::vector<int>& entities, IUnknown* owner) {
        auto s = doc_->AddSelection(entities);
        s->SetOwningFeature(owner);
        keep_.push_back(s);
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    // Makes a document value in the units it is given; callers convert mm first. The values are
    // kept in call order, which lets a case find a fillet leg again and change it.
    ArgTable::Ref Value(double v) {
        auto value = doc_->AddValue(v);
        values_.push_back(value);
        return {static_cast<IJValue*>(value.Get()), IJValue::iid, 0};
    }
    ArgTable::Ref Member(int id, const std::u16string& style = u"Weld") {
        auto m = ComMake<SwMember>(id, style);
        doc_->Register(m->GetUnknown(), CLSID_HostValue);
        members_.push_back(m);
        return {static_cast<IJWeldMemberObject*>(m.Get()), IJWeldMemberObject::iid, 0};
    }

    // A fillet weld between base faces and web faces with the size record.
    ComPtr<HostFeature> Fillet(const std::vector<int>& base, const std::vector<int>& web, std::vector<double> size) {
        // Each base face gets a selection of its own while the web faces share one. The first size
        // entry is passed as it stands and the rest are turned from mm to metres: {159, 6, 4}
        // becomes 159, 0.006 and 0.004.
        auto f = doc_->AddFeature("JMFilletWeldMPartAssocFunction", 1, 4);
        auto args = std::make_unique<ArgTable>(10);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        std::vector<ArgTable::Ref> first, second, sizes;
        for (int b : base) first.push_back(Sel({b}, web_.feature->GetUnknown()));
        second.push_back(Sel(web, web_.feature->GetUnknown()));
        for (std::size_t i = 0; i < size.size(); ++i) sizes.push_back(Value(i == 0 ? size[i] : size[i] * kSwMm));
        args->List(2, first).List(3, second).List(4, sizes).List(5, {Member(1), Member(2)});
        f->SetRecompute("JMFilletWeldMPartAssocFunction", std::move(args));
        return f;
    }
    // Lays a new bead in the near corner and makes it the current fillet, which StitchFeature then
    // refers to, so call this first. It returns the bead body. The status is checked with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    int TBead(std::vector<double> size = {159, 6, 4}) {
        fillet_ = Fillet({baseTop_}, {webSide_}, size);
        const RecomputeResult r = doc_->Recompute(fillet_.Get());
        EXPECT_EQ(r.status, S_OK);
        return r.resultEntity;
    }
    // The bead edge whose middle lies at (x, y, z) mm.
    static int EdgeAt(int bead, double x, double y, double z) {
        // Compares in metres with a margin of 1e-9, a millionth of a millimetre, so it needs the
        // exact midpoint. Gives 0 if no edge fits.
        for (int e : SwOf(GM_BODY_ask_edges, bead)) {
            const tagGPosition m = SwMid(e);
            if (std::fabs(m.x - x * kSwMm) < 1e-9 && std::fabs(m.y - y * kSwMm) < 1e-9 &&
                std::fabs(m.z - z * kSwMm) < 1e-9)
                return e;
        }
        return 0;
    }
    // Looks up a vertex by its point, with the same mm arguments, margin and 0 for not found as
    // EdgeAt.
    static int VertexAt(int bead, double x, double y, double z) {
        for (int v : SwOf(GM_BODY_ask_vertices, bead)) {
            GM_tag_t point = 0;
            GM_POINT_sf_t p{};
            if (GM_VERTEX_ask_point(v, &point) == GM_ERR_OK && GM_POINT_ask(point, &p) == GM_ERR_OK &&
                std::fabs(p.position.coord[0] - x * kSwMm) < 1e-9 && std::fabs(p.position.coord[1] - y * kSwMm) < 1e-9 &&
                std::fabs(p.position.coord[2] - z * kSwMm) < 1e-9)
                return v;
        }
        return 0;
    }

    struct Path {
        std::vector<int> edges;
        // Entity handles on the bead; 0 means the input is left out and a null reference is passed
        // in its place. A path gives either a start vertex or, as on a ring without vertices, an
        // orienting edge with a side.
        int start = 0, orienting = 0;
        double side = 0;  // 0: none given
    };
    struct Stitch {
        std::vector<Path> paths;
        // Lengths are in mm here and converted in StitchFeature. The defaults on the 200 mm toe
        // cut gaps at 50 to 75 and 125 to 150, which keeps 150 mm in three beads.
        double type = 1, format = 1, startOffset = 0, endOffset = 0, bead = 50, gap = 25;
        // Size of the argument table. A case sets 16 to have the recompute refuse it for its
        // count.
        int count = 17;
        std::u16string style = u"Weld";
    };
    // Builds the stitch on the current fillet. Slots 2 to 5 are parallel lists with one entry for
    // each path, slots 6 to 11 the six values and slot 12 the member that names the label style.
    // The slots past the first two are filled only if the table is large enough.
    ComPtr<HostFeature> StitchFeature(const Stitch& s, int version = 1) {
        auto f = doc_->AddFeature("JMSkipWeldMPartFeatureAssocFunction", 1, version);
        auto args = std::make_unique<ArgTable>(s.count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->Set(1, static_cast<IJFeature*>(fillet_.Get()), IJFeature::iid);
        std::vector<ArgTable::Ref> paths, starts, orienting, sides;
        IUnknown* owner = fillet_->GetUnknown();
        for (const Path& p : s.paths) {
            paths.push_back(Sel(p.edges, owner));
            // A missing input still takes its place as a null reference; dropping it would shift
            // the entries of later paths against the path list.
            starts.push_back(p.start ? Sel({p.start}, owner) : ArgTable::Ref{nullptr, IJTopoProxy::iid, 0});
            orienting.push_back(p.orienting ? Sel({p.orienting}, owner) : ArgTable::Ref{nullptr, IJTopoProxy::iid, 0});
            sides.push_back(p.side ? Value(p.side) : ArgTable::Ref{nullptr, IJValue::iid, 0});
        }
        if (s.count > 5) args->List(2, paths).List(3, starts).List(4, orienting).List(5, sides);
        // Type and format are codes and go through unscaled; the four lengths become metres, so a
        // bead of 50 is passed as 0.05.
        const double values[] = {s.type, s.format, s.startOffset * kSwMm, s.endOffset * kSwMm, s.bead * kSwMm,
                                 s.gap * kSwMm};
        // The second condition stops the loop at the end of a table made shorter than the usual
        // one.
        for (int i = 0; i < 6 && 6 + i < s.count; ++i)
            args->Set(6 + i, static_cast<IJValue*>(Value(values[i]).object), IJValue::iid);
        if (s.count > 12) args->Set(12, static_cast<IJWeldMemberObject*>(Member(3, s.style).object), IJWeldMemberObject::iid);
        f->SetRecompute("JMSkipWeldMPartFeatureAssocFunction", std::move(args));
        return f;
    }
    // The toe path of the T bead along the base, started at x = 0.
    Path Toe(int bead) { return {{EdgeAt(bead, 100, 69, 10)}, VertexAt(bead, 0, 69, 10), 0, 0}; }

    ComPtr<HostDocument> doc_;
    ComPtr<HostFeature> block_, fillet_;
    SquareFeature web_;
    // Selections, values and members stay referenced here for the whole case, because the argument
    // references are made from raw pointers.
    std::vector<ComPtr<HostSelection>> keep_;
    std::vector<ComPtr<HostValue>> values_;
    std::vector<ComPtr<SwMember>> members_;
    // Face handles from SetUp, before any weld or pipe is added.
    int baseTop_ = 0, webSide_ = 0, baseTopFar_ = 0, webSideFar_ = 0;
};

}  // namespace

TEST(SwRecords, SegmentsGrowAndTheRecordReleasesItsFeature) {
    auto feature = ComMake<SwMember>(1, u"");
    {
        // The inner block ends the record's life before the reference count is looked at.
        SkipPathRecord r;
        EXPECT_EQ(r.token, -1);
        EXPECT_EQ(r.segmentCount, 0);
        r.SetOwnerFeature(feature->GetUnknown());
        // Segment i runs from x = i to i + 0.5 with edges 10 + i and 20 + i, so segment 3 must
        // start at 3.0 and segment 4 must end on edge 24 after the list has grown.
        for (int i = 0; i < 5; ++i)
            ASSERT_EQ(JMAppendSkipSegment(&r, {double(i), 0, 0}, {double(i) + 0.5, 0, 0}, 10 + i, 20 + i), S_OK);
        ASSERT_EQ(r.segmentCount, 5);
        EXPECT_EQ(r.segments[3].start.x, 3.0);
        EXPECT_EQ(r.segments[4].endEdge, 24);
    }
    // the record let go of its reference: ours is the last
    EXPECT_EQ(feature->AddRef(), 2u);
    // Gives back the reference taken to read the count; the smart pointer still holds its own.
    feature->Release();
}

TEST(SwLayout, BeadsAndGapsFollowTheWalk) {
    using Gaps = std::vector<std::pair<double, double>>;
    // Gaps are pairs of start and end distances along the path. With bead 20 and gap 10 the pitch
    // is 30, so on 100 gaps start at 20, 50 and 80, and the next, at 110, lies past the end.
    struct Case {
        int type;
        double length, bead, gap;
        Gaps gaps;
    } cases[] = {
        {1, 100, 20, 10, {{20, 30}, {50, 60}, {80, 90}}},
        {1, 88, 20, 10, {{20, 30}, {50, 60}, {80, 88}}},  // the last gap runs to the end
        {1, 95, 20, 10, {{20, 30}, {50, 60}, {80, 90}}},  // a last bead of 5
        {1, 20, 20, 10, {}},                              // nothing longer than a bead
        {3, 100, 20, 10, {}},                             // offsets only
        {2, 175, 50, 25, {{50, 75}, {125, 150}}},         // what the offsets left
        {1, 163.363, 30, 20, {{30, 50}, {80, 100}, {130, 150}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const Gaps got = SkipGapDistances(c.type, c.length, c.bead, c.gap);
        // The sizes must agree before the loop, which indexes both lists by the same counter.
        ASSERT_EQ(got.size(), c.gaps.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].first, c.gaps[i].first, 1e-9);
            EXPECT_NEAR(got[i].second, c.gaps[i].second, 1e-9);
        }
    }
}

// A length that alone exceeds what is available decides the code: on 100, bead 120 gives 3161, gap
// 140 gives 3162 and both too long 3163. If only the sum does not fit, the bead's code is used,
// and the sum must be less than the length: 60 and 40 on 100 are refused.
TEST(SwLayout, LengthValidationGivesTheCodeOfWhatIsMissing) {
    struct Row {
        // Type 3 looks at the offsets alone. Type 2 takes them off first: 100 less 30 and 30
        // leaves 40, too short for a bead of 50, hence 3161. Type 7 has no rule here and passes
        // whatever the lengths are.
        int type;
        double length, start, end, bead, gap;
        int valid, error;
    } rows[] = {
        {1, 100, 0, 0, 60, 40, 0, 3161},  {1, 100, 0, 0, 120, 40, 0, 3161}, {1, 100, 0, 0, 60, 140, 0, 3162},
        {1, 100, 0, 0, 160, 140, 0, 3163}, {1, 100, 0, 0, 50, 25, 1, 0},     {3, 10, 4, 12, 0, 0, 0, 3159},
        {3, 10, 12, 4, 0, 0, 0, 3158},    {3, 10, 12, 14, 0, 0, 0, 3160},   {3, 10, 4, 5, 0, 0, 1, 0},
        {2, 200, 10, 15, 50, 25, 1, 0},   {2, 100, 30, 30, 50, 25, 0, 3161}, {2, 100, 0, 0, 150, 150, 0, 3163},
        {7, 1, 5, 5, 5, 5, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.type << " " << r.length << " " << r.bead << " " << r.gap);
        SkipPathRecord rec;
        // The check reads the path's length from the record, so nothing else in it needs to be
        // filled in.
        rec.remainingLength = r.length;
        int error = 0;
        EXPECT_EQ(JMValidateSkipPathLengths(r.type, rec, r.start, r.end, r.bead, r.gap, &error), r.valid);
        EXPECT_EQ(error, r.error);
    }
}

TEST(SwKeys, EndFaceKeysAreFiveLittleEndianInts) {
    // The first argument has four different bytes so that the byte order shows: it comes out as 4,
    // 3, 2, 1 in the third int, with the other two arguments in the fourth and fifth.
    const auto key = SkipWeldFaceKey(0x01020304, 2, 1);
    const std::vector<unsigned char> expected = {1, 0, 0, 0, 1, 0, 0, 0, 4, 3, 2, 1, 2, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(key, expected);
}

// Each case lays its own bead, because the stitch cuts the body it is given. Offsets 10 and 15
// leave 175 mm, and two gaps of 25 in that leave 125. Bead 20 and gap 10 cut six gaps, as a
// seventh would begin exactly at 200, and so keep 140.
TEST_F(SwJoint, StitchTypesKeepTheBeadsOfTheirLayout) {
    struct Case {
        double type, startOffset, endOffset, bead, gap;
        double kept;  // mm of the 200
        // Each piece is a triangular prism with five faces, so the face count is five times the
        // pieces: 15 for 3, 35 for 7.
        int faces, pieces;
        int version = 1;
    } cases[] = {
        {1, 0, 0, 50, 25, 150, 15, 3},
        {2, 10, 15, 50, 25, 125, 15, 3},
        {2, 10, 15, 50, 25, 125, 15, 3, 0},  // the first version lays the same beads
        {3, 10, 15, 50, 25, 175, 5, 1},
        {1, 0, 0, 20, 10, 140, 35, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.bead << " " << c.gap);
        const int bead = TBead();
        ASSERT_NE(bead, 0);
        // Checks the uncut bead first, so that a wrong fillet is not taken for a wrong stitch.
        ASSERT_NEAR(BodyVolume(bead), kSwSection * 200 * kSwCube, 1e-12);
        Stitch s;
        s.paths = {Toe(bead)};
        s.type = c.type;
        s.startOffset = c.startOffset;
        s.endOffset = c.endOffset;
        s.bead = c.bead;
        s.gap = c.gap;
        auto f = StitchFeature(s, c.version);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        // The error field keeps its starting code on success and is not 0, so the status alone
        // tells whether the recompute worked.
        EXPECT_EQ(r.featureError, kStitchStartingError);
        // The bead keeps its handle: the gaps are cut from the same body and no new one is
        // returned.
        EXPECT_EQ(r.resultEntity, bead);
        EXPECT_TRUE(KernelBodyValid(bead));
        EXPECT_NEAR(BodyVolume(bead), kSwSection * c.kept * kSwCube, 1e-12);
        EXPECT_EQ(BodyFaceCount(bead), c.faces);
        EXPECT_EQ(SwSolidRegions(bead), c.pieces);
        // the working label is gone
        EXPECT_EQ(LabelledCount(bead, kStitchedEdgeLabel), 0);
    }
}

namespace {

// The label texts of the stitch weld attributes on the body's groups.
std::vector<std::string> SwLabelTexts(int body) {
    int attdef = 0;
    FuAskWeldAttdef(&attdef);
    std::vector<std::string> texts;
    int n = 0;
    GM_tag_t* a = nullptr;
    GM_PART_ask_all_attribs(body, attdef, &n, &a);
    for (int i = 0; i < n; ++i) {
        char* t = nullptr;
        GM_ATTRIB_ask_string(a[i], 1, &t);
        // An attribute without text still adds an entry, which keeps a label written as empty
        // apart from no label at all.
        texts.emplace_back(t ? t : "");
        GM_MEMORY_free(t);
    }
    GM_MEMORY_free(a);
    return texts;
}

}  // namespace

// The two outer ends of the path are not cut by a gap and get no key, so three beads give four
// named faces.
TEST_F(SwJoint, BeadEndsAreLabelledNamedAndTheLabelTextWritten) {
    const int bead = TBead();
    Stitch s;
    s.paths = {Toe(bead)};
    auto f = StitchFeature(s);
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    // four cut faces: bead 1's end, bead 2's start and end, bead 3's start
    const auto keys = SwEndKeys(bead);
    ASSERT_EQ(keys.size(), 4u);
    std::vector<std::pair<int, int>> beadAndSide;
    for (const auto& k : keys) {
        ASSERT_EQ(k.size(), 20u);
        EXPECT_EQ(k[0], 1);
        EXPECT_EQ(k[4], 1);
        // Bytes 12 and 16 are the low bytes of the fourth and fifth int: the bead's number, and 1
        // for its start or 2 for its end. The pair 2, 1 is the start of bead 2.
        beadAndSide.emplace_back(k[12], k[16]);
    }
    std::sort(beadAndSide.begin(), beadAndSide.end());
    EXPECT_EQ(beadAndSide, (std::vector<std::pair<int, int>>{{1, 2}, {2, 1}, {2, 2}, {3, 1}}));
    // the member names no style the document knows: its default one
    EXPECT_EQ(SwLabelTexts(bead), (std::vector<std::string>{"50.00 mm-75.00 mm"}));
    // The starts are those of beads 2 and 3, the ends those of beads 1 and 2.
    EXPECT_EQ(LabelledCount(bead, kBeadStartFaceLabel), 2);
    EXPECT_EQ(LabelledCount(bead, kBeadEndFaceLabel), 2);
}

// Format 1 writes the bead length and the pitch, 50 and 50 + 25 = 75. Format 2 writes the number
// of beads and their length, and format 3 adds the gap in brackets. Format 0 still writes the
// attribute, with an empty text.
TEST_F(SwJoint, LabelFormatsFollowTheDimensionStyle) {
    doc_->Styles()->AddDimensionStyle("Weld", MakeDimensionStyleSettings(1, 3, 4, 1));
    doc_->Styles()->AddDimensionStyle("Inch", MakeDimensionStyleSettings(2, 5, 0, 5));
    struct Case {
        double format;
        const char16_t* style;
        const char* text;
    } cases[] = {
        {1, u"Weld", "50.00 mm-75.00 mm"},
        {2, u"Weld", "3X50.00 mm"},
        {3, u"Weld", "3X50.00 mm(25.00 mm)"},
        {0, u"Weld", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const int bead = TBead();
        Stitch s;
        s.paths = {Toe(bead)};
        s.format = c.format;
        s.style = c.style;
        auto f = StitchFeature(s);
        const RecomputeResult r = doc_->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << r.featureError;
        EXPECT_EQ(SwLabelTexts(bead), (std::vector<std::string>{c.text}));
    }
    // a fractional style: code 5 gives sixteenths
    StitchLabelStyle inch{2, 5, 0, 5, 0};
    std::string text;
    // The lengths go in as metres: 0.0381 is 1 1/2 in and 0.0015875 is 1/16 in.
    ASSERT_EQ(FormatStitchLabelText(inch, 3, 3, 0.0254 * 1.5, 0.0254 * 0.0625, &text), S_OK);
    EXPECT_EQ(text, "3X1 1/2 in(1/16 in)");
    // decimal code 1: one place; code 0 never gives fewer than none
    StitchLabelStyle one{1, 3, 1, 0, 0}, none{1, 3, 0, 0, 0};
    // Format 1 shows the pitch as its second length, so 12 and 28 mm read as 12.0 and 40.0.
    ASSERT_EQ(FormatStitchLabelText(one, 1, 1, 0.012, 0.028, &text), S_OK);
    EXPECT_EQ(text, "12.0 mm-40.0 mm");
    ASSERT_EQ(FormatStitchLabelText(none, 1, 1, 0.012, 0.028, &text), S_OK);
    EXPECT_EQ(text, "12 mm-40 mm");
}

TEST_F(SwJoint, ARingBeadIsStitchedAcrossItsStart) {
    // a pipe r 20, 60 tall, on the plate at (40, 130) mm; its bead legs 6
    const double cx = 40 * kSwMm, cy = 130 * kSwMm, rr = 20 * kSwMm, z = kSwPlate;
    SquareFeature pipe;
    pipe.feature = doc_->AddFeature("JMProtrusionFunction", 1, 13);
    pipe.profile = doc_->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
    // Two half circles close the loop. The wall's centre then lies on the pipe's axis at half its
    // height, which is how it is found below.
    pipe.profile->Arc({cx + rr, cy, z}, {cx - rr, cy, z}, {cx, cy, z}).Arc({cx - rr, cy, z}, {cx + rr, cy, z}, {cx, cy, z});
    Finish(pipe, 60 * kSwMm);
    ASSERT_EQ(doc_->Recompute(pipe.feature.Get()).status, S_OK);
    // Looked up again, since the pipe now stands on this face and the handle from SetUp dates from
    // before it. The pipe's footprint moves the centre only slightly, and it stays beyond y = 85.
    const int plate = FaceWhere([](const GM_vector_t& c) {
        return std::fabs(c.coord[2] - kSwPlate) < 1e-9 && c.coord[1] > kSwWebY1;
    });
    const int wall = FaceWhere([&](const GM_vector_t& c) {
        return std::fabs(c.coord[0] - cx) < 1e-9 && std::fabs(c.coord[1] - cy) < 1e-9 &&
               std::fabs(c.coord[2] - (z + 30 * kSwMm)) < 1e-9;  // the side, not the top
    });
    ASSERT_TRUE(plate && wall);
    fillet_ = Fillet({plate}, {wall}, {158, 6});
    const RecomputeResult fr = doc_->Recompute(fillet_.Get());
    ASSERT_EQ(fr.status, S_OK);
    const int bead = fr.resultEntity;
    int toe = 0;
    for (int e : SwOf(GM_BODY_ask_edges, bead)) {
        const tagGPosition m = SwMid(e);
        // The toe is the circle on the plate at radius 20 + 6 = 26, so the middle of its curve
        // lies 26 mm from the axis whatever its angle.
        if (std::fabs(m.z - z) < 1e-9 && std::fabs(std::hypot(m.x - cx, m.y - cy) - 26 * kSwMm) < 1e-9) toe = e;
    }
    ASSERT_NE(toe, 0);
    EXPECT_EQ(JMDoesSkipPathHaveVertices(Sel({toe}, fillet_->GetUnknown()).object), 0);
    Stitch s;
    // The closed edge has no vertex to start at, so the path gives the toe as its own orienting
    // edge together with a side.
    s.paths = {{{toe}, 0, toe, 2}};
    s.bead = 30;
    s.gap = 20;
    auto f = StitchFeature(s);
    const RecomputeResult r = doc_->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << r.featureError;
    EXPECT_TRUE(KernelBodyValid(bead));
    const double length = 2 * M_PI * 26;
    // The uncut ring is its 18 mm2 section times the way of the section's centre at radius 20 + 2
    // = 22, which is 792 pi. The toe is about 163.36 long and loses three gaps of 20, so the share
    // kept is the toe length less 60 over the whole.
    EXPECT_NEAR(BodyVolume(bead), 792 * M_PI * (length - 60) / length * kSwCube, 1e-11);
    // The beads on the toe run 0 to 30, 50 to 80, 100 to 130 and 150 to 163.36. The last one meets
    // the first across the start, which leaves three pieces.
    EXPECT_EQ(SwSolidRegions(bead), 3);
}

// Whatever the cause, a refused stitch must post one error and leave volume, faces, bodies in the
// partition, labels and name keys as they were.
TEST_F(SwJoint, AFailedStitchLeavesTheBeadAsItWas) {
    struct Case {
        const char* what;
        int featureError;
        std::function<void(Stitch&)> change;
        // Name of the kernel function made to fail during the recompute, or null when the input
        // itself is at fault.
        const char* failing;
    };
    // Bead 150 and gap 100 would each fit on 200 but not together, hence 3161. Of the offsets 120
    // and 250 only the end one is too long, hence 3159.
    const std::vector<Case> cases = {
        {"too short for bead and gap", 3161, [](Stitch& s) { s.bead = 150, s.gap = 100; }, nullptr},
        {"offsets too long", 3159, [](Stitch& s) { s.type = 3, s.startOffset = 120, s.endOffset = 250; }, nullptr},
        {"subtraction refused", 3164, [](Stitch&) {}, "GM_BODY_boolean"},
        {"solid of the gaps refused", 3164, [](Stitch&) {}, "GM_FACE_make_solid_bodies"},
        {"no paths", 3155, [](Stitch& s) { s.paths.clear(); }, nullptr},
        {"wrong count", 137, [](Stitch& s) { s.count = 16; }, nullptr},
        {"NaN bead", 3153, [](Stitch& s) { s.bead = std::nan(""); }, nullptr},
        {"negative gap", 3154, [](Stitch& s) { s.gap = -5; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int bead = TBead();
        const double volume = BodyVolume(bead);
        const int faces = BodyFaceCount(bead);
        // Taken before the stitch, so that a body left over from making the gaps would show as a
        // difference afterwards.
        const auto bodies = PartitionBodies(doc_->Partition());
        Stitch s;
        s.paths = {Toe(bead)};
        // Runs after the path is set, because one of the changes clears the paths again.
        c.change(s);
        auto f = StitchFeature(s);
        // Armed only after the bead has been laid, so that the fillet's own kernel calls cannot
        // use up the failure.
        if (c.failing) GM_TEST_fail_next(c.failing, 1, GM_ERR_general);
        const RecomputeResult r = doc_->Recompute(f.Get());
        // Disarmed at once; a failure that was not reached would otherwise hit the next case.
        if (c.failing) GM_TEST_fail_next(c.failing, 0, 0);
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, c.featureError);
        EXPECT_EQ(r.postings, 1);
        EXPECT_NEAR(BodyVolume(bead), volume, 1e-15);
        EXPECT_EQ(BodyFaceCount(bead), faces);
        EXPECT_EQ(PartitionBodies(doc_->Partition()), bodies);
        EXPECT_EQ(LabelledCount(bead, kStitchedEdgeLabel), 0);
        EXPECT_TRUE(SwEndKeys(bead).empty());
    }
}

TEST_F(SwJoint, WeldLabelledEdgesAreNoPaths) {
    const int bead = TBead();
    // The edge in the corner between plate and web. The fillet has put a weld label on it, which
    // the toe does not have.
    const int root = EdgeAt(bead, 100, 75, 10);
    ASSERT_NE(root, 0);
    EXPECT_EQ(FuAskWeldLabel(root, 0), 1);
    EXPECT_EQ(FuAskWeldLabel(EdgeAt(bead, 100, 69, 10), 0), 0);
    // the root alone: no path edges at all
    Stitch s;
    s.paths = {{{root}, VertexAt(bead, 0, 75, 10), 0, 0}};
    RecomputeResult r = doc_->Recompute(StitchFeature(s).Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kStitchPathMissing);
    // beside a path that is stitched it counts as a failed path
    s.paths.insert(s.paths.begin(), Toe(bead));
    // One path that can be stitched does not save the recompute: the status is a failure, and the
    // volume below shows that the first path's gaps are undone as well.
    r = doc_->Recompute(StitchFeature(s).Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, kStitchSomeFailed);
    EXPECT_NEAR(BodyVolume(bead), kSwSection * 200 * kSwCube, 1e-12);
}

// A chain is valid when its edges join end to end without branching. Toe, cap edge and root do;
// adding the cap's web edge makes three edges meet at (0, 75, 10); toe and root alone do not
// touch. A single edge and an empty list both pass.
TEST_F(SwJoint, ChainAndPathQueriesAnswerOnTheBead) {
    const int bead = TBead();
    const int toe = EdgeAt(bead, 100, 69, 10), root = EdgeAt(bead, 100, 75, 10);
    const int capBase = EdgeAt(bead, 0, 72, 10), capWeb = EdgeAt(bead, 0, 75, 12);
    ASSERT_TRUE(toe && root && capBase && capWeb);
    struct Case {
        std::vector<int> edges;
        int valid;
    } cases[] = {
        {{toe, capBase, root}, 1}, {{toe, capBase, root, capWeb}, 0}, {{toe, root}, 0}, {{toe}, 1}, {{}, 1},
    };
    for (const Case& c : cases) {
        TAG_LIST list;
        for (int e : c.edges) list.Add(e);
        // Starts at a value that is neither answer, so an output left unset is noticed.
        int valid = -1;
        ASSERT_EQ(JMValidateLabeledEdgeChain(&list, &valid), S_OK);
        EXPECT_EQ(valid, c.valid) << c.edges.size();
    }
    IUnknown* owner = fillet_->GetUnknown();
    EXPECT_EQ(JMIsSkipPathClosed(Sel({toe}, owner).object, nullptr), 0);
    EXPECT_EQ(JMDoesSkipPathHaveVertices(Sel({toe}, owner).object), 1);
    EXPECT_EQ(JMDoesSkipPathHaveVertices(Sel({}, owner).object), 1);
    tagGPosition at{};
    EXPECT_EQ(JMGetVertexPosition(Sel({VertexAt(bead, 0, 69, 10)}, owner).object, &at), S_OK);
    EXPECT_NEAR(at.y, kSwToeY, 1e-12);
    // A position is given for exactly one vertex; two or none are refused.
    EXPECT_EQ(JMGetVertexPosition(Sel({VertexAt(bead, 0, 69, 10), VertexAt(bead, 0, 75, 10)}, owner).object, &at),
              E_FAIL);
    EXPECT_EQ(JMGetVertexPosition(Sel({}, owner).object, &at), E_FAIL);
    TAG_LIST labelled;
    EXPECT_TRUE(FAILED(JMGetAllLabeledEdges(&labelled, Sel({}, owner).object, 0)));
    // the faces of the bead around a face: depth first, the face itself first
    const std::vector<int> faces = SwOf(GM_EDGE_ask_faces, toe);
    TAG_LIST around;
    // The bead is a prism with five faces that all connect, so starting from one of them reaches
    // every face.
    ASSERT_EQ(JMGetAllConnectedRegionFaces(faces[0], &around), S_OK);
    EXPECT_EQ(around.Count(), 5);
    EXPECT_EQ(around[0], faces[0]);
}

TEST_F(SwJoint, LabelWeldGroupsEdgesWithItsMemberRecords) {
    const int bead = TBead();
    const int root = EdgeAt(bead, 100, 75, 10), toe = EdgeAt(bead, 100, 69, 10);
    IUnknown* owner = fillet_->GetUnknown();
    // Makes a new label feature for each call and recomputes it. The count sets the table's size,
    // 8 unless a case wants it refused, and the guards keep writes inside a smaller table.
    auto label = [&](std::vector<ArgTable::Ref> edges, std::vector<ArgTable::Ref> members, int count = 8) {
        auto f = doc_->AddFeature("JMLabelWeldMPartFeatureAssocFunction", 1, 1);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        if (count > 1) args->Set(1, static_cast<IJFeature*>(fillet_.Get()), IJFeature::iid);
        if (count > 3) args->List(2, edges).List(3, members);
        f->SetRecompute("JMLabelWeldMPartFeatureAssocFunction", std::move(args));
        return doc_->Recompute(f.Get());
    };
    struct Refusal {
        const char* what;
        HRESULT status;
        int featureError;
        // A callable, so that each refusal runs inside the loop under its own trace and not while
        // the table is built.
        std::function<RecomputeResult()> run;
    };
    const std::vector<Refusal> refusals = {
        {"wrong count", E_INVALIDARG, 137, [&] { return label({Sel({root}, owner)}, {Member(1)}, 9); }},
        {"no members", E_FAIL, 2700, [&] { return label({Sel({root}, owner)}, {}); }},
        {"nothing resolved", E_FAIL, 2703, [&] { return label({Sel({}, owner), Sel({}, owner)}, {Member(1)}); }},
        {"an edge without weld label", E_FAIL, 2704, [&] { return label({Sel({root, toe}, owner)}, {Member(1)}); }},
        {"no edges", E_FAIL, 2702, [&] { return label({}, {Member(1)}); }},
    };
    for (const Refusal& c : refusals) {
        SCOPED_TRACE(c.what);
        const RecomputeResult r = c.run();
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.featureError, c.featureError);
        // A refused input must be reported exactly once.
        EXPECT_EQ(r.postings, 1);
    }
    // two of three inputs resolve to nothing: the third one's edge is grouped
    const RecomputeResult r = label({Sel({}, owner), Sel({}, owner), Sel({root}, owner)}, {Member(1), Member(2)});
    ASSERT_EQ(r.status, S_OK);
    EXPECT_EQ(r.featureError, kLabelStartingError);
    EXPECT_EQ(r.resultEntity, bead);
    int attdef = 0;
    ASSERT_EQ(FuAskWeldLabelAttdefC(&attdef), 1);
    std::vector<std::vector<int>> records;
    // The member records hang on the groups that contain the edge, so the walk goes from the edge
    // to its groups and from each group to its attributes.
    for (int g : SwOf(GM_ENTITY_ask_groups, root))
        for (int a : SwOf([](GM_tag_t e, int* n, GM_tag_t** out) {
                 // The attribute definition is asked for again inside because the lambda must
                 // capture nothing to be passed as a plain function pointer.
                 int d = 0;
                 FuAskWeldLabelAttdefC(&d);
                 return GM_ENTITY_ask_attribs(e, d, n, out);
             }, g)) {
            int k = 0;
            int* v = nullptr;
            GM_ATTRIB_ask_ints(a, 0, &k, &v);
            // The first int is the member's place in the list and the second the weld code.
            // Records with another code are left out, so only those of the label weld are counted.
            if (k > 1 && v[1] == kWeldCodeLabel) records.emplace_back(v, v + k);
            GM_MEMORY_free(v);
            double* value = nullptr;
            GM_ATTRIB_ask_doubles(a, 1, &k, &value);
            GM_MEMORY_free(value);
        }
    // Sorting by the first int puts the records in member order, so records[0] and records[1]
    // belong to Member(1) and Member(2).
    std::sort(records.begin(), records.end());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][0], 0);
    EXPECT_EQ(records[1][0], 1);
    EXPECT_EQ(records[1][2], 2);  // the second member's identifier
    // in a domain of the weld-label class the members are stored without
    // their values
    ASSERT_EQ(ReRegisterObject(doc_->Domain(), static_cast<IJDocumentManager*>(doc_.Get()), WeldLabelDomainClass), S_OK);
    const RecomputeResult zeroed = label({Sel({root}, owner)}, {Member(4)});
    ASSERT_EQ(zeroed.status, S_OK);
    int withoutValue = 0;
    for (int g : SwOf(GM_ENTITY_ask_groups, root))
        for (int a : SwOf([](GM_tag_t e, int* n, GM_tag_t** out) {
                 int d = 0;
                 FuAskWeldLabelAttdefC(&d);
                 return GM_ENTITY_ask_attribs(e, d, n, out);
             }, g)) {
            int k = 0;
            int* v = nullptr;
            double* value = nullptr;
            GM_ATTRIB_ask_ints(a, 0, &k, &v);
            // Decided before the ints are freed and before k is used again for the number of
            // doubles.
            const bool fourth = k > 2 && v[2] == 4;
            GM_MEMORY_free(v);
            GM_ATTRIB_ask_doubles(a, 1, &k, &value);
            // Member 4 brings the value 10.0, so a stored 0.0 shows that the value was left out.
            if (fourth && k == 1 && value[0] == 0.0) ++withoutValue;
            GM_MEMORY_free(value);
        }
    EXPECT_EQ(withoutValue, 1);
    // the root is in weld-labelled groups and listed once
    TAG_LIST labelled;
    ASSERT_EQ(JMGetAllLabeledEdges(&labelled, nullptr, SwOf(GM_EDGE_ask_faces, root)[0]), S_OK);
    EXPECT_EQ(labelled.Count(), 1);
    EXPECT_EQ(labelled[0], root);
}

// A path that is too short is left uncut while the other is stitched, and the status stays S_OK
// with the error 3163. A refused boolean fails the whole recompute and undoes both paths, hence 2
// x 18 x 200 mm3.
TEST_F(SwJoint, EachPathIsStitchedOrUndoneOnItsOwn) {
    // both corners in one fillet: two beads of legs 6 (18 mm2) in one body
    struct Case {
        const char* what;
        bool secondShort;
        // The first path uses the first boolean, so 2 lets it be cut before the second path is
        // refused.
        int failAt;  // the n-th boolean refused (0: none)
        HRESULT status;
        int featureError;
        double volume;  // mm3
    } cases[] = {
        {"both stitched", false, 0, S_OK, 137, 2 * 18 * 150},
        {"the second refused at its gaps", false, 2, JM_E_RECOMPUTE_FAILED, 3157, 2 * 18 * 200},
        {"the second too short", true, 0, S_OK, 3163, 18 * 150 + 18 * 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Recomputed for each case before the failure is armed. With the single size 6 both legs
        // are 6, so each bead has a section of 18 mm2.
        fillet_ = Fillet({baseTop_, baseTopFar_}, {webSide_, webSideFar_}, {158, 6});
        const RecomputeResult fr = doc_->Recompute(fillet_.Get());
        ASSERT_EQ(fr.status, S_OK);
        const int bead = fr.resultEntity;
        Stitch s;
        s.paths = {{{EdgeAt(bead, 100, 69, 10)}, VertexAt(bead, 0, 69, 10), 0, 0}};
        if (c.secondShort)  // the 6 mm cap edge of the far bead on the plate
            s.paths.push_back({{EdgeAt(bead, 0, 88, 10)}, VertexAt(bead, 0, 85, 10), 0, 0});
        else
            s.paths.push_back({{EdgeAt(bead, 100, 91, 10)}, VertexAt(bead, 0, 91, 10), 0, 0});
        auto f = StitchFeature(s);
        if (c.failAt) GM_TEST_fail_next("GM_BODY_boolean", c.failAt, GM_ERR_general);
        const RecomputeResult r = doc_->Recompute(f.Get());
        GM_TEST_fail_next("GM_BODY_boolean", 0, 0);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.featureError, c.featureError);
        EXPECT_TRUE(KernelBodyValid(bead));
        EXPECT_NEAR(BodyVolume(bead), c.volume * kSwCube, 1e-12);
        EXPECT_EQ(LabelledCount(bead, kStitchedEdgeLabel), 0);
    }
}

TEST_F(SwJoint, PreparedRecordsAreStitchedWithoutNames) {
    const int bead = TBead();
    const int toe = EdgeAt(bead, 100, 69, 10);
    {
        // two edges without a start vertex or an orienting edge: no start
        SkipPathRecord records[1];
        // Toe and cap edge form an open chain, but nothing says at which end the layout begins.
        records[0].pathEdges.Add(toe);
        records[0].pathEdges.Add(EdgeAt(bead, 0, 72, 10));
        EXPECT_EQ(api_create_stitch_weld(1, records, 1, 0, 0, 50 * kSwMm, 25 * kSwMm, 1), E_FAIL);
    }
    SkipPathRecord records[1];
    // Calls the stitch function directly on a record filled by hand, with no feature or argument
    // table. The gaps are cut the same way, but the end faces get no name keys.
    records[0].pathEdges.Add(toe);
    records[0].startVertex = VertexAt(bead, 200, 69, 10);  // from the other end: the same gaps mirrored
    records[0].beadBody = bead;
    ASSERT_EQ(api_create_stitch_weld(1, records, 1, 0, 0, 50 * kSwMm, 25 * kSwMm, 1), S_OK);
    EXPECT_NEAR(BodyVolume(bead), kSwSection * 150 * kSwCube, 1e-12);
    EXPECT_EQ(SwSolidRegions(bead), 3);
    ASSERT_EQ(records[0].segmentCount, 2);
    // Measured from x = 200, the first gap runs over distances 50 to 75, so from x = 150 to 125,
    // and the second over 125 to 150, so it ends at x = 50.
    EXPECT_NEAR(records[0].segments[0].start.x, 150 * kSwMm, 1e-9);
    EXPECT_NEAR(records[0].segments[1].end.x, 50 * kSwMm, 1e-9);
    EXPECT_TRUE(SwEndKeys(bead).empty());
    EXPECT_EQ(api_create_stitch_weld(1, records, 1, 0, 0, std::nan(""), 25 * kSwMm, 1), E_INVALIDARG);
    // points along the path's wire: forward from its start, back from its
    // end, and none beyond its edges
    tagGPosition p{};
    // Distances count from the start vertex at x = 200: 30 forward is x = 170, and 30 back from
    // the far end is x = 30. A distance of 201 on the 200 mm path gives 3 and no point.
    ASSERT_EQ(JMSkipPathPointAtDistance(&records[0], false, 0, 0, {}, 30 * kSwMm, true, &p), 0);
    EXPECT_NEAR(p.x, 170 * kSwMm, 1e-9);
    ASSERT_EQ(JMSkipPathPointAtDistance(&records[0], false, 0, 0, {}, 30 * kSwMm, false, &p), 0);
    EXPECT_NEAR(p.x, 30 * kSwMm, 1e-9);
    EXPECT_EQ(JMSkipPathPointAtDistance(&records[0], false, 0, 0, {}, 201 * kSwMm, true, &p), 3);
    ASSERT_EQ(JMEdgePointAtDistance(records[0].orderedEdges[0], 20 * kSwMm, true, &p), S_OK);
    EXPECT_NEAR(p.x, 180 * kSwMm, 1e-9);
}

namespace {

// Collects the names of the journals in the diagnostics directory; with no directory set the set
// is empty. Comparing it before and after a recompute shows which journal was added.
std::set<std::string> SwJournals() {
    std::set<std::string> out;
    const std::string& dir = JDiagnosticsDirectory();
    if (dir.empty()) return out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        // The rfind at position 0 asks whether the name begins with the prefix, and the length
        // check guards the substr of the last three characters.
        if (name.rfind("StitchOffset", 0) == 0 && name.size() > 3 && name.substr(name.size() - 3) == ".in")
            out.insert(name);
    }
    return out;
}

}  // namespace

TEST_F(SwJoint, JournalListsThePathsAndLengthsUnderItsFlag) {
    const auto before = SwJournals();
    Stitch s;
    s.type = 2;
    s.startOffset = 5;
    s.endOffset = 5;
    s.bead = 12;
    s.gap = 40;
    s.paths = {Toe(TBead())};
    ASSERT_EQ(doc_->Recompute(StitchFeature(s).Get()).status, S_OK);
    EXPECT_EQ(SwJournals(), before);  // nothing without the flag
    // The first stitch has cut its bead, so the run with the flag gets a new one.
    s.paths = {Toe(TBead())};
    // Replaces the start vertex by an orienting edge and a side, so that the journal has a -1 in
    // the vertex list and a 2 under the sides.
    s.paths[0].start = 0;
    s.paths[0].orienting = s.paths[0].edges[0];
    s.paths[0].side = 2;
    // The flag is on for this one recompute, and the status is checked only after it is reset, so
    // that later cases do not write journals.
    FuSetDebugFlag(5, 1);
    const HRESULT hr = doc_->Recompute(StitchFeature(s).Get()).status;
    FuResetDebugFlag(5);
    EXPECT_EQ(hr, S_OK);
    std::vector<std::string> added;
    for (const std::string& n : SwJournals())
        if (!before.count(n)) added.push_back(n);
    ASSERT_EQ(added.size(), 1u);
    std::ifstream in(std::filesystem::path(JDiagnosticsDirectory()) / added[0]);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The lengths are written in metres with six decimals, so an offset of 5 mm reads 0.005000.
    // Type 2 appears by its name.
    EXPECT_NE(text.find("StitchType: StitchOffset\nNumberOfSkipPaths: 1\nSkipPaths: \n"), std::string::npos) << text;
    EXPECT_NE(text.find("\t-1\nSkipVertices: \n-1\nOrientingEdges: \n"), std::string::npos) << text;
    EXPECT_NE(text.find("Sides: \n2\nStartOffsetLength: 0.005000\nEndOffsetLength: 0.005000\nBeadLength: "
                        "0.012000\nGapLength: 0.040000\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("[COMMENTS]\n\n[ATP#],Active"), std::string::npos);
}

TEST_F(SwJoint, StoredEndFacePathsFollowAnUpstreamEdit) {
    const int bead = TBead();
    // TBead makes its values in the order 159, 6, 4, so the second from the end is the 6 mm leg
    // along the base. It must be fetched before StitchFeature adds values of its own.
    ComPtr<HostValue> firstLeg = values_[values_.size() - 2];
    const int toe = EdgeAt(bead, 100, 69, 10);
    Stitch s;
    s.paths = {{{toe}, 0, toe, 2}};
    auto f = StitchFeature(s);
    // the path and its orienting edge held by stored paths, as a host keeps them
    const auto toePath = EntityPathBytes(toe, bead, doc_->Domain());
    ASSERT_FALSE(toePath.empty());
    // StitchFeature made the path selection and then the orienting one, with none for the missing
    // start vertex, so they are the last two kept. With stored paths they can find the toe again
    // after the bead is rebuilt.
    keep_[keep_.size() - 2]->SetPath(toePath);
    keep_.back()->SetPath(toePath);
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    // Pairs the stored path of each cut face with its name key, to be compared after the edit.
    std::vector<std::pair<std::vector<std::uint8_t>, std::vector<unsigned char>>> stored;
    for (int face : SwOf(GM_BODY_ask_faces, bead)) {
        int length = 0;
        unsigned char* bytes = nullptr;
        if (NmAskBoundNameKey(face, kSkipWeldBindFunction, 0, &length, &bytes) == S_OK && bytes)
            stored.emplace_back(EntityPathBytes(face, bead, doc_->Domain()),
                                std::vector<unsigned char>(bytes, bytes + length));
        NmFreeBoundNameKey(bytes);
    }
    ASSERT_EQ(stored.size(), 4u);
    // the fillet's leg along the base 6 -> 8 upstream, then the stitch again
    firstLeg->SetValue(8 * kSwMm);
    // The fillet comes first, since the stitch works on the body it rebuilds. That body is then
    // asked for again and the earlier handle is not used.
    ASSERT_EQ(doc_->Regenerate(fillet_.Get()).status, S_OK);
    const int grown = fillet_->ResultBody();
    ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
    EXPECT_TRUE(KernelBodyValid(grown));
    // The section is now 8 x 4 / 2 = 16 mm2, and the layout along the toe still keeps 150 mm.
    EXPECT_NEAR(BodyVolume(grown), 16 * 150 * kSwCube, 1e-12);
    for (const auto& [path, key] : stored) {
        // Each path taken before the edit must lead to exactly one face of the new bead, and that
        // face must carry the same key.
        const std::vector<int> found = ResolveStoredPath(std::vector<unsigned char>(path.begin(), path.end()), grown);
        ASSERT_EQ(found.size(), 1u);
        int length = 0;
        unsigned char* bytes = nullptr;
        ASSERT_EQ(NmAskBoundNameKey(found[0], kSkipWeldBindFunction, 0, &length, &bytes), S_OK);
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + length), key);
        NmFreeBoundNameKey(bytes);
    }
}

namespace {

// The bead length a stitch keeps of a path of `length`, from the rule that
// every bead or gap end strictly inside the path is laid and a gap begun
// runs at most to the path's end.
double SwKeptLength(int type, double length, double s, double e, double b, double g) {
    // Type 3 cuts nothing between its offsets, so only the offsets are taken off.
    if (type == 3) return length - s - e;
    // Only type 2 lays its beads between the offsets; the other layout uses the whole length and
    // ignores them.
    const double from = type == 2 ? s : 0.0, to = type == 2 ? length - e : length;
    const double r = to - from;
    double removed = 0;
    // Gap k runs from k * (b + g) + b to (k + 1) * (b + g), cut short at r. With r = 175, b = 50
    // and g = 25 the gaps start at 50 and 125, the next start at 200 ends the loop, and 50 is
    // removed. The margin keeps a gap that would begin right at the end from counting.
    for (int k = 0; k * (b + g) + b < r - 1e-9; ++k) removed += std::min(r, (k + 1) * (b + g)) - (k * (b + g) + b);
    return length - (type == 2 ? s + e : 0.0) - removed;
}

}  // namespace

TEST_F(SwJoint, SeededInputsAreRefusedOrKeepTheirClosedForm) {
    // The fixed seed gives the same inputs on each run, so a failing round can be repeated.
    std::mt19937 random(94);
    std::uniform_real_distribution<double> inRange(4, 130), offset(0, 110);
    std::uniform_int_distribution<int> type(1, 3), far(0, 9);
    // Negative, zero, not a number, infinite, huge and tiny lengths, put in for the bead or the
    // end offset in about one round of ten each. The shift by 3 gives the two different values if
    // both are replaced in one round.
    const double odd[] = {-5, 0, std::nan(""), HUGE_VAL, 1e7, 1e-9};
    int stitched = 0, refused = 0;
    for (int n = 0; n < 12; ++n) {
        Stitch s;
        s.type = type(random);
        s.bead = inRange(random);
        s.gap = inRange(random);
        s.startOffset = offset(random);
        s.endOffset = offset(random);
        if (far(random) == 0) s.bead = odd[n % 6];
        if (far(random) == 0) s.endOffset = odd[(n + 3) % 6];
        SCOPED_TRACE(testing::Message() << "type " << s.type << " bead " << s.bead << " gap " << s.gap << " offsets "
                                        << s.startOffset << " " << s.endOffset);
        const int bead = TBead();
        const double volume = BodyVolume(bead);
        s.paths = {Toe(bead)};
        const RecomputeResult r = doc_->Recompute(StitchFeature(s).Get());
        // Refusal is allowed for any input, provided that an error code is set and the bead keeps
        // its volume.
        if (FAILED(r.status)) {
            ++refused;
            EXPECT_NE(r.featureError, 0);
            EXPECT_NEAR(BodyVolume(bead), volume, 1e-15);
            continue;
        }
        ++stitched;
        EXPECT_TRUE(KernelBodyValid(bead));
        EXPECT_NEAR(BodyVolume(bead),
                    kSwSection * SwKeptLength(int(s.type), 200, s.startOffset, s.endOffset, s.bead, s.gap) * kSwCube,
                    1e-11);
    }
    // the table reaches both outcomes
    EXPECT_GE(stitched, 4);
    // Without these lower bounds the loop would also pass if each input were refused or none were.
    EXPECT_GE(refused, 2);
}
