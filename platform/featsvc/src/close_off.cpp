// Closing off open profiles: the reach of a closing circle round the
// target, and the rebuild of a closed profile on its other side.
#include <featsvc/fs_helpers.h>
#include <featsvc/fs_topology.h>

#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>

#include "vec3.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace fs;

namespace {

// The margin by which a closing circle or square passes round what it must
// enclose, as a fraction of its size.
constexpr double kMargin = 0.1;
// Gaps closed when edges are joined into the rebuilt outline.
constexpr double kGap = 1e-6;

// The box of the profile, grown by the target's when there is one.
int unionBox(int profile, int target, GM_box_t* box) {
    int err = GM_TOPOL_find_box(profile, box);
    if (err != GM_ERR_OK) return err;
    if (!target) return GM_ERR_OK;
    GM_box_t t{};
    if ((err = GM_TOPOL_find_box(target, &t)) != GM_ERR_OK) return err;
    for (int i = 0; i < 3; ++i) {
        box->coord[i] = std::min(box->coord[i], t.coord[i]);
        box->coord[i + 3] = std::max(box->coord[i + 3], t.coord[i + 3]);
    }
    return GM_ERR_OK;
}

// Kernel arrays and temporary entities released on every exit.
struct Scratch {
    std::vector<int> entities;
    ~Scratch() {
        for (int e : entities) {
            GM_logical_t is = 0;
            if (e && GM_ENTITY_is(e, &is) == GM_ERR_OK && is) GM_ENTITY_delete(1, &e);
        }
    }
};

// The edges of the body's outline: a one-face-boundary sheet's laminar
// edges, or the edges of a closed wire. An open wire (from p1 to p2) is
// closed by a chord from p2 to p1, whose edge (a temporary wire body) is
// added to the list.
int outlineEdges(int body, V p1, V p2, std::vector<int>& edges, Scratch& scratch) {
    int type = 0;
    int err = GM_BODY_ask_type(body, &type);
    if (err != GM_ERR_OK) return err;
    if (type == GM_BODY_type_sheet) {
        int nLoops = 0;
        GM_edge_loop_t* loops = nullptr;
        if ((err = GM_BODY_find_laminar_edges(body, &nLoops, &loops)) != GM_ERR_OK) return err;
        if (nLoops == 1) edges.assign(loops[0].edges, loops[0].edges + loops[0].n_edges);
        for (int i = 0; i < nLoops; ++i) GM_MEMORY_free(loops[i].edges);
        GM_MEMORY_free(loops);
        return nLoops == 1 ? GM_ERR_OK : GM_ERR_bad_argument;
    }
    if (type != GM_BODY_type_wire) return GM_ERR_bad_body_type;
    int n = 0;
    GM_tag_t* all = nullptr;
    if ((err = GM_BODY_ask_edges(body, &n, &all)) != GM_ERR_OK) return err;
    edges.assign(all, all + n);
    GM_MEMORY_free(all);
    int open = 0;
    if ((err = QX_WIRE_is_open(body, &open, nullptr, nullptr)) != GM_ERR_OK) return err;
    if (!open) return GM_ERR_OK;
    const double chord = norm(p1 - p2);
    if (chord <= kGap) return GM_ERR_bad_argument;
    GM_LINE_sf_t sf{};
    sf.basis_set.location = toGM(p2);
    sf.basis_set.axis = toGM(unit(p1 - p2));
    GM_tag_t line = 0;
    if ((err = GM_LINE_create(&sf, &line)) != GM_ERR_OK) return err;
    scratch.entities.push_back(line);
    GM_tag_t wire = 0;
    if ((err = GM_CURVE_make_wire_body(line, GM_interval_t{{0.0, chord}}, &wire)) != GM_ERR_OK) return err;
    scratch.entities.push_back(wire);
    GM_tag_t edge = 0;
    if ((err = GM_BODY_ask_first_edge(wire, &edge)) != GM_ERR_OK) return err;
    edges.push_back(edge);
    return GM_ERR_OK;
}

// A closed square of four line edges in the plane (centre c, axes x and y),
// half a side h, as a temporary wire body.
int squareWire(V c, V x, V y, double h, std::vector<int>& edges, Scratch& scratch) {
    const V corner[4] = {c - x * h - y * h, c + x * h - y * h, c + x * h + y * h, c - x * h + y * h};
    GM_tag_t lines[4] = {0, 0, 0, 0};
    GM_interval_t intervals[4];
    for (int i = 0; i < 4; ++i) {
        GM_LINE_sf_t sf{};
        sf.basis_set.location = toGM(corner[i]);
        sf.basis_set.axis = toGM(unit(corner[(i + 1) % 4] - corner[i]));
        int err = GM_LINE_create(&sf, &lines[i]);
        if (err != GM_ERR_OK) return err;
        scratch.entities.push_back(lines[i]);
        intervals[i] = GM_interval_t{{0.0, 2 * h}};
    }
    GM_CURVE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.tolerance = kGap;
    GM_tag_t wire = 0;
    int err = GM_CURVE_make_wire_body_2(4, lines, intervals, &o, &wire, nullptr, nullptr, nullptr);
    if (err != GM_ERR_OK) return err;
    scratch.entities.push_back(wire);
    int n = 0;
    GM_tag_t* all = nullptr;
    if ((err = GM_BODY_ask_edges(wire, &n, &all)) != GM_ERR_OK) return err;
    edges.insert(edges.end(), all, all + n);
    GM_MEMORY_free(all);
    return n == 4 ? GM_ERR_OK : GM_ERR_general;
}

// Fills a closed wire body (a square with the old outline inside it) in
// place into its planar sheet region, facing normal.
int fillWire(int wire, V normal) {
    int err = QX_SHEET_fit_geometry(wire);
    if (err != GM_ERR_OK) return err;
    GM_tag_t face = 0;
    if ((err = GM_BODY_ask_first_face(wire, &face)) != GM_ERR_OK) return err;
    if (!face) return GM_ERR_general;
    tagGPosition p{};
    tagGUnitVector n{};
    if ((err = FsAskFacePointAndNormal(face, &p, &n)) != GM_ERR_OK) return err;
    return dot(fromU(n), normal) < 0 ? GM_BODY_reverse_orientation(wire) : GM_ERR_OK;
}

}  // namespace

extern "C" {

int FsExtendAndCloseByArc(int target, int profile, const tagGPosition* centre, const tagGUnitVector* normal,
                          double* length) {
    if (!length) return GM_ERR_bad_argument;
    *length = 0;
    if (!centre || !normal || norm(fromU(*normal)) < 0.5) return GM_ERR_bad_argument;
    GM_box_t box{};
    int err = unionBox(profile, target, &box);
    if (err != GM_ERR_OK) return err;
    const V m = fromP(*centre);
    double reach = 0;
    for (V c : corners(box)) reach = std::max(reach, norm(c - m));
    *length = std::max(reach * (1 + kMargin), kGap);
    return GM_ERR_OK;
}

int FsExtendAndCloseByLine(int target, int* profile, const tagGPosition* P1, const tagGPosition* P2,
                           const tagGUnitVector* normal, IUnknown*, int) {
    if (!profile || !P1 || !P2 || !normal) return GM_ERR_bad_argument;
    const V n = unit(fromU(*normal));
    if (norm(n) < 0.5) return GM_ERR_bad_argument;
    const V p1 = fromP(*P1), p2 = fromP(*P2);
    Scratch scratch;

    std::vector<int> edges;
    int err = outlineEdges(*profile, p1, p2, edges, scratch);
    if (err != GM_ERR_OK) return err;
    if (edges.empty()) return GM_ERR_bad_argument;

    // The square: in the plane through P1, about the middle of the box of
    // the target and the old region, far enough out to pass round both.
    GM_box_t box{};
    if ((err = unionBox(*profile, target, &box)) != GM_ERR_OK) return err;
    const V mid = centre(box);
    const V c = mid - n * dot(mid - p1, n);
    const double h = std::max(diagonal(box) * (0.5 + kMargin), 1e-5);
    const V x = perpendicular(n);
    const V y = cross(n, x);
    std::vector<int> all;
    if ((err = squareWire(c, x, y, h, all, scratch)) != GM_ERR_OK) return err;
    all.insert(all.end(), edges.begin(), edges.end());

    // The square and the old outline in one wire of copies (attributes
    // kept), filled into the new region.
    GM_EDGE_make_wire_body_o_t o{};
    o.o_t_version = 1;
    o.allow_disjoint = 1;
    o.tolerance = kGap;
    GM_tag_t wire = 0;
    if ((err = GM_EDGE_make_wire_body(static_cast<int>(all.size()), all.data(), &o, &wire, nullptr)) != GM_ERR_OK)
        return err;
    scratch.entities.push_back(wire);
    if ((err = fillWire(wire, n)) != GM_ERR_OK) return err;

    scratch.entities.back() = *profile;  // the new profile stays, the old one goes
    *profile = wire;
    return GM_ERR_OK;
}

}  // extern "C"
