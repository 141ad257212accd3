// The kernel multi-sweep route's option record.
#include <gtest/gtest.h>

#include <host/host.h>

#include "loft/MultiSweep.h"

using namespace loft;
using namespace tbhost;

namespace {

// Checks how FillMultiSweepOptions turns an alignment code and three optional references, two to
// values and one to a direction, into the kernel's option record. One test passes null references
// and reads back the defaults; the other wraps host objects in JIDREFs and reads the fields they
// change.
JIDREF ref(IUnknown* object) { return JIDREF{object, IJValue::iid, 0}; }

}  // namespace

TEST(MultiSweep, AlignmentCodesAndDefaults) {
    struct Case {
        int code, token;
    };
    // The tokens do not follow the order of the codes: 126 gives 21561 but 127 gives 21560, so no
    // fixed offset can replace the mapping.
    for (const Case c : {Case{126, 21561}, Case{127, 21560}, Case{195, 21562}, Case{196, 21563}}) {
        GM_BODY_sweep_o6_t o{};
        ASSERT_EQ(FillMultiSweepOptions(c.code, nullptr, nullptr, nullptr, &o), S_OK);
        EXPECT_EQ(o.alignment, c.token) << c.code;
        EXPECT_EQ(o.o_t_version, 6);
        EXPECT_EQ(o.twist, 21832);
        EXPECT_EQ(o.scale, 23150);
        EXPECT_EQ(o.path_kind, 21520);
        EXPECT_EQ(o.output_kind, 22542);
        EXPECT_DOUBLE_EQ(o.tolerance, 1e-5);
        EXPECT_EQ(o.simplify, 1);
        EXPECT_EQ(o.repair, 1);
        EXPECT_EQ(o.have_direction, 0);
        EXPECT_EQ(o.update, 23250);
        EXPECT_EQ(o.profile_law, 23290);
        EXPECT_EQ(o.twist_law.knot_type, 8500);
        EXPECT_EQ(o.scale_law.kind, 21570);
    }
}

TEST(MultiSweep, OptionValuesAndDirection) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    struct Case {
        double first;
        int scale;
        double second;
        int twist;
    };
    // The first value sets the scale and the second the twist. Only 201 gives 23151 here; 200.9
    // does not round up to it. The second value 250 matches none of 197 to 199 and ends at the
    // default twist 21832.
    for (const Case c : {Case{200.9, 23150, 197, 21832}, Case{201.0, 23151, 198, 21831}, Case{202, 23150, 199, 21830},
                         Case{200, 23150, 250, 21832}}) {
        ComPtr<HostValue> a = doc->AddValue(c.first), b = doc->AddValue(c.second);
        JIDREF ra = ref(static_cast<IJValue*>(a.Get())), rb = ref(static_cast<IJValue*>(b.Get()));
        GM_BODY_sweep_o6_t o{};
        ASSERT_EQ(FillMultiSweepOptions(127, &ra, &rb, nullptr, &o), S_OK);
        EXPECT_EQ(o.scale, c.scale) << c.first;
        EXPECT_EQ(o.twist, c.twist) << c.second;
        double v = 0;
        ASSERT_EQ(QXGetDoubleValueFromLPJIDREF(&ra, &v), S_OK);
        EXPECT_DOUBLE_EQ(v, c.first);
    }
    ComPtr<HostLine> line = doc->AddLine(McMakePosition(0, 0, 0), McMakeUnitVector(0, 0, 1));
    JIDREF rl{static_cast<IJLine*>(line.Get()), IJLine::iid, 0};
    GM_BODY_sweep_o6_t o{};
    ASSERT_EQ(FillMultiSweepOptions(127, nullptr, nullptr, &rl, &o), S_OK);
    EXPECT_EQ(o.have_direction, 1);
    EXPECT_DOUBLE_EQ(o.direction.coord[2], 1.0);
    // The record is reused and still has have_direction at 1, so reading 0 afterwards proves that
    // a zero-length direction clears the field.
    ComPtr<HostLine> null = doc->AddLine(McMakePosition(0, 0, 0), tagGUnitVector{0, 0, 0});
    JIDREF rn{static_cast<IJLine*>(null.Get()), IJLine::iid, 0};
    ASSERT_EQ(FillMultiSweepOptions(127, nullptr, nullptr, &rn, &o), S_OK);
    EXPECT_EQ(o.have_direction, 0);
    EXPECT_EQ(JMVornakMultiSweep(nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 195, nullptr, nullptr, nullptr,
                                 0, nullptr, nullptr),
              JM_E_RECOMPUTE_FAILED);
}
