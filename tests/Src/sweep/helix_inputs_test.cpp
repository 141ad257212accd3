// The helix inputs: where the helix starts on its axis, the completion of
// pitch, turns and axis length with the pitch increment, the taper, and the
// feature errors of missing or bad inputs.
#include <cmath>
#include <ostream>

#include "frame/RecomputeFrame.h"
#include "helix_test_kit.h"
#include "sweep/Helix.h"

using namespace helixkit;
using tb::helix::HelixAxisData;

namespace {

// One row of the table: the inputs, whether a profile is handed over, and the answer expected.
// Failing rows fill the geometric fields with placeholders, since the test returns before reading
// them.
struct InputCase {
    const char* name;
    HelixInputs in;
    bool withProfile;  // the first profile lies in the plane z = 10
    HRESULT hr;
    // Compared on failing rows too. Inputs that are present but cannot be solved, such as a ratio
    // of 0.6 over 4 turns, fail with E_FAIL and leave this at 0; a missing input or an unknown
    // code sets a number.
    int featureError;
    // expected (checked on success)
    tagGPosition start, end;
    // These satisfy length = pitch * turns + increment * turns^2 / 2. With pitch 5, 4 turns and
    // end pitch 9 the increment is (9 - 5) / 4 = 1 and the axis grows to 20 + 8 = 28.
    double pitch, turns, increment, taper;
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

// Fields other than the two axis points keep the defaults of HelixInputs unless the caller passes
// its own set.
HelixInputs Axis(tagGPosition a, tagGPosition b, HelixInputs in = {}) {
    in.axisStart = a;
    in.axisEnd = b;
    return in;
}
// The inputs come by value, so f edits a private copy and a row cannot disturb another. A plain
// function pointer suffices because the lambdas capture nothing.
HelixInputs With(HelixInputs in, void (*f)(HelixInputs&)) {
    f(in);
    return in;
}

class HelixInputsTable : public HelixScene, public ::testing::WithParamInterface<InputCase> {};

// Helix() serves only to fill an argument table here; nothing is recomputed. The references are
// picked out of that table and passed straight to JMGetHelixAxisData, so its own HRESULT and
// feature error are seen.
TEST_P(HelixInputsTable, CompleteAndCheck) {
    const InputCase& c = GetParam();
    auto profile = doc_->AddProfile(
        MakePlaneRecord(tagGPosition{0, 0, 10}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    auto f = Helix("JMHelixProtrusionFunction", false, {profile}, c.in);
    ArgTable& args = *f->Inputs();
    AssocArg* a = args.Data();
    const int n = args.Count();
    auto in = [&](int i) { return tb::frame::SingleInput(a, n, i); };
    tb::helix::HelixInputRefs refs;
    // The numbers are positions in the feature's argument table and must follow its order; a
    // shifted index would feed one input's value to another.
    refs.axis = in(2), refs.axisStartCode = in(3), refs.extent = in(5), refs.pitch = in(7), refs.turns = in(8);
    refs.direction = in(9), refs.from = in(10), refs.to = in(11), refs.taperAngle = in(12), refs.taperSense = in(13);
    refs.endPitch = in(14), refs.pitchRatio = in(15), refs.startRadius = in(16), refs.endRadius = in(17);
    refs.accuracy = in(18);
    // The row is recognised by its name, so renaming it would leave the axis in place and the
    // expected error 33 would not come. The std::string makes this a comparison of text, not of
    // pointers.
    if (c.name == std::string("axis missing")) refs.axis = nullptr;
    HelixAxisData out;
    const HRESULT hr = tb::helix::JMGetHelixAxisData(refs, c.withProfile ? profile->GetUnknown() : nullptr, 5, &out);
    EXPECT_EQ(hr, c.hr);
    EXPECT_EQ(out.featureError, c.featureError);
    // Also stops when a row succeeds or fails against expectation, as the EXPECT_EQ above does not
    // end the test.
    if (FAILED(hr) || FAILED(c.hr)) return;
    // Only x and z are compared, which is enough while the axes in the table stay in the plane y =
    // 0.
    EXPECT_NEAR(out.axisStart.x, c.start.x, 1e-12);
    EXPECT_NEAR(out.axisStart.z, c.start.z, 1e-12);
    EXPECT_NEAR(out.axisEnd.x, c.end.x, 1e-9);
    EXPECT_NEAR(out.axisEnd.z, c.end.z, 1e-9);
    EXPECT_NEAR(out.pitch, c.pitch, 1e-12);
    EXPECT_NEAR(out.turns, c.turns, 1e-12);
    EXPECT_NEAR(out.pitchIncrement, c.increment, 1e-12);
    EXPECT_NEAR(out.taper, c.taper, 1e-12);
    EXPECT_NEAR(out.length, std::hypot(out.axisEnd.x - out.axisStart.x, out.axisEnd.z - out.axisStart.z), 1e-9);
}

// Z10 lies in the profile plane z = 10, which the code 44 rows rely on.
const tagGPosition O{0, 0, 0}, Z10{0, 0, 10}, Z20{0, 0, 20}, Z50{0, 0, 50};

// A pitch or turns of 0 is left to be completed: 20 long over 4 turns gives pitch 5. With end
// pitch 15 and pitch 5 the mean is 10, so 2 turns and increment 5. A ratio r sets the increment to
// r times the mean pitch: 0.1 * 6.25 = 0.625. That needs r * turns below 2, hence the failures at
// 0.5 and 0.6.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelixInputsTable,
    ::testing::Values(
        InputCase{"pitch and turns move the axis end", With(Axis(O, Z20), [](HelixInputs& i) { i.pitch = 10, i.turns = 3; }),
                  false, S_OK, 0, O, {0, 0, 30}, 10, 3, 0, 0},
        InputCase{"code 30 starts at the second point",
                  With(Axis(O, Z20), [](HelixInputs& i) { i.startCode = 30, i.pitch = 0; }), false, S_OK, 0, Z20, O,
                  5, 4, 0, 0},
        InputCase{"code 44 takes the end in the profile plane",
                  With(Axis(O, Z10), [](HelixInputs& i) { i.startCode = 44, i.pitch = 0; }), true, S_OK, 0, Z10, O,
                  2.5, 4, 0, 0},
        InputCase{"code 44 keeps the first end when both lie in the plane",
                  With(Axis(Z10, {20, 0, 10}), [](HelixInputs& i) { i.startCode = 44, i.pitch = 0; }), true, S_OK, 0,
                  Z10, {20, 0, 10}, 5, 4, 0, 0},
        InputCase{"pitch from the axis", With(Axis(O, Z20), [](HelixInputs& i) { i.pitch = 0; }), false, S_OK, 0, O,
                  Z20, 5, 4, 0, 0},
        InputCase{"turns and increment from the end pitch",
                  With(Axis(O, Z20), [](HelixInputs& i) { i.turns = 0, i.endPitch = 15; }), false, S_OK, 0, O, Z20, 5,
                  2, 5, 0},
        InputCase{"end pitch alone with the pitch open",
                  With(Axis(O, Z20), [](HelixInputs& i) { i.pitch = 0, i.endPitch = 7; }), false, S_OK, 0, O, Z20, 3,
                  4, 1, 0},
        InputCase{"ratio wins over an end pitch",
                  With(Axis(O, Z20), [](HelixInputs& i) { i.ratio = 0.1, i.endPitch = 9; }), false, S_OK, 0, O,
                  {0, 0, 25}, 5, 4, 0.625, 0},
        InputCase{"end pitch grows the axis", With(Axis(O, Z20), [](HelixInputs& i) { i.endPitch = 9; }), false, S_OK,
                  0, O, {0, 0, 28}, 5, 4, 1, 0},
        InputCase{"radii give the taper",
                  With(Axis(O, Z50), [](HelixInputs& i) {
                      // The radii win over the angle and sense given beside them: (15 - 10) / 50 =
                      // 0.1, not 0.3.
                      i.pitch = 0, i.startRadius = 10, i.endRadius = 15, i.taperAngle = 0.3, i.taperSense = 5;
                  }),
                  false, S_OK, 0, O, Z50, 12.5, 4, 0, std::atan(0.1)},
        InputCase{"outward taper sense 5", With(Axis(O, Z20), [](HelixInputs& i) { i.pitch = 0, i.taperAngle = 0.1, i.taperSense = 5; }),
                  false, S_OK, 0, O, Z20, 5, 4, 0, 0.1},
        InputCase{"inward taper sense 44", With(Axis(O, Z20), [](HelixInputs& i) { i.pitch = 0, i.taperAngle = 0.1, i.taperSense = 44; }),
                  false, S_OK, 0, O, Z20, 5, 4, 0, -0.1},
        InputCase{"pitch shrinking to zero fails",
                  With(Axis(O, Z20), [](HelixInputs& i) { i.ratio = 0.6; }),
                  false, E_FAIL, 0, O, O, 0, 0, 0, 0},
        InputCase{"ratio times turns 2 fails", With(Axis(O, Z20), [](HelixInputs& i) { i.ratio = 0.5; }), false,
                  E_FAIL, 0, O, O, 0, 0, 0, 0},
        InputCase{"end pitch over a zero axis fails",
                  With(Axis(O, O), [](HelixInputs& i) { i.turns = 0, i.endPitch = 7; }), false, E_FAIL, 0, O, O, 0, 0,
                  0, 0},
        InputCase{"axis missing", Axis(O, Z20), false, E_FAIL, 33, O, O, 0, 0, 0, 0},
        InputCase{"extent 14", With(Axis(O, Z20), [](HelixInputs& i) { i.extent = 14; }), false, E_FAIL, 20, O, O, 0,
                  0, 0, 0},
        InputCase{"direction 3", With(Axis(O, Z20), [](HelixInputs& i) { i.direction = 3; }), false, E_FAIL, 20, O, O,
                  0, 0, 0, 0},
        InputCase{"taper sense 6", With(Axis(O, Z20), [](HelixInputs& i) { i.taperSense = 6; }), false, E_FAIL, 20, O,
                  O, 0, 0, 0, 0},
        InputCase{"from-to without a from limit", With(Axis(O, Z20), [](HelixInputs& i) { i.extent = 15; }), false,
                  E_FAIL, 29, O, O, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<InputCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here and needs distinct names,
        // so two rows must differ in more than spaces or punctuation.
        std::string s = info.param.name;
        for (char& ch : s)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return s;
    });

// Goes through a whole recompute, which reports JM_E_RECOMPUTE_FAILED while the feature error
// carries the cause. With a from limit but no to limit that is 31; the table's row without a from
// limit gives 29.
TEST_F(HelixScene, MissingPitchAndToLimitAreReported) {
    HelixInputs in;
    auto plane = doc_->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 5}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    in.extent = 15;
    in.from = ComPtr<IUnknown>(static_cast<IJRefPlane*>(plane.Get()));
    // Names the same interface the pointer above was cast through, so the two must change
    // together.
    in.fromIid = IJRefPlane::iid;
    auto f = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, in);
    RecomputeResult r = doc_->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 31);

    HelixInputs none;
    auto g = Helix("JMHelixProtrusionFunction", false, {Circle(1, 10)}, none);
    AssocArg* a = g->Inputs()->Data();
    // Setting the pitch to 0 would not do, as it would then be completed from the axis; only an
    // empty reference counts as missing.
    a[7].ref.object = nullptr;  // the pitch input left empty
    r = doc_->Recompute(g.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, 19);
}

}  // namespace
