// The hole and thread face attribute: the one record of a hole's or a
// thread's data on the part. Holes and threads write it on the faces of
// their first face list; features that copy, move, resize, pattern or
// simplify holes read it back and rewrite it. A face carries at most two,
// one per end flag.
//
// Stored layout (kernel attribute fields):
//   0 ints     the layout version (this library writes 5)
//   1 ints     the header (10 ints in versions 1-3, 11 in 4, 14 in 5), then
//              four counted lists of face identifiers of the owning body
//   2 doubles  0 in version 1, 20 in 2, 14 in 3, 18 in 4, 20 in 5
//   3 string   the thread designation
//   4 vectors  versions 3-5: the axis, origin then direction
// Values come from and go back to the host's hole data (IJHoleData).
#pragma once

#include "hole/ThreadRecords.h"

#include <mathcore/mathcore.h>

#include <cstdint>
#include <string>
#include <vector>

class TAG_LIST;

// Small codes of the hole and thread attribute functions (beside kernel codes).
constexpr int kHoleAttrBadLayout = 3;       // bad layout, unresolved thread, a hole-data call failed
constexpr int kHoleAttrNone = 19;           // no attribute, or no surface
constexpr int kHoleAttrNotHoleData = 39;
constexpr int kHoleAttrListsTooLong = 901;
constexpr int kHoleAttrLengthWouldChange = 948;
constexpr int kHoleAttrNoBody = 999;

constexpr int kHoleLayoutVersion = 5;
constexpr int kHoleAttrIntLimit = 256;      // header and lists hold fewer ints
constexpr int kHoleAttrVersionUnset = 2147483647;

// Every hole-data property read from an attribute.
struct HoleDataValues {
    std::int32_t holeType = 0;
    double holeDiameter = 0, counterboreDiameter = 0, counterboreDepth = 0, countersinkAngle = 0;
    double countersinkDiameter = 0, secondDepth = 0;
    double bottomAngle = 0;
    std::int32_t depthDimensionKind = 0;
    double holeDepth = 0;
    std::int32_t treatment = 0;
    HoleThreadData thread;
    std::int32_t taperMethod = 0;
    double taperValue = 0;
    std::int32_t holeOption = 0;
    std::int32_t unitSystem = 0;
    std::int32_t bottomDepthReference = 0, taperReferenceEnd = 0, counterboreDepthReference = 0;
    double taperDimensionA = 0, taperDimensionB = 0;
};

// One attribute of a face as QXGetHoleInfoEx returns it (owns its arrays,
// allocated by the kernel, and its hole data).
struct HoleAttributeInfo {
    HoleAttributeInfo();
    ~HoleAttributeInfo();
    HoleAttributeInfo(const HoleAttributeInfo&) = delete;
    HoleAttributeInfo& operator=(const HoleAttributeInfo&) = delete;

    int count1 = 0;
    int* faces1 = nullptr;
    int count2 = 0;
    int* faces2 = nullptr;
    int count3 = 0;
    int* faces3 = nullptr;
    int count4 = 0;
    int* faces4 = nullptr;
    int endFlag = 0;
    IUnknown* holeData = nullptr;
    HoleDataValues* values = nullptr;          // set by the caller, may be null
    int version = kHoleAttrVersionUnset;
    tagGPosition origin;
    tagGVector direction;
};

// ---- exported -------------------------------------------------------------------------
extern "C" int QXSetHoleInfoIntoAttribute(IUnknown* holeData, double pitchDiameter, int count1, int* faces1,
                                          int count2, int* faces2, int count3, int* faces3, int count4, int* faces4,
                                          int endFlag, const tagGPosition* axisOrigin, const tagGVector* axisDirection,
                                          int unused, double taperLength, int sideMode);
extern "C" int QXGetHoleInfoForGivenAttribute(int face, int attribute, int* count1, int** faces1, int* count2,
                                              int** faces2, int* count3, int** faces3, int* count4, int** faces4,
                                              int* endFlagOut, IUnknown** holeDataOut, int* versionOut,
                                              tagGPosition* originOut, tagGVector* directionOut,
                                              HoleDataValues* valuesOut);
extern "C" int QXGetHoleInfoEx(int face, int* count, HoleAttributeInfo infos[2]);
extern "C" int QXGetFaceThreadAttributes(int face, TAG_LIST* attributes);
extern "C" int QXDoesFaceHaveThreadTreatment(int face, char* hasTreatment);
extern "C" int QXGetHoleFacesFromAttribute(int face, int attribute, TAG_LIST* list1, TAG_LIST* list2,
                                           TAG_LIST* list3, TAG_LIST* list4);
extern "C" int QXGetFacesWithHoleAttributes(int part, int* count, int** facesOut);

// ---- library-internal -----------------------------------------------------------------
bool QXDoesFaceHaveHoleAttribute(const int& face);
int QXRefurbishHoleAttributeOnFace(int face, int attribute, double originX, double originY, double originZ,
                                   double directionX, double directionY, double directionZ, int count1,
                                   const int* ids1, int count2, const int* ids2, int count3, const int* ids3,
                                   int count4, const int* ids4, int version, int markMissing);
int QXCleanOffJunkHoleAttributes(int face);
int QXCreateHoleAttributeOnFace(int* attributeOut, int face, int endFlag);
int QXTestThreadInfoRetrieval(int part);
// Turns the consistency check of QXTestThreadInfoRetrieval on or off (tests).
void QXSetThreadInfoRetrievalCheck(bool on);
// 1 when the face runs against its surface, 0 with it; 19 without a surface.
int QXAskFaceReversedFlag(int face, int* reversed);

// The oldest thread attribute: three doubles (length, start offset,
// diameter), the designation, two ints (end flag, full length).
struct LegacyThreadValues {
    double length = 0, startOffset = 0, diameter = 0;
    std::string designation;
    int endFlag = 0, fullLength = 0;
};
int ReadLegacyThreadAttribute(int attribute, LegacyThreadValues* values);
// The four face lists after the header: each identifier becomes the face of
// the body of that identifier, or 0 when there is none (-1 is never looked
// up). 3 when the ints run out.
int ReadHoleAttributeFaceLists(int body, const std::vector<int>& ints, int headerLength,
                               std::vector<int> lists[4]);
// The hole attributes of a face: the five definitions in order.
int GatherHoleAttributes(int face, std::vector<int>* attributes);
