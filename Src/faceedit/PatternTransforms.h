// Pattern occurrences that follow moved faces: when every face of an
// occurrence moved by one transform, the occurrence stores that transform;
// when only some of its faces moved, or they moved by different transforms,
// the occurrence is no longer a rigid copy and stores none (0).
#pragma once

#include "faceedit/FaceChange.h"
#include "pattern/PatternAttributes.h"

#include <com/com.h>

#include <vector>

namespace faceedit {

// One occurrence of a pattern as its stored attribute names it, and the
// occurrences to their new kernel transforms (0: no rigid copy any more),
// occurrences of one pattern adjacent.
using PatternOccurrence = ::PatternOccurrenceRecord;
using PatternOccurrenceUpdates = ::PatternOccurrenceUpdates;

// Where the occurrences of the part's patterns are read and rewritten.
class PatternOccurrenceSource {
public:
    virtual ~PatternOccurrenceSource() = default;
    // Whether the entity was made by an occurrence of a pattern (a failure
    // skips the entity).
    virtual HRESULT IsPartOfPattern(int entity, bool* result) = 0;
    // The occurrences the entity belongs to.
    virtual HRESULT OccurrencesOf(int entity, std::vector<PatternOccurrence>* out) = 0;
    // Every entity (faces, edges, vertices) the occurrence made, found from
    // one of them.
    virtual HRESULT EntitiesOf(int entity, const PatternOccurrence& occurrence, std::vector<int>* out) = 0;
    // Rewrites the stored transforms of the occurrences (entries with 0 are
    // left as they are stored).
    virtual HRESULT UpdateOccurrences(int body, const PatternOccurrenceUpdates& updates) = 0;
    // Carries every stored occurrence transform of the body's patterns by a
    // whole-body move.
    virtual HRESULT TransformAll(int body, int transform) = 0;
};

// The source of the part's stored pattern data: the occurrence groups and
// pattern data attributes the pattern features record on the body.
PatternOccurrenceSource& StoredPatternOccurrences();

// The faces must all belong to one body.
inline constexpr int kPatternFacesOfSeveralBodies = 120;

// Updates the occurrences whose faces moved (entries with no transform, of
// faces that are gone, or with the identity are skipped). *changed is set
// when an occurrence lost its transform. 0, kPatternFacesOfSeveralBodies
// (nothing rewritten), or the code of a transform that could not be read.
// Without a source, the stored one.
int QXUpdatePatternTransforms(const FaceTransformMap* transforms, bool* changed,
                              PatternOccurrenceSource* source = nullptr);

}  // namespace faceedit
