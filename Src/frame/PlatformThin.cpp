#include "frame/PlatformThin.h"

#include <featutil/featutil.h>
#include <gmkernel/gm.h>

namespace pf {

int GetThinAttdef(ThinAttdef which) {
    int def = 0;
    switch (which) {
        case ThinAttdef::Offset: FuAskThinOffsetAttdef(&def); break;
        case ThinAttdef::Code: FuAskThinCodeAttdef(&def); break;
        case ThinAttdef::ThickFace: FuAskThinFlagAttdefA(&def); break;
        case ThinAttdef::Neighbour: FuAskThinFlagAttdefB(&def); break;
        case ThinAttdef::Cap: FuAskThinFlagAttdefC(&def); break;
    }
    return def;
}

}  // namespace pf
