// Where the thick faces end: the edges they share with their neighbour
// faces, or, on a sheet without neighbours, its laminar edges.
#include <entlist/taglist.h>
#include <gmkernel/gm.h>

#include <vector>

#include "frame/Platform.h"
#include "thin/ThinFeature.h"

namespace {

TAG_LIST ListOf(int count, const int* tags) { return TAG_LIST(count, tags); }

}  // namespace

int JMCollectThinBoundaryEdges(int body, TAG_LIST* edges) {
    int thickCount = 0, neighbourCount = 0;
    pf::KernelArray thick, neighbours;
    if (int err = JMAskThinFaces(body, &thickCount, thick.As<int>(), nullptr)) return err;
    if (int err = JMAskThinNeighbourFaces(body, &neighbourCount, neighbours.As<int>())) return err;
    TAG_LIST common;
    if (int err = JMCollectCommonEdges(ListOf(thickCount, thick.Get<int>()),
                                       ListOf(neighbourCount, neighbours.Get<int>()), &common))
        return err;
    if (common.IsEmpty()) {
        std::vector<int> laminar;
        if (int err = pf::BodyFindLaminarEdges(body, laminar)) return err;
        for (int e : laminar) common.Add(e);
    }
    edges->AddList(common);
    return GM_ERR_OK;
}
