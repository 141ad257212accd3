// The kind of a face a cool vent's cut named.
#pragma once

#include <com/com.h>

struct ReObjectKey;

// Face kinds of a vent's faces.
enum : int {
    NmVentFaceNone = 0,    // no name of the feature
    NmVentFaceTopCap = 1,  // the cut's cap at the boundary's end
    NmVentFaceBottomCap = 2,
    NmVentFaceSide = 3,    // a side face swept from a boundary edge
    NmVentFaceOther = 4,   // another face the feature named
};

extern "C" {
// The kind of the face among the faces of the feature filed under the key
// (its first name of that feature decides). domain is the feature's naming
// domain (not null). E_POINTER for a null key, domain or kind, E_INVALIDARG
// for a key that names no feature or a face that is no face.
HRESULT NmClassifyVentFace(int face, const ReObjectKey* key, IUnknown* domain, int* kind);
}
