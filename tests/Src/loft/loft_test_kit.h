// Helpers of the loft tests: wire bodies of lines and curves, sections over
// their edges, sampling and distances.
#pragma once

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>
#include <gtest/gtest.h>
#include <mathcore/mathcore.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "loft/LoftRecords.h"
#include "tag_lists.h"

namespace lofttest {

inline GM_vector_t V(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }
inline tagGPosition P(double x, double y, double z) { return McMakePosition(x, y, z); }
inline tagGPosition P(const GM_vector_t& v) { return McMakePosition(v.coord[0], v.coord[1], v.coord[2]); }
inline double Dist(const GM_vector_t& a, const GM_vector_t& b) {
    return std::sqrt(std::pow(a.coord[0] - b.coord[0], 2) + std::pow(a.coord[1] - b.coord[1], 2) +
                     std::pow(a.coord[2] - b.coord[2], 2));
}
inline double Dist(const tagGPosition& a, const tagGPosition& b) {
    return std::sqrt(std::pow(a.x - b.x, 2) + std::pow(a.y - b.y, 2) + std::pow(a.z - b.z, 2));
}

// A closed polyline wire through the points.
inline int LoopWire(std::vector<GM_vector_t> pts) {
    pts.push_back(pts.front());
    int w = 0;
    EXPECT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &w), GM_ERR_OK);
    return w;
}

// An axis-aligned square of the side, centred on the z axis at height z.
inline int SquareWire(double side, double z) {
    const double h = side / 2;
    return LoopWire({V(-h, -h, z), V(h, -h, z), V(h, h, z), V(-h, h, z)});
}

// A wire of one edge on the curve over the interval.
inline int CurveWire(int curve, double t0, double t1) {
    int w = 0;
    EXPECT_EQ(GM_CURVE_make_wire_body(curve, GM_interval_t{{t0, t1}}, &w), GM_ERR_OK);
    return w;
}

inline int Circle(tagGPosition centre, GM_vector_t axis, GM_vector_t ref, double r) {
    GM_CIRCLE_sf_t sf{};
    sf.basis_set.location = V(centre.x, centre.y, centre.z);
    sf.basis_set.axis = axis;
    sf.basis_set.ref_direction = ref;
    sf.radius = r;
    int c = 0;
    EXPECT_EQ(GM_CIRCLE_create(&sf, &c), GM_ERR_OK);
    return c;
}

// A B-curve from poles (and weights when given) with the knots.
inline int BCurve(int degree, const std::vector<GM_vector_t>& poles, const std::vector<double>& knots,
                  const std::vector<int>& mults, const std::vector<double>& weights = {}) {
    std::vector<double> v;
    const bool rational = !weights.empty();
    for (size_t i = 0; i < poles.size(); ++i) {
        const double w = rational ? weights[i] : 1.0;
        for (int c = 0; c < 3; ++c) v.push_back(poles[i].coord[c] * w);
        if (rational) v.push_back(w);
    }
    GM_BCURVE_sf_t sf{};
    sf.degree = degree;
    sf.n_vertices = (int)poles.size();
    sf.vertex_dim = rational ? 4 : 3;
    sf.is_rational = rational;
    sf.vertex = v.data();
    sf.form = GM_BCURVE_form_arbitrary_c;
    sf.n_knots = (int)knots.size();
    sf.knot_mult = const_cast<int*>(mults.data());
    sf.knot = const_cast<double*>(knots.data());
    sf.knot_type = GM_KNOT_unset_c;
    sf.self_intersecting = GM_SELF_INT_unset_c;
    int b = 0;
    EXPECT_EQ(GM_BCURVE_create(&sf, &b), GM_ERR_OK);
    return b;
}

inline int FirstEdge(int body) {
    int e = 0;
    EXPECT_EQ(GM_BODY_ask_first_edge(body, &e), GM_ERR_OK);
    return e;
}

// The edges of a wire in chain order from its first edge.
inline std::vector<int> ChainEdges(int wire) {
    std::vector<int> all = AskTags(GM_BODY_ask_edges, wire), out;
    if (all.empty()) return out;
    out.push_back(all.front());
    while (out.size() < all.size()) {
        GM_tag_t v[2];
        GM_EDGE_ask_vertices(out.back(), v);
        bool found = false;
        for (int e : all) {
            if (std::find(out.begin(), out.end(), e) != out.end()) continue;
            GM_tag_t w[2];
            GM_EDGE_ask_vertices(e, w);
            if (w[0] == v[1] || w[1] == v[1]) {
                out.push_back(e);
                found = true;
                break;
            }
        }
        if (!found) break;
    }
    return out;
}

// A section record over the curves; the array is kernel memory.
inline QX_PROFILE_CVS Section(const std::vector<int>& curves, int sense = 1) {
    QX_PROFILE_CVS s{};
    void* p = nullptr;
    EXPECT_EQ(GM_MEMORY_alloc(sizeof(int) * curves.size(), &p), GM_ERR_OK);
    std::memcpy(p, curves.data(), sizeof(int) * curves.size());
    s.count = (int)curves.size();
    s.curves = static_cast<int*>(p);
    s.sense = sense;
    return s;
}

inline void FreeSections(std::vector<QX_PROFILE_CVS>& s) {
    for (auto& x : s) {
        if (x.curves) GM_MEMORY_free(x.curves);
        x.curves = nullptr;
    }
}

inline GM_vector_t Eval(int curve, double t) {
    GM_vector_t p{};
    EXPECT_EQ(GM_CURVE_eval(curve, t, 0, &p), GM_ERR_OK);
    return p;
}

// Distance from a point to a curve or surface (or any entity).
inline double DistanceTo(int entity, const GM_vector_t& p) {
    GM_range_o_t o{};
    o.o_t_version = 1;
    o.bound_1 = GM_RANGE_bound_none;
    int result = 0;
    GM_range_t r{};
    EXPECT_EQ(GM_GEOM_range_vector(entity, p, &o, &result, &r), GM_ERR_OK);
    return result == GM_RESULT_range_found ? r.distance : 1e30;
}

inline GM_interval_t Interval(int curve) {
    GM_interval_t i{};
    EXPECT_EQ(GM_CURVE_ask_interval(curve, &i), GM_ERR_OK);
    return i;
}

struct Rec {
    GM_BCURVE_sf_t sf{};
    explicit Rec(int curve) { EXPECT_EQ(GM_BCURVE_ask(curve, &sf), GM_ERR_OK); }
    ~Rec() {
        GM_MEMORY_free(sf.vertex);
        GM_MEMORY_free(sf.knot_mult);
        GM_MEMORY_free(sf.knot);
    }
    double weight(int i) const { return sf.is_rational ? sf.vertex[i * 4 + 3] : 1.0; }
};

inline bool Alive(int tag) {
    GM_logical_t is = 0;
    return GM_ENTITY_is(tag, &is) == GM_ERR_OK && is;
}

// The position of a vertex.
inline tagGPosition At(int vertex) {
    GM_tag_t p = 0;
    GM_POINT_sf_t sf{};
    EXPECT_EQ(GM_VERTEX_ask_point(vertex, &p), GM_ERR_OK);
    EXPECT_EQ(GM_POINT_ask(p, &sf), GM_ERR_OK);
    return P(sf.position);
}

// The edges of a block whose two ends lie at its top.
inline TAG_LIST TopLoop(int block) {
    double top = -1e30;
    for (int v : AskTags(GM_BODY_ask_vertices, block)) top = std::max(top, At(v).z);
    TAG_LIST loop;
    for (int e : AskTags(GM_BODY_ask_edges, block)) {
        GM_tag_t v[2];
        GM_EDGE_ask_vertices(e, v);
        if (std::fabs(At(v[0]).z - top) < 1e-9 && std::fabs(At(v[1]).z - top) < 1e-9) loop.Add(e);
    }
    return loop;
}

}  // namespace lofttest
