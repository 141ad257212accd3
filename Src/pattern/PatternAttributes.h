// Pattern attributes: what each occurrence of a pattern made on a body, and
// how the pattern was laid out, kept on the body so that later commands can
// find every instance of a patterned face and move occurrences.
//
// Two kernel attributes persist with the part:
// - the occurrence attribute, on a kernel group of the body holding the
//   entities one occurrence made. Field 0: three ints (PatternOccurrenceHeader);
//   field 1: creator ids (any number).
// - the data attribute, on the body, one per pattern. Field 0: nine ints
//   (PatternDataHeader); field 1: creator ids; field 2: two spacings; field 3:
//   one PatternMatrixCode per occurrence; field 4: the free values of all
//   coded matrices, occurrence after occurrence.
// The key of a pattern is its feature id followed by every creator id.
//
// Everything read back is untrusted: fields of any length, codes and values
// that do not fit each other are refused with a status, never read past.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/pattern_interfaces.h>

#include <cstdint>
#include <map>
#include <vector>

inline constexpr std::int32_t kPatternAttributeVersion = 1;

// Field 0 of the occurrence attribute, as stored.
struct PatternOccurrenceHeader {
    std::int32_t version;          // kPatternAttributeVersion
    std::int32_t patternId;        // naming id of the pattern feature
    std::int32_t occurrenceIndex;  // 0: the parent occurrence
};
static_assert(sizeof(PatternOccurrenceHeader) == 12, "stored layout: three ints");

// Field 0 of the data attribute, as stored.
struct PatternDataHeader {
    std::int32_t version;           // kPatternAttributeVersion
    std::int32_t patternId;
    std::int32_t kind;              // 59 mirror, 60 rectangular, 61 circular, 62 user-defined, 179, 180
    std::int32_t option;            // the host's pattern option (1: every occurrence updated)
    std::int32_t parentCount;
    std::int32_t occurrenceSecond;  // the host's second occurrence count value
    std::int32_t occurrenceCount;
    std::int32_t count2;
    std::int32_t count1;
};
static_assert(sizeof(PatternDataHeader) == 36, "stored layout: nine ints");

// Field numbers of the two attributes.
enum : int {
    kPatternFieldHeader = 0,
    kPatternFieldCreators = 1,
    kPatternFieldSpacings = 2,
    kPatternFieldCodes = 3,
    kPatternFieldFreeValues = 4,
};

// An occurrence as its attribute names it: the pattern's key and the index.
struct PatternOccurrenceRecord {
    std::vector<int> key;
    int index = 0;
};
bool operator==(const PatternOccurrenceRecord& a, const PatternOccurrenceRecord& b);
// Key first (lexicographic, shorter first), then index: equal keys are adjacent.
bool operator<(const PatternOccurrenceRecord& a, const PatternOccurrenceRecord& b);

// A pattern's stored definition as read back.
struct PatternDataRecord {
    std::vector<int> key;
    // kind, option, parent count, second occurrence value, occurrence count,
    // second count, first count (field 0 [2] to [8]).
    int values[7] = {0, 0, 0, 0, 0, 0, 0};
    bool hasSpacings = false;
    double spacings[2] = {0.0, 0.0};
    std::vector<GTransform> transforms;  // one per stored occurrence code
};

// Occurrence records to the kernel transform that moves each (0: none).
using PatternOccurrenceUpdates = std::map<PatternOccurrenceRecord, int>;

// The host's pattern kinds and the feature types that keep parents out.
enum : int {
    kPatternKindMirror = 59,
    kPatternKindRectangular = 60,
    kPatternKindCircular = 61,
    kPatternKindUserDefined = 62,
    kPatternKindRectangularAlt = 179,
    kPatternKindUserDefinedAlt = 180,
};

extern "C" {

// ---- writers ----
// Records the feature's occurrence (and, once per pattern and body, the
// pattern's data) on each body. 0 when the feature belongs to no pattern.
HRESULT QXCreatePatternAttributesForFeature(IUnknown* feature, int bodyCount, const int* bodies);
// Retired: E_NOTIMPL.
HRESULT QXCreatePatternAttributesForFeatures();
// Appends the creator id to field 1 of every pattern attribute of the part.
HRESULT QXAddCreatorIdToPatternAttributes(int part, int creatorId);
// Deletes every pattern attribute of the part (a body) and no other's.
HRESULT QXCleanPatternAttributesFromBody(int part);
// The interface iid of the outermost feature owning the object.
HRESULT QXGetOutermostInterface(IUnknown* object, REFIID iid, void** out);

// ---- readers ----
HRESULT QXIsEntityPartOfPattern(int entity, bool* result);
HRESULT QXGetPatternOccurrenceFromAttribute(int attribute, PatternOccurrenceRecord* out);
HRESULT QXGetPatternOccurrenceFromEntity(int entity, std::vector<PatternOccurrenceRecord>* out);
// The entities the one occurrence made (E_FAIL when two groups match).
HRESULT QXGetPatternOccurrenceEntitiesFromEntity(int entity, const PatternOccurrenceRecord* occurrence,
                                                 TAG_LIST* out);
// The entities every occurrence of the pattern made.
HRESULT QXGetPatternEntitiesFromEntity(int entity, const PatternOccurrenceRecord* occurrence, TAG_LIST* out);
HRESULT QXGetPatternDataFromAttribute(int attribute, PatternDataRecord* out);
// The data attribute of the key on the entity's body; 0 with out unchanged
// when there is none.
HRESULT QXGetPatternDataFromOccurrence(int entity, const std::vector<int>* key, PatternDataRecord* out);
HRESULT QXGetPatternDataFromEntity(int entity, std::vector<PatternDataRecord>* out);

// ---- updates ----
// Every stored occurrence matrix M of the part becomes M then the transform.
HRESULT QXTransformPatternAttributes(int part, int kernelTransform);
// The occurrences of the key's patterns that the map holds move by their
// transforms (M then T); the others keep their matrices.
HRESULT QXUpdateOccurrences(int part, const std::vector<int>* key, const std::map<int, int>* updates);
// Applies the map key by key; the first error is returned after all keys.
HRESULT QXUpdateAllPatternOccurrences(int part, const PatternOccurrenceUpdates* updates);

// The pattern's counts and spacings (each output may be null).
HRESULT JMGetPatternParameters(IUnknown* patternFeature, int* count1, int* count2, double* spacing1,
                               double* spacing2);

}  // extern "C"

// Puts the entities into the occurrence attribute (pattern id, index) of
// the body: a new group when there is none, merged into its group when
// there is one, nothing when several match. 0 or E_FAIL.
HRESULT QXApplyPatternOccurrenceAttributeCreatedEntities(int body, const std::vector<int>& entities, int patternId,
                                                         int occurrenceIndex);

// Building blocks of the readers.
HRESULT BuildPatternDataKeyFromPatternDataAttribute(int attribute, std::vector<int>* key);
HRESULT FindPatternOccurrenceAttributesMatchingOccurrence(int entity, const PatternOccurrenceRecord& occurrence,
                                                          bool matchIndex, std::vector<int>* attributes);
HRESULT FindPatternDataAttributesMatchingOccurrence(int entity, const std::vector<int>& key, int* attribute);
