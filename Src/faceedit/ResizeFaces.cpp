#include "faceedit/ResizeFaces.h"

#include <tarnbrook/codes.h>

#include <algorithm>

#include "frame/Platform.h"

namespace faceedit {

HRESULT PickedResizeFaces(const JIDREF* picked, int n, std::vector<int>& faces) {
    for (int i = 0; picked && i < n; ++i) {
        if (!picked[i].object) return E_POINTER;
        std::vector<int> entities;
        if (FAILED(pf::AskSelectionEntities(picked[i].object, entities))) return E_INVALIDARG;
        for (int e : entities)
            if (std::find(faces.begin(), faces.end(), e) == faces.end()) faces.push_back(e);
    }
    return faces.empty() ? E_INVALIDARG : S_OK;
}

int ChangeResizedFaces(int body, IUnknown* domain, IUnknown* feature, int featureId, TAG_LIST* faces,
                       const FaceChangeArgs& args, int* featureError) {
    int error = 0;
    const int status = QX_FACE_change(body, domain, feature, featureId, faces, args, &error);
    if (error && error != kFeatureErrorNamedFaceCountChanged) *featureError = error;
    return status;
}

}  // namespace faceedit
