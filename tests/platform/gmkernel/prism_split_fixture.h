// A prism the sweep just made cut by two level sheets, with the direct
// piece or OCCT's split as the kernel's switch says: the outcome's code,
// volume, faces, the prism's surviving faces and faults.
#pragma once

#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>

#include <functional>
#include <utility>
#include <vector>

#include "ops_fixture.h"

namespace opsfx {

// A level sheet z = const over [x0, x0 + dx] x [y0, y0 + dy], its normal up or
// down.
inline GM_tag_t levelSheet(double z, bool up, double x0 = -10, double y0 = -10, double dx = 40, double dy = 40) {
    GM_tag_t sheet = 0, move = 0;
    EXPECT_EQ(GM_TEST_make_sheet(dx, dy, 0, &sheet), GM_ERR_OK);
    EXPECT_EQ(GM_TEST_make_translation(GM_vector_t{{x0, y0, z}}, &move), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_transform(sheet, move, 1e-8, nullptr, nullptr), GM_ERR_OK);
    GM_ENTITY_delete(1, &move);
    if (!up) {
        EXPECT_EQ(GM_BODY_reverse_orientation(sheet), GM_ERR_OK);
    }
    return sheet;
}

struct PrismCut {
    int err = 0;
    double volume = 0;
    int faces = 0;
    std::vector<GM_tag_t> kept;  // the prism's faces still in the result, less the prism's tag
    int faults = 0;
};

// The polyline pts swept by sweepZ and cut by sheets at zA and zB (in that
// order, or the other with swapOrder), keeping side; mode is the direct
// piece's switch for the cut. taken and mism: how many cuts the direct piece
// took and how many differed from the split in the compare mode. beforeCut,
// if given, is called with the prism once it is swept.
inline PrismCut cutPrism(const std::vector<GM_vector_t>& pts, double sweepZ, double zA, bool upA, double zB, bool upB,
                         int side, int mode, long* taken, long* mism, bool swapOrder = false,
                         const std::function<void(GM_tag_t)>& beforeCut = {}) {
    int previous = 0;
    long b0 = 0, a0 = 0, bm = 0, am = 0;
    GM_TEST_prism_split(mode, &previous, &b0, &bm);
    GM_tag_t prism = 0;
    EXPECT_EQ(GM_TEST_make_polyline((int)pts.size(), pts.data(), &prism), GM_ERR_OK);
    EXPECT_EQ(GM_BODY_sweep(prism, GM_vector_t{{0, 0, sweepZ}}, nullptr), GM_ERR_OK);
    if (beforeCut) beforeCut(prism);
    const std::vector<GM_tag_t> was = faces(prism);
    GM_tag_t sheets[2] = {levelSheet(zA, upA), levelSheet(zB, upB)};
    if (swapOrder) std::swap(sheets[0], sheets[1]);
    GM_boolean_o10_t o = options10(GM_boolean_subtract);
    o.side = side;
    PrismCut out;
    out.err = GM_BODY_boolean(prism, 2, sheets, &o, nullptr, nullptr);
    out.volume = amount(prism);
    const std::vector<GM_tag_t> now = faces(prism);
    out.faces = (int)now.size();
    for (GM_tag_t f : was)
        if (contains(now, f)) out.kept.push_back(f - prism);
    out.faults = nFaults(prism);
    for (GM_tag_t s : sheets)
        if (alive(s)) GM_ENTITY_delete(1, &s);
    GM_ENTITY_delete(1, &prism);
    GM_TEST_prism_split(previous, nullptr, &a0, &am);
    *taken = a0 - b0;
    *mism = am - bm;
    return out;
}

}  // namespace opsfx
