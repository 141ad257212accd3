// Whether a face's surface is periodic, and the loose edges of a shell.
#include "gmkernel/gm_wrap.h"
#include "gmkernel/gm_topol.h"
#include "kcore.h"
#include "ops.h"
#include "topology.h"

#include <Geom_Surface.hxx>

#include <vector>

using namespace gmk;

extern "C" int GM_FACE_is_periodic(GM_tag_t face, int* periodic) {
    // The answer is set to "no" before any check, so a caller that ignores the status of a bad tag
    // still reads a defined value.
    if (!periodic) return GM_ERR_bad_argument;
    *periodic = GM_FACE_periodic_no;
    if (int st = checkClass(face, GM_CLASS_face)) return st;
    GM_GUARD_BEGIN
    Handle(Geom_Surface) s;
    if (int st = surfaceOf(face, s)) return st;
    // One periodic direction is enough: a cylinder, periodic in U only, answers yes.
    if (s->IsUPeriodic() || s->IsVPeriodic()) *periodic = GM_FACE_periodic_yes;
    return GM_ERR_OK;
    GM_GUARD_END
}

extern "C" int GM_SHELL_ask_wireframe_edges(GM_tag_t shell, int* n_edges, GM_tag_t** edges) {
    if (!n_edges) return GM_ERR_bad_argument;
    *n_edges = 0;
    // The count and the list are cleared before the tag is looked at, so a failed call leaves zero
    // and null. edges itself may be null.
    if (edges) *edges = nullptr;
    if (int st = checkClass(shell, GM_CLASS_shell)) return st;
    GM_GUARD_BEGIN
    const BodyTopology* t = nullptr;
    const TNode* s = nodeOf(shell, &t);
    if (!s || !t) return GM_ERR_bad_tag;
    std::vector<int> out;
    // The loose edges belong to the shell that holds no face.
    if (shellFaces(*t, *s).empty())
        for (int e : t->edges) {
            // The candidates are the edges of the whole body, and those that have fins are left
            // out. When the shell has faces this loop is not entered and the call succeeds with an
            // empty list.
            const TNode* n = t->node(e);
            if (n && n->fins.empty()) out.push_back(e);
        }
    return handOutVec(out, n_edges, edges);
    GM_GUARD_END
}
