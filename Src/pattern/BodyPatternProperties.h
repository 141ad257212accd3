// The body pattern's copy of face properties: custom properties, and with
// the copy-face colour preference the styles too, follow from each face of
// the patterned body to its copies.
#pragma once

#include <com/com.h>

#include "frame/PropertyCopy.h"

// The mode of the property copy: without the colour preference only the
// items that are not styles, with it the styles too.
inline constexpr int kPatternPropertiesCustomOnly = 1;
inline constexpr int kPatternPropertiesWithStyles = 3;

// Copies the properties of the faces to their copies (source face to copied
// face) with property notification and undo recording held back, both
// brackets closed on every path. S_OK; JM_S_OCCURRENCES_CHANGED when a
// property-copy record went to *out (out may be null: none is asked for);
// the copy's failure otherwise, with nothing handed back.
HRESULT CopyPatternFaceProperties(IUnknown* feature, const EntityCopyMultiMap& faceMap, IUnknown** out);
