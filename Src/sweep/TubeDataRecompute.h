// The recompute skeleton of the features driven by the host's tube data (the
// tube and the wire): the data object is checked, and a tube the data says is
// unchanged re-posts the body the feature owns instead of being rebuilt.
#pragma once

#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "sweep/Tube.h"

#include <vector>

namespace sweep {

class TubeDataRecompute : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

protected:
    HRESULT CheckInputs() override {
        JIDREF* data = Input(kTubeDataInput);
        if (!data || !ComQuery<IJTubeData>(data->object) || !ComQuery<IJTubeDataState>(data->object))
            return Fail(kFeTubeOther);
        tubeData_ = ComPtr<IUnknown>(data->object);
        return S_OK;
    }

    HRESULT PrepareWork() override {
        bool rebuild = true;
        if (FAILED(pf::AskTubeRebuild(tubeData_.Get(), &rebuild))) return Fail(kFeTubeOther);
        if (!rebuild) {
            // the body the feature owns is posted again
            std::vector<int> bodies;
            if (FAILED(pf::AskOwnerBodies(feature_.Get(), HostBodiesTarget, bodies)) || bodies.empty())
                return Fail(kFeTubeOther);
            resultBody_ = bodies.front();
            pf::KeepOwnerBodies(feature_.Get());
            keepResult_ = true;
            return S_OK;
        }
        if (!ComQuery<IJResultBody>(feature_.Get())) return E_FAIL;
        if (FAILED(pf::PrepareBodyFeature(feature_.Get()))) return E_FAIL;
        return S_OK;
    }

    ComPtr<IUnknown> tubeData_;
};

}  // namespace sweep
