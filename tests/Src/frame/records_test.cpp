/*
 * Pins down the records and numeric codes that both sides of an exchange must agree on, then the
 * ownership rules of the records that hold memory. Layout is checked by comparing member offsets
 * and codes by comparing each constant with a literal, so a reordered field or a renumbered
 * constant fails here. The later tests fill a record, copy or assign it, and then compare pointers
 * as well as contents. That separates memory each copy owns, such as integer arrays and name
 * buffers, from pointers that are merely passed along, such as the identity text.
 */
#include <tarnbrook/codes.h>
#include <tarnbrook/records.h>

#include <gtest/gtest.h>

#include <cstddef>

namespace {

TEST(Records, FieldOrderAndFlags) {
    // Field order of the exchanged records (offsets grow in declaration order).
    EXPECT_LT(offsetof(JIDREF, object), offsetof(JIDREF, iid));
    EXPECT_LT(offsetof(JIDREF, iid), offsetof(JIDREF, flags));
    // Equal offsets mean that the single reference and the list count start at the same place, so
    // writing one overwrites the other.
    EXPECT_EQ(offsetof(AssocArg, ref), offsetof(AssocArg, list.count));
    EXPECT_LT(offsetof(AssocArg, engineWord1), offsetof(AssocArg, ref));
    EXPECT_LT(offsetof(FeatureResultBody, namingMode), offsetof(FeatureResultBody, namingValue));
    EXPECT_LT(offsetof(FeatureResultBody, entities), offsetof(FeatureResultBody, intData));
    EXPECT_LT(offsetof(FeatureResultBody, intGrowBy), offsetof(FeatureResultBody, namingRecordValue));
    EXPECT_LT(offsetof(FeatureResultBody, identityFlag), offsetof(FeatureResultBody, guid));

    EXPECT_EQ(AssocArgModified, 0x08000000u);
    EXPECT_EQ(AssocArgParentFailed, 0x02000000u);
    EXPECT_EQ(AssocArgForceCompute, 0x00100000u);

    struct Code { int value, want; };
    // Values are unique only within a family: 13 is both a profile wire error and a finite extent,
    // and 44 stands for "none" in both extents and sides.
    const Code codes[] = {
        {kFeatureErrorGeneric, 3},        {kFeatureErrorBracket, 11},       {kFeatureErrorNaming, 12},
        {kFeatureErrorProfileWire, 13},   {kFeatureErrorInput0, 14},        {kFeatureErrorInput1, 15},
        {kFeatureErrorNamedFacesNotFound, 51}, {kFeatureErrorNamedFaceCountChanged, 137},
        {kFeatureErrorCutoutRemovesTarget, 216}, {kFeatureErrorEndTreatment, 3302},
        {kFeatureErrorOwnValidation, 9999}, {kExtentFinite, 13}, {kExtentFiniteDirected, 72},
        {kExtentToNext, 14}, {kExtentThroughAll, 16}, {kExtentFromTo, 15}, {kExtentFullTurn, 17},
        {kExtentNone, 44}, {kSideLeft, 1}, {kSideRight, 2}, {kSideSymmetric, 3}, {kSideBoth, 6},
        {kSideNone, 44}, {kLimitReferencePlane, 1}, {kLimitTargetFace, 2}, {kLimitConstructionFace, 4},
        {kLimitConstructionBody, 12}, {kResultKindSolid, 0x10000}, {kResultKindConstruction, 0x20000},
    };
    for (const auto& c : codes) EXPECT_EQ(c.value, c.want);
}

TEST(Records, ResultBodyConstructionNamingAndCopy) {
    FeatureResultBody r;
    EXPECT_EQ(r.resultEntity, 0);
    EXPECT_EQ(r.namingMode, kNamingNone);
    EXPECT_EQ(r.namingValue.namingRecord, nullptr);
    EXPECT_EQ(r.entities.Count(), 0);
    EXPECT_EQ(r.intData, nullptr);
    EXPECT_EQ(r.fixupRoutine, nullptr);
    EXPECT_TRUE(r.guid == GUID_NULL);

    // The setter changes the mode together with the value, so a reader can choose the right member
    // of namingValue from namingMode.
    r.SetNamingId(77);
    EXPECT_EQ(r.namingMode, kNamingFeatureId);
    EXPECT_EQ(r.namingValue.namingId, 77);

    char identity[100] = "12+34";
    FeatureResultBody copy;
    copy.resultEntity = 5;
    copy.resultKind = kResultKindConstruction;
    // The text is kept by pointer, as the comparison with identity below shows, so the buffer must
    // outlive this record and its copies.
    copy.SetBodyIdentity(identity, 9, "QXMirrorConstructionBodyIdFixup");
    copy.entities.Add(3);
    // Two of the four slots are in use, matching size 2 and capacity 4.
    copy.intData = new std::int32_t[4]{1, 2, 0, 0};
    copy.intSize = 2;
    copy.intCapacity = 4;
    EXPECT_EQ(copy.namingMode, kNamingBodyIdentity);
    EXPECT_EQ(copy.identityFlag, 1);
    EXPECT_EQ(copy.namingRecordValue, 9);

    FeatureResultBody other(copy);
    EXPECT_NE(other.intData, copy.intData);  // own array
    EXPECT_EQ(other.intData[1], 2);
    EXPECT_EQ(other.namingValue.namingRecord, identity);
    EXPECT_STREQ(static_cast<const char*>(other.namingValue.namingRecord), "12+34");
    EXPECT_STREQ(other.fixupRoutine, "QXMirrorConstructionBodyIdFixup");
    EXPECT_EQ(other.entities.Find(3), 0);
    // The target already holds naming id 77, so this covers assignment over a filled record, not
    // just a fresh one.
    r = other;
    EXPECT_EQ(r.resultEntity, 5);
    EXPECT_EQ(r.intSize, 2);

    // An array of records constructed in place and destroyed one by one.
    auto* many = new FeatureResultBody[3];
    many[2].SetPairedEntity(44);
    EXPECT_EQ(many[2].namingValue.pairedTag, 44);
    delete[] many;
}

TEST(Records, NameCheckRecordsCopyDeepAndClear) {
    NmCheckResultName n;
    n.nameId = 4;
    n.first = "a";
    n.second = "b";
    n.buffer = new std::uint8_t[3]{1, 2, 3};
    n.length = 3;

    NmCheckResultItem item;
    // The vector stores a copy with its own buffer, which is why clearing n further down leaves
    // item readable.
    item.names.push_back(n);
    item.entities.Add(10);
    item.valid = 1;
    NmCheckResultItem copy = item;
    ASSERT_EQ(copy.names.size(), 1u);
    EXPECT_NE(copy.names[0].buffer, n.buffer);
    EXPECT_EQ(copy.names[0].buffer[2], 3);
    EXPECT_STREQ(copy.names[0].second.c_str(), "b");
    EXPECT_EQ(copy.entities.Find(10), 0);

    n.Clear();
    EXPECT_EQ(n.buffer, nullptr);
    EXPECT_EQ(n.length, 0);
    EXPECT_TRUE(n.first.IsEmpty());
    copy.Clear();
    EXPECT_TRUE(copy.names.empty());
    EXPECT_EQ(copy.valid, 0);
    EXPECT_EQ(item.names[0].buffer[0], 1);  // the source is untouched

    // The result points at the test's own item and counts one; the item is not copied.
    NmCheckResult result{&item, 1};
    EXPECT_EQ(result.items[0].valid, 1);
}

}  // namespace
