// Wire bodies from profiles and edge lists, and sheets fitted to them with
// the names and loft vertex attributes carried over.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>

struct IJProfile;

extern "C" {
// A wire (or, for a profile of one point, a point body) of the profile's
// elements without names; 0 on failure. fromCurves: one wire made from all
// curves at once, else the curves imprinted one by one on a minimum body.
int JMCreateUnattributedWireBodyFromProfile(IJProfile* profile, bool fromCurves, bool* isPoint);
// A wire body of copies of the listed edges (0 on failure).
int JMCreateUnAttributedWireFromEntityList(TAG_LIST* edges);
// A wire of the edges; the caller's list comes back holding the wire's
// edges in the input order. With nameEdges the names and tracking
// attributes of the input edges go to their wire edges. With makeSheet a
// closed wire becomes a sheet, and with fitGeometry its face gets a fitted
// surface (newFitting: through the hole fill). A list of one vertex gives a
// point body. The two arrays (when asked) pair source and wire edge by input
// position; the caller frees them with delete[].
HRESULT QXMakeWireFromEdges(TAG_LIST* edges, IUnknown* namingDomain, int featureNamingId, int* body, bool makeSheet,
                            bool fitGeometry, bool nameEdges, int** sourceEdges, int** wireEdges, bool wireOption,
                            bool newFitting);
// Copies the integer tag attributes of one entity onto another.
int JMCopyThickenTrackAttributes(int from, int to);
}

namespace loft {

// The named wire of a profile of the feature; an open wire gives E_FAIL when
// it must be closed and open ones are not allowed.
HRESULT JMCreateAttributedWireCSFromProfile(IUnknown* profile, IUnknown* feature, int* wire, bool openAllowed,
                                            bool mustBeClosed);

inline constexpr int kNoBodyForFace = 9999;

// Replaces a sheet whose faces lack surfaces by a new sheet fitted through
// its edges; the new sheet goes back in *sheet (the old one is deleted).
int QX_SHEET_fit_geometry_new1(int* sheet, IUnknown* namingDomain, int featureNamingId, double* vertexTolerance);
// What a failed fill answers: 22091 to 22094 as they are, any other status 22090.
int FillFailureResult(int status);
HRESULT JMCopyEntityMoniker(int oldEntity, int newEntity, IUnknown* namingDomain, int featureNamingId);
int TransferTempVertexAttrs(int oldBody, int newBody, double* tolerance);
int JMNameFittedSheetEdges(int oldBody, int newBody, IUnknown* namingDomain, int featureNamingId);
int JMEdgesShareEndPoints(int edgeA, int edgeB);
int JMHasFaceWithoutSurface(TAG_LIST* faces);

}  // namespace loft
