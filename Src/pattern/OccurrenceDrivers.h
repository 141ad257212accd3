// The drivers that rebuild the occurrences of smart patterns and mirror
// copies: each occurrence made through the copy engine, placed by its
// transform (or reflected) and chained after the one before it.
#pragma once

#include <com/com.h>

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
