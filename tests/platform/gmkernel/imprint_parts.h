// Parts the near imprint and near merge tables share: a plate with round
// holes and an L part with ribs built by booleans, and a body's faces, edges
// and vertices (and its shells and regions) as tags relative to the body's,
// whether its topology is the whole derivation, and the rebuilds so far.
#pragma once

#include <gmkernel/gm_wire.h>

#include <vector>

#include "ops_fixture.h"

namespace imprint_parts {

inline void move(GM_tag_t body, double x, double y, double z) {
    int t = 0;
    ASSERT_EQ(GM_TRANSF_create_translation(GM_vector_t{{x, y, z}}, &t), GM_ERR_OK);
    ASSERT_EQ(GM_BODY_transform(body, t, 1e-6, nullptr, nullptr), GM_ERR_OK);
}

// A union or subtraction, its code; `merge` asks for the imprinted faces
// merged.
inline int combine(GM_tag_t target, GM_tag_t tool, int function, bool merge = false) {
    GM_boolean_o10_t o = opsfx::options10(function);
    o.selective = merge ? 1 : 0;
    GM_boolean_r_t r{};
    const int err = GM_BODY_boolean(target, 1, &tool, &o, nullptr, &r);
    GM_boolean_r_f(&r);
    return err;
}

// A cylinder of radius r and height h standing on (x, y, z).
inline GM_tag_t cylinder(double r, double h, double x, double y, double z) {
    GM_tag_t c = 0;
    EXPECT_EQ(GM_TEST_make_cylinder(r, h, &c), GM_ERR_OK);
    move(c, x, y, z);
    return c;
}

// A plate 100 x 100 x 2 with 16 round holes of radius 2, four to a row 25
// apart from (12.5, 12.5).
inline GM_tag_t holedPlate() {
    const GM_tag_t plate = opsfx::box(0, 0, 0, 100, 100, 2);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(combine(plate, cylinder(2, 4, 12.5 + 25 * i, 12.5 + 25 * j, -1), GM_boolean_subtract),
                      GM_ERR_OK);
    return plate;
}

// An L part (a base 40 x 30 x 10, a wall 10 x 30 x 20 on its x = 0 end) with
// six ribs 1 thick and 5 high across the base, 4 apart from y = 2.
inline GM_tag_t ribbedPart() {
    const GM_tag_t part = opsfx::box(0, 0, 0, 40, 30, 10);
    EXPECT_EQ(combine(part, opsfx::box(0, 0, 10, 10, 30, 20), GM_boolean_unite), GM_ERR_OK);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(combine(part, opsfx::box(10, 2 + 4 * k, 10, 30, 1, 5), GM_boolean_unite), GM_ERR_OK);
    return part;
}

// The body's faces, edges and vertices in its order, as tags less the
// body's, each kind closed by -1.
inline std::vector<GM_tag_t> topologyOf(GM_tag_t body) {
    std::vector<GM_tag_t> all;
    for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges, GM_BODY_ask_vertices}) {
        const std::vector<GM_tag_t> t = opsfx::tagsLess(body, ask, body);
        all.insert(all.end(), t.begin(), t.end());
        all.push_back(-1);
    }
    return all;
}

// What an imprint's tracking record pairs, as tags less their body's: the
// target's edges, the tool's, the target's vertices, the tool's. The record
// is freed.
inline std::vector<GM_tag_t> trackedPairsOf(GM_track_r_t& track, GM_tag_t target, GM_tag_t tool) {
    std::vector<GM_tag_t> pairs;
    for (int i = 0; i < track.n_target_edges; ++i) pairs.push_back(track.target_edges[i] - target);
    for (int i = 0; i < track.n_tool_edges; ++i) pairs.push_back(track.tool_edges[i] - tool);
    for (int i = 0; i < track.n_target_vertices; ++i) pairs.push_back(track.target_vertices[i] - target);
    for (int i = 0; i < track.n_tool_vertices; ++i) pairs.push_back(track.tool_vertices[i] - tool);
    GM_track_r_f(&track);
    return pairs;
}

// The body's shells and regions in its order, as tags less the body's, each
// kind closed by -1.
inline std::vector<GM_tag_t> shellsAndRegionsOf(GM_tag_t body) {
    std::vector<GM_tag_t> all;
    for (auto ask : {GM_BODY_ask_shells, GM_BODY_ask_regions}) {
        const std::vector<GM_tag_t> t = opsfx::tagsLess(body, ask, body);
        all.insert(all.end(), t.begin(), t.end());
        all.push_back(-1);
    }
    return all;
}

// Whether the body's topology is, list by list and record by record, what
// deriving its whole shape gives.
inline bool derivedWhole(GM_tag_t body) {
    GM_logical_t same = 0;
    EXPECT_EQ(GM_TEST_topology_is_derived(body, &same), GM_ERR_OK);
    return same != 0;
}

// The rebuilds of a local or near result so far: derived from the change,
// derived whole, and compared ones that differed.
struct Rebuilds {
    int incremental = 0, whole = 0, mismatches = 0;
    static Rebuilds now() {
        Rebuilds r;
        EXPECT_EQ(GM_TEST_topology_rebuild(-1, nullptr, &r.incremental, &r.whole, &r.mismatches), GM_ERR_OK);
        return r;
    }
};

}  // namespace imprint_parts
