// The hole and thread face attribute: writing, reading, gathering and
// maintenance.
#include "hole/HoleAttribute.h"

#include "hole/LegacyThreads.h"
#include "hole/ThreadQueries.h"

#include "frame/Platform.h"

#include <entlist/taglist.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <cfloat>
#include <set>

namespace {

constexpr const char* kSource = __FILE__;

// Header length and double count of each layout version (index = version).
constexpr int kHeaderLength[] = {0, 10, 10, 10, 11, 14};
// These counts are exact, while the header lengths above are minimums: readStoredHole wants
// precisely this many doubles, but accepts more ints than the header because the four face lists
// follow it in the same field.
constexpr int kDoubleCount[] = {0, 0, 20, 14, 18, 20};
constexpr int kFirstVersion = 1;
constexpr int kLastVersion = 5;
constexpr int kAxisVersion = 2;            // the axis in doubles 14 to 19
constexpr int kFirstAxisFieldVersion = 3;  // the axis in field 4
constexpr int kFirstTaperVersion = 4;

enum Field { kFieldVersion = 0, kFieldInts = 1, kFieldDoubles = 2, kFieldString = 3, kFieldAxes = 4 };
enum LegacyField { kLegacyDoubles = 0, kLegacyString = 1, kLegacyInts = 2 };

// Positions in the int field. Versions 1 to 3 end at index 9, version 4 adds index 10 and version
// 5 adds 11 to 13. Check the version before reading past index 9, because in a shorter header the
// next int is already the count of the first face list.
enum Header {
    kHeaderHoleType = 0, kHeaderDepthKind, kHeaderTreatment, kHeaderThreadCode, kHeaderFullLength,
    kHeaderValueSelector, kHeaderTaperMethod, kHeaderHoleOption, kHeaderUnitSystem, kHeaderEndFlag,
    kHeaderThreadKind, kHeaderBottomReference, kHeaderTaperEnd, kHeaderCounterboreReference,
};
// Positions in the doubles field. Indexes 14 to 19 depend on the version: version 2 holds the axis
// there, origin in 14 to 16 and direction in 17 to 19, while versions 4 and 5 hold taper values.
// Version 3 stops at index 13.
enum Double {
    kHoleDiameter = 0, kCounterboreDiameter, kCounterboreDepth, kCountersinkAngle, kCountersinkDiameter,
    kSecondDepth, kBottomAngle, kHoleDepth, kThreadLength, kThreadStartOffset, kThreadNominal, kThreadValue1,
    kThreadValue2, kTaperValue, kAxisOrTaperA, kTaperB, kTaperC, kTaperAngle, kTaperDimensionA, kTaperDimensionB,
};

constexpr int kStoredDepthKindRestoredAs3 = 5;
constexpr int kRestoredDepthKind = 3;
constexpr int kThreaded = 1;
constexpr int kLegacyThreadCode = 5;
constexpr int kLegacyUnitSystem = 2;
constexpr int kSideFromFace = 2;
constexpr int kMissingIdentifier = -1;

// Off at start; while it is off, QXTestThreadInfoRetrieval returns 0 without looking at the part.
bool threadInfoCheckOn = false;

// Returns the code it was given, so a caller can report and return in one expression. A code of 0
// passes through without a report, which lets QXDoesFaceHaveThreadTreatment wrap its last call
// without testing it first.
int kernelFailure(int err, const char* call, int line, const char* function) {
    if (err != 0) pf::ReportKernelError(err, call, kSource, line, function);
    return err;
}

bool validVersion(int version) { return version >= kFirstVersion && version <= kLastVersion; }

// The legacy thread definition has to stay first, because QXGetHoleInfoForGivenAttribute searches
// from the second entry on for the newer layouts. An entry can be 0, and the loops over this list
// skip such entries.
std::vector<int> holeDefinitions(int* legacyOut) {
    int legacy = 0;
    pf::ThreadAttdef(&legacy);
    if (legacyOut) *legacyOut = legacy;
    return {legacy, pf::HoleAttdefOld1(), pf::HoleAttdefOld2(), pf::HoleAttdef(), pf::HoleAttdefAlt()};
}

int unitCode(int unitSystem) { return unitSystem == kThreadUnitInch ? kUnitCodeInch : kUnitCodeMillimetre; }

// Null means either an empty list or a failed allocation, so callers test for the empty list
// themselves. The block comes from the kernel's allocator and has to be given back with
// pf::MemoryFree.
int* kernelCopy(const std::vector<int>& list) {
    if (list.empty()) return nullptr;
    void* block = nullptr;
    if (pf::MemoryAlloc(list.size() * sizeof(int), &block) != 0 || !block) return nullptr;
    std::copy(list.begin(), list.end(), static_cast<int*>(block));
    return static_cast<int*>(block);
}

// The stored parts of a hole attribute, checked.
struct StoredHole {
    int version = 0;
    std::vector<int> ints;
    std::vector<double> doubles;
    std::string designation;
    std::vector<GM_vector_t> axes;
};

// Reads and checks version, ints, doubles (and, with `full`, the string and
// the axes) of a hole attribute: 3 on a layout that does not fit.
int readStoredHole(int attribute, StoredHole* h, bool full, const char* function) {
    std::vector<int> version;
    if (int err = pf::AttribAskInts(attribute, kFieldVersion, version))
        return kernelFailure(err, "GM_ATTRIB_ask_ints", __LINE__, function);
    // The version indexes the two layout tables below, so it is range-checked before its first
    // use.
    if (version.size() != 1 || !validVersion(version[0])) return kHoleAttrBadLayout;
    h->version = version[0];
    if (int err = pf::AttribAskInts(attribute, kFieldInts, h->ints))
        return kernelFailure(err, "GM_ATTRIB_ask_ints", __LINE__, function);
    // Only the header is checked here; ReadHoleAttributeFaceLists checks the bounds of the lists
    // behind it.
    if (static_cast<int>(h->ints.size()) < kHeaderLength[h->version]) return kHoleAttrBadLayout;
    if (int err = pf::AttribAskDoubles(attribute, kFieldDoubles, h->doubles))
        return kernelFailure(err, "GM_ATTRIB_ask_doubles", __LINE__, function);
    if (static_cast<int>(h->doubles.size()) != kDoubleCount[h->version]) return kHoleAttrBadLayout;
    // A caller that needs only the face lists stops here, and the designation and axes stay empty.
    if (!full) return 0;
    if (int err = pf::AttribAskString(attribute, kFieldString, &h->designation))
        return kernelFailure(err, "GM_ATTRIB_ask_string", __LINE__, function);
    if (h->version >= kFirstAxisFieldVersion) {
        if (int err = pf::AttribAskVectors(attribute, kFieldAxes, h->axes))
            return kernelFailure(err, "GM_ATTRIB_ask_vectors", __LINE__, function);
        if (h->axes.size() != 2) return kHoleAttrBadLayout;   // one axis: origin, direction
    }
    return 0;
}

// An index beyond the doubles of the stored version reads as 0.0. A version 1 attribute has no
// doubles at all, so every dimension restored from it is 0.0.
double storedDouble(const StoredHole& h, int index) {
    return index < static_cast<int>(h.doubles.size()) ? h.doubles[static_cast<std::size_t>(index)] : 0.0;
}

// The values a hole attribute restores (HoleDataValues) from its stored parts.
HoleDataValues valuesOf(const StoredHole& h) {
    HoleDataValues v;
    const std::vector<int>& hd = h.ints;
    v.holeType = hd[kHeaderHoleType];
    v.depthDimensionKind = hd[kHeaderDepthKind];
    v.treatment = hd[kHeaderTreatment];
    v.taperMethod = hd[kHeaderTaperMethod];
    v.holeOption = hd[kHeaderHoleOption];
    v.unitSystem = hd[kHeaderUnitSystem];
    v.holeDiameter = storedDouble(h, kHoleDiameter);
    v.counterboreDiameter = storedDouble(h, kCounterboreDiameter);
    v.counterboreDepth = storedDouble(h, kCounterboreDepth);
    v.countersinkAngle = storedDouble(h, kCountersinkAngle);
    v.countersinkDiameter = storedDouble(h, kCountersinkDiameter);
    v.secondDepth = storedDouble(h, kSecondDepth);
    v.bottomAngle = storedDouble(h, kBottomAngle);
    v.holeDepth = storedDouble(h, kHoleDepth);
    v.taperValue = storedDouble(h, kTaperValue);
    HoleThreadData& t = v.thread;
    t.code = hd[kHeaderThreadCode];
    t.fullLength = hd[kHeaderFullLength];
    t.thread.valueSelector = hd[kHeaderValueSelector];
    t.length = storedDouble(h, kThreadLength);
    t.startOffset = storedDouble(h, kThreadStartOffset);
    t.thread.nominalDiameter = storedDouble(h, kThreadNominal);
    t.thread.value1 = storedDouble(h, kThreadValue1);
    t.thread.value2 = storedDouble(h, kThreadValue2);
    t.thread.designation = GUserText(h.designation);
    // In older layouts these positions hold something else: int 10 is the first list count, and
    // doubles 14 to 17 of a version 2 attribute belong to its axis. The thread kind therefore
    // falls back to standard, and the taper values keep their defaults.
    if (h.version >= kFirstTaperVersion) {
        t.thread.kind = hd[kHeaderThreadKind];
        t.taperAngle = storedDouble(h, kTaperAngle);
        t.thread.taperValueA = storedDouble(h, kAxisOrTaperA);
        t.thread.taperValueB = storedDouble(h, kTaperB);
        t.thread.taperValueC = storedDouble(h, kTaperC);
    } else {
        t.thread.kind = kThreadKindStandard;
    }
    // Only version 5 has these fields. For the others DBL_MAX marks the two taper dimensions as
    // absent, since doubles 18 and 19 of version 2 are the last two components of the axis
    // direction.
    if (h.version == kLastVersion) {
        v.bottomDepthReference = hd[kHeaderBottomReference];
        v.taperReferenceEnd = hd[kHeaderTaperEnd];
        v.counterboreDepthReference = hd[kHeaderCounterboreReference];
        v.taperDimensionA = storedDouble(h, kTaperDimensionA);
        v.taperDimensionB = storedDouble(h, kTaperDimensionB);
    } else {
        v.taperDimensionA = DBL_MAX;
        v.taperDimensionB = DBL_MAX;
    }
    return v;
}

// Calls every setter of the hole data, in the interface's order.
void restore(IJHoleData* data, const HoleDataValues& v) {
    data->SetHoleType(v.holeType);
    // A stored kind of 5 reaches the object as 3. The plain values that
    // QXGetHoleInfoForGivenAttribute copies out still show 5, so the two results can differ in
    // this field.
    data->SetDepthDimensionKind(v.depthDimensionKind == kStoredDepthKindRestoredAs3 ? kRestoredDepthKind
                                                                                     : v.depthDimensionKind);
    data->SetHoleTreatment(v.treatment);
    data->SetHoleOption(v.holeOption);
    data->SetHoleDiameter(v.holeDiameter);
    data->SetCounterboreDiameter(v.counterboreDiameter);
    data->SetCounterboreDepth(v.counterboreDepth);
    data->SetCountersinkAngle(v.countersinkAngle);
    data->SetCountersinkDiameter(v.countersinkDiameter);
    data->SetSecondDepth(v.secondDepth);
    data->SetHoleDepth(v.holeDepth);
    data->SetThreadData(&v.thread);
    data->SetTaperMethod(v.taperMethod);
    data->SetTaperValue(v.taperValue);
    data->SetBottomAngle(v.bottomAngle);
    data->SetUnitSystem(v.unitSystem);
    data->SetBottomDepthReference(v.bottomDepthReference);
    data->SetTaperReferenceEnd(v.taperReferenceEnd);
    data->SetCounterboreDepthReference(v.counterboreDepthReference);
    data->SetTaperDimensionA(v.taperDimensionA);
    data->SetTaperDimensionB(v.taperDimensionB);
}

// Success without an object is turned into E_FAIL, so callers need to test only the result. Both
// pointers refer to the same object: data is used to fill it, and object carries the reference
// that is later detached to the caller.
HRESULT createHoleData(ComPtr<IUnknown>& object, ComPtr<IJHoleData>& data) {
    HRESULT hr = pf::CreateInstance(CLSID_JMHoleData, &object);
    if (FAILED(hr) || !object) return FAILED(hr) ? hr : E_FAIL;
    return pf::QueryAs(object.Get(), &data);
}

// A list is handed out only when both its count and its array pointer are given. The count is set
// after the copy succeeded, so a non-zero count comes with an array. Called with empty lists, this
// just resets the outputs.
void handOutLists(std::vector<int> lists[4], int* counts[4], int** faces[4]) {
    for (int k = 0; k < 4; ++k) {
        if (counts[k]) *counts[k] = 0;
        if (faces[k]) *faces[k] = nullptr;
        if (lists[k].empty() || !counts[k] || !faces[k]) continue;
        *faces[k] = kernelCopy(lists[k]);
        if (*faces[k]) *counts[k] = static_cast<int>(lists[k].size());
    }
}

}  // namespace

// ---- records ---------------------------------------------------------------------------

HoleAttributeInfo::HoleAttributeInfo() : origin{DBL_MAX, DBL_MAX, DBL_MAX}, direction{DBL_MAX, DBL_MAX, DBL_MAX} {}

// The record owns the four arrays and one reference on the hole data. Whoever wants to keep the
// object longer than the record has to add a reference first.
HoleAttributeInfo::~HoleAttributeInfo() {
    pf::MemoryFree(faces1);
    pf::MemoryFree(faces2);
    pf::MemoryFree(faces3);
    pf::MemoryFree(faces4);
    if (holeData) holeData->Release();
}

// ---- gathering -------------------------------------------------------------------------

int GatherHoleAttributes(int face, std::vector<int>* attributes) {
    // The result is grouped by definition in the order of holeDefinitions, so a legacy thread
    // attribute comes before the newer ones.
    attributes->clear();
    for (int attdef : holeDefinitions(nullptr)) {
        if (attdef == 0) continue;
        std::vector<int> found;
        if (int err = pf::EntityAskAttribs(face, attdef, found)) {
            // A failure on a later definition drops what the earlier ones gave, so the caller does
            // not mistake a partial list for the whole.
            attributes->clear();
            return kernelFailure(err, "GM_ENTITY_ask_attribs", __LINE__, "GatherHoleAttributes");
        }
        attributes->insert(attributes->end(), found.begin(), found.end());
    }
    return 0;
}

// Appends to the caller's list rather than replacing it, so entries already in it count towards
// the limit of two. When gathering fails or the limit is passed, the whole list is cleared,
// including what the caller put there.
extern "C" int QXGetFaceThreadAttributes(int face, TAG_LIST* attributes) {
    if (!attributes) return kHoleAttrBadLayout;
    std::vector<int> found;
    if (int err = GatherHoleAttributes(face, &found)) {
        attributes->Clear();
        return err;
    }
    for (int a : found) attributes->AddNoCheck(a);
    if (attributes->ValidCount() > 2) {
        attributes->Clear();
        return kHoleAttrBadLayout;
    }
    return 0;
}

// An error while gathering reads as false, the same as a face without attributes.
bool QXDoesFaceHaveHoleAttribute(const int& face) {
    std::vector<int> found;
    return GatherHoleAttributes(face, &found) == 0 && !found.empty();
}

extern "C" int QXDoesFaceHaveThreadTreatment(int face, char* hasTreatment) {
    if (!hasTreatment) return kHoleAttrBadLayout;
    *hasTreatment = 0;
    std::vector<int> found;
    if (int err = GatherHoleAttributes(face, &found)) return err;
    // A face without hole attributes is a valid question: the answer stays 0 and so does the
    // return code.
    if (found.empty()) return 0;
    return kernelFailure(pf::AskThreadTreatment(found, hasTreatment), "FuAskThreadTreatment", __LINE__,
                         "QXDoesFaceHaveThreadTreatment");
}

// Writes the flag only when it returns 0. The writer and the legacy reader take a reversed face as
// an internal thread and an unreversed one as external.
int QXAskFaceReversedFlag(int face, int* reversed) {
    int surface = 0;
    bool sameSense = true;
    if (int err = pf::FaceAskOrientedSurface(face, &surface, &sameSense))
        return kernelFailure(err, "GM_FACE_ask_oriented_surf", __LINE__, "QXAskFaceReversedFlag");
    if (surface == 0) return kHoleAttrNone;
    *reversed = sameSense ? 0 : 1;
    return 0;
}

// ---- creating ----------------------------------------------------------------------------

int QXCreateHoleAttributeOnFace(int* attributeOut, int face, int endFlag) {
    if (!attributeOut) return kHoleAttrBadLayout;
    *attributeOut = 0;
    // The end flag selects the definition, so one face can carry an attribute for each end and the
    // two can be told apart by definition alone.
    int attdef = endFlag != 0 ? pf::HoleAttdef() : pf::HoleAttdefAlt();
    if (attdef == 0) return kHoleAttrNone;
    std::vector<int> found;
    if (int err = GatherHoleAttributes(face, &found)) return err;
    if (found.size() >= 2) return kHoleAttrBadLayout;
    // An attribute that already has the wanted definition is reused; the writer then replaces its
    // fields instead of adding a second one.
    for (int a : found) {
        int def = 0;
        if (pf::AttribAskAttdef(a, &def) == 0 && def == attdef) {
            *attributeOut = a;
            return 0;
        }
    }
    int old2 = pf::HoleAttdefOld2();
    for (int a : found) {
        int def = 0;
        if (old2 == 0 || pf::AttribAskAttdef(a, &def) != 0 || def != old2) continue;
        // The full reader is called here just for its end flag. The arrays and the hole data it
        // also hands out belong to this function and are released before the result is tested.
        int count[4] = {0, 0, 0, 0};
        int* lists[4] = {nullptr, nullptr, nullptr, nullptr};
        int oldEnd = 0;
        IUnknown* data = nullptr;
        int version = 0;
        tagGPosition origin{};
        tagGVector direction{};
        int r = QXGetHoleInfoForGivenAttribute(face, a, &count[0], &lists[0], &count[1], &lists[1], &count[2],
                                               &lists[2], &count[3], &lists[3], &oldEnd, &data, &version, &origin,
                                               &direction, nullptr);
        for (int* l : lists) pf::MemoryFree(l);
        if (data) data->Release();
        // An old attribute that cannot be read is left where it is, and the search goes on.
        if (r != 0) continue;
        if (oldEnd != endFlag) {
            *attributeOut = a;
            return 0;
        }
        if (int err = pf::DeleteAttribs(face, old2))
            return kernelFailure(err, "GM_ENTITY_delete_attribs", __LINE__, "QXCreateHoleAttributeOnFace");
        break;
    }
    // The new attribute has no content yet. The caller has to set the version, ints, doubles,
    // string and axes, because readStoredHole refuses an attribute whose version field does not
    // hold exactly one value.
    if (int err = pf::AttribCreateEmpty(face, attdef, attributeOut))
        return kernelFailure(err, "GM_ATTRIB_create_empty", __LINE__, "QXCreateHoleAttributeOnFace");
    return 0;
}

// ---- writing -----------------------------------------------------------------------------

extern "C" int QXSetHoleInfoIntoAttribute(IUnknown* holeData, double pitchDiameter, int count1, int* faces1,
                                          int count2, int* faces2, int count3, int* faces3, int count4, int* faces4,
                                          int endFlag, const tagGPosition* axisOrigin, const tagGVector* axisDirection,
                                          int /*unused*/, double taperLength, int sideMode) {
    if (!pf::EntryCheck("QXSetHoleInfoIntoAttribute")
             .Entities(faces1, count1)
             .Entities(faces2, count2)
             .Entities(faces3, count3)
             .Entities(faces4, count4))
        return GM_ERR_bad_argument;
    constexpr const char* kFunction = "QXSetHoleInfoIntoAttribute";
    ComPtr<IJHoleData> data;
    if (FAILED(pf::QueryAs(holeData, &data)) || !data) return kHoleAttrNotHoleData;

    HoleDataValues v;
    // Preset so that a getter which writes nothing leaves the same value that valuesOf gives for
    // layouts without these dimensions.
    v.taperDimensionA = DBL_MAX;
    v.taperDimensionB = DBL_MAX;
    data->GetHoleType(&v.holeType);
    data->GetDepthDimensionKind(&v.depthDimensionKind);
    data->GetHoleTreatment(&v.treatment);
    data->GetHoleOption(&v.holeOption);
    data->GetHoleDiameter(&v.holeDiameter);
    data->GetCounterboreDiameter(&v.counterboreDiameter);
    data->GetCounterboreDepth(&v.counterboreDepth);
    data->GetCountersinkAngle(&v.countersinkAngle);
    data->GetCountersinkDiameter(&v.countersinkDiameter);
    data->GetSecondDepth(&v.secondDepth);
    data->GetHoleDepth(&v.holeDepth);
    data->GetThreadData(&v.thread);
    data->GetTaperMethod(&v.taperMethod);
    data->GetTaperValue(&v.taperValue);
    data->GetBottomAngle(&v.bottomAngle);
    data->GetUnitSystem(&v.unitSystem);
    data->GetBottomDepthReference(&v.bottomDepthReference);
    data->GetTaperReferenceEnd(&v.taperReferenceEnd);
    data->GetCounterboreDepthReference(&v.counterboreDepthReference);
    data->GetTaperDimensionB(&v.taperDimensionB);
    data->GetTaperDimensionA(&v.taperDimensionA);

    int counts[4] = {count1, count2, count3, count4};
    const int* arrays[4] = {faces1, faces2, faces3, faces4};
    // This has to come before the arrays are indexed: a count above 0 needs an array, while a null
    // array with count 0 is a valid empty list.
    for (int k = 0; k < 4; ++k)
        if (counts[k] < 0 || (counts[k] > 0 && !arrays[k])) return kHoleAttrBadLayout;
    // The first face found in the lists, in list order, stands for the whole hole: its sense can
    // decide the thread side, and its surface can supply a missing diameter.
    int reference = 0;
    for (int k = 0; k < 4 && reference == 0; ++k)
        if (arrays[k] && counts[k] > 0) reference = arrays[k][0];

    int side = 0;
    // This is a reference into v.thread, so each GetThreadData(&v.thread) further down also
    // refreshes what is read through it.
    JMThreadInfo& thread = v.thread.thread;
    // Without a side or a designation, the hole data has to resolve its thread before the values
    // can be stored. A sideMode of 2 takes the side from the sense of the reference face; other
    // modes are passed on as the side itself.
    if (thread.valueSelector == kThreadSideUndetermined || thread.designation.IsEmpty()) {
        if (sideMode == kSideFromFace) {
            int reversed = 0;
            if (int err = QXAskFaceReversedFlag(reference, &reversed)) return err;
            side = reversed ? kThreadInternal : kThreadExternal;
        } else {
            side = sideMode;
        }
        if (FAILED(data->ResolveThreadData(side, pitchDiameter))) return kHoleAttrBadLayout;
        // ResolveThreadData changes the object, not the local copy, so the thread is fetched
        // again.
        data->GetThreadData(&v.thread);
    }

    bool unresolved = false;
    bool lookUpBySize = true;
    // A threaded hole needs both a designation and a diameter. With a designation alone, the
    // diameter is looked up from it. With both, nothing is looked up. Without a designation, the
    // thread entry is searched by diameter and pitch diameter, and the thread counts as unresolved
    // if the designation is still empty afterwards.
    if (v.treatment == kThreaded) {
        if (!thread.designation.IsEmpty() && v.holeDiameter == 0.0) {
            double diameter = 0.0;
            int r = QXGetThreadDiameterFromParameters(nullptr, thread.designation.c_str(), thread.valueSelector,
                                                      v.unitSystem, &diameter, &thread);
            if (r == 0) {
                // The diameter and thread found here are also set on the caller's object, so the
                // hole data passed in changes along with the attribute.
                v.holeDiameter = diameter;
                data->SetHoleDiameter(diameter);
                data->SetThreadData(&v.thread);
            } else {
                unresolved = true;
            }
        } else if (!thread.designation.IsEmpty()) {
            lookUpBySize = false;
        } else {
            GetHoleEntryFromPitchDiameter(v.holeDiameter, pitchDiameter, v.unitSystem, &v.thread);
            if (thread.designation.IsEmpty()) unresolved = true;
        }
    }
    // Last resort, reached only by a threaded hole, since unresolved is set nowhere else before
    // this point. The diameter of the reference face's surface is measured and used as the key for
    // a size lookup.
    if (lookUpBySize && v.holeDiameter == 0.0 && unresolved) {
        double surfaceDiameter = 0.0;
        int surface = 0;
        bool sameSense = true;
        if (pf::FaceAskOrientedSurface(reference, &surface, &sameSense) == 0 && surface != 0)
            pf::SurfaceDiameter(surface, &surfaceDiameter);
        double diameter = 0.0;
        if (surfaceDiameter > 0.0 &&
            QXGetThreadDiameterFromParameters(&surfaceDiameter, nullptr, side, v.unitSystem, &diameter, nullptr) == 0) {
            v.holeDiameter = diameter;
            data->SetHoleDiameter(diameter);
        }
        // With a diameter at hand the thread is resolved a second time. The unresolved mark is
        // then cleared, and set again only if the designation is still empty after one more search
        // by diameter.
        if (v.holeDiameter != 0.0) {
            if (FAILED(data->ResolveThreadData(side, pitchDiameter))) return kHoleAttrBadLayout;
            data->GetThreadData(&v.thread);
            unresolved = false;
            if (v.treatment == kThreaded && thread.designation.IsEmpty()) {
                GetHoleEntryFromPitchDiameter(v.holeDiameter, pitchDiameter, v.unitSystem, &v.thread);
                if (thread.designation.IsEmpty()) unresolved = true;
            }
        }
    }

    // Header and lists (layout version 5), built in a vector: the bound is
    // checked on the ints actually written.
    int listInts = 0;
    // Each list takes one int for its count and one per face. Counts of 3, 0, 1 and 2 make 10
    // ints, which with the 14 of the header gives 24; reaching the limit already counts as too
    // long.
    for (int k = 0; k < 4; ++k) listInts += 1 + counts[k];
    if (kHeaderLength[kLastVersion] + listInts >= kHoleAttrIntLimit) return kHoleAttrListsTooLong;
    int body = 0;
    if (reference != 0) {
        if (int err = pf::EntityAskOwningBody(reference, &body))
            return kernelFailure(err, "GM_FACE_ask_body", __LINE__, kFunction);
    }
    // The order has to match enum Header, because the reader picks these values by position:
    // endFlag must be at index 9 and thread.kind at index 10.
    std::vector<int> ints = {v.holeType, v.depthDimensionKind, v.treatment, v.thread.code, v.thread.fullLength,
                             thread.valueSelector, v.taperMethod, v.holeOption, v.unitSystem, endFlag, thread.kind,
                             v.bottomDepthReference, v.taperReferenceEnd, v.counterboreDepthReference};
    for (int k = 0; k < 4; ++k) {
        ints.push_back(counts[k]);
        for (int i = 0; i < counts[k]; ++i) {
            // The lists are stored as identifiers, not tags; ReadHoleAttributeFaceLists turns them
            // back into faces by searching the owning body.
            int id = 0;
            if (int err = pf::AskIdentifier(arrays[k][i], &id))
                return kernelFailure(err, "GM_ENTITY_ask_identifier", __LINE__, kFunction);
            ints.push_back(id);
        }
    }
    double threadLength = v.thread.length;
    // A taper pipe thread stores the taperLength argument in place of the thread's own length,
    // converted for the inch and metric systems and unconverted for others. The reader returns the
    // stored number as the thread length without converting it back.
    if (thread.kind == kThreadKindTaperPipe) {
        int code = unitCode(v.unitSystem);
        if (v.unitSystem == kThreadUnitInch || v.unitSystem == kThreadUnitMetric)
            pf::ConvertDbuToUnit(kUnitTypeLength, taperLength, &threadLength, &code);
        else
            threadLength = taperLength;
    }
    // The order has to match enum Double, and the number of entries has to stay at 20, because
    // readStoredHole refuses a version 5 attribute with any other count.
    std::vector<double> doubles = {v.holeDiameter, v.counterboreDiameter, v.counterboreDepth, v.countersinkAngle,
                                   v.countersinkDiameter, v.secondDepth, v.bottomAngle, v.holeDepth, threadLength,
                                   v.thread.startOffset, thread.nominalDiameter, thread.value1, thread.value2,
                                   v.taperValue, thread.taperValueA, thread.taperValueB, thread.taperValueC,
                                   v.thread.taperAngle, v.taperDimensionA, v.taperDimensionB};
    // An internal taper pipe thread is stored under its taper text, the others under their
    // designation. There is one string field, so on reading either text comes back as the
    // designation.
    const std::string text = thread.kind == kThreadKindTaperPipe && thread.valueSelector == kThreadInternal
                                 ? thread.taperText.str()
                                 : thread.designation.str();
    // A null axis pointer is stored as zeros, so the axis field still gets the two vectors the
    // reader insists on.
    GM_vector_t origin{{axisOrigin ? axisOrigin->x : 0.0, axisOrigin ? axisOrigin->y : 0.0,
                        axisOrigin ? axisOrigin->z : 0.0}};
    GM_vector_t direction{{axisDirection ? axisDirection->x : 0.0, axisDirection ? axisDirection->y : 0.0,
                           axisDirection ? axisDirection->z : 0.0}};
    const std::vector<int> version = {kHoleLayoutVersion};
    // Only the faces of the first list receive an attribute, each with the same content; the other
    // three lists exist just as identifiers inside it. An error returns at once and leaves the
    // attributes already written on earlier faces in place.
    for (int i = 0; i < count1; ++i) {
        int attribute = 0;
        if (int err = QXCreateHoleAttributeOnFace(&attribute, faces1[i], endFlag)) return err;
        if (attribute == 0) return kHoleAttrNone;
        int err = pf::AttribSetInts(attribute, kFieldVersion, version);
        if (!err) err = pf::AttribSetInts(attribute, kFieldInts, ints);
        if (!err) err = pf::AttribSetDoubles(attribute, kFieldDoubles, doubles);
        if (!err) err = pf::AttribSetString(attribute, kFieldString, text.c_str());
        if (!err) err = pf::AttribSetVectors(attribute, kFieldAxes, {origin, direction});
        if (err) return kernelFailure(err, "GM_ATTRIB_set", __LINE__, kFunction);
    }
    // An unresolved thread does not stop the writing. This return code then tells the caller that
    // the thread data is incomplete, while the attributes are already on the faces.
    return unresolved ? kHoleAttrBadLayout : 0;
}

// ---- reading -----------------------------------------------------------------------------

int ReadLegacyThreadAttribute(int attribute, LegacyThreadValues* values) {
    constexpr const char* kFunction = "ReadLegacyThreadAttribute";
    std::vector<double> doubles;
    std::vector<int> ints;
    if (int err = pf::AttribAskDoubles(attribute, kLegacyDoubles, doubles))
        return kernelFailure(err, "GM_ATTRIB_ask_doubles", __LINE__, kFunction);
    if (int err = pf::AttribAskString(attribute, kLegacyString, &values->designation))
        return kernelFailure(err, "GM_ATTRIB_ask_string", __LINE__, kFunction);
    if (int err = pf::AttribAskInts(attribute, kLegacyInts, ints))
        return kernelFailure(err, "GM_ATTRIB_ask_ints", __LINE__, kFunction);
    // Longer fields are accepted and the surplus is ignored. The designation may already be filled
    // in when this check fails, so the values count only after a return of 0.
    if (doubles.size() < 3 || ints.size() < 2) return kHoleAttrBadLayout;
    values->length = doubles[0];
    values->startOffset = doubles[1];
    values->diameter = doubles[2];
    values->endFlag = ints[0];
    values->fullLength = ints[1];
    return 0;
}

// Walks the ints behind the header four times: a count, then that many identifiers. The tail 2 51
// 52 0 1 60 0 gives the faces of 51 and 52, an empty list, the face of 60 and another empty list.
int ReadHoleAttributeFaceLists(int body, const std::vector<int>& ints, int headerLength, std::vector<int> lists[4]) {
    std::size_t at = static_cast<std::size_t>(headerLength);
    for (int k = 0; k < 4; ++k) {
        lists[k].clear();
        if (at >= ints.size()) return kHoleAttrBadLayout;
        int count = ints[at++];
        // The index already points past the count here, so the subtraction gives exactly the ints
        // that are left and cannot wrap around.
        if (count < 0 || static_cast<std::size_t>(count) > ints.size() - at) return kHoleAttrBadLayout;
        for (int i = 0; i < count; ++i) {
            int id = ints[at++];
            int face = 0;
            // An identifier of -1, or a missing body, yields face 0 without a search. The entry is
            // kept so that the list has its stored length and the other faces keep their
            // positions.
            if (id != kMissingIdentifier && body != 0) {
                if (int err = pf::PartFindEntityByIdent(body, GM_CLASS_face, id, &face))
                    return kernelFailure(err, "GM_PART_find_entity_by_ident", __LINE__, "ReadHoleAttributeFaceLists");
            }
            lists[k].push_back(face);
        }
    }
    return 0;
}

extern "C" int QXGetHoleInfoForGivenAttribute(int face, int attribute, int* count1, int** faces1, int* count2,
                                              int** faces2, int* count3, int** faces3, int* count4, int** faces4,
                                              int* endFlagOut, IUnknown** holeDataOut, int* versionOut,
                                              tagGPosition* originOut, tagGVector* directionOut,
                                              HoleDataValues* valuesOut) {
    constexpr const char* kFunction = "QXGetHoleInfoForGivenAttribute";
    int* counts[4] = {count1, count2, count3, count4};
    int** faces[4] = {faces1, faces2, faces3, faces4};
    // The lists, version, axis and object get their empty state before anything can fail, so a
    // caller may free and release them after any return code. The end flag and the plain values
    // are not reset here.
    std::vector<int> none[4];
    handOutLists(none, counts, faces);
    if (versionOut) *versionOut = kHoleAttrVersionUnset;
    if (originOut) *originOut = tagGPosition{DBL_MAX, DBL_MAX, DBL_MAX};
    if (directionOut) *directionOut = tagGVector{DBL_MAX, DBL_MAX, DBL_MAX};
    if (holeDataOut) *holeDataOut = nullptr;
    if (!holeDataOut) return kHoleAttrBadLayout;

    int attdef = 0;
    if (int err = pf::AttribAskAttdef(attribute, &attdef))
        return kernelFailure(err, "GM_ATTRIB_ask_attdef", __LINE__, kFunction);
    int legacy = 0;
    std::vector<int> defs = holeDefinitions(&legacy);

    ComPtr<IUnknown> object;
    ComPtr<IJHoleData> data;
    // The legacy thread attribute stores no side, axis or face lists. The side comes from the
    // sense of the face, the lists stay empty, and the axis outputs keep DBL_MAX.
    if (attdef != 0 && attdef == legacy) {
        LegacyThreadValues old;
        if (int err = ReadLegacyThreadAttribute(attribute, &old)) return err;
        int reversed = 0;
        if (int err = QXAskFaceReversedFlag(face, &reversed)) return err;
        if (FAILED(createHoleData(object, data))) return kHoleAttrBadLayout;
        HoleDataValues v;
        v.thread.code = kLegacyThreadCode;
        v.thread.fullLength = old.fullLength;
        v.thread.length = old.length;
        v.thread.startOffset = old.startOffset;
        v.thread.thread.valueSelector = reversed ? kThreadInternal : kThreadExternal;
        v.thread.thread.designation = GUserText(old.designation);
        v.holeDiameter = old.diameter;
        v.treatment = kThreaded;
        v.unitSystem = kLegacyUnitSystem;
        data->SetThreadData(&v.thread);
        data->SetHoleTreatment(kThreaded);
        data->SetHoleDiameter(old.diameter);
        data->SetUnitSystem(kLegacyUnitSystem);
        if (valuesOut) {
            *valuesOut = HoleDataValues{};
            valuesOut->holeDiameter = v.holeDiameter;
            valuesOut->treatment = v.treatment;
            valuesOut->thread = v.thread;
            valuesOut->unitSystem = v.unitSystem;
        }
        if (endFlagOut) *endFlagOut = old.endFlag;
        // Version 0 tells the caller that the data came from a legacy thread attribute, since the
        // stored layouts count from 1.
        if (versionOut) *versionOut = 0;
        *holeDataOut = object.Detach();
        return 0;
    }
    // The search skips the first entry, the legacy definition handled above. The test for 0 has to
    // come first, because a definition that is not available stands in the list as 0 and would
    // match.
    if (attdef == 0 || std::find(defs.begin() + 1, defs.end(), attdef) == defs.end()) return kHoleAttrNone;

    if (FAILED(createHoleData(object, data))) return kHoleAttrBadLayout;
    StoredHole h;
    if (int err = readStoredHole(attribute, &h, true, kFunction)) return err;
    HoleDataValues v = valuesOf(h);
    if (valuesOut) *valuesOut = v;
    restore(data.Get(), v);
    if (endFlagOut) *endFlagOut = h.ints[kHeaderEndFlag];
    if (versionOut) *versionOut = h.version;
    // Under version 2 the taper names are mere positions: doubles 14 to 16 are the origin and 17
    // to 19 the direction. readStoredHole has made sure that all 20 are there. Version 1 has no
    // axis, so the outputs keep DBL_MAX.
    if (h.version == kAxisVersion) {
        if (originOut)
            *originOut = tagGPosition{h.doubles[kAxisOrTaperA], h.doubles[kTaperB], h.doubles[kTaperC]};
        if (directionOut)
            *directionOut = tagGVector{h.doubles[kTaperAngle], h.doubles[kTaperDimensionA], h.doubles[kTaperDimensionB]};
    } else if (h.version >= kFirstAxisFieldVersion) {
        if (originOut) *originOut = tagGPosition{h.axes[0].coord[0], h.axes[0].coord[1], h.axes[0].coord[2]};
        if (directionOut) *directionOut = tagGVector{h.axes[1].coord[0], h.axes[1].coord[1], h.axes[1].coord[2]};
    }
    int body = 0;
    pf::EntityAskOwningBody(face, &body);
    std::vector<int> lists[4];
    if (int err = ReadHoleAttributeFaceLists(body, h.ints, kHeaderLength[h.version], lists)) return err;
    // The arrays and the object are handed over last, after the final check that can fail. Until
    // then the ComPtr holds the object and releases it on an early return.
    handOutLists(lists, counts, faces);
    *holeDataOut = object.Detach();
    return 0;
}

extern "C" int QXGetHoleInfoEx(int face, int* count, HoleAttributeInfo infos[2]) {
    if (!count || !infos) return kHoleAttrBadLayout;
    *count = 0;
    std::vector<int> found;
    if (int err = GatherHoleAttributes(face, &found)) return err;
    // The caller's array has room for two records, so a longer list is refused before the first
    // one is filled.
    if (found.size() > 2) return kHoleAttrBadLayout;
    for (int a : found) {
        HoleAttributeInfo& info = infos[*count];
        // The reader resets the record's pointers without freeing them, so the records passed in
        // must be fresh ones that own nothing.
        int r = QXGetHoleInfoForGivenAttribute(face, a, &info.count1, &info.faces1, &info.count2, &info.faces2,
                                               &info.count3, &info.faces3, &info.count4, &info.faces4, &info.endFlag,
                                               &info.holeData, &info.version, &info.origin, &info.direction,
                                               info.values);
        if (r != 0) {
            pf::ReportKernelError(r, "QXGetHoleInfoForGivenAttribute", kSource, __LINE__, "QXGetHoleInfoEx");
            return r;
        }
        // Raised only after a successful read, so after an error the count gives the number of
        // complete records in front of the failing one.
        ++*count;
    }
    return 0;
}

extern "C" int QXGetHoleFacesFromAttribute(int face, int attribute, TAG_LIST* list1, TAG_LIST* list2,
                                           TAG_LIST* list3, TAG_LIST* list4) {
    int body = 0;
    // A body is required here, unlike in QXGetHoleInfoForGivenAttribute, because the faces are the
    // only result and cannot be found without it.
    if (pf::EntityAskOwningBody(face, &body) != 0 || body == 0) return kHoleAttrNoBody;
    StoredHole h;
    // The definition is not checked, so the caller must pass an attribute with one of the
    // versioned layouts. A legacy thread attribute keeps doubles in field 0, where the version is
    // read.
    if (int err = readStoredHole(attribute, &h, false, "QXGetHoleFacesFromAttribute")) return err;
    std::vector<int> lists[4];
    if (int err = ReadHoleAttributeFaceLists(body, h.ints, kHeaderLength[h.version], lists)) return err;
    // Faces are appended to the caller's lists, and a null list is skipped. A face that could not
    // be identified is passed on as 0.
    TAG_LIST* out[4] = {list1, list2, list3, list4};
    for (int k = 0; k < 4; ++k)
        if (out[k])
            for (int f : lists[k]) out[k]->AddNoCheck(f);
    return 0;
}

extern "C" int QXGetFacesWithHoleAttributes(int part, int* count, int** facesOut) {
    if (!count || !facesOut) return kHoleAttrBadLayout;
    *count = 0;
    std::vector<int> attributes;
    for (int attdef : holeDefinitions(nullptr)) {
        if (attdef == 0) continue;
        std::vector<int> found;
        if (int err = pf::PartAskAllAttribs(part, attdef, found))
            return kernelFailure(err, "GM_PART_ask_all_attribs", __LINE__, "QXGetFacesWithHoleAttributes");
        attributes.insert(attributes.end(), found.begin(), found.end());
    }
    // With no attributes facesOut is not written, so the caller should start it at null, as
    // QXTestThreadInfoRetrieval does.
    if (attributes.empty()) return 0;
    std::vector<int> owners;
    std::set<int> seen;
    for (int a : attributes) {
        int owner = 0;
        if (int err = pf::AttribAskOwner(a, &owner))
            return kernelFailure(err, "GM_ATTRIB_ask_owner", __LINE__, "QXGetFacesWithHoleAttributes");
        // A face with an attribute for each end turns up twice among the owners. The set filters
        // the second one out, while the vector keeps the order in which the faces were first met.
        if (seen.insert(owner).second) owners.push_back(owner);
    }
    // The list cannot be empty at this point, so null can only mean that the allocation failed.
    int* array = kernelCopy(owners);
    if (!array) return kHoleAttrListsTooLong;
    *facesOut = array;
    *count = static_cast<int>(owners.size());
    return 0;
}

// ---- maintenance -------------------------------------------------------------------------

int QXRefurbishHoleAttributeOnFace(int /*face*/, int attribute, double originX, double originY, double originZ,
                                   double directionX, double directionY, double directionZ, int count1,
                                   const int* ids1, int count2, const int* ids2, int count3, const int* ids3,
                                   int count4, const int* ids4, int version, int markMissing) {
    constexpr const char* kFunction = "QXRefurbishHoleAttributeOnFace";
    // Works on the stored ints and doubles directly, without a hole data object: the header is
    // kept, the four lists are replaced, and the designation and version are not touched.
    std::vector<int> stored;
    if (int err = pf::AttribAskInts(attribute, kFieldVersion, stored))
        return kernelFailure(err, "GM_ATTRIB_ask_ints", __LINE__, kFunction);
    // An attribute of version 1, or one whose version field does not hold a single value, is left
    // unchanged, and that counts as success.
    if (stored.size() != 1 || stored[0] <= kFirstVersion) return 0;
    if (stored[0] > kLastVersion) return kHoleAttrBadLayout;
    int storedVersion = stored[0];
    std::vector<int> ints;
    std::vector<double> doubles;
    if (int err = pf::AttribAskInts(attribute, kFieldInts, ints))
        return kernelFailure(err, "GM_ATTRIB_ask_ints", __LINE__, kFunction);
    if (int err = pf::AttribAskDoubles(attribute, kFieldDoubles, doubles))
        return kernelFailure(err, "GM_ATTRIB_ask_doubles", __LINE__, kFunction);
    int header = kHeaderLength[storedVersion];
    if (static_cast<int>(ints.size()) < header) return kHoleAttrBadLayout;
    // Only a version-2 attribute keeps its axis in its doubles.
    if (version == kAxisVersion && storedVersion == kAxisVersion &&
        static_cast<int>(doubles.size()) == kDoubleCount[kAxisVersion]) {
        // Origin and then direction go to doubles 14 to 19. The version test above matters because
        // version 5 also has 20 doubles, but with taper values in these places.
        const double axis[6] = {originX, originY, originZ, directionX, directionY, directionZ};
        std::copy(axis, axis + 6, doubles.begin() + kAxisOrTaperA);
    }
    // The lists are rebuilt behind the copied header in the shape ReadHoleAttributeFaceLists
    // walks: a count, then its identifiers.
    std::vector<int> rebuilt(ints.begin(), ints.begin() + header);
    const int counts[4] = {count1, count2, count3, count4};
    const int* arrays[4] = {ids1, ids2, ids3, ids4};
    for (int k = 0; k < 4; ++k) {
        if (counts[k] < 0) return kHoleAttrBadLayout;
        rebuilt.push_back(counts[k]);
        // The arrays hold identifiers, not tags, and are written as given. A null array with a
        // count of 3 writes three placeholders: -1 when markMissing is set, which the reader turns
        // into face 0 without a search, otherwise 0, which it does search for.
        for (int i = 0; i < counts[k]; ++i)
            rebuilt.push_back(arrays[k] ? arrays[k][i] : (markMissing ? kMissingIdentifier : 0));
    }
    // Only the total length has to stay the same. Counts of 2, 1, 0, 0 may become 1, 2, 0, 0, but
    // not 2, 2, 0, 0. Nothing has been written yet, so a refusal leaves the attribute as it was.
    if (rebuilt.size() != ints.size()) return kHoleAttrLengthWouldChange;
    if (int err = pf::AttribSetInts(attribute, kFieldInts, rebuilt))
        return kernelFailure(err, "GM_ATTRIB_set_ints", __LINE__, kFunction);
    if (int err = pf::AttribSetDoubles(attribute, kFieldDoubles, doubles))
        return kernelFailure(err, "GM_ATTRIB_set_doubles", __LINE__, kFunction);
    return 0;
}

// Removes the attributes of every hole and thread definition from the face without looking at
// their content, so readable ones go as well. It stops at the first failure, when those of the
// earlier definitions are already gone.
int QXCleanOffJunkHoleAttributes(int face) {
    int result = 0;
    for (int attdef : holeDefinitions(nullptr)) {
        if (attdef == 0) continue;
        result = pf::DeleteAttribs(face, attdef);
        if (result != 0) return kernelFailure(result, "GM_ENTITY_delete_attribs", __LINE__, "QXCleanOffJunkHoleAttributes");
    }
    return result;
}

void QXSetThreadInfoRetrievalCheck(bool on) { threadInfoCheckOn = on; }

// Reads back the hole attributes of each face in the part and returns the first error code; the
// values themselves are dropped. It only reads, so the part is not changed.
int QXTestThreadInfoRetrieval(int part) {
    if (!threadInfoCheckOn) return 0;
    int count = 0;
    int* faces = nullptr;
    int r = QXGetFacesWithHoleAttributes(part, &count, &faces);
    for (int i = 0; r == 0 && i < count; ++i) {
        TAG_LIST attributes;
        r = QXGetFaceThreadAttributes(faces[i], &attributes);
        if (r != 0) break;
        // Declared inside the loop so that the arrays and hole data of one face are released
        // before the next is read, and so that each call gets fresh records.
        HoleAttributeInfo infos[2];
        int n = 0;
        r = QXGetHoleInfoEx(faces[i], &n, infos);
    }
    // The loop is left by break or by its condition, not by a return, so the face array is freed
    // after an error too.
    pf::MemoryFree(faces);
    return r;
}
