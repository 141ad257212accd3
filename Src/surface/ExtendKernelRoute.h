// The kernel route of the extend surface: the sheet grown across chosen
// laminar edges by the kernel, the names of the old edges handed to their
// successors, the new lateral edges named from their named neighbours and
// the extended faces marked as modified by the feature.
#pragma once

#include <com/com.h>

class TAG_LIST;

namespace surface {

// Type codes of the extend surface's shapes.
inline constexpr int kExtendTypeNatural = 183;
inline constexpr int kExtendTypeLinear = 184;
inline constexpr int kExtendTypeSoft = 185;
// Feature error: an edge to extend does not bound exactly one face.
inline constexpr int kExtendEdgeNotLaminar = 2931;

}  // namespace surface

// Extends the sheet *body across edges by distance (type 183 natural, 184
// linear, 185 soft). On success *body is the owning body of the last
// extended face. Failures: E_INVALIDARG (type), E_POINTER (no moniker
// table), E_FAIL with *featureError 2931 (an edge not laminar; the kernel is
// not called), 12 (naming), or the feature error of the kernel's error.
HRESULT QXVornakExtend(int type, IUnknown* domain, IUnknown* feature, int* body, int featureId, int* featureError,
                       TAG_LIST* edges, double distance);
// Names the unnamed edges of the list from their neighbouring edges (faces
// when fromFaces) through the moniker table's tokens; an edge with an
// unnamed neighbour (with an exclude list: with no named neighbour outside
// the list) is deferred. On return edges holds the edges left unnamed.
HRESULT NameExtendSufaceNewEdges(int body, TAG_LIST* edges, IUnknown* monikerTable, IUnknown* feature,
                                 IUnknown* domain, int featureId, bool fromFaces, TAG_LIST* exclude);
