// Interpolating B-curves: chord-length parameters, end conditions, periodic
// closing, and the inputs the layer refuses.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>

#include <cmath>
#include <vector>

namespace {

// Builds B-curves through given points and compares their length, degree, points and derivatives
// with expected figures. Test data is written in millimetres, turned into the kernel's metres on
// the way in and back again when a length is read. Options fills the argument block, the create
// call returns a curve tag, LengthMm measures it, and the test deletes it. The last test leaves
// interpolation aside: it gives the poles and knots of a closed polyline itself, makes a wire body
// of it and splits its edge.
constexpr double kSplMm = 1e-3;

GM_vector_t SplMm(double x, double y, double z) { return GM_vector_t{{x * kSplMm, y * kSplMm, z * kSplMm}}; }

// The result points into p's storage and copies no positions, so the vector must outlive every use
// of it; do not pass a temporary. Fields not set here stay zero, the end derivatives among them.
GM_BCURVE_splinewise_o_t Options(const std::vector<GM_vector_t>& p, int start, int end) {
    GM_BCURVE_splinewise_o_t o{};
    o.o_t_version = 3;
    o.n_positions = static_cast<int>(p.size());
    o.positions = p.data();
    o.start_condition = start;
    o.end_condition = end;
    // The parameter is the running distance between points in metres: the three corners sit at 0,
    // 0.04 and 0.07.
    o.parameterisation = GM_BCURVE_param_chord_length;
    return o;
}

// Length of the whole curve, in millimetres.
double LengthMm(int curve) {
    GM_interval_t t{};
    // ASSERT macros return without a value and so cannot stand in a function that returns one.
    // After a failure here the code runs on with the zero interval.
    EXPECT_EQ(GM_CURVE_ask_interval(curve, &t), GM_ERR_OK);
    double length = 0;
    EXPECT_EQ(GM_CURVE_find_length(curve, t, &length), GM_ERR_OK);
    return length / kSplMm;
}

const std::vector<GM_vector_t> kThreeCorners = {SplMm(0, 0, 10), SplMm(40, 0, 10), SplMm(40, 30, 10)};
const std::vector<GM_vector_t> kFourCorners = {SplMm(0, 0, 10), SplMm(40, 0, 10), SplMm(40, 30, 10), SplMm(0, 30, 10)};

}  // namespace

TEST(Splinewise, LengthsThroughBlockCornersByEndCondition) {
    struct Case {
        const char* what;
        const std::vector<GM_vector_t>* points;
        int start, end;
        // In millimetres. A curve is longer than the chords it spans: 73.430 against 40 + 30 = 70
        // for the open three corners, 144.551 against 40 + 30 + 50 = 120 for the closed ones.
        double length;
        int degree;
    };
    const Case cases[] = {
        {"three free", &kThreeCorners, GM_BCURVE_end_free, GM_BCURVE_end_free, 73.430, 2},
        {"three periodic", &kThreeCorners, GM_BCURVE_end_periodic, GM_BCURVE_end_periodic, 144.551, 3},
        {"four free", &kFourCorners, GM_BCURVE_end_free, GM_BCURVE_end_free, 125.851, 3},
        {"four periodic", &kFourCorners, GM_BCURVE_end_periodic, GM_BCURVE_end_periodic, 159.359, 3},
        // A periodic start whose end is free is a free start.
        {"periodic start, free end", &kThreeCorners, GM_BCURVE_end_periodic, GM_BCURVE_end_free, 73.430, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GM_BCURVE_splinewise_o_t o = Options(*c.points, c.start, c.end);
        int curve = 0;
        ASSERT_EQ(GM_BCURVE_create_splinewise(&o, &curve), GM_ERR_OK);
        // Half a unit in the third decimal, the precision to which the table's lengths are given.
        EXPECT_NEAR(LengthMm(curve), c.length, 5e-4);
        GM_BCURVE_sf_t sf{};
        ASSERT_EQ(GM_BCURVE_ask(curve, &sf), GM_ERR_OK);
        EXPECT_EQ(sf.degree, c.degree);
        // GM_BCURVE_ask hands out these three arrays, and the caller has to free them.
        GM_MEMORY_free(sf.vertex);
        GM_MEMORY_free(sf.knot);
        GM_MEMORY_free(sf.knot_mult);
        // The curve passes through every point at its chord-length parameter.
        double s = 0;
        // s adds up the chords just as the parameterisation does. A periodic curve's closing chord
        // is not walked, as no further point lies at its end.
        for (std::size_t i = 0; i < c.points->size(); ++i) {
            if (i > 0) {
                const GM_vector_t& a = (*c.points)[i - 1];
                const GM_vector_t& b = (*c.points)[i];
                s += std::hypot(b.coord[0] - a.coord[0], b.coord[1] - a.coord[1], b.coord[2] - a.coord[2]);
            }
            GM_vector_t p{};
            ASSERT_EQ(GM_CURVE_eval(curve, s, 0, &p), GM_ERR_OK);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(p.coord[k], (*c.points)[i].coord[k], 1e-12);
        }
        GM_ENTITY_delete(1, &curve);
    }
}

TEST(Splinewise, GivenDerivativeIsTheChordLengthDerivative) {
    for (double magnitude : {1.0, 2.5, -1.0}) {
        SCOPED_TRACE(magnitude);
        GM_BCURVE_splinewise_o_t o = Options(kThreeCorners, GM_BCURVE_end_derivative, GM_BCURVE_end_free);
        // Not scaled by kSplMm: both position and parameter are in metres, so their ratio has no
        // unit. The first chord runs along x, so a start along y can come only from this
        // condition.
        o.start_derivative = GM_vector_t{{0, magnitude, 0}};
        int curve = 0;
        ASSERT_EQ(GM_BCURVE_create_splinewise(&o, &curve), GM_ERR_OK);
        // Slot 0 takes the point, slot 1 the first derivative.
        GM_vector_t p[2]{};
        ASSERT_EQ(GM_CURVE_eval(curve, 0, 1, p), GM_ERR_OK);
        EXPECT_NEAR(p[1].coord[0], 0, 1e-9);
        // Getting 2.5 back shows that the vector is not normalised, and -1 that its sense is kept.
        EXPECT_NEAR(p[1].coord[1], magnitude, 1e-9);
        EXPECT_NEAR(p[1].coord[2], 0, 1e-9);
        GM_ENTITY_delete(1, &curve);
    }
}

TEST(Splinewise, ClosingPointIsDroppedForAPeriodicCurve) {
    std::vector<GM_vector_t> closed = kFourCorners;
    // The closing chord from this point to the first would have length zero. The expected length
    // is that of the four corners closed without the repeat.
    closed.push_back(kFourCorners.front());
    const GM_BCURVE_splinewise_o_t o = Options(closed, GM_BCURVE_end_periodic, GM_BCURVE_end_periodic);
    int curve = 0;
    ASSERT_EQ(GM_BCURVE_create_splinewise(&o, &curve), GM_ERR_OK);
    EXPECT_NEAR(LengthMm(curve), 159.359, 5e-4);
    GM_ENTITY_delete(1, &curve);
}

TEST(Splinewise, RefusesBadInput) {
    const double nan = std::nan("");
    const std::vector<GM_vector_t> one = {SplMm(0, 0, 0)};
    // The second point is written in metres directly, 1e-9 m or a millionth of a millimetre from
    // the first.
    const std::vector<GM_vector_t> close = {SplMm(0, 0, 0), GM_vector_t{{1e-9, 0, 0}}, SplMm(10, 0, 0)};
    const std::vector<GM_vector_t> notFinite = {SplMm(0, 0, 0), GM_vector_t{{nan, 0, 0}}};
    const std::vector<GM_vector_t> outside = {SplMm(0, 0, 0), GM_vector_t{{2 * GM_SIZE_BOX, 0, 0}}};
    const std::vector<GM_vector_t> two = {SplMm(0, 0, 0), SplMm(10, 0, 0)};
    struct Case {
        const char* what;
        const std::vector<GM_vector_t>* points;
        int start, end;
        GM_vector_t derivative;
        int version;
    };
    const Case cases[] = {
        {"one point", &one, GM_BCURVE_end_free, GM_BCURVE_end_free, {}, 3},
        {"consecutive points too close", &close, GM_BCURVE_end_free, GM_BCURVE_end_free, {}, 3},
        {"not finite", &notFinite, GM_BCURVE_end_free, GM_BCURVE_end_free, {}, 3},
        {"outside the box", &outside, GM_BCURVE_end_free, GM_BCURVE_end_free, {}, 3},
        {"zero derivative", &kThreeCorners, GM_BCURVE_end_derivative, GM_BCURVE_end_free, {{0, 0, 0}}, 3},
        {"infinite derivative", &kThreeCorners, GM_BCURVE_end_derivative, GM_BCURVE_end_free,
         {{HUGE_VAL, 0, 0}}, 3},
        {"unknown condition", &kThreeCorners, 5, GM_BCURVE_end_free, {}, 3},
        {"periodic through two points", &two, GM_BCURVE_end_periodic, GM_BCURVE_end_periodic, {}, 3},
        {"other version", &kThreeCorners, GM_BCURVE_end_free, GM_BCURVE_end_free, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GM_BCURVE_splinewise_o_t o = Options(*c.points, c.start, c.end);
        // A zero derivative is an error only where the condition asks for one; the free starts in
        // the other tests leave it zero and succeed.
        o.start_derivative = c.derivative;
        o.o_t_version = c.version;
        int curve = 0;
        EXPECT_EQ(GM_BCURVE_create_splinewise(&o, &curve), GM_ERR_bad_argument);
        // A refused call leaves no curve, so there is nothing to delete.
        EXPECT_EQ(curve, 0);
    }
}

TEST(Splinewise, TablePointsInterpolatedAndFitted) {
    const std::vector<GM_vector_t> zigzag = {SplMm(0, 0, 0), SplMm(10, 5, 0), SplMm(20, 0, 0), SplMm(30, 5, 0), SplMm(40, 0, 0)};
    std::vector<GM_vector_t> closing = zigzag;
    // With free ends the repeated point is kept and the curve returns to it: 108.488, against
    // 101.470 when closed periodically.
    closing.push_back(zigzag.front());
    struct Case {
        const char* what;
        const std::vector<GM_vector_t>* points;
        int condition;
        double length;
    };
    const Case cases[] = {
        {"free", &zigzag, GM_BCURVE_end_free, 47.413},
        {"periodic", &zigzag, GM_BCURVE_end_periodic, 101.470},
        {"free through a closing point", &closing, GM_BCURVE_end_free, 108.488},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GM_BCURVE_splinewise_o_t o = Options(*c.points, c.condition, c.condition);
        int curve = 0;
        ASSERT_EQ(GM_BCURVE_create_splinewise(&o, &curve), GM_ERR_OK);
        EXPECT_NEAR(LengthMm(curve), c.length, 5e-4);
        GM_ENTITY_delete(1, &curve);
    }
    int fitted = 0;
    // The tolerance is a length, 0.01 mm given in metres. The fitted curve is a different one from
    // the interpolated: 50.619 long and of degree 4, against 47.413 through the same five points.
    ASSERT_EQ(GM_BCURVE_create_fitted(5, zigzag.data(), 0.01 * kSplMm, &fitted), GM_ERR_OK);
    EXPECT_NEAR(LengthMm(fitted), 50.619, 5e-4);
    GM_BCURVE_sf_t sf{};
    ASSERT_EQ(GM_BCURVE_ask(fitted, &sf), GM_ERR_OK);
    EXPECT_EQ(sf.degree, 4);
    GM_MEMORY_free(sf.vertex);
    GM_MEMORY_free(sf.knot);
    GM_MEMORY_free(sf.knot_mult);
    GM_ENTITY_delete(1, &fitted);
    EXPECT_EQ(GM_BCURVE_create_fitted(5, zigzag.data(), -1, &fitted), GM_ERR_bad_argument);
    EXPECT_EQ(GM_BCURVE_create_fitted(1, zigzag.data(), 0.01 * kSplMm, &fitted), GM_ERR_bad_argument);
}

TEST(Splinewise, RingOnAClosedPolylineIsCutOnlyWhereImprinted) {
    // The closed polyline round a 40 x 30 rectangle as one degree-1 B-curve:
    // a ring. Two imprints make two edges between the two new vertices; the
    // curve's own start (0, 0, 0) gets no vertex.
    double poles[15] = {0, 0, 0, 40 * kSplMm, 0, 0, 40 * kSplMm, 30 * kSplMm, 0, 0, 30 * kSplMm, 0, 0, 0, 0};
    // The multiplicities add up to 7, which is 5 poles + degree 1 + 1. The double end knots make
    // the curve start and end on its first and last poles.
    int mult[5] = {2, 1, 1, 1, 2};
    // Knots are the distances walked along the sides, 40, 30, 40 and 30, so a parameter difference
    // is also a length.
    double knot[5] = {0, 40 * kSplMm, 70 * kSplMm, 110 * kSplMm, 140 * kSplMm};
    GM_BCURVE_sf_t sf{};
    sf.degree = 1;
    sf.n_vertices = 5;
    sf.vertex_dim = 3;
    sf.vertex = poles;
    sf.form = GM_BCURVE_form_polyline_c;
    sf.n_knots = 5;
    sf.knot_mult = mult;
    sf.knot = knot;
    sf.knot_type = GM_KNOT_unset_c;
    sf.self_intersecting = GM_SELF_INT_unset_c;
    int curve = 0, wire = 0;
    ASSERT_EQ(GM_BCURVE_create(&sf, &curve), GM_ERR_OK);
    ASSERT_EQ(GM_CURVE_make_wire_body(curve, GM_interval_t{{0, 140 * kSplMm}}, &wire), GM_ERR_OK);
    int n = 0;
    GM_tag_t* edges = nullptr;
    ASSERT_EQ(GM_BODY_ask_edges(wire, &n, &edges), GM_ERR_OK);
    ASSERT_EQ(n, 1);
    const int ring = edges[0];
    GM_MEMORY_free(edges);
    // These points lie at parameters 20 and 40 + 30 + 20 = 90 mm, half the perimeter apart.
    for (const GM_vector_t& at : {SplMm(20, 0, 0), SplMm(20, 30, 0)}) {
        GM_POINT_sf_t ps{};
        ps.position = at;
        int point = 0, vertex = 0, piece = 0;
        ASSERT_EQ(GM_POINT_create(&ps, &point), GM_ERR_OK);
        ASSERT_EQ(GM_BODY_ask_edges(wire, &n, &edges), GM_ERR_OK);
        const int target = edges[n - 1];
        GM_MEMORY_free(edges);
        // While the wire has a single edge, the tag read before the loop is used and so must still
        // be valid; otherwise the last edge listed is taken.
        ASSERT_EQ(GM_EDGE_imprint_point(n == 1 ? ring : target, point, &vertex, &piece), GM_ERR_OK);
        EXPECT_NE(vertex, 0);
    }
    ASSERT_EQ(GM_BODY_ask_edges(wire, &n, &edges), GM_ERR_OK);
    EXPECT_EQ(n, 2);
    for (int i = 0; i < n; ++i) {
        int c = 0;
        GM_interval_t t{};
        double length = 0;
        ASSERT_EQ(GM_EDGE_ask_curve(edges[i], &c), GM_ERR_OK);
        ASSERT_EQ(GM_EDGE_find_interval(edges[i], &t), GM_ERR_OK);
        ASSERT_EQ(GM_CURVE_find_length(c, t, &length), GM_ERR_OK);
        // One piece runs from 20 to 90. The other goes from 90 to 140 and on from 0 to 20, across
        // the curve's own start, and is 50 + 20 = 70 as well.
        EXPECT_NEAR(length / kSplMm, 70, 1e-9);
    }
    GM_MEMORY_free(edges);
    GM_tag_t* vertices = nullptr;
    ASSERT_EQ(GM_BODY_ask_vertices(wire, &n, &vertices), GM_ERR_OK);
    // A vertex at the curve's start would make this three.
    EXPECT_EQ(n, 2);
    GM_MEMORY_free(vertices);
    GM_ENTITY_delete(1, &wire);
}
