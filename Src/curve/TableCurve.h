// The curve by table and the reader that fills its point store.
#pragma once

#include <com/com.h>
#include <tarnbrook/host_interfaces.h>

extern "C" {
// The curve-by-table feature's recompute (13 inputs).
HRESULT JMCurveByTableFeatureAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                       IUnknown** copy, void* pass);
// The reader of the point store's linked data file (8 inputs): no record is
// posted; S_OK, E_INVALIDARG for a wrong count, else the failure reported.
HRESULT JMCurveByTableExcelAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                     IUnknown** copy, void* pass);
}
