// The process-wide state of the rib and web builder and the feature error of
// a failed build.
#include "plastic/RibBuilder.h"

RibBuilderState& RibState() {
    static RibBuilderState state{};
    return state;
}

void ResetRibState(int mode, int extend, int side, int direction, bool finite, bool noNamingDomain) {
    RibBuilderState& s = RibState();
    s.mode = mode;
    s.extend = extend;
    s.side = side;
    s.direction = direction;
    s.finite = finite ? 1 : 0;
    s.noNamingDomain = noNamingDomain ? 1 : 0;
    s.featureError = 0;
    s.failureStage = 0;
}

void SetRibFailureCode() {
    RibBuilderState& s = RibState();
    switch (s.failureStage) {
        case kRibStageNoRegion: s.featureError = kRibErrorNoRegion; break;
        case kRibStageNoFaceSet: s.featureError = kRibErrorNoFaceSet; break;
        default: s.featureError = kRibErrorBuild; break;
    }
}
