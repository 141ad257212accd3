// A 100 x 100 x 2 sheet-metal plate with square holes 2 x 2 through it, ten
// to a row 4 apart from (55, 55), and what a cut of it comes out as: for the
// tables that run one sheet-metal cut in several ways and compare.
#pragma once

#include <gtest/gtest.h>
#include <host/body_facts.h>

#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gmkernel/testkit.h>
#include <host/host.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "body_checks.h"
#include "tag_lists.h"

namespace holed_plate {

using namespace tbhost;

// The part after a cut: its codes, volume, counts, face areas and names, and
// which of the part's faces, edges and vertices before the cut kept their
// tags (by their places in that list).
struct CutOutcome {
    HRESULT status = S_OK;
    int featureError = 0;
    double volume = 0.0;
    int faces = 0, edges = 0, vertices = 0;
    std::vector<double> faceAreas;        // sorted
    std::vector<std::vector<int>> names;  // sorted
    std::vector<int> survivors;           // sorted places in the list before
    bool valid = false;
};

// Volumes equal to the bit, or with lastBitOfVolume to one unit in the last
// place.
inline void ExpectSameCutOutcome(const CutOutcome& a, const CutOutcome& b, const char* what,
                                 bool lastBitOfVolume = false) {
    SCOPED_TRACE(what);
    EXPECT_EQ(a.status, b.status);
    EXPECT_EQ(a.featureError, b.featureError);
    if (lastBitOfVolume) {
        EXPECT_TRUE(a.volume == b.volume || std::nextafter(a.volume, b.volume) == b.volume)
            << std::hexfloat << a.volume << " " << b.volume;
    } else {
        EXPECT_EQ(a.volume, b.volume) << std::hexfloat << a.volume << " " << b.volume;
    }
    EXPECT_EQ(a.faces, b.faces);
    EXPECT_EQ(a.edges, b.edges);
    EXPECT_EQ(a.vertices, b.vertices);
    EXPECT_EQ(a.faceAreas, b.faceAreas);
    EXPECT_EQ(a.names, b.names);
    EXPECT_EQ(a.survivors, b.survivors);
    EXPECT_EQ(a.valid, b.valid);
}

// A body's faces, edges and vertices, in that order.
inline std::vector<int> PartTags(int body) {
    std::vector<int> tags;
    for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges, GM_BODY_ask_vertices})
        for (int t : AskTags(ask, body)) tags.push_back(t);
    return tags;
}

inline CutOutcome CutOutcomeOf(const RecomputeResult& r, int body, const std::vector<int>& before) {
    CutOutcome out;
    out.status = r.status;
    out.featureError = r.featureError;
    out.volume = BodyVolume(body);
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, body);
    out.faces = static_cast<int>(faces.size());
    out.edges = static_cast<int>(AskTags(GM_BODY_ask_edges, body).size());
    out.vertices = static_cast<int>(AskTags(GM_BODY_ask_vertices, body).size());
    for (int f : faces) out.faceAreas.push_back(TopolAmount(f));
    std::sort(out.faceAreas.begin(), out.faceAreas.end());
    out.names = SortedFaceNames(body);
    for (int t : PartTags(body))
        if (auto at = std::find(before.begin(), before.end(), t); at != before.end())
            out.survivors.push_back(static_cast<int>(at - before.begin()));
    std::sort(out.survivors.begin(), out.survivors.end());
    out.valid = KernelBodyValid(body);
    return out;
}

class HoledPlate : public ::testing::Test {
protected:
    ComPtr<HostProfile> Rectangle(double x, double y, double w, double h, double z) {
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, z}, {0, 0, 1}, {1, 0, 0}));
        const tagGPosition c[4] = {{x, y, z}, {x + w, y, z}, {x + w, y + h, z}, {x, y + h, z}};
        for (int i = 0; i < 4; ++i) p->Line(c[i], c[(i + 1) % 4]);
        return p;
    }

    // The three sides of a notch on the top: from (x, y + h) down to (x, y),
    // across to (x + w, y) and up to (x + w, y + h), an open profile.
    ComPtr<HostProfile> Notch(double x, double y, double w, double h) {
        auto p = doc_->AddProfile(MakePlaneRecord({0, 0, 2}, {0, 0, 1}, {1, 0, 0}));
        p->Line({x, y + h, 2}, {x, y, 2});
        p->Line({x, y, 2}, {x + w, y, 2});
        p->Line({x + w, y, 2}, {x + w, y + h, 2});
        return p;
    }

    // A sheet-metal cut of the plate by a profile (open or closed), with its
    // extent, side and option, and its depth when one is given.
    ComPtr<HostFeature> SheetMetalCut(const ComPtr<HostProfile>& p, int extent, int side, int option, bool open,
                                      double depth = 0.0) {
        auto f = doc_->AddFeature("JMSheetMetalCutoutFunction", 3, 13);
        auto args = std::make_unique<ArgTable>(14);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto target = doc_->AddPartTarget();
        args->Set(1, static_cast<IJBodyOwner*>(target.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, extent);
        args->Value(4, side);
        if (open) args->Value(5, 1);
        if (depth > 0.0) args->Value(6, depth);
        args->Value(12, option);
        f->SetRecompute("JMSheetMetalCutoutFunction", std::move(args));
        return f;
    }

    // The plate with its holes, marked as a sheet-metal part (top side 1,
    // bottom side 2); checked: it passed the validity check, as every
    // feature's result has.
    void Plate(int holes, bool checked = false) {
        auto f = doc_->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        auto p = Rectangle(0, 0, 100, 100, 0.0);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13);
        args->Value(4, 2);
        args->Value(6, 2.0);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        ASSERT_EQ(doc_->Recompute(f.Get()).status, S_OK);
        if (holes > 0) {
            ASSERT_EQ(GM_TEST_cut_pocket_grid(Body(), holes, 10, 4.0, 55.0, 2.0, 2.0, 2.0), GM_ERR_OK);
        }
        ASSERT_NEAR(BodyVolume(Body()), 20000.0 - 8.0 * holes, 1e-6);
        FuSheetMetalBodyData data{1, 2.0, 1.0, 0.44};
        ASSERT_EQ(FuSetSheetMetalBodyData(Body(), &data), GM_ERR_OK);
        for (int face : AskTags(GM_BODY_ask_faces, Body())) {
            GM_box_t b{};
            ASSERT_EQ(GM_TOPOL_find_box(face, &b), 0);
            if (b.coord[2] > 2.0 - 1e-9) FuSetSheetMetalFace(face, FuSheetFaceWall, 1);
            if (b.coord[5] < 1e-9) FuSetSheetMetalFace(face, FuSheetFaceWall, 2);
        }
        if (!checked) return;
        int faults = 0;
        GM_check_fault_t* found = nullptr;
        ASSERT_EQ(GM_BODY_check(Body(), &faults, &found), GM_ERR_OK);
        GM_MEMORY_free(found);
        ASSERT_EQ(faults, 0);
    }

    int Body() const { return doc_->Part()->Body(); }

    ComPtr<HostDocument> doc_;
};

}  // namespace holed_plate
