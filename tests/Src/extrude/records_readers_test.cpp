// Extrusion records as constructed, and the readers that fill the offset and
// end-treatment records from a feature's list inputs.
#include <gtest/gtest.h>

#include <ostream>

#include <tarnbrook/host_interfaces.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <vector>

#include "extrude/ExtrudeInternal.h"

namespace {

// A numeric host value; fails its read when asked to.
class Value final : public IJValue {
public:
    explicit Value(double v, bool failRead = false) : v_(v), fail_(failRead) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IJValue::iid || riid == IID_IUnknown) {
            *ppv = static_cast<IJValue*>(this);
            // The returned pointer carries a reference of its own, as COM requires, so a reader
            // that releases what it queried leaves the count balanced.
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        // The out pointer is already nulled here, so a caller that looks at it after the failure
        // finds no stale address.
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    // Counts down but never deletes: the values are locals or vector elements of a test, which
    // owns their lifetime whatever the count says.
    ULONG Release() override { return --refs_; }
    HRESULT SetValue(double v) override {
        v_ = v;
        return S_OK;
    }
    HRESULT GetValue(double* v) override {
        // A failed read returns before writing, so the caller's double keeps what it held.
        if (fail_) return E_FAIL;
        *v = v_;
        return S_OK;
    }

private:
    double v_;
    bool fail_;
    ULONG refs_ = 1;
};

// Wraps the values in the order given. The refs hold plain pointers with no AddRef, so the values
// must outlive the returned list.
std::vector<JIDREF> Refs(std::vector<Value*> values) {
    std::vector<JIDREF> refs;
    for (Value* v : values) refs.push_back(JIDREF{v, IJValue::iid, 0});
    return refs;
}

// 44 is the code a constructed record carries for its type, directions and sides. The reader tests
// below rely on these starting values to tell a field that was read from one left alone.
TEST(ExtrudeRecords, ConstructedRecordsAreNoTreatmentAndNoOffset) {
    TreatmentValues t;
    EXPECT_EQ(t.type, 44);
    EXPECT_EQ(t.draft.directionCode, 44);
    EXPECT_EQ(t.draft.angle, 0.0);
    EXPECT_EQ(t.crown.kind, 0);
    EXPECT_EQ(t.crown.sideCode, 44);
    EXPECT_EQ(t.crown.secondCode, 44);
    EXPECT_EQ(t.crown.wireBody, 0);
    EXPECT_EQ(t.reverse, 0);
    EXPECT_EQ(t.sideFace, 0);
    EXPECT_FALSE(tbx::HasTreatment(&t));
    FromToOffsetValues o;
    EXPECT_EQ(o.offset, 0.0);
    EXPECT_EQ(o.sideCode, 44);
    EXPECT_TRUE(tbx::IsConstructionLimit(4));
    EXPECT_TRUE(tbx::IsConstructionLimit(12));
    EXPECT_FALSE(tbx::IsConstructionLimit(1));
    EXPECT_FALSE(tbx::IsConstructionLimit(2));
    // Pointer-free records keep their exact sizes.
    EXPECT_EQ(sizeof(ExtentProfilePlane), 120u);
    EXPECT_EQ(sizeof(ExtentProfileFrame), 64u);
    EXPECT_EQ(sizeof(TreatmentValues), 72u);
    EXPECT_EQ(sizeof(BooleanMatchRecord), 24u);
}

TEST(ExtrudeReaders, OffsetValuesTakeOffsetAndTruncatedSide) {
    // The side 1.9 must come out as 1, which tells truncation from rounding (2). The third value
    // has no field to go to, and a longer list is still accepted.
    Value off(2.5), side(1.9), extra(7.0);
    auto refs = Refs({&off, &side, &extra});
    FromToOffsetValues o;
    ASSERT_EQ(GetFromToOffsetValues(int(refs.size()), refs.data(), &o), S_OK);
    EXPECT_EQ(o.offset, 2.5);
    EXPECT_EQ(o.sideCode, 1);

    // An empty list may come with a null pointer: it succeeds and the record keeps its constructed
    // side code.
    FromToOffsetValues untouched;
    EXPECT_EQ(GetFromToOffsetValues(0, nullptr, &untouched), S_OK);
    EXPECT_EQ(untouched.sideCode, 44);

    // The offset is stored before the side is read, so when the second read fails the record is
    // left half filled, with 2.5 already in it.
    Value bad(0.0, true);
    auto badRefs = Refs({&off, &bad});
    FromToOffsetValues partial;
    EXPECT_EQ(GetFromToOffsetValues(2, badRefs.data(), &partial), E_FAIL);
    EXPECT_EQ(partial.offset, 2.5);
}

// One input list and the record expected from it. Fields the list doesn't reach are expected at
// their constructed values, except crownSecond, which a successful read of a non-empty list also
// sets.
struct TreatmentCase {
    const char* name;
    std::vector<double> values;  // NaN marks a null element
    int type;
    double angle;
    int direction;
    int crownKind, crownSide, crownSecond;
    double crownValue, crownSecondValue;
};
// A failing row reads as its case.
void PrintTo(const TreatmentCase& c, std::ostream* os) { *os << c.name; }

class TreatmentReader : public ::testing::TestWithParam<TreatmentCase> {};

TEST_P(TreatmentReader, FillsTheRecordByItsType) {
    const auto& c = GetParam();
    // A NaN gets a Value too, though it is never referenced, so that index i means the same
    // element in both vectors. Addresses are taken only in the second loop, once this vector has
    // stopped growing.
    std::vector<Value> values;
    values.reserve(c.values.size());
    for (double v : c.values) values.emplace_back(v);
    std::vector<JIDREF> refs;
    // Only NaN differs from itself, so this comparison picks out the elements to pass as null.
    for (size_t i = 0; i < values.size(); ++i)
        refs.push_back(JIDREF{c.values[i] != c.values[i] ? nullptr : &values[i], IJValue::iid, 0});
    TreatmentValues t;
    ASSERT_EQ(GetTreatmentValues(int(refs.size()), refs.data(), &t), S_OK);
    EXPECT_EQ(t.type, c.type);
    EXPECT_DOUBLE_EQ(t.draft.angle, c.angle);
    EXPECT_EQ(t.draft.directionCode, c.direction);
    EXPECT_EQ(t.crown.kind, c.crownKind);
    EXPECT_EQ(t.crown.sideCode, c.crownSide);
    EXPECT_EQ(t.crown.secondCode, c.crownSecond);
    EXPECT_DOUBLE_EQ(t.crown.value, c.crownValue);
    EXPECT_DOUBLE_EQ(t.crown.secondValue, c.crownSecondValue);
}

const double kNull = 0.0 / 0.0;

// The first value picks the layout. After 173 come angle and direction, and a null is skipped
// without shifting the rest: {173, null, 6.7} gives angle 0 and direction 6. After 174 come kind,
// side, value, second value and second code. Without a second code, side 4 gives 4, while side 2
// or an unset 44 gives 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreatmentReader,
    ::testing::Values(
        TreatmentCase{"draft", {173, 0.1, 5}, 173, 0.1, 5, 0, 44, 5, 0.0, 0.0},
        TreatmentCase{"draftNullSkipped", {173, kNull, 6.7}, 173, 0.0, 6, 0, 44, 5, 0.0, 0.0},
        TreatmentCase{"crownAll", {174, 3, 2, 1.5, 2.5, 9}, 174, 0.0, 44, 3, 2, 9, 1.5, 2.5},
        TreatmentCase{"crownSecondCodeDefaultsTo4", {174, 1, 4, 1.0}, 174, 0.0, 44, 1, 4, 4, 1.0, 0.0},
        TreatmentCase{"crownSecondCodeDefaultsTo5", {174, 1, 2}, 174, 0.0, 44, 1, 2, 5, 0.0, 0.0},
        TreatmentCase{"noneIgnoresTheRest", {44, 3, 3}, 44, 0.0, 44, 0, 44, 5, 0.0, 0.0}),
    [](const auto& info) { return std::string(info.param.name); });

// The type read before the failure stays, and the 5 after it is never reached, so the direction is
// still 44. An empty list also leaves the second code at 44, unlike a list holding only a type.
TEST(ExtrudeReaders, TreatmentReadFailureStopsAndIsReturned) {
    Value type(173), bad(0.0, true), code(5);
    auto refs = Refs({&type, &bad, &code});
    TreatmentValues t;
    EXPECT_EQ(GetTreatmentValues(3, refs.data(), &t), E_FAIL);
    EXPECT_EQ(t.type, 173);
    EXPECT_EQ(t.draft.directionCode, 44);
    TreatmentValues empty;
    EXPECT_EQ(GetTreatmentValues(0, nullptr, &empty), S_OK);
    EXPECT_EQ(empty.type, 44);
    EXPECT_EQ(empty.crown.secondCode, 44);
}

}  // namespace

namespace {

// A null array asks for the count alone. A failed query gives -1, which can match neither the 0
// nor the 1 expected below.
int AttribCount(int entity, int attdef) {
    int n = 0;
    return GM_ENTITY_ask_attribs(entity, attdef, &n, nullptr) == GM_ERR_OK ? n : -1;
}

// The clean-up of an extrusion takes the temporary attributes of every kind
// off the body and all its faces, edges and vertices, and leaves the rest
// (other definitions, other topology of the body, other bodies).
TEST(ExtrudeReaders, TemporaryAttributesLeaveTheWholeBody) {
    GM_tag_t block = 0, other = 0;
    ASSERT_EQ(GM_TEST_make_block(3, 2, 1, &block), GM_ERR_OK);
    ASSERT_EQ(GM_TEST_make_block(1, 1, 1, &other), GM_ERR_OK);
    std::vector<int> loops, otherFaces;
    ASSERT_EQ(pf::BodyAskFaces(other, otherFaces), 0);
    {
        int n = 0;
        GM_tag_t* a = nullptr;
        ASSERT_EQ(GM_BODY_ask_loops(block, &n, &a), GM_ERR_OK);
        loops.assign(a, a + n);
        GM_MEMORY_free(a);
    }
    std::vector<int> faces, edges;
    ASSERT_EQ(pf::BodyAskFaces(block, faces), 0);
    ASSERT_EQ(pf::BodyAskEdges(block, edges), 0);
    int nVertices = 0;
    GM_tag_t* vertexArray = nullptr;
    ASSERT_EQ(GM_BODY_ask_vertices(block, &nVertices, &vertexArray), GM_ERR_OK);
    const std::vector<int> vertices(vertexArray, vertexArray + nVertices);
    GM_MEMORY_free(vertexArray);
    // No pair of definition and entity occurs twice, so a surviving mark counts exactly 1. Edge 3
    // and face 0 each carry one mark that goes and one that stays, and Mark goes from faces but
    // stays on a loop: both the definition and the kind of topology decide.
    const struct {
        pf::Attdef def;
        int entity;
        bool temporary;
    } marks[] = {
        {pf::Attdef::Keep, block, true},          {pf::Attdef::Mark, faces[0], true},
        {pf::Attdef::Mark, faces[5], true},       {pf::Attdef::TempFace, faces[2], true},
        {pf::Attdef::Imprint, edges[3], true},    {pf::Attdef::Start, vertices[1], true},
        {pf::Attdef::TempBody, block, true},      {pf::Attdef::DraftEdgeMark, edges[3], false},
        {pf::Attdef::DraftEdgeMark, faces[0], false},
        {pf::Attdef::Mark, loops[0], false},      {pf::Attdef::Mark, other, false},
        {pf::Attdef::Label, otherFaces[1], false}, {pf::Attdef::Label, faces[4], true},
        {pf::Attdef::Right, edges[0], true},      {pf::Attdef::Left, edges[0], true},
    };
    for (const auto& m : marks) {
        const int def = pf::GetAttdef(m.def);
        ASSERT_NE(def, 0);
        int attrib = 0;
        ASSERT_EQ(pf::MarkEntity(m.entity, def, &attrib), 0);
    }
    EXPECT_EQ(DeleteAMRMTemporaryAttributes(block), 0);
    for (const auto& m : marks)
        EXPECT_EQ(AttribCount(m.entity, pf::GetAttdef(m.def)), m.temporary ? 0 : 1);
    // an entity given on its own loses its own temporary attributes only
    EXPECT_EQ(DeleteAMRMTemporaryAttributes(otherFaces[1]), 0);
    // The block's clean-up left this label in place, as the loop above checked, so the zero comes
    // from this second call.
    EXPECT_EQ(AttribCount(otherFaces[1], pf::GetAttdef(pf::Attdef::Label)), 0);
    EXPECT_EQ(AttribCount(other, pf::GetAttdef(pf::Attdef::Mark)), 1);
    GM_ENTITY_delete(1, &other);
    GM_ENTITY_delete(1, &block);
}

}  // namespace
