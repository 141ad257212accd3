// The clean-up after a copy run: refused copies of document-level objects,
// copied styles, copies hanging off nothing copied, copied coordinate systems
// and embedded objects leaving the document collections, and copies cut
// loose from the relations that computed them.
#include <coreutil/errors.h>
#include <host/host.h>
#include <host/host_copy_objects.h>
#include <host/host_pattern.h>
#include <relengine/re_copy.h>
#include <relengine/relengine.h>
#include <tarnbrook/copy_engine.h>
#include <tarnbrook/copy_validation_interfaces.h>
#include <tarnbrook/curve_interfaces.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pattern/CopyValidation.h"
#include "pattern/OccurrenceCreation.h"

using namespace tbhost;

namespace {

// Code and title that the log entry of a refused copy must carry beside its message text; the
// refusal test compares all three.
constexpr int kCvMessageCode = 49;
constexpr const char* kCvTitle = "PatternCopyValidationCheck";

// Borrowed pointer that stands for the object throughout these tests: the copier's map, the
// document collections and the collector are all filled or searched with it.
IUnknown* CvUnknown(const ComPtr<HostCopyObject>& object) { return object->GetUnknown(); }

// Shared ground for the tests: one document and one collector for the whole test, and a copier
// holding the original-to-copy pairs. Tests that loop over rows call SetUp again to start with an
// empty copier, but the collector outlives that call, so they clear it themselves wherever they
// look into it.
struct CvTest : ::testing::Test {
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostOutput> collector = ComMake<HostOutput>();
    ComPtr<IJObjectCopier> copier;
    void SetUp() override {
        // This local hides the member vector of the same name. The assertion on the next line
        // leaves SetUp before anything is attached if the copier cannot be created.
        IJObjectCopier* made = nullptr;
        ASSERT_EQ(ReCreateObjectCopier(&made), S_OK);
        // Attach takes over the reference the creation call returned. On a repeated SetUp the
        // earlier copier and its pairs are replaced, so a row does not see the copies of the row
        // before it.
        copier.Attach(made);
    }
    // Holds each object from Make until the test ends, so the raw pointers passed around stay
    // valid even for objects that a pass has marked as deleted.
    std::vector<ComPtr<HostCopyObject>> made;
    // Objects hold counted references to their related objects, and some tests relate an object to
    // itself or two objects to each other. Such cycles would never be released by the vector
    // alone, so the references are dropped explicitly.
    void TearDown() override {
        for (auto& m : made) m->DropReferences();
    }
    ComPtr<HostCopyObject> Make(const CLSID& classId, std::vector<IID> interfaces = {}) {
        made.push_back(MakeCopyObject(doc.Get(), classId, std::move(interfaces)));
        return made.back();
    }
    // Adds one original and its copy to the copier's map. An empty copy is mapped as null. A
    // failed assertion here ends only this helper, not the test that called it.
    void Pair(const ComPtr<HostCopyObject>& original, const ComPtr<HostCopyObject>& copy) {
        ASSERT_EQ(copier->MapObject(CvUnknown(original), copy ? CvUnknown(copy) : nullptr, ReCopyMapPlain), S_OK);
    }
    // Compares pointers, so it finds an object only if the collector holds the same pointer that
    // GetUnknown returns.
    bool Collected(const ComPtr<HostCopyObject>& object) const {
        for (const auto& c : collector->Collected())
            if (c.Get() == CvUnknown(object)) return true;
        return false;
    }
    // Going through one named interface fixes which IUnknown base of the output is handed to the
    // functions under test.
    IUnknown* Collector() const { return static_cast<IJAssocOutput*>(collector.Get()); }
};

// A plain class: neither refused, a style nor exempt.
constexpr CLSID kCvPlainClass = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e5f0");

// Runs one original and copy of each listed class through ValidateCopies. The pass must fail with
// exactly one log entry and leave the copy neither deleted nor collected: discarding copies after
// a refusal is the caller's work, which the occurrence test below covers.
TEST_F(CvTest, EachRefusedClassIsReportedAndFailsThePassWhileTheCopyStays) {
    struct Row {
        CLSID classId;
        const char* message;
    };
    const Row rows[] = {
        {CLSID_HostLineStyle, "Line Style getting copied, Pattern Failure.\n"},
        {CLSID_Host3DStyle, "3D Style getting copied, Pattern Failure.\n"},
        {CLSID_HostStyleManager, "Style Manager copied, Pattern Failure.\n"},
        {CLSID_HostPartGraphicSupport, "Part Graphic Support copied, Pattern Failure.\n"},
        {CLSID_HostRefPlaneOwner, "Reference Plane Owner copied, Pattern Failure.\n"},
        {CLSID_HostLocalRefPlaneOwner, "Local Reference Plane Owner copied, Pattern Failure.\n"},
        {CLSID_HostGlobalRefPlaneOwner, "Global Reference Plane Owner copied, Pattern Failure.\n"},
        {CLSID_HostRefAxisOwner, "Reference Axis Owner copied, Pattern Failure.\n"},
        {CLSID_HostLocalRefAxisOwner, "Local Reference Axis Owner copied, Pattern Failure.\n"},
        {CLSID_HostGlobalRefAxisOwner, "Global Reference Axis Owner copied, Pattern Failure.\n"},
        {CLSID_HostPartDimensionsOwner, "Part Dimensions Owner copied, Pattern Failure.\n"},
        {CLSID_HostPartExpressionsOwner, "Part Expressions Owner copied, Pattern Failure.\n"},
        {CLSID_HostSheetsOwner, "Sheets Owner copied, Pattern Failure.\n"},
        {CLSID_HostNameServer, "Name Server copied, Pattern Failure.\n"},
        {CLSID_HostNavigatorView, "Navigator view copied, Pattern Failure.\n"},
        {CLSID_HostNavigatorManager, "Navigator Manager copied, Pattern Failure.\n"},
        {CLSID_HostPropertyTableOwner, "Property Table Owner copied, Pattern Failure.\n"},
        {CLSID_HostPropertyOwner, "Property Owner copied, Pattern Failure.\n"},
    };
    for (const Row& row : rows) {
        // A fresh copier for each row. With the earlier pairs still mapped, their refused copies
        // would take part in this pass too and the check for a single log entry would not hold.
        SetUp();
        collector->Clear();
        auto original = Make(row.classId);
        auto copy = Make(row.classId);
        Pair(original, copy);
        JLogCapture log;
        EXPECT_EQ(ValidateCopies(copier.Get(), Collector()), E_FAIL) << row.message;
        const auto entries = log.Entries();
        // Must stop the test when the count differs, because the lines below index the first
        // entry.
        ASSERT_EQ(entries.size(), 1u) << row.message;
        EXPECT_EQ(entries[0].message, row.message);
        EXPECT_EQ(entries[0].function, kCvTitle);
        EXPECT_EQ(entries[0].code, kCvMessageCode);
        EXPECT_FALSE(copy->deleted) << row.message;
        EXPECT_FALSE(Collected(copy)) << row.message;
    }
    // An ordinary copy passes without a word; a copy of no class cannot be told.
    auto plain = Make(kCvPlainClass);
    // S_FALSE is still a success code: the class is not one the check refuses, and ValidateCopies
    // returns S_OK for copies of this class in the tests below.
    EXPECT_EQ(PatternCopyValidationCheck(CvUnknown(plain), nullptr), S_FALSE);
    EXPECT_EQ(PatternCopyValidationCheck(nullptr, nullptr), E_INVALIDARG);
}

// Follows a refusal through the whole creation of an occurrence: the copy engine copies the
// feature's sheets input, validation refuses that copy, and JMCreateOccurance must fail, return no
// occurrence and delete what it had copied while the originals stay.
TEST_F(CvTest, RefusedCopyFailsTheOccurrenceAndEveryCopyIsDiscarded) {
    auto pattern = ComMake<HostCopyPatternNode>("Pattern");
    IUnknown* patternUnknown = static_cast<IJFeature*>(pattern.Get());
    // The pattern is made known to the document under the occurrence group class for this test
    // only; the last line takes it out again.
    doc->Register(patternUnknown, CLSID_OccurrenceGroup);
    // A feature whose input is a document-level object the copy engine copies.
    auto sheets = Make(CLSID_HostSheetsOwner, {IJCopyableObject::iid});
    auto feature = doc->AddFeature("JMCutoutFunction", 1, 13);
    auto inputs = std::make_unique<ArgTable>(2);
    inputs->Set(0, static_cast<IJFeature*>(feature.Get()), IJFeature::iid);
    inputs->Set(1, CvUnknown(sheets), IID_IUnknown);
    // Slot 0 refers to the feature itself, and the feature takes over the table below. Letting go
    // of that one reference keeps the feature from holding itself alive through its own inputs.
    inputs->Unhold(ComIdentity(feature->GetUnknown()));
    feature->SetRecompute("JMCutoutFunction", std::move(inputs));

    JLogCapture log;
    IUnknown* member = feature->GetUnknown();
    IUnknown* occurrence = nullptr;
    int batch = 0;
    EXPECT_EQ(JMCreateOccurance(0, 1, &member, patternUnknown, 1, 0, &batch, nullptr, &occurrence, nullptr, nullptr),
              E_FAIL);
    // The call can open a batch and still fail, so a batch number other than 0 has to be ended
    // here whatever the result was.
    if (batch) ReEndOccurrenceBatch(batch);
    EXPECT_EQ(occurrence, nullptr);
    EXPECT_TRUE(log.Contains("Sheets Owner copied, Pattern Failure.\n"));
    // Shows that a copy really was made before the refusal; without it the checks for deletion
    // would prove nothing. It also guards the index on the next line.
    ASSERT_EQ(sheets->copies.size(), 1u);
    // The downcast goes through IJPersist, the base by which the copy is stored as an IUnknown.
    // The list still holds a reference, so the deleted flag can be read after the deletion.
    auto* copied = static_cast<HostCopyObject*>(static_cast<IJPersist*>(sheets->copies[0].Get()));
    EXPECT_TRUE(copied->deleted);
    EXPECT_FALSE(sheets->deleted);
    EXPECT_TRUE(pattern->occurrences.empty());
    EXPECT_FALSE(feature->Deleted());
    doc->Unregister(patternUnknown);
}

// A copied style is judged by its use alone. Its original relates only to an object without a
// copy, which would get an ordinary copy removed, yet the used style stays in both rows with use
// 1.
TEST_F(CvTest, CopiedStyleStaysWhileUsedAndGoesWhenUnusedWithoutADanglingTest) {
    struct Row {
        int used;
        bool withCollector;
        bool stays;
    };
    // The four combinations of used or unused with or without a collector. Only the use decides
    // whether the copy stays; the collector decides only how an unused one goes.
    const Row rows[] = {{1, true, true}, {1, false, true}, {0, true, false}, {0, false, false}};
    for (const Row& row : rows) {
        SetUp();
        collector->Clear();
        // Related to an object that is not copied: an ordinary copy of it would dangle.
        auto lonely = Make(kCvPlainClass);
        auto original = Make(CLSID_HostStyle, {IJStyleUsage::iid, IJRelatedObjects::iid});
        original->related.emplace_back(CvUnknown(lonely));
        auto copy = Make(CLSID_HostStyle, {IJStyleUsage::iid, IJRelatedObjects::iid});
        copy->used = row.used;
        Pair(original, copy);
        JLogCapture log;
        EXPECT_EQ(ValidateCopies(copier.Get(), row.withCollector ? Collector() : nullptr), S_OK);
        EXPECT_EQ(log.Count(), 0u);
        // With a collector, removal means being handed to it; without one, the copy is deleted
        // during the pass. The row (0, true) therefore expects a collected copy, and (0, false) a
        // deleted one.
        const bool gone = row.withCollector ? Collected(copy) : copy->deleted;
        EXPECT_EQ(gone, !row.stays) << row.used << row.withCollector;
        EXPECT_FALSE(row.withCollector && copy->deleted);  // the host deletes collected objects later
    }
    // A style object that cannot answer its use refuses the check.
    auto mute = Make(CLSID_HostStyle);
    // This object has the style class but lacks IJStyleUsage, so its use cannot be asked; the
    // check fails instead of taking it for unused.
    EXPECT_EQ(PatternCopyValidationCheck(CvUnknown(mute), nullptr), E_FAIL);
}

// An ordinary copy is removed when none of its original's related objects was copied. Each
// exception changes one thing against the first row: an interface of the original, an interface of
// the copy, or the copy's class.
TEST_F(CvTest, CopiesHangingOffNothingCopiedAreRemovedUnlessKeptByTheirKind) {
    struct Row {
        const char* what;
        CLSID copyClass;
        std::vector<IID> originalInterfaces;
        std::vector<IID> copyInterfaces;
        bool neighbourCopied;  // the original's related object has a copy of its own
        bool removed;
    };
    // The first two rows differ only in whether the neighbour has a copy and give the base rule.
    // In the last row the related list is filled but the original does not offer IJRelatedObjects,
    // so there is nothing to judge by and the copy stays.
    const Row rows[] = {
        {"ordinary, neighbour not copied", kCvPlainClass, {IJRelatedObjects::iid}, {}, false, true},
        {"ordinary, neighbour copied", kCvPlainClass, {IJRelatedObjects::iid}, {}, true, false},
        {"original a body feature", kCvPlainClass, {IJRelatedObjects::iid, IJBodyFeature::iid}, {}, false, false},
        {"original a property store", kCvPlainClass, {IJRelatedObjects::iid, IJPropertyStore::iid}, {}, false,
         false},
        {"copy holds style data", kCvPlainClass, {IJRelatedObjects::iid}, {IJStyleData::iid}, false, false},
        {"dimension", CLSID_HostDimension, {IJRelatedObjects::iid}, {}, false, false},
        {"annotation", CLSID_HostAnnotation, {IJRelatedObjects::iid}, {}, false, false},
        {"variable", CLSID_HostVariable, {IJRelatedObjects::iid}, {}, false, false},
        {"original without related objects", kCvPlainClass, {}, {}, false, false},
    };
    for (const Row& row : rows) {
        SetUp();
        collector->Clear();
        auto neighbour = Make(kCvPlainClass);
        auto original = Make(kCvPlainClass, row.originalInterfaces);
        // The original has a copy itself, so if its relation to itself counted as a copied
        // neighbour, the first row's copy would wrongly be kept.
        original->related.emplace_back(CvUnknown(original));  // relates to itself too
        original->related.emplace_back(CvUnknown(neighbour));
        auto copy = Make(row.copyClass, row.copyInterfaces);
        Pair(original, copy);
        if (row.neighbourCopied) Pair(neighbour, Make(kCvPlainClass));
        // Removing a dangling copy is part of a successful pass, so S_OK is expected in every row,
        // unlike for a refused class.
        EXPECT_EQ(ValidateCopies(copier.Get(), Collector()), S_OK) << row.what;
        EXPECT_EQ(Collected(copy), row.removed) << row.what;
    }
}

// Two copied objects that refer to each other must not keep each other alive. Here the original
// relates only to the embedded object, and that one relates back to the original and on to a
// further object, whose copy alone decides.
TEST_F(CvTest, PairedAndEmbeddedCopiesDangleOnlyWithoutAFurtherCopiedNeighbour) {
    for (bool furtherCopied : {false, true}) {
        SetUp();
        auto original = Make(kCvPlainClass, {IJRelatedObjects::iid});
        auto embedded = Make(kCvPlainClass, {IJRelatedObjects::iid});
        auto further = Make(kCvPlainClass);
        original->related.emplace_back(CvUnknown(embedded));
        embedded->related = {ComPtr<IUnknown>(CvUnknown(original)), ComPtr<IUnknown>(CvUnknown(further))};
        auto copy = Make(kCvPlainClass, {IJPairedObject::iid});
        auto embeddedCopy = Make(kCvPlainClass, {IJEmbeddedObject::iid});
        Pair(original, copy);
        Pair(embedded, embeddedCopy);
        if (furtherCopied) Pair(further, Make(kCvPlainClass));
        // S_FALSE means that the copy dangles, S_OK that it hangs on something copied. Without a
        // copy of the further object the search finds only the pair itself and answers S_FALSE;
        // with one it answers S_OK.
        EXPECT_EQ(IsDanglingCopy(CvUnknown(original), CvUnknown(copy), copier.Get()),
                  furtherCopied ? S_OK : S_FALSE);
        // A related object that stands for itself and stores properties keeps the copy.
        auto store = Make(kCvPlainClass, {IJPropertyStore::iid});
        auto lone = Make(kCvPlainClass, {IJRelatedObjects::iid});
        lone->related.emplace_back(CvUnknown(store));
        // Mapping the object to itself makes it its own copy, so the lone original has a neighbour
        // that counts although nothing new was made.
        Pair(store, store);
        EXPECT_EQ(IsDanglingCopy(CvUnknown(lone), CvUnknown(copy), copier.Get()), S_OK);
    }
    EXPECT_EQ(IsDanglingCopy(nullptr, nullptr, copier.Get()), E_INVALIDARG);
    // An object without IJRelatedObjects gives an error here rather than a plain no. In the whole
    // pass this does not lead to failure: the last row of the test above keeps such a copy and
    // returns S_OK.
    EXPECT_EQ(HasCopiedNeighbour(CvUnknown(Make(kCvPlainClass)), nullptr, copier.Get()), E_FAIL);
}

// Four copies go through one pass: a coordinate system held by two collections, one held by none,
// an embedded object and a plain object. None of the originals offers related objects, so no copy
// is removed as dangling and only the clean-up of the collections shows.
TEST_F(CvTest, CopiedCoordinateSystemIsHiddenAndLeavesTheFirstCollectionHoldingIt) {
    HostDocumentCollections* collections = doc->Collections();
    auto csysOriginal = Make(kCvPlainClass);
    auto csys = Make(kCvPlainClass, {IJCoordinateSystems::iid});
    auto unheldOriginal = Make(kCvPlainClass);
    auto unheld = Make(kCvPlainClass, {IJCoordinateSystems::iid});
    auto embeddedOriginal = Make(kCvPlainClass);
    auto embedded = Make(kCvPlainClass, {IJEmbeddedObject::iid});
    auto otherOriginal = Make(kCvPlainClass);
    auto other = Make(kCvPlainClass);
    // The coordinate system joined the second and third collections.
    collections->Make(HostCsysCollectionSecond)->AddObject(CvUnknown(csys), 0);
    collections->Make(HostCsysCollectionThird)->AddObject(CvUnknown(csys), 0);
    collections->Make(HostDocumentCollection)->AddObject(CvUnknown(embedded), 0);
    collections->Make(HostDocumentCollection2)->AddObject(CvUnknown(other), 0);
    // The word starts with another bit set, so the check below can tell adding the copy bit from
    // overwriting the word.
    embedded->state.words[kEmbeddedCopyWord] = 0x1;
    Pair(csysOriginal, csys);
    Pair(unheldOriginal, unheld);
    Pair(embeddedOriginal, embedded);
    Pair(otherOriginal, other);

    EXPECT_EQ(ValidateCopies(copier.Get(), Collector()), S_OK);
    EXPECT_EQ(csys->visible, 0);
    EXPECT_EQ(collections->slots[HostCsysCollectionSecond]->Contains(CvUnknown(csys)), S_FALSE);
    // Only the first collection found to hold the coordinate system gives it up; its entry in the
    // third one remains.
    EXPECT_EQ(collections->slots[HostCsysCollectionThird]->Contains(CvUnknown(csys)), S_OK);
    // Hiding does not depend on membership: a coordinate system in no collection is hidden too,
    // and the pass still succeeds.
    EXPECT_EQ(unheld->visible, 0);
    EXPECT_EQ(embedded->state.words[kEmbeddedCopyWord], 0x1u | kEmbeddedCopyBit);
    EXPECT_EQ(collections->slots[HostDocumentCollection]->Contains(CvUnknown(embedded)), S_FALSE);
    EXPECT_EQ(collections->slots[HostDocumentCollection2]->Contains(CvUnknown(other)), S_FALSE);
    // Each of the six collections is asked for once in the pass.
    EXPECT_EQ(collections->fetches, HostCollectionCount);
    EXPECT_TRUE(collector->Collected().empty());
}

// A copy that offers a value and its option gets the option pair 4 and 0. This needs no collector,
// while a missing copier is refused as an invalid argument.
TEST_F(CvTest, CopiedValuesGetTheCopyOption) {
    auto original = Make(kCvPlainClass);
    auto copy = Make(kCvPlainClass, {IJValue::iid, IJValueOption::iid});
    Pair(original, copy);
    EXPECT_EQ(ValidateCopies(copier.Get(), nullptr), S_OK);
    EXPECT_EQ(copy->valueOption[0], 4);
    EXPECT_EQ(copy->valueOption[1], 0);
    EXPECT_EQ(ValidateCopies(nullptr, nullptr), E_INVALIDARG);
}

// A copied object whose one relation refers to: a marked record of an
// ordinary object, a body feature, a plane of no owner, a plane of an owner,
// a topology proxy, a kept object and a tie relation's placeholder.
struct CvDisconnect : CvTest {
    ComPtr<HostCopyObject> object, ordinary, bodyFeature, keptObject, placeholder, owner, profileElement;
    ComPtr<HostRefPlane> freePlane, ownedPlane;
    ComPtr<HostSelection> proxy;
    ComPtr<HostArgumentRelation> relation;
    // Word given to the ordinary object's record; it must survive when the object reference in
    // that record is cleared.
    static constexpr std::int32_t kMarkedWord = 0x11;
    void SetUp() override {
        CvTest::SetUp();
        const HostPlaneRecord plane = MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
        object = Make(kCvPlainClass, {IJRelationStore::iid, IJRelationRemoval::iid, IJResultReset::iid,
                                      IJCoordinateSystems::iid, IJCsysOption::iid});
        // Any value other than 0 would do: it lets the profile test see the option being cleared.
        object->csysOption = 3;
        ordinary = Make(kCvPlainClass);
        bodyFeature = Make(kCvPlainClass, {IJBodyFeature::iid});
        keptObject = Make(kCvPlainClass);
        placeholder = Make(kCvPlainClass);
        // The interface that spares this object matters only to DisconnectCopiedProfile;
        // DisconnectCopiedObject collects it like an ordinary one.
        profileElement = Make(kCvPlainClass, {IJKeepOnDisconnect::iid});
        owner = Make(CLSID_HostLocalRefPlaneOwner);
        freePlane = doc->AddRefPlane(plane);
        ownedPlane = doc->AddRefPlane(plane);
        // This container is the only difference between the two planes, which are built from the
        // same record.
        ASSERT_EQ(ReSetContainerObject(ownedPlane->GetUnknown(), 0, CvUnknown(owner)), S_OK);
        proxy = doc->AddSelection({});
        relation = ComMake<HostArgumentRelation>();
        // The order of these calls fixes the record numbers the tests read: 0 is the object
        // itself, 1 the marked ordinary object and 2 the body feature.
        relation->AddArgument(CvUnknown(object), IJRelationStore::iid);
        relation->AddArgument(CvUnknown(ordinary), IID_IUnknown, 0, kMarkedWord);
        relation->AddArgument(CvUnknown(bodyFeature), IJBodyFeature::iid);
        relation->AddArgument(freePlane->GetUnknown(), IJRefPlane::iid);
        relation->AddArgument(ownedPlane->GetUnknown(), IJRefPlane::iid);
        relation->AddArgument(proxy->GetUnknown(), IJTopoProxy::iid);
        relation->AddArgument(CvUnknown(keptObject), IID_IUnknown);
        relation->AddArgument(CvUnknown(placeholder), IID_TieRelationPlaceholder);
        relation->AddArgument(CvUnknown(profileElement), IID_IUnknown);
        object->relations.push_back(relation);
    }
    void TearDown() override {
        // The plane leaves its owner before the base class drops the references of the objects,
        // the owner among them.
        ReSetContainerObject(ownedPlane->GetUnknown(), 0, nullptr);
        CvTest::TearDown();
    }
    // Takes a pointer to any interface and reduces it to the object's identity first, because
    // planes and proxies are passed in here as well as the objects from Make.
    bool IsCollected(IUnknown* o) const {
        for (const auto& c : collector->Collected())
            if (c.Get() == ComIdentity(o)) return true;
        return false;
    }
};

// Of the nine arguments, three are collected: the ordinary object, the owned plane and the profile
// element. The proxy is returned in its own list instead, and the flag decides only whether the
// relation itself is taken off the object.
TEST_F(CvDisconnect, ObjectLosesWhatOnlyItsRelationsUsedAndMarkedRecordsKeepTheirWord) {
    for (int removeRelations : {0, 1}) {
        // Builds new objects and a new relation for each flag value, since the call clears records
        // and may empty the list of relations. The matching TearDown stands at the end of the
        // loop.
        SetUp();
        collector->Clear();
        const std::vector<IUnknown*> keep = {CvUnknown(keptObject)};
        std::vector<ComPtr<IUnknown>> proxies;
        ASSERT_EQ(DisconnectCopiedObject(CvUnknown(object), Collector(), removeRelations, &keep, &proxies), S_OK);
        EXPECT_EQ(object->resets, 1);
        EXPECT_TRUE(IsCollected(CvUnknown(ordinary)));
        EXPECT_TRUE(IsCollected(ownedPlane->GetUnknown()));
        EXPECT_TRUE(IsCollected(CvUnknown(profileElement)));
        EXPECT_EQ(collector->Collected().size(), 3u);  // nothing else: self, body feature, free plane, proxy, kept, placeholder
        ASSERT_EQ(proxies.size(), 1u);
        EXPECT_EQ(proxies[0].Get(), proxy->GetUnknown());
        // The marked record keeps its place with only its first word.
        const AssocArg& marked = relation->records[1];
        EXPECT_EQ(marked.engineWord0, kMarkedWord);
        EXPECT_EQ(marked.ref.object, nullptr);
        EXPECT_EQ(marked.ref.flags, 0u);
        EXPECT_EQ(relation->records[2].ref.object, static_cast<IUnknown*>(CvUnknown(bodyFeature)));
        EXPECT_EQ(object->relations.size(), removeRelations ? 0u : 1u);
        TearDown();
    }
}

// The profile variant differs from the object variant: it clears the coordinate system option,
// does not reset the result, and spares objects that offer IJKeepOnDisconnect. With no keep list
// the otherwise kept object is collected, which again makes three.
TEST_F(CvDisconnect, ProfileClearsItsOptionAndLeavesWhatItKeepsOnDisconnect) {
    ASSERT_EQ(DisconnectCopiedProfile(CvUnknown(object), Collector(), 1, nullptr), S_OK);
    EXPECT_EQ(object->csysOption, 0);
    EXPECT_EQ(object->resets, 0);
    EXPECT_TRUE(IsCollected(CvUnknown(ordinary)));
    EXPECT_TRUE(IsCollected(ownedPlane->GetUnknown()));
    EXPECT_TRUE(IsCollected(CvUnknown(keptObject)));  // no keep list given
    EXPECT_FALSE(IsCollected(CvUnknown(profileElement)));
    EXPECT_FALSE(IsCollected(proxy->GetUnknown()));
    EXPECT_EQ(collector->Collected().size(), 3u);
    EXPECT_TRUE(object->relations.empty());
    // The fixture still holds the relation after the object has let go of it, so its cleared
    // record can be read here.
    EXPECT_EQ(relation->records[1].ref.object, nullptr);
}

TEST_F(CvDisconnect, RefusalsAndDeletionWithoutACollector) {
    EXPECT_EQ(DisconnectCopiedObject(nullptr, nullptr, 0, nullptr, nullptr), E_INVALIDARG);
    auto storeless = Make(kCvPlainClass);
    // The object has no IJRelationStore, so its relations cannot be reached and the call fails.
    EXPECT_EQ(DisconnectCopiedObject(CvUnknown(storeless), nullptr, 0, nullptr, nullptr), E_FAIL);
    // A profile whose option cannot be read fails before anything is removed.
    auto optionless = Make(kCvPlainClass, {IJCoordinateSystems::iid, IJRelationStore::iid});
    EXPECT_EQ(DisconnectCopiedProfile(CvUnknown(optionless), nullptr, 0, nullptr), E_FAIL);
    // Without a collector the unwanted objects are deleted at once.
    ASSERT_EQ(DisconnectCopiedObject(CvUnknown(object), nullptr, 0, nullptr, nullptr), S_OK);
    EXPECT_TRUE(ordinary->deleted);
    EXPECT_TRUE(keptObject->deleted);
    EXPECT_FALSE(bodyFeature->deleted);
    EXPECT_FALSE(placeholder->deleted);
}

TEST_F(CvDisconnect, ReferencePlaneBelongsToAnOwnerOnlyThroughAnOwnerClass) {
    EXPECT_NE(IsOwnedReferencePlane(ownedPlane->GetUnknown()), 0);
    EXPECT_EQ(IsOwnedReferencePlane(freePlane->GetUnknown()), 0);
    // A sheets owner can contain the plane but is not a reference plane owner, so having some
    // container is not enough.
    auto other = Make(CLSID_HostSheetsOwner);
    ASSERT_EQ(ReSetContainerObject(freePlane->GetUnknown(), 0, CvUnknown(other)), S_OK);
    EXPECT_EQ(IsOwnedReferencePlane(freePlane->GetUnknown()), 0);
    ReSetContainerObject(freePlane->GetUnknown(), 0, nullptr);
    EXPECT_EQ(IsOwnedReferencePlane(nullptr), 0);
}

// Interfaces are looked up by the value of their id, so two interfaces sharing one could be handed
// out for each other. Comparing the seven ids with the four coordinate system ids gives 28 pairs,
// all of which must differ.
TEST(CvInterfaceIds, CopyEngineInterfacesAreDistinctFromTheCoordinateSystemOnes) {
    const IID copyIds[] = {IJObjectCopier::iid, IJCopyableObject::iid, IJTransformable::iid, IJObjectCollector::iid,
                           IJDeletableObject::iid, CLSID_ObjectCopier, CLSID_OccurrenceGroup};
    const IID csysIds[] = {IJCoordinateSystem::iid, IJCoordinateSystemDefinition::iid, IJCoordinateSystems::iid,
                           IJCoordinateSystemCollection::iid};
    for (const IID& a : copyIds)
        for (const IID& b : csysIds) EXPECT_FALSE(a == b);
}

}  // namespace
