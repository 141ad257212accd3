// The drivers that rebuild the occurrences of smart patterns and mirror
// copies: each occurrence made through the copy engine, placed by its
// transform (or reflected) and chained after the one before it.
#pragma once

#include <com/com.h>

#include <vector>

// Rebuild every occurrence of the pattern from its definition (planar or
// spatial occurrence records; suppressed records and the parent's own place
// make none). JM_S_OCCURRENCES_CHANGED on success. On failure the new
// occurrences are disposed of, the pattern record is reset and the old
// occurrences stay the pattern's.
HRESULT JMRegenerateSmartOccurances(IUnknown* pattern, IUnknown* base, IUnknown* definition, unsigned n,
                                    IUnknown** parts, int version, IUnknown* collector);
// The mirror copy's one occurrence (row 1, column 0), reflected in the plane.
HRESULT JMRegenerateMirrorOccurances(IUnknown* pattern, IUnknown* base, IUnknown* plane, unsigned n,
                                     IUnknown** parts, int version, IUnknown* collector);

// Gives the member parts of an old occurrence that are occurrences to the
// collector (or deletes them), and a group of two or more parts too.
HRESULT DisposeOldOccurrence(IUnknown* old, IUnknown* collector);

// Checks the classes of an occurrence's m copies (m = 1: the occurrence
// itself; otherwise its group must hold exactly m members, else E_FAIL):
// when none is a part feature or an occurrence group, the pattern gets
// feature error 818 and the result is JM_E_RECOMPUTE_FAILED, so the pass
// that made the occurrence is undone. S_OK at once for m = 0.
HRESULT CheckOccurrenceClasses(IUnknown* occurrence, IUnknown* pattern, unsigned m);

// Tells an occurrence group of two or more parts that it is being deleted
// (the "DELETE" event); a single copy hears nothing. E_FAIL when the
// occurrence has no member parts.
HRESULT FireDeleteOnGroup(IUnknown* occurrence);

// Names an occurrence "<pattern's name>_<index>" (at most 255 bytes, cut at
// a character boundary). E_FAIL on any failure.
HRESULT RenameOccurrence(IUnknown* occurrence, IUnknown* pattern, int index);

extern "C" {
// A new smart pattern (a command made it): an occurrence for every record
// of the definition that is neither suppressed nor the parent's own place,
// copied from the member parts of the n parents, named "<pattern>_<index>",
// placed and chained after the base. Unwanted copies are deleted. On
// failure everything made is deleted and the pattern record reset.
HRESULT JMCreateTranslateAndConnectSmartOccurances(IUnknown* pattern, IUnknown* base, IUnknown* definition,
                                                   unsigned n, IUnknown** parents);
// A new mirror copy: one occurrence (row 1, column 0) reflected in the plane.
HRESULT JMCreateTranslateAndConnectOccurancesForMirrorCopy(IUnknown* pattern, IUnknown* base, IUnknown* plane,
                                                           unsigned n, IUnknown** parents);
}

// The objects a smart pattern's regeneration must not copy: from the start
// object back along its chain of body owners, each owner, the profiles
// related to it (but not those of the parents) and its owning feature and
// that feature's owner, each once, in the order met. 0 at the start of the
// chain (or with no start object); a failing query's status.
HRESULT CollectDependentObjects(IUnknown* start, std::vector<ComPtr<IUnknown>>& collected, unsigned n,
                                IUnknown** parents);
