// Small helpers of the heavy-operation tests: bodies made by sweeping
// polylines, volumes, face centres and face lists.
#pragma once

#include <gmkernel/gm_entity.h>
#include <gmkernel/gm_geom.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_session.h>
#include <gmkernel/testkit.h>
#include <gmkernel/gm_topol.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace opsfx {

inline std::vector<GM_tag_t> handed(int n, GM_tag_t* a) {
    std::vector<GM_tag_t> v(a, a + n);
    if (a) GM_MEMORY_free(a);
    return v;
}

inline std::vector<GM_tag_t> faces(GM_tag_t body) {
    int n = 0;
    GM_tag_t* f = nullptr;
    EXPECT_EQ(GM_BODY_ask_faces(body, &n, &f), GM_ERR_OK);
    return handed(n, f);
}

// The tags a body's enquiry (faces, loops, edges, vertices) hands out, less
// base: tags relative to the body's, comparable between runs.
inline std::vector<GM_tag_t> tagsLess(GM_tag_t body, int (*ask)(GM_tag_t, int*, GM_tag_t**), GM_tag_t base) {
    int n = 0;
    GM_tag_t* t = nullptr;
    EXPECT_EQ(ask(body, &n, &t), GM_ERR_OK);
    std::vector<GM_tag_t> list = handed(n, t);
    for (GM_tag_t& x : list) x -= base;
    return list;
}

inline bool contains(const std::vector<GM_tag_t>& v, GM_tag_t t) { return std::find(v.begin(), v.end(), t) != v.end(); }

inline bool alive(GM_tag_t t) {
    GM_logical_t is = 0;
    return GM_ENTITY_is(t, &is) == GM_ERR_OK && is;
}

// Mass-property options asking for the amount, and the centre when cofg.
inline GM_mass_props_o_t massOptions(bool cofg) {
    GM_mass_props_o_t o{};
    o.o_t_version = 2;
    o.mass = GM_MASS_amount;
    o.c_of_g = cofg ? GM_MASS_c_of_g_yes : GM_MASS_c_of_g_no;
    o.m_of_i = GM_MASS_m_of_i_no;
    return o;
}

// Volume of a body (all its lumps), area of a face.
inline double amount(GM_tag_t topol) {
    int cls = 0;
    if (GM_ENTITY_ask_class(topol, &cls) == GM_ERR_OK && cls == GM_CLASS_body) {
        double v = 0;
        EXPECT_EQ(GM_TEST_ask_mass(topol, &v), GM_ERR_OK);
        return v;
    }
    const GM_mass_props_o_t o = massOptions(false);
    double a = 0, m = 0;
    EXPECT_EQ(GM_TOPOL_eval_mass_props(1, &topol, 0.999, &o, &a, &m, nullptr, nullptr, nullptr), GM_ERR_OK);
    return a;
}

inline GM_vector_t centre(GM_tag_t topol) {
    const GM_mass_props_o_t o = massOptions(true);
    double a = 0, m = 0;
    GM_vector_t c{};
    EXPECT_EQ(GM_TOPOL_eval_mass_props(1, &topol, 0.999, &o, &a, &m, &c, nullptr, nullptr), GM_ERR_OK);
    return c;
}

// The face of a body whose centre is nearest the point.
inline GM_tag_t faceAt(GM_tag_t body, double x, double y, double z) {
    GM_tag_t best = 0;
    double bestD = 1e300;
    for (GM_tag_t f : faces(body)) {
        const GM_vector_t c = centre(f);
        const double d = std::hypot(c.coord[0] - x, c.coord[1] - y, c.coord[2] - z);
        if (d < bestD) {
            bestD = d;
            best = f;
        }
    }
    return best;
}

// The plane z = const, normal +z, x its reference direction.
inline GM_tag_t levelPlane(double z) {
    GM_PLANE_sf_t sf{};
    sf.basis_set.location = GM_vector_t{{0, 0, z}};
    sf.basis_set.axis = GM_vector_t{{0, 0, 1}};
    sf.basis_set.ref_direction = GM_vector_t{{1, 0, 0}};
    GM_tag_t p = 0;
    EXPECT_EQ(GM_PLANE_create(&sf, &p), GM_ERR_OK);
    return p;
}

// A box [x0, x0+dx] x [y0, y0+dy] x [z0, z0+dz], made by sweeping its
// bottom rectangle up; record (optional) says which face is which.
inline GM_tag_t box(double x0, double y0, double z0, double dx, double dy, double dz, GM_sweep_r_t* record = nullptr) {
    const GM_vector_t pts[5] = {{{x0, y0, z0}}, {{x0 + dx, y0, z0}}, {{x0 + dx, y0 + dy, z0}}, {{x0, y0 + dy, z0}},
                                {{x0, y0, z0}}};
    GM_tag_t body = 0;
    EXPECT_EQ(GM_TEST_make_polyline(5, pts, &body), GM_ERR_OK);
    GM_sweep_r_t r{};
    EXPECT_EQ(GM_BODY_sweep(body, GM_vector_t{{0, 0, dz}}, record ? record : &r), GM_ERR_OK);
    if (!record) GM_sweep_r_f(&r);
    return body;
}

// The volume of an a x b x c box with every edge rounded r: the box shrunk
// by r on every side, swept by a ball of radius r.
inline double roundedBoxVolume(double a, double b, double c, double r) {
    const double x = a - 2 * r, y = b - 2 * r, z = c - 2 * r;
    return x * y * z + 2 * r * (x * y + y * z + x * z) + M_PI * r * r * (x + y + z) + 4.0 / 3 * M_PI * r * r * r;
}

inline int nFaults(GM_tag_t body) {
    int n = 0;
    GM_check_fault_t* f = nullptr;
    EXPECT_EQ(GM_BODY_check(body, &n, &f), GM_ERR_OK);
    if (f) GM_MEMORY_free(f);
    return n;
}

// Whether the kernel's whole check finds the body valid.
inline bool checkedValid(GM_tag_t body) {
    GM_logical_t valid = 0;
    EXPECT_EQ(GM_TEST_check_body(body, &valid), GM_ERR_OK);
    return valid != 0;
}

inline GM_boolean_o10_t options10(int function) {
    GM_boolean_o10_t o{};
    o.o_t_version = 10;
    o.function = function;
    o.check_result = 1;
    o.side = GM_boolean_keep_both;
    o.token_b = 21801;
    o.tolerance = 1e-5;
    return o;
}

}  // namespace opsfx
