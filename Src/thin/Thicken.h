// The thicken: chosen faces copied into a sheet, the sheet thickened to the
// front, to the back or both ways, and the thick body kept as the feature's
// solid or united with a target. Every face of the result is named after
// the model face, edge or vertex it comes from.
#pragma once

#include <com/com.h>
#include <tarnbrook/host_interfaces.h>

#include <map>
#include <vector>

// Pairs from an entity of the sheet (or 0 for a source that is gone) to a
// face of the thick body (or 0 for a sheet face nothing was made from).
using ThickenPairs = std::multimap<int, int>;

// What the names of a thicken are built against: the body that owned the
// chosen faces and the domain of the feature behind their selection. Held
// for one recompute.
struct ThickenNamingContext {
    int owningBody = 0;
    ComPtr<IUnknown> domain;
};

// Each face of the sheet, then its edges and vertices, with the tag value it
// carries. The kernel error, or 3 for an untagged entity; stops at the first.
int CollectSheetTagValues(int body, std::map<int, int>& values);

// Sheet made of the faces (a body alone stands for all its faces), thickened
// in place by front and back from the side code and thickness, named, its
// redundant topology removed unless sheetMetal. *thickBody: the sheet.
// Features before version 2 take the older thickening from a partition mark
// made in *mark (a mark it held before is deleted; the caller deletes this
// one) and fall back to the newer one; later versions take the newer one.
// Returns the kernel or naming error (0 success; 999 when the faces do not
// form one sheet).
int ThickenFacesIntoBody(const std::vector<int>& entities, int side, double thickness,
                         const ThickenNamingContext& names, IUnknown* feature, IUnknown* domain, int featureId,
                         int target, bool sheetMetal, int* thickBody, int* mark);

// Bound names for the faces of the sheet and of the thick body from the
// model entities their tags name, then the tags detached.
int NameThickenedBody(int body, const ThickenPairs& pairs, const ThickenNamingContext& names, IUnknown* domain,
                      int featureId, int target);

extern "C" HRESULT JMThickenAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                      IUnknown** propertyCopy, void* passThrough);
