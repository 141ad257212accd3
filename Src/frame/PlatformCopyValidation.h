// The facade's part for the copy clean-up: messages to the feature error
// log, style use, the document-level collections a copy may have joined, the
// validity of an object and the owner test of reference planes.
#pragma once

#include <com/com.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/occurrence_placement_interfaces.h>

#include <vector>

namespace pf {

// FsReportFeatureMessage (message, title, code, reply word 0).
HRESULT ReportFeatureMessage(const char* message, const char* title, int code);
// HIsStyleBeingUsed.
HRESULT IsStyleBeingUsed(IUnknown* style, int* used);
// The four coordinate-system collections of an object's document, in the
// order they are searched: FsGetCsysCollection (1), (0), FsGetCsysCollection2
// (1), (0). Index 0 .. 3; null when the collection cannot be had.
inline constexpr int kCsysCollectionCount = 4;
ComPtr<IJFeatureContext> CsysCollection(int index, IUnknown* object);
// FsGetDocumentCollection (second false) or FsGetDocumentCollection2
// (second true); null when it cannot be had.
ComPtr<IJFeatureContext> DocumentCollection(bool second, IUnknown* object);
// The class id the engine registered the object with (ReGetObjectClassId).
HRESULT RegisteredClassId(IUnknown* object, CLSID* classId);
// FsValidateObject.
HRESULT ValidateObject(IUnknown* object);
// FsCreateRelatedObject (plane, 0, out, classes, n, 0, 0, 0): nonzero when
// the plane's container is of one of the classes; 0 when the call fails.
int PlaneOwnedByClass(IUnknown* plane, const std::vector<CLSID>& classes);

// FsGetFeatureParameter: the value object (held) and value of a feature's
// numbered parameter.
HRESULT FeatureParameter(IUnknown* feature, int id, ComPtr<IUnknown>& valueObject, double* value);
// GfOp313 and GfFreeObject on the host's 2-D region records.
HRESULT ReverseRegion(const HostRegion2D* region, HostRegion2D* reversed, int* status);
void FreeRegion(HostRegion2D* region);

}  // namespace pf
