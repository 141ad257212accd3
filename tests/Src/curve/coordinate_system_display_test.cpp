// The document's coordinate systems as a whole: the display of all of them,
// names in use and the name suffixes of their variables.
#include <gtest/gtest.h>

#include <com/com.h>
#include <coreutil/usertext.h>
#include <host/host.h>
#include <host/host_csys.h>

#include <set>
#include <string>
#include <vector>

#include "curve/CoordinateSystems.h"

using namespace tbhost;

namespace {

// Checks the calls that treat a document's coordinate systems as one set: reading and setting
// their common visibility, and looking up their names and the variables built from a base name and
// a type's suffix. The fixture starts each test with an empty document; Add fills it, and State
// reads it back as 0 for all hidden, 1 for all shown and -1 for mixed. The constant is a value the
// setter is not expected to write, so finding it afterwards means the output was left alone.
constexpr int kChangedUnwritten = -7;

class CsysDocumentDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        doc_ = HostDocument::Create();
        ASSERT_TRUE(doc_);
    }
    // The pointer returned is borrowed: systems_ holds the reference. It stays good when a later
    // Add makes the vector grow, since only the smart pointers move, not the objects.
    HostCoordinateSystem* Add(const std::u16string& name, bool visible) {
        systems_.push_back(AddCoordinateSystem(doc_.Get(), name));
        systems_.back()->SetVisible(visible ? 1 : 0);
        return systems_.back().Get();
    }
    IUnknown* Document() { return static_cast<IJDocumentManager*>(doc_.Get()); }
    int State() {
        int state = 99;
        // EXPECT rather than ASSERT, whose bare return does not compile in a function returning
        // int. If the call leaves state unwritten, 99 comes back and matches no expected state.
        EXPECT_EQ(JMGetVisibilityStatusOfAllCoordinateSystems(Document(), &state), S_OK);
        return state;
    }

    // Declared before systems_ and so destroyed after it: the systems are released while this
    // reference still holds the document.
    ComPtr<HostDocument> doc_;
    std::vector<ComPtr<HostCoordinateSystem>> systems_;
};

TEST_F(CsysDocumentDisplay, EmptyDocumentIsAllHiddenAndSettingChangesNothing) {
    EXPECT_EQ(State(), 0);
    int changed = kChangedUnwritten;
    EXPECT_EQ(JMSetVisibilityStatusOfAllCoordinateSystems(Document(), 1, &changed), S_OK);
    // With nothing to change the call succeeds without writing its output, so a caller has to
    // initialise the variable first.
    EXPECT_EQ(changed, kChangedUnwritten);
    EXPECT_EQ(State(), 0);
}

TEST_F(CsysDocumentDisplay, MixedStateThenSetAllChangesOnlyTheOdd) {
    HostCoordinateSystem* shown = Add(u"CS1", true);
    HostCoordinateSystem* hidden = Add(u"CS2", false);
    EXPECT_EQ(State(), -1);

    int changed = kChangedUnwritten;
    EXPECT_EQ(JMSetVisibilityStatusOfAllCoordinateSystems(Document(), 1, &changed), S_OK);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(shown->Visible(), 1);
    EXPECT_EQ(hidden->Visible(), 1);
    EXPECT_EQ(State(), 1);

    // A non-zero flag counts as shown: nothing more to change.
    changed = kChangedUnwritten;
    EXPECT_EQ(JMSetVisibilityStatusOfAllCoordinateSystems(Document(), 5, &changed), S_OK);
    EXPECT_EQ(changed, kChangedUnwritten);
    EXPECT_EQ(shown->Visible(), 1);

    // Through any object of the document.
    changed = kChangedUnwritten;
    EXPECT_EQ(JMSetDisplayOfCoordinateSystemsCollection(hidden->GetUnknown(), 0, &changed), S_OK);
    // Two systems go from shown to hidden here, yet the output is 1: it is a flag, not a count.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(shown->Visible(), 0);
    EXPECT_EQ(hidden->Visible(), 0);
    int state = 99;
    EXPECT_EQ(JMGetDisplayOfCoordinateSystemsCollection(shown->GetUnknown(), &state), S_OK);
    EXPECT_EQ(state, 0);
}

TEST_F(CsysDocumentDisplay, BadArgumentsAreRefused) {
    int state = 99;
    EXPECT_EQ(JMGetVisibilityStatusOfAllCoordinateSystems(nullptr, &state), E_INVALIDARG);
    // Unlike the setter's output, the state is written on refusal: 99 becomes 0.
    EXPECT_EQ(state, 0);
    EXPECT_EQ(JMGetVisibilityStatusOfAllCoordinateSystems(Document(), nullptr), E_INVALIDARG);
    int changed = kChangedUnwritten;
    EXPECT_EQ(JMSetVisibilityStatusOfAllCoordinateSystems(nullptr, 1, &changed), E_INVALIDARG);
    EXPECT_EQ(JMSetVisibilityStatusOfAllCoordinateSystems(Document(), 1, nullptr), E_INVALIDARG);
    EXPECT_EQ(changed, kChangedUnwritten);
    EXPECT_TRUE(FAILED(JMGetDisplayOfCoordinateSystemsCollection(nullptr, &state)));
    // The null third argument is not what is refused: the next test passes null there and gets
    // S_OK.
    EXPECT_EQ(JMIsCoordSystemNameInUse(nullptr, u"CS1", nullptr), E_INVALIDARG);
    EXPECT_EQ(JMIsCoordSystemNameInUse(Document(), nullptr, nullptr), E_INVALIDARG);
}

// S_OK means in use and S_FALSE free. Both pass SUCCEEDED, so a caller must compare with S_OK
// itself.
TEST_F(CsysDocumentDisplay, NamesInUseAreMatchedExactly) {
    HostCoordinateSystem* first = Add(u"CS1", true);
    // Added hidden, yet its name counts as in use below.
    Add(u"Base frame", false);
    const struct {
        const char16_t* name;
        IUnknown* excluded;
        HRESULT expected;
    } cases[] = {
        {u"CS1", nullptr, S_OK},
        {u"Base frame", first->GetUnknown(), S_OK},
        {u"CS1", first->GetUnknown(), S_FALSE},  // the only holder is excluded
        {u"cs1", nullptr, S_FALSE},              // case-sensitive
        {u"CS", nullptr, S_FALSE},               // a prefix is another name
        {u"CS12", nullptr, S_FALSE},
        {u"", nullptr, S_FALSE},
    };
    for (const auto& c : cases) {
        const std::u16string name(c.name);
        SCOPED_TRACE(std::string(name.begin(), name.end()));
        EXPECT_EQ(JMIsCoordSystemNameInUse(Document(), c.name, c.excluded), c.expected);
    }
}

TEST_F(CsysDocumentDisplay, VariableNamesInUseAreTheDocumentsVariables) {
    HostCoordinateSystem* cs = Add(u"CS1", true);
    // One base name per suffix, so that each of the six is looked up.
    std::vector<std::u16string> bases;
    // Each base gets just one of its six variables, so the S_OK expected below also shows that a
    // single match is enough.
    for (unsigned type = curve::kCsysVariableFirst; type <= curve::kCsysVariableLast; ++type) {
        GUserText suffix;
        ASSERT_EQ(JMGetCoordSysVarNameSuffix(type, &suffix), 1);
        const std::string base = "Frame" + std::to_string(type);
        doc_->SetVariable(base + suffix.str(), 1.0);
        bases.emplace_back(base.begin(), base.end());
    }
    GUserText angleZ;
    ASSERT_EQ(JMGetCoordSysVarNameSuffix(curve::kCsysVariableLast, &angleZ), 1);
    // The literal is split because a hex escape takes in every hex digit that follows, and the d
    // and e of "der" are hex digits.
    doc_->SetVariable(std::string("R\xc3\xa4" "der") + angleZ.str(), 1.0);  // stored in UTF-8
    doc_->SetVariable("Plain", 1.0);

    for (const std::u16string& base : bases) {
        EXPECT_EQ(JMAreCoordSystemVarNamesInUse(cs->GetUnknown(), base.c_str()), S_OK);
        EXPECT_EQ(JMAreCoordSystemVarNamesInUse(Document(), base.c_str()), S_OK);
    }
    const struct {
        const char16_t* base;
        HRESULT expected;
    } cases[] = {
        {u"R\u00e4der", S_OK},
        {u"Rader", S_FALSE},
        {u"CS1", S_FALSE},     // none of its six names is defined
        {u"frame223", S_FALSE},  // case-sensitive
        {u"Frame22", S_FALSE},
        {u"Plain", S_FALSE},   // the name alone is no coordinate-system variable
        {u"", S_FALSE},
    };
    for (const auto& c : cases) {
        const std::u16string base(c.base);
        // Narrowing cuts U+00E4 to one byte, which affects only the trace text; the call gets
        // c.base.
        SCOPED_TRACE(std::string(base.begin(), base.end()));
        EXPECT_EQ(JMAreCoordSystemVarNamesInUse(cs->GetUnknown(), c.base), c.expected);
    }
    EXPECT_EQ(JMAreCoordSystemVarNamesInUse(cs->GetUnknown(), nullptr), E_INVALIDARG);
    // A null object gives E_FAIL, where a null base name gives E_INVALIDARG.
    EXPECT_EQ(JMAreCoordSystemVarNamesInUse(nullptr, u"CS1"), E_FAIL);
    // An object of no document reaches no variable table.
    ComPtr<HostValue> loose = ComMake<HostValue>(1.0);
    EXPECT_EQ(JMAreCoordSystemVarNamesInUse(loose->GetUnknown(), u"Frame223"), E_FAIL);
}

TEST(CsysVariableSuffix, SixDistinctSuffixesAndNothingForOtherTypes) {
    std::set<std::string> suffixes;
    for (unsigned type = curve::kCsysVariableFirst; type <= curve::kCsysVariableLast; ++type) {
        GUserText text;
        EXPECT_EQ(JMGetCoordSysVarNameSuffix(type, &text), 1) << type;
        EXPECT_FALSE(text.str().empty()) << type;
        suffixes.insert(text.str());
    }
    // The set drops duplicates: two types sharing a suffix would leave 5.
    EXPECT_EQ(suffixes.size(), 6u);
    for (unsigned type : {0u, curve::kCsysVariableFirst - 1, curve::kCsysVariableLast + 1}) {
        GUserText text;
        // Filled beforehand so that a call which cleared the text before returning -1 would be
        // noticed.
        text = "kept";
        EXPECT_EQ(JMGetCoordSysVarNameSuffix(type, &text), -1) << type;
        EXPECT_EQ(text.str(), "kept") << type;
    }
}

}  // namespace
