// Placing occurrence copies: the geometric inputs of every member (profiles,
// reference planes) moved by the occurrence's transform or reflected in the
// mirror plane, each object once per call however many members reach it.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>

#include <vector>

// The members of an occurrence (references held): a group's members in
// order, or the occurrence itself. E_FAIL when a group cannot be read.
HRESULT OccurrenceMembers(IUnknown* occurrence, std::vector<ComPtr<IUnknown>>& members);

// Moves the occurrence's copies by the transform. E_INVALIDARG for a null
// occurrence or transform; E_FAIL when a member cannot name its inputs or
// an input refuses the move (what moved before stays moved: the caller
// undoes its pass).
HRESULT TranslateOccurrence(IUnknown* pattern, const GTransform* transform, IUnknown* occurrence,
                            IUnknown* collector);

// Reflects the occurrence's copies in the plane of planeObject (IJPlane).
HRESULT MirrorOccurrence(IUnknown* pattern, IUnknown* planeObject, IUnknown* occurrence, IUnknown* collector);
