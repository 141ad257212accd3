// Tube end treatments: U, V, dome and neck ends of a tube, each a feature of
// its own with a recompute function per end and shape.
#pragma once

#include <com/com.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

extern "C" {
// The common recompute of every end treatment: shape 2 U, 3 V, 4 dome,
// 5 neck at end 0 (start) or 1 (finish); input 0 the treatment feature,
// input 1 the tube feature whose body is changed, input 2 the host's tube
// definition (each a reference or null).
HRESULT JMTubeEndTreatmentFunction(int shape, JIDREF* input0, JIDREF* input1, JIDREF* input2, int end,
                                   IUnknown* output);

// The eight recompute functions (6 inputs each).
HRESULT JMTubeStartUEndTreatmentFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                         IUnknown** propertyCopy, void* passThrough);
HRESULT JMTubeEndUEndTreatmentFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                       IUnknown** propertyCopy, void* passThrough);
HRESULT JMTubeStartVEndTreatmentFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                         IUnknown** propertyCopy, void* passThrough);
HRESULT JMTubeEndVEndTreatmentFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                       IUnknown** propertyCopy, void* passThrough);
HRESULT JMTubeStartDomeEndTreatmentFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                            IUnknown** propertyCopy, void* passThrough);
HRESULT JMTubeEndDomeEndTreatmentFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                          IUnknown** propertyCopy, void* passThrough);
HRESULT JMTubeStartNeckEndTreatmentFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                            IUnknown** propertyCopy, void* passThrough);
HRESULT JMTubeEndNeckEndTreatmentFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                          IUnknown** propertyCopy, void* passThrough);
}
