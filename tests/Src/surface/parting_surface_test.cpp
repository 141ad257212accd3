// The parting surface regenerated through the host stand-ins: strips out
// from a block's bottom outline (mitred at its corners), from a sphere's
// equator (out, in, and in to its centre), from a plate with rounded
// corners; the names of the strips, the input checks, and failures that
// leave the part as it was.
#include <gtest/gtest.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_silhouette.h>
#include <gmkernel/testkit.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "body_checks.h"
#include "partition_facts.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "surface/PartingSurface.h"
#include "tag_lists.h"
#include "test_numbers.h"

using namespace tbhost;

namespace {

double PfArea(int body) {
    double area = 0;
    for (int f : AskTags(GM_BODY_ask_faces, body)) area += TopolAmount(f);
    return area;
}

// A part whose body comes from a named feature, and parting surfaces on it.
class PfPart {
public:
    explicit PfPart(const std::function<GM_tag_t()>& make) {
        doc = HostDocument::Create();
        GM_PARTITION_set_current(doc->Partition());
        body = make();
        if (!body) return;  // a part built by its own features
        doc->Part()->SetBody(body);
        owner = doc->AddFeature("Body", 1, 1);
        int id = 0;
        EXPECT_EQ(NmGetFeatureId(static_cast<IJFeature*>(owner.Get()), &id), S_OK);
        EXPECT_GE(NmNameResultBody(doc->Domain(), body, id, 1, 1), 0);
    }
    ArgTable::Ref Picked(const std::vector<int>& entities) {
        auto s = doc->AddSelection(entities);
        s->SetOwningFeature(static_cast<IJFeature*>(owner.Get()));
        held.push_back(s);
        return {static_cast<IJTopoProxy*>(s.Get()), IJTopoProxy::iid, 0};
    }
    // The edges of the body lying in z = height.
    std::vector<int> EdgesAt(double height) const {
        std::vector<int> out;
        for (int e : AskTags(GM_BODY_ask_edges, body)) {
            const GM_box_t b = BodyBox(e);
            if (std::fabs(b.coord[2] - height) < 1e-9 && std::fabs(b.coord[5] - height) < 1e-9) out.push_back(e);
        }
        return out;
    }
    ComPtr<HostFeature> Surface(const std::vector<int>& edges, int startEdge, int startVertex, double side,
                                double length, const std::function<void(ArgTable&)>& edit = nullptr,
                                int count = 13) {
        auto plane = doc->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        planes.push_back(plane);
        auto f = doc->AddFeature("JMPartingSurfaceAssocFunc", 0, 1);
        auto args = std::make_unique<ArgTable>(count);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        std::vector<ArgTable::Ref> refs;
        for (int e : edges) refs.push_back(Picked({e}));
        args->List(2, refs);
        args->Set(3, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
        args->Value(5, side);
        std::vector<int> start{startEdge};
        if (startVertex) start.push_back(startVertex);
        const ArgTable::Ref s = Picked(start);
        args->Set(6, s.object, s.iid);
        args->Value(7, length);
        if (edit) edit(*args);
        f->SetRecompute("JMPartingSurfaceAssocFunc", std::move(args));
        return f;
    }

    ComPtr<HostDocument> doc;
    ComPtr<HostFeature> owner;
    int body = 0;
    std::vector<ComPtr<HostSelection>> held;
    std::vector<ComPtr<HostRefPlane>> planes;
};

GM_tag_t PfBox() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_block(60, 40, 10, &b), GM_ERR_OK);
    return b;
}
// A sphere R 20 with its equator imprinted.
GM_tag_t PfSphere() {
    GM_tag_t b = 0;
    EXPECT_EQ(GM_TEST_make_sphere(20, &b), GM_ERR_OK);
    int n = 0;
    GM_tag_t* e = nullptr;
    int f = AskTags(GM_BODY_ask_faces, b).front();
    EXPECT_EQ(GM_FACE_imprint_silhouette(1, &f, GM_vector_t{{0, 0, 1}}, 0.0, 1e-8, &n, &e), GM_ERR_OK);
    GM_MEMORY_free(e);
    return b;
}

}  // namespace

// The bottom outline of a 60 x 40 block, mitred at its corners: 10 out
// gives 80 x 60 - 60 x 40 = 2400, 10 in 2400 - 40 x 20 = 1600; four faces
// in one valid sheet either way.
TEST(PartingSurface, BoxOutlineMitredBothWays) {
    for (double side : {1.0, 2.0}) {
        SCOPED_TRACE(side);
        PfPart part(PfBox);
        const std::vector<int> edges = part.EdgesAt(0);
        ASSERT_EQ(edges.size(), 4u);
        auto f = part.Surface(edges, edges[0], 0, side, 10);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        ASSERT_NE(r.resultEntity, 0);
        const double area = PfArea(r.resultEntity);
        EXPECT_TRUE(std::fabs(area - 2400) < 1e-6 || std::fabs(area - 1600) < 1e-6) << area;
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, r.resultEntity).size(), 4u);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    }
}

// The sphere's equator: 10 out 500 pi, 10 in 300 pi, 20 in to the centre
// 400 pi, one face each.
TEST(PartingSurface, SphereEquatorOutInAndToItsCentre) {
    std::vector<double> areas;
    for (double side : {1.0, 2.0}) {
        for (double length : {10.0, 20.0}) {
            PfPart part(PfSphere);
            const std::vector<int> edges = part.EdgesAt(0);
            ASSERT_EQ(edges.size(), 1u);
            auto f = part.Surface(edges, edges[0], 0, side, length);
            const RecomputeResult r = part.doc->Recompute(f.Get());
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            areas.push_back(PfArea(r.resultEntity));
            EXPECT_EQ(AskTags(GM_BODY_ask_faces, r.resultEntity).size(), 1u);
            EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        }
    }
    std::sort(areas.begin(), areas.end());
    const std::vector<double> expected{300 * kPi, 400 * kPi, 500 * kPi, 1200 * kPi};
    ASSERT_EQ(areas.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(areas[i], expected[i], 1e-3);
}

namespace {

// A part made by a protrusion 10 high of an outline drawn on z = 0, the
// protrusion owning the picks.
class PfProfilePart : public PfPart {
public:
    explicit PfProfilePart(const std::function<void(HostProfile&)>& draw) : PfPart([] { return 0; }) {
        auto p = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
        draw(*p.Get());
        profile = p;
        auto f = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
        args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
        args->Value(3, 13).Value(4, 2).Value(6, 10.0);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        const RecomputeResult r = doc->Recompute(f.Get());
        EXPECT_EQ(r.status, S_OK);
        owner = f;
        body = doc->Part()->Body();
    }
    ComPtr<HostProfile> profile;
};

// A plate 60 x 40 x 10 with its vertical edges rounded r 5.
class PfRoundedPlate : public PfProfilePart {
public:
    PfRoundedPlate()
        : PfProfilePart([](HostProfile& p) {
              p.Line({5, 0, 0}, {55, 0, 0}).Arc({55, 0, 0}, {60, 5, 0}, {55, 5, 0});
              p.Line({60, 5, 0}, {60, 35, 0}).Arc({60, 35, 0}, {55, 40, 0}, {55, 35, 0});
              p.Line({55, 40, 0}, {5, 40, 0}).Arc({5, 40, 0}, {0, 35, 0}, {5, 35, 0});
              p.Line({0, 35, 0}, {0, 5, 0}).Arc({0, 5, 0}, {5, 0, 0}, {5, 5, 0});
          }) {}
};

int PfTokenCount(int body) {
    int n = 0;
    for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges})
        for (int e : AskTags(ask, body)) {
            int token = 0;
            if (JMAttributeHasTokenAttribute(e, &token, nullptr) == 0) ++n;
        }
    return n;
}

}  // namespace

// The rounded plate's eight bottom edges: 10 out gives 1600 + 200 pi (the
// corner strips quarter rings r 5 to 15), 5 in 800 + 25 pi (the corner
// strips lofted to their centres); 10 in would turn the corners inside out:
// 948, the part exactly as it was (every face and edge with its tag,
// amount, attributes, names and sense) and no token left on it. Each result is one valid
// sheet of eight faces.
TEST(PartingSurface, RoundedPlateOutlineOutInAndTooFarIn) {
    const struct {
        double length;
        bool outward;
        double area;  // 0: fails with 948
    } rows[] = {{10, true, 1600 + 200 * kPi}, {5, false, 800 + 25 * kPi}, {10, false, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.length) + (row.outward ? " out" : " in"));
        PfRoundedPlate part;
        const std::vector<int> edges = part.EdgesAt(0);
        ASSERT_EQ(edges.size(), 8u);
        const size_t facesBefore = AskTags(GM_BODY_ask_faces, part.body).size();
        // side 1 runs T x d: outward for an outline that turns about +z
        double side = 0;
        {
            auto probe = part.Surface(edges, edges[0], 0, 1.0, 1.0);
            const RecomputeResult r = part.doc->Recompute(probe.Get());
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            const bool bigger = PfArea(r.resultEntity) > 160 + 10 * kPi;  // 1 out: 160 + 11 pi, 1 in: 160 + 9 pi
            side = (bigger == row.outward) ? 1.0 : 2.0;
        }
        auto f = part.Surface(edges, edges[0], 0, side, row.length);
        const PartitionFacts before = PartitionFacts::Of(part.doc->Partition());
        const RecomputeResult r = part.doc->Recompute(f.Get());
        if (row.area == 0) {
            ExpectSamePartition(before, PartitionFacts::Of(part.doc->Partition()));
            EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
            EXPECT_EQ(r.featureError, pf::FeatureErrorFromKernelError(948));
            EXPECT_EQ(AskTags(GM_BODY_ask_faces, part.doc->Part()->Body()).size(), facesBefore);
        } else {
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            EXPECT_NEAR(PfArea(r.resultEntity), row.area, 1e-3);
            EXPECT_EQ(AskTags(GM_BODY_ask_faces, r.resultEntity).size(), 8u);
            EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        }
        EXPECT_EQ(PfTokenCount(part.doc->Part()->Body()), 0);
    }
}

// Each strip of the box outline is named under the parting surface's bind
// function; the stored path of each face finds that face alone.
TEST(PartingSurface, StripFacesAreNamedAfterTheirPartingEdges) {
    PfPart part(PfBox);
    const std::vector<int> edges = part.EdgesAt(0);
    auto f = part.Surface(edges, edges[0], 0, 1.0, 10);
    const RecomputeResult r = part.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    const std::string bind = "PartingSurfaceTokenCompareFunc";
    const std::vector<int> faces = AskTags(GM_BODY_ask_faces, r.resultEntity);
    ASSERT_EQ(faces.size(), 4u);
    for (int face : faces) {
        const std::vector<std::uint8_t> path = EntityPathBytes(face, r.resultEntity, part.doc->Domain());
        ASSERT_FALSE(path.empty());
        EXPECT_NE(std::search(path.begin(), path.end(), bind.begin(), bind.end()), path.end());
        EXPECT_EQ(ResolveStoredPath(path, r.resultEntity), std::vector<int>{face});
    }
    // every edge of the sheet is named
    for (int e : AskTags(GM_BODY_ask_edges, r.resultEntity)) EXPECT_TRUE(NmIsNamed(e)) << e;
    EXPECT_EQ(PfTokenCount(part.body), 0);
    unsigned char key[16];
    surface::PartingSurfaceKey(0x01020304, surface::kPsRoleFace, key);
    EXPECT_EQ(std::vector<unsigned char>(key, key + 16),
              (std::vector<unsigned char>{1, 0, 0, 0, 1, 0, 0, 0, 4, 3, 2, 1, 6, 0, 0, 0}));

    // Byte by byte, the one key of each strip's face and of its four edges:
    // {1, 1, token, role} little-endian, the token that of the strip's
    // parting-line edge. The strip's edge on the outline (60 or 40) has role
    // 2 and the outer edge, 10 off it, role 3, with the strip's token; a
    // mitre edge (10 sqrt 2) two strips share is named once, by one of them,
    // role 4 at the first end of that strip's parting edge, 5 at its second.
    auto keysOf = [](int entity) {
        std::vector<std::vector<unsigned char>> out;
        for (int i = 0;; ++i) {
            int length = 0;
            unsigned char* bytes = nullptr;
            if (NmAskBoundNameKey(entity, "PartingSurfaceTokenCompareFunc", i, &length, &bytes) != S_OK) break;
            out.emplace_back(bytes, bytes + length);
            NmFreeBoundNameKey(bytes);
        }
        return out;
    };
    auto expectedKey = [](std::uint32_t token, std::uint8_t role) {
        return std::vector<unsigned char>{1,
                                          0,
                                          0,
                                          0,
                                          1,
                                          0,
                                          0,
                                          0,
                                          static_cast<unsigned char>(token & 0xff),
                                          static_cast<unsigned char>((token >> 8) & 0xff),
                                          static_cast<unsigned char>((token >> 16) & 0xff),
                                          static_cast<unsigned char>(token >> 24),
                                          role,
                                          0,
                                          0,
                                          0};
    };
    auto tokenOf = [](const std::vector<unsigned char>& k) {
        return static_cast<std::uint32_t>(k[8]) | static_cast<std::uint32_t>(k[9]) << 8 |
               static_cast<std::uint32_t>(k[10]) << 16 | static_cast<std::uint32_t>(k[11]) << 24;
    };
    std::vector<std::uint32_t> tokens;
    std::map<int, std::uint32_t> stripOfFace;
    for (int face : faces) {
        const auto faceKeys = keysOf(face);
        ASSERT_EQ(faceKeys.size(), 1u) << "face " << face;
        const std::uint32_t token = tokenOf(faceKeys[0]);
        EXPECT_EQ(faceKeys[0], expectedKey(token, 6));
        tokens.push_back(token);
        stripOfFace[face] = token;
    }
    std::sort(tokens.begin(), tokens.end());
    EXPECT_TRUE(std::adjacent_find(tokens.begin(), tokens.end()) == tokens.end()) << "two strips share a token";
    int mitres = 0;
    for (int face : faces) {
        SCOPED_TRACE(face);
        const std::uint32_t token = stripOfFace[face];
        const std::vector<int> around = AskTags(GM_FACE_ask_edges, face);
        ASSERT_EQ(around.size(), 4u);
        int parting = 0;
        std::vector<int> mitre;
        for (int e : around) {
            const auto k = keysOf(e);
            ASSERT_EQ(k.size(), 1u) << "edge " << e;
            const double length = TopolAmount(e);
            if (std::fabs(length - 10 * std::sqrt(2.0)) < 1e-6) {
                mitre.push_back(e);
                continue;
            }
            // how far its middle lies from the block's bottom outline: on
            // it, or 10 off
            double mid[3];
            ASSERT_EQ(pf::EdgeMidPoint(e, mid), GM_ERR_OK);
            double off = 1e300;
            for (int outline : edges) {
                GM_range_o_t ro{};
                ro.o_t_version = 1;
                int found = 0;
                GM_range_t range{};
                ASSERT_EQ(GM_TOPOL_range_vector(outline, GM_vector_t{{mid[0], mid[1], mid[2]}}, &ro, &found, &range),
                          GM_ERR_OK);
                off = std::min(off, range.distance);
            }
            if (off < 1e-9) {
                EXPECT_TRUE(std::fabs(length - 60) < 1e-6 || std::fabs(length - 40) < 1e-6) << length;
                EXPECT_EQ(k[0], expectedKey(token, 2)) << "outline edge " << length;
                parting = e;
            } else {
                EXPECT_NEAR(off, 10, 1e-6);
                EXPECT_EQ(k[0], expectedKey(token, 3)) << "outer edge " << length;
            }
        }
        ASSERT_NE(parting, 0);
        ASSERT_EQ(mitre.size(), 2u);
        GM_tag_t ends[2] = {0, 0};
        ASSERT_EQ(GM_EDGE_ask_vertices(parting, ends), GM_ERR_OK);
        for (int m : mitre) {
            const auto k = keysOf(m)[0];
            const std::vector<int> strips = AskTags(GM_EDGE_ask_faces, m);
            ASSERT_EQ(strips.size(), 2u);
            const int other = strips[0] == face ? strips[1] : strips[0];
            if (tokenOf(k) != token) {
                EXPECT_EQ(tokenOf(k), stripOfFace[other]) << "mitre named by a strip it does not bound";
                continue;
            }
            ++mitres;
            GM_tag_t at[2] = {0, 0};
            ASSERT_EQ(GM_EDGE_ask_vertices(m, at), GM_ERR_OK);
            const bool first = at[0] == ends[0] || at[1] == ends[0];
            EXPECT_EQ(k, expectedKey(token, first ? 4 : 5));
        }
    }
    EXPECT_EQ(mitres, 4);  // each of the four named once
}

// Input codes; each leaves the part as it was.
TEST(PartingSurface, InputCodes) {
    const double nan = std::nan("");
    const struct {
        const char* name;
        std::function<void(ArgTable&)> edit;
        int code;
    } rows[] = {
        {"no feature", [](ArgTable& a) { a.Absent(0); }, 14},
        {"side 3", [](ArgTable& a) { a.Value(5, 3); }, 22},
        {"no side", [](ArgTable& a) { a.Absent(5); }, 21},
        {"no length", [](ArgTable& a) { a.Absent(7); }, 17},
        {"length NaN", [nan](ArgTable& a) { a.Value(7, nan); }, 17},
        {"length 0", [](ArgTable& a) { a.Value(7, 0.0); }, 17},
        {"length -5", [](ArgTable& a) { a.Value(7, -5.0); }, 17},
        {"no edges", [](ArgTable& a) { a.List(2, {}); }, 3401},
        {"no start", [](ArgTable& a) { a.Absent(6); }, 192},
        {"no plane", [](ArgTable& a) { a.Absent(3); }, 753},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PfPart part(PfBox);
        const std::vector<int> edges = part.EdgesAt(0);
        auto f = part.Surface(edges, edges[0], 0, 1.0, 10, row.edit);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, row.code);
        EXPECT_EQ(PfTokenCount(part.body), 0);
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, part.body).size(), 6u);
    }
    // a wrong count posts one empty record
    PfPart part(PfBox);
    const std::vector<int> edges = part.EdgesAt(0);
    auto f = part.Surface(edges, edges[0], 0, 1.0, 10, nullptr, 12);
    const RecomputeResult r = part.doc->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.postings, 1);
    EXPECT_EQ(r.resultEntity, 0);
}

// An L-shaped outline (60 x 40 with a 40 x 20 notch; perimeter 200): 5 out
// gives 5 x 200 + 25 x (5 - 1) = 1100 (five corners out, one in), 5 in
// 1000 - 100 = 900; six faces in one valid sheet.
TEST(PartingSurface, LShapedOutlineMitredAtItsInnerCorner) {
    std::vector<double> areas;
    for (double side : {1.0, 2.0}) {
        PfProfilePart part([](HostProfile& p) {
            p.Line({0, 0, 0}, {60, 0, 0}).Line({60, 0, 0}, {60, 20, 0}).Line({60, 20, 0}, {20, 20, 0});
            p.Line({20, 20, 0}, {20, 40, 0}).Line({20, 40, 0}, {0, 40, 0}).Line({0, 40, 0}, {0, 0, 0});
        });
        const std::vector<int> edges = part.EdgesAt(0);
        ASSERT_EQ(edges.size(), 6u);
        auto f = part.Surface(edges, edges[0], 0, side, 5);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        areas.push_back(PfArea(r.resultEntity));
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, r.resultEntity).size(), 6u);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
    }
    std::sort(areas.begin(), areas.end());
    EXPECT_NEAR(areas[0], 900, 1e-6);
    EXPECT_NEAR(areas[1], 1100, 1e-6);
}

// The start vertex sets which way the chain runs: from the other end of
// the same start edge the side flag's strips lie on the other side (2400
// one way, 1600 the other, with the same side code).
TEST(PartingSurface, StartVertexTurnsTheChain) {
    std::vector<double> areas;
    for (int end : {0, 1}) {
        PfPart part(PfBox);
        const std::vector<int> edges = part.EdgesAt(0);
        GM_tag_t v[2] = {0, 0};
        ASSERT_EQ(GM_EDGE_ask_vertices(edges[0], v), GM_ERR_OK);
        auto f = part.Surface(edges, edges[0], v[end], 1.0, 10);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        areas.push_back(PfArea(r.resultEntity));
    }
    std::sort(areas.begin(), areas.end());
    EXPECT_NEAR(areas[0], 1600, 1e-6);
    EXPECT_NEAR(areas[1], 2400, 1e-6);
}

// The rounded plate's surface 10 out, then the plate 70 wide and the
// surface recomputed on the outline picked again: 2428.319, and the stored
// path of every face and edge of the sheet finds exactly one entity with
// the name it had.
TEST(PartingSurface, PathsFollowThePlateWhenItWidens) {
    auto draw = [](double w) {
        return [w](HostProfile& p) {
            p.Line({5, 0, 0}, {w - 5, 0, 0}, 1).Arc({w - 5, 0, 0}, {w, 5, 0}, {w - 5, 5, 0}, 2);
            p.Line({w, 5, 0}, {w, 35, 0}, 3).Arc({w, 35, 0}, {w - 5, 40, 0}, {w - 5, 35, 0}, 4);
            p.Line({w - 5, 40, 0}, {5, 40, 0}, 5).Arc({5, 40, 0}, {0, 35, 0}, {5, 35, 0}, 6);
            p.Line({0, 35, 0}, {0, 5, 0}, 7).Arc({0, 5, 0}, {5, 0, 0}, {5, 5, 0}, 8);
        };
    };
    PfProfilePart part(draw(60));
    auto start = [&](std::vector<int>* edges, int* edge, int* vertex) {
        *edges = part.EdgesAt(0);
        for (int e : *edges) {
            const GM_box_t b = BodyBox(e);
            if (std::fabs(b.coord[1]) > 1e-9 || std::fabs(b.coord[4]) > 1e-9) continue;
            *edge = e;
            GM_tag_t v[2] = {0, 0};
            GM_EDGE_ask_vertices(e, v);
            for (GM_tag_t x : v) {
                GM_vector_t at{};
                GM_tag_t point = 0;
                if (x && GM_VERTEX_ask_point(x, &point) == GM_ERR_OK) {
                    GM_POINT_sf_t sf{};
                    GM_POINT_ask(point, &sf);
                    at = sf.position;
                    if (std::fabs(at.coord[0] - 5) < 1e-9) *vertex = x;
                }
            }
        }
    };
    std::vector<int> edges;
    int edge = 0, vertex = 0;
    start(&edges, &edge, &vertex);
    auto f = part.Surface(edges, edge, vertex, 1.0, 10);
    RecomputeResult r = part.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(PfArea(r.resultEntity), 1600 + 200 * kPi, 1e-3);
    // every face and edge of the sheet: 8 strips; 8 parting, 8 outer and 8
    // side edges (each side shared by two strips)
    std::vector<std::vector<std::uint8_t>> paths;
    std::vector<std::vector<int>> ids;
    auto names = [](int e) {
        int n = 0;
        int* v = nullptr;
        std::vector<int> out;
        if (NmAskEntityNameInts(e, &n, &v) == S_OK && v) out.assign(v, v + n);
        NmFreeNameInts(v);
        return out;
    };
    for (int e : AskTags(GM_BODY_ask_faces, r.resultEntity)) {
        paths.push_back(EntityPathBytes(e, r.resultEntity, part.doc->Domain()));
        ids.push_back(names(e));
    }
    for (int e : AskTags(GM_BODY_ask_edges, r.resultEntity)) {
        paths.push_back(EntityPathBytes(e, r.resultEntity, part.doc->Domain()));
        ids.push_back(names(e));
    }
    ASSERT_EQ(paths.size(), 32u);

    ASSERT_TRUE(part.profile->Reshape(1, {5, 0, 0}, {65, 0, 0}));
    ASSERT_TRUE(part.profile->Reshape(2, {65, 0, 0}, {70, 5, 0}, {65, 5, 0}));
    ASSERT_TRUE(part.profile->Reshape(3, {70, 5, 0}, {70, 35, 0}));
    ASSERT_TRUE(part.profile->Reshape(4, {70, 35, 0}, {65, 40, 0}, {65, 35, 0}));
    ASSERT_TRUE(part.profile->Reshape(5, {65, 40, 0}, {5, 40, 0}));
    ASSERT_EQ(part.doc->Regenerate(part.owner.Get()).status, S_OK);
    part.body = part.doc->Part()->Body();
    start(&edges, &edge, &vertex);
    // the host resolves its picks anew; the same feature recomputes
    std::vector<ArgTable::Ref> refs;
    for (int e : edges) refs.push_back(part.Picked({e}));
    f->Inputs()->List(2, refs);
    const ArgTable::Ref s = part.Picked({edge, vertex});
    f->Inputs()->Set(6, s.object, s.iid);
    r = part.doc->Recompute(f.Get());
    ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
    EXPECT_NEAR(PfArea(r.resultEntity), 1800 + 200 * kPi, 1e-3);
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::vector<int> found = ResolveStoredPath(paths[i], r.resultEntity);
        ASSERT_EQ(found.size(), 1u) << "path " << i;
        EXPECT_EQ(names(found[0]), ids[i]) << "path " << i;
    }
}

// Two opposite edges of the box's outline make no one chain: 948, nothing
// posted as a body, the part as it was.
TEST(PartingSurface, EdgesThatMakeNoOneChainFail) {
    PfPart part(PfBox);
    std::vector<int> opposite;
    for (int e : part.EdgesAt(0)) {
        const GM_box_t b = BodyBox(e);
        if (std::fabs(b.coord[1] - b.coord[4]) < 1e-9) opposite.push_back(e);  // the two along x
    }
    ASSERT_EQ(opposite.size(), 2u);
    auto f = part.Surface(opposite, opposite[0], 0, 1.0, 10);
    const RecomputeResult r = part.doc->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, pf::FeatureErrorFromKernelError(948));
    EXPECT_EQ(r.resultEntity, 0);
    EXPECT_EQ(AskTags(GM_BODY_ask_faces, part.body).size(), 6u);
    EXPECT_EQ(PfTokenCount(part.body), 0);
}

// A parting line the strips are not built for fails cleanly with 948: an
// edge along the draw direction (a block's vertical edge).
TEST(PartingSurface, UnbuiltPiecesFailCleanly) {
    const struct {
        const char* name;
        GM_tag_t (*make)();
        tagGVector normal;
        bool vertical;  // pick a vertical edge, else the edges in z = 0
    } rows[] = {
        {"vertical edge", PfBox, {0, 0, 1}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PfPart part(row.make);
        std::vector<int> edges;
        if (row.vertical) {
            for (int e : AskTags(GM_BODY_ask_edges, part.body)) {
                const GM_box_t b = BodyBox(e);
                if (b.coord[5] - b.coord[2] > 9) {
                    edges.push_back(e);
                    break;
                }
            }
        } else {
            edges = part.EdgesAt(0);
        }
        ASSERT_EQ(edges.size(), 1u);
        auto f = part.Surface(edges, edges[0], 0, 1.0, 10, [&](ArgTable& a) {
            auto plane = part.doc->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 0}, row.normal, tagGVector{1, 0, 0}));
            part.planes.push_back(plane);
            a.Set(3, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
        });
        const RecomputeResult r = part.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, pf::FeatureErrorFromKernelError(948));
        EXPECT_EQ(r.resultEntity, 0);
        EXPECT_EQ(PfTokenCount(part.body), 0);
    }
}

namespace {

// An elliptic tube from z = -10 to 10 swept in two steps: the edge between
// them is the ellipse 30 x 20 in z = 0, the parting line of an elliptic boss.
GM_tag_t PfEllipse() {
    GM_ELLIPSE_sf_t sf{};
    sf.basis_set = GM_axis2_t{{{0, 0, -10}}, {{0, 0, 1}}, {{1, 0, 0}}};
    sf.R1 = 30;
    sf.R2 = 20;
    int curve = 0;
    EXPECT_EQ(GM_ELLIPSE_create(&sf, &curve), GM_ERR_OK);
    GM_tag_t wire = 0;
    EXPECT_EQ(GM_CURVE_make_wire_body(curve, GM_interval_t{{0, 2 * kPi}}, &wire), GM_ERR_OK);
    const GM_vector_t run[3] = {{{30, 0, -10}}, {{30, 0, 0}}, {{30, 0, 10}}};
    GM_tag_t path = 0;
    EXPECT_EQ(GM_TEST_make_polyline(3, run, &path), GM_ERR_OK);
    GM_swept_body_r_t r{};
    EXPECT_EQ(GM_BODY_make_swept_body(wire, path, 0, nullptr, &r), GM_ERR_OK);
    const GM_tag_t tube = r.body;
    GM_swept_body_r_f(&r);
    return tube;
}

// A B-spline bump 60 x 60, 20 high, split at its parting line for the
// direction (1, 0, 0.3): a walked line.
GM_tag_t PfBump() {
    std::vector<double> cv;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const bool inner = (i == 1 || i == 2) && (j == 1 || j == 2);
            cv.insert(cv.end(), {i * 20.0, j * 20.0, inner ? 20.0 : 0.0});
        }
    int mult[2] = {4, 4};
    double knots[2] = {0, 1};
    GM_BSURF_sf_t sf{};
    sf.u_degree = sf.v_degree = 3;
    sf.n_u_vertices = sf.n_v_vertices = 4;
    sf.vertex_dim = 3;
    sf.vertex = cv.data();
    sf.n_u_knots = sf.n_v_knots = 2;
    sf.u_knot_mult = sf.v_knot_mult = mult;
    sf.u_knot = sf.v_knot = knots;
    int surf = 0;
    EXPECT_EQ(GM_BSURF_create(&sf, &surf), GM_ERR_OK);
    GM_tag_t sheet = 0;
    EXPECT_EQ(GM_SURF_make_sheet_body(surf, GM_uvbox_t{{0, 0, 1, 1}}, &sheet), GM_ERR_OK);
    int face = AskTags(GM_BODY_ask_faces, sheet).front();
    int n = 0;
    GM_tag_t* e = nullptr;
    EXPECT_EQ(GM_FACE_imprint_silhouette(1, &face, GM_vector_t{{1, 0, 0.3}}, 0.0, 1e-8, &n, &e), GM_ERR_OK);
    EXPECT_GE(n, 1);
    GM_MEMORY_free(e);
    return sheet;
}

// The edges of a body that bound two of its faces (a split sheet's parting line).
std::vector<int> PfSharedEdges(int body) {
    std::vector<int> out;
    for (int e : AskTags(GM_BODY_ask_edges, body))
        if (AskTags(GM_EDGE_ask_faces, e).size() == 2) out.push_back(e);
    return out;
}

// The area of the ruled strip p(t) + s L n(t), s in [0, 1], n = +/-unit(T x d),
// summed over the edges, by quadrature: the figure a strip of each side must have.
double PfRuledArea(const std::vector<int>& edges, const tagGVector& d, double length, double side) {
    constexpr int kSteps = 4000;
    const double gauss[3][2] = {
        {0.5 - 0.3872983346207417, 5.0 / 18}, {0.5, 8.0 / 18}, {0.5 + 0.3872983346207417, 5.0 / 18}};
    double area = 0;
    for (int edge : edges) {
        int curve = 0;
        GM_interval_t iv{};
        bool sense = true;
        EXPECT_EQ(pf::EdgeAskGeometry(edge, &curve, &iv, &sense), 0);
        const double sign = sense ? side : -side;  // T along the edge
        auto at = [&](double t, tagGVector* p, tagGVector* n) {
            tagGPosition q{};
            tagGVector tan{};
            EXPECT_EQ(pf::CurveEvalWithTangent(curve, t, &q, &tan), 0);
            *p = tagGVector{q.x, q.y, q.z};
            const tagGVector c{tan.y * d.z - tan.z * d.y, tan.z * d.x - tan.x * d.z, tan.x * d.y - tan.y * d.x};
            const double l = std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z) * sign;
            *n = tagGVector{c.x / l, c.y / l, c.z / l};
        };
        const double h = (iv.value[1] - iv.value[0]) / kSteps;
        for (int i = 0; i < kSteps; ++i) {
            tagGVector p0{}, n0{}, p1{}, n1{};
            at(iv.value[0] + i * h, &p0, &n0);
            at(iv.value[0] + (i + 1) * h, &p1, &n1);
            for (const auto& g : gauss) {
                const double s = g[0] * length;
                // r_t dt and r_s ds over this step
                const tagGVector rt{p1.x - p0.x + s * (n1.x - n0.x), p1.y - p0.y + s * (n1.y - n0.y),
                                    p1.z - p0.z + s * (n1.z - n0.z)};
                const tagGVector rs{0.5 * (n0.x + n1.x), 0.5 * (n0.y + n1.y), 0.5 * (n0.z + n1.z)};
                const tagGVector c{rt.y * rs.z - rt.z * rs.y, rt.z * rs.x - rt.x * rs.z, rt.x * rs.y - rt.y * rs.x};
                area += g[1] * length * std::sqrt(c.x * c.x + c.y * c.y + c.z * c.z);
            }
        }
    }
    return area;
}

}  // namespace

// Parting lines that are neither lines nor arcs square to the direction get
// strips out to a fitted offset: an ellipse 30 x 20 10 out and in (the offset
// ring L P + pi L^2 and L P - pi L^2, P its perimeter), the sphere's equator
// under a direction 30 degrees off its axis (a twisted strip), and the walked
// parting line of a B-spline bump; each against the ruled strip's area by
// quadrature, one valid sheet with a face per edge, no token left.
TEST(PartingSurface, StripsAlongCurvedPartingLines) {
    const double s30 = 0.5, c30 = 0.8660254037844386;
    const double nb = std::sqrt(1 + 0.09);
    const struct {
        const char* name;
        GM_tag_t (*make)();
        tagGVector normal;
        bool shared;  // the parting line is the split's edges, else the edges in z = 0
    } rows[] = {
        {"tilted equator", PfSphere, {0, s30, c30}, false},
        {"bump", PfBump, {1 / nb, 0, 0.3 / nb}, true},
        {"ellipse", PfEllipse, {0, 0, 1}, false},
    };
    constexpr double kLength = 10;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<double> areas, expected;
        for (double side : {1.0, 2.0}) {
            PfPart part(row.make);
            const std::vector<int> edges = row.shared ? PfSharedEdges(part.body) : part.EdgesAt(0);
            ASSERT_GE(edges.size(), 1u);
            expected.push_back(PfRuledArea(edges, row.normal, kLength, side == 1.0 ? 1.0 : -1.0));
            auto f = part.Surface(edges, edges[0], 0, side, kLength, [&](ArgTable& a) {
                auto plane =
                    part.doc->AddRefPlane(MakePlaneRecord(tagGPosition{0, 0, 0}, row.normal, tagGVector{0, 1, 0}));
                part.planes.push_back(plane);
                a.Set(3, static_cast<IJRefPlane*>(plane.Get()), IJRefPlane::iid);
            });
            const RecomputeResult r = part.doc->Recompute(f.Get());
            ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
            areas.push_back(PfArea(r.resultEntity));
            EXPECT_EQ(AskTags(GM_BODY_ask_faces, r.resultEntity).size(), edges.size());
            EXPECT_TRUE(KernelBodyValid(r.resultEntity));
            EXPECT_EQ(PfTokenCount(part.doc->Part()->Body()), 0);
        }
        for (size_t i = 0; i < 2; ++i) EXPECT_NEAR(areas[i], expected[i], 1e-3 * expected[i]) << i;
        if (std::string(row.name) == "ellipse") {
            // the perimeter of the ellipse by quadrature
            double perimeter = 0;
            constexpr int kSteps = 100000;
            for (int i = 0; i < kSteps; ++i) {
                const double t = (i + 0.5) * 2 * kPi / kSteps;
                perimeter += std::hypot(30 * std::sin(t), 20 * std::cos(t)) * 2 * kPi / kSteps;
            }
            std::sort(areas.begin(), areas.end());
            EXPECT_NEAR(areas[0], kLength * perimeter - kPi * kLength * kLength, 1e-3);
            EXPECT_NEAR(areas[1], kLength * perimeter + kPi * kLength * kLength, 1e-3);
        }
    }
}

// Inside the ellipse 15 in passes its smallest radius of curvature (20^2 /
// 30 = 13.3): the offset turns back on itself, 948, the part as it was.
TEST(PartingSurface, CurvedOffsetTurningBackFails) {
    // the inward side is the one whose strip 1 in is the smaller (L P - pi, not L P + pi)
    double side = 0, smallest = 0;
    for (double probeSide : {1.0, 2.0}) {
        PfPart part(PfEllipse);
        const std::vector<int> edges = part.EdgesAt(0);
        ASSERT_EQ(edges.size(), 1u);
        auto probe = part.Surface(edges, edges[0], 0, probeSide, 1.0);
        const RecomputeResult p = part.doc->Recompute(probe.Get());
        ASSERT_EQ(p.status, S_OK) << "feature error " << p.featureError;
        if (side == 0 || PfArea(p.resultEntity) < smallest) side = probeSide, smallest = PfArea(p.resultEntity);
    }
    PfPart part(PfEllipse);
    const std::vector<int> edges = part.EdgesAt(0);
    ASSERT_EQ(edges.size(), 1u);
    auto f = part.Surface(edges, edges[0], 0, side, 15.0);
    const PartitionFacts before = PartitionFacts::Of(part.doc->Partition());
    const RecomputeResult r = part.doc->Recompute(f.Get());
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, pf::FeatureErrorFromKernelError(948));
    EXPECT_EQ(r.resultEntity, 0);
    ExpectSamePartition(before, PartitionFacts::Of(part.doc->Partition()));
    EXPECT_EQ(PfTokenCount(part.doc->Part()->Body()), 0);
}

// A line from (-20, 0) to (20, 0) closed by the major arc over it about
// (0, 10): the corners are mitred and the arc's offset takes the mitre
// corrections linearly along its angle. The sheet is plane: its area is the
// one between the outline and the outer outline (the outer segment between
// the mitre points, the arc R +/- 5 moved by the corrections), by the
// shoelace formula; two faces in one valid sheet, 5 out and 5 in.
TEST(PartingSurface, ArcMitredWithALine) {
    const double radius = std::sqrt(500.0), length = 5;
    const tagGVector centre{0, 10, 0};
    const double a0 = std::atan2(-10.0, 20.0), a1 = std::atan2(-10.0, -20.0) + 2 * kPi;
    auto shoelace = [](const std::vector<tagGVector>& p) {
        double a = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            const tagGVector& u = p[i];
            const tagGVector& v = p[(i + 1) % p.size()];
            a += u.x * v.y - v.x * u.y;
        }
        return std::fabs(a) / 2;
    };
    // the outline (s 0) and its outer outline 5 out (s 1) or in (s -1)
    auto outline = [&](double s) {
        const double l = s * length;
        auto corner = [&](double x, double angle) {  // the mitre correction at (x, 0)
            const tagGVector n1{0, -1, 0}, n2{std::cos(angle), std::sin(angle), 0};
            const double c = 1 + n1.x * n2.x + n1.y * n2.y;
            return tagGVector{x + l * (n1.x + n2.x) / c - (x + l * n2.x), l * (n1.y + n2.y) / c - l * n2.y, 0};
        };
        const tagGVector c0 = corner(20, a0), c1 = corner(-20, a1);
        std::vector<tagGVector> p;
        constexpr int kSteps = 200000;
        for (int i = 0; i <= kSteps; ++i) {
            const double u = static_cast<double>(i) / kSteps, t = a0 + u * (a1 - a0);
            p.push_back({centre.x + (radius + l) * std::cos(t) + (1 - u) * c0.x + u * c1.x,
                         centre.y + (radius + l) * std::sin(t) + (1 - u) * c0.y + u * c1.y, 0});
        }
        return p;  // closed by the segment between its ends
    };
    const double inner = shoelace(outline(0));
    const double expected[2] = {inner - shoelace(outline(-1)), shoelace(outline(1)) - inner};
    std::vector<double> areas;
    for (double side : {1.0, 2.0}) {
        PfProfilePart part(
            [](HostProfile& p) { p.Line({-20, 0, 0}, {20, 0, 0}).Arc({20, 0, 0}, {-20, 0, 0}, {0, 10, 0}); });
        const std::vector<int> edges = part.EdgesAt(0);
        ASSERT_EQ(edges.size(), 2u);
        auto f = part.Surface(edges, edges[0], 0, side, length);
        const RecomputeResult r = part.doc->Recompute(f.Get());
        ASSERT_EQ(r.status, S_OK) << "feature error " << r.featureError;
        areas.push_back(PfArea(r.resultEntity));
        EXPECT_EQ(AskTags(GM_BODY_ask_faces, r.resultEntity).size(), 2u);
        EXPECT_TRUE(KernelBodyValid(r.resultEntity));
        EXPECT_EQ(PfTokenCount(part.doc->Part()->Body()), 0);
    }
    std::sort(areas.begin(), areas.end());
    EXPECT_NEAR(areas[0], expected[0], 1e-3);
    EXPECT_NEAR(areas[1], expected[1], 1e-3);
}

// A half disc R 20 (a line and the arc over it at right angles): the mitre
// corrections move the arc's offset by L across the line's side, which
// brings it back onto the arc at its top: no strip there, 948 either way,
// the part as it was.
TEST(PartingSurface, ArcOffsetCancelledByItsMitresFails) {
    for (double side : {1.0, 2.0}) {
        PfProfilePart part(
            [](HostProfile& p) { p.Line({-20, 0, 0}, {20, 0, 0}).Arc({20, 0, 0}, {-20, 0, 0}, {0, 0, 0}); });
        const std::vector<int> edges = part.EdgesAt(0);
        ASSERT_EQ(edges.size(), 2u);
        auto f = part.Surface(edges, edges[0], 0, side, 5);
        const PartitionFacts before = PartitionFacts::Of(part.doc->Partition());
        const RecomputeResult r = part.doc->Recompute(f.Get());
        EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
        EXPECT_EQ(r.featureError, pf::FeatureErrorFromKernelError(948));
        ExpectSamePartition(before, PartitionFacts::Of(part.doc->Partition()));
        EXPECT_EQ(PfTokenCount(part.doc->Part()->Body()), 0);
    }
}
