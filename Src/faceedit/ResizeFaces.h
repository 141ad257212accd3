// What the resize features share: the faces of their picked selections and
// the face change that resizes them.
#pragma once

#include <tarnbrook/records.h>

#include <entlist/taglist.h>

#include <vector>

#include "faceedit/FaceChange.h"
#include "frame/RecomputeFrame.h"

namespace faceedit {

// The faces of the n picked selections, each once, in the order picked.
// E_POINTER for a selection with no object, E_INVALIDARG for one whose
// entities can't be read or when no face is picked.
HRESULT PickedResizeFaces(const JIDREF* picked, int n, std::vector<int>& faces);

// QX_FACE_change on the body's faces; a feature error it sets is passed on
// to *featureError, except the warning that named faces changed in number.
int ChangeResizedFaces(int body, IUnknown* domain, IUnknown* feature, int featureId, TAG_LIST* faces,
                       const FaceChangeArgs& args, int* featureError);

// The frame of the features that give picked faces a new radius (resize
// rounds and bends): the faces of the selections of input 2, the radius of
// input 3 (finite and positive; an input that can't be read posts
// radiusInputError) and the one body that owns every face, whose partition
// the work runs in.
class RadiusResizeFrame : public tb::frame::RecomputeFrame {
public:
    // The options both features run with: inputs 0 and 1 required, no
    // result kind or naming id recorded, the posting flags given.
    static tb::frame::RecomputeOptions Options(const char* function, int inputCount, int postFlags);

protected:
    RadiusResizeFrame(const tb::frame::RecomputeOptions& options, int radiusInputError, int count, AssocArg* inputs,
                      IUnknown* context, IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough)
        : RecomputeFrame(options, count, inputs, context, output, propertyCopy, passThrough),
          radiusInputError_(radiusInputError) {}
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    int PartitionEntity() const override { return target_; }
    // A failed resize: its kernel status becomes the feature error unless
    // the resize posted one of its own.
    HRESULT FailResize(int status);

    std::vector<int> faces_;
    double radius_ = 0;
    int target_ = 0;

private:
    int radiusInputError_;
};

}  // namespace faceedit
