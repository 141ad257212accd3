// The stitched surface: sheet bodies sewn into one body (a solid when it
// closes), the record of which inputs ended in which body when a stitch
// leaves several, and the removal of the attributes of one definition from
// a body that the construction surfaces use for their labels.
#pragma once

#include <tarnbrook/host_interfaces.h>

#include <vector>

// The inputs of the last stitch recompute that sewed several bodies, one
// list of input bodies per sewn body, kept while recording is on; emptied at
// the start of every stitch recompute and freed when the library unloads.
struct MultiStitchFeatureData {
    bool recording = false;
    std::vector<std::vector<int>> lists;
};
MultiStitchFeatureData& StitchRecord();

// Every attribute of the definition on the body and its topology deleted in
// one call; nothing when the enquiry fails.
void DeletePartAttributesOfDefinition(int attdef, int part);

extern "C" {
HRESULT JMStitchSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                 IUnknown** propertyCopy, void* passThrough);
// Switches the recording of multi-body stitches on or off; 0.
int QXRecordMultiStitchFeatureData(bool on);
// The caller's lists replaced by a copy of the recorded ones; with clear the
// record is emptied afterwards; 0 (E_POINTER for a null list).
int QXGetMultiStitchFeatureData(std::vector<std::vector<int>>* lists, bool clear);
}
