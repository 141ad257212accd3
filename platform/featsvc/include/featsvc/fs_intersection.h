// Part services of the intersection curve: the names of the edges of an
// intersection wire as older features give them.
#pragma once

#include <com/com.h>

extern "C" {

// One edge of an intersection wire with what it came from: each source is
// a face (kind 1, its tag) or a reference plane (kind 2, its naming id).
struct FsIntersectionEdgeInput {
    int edge;
    int kind1;
    int source1;  // the face of kind 1, or the plane's naming id
    int kind2;
    int source2;
    int index;    // 1-based among the edges of its source pair; 0: counted here in list order
};

// The bind function of those names.
#define FS_INTERSECTION_BIND_FUNCTION "FsIntersectionCurveBindFunc"

// Names every edge of the list and its two vertices (roles -2 start, -3 end)
// with a bound name keyed by the sources' first name ids (faces) or naming
// ids (planes), in source order, and the edge's 1-based index among the
// edges of the same source pair (the record's own, or counted in list order). E_FAIL when a source face has no name (the
// names made before it stay: the caller's bracket undoes them), E_INVALIDARG
// for a bad list; S_OK otherwise.
HRESULT FsComputeIntersectionInput(int count, const FsIntersectionEdgeInput* edges, IUnknown* part, int featureId,
                                   IUnknown* feature);

}  // extern "C"
