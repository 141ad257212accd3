// GM_BODY_copy_transformed: a body's copy placed by a transform (see
// gm_copy_moved.h).
#include "gmkernel/gm_copy_moved.h"

#include "gmkernel/gm.h"
#include "kcore.h"
#include "numbers.h"
#include "ops.h"

using namespace gmk;

extern "C" int GM_BODY_copy_transformed(GM_tag_t body, GM_tag_t transf, double tolerance, GM_tag_t* copy) {
    if (!copy) return GM_ERR_bad_argument;
    *copy = 0;
    if (!num::tolerance(tolerance)) return GM_ERR_bad_argument;
    const Entity* e = find(body);
    if (!e) return GM_ERR_bad_tag;
    if (e->cls != GM_CLASS_body) return GM_ERR_wrong_class;
    gp_Trsf trsf;
    if (int err = transfOf(transf, trsf)) return err;
    GM_GUARD_BEGIN
    // Bodies whose seams or ring vertices are kept apart, and motions that
    // are no rigid motions, take the two steps.
    if (!rigidMotion(trsf) || !e->keptSeams.empty() || !e->realVertices.empty()) {
        GM_tag_t made = 0;
        if (int err = GM_ENTITY_copy(body, &made)) return err;
        if (int err = GM_BODY_transform(made, transf, tolerance, nullptr, nullptr)) {
            GM_ENTITY_delete(1, &made);
            return err;
        }
        *copy = made;
        return GM_ERR_OK;
    }
    bool outside = false;
    *copy = copyBodyMoved(body, TopLoc_Location(trsf), &outside);
    if (outside) return GM_ERR_bad_argument;
    return *copy ? GM_ERR_OK : GM_ERR_general;
    GM_GUARD_END
}
