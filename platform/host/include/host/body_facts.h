// Facts about a part body that a host shows its user (and tests compare):
// volume, face count, bounding box. -1 (or an empty box) when the kernel
// cannot answer.
#pragma once

#include <gmkernel/gm.h>

namespace tbhost {

inline double BodyVolume(int body) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    double amount = 0.0;
    if (!body || GM_TOPOL_eval_mass_props(1, &body, 0.99, &o, &amount, nullptr, nullptr, nullptr, nullptr) != 0)
        return -1.0;
    return amount;
}

inline int BodyFaceCount(int body) {
    int n = 0;
    int* faces = nullptr;
    if (!body || GM_BODY_ask_faces(body, &n, &faces) != 0) return -1;
    GM_MEMORY_free(faces);
    return n;
}

inline GM_box_t BodyBox(int body) {
    GM_box_t box{};
    if (!body || GM_TOPOL_find_box(body, &box) != 0) return GM_box_t{};
    return box;
}

}  // namespace tbhost
