// One protrusion of a set of closed profiles on a plate: profiles lying
// inside others become holes, profiles apart stay regions of their own,
// whether their boxes lie apart or overlap.
#include <gtest/gtest.h>

#include <gmkernel/gm.h>
#include <host/host.h>

#include <cmath>
#include <memory>
#include <vector>

#include "base_block.h"
#include "body_checks.h"
#include "test_numbers.h"

namespace {

using namespace tbhost;

constexpr double kSide = 200, kPlate = 10, kRise = 10;

struct Circle {
    double x, y, r;
};
struct Square {
    double x, y, side;
};

// A closed profile on the plate's top: a circle as two arcs, or a square.
ComPtr<HostProfile> Draw(HostDocument* doc, const Circle* c, const Square* s) {
    auto p = doc->AddProfile(MakePlaneRecord({0, 0, kPlate}, {0, 0, 1}, {1, 0, 0}));
    const double z = kPlate;
    if (c) {
        p->Arc({c->x + c->r, c->y, z}, {c->x - c->r, c->y, z}, {c->x, c->y, z})
            .Arc({c->x - c->r, c->y, z}, {c->x + c->r, c->y, z}, {c->x, c->y, z});
    } else {
        const double x0 = s->x, y0 = s->y, x1 = s->x + s->side, y1 = s->y + s->side;
        p->Line({x0, y0, z}, {x1, y0, z}).Line({x1, y0, z}, {x1, y1, z});
        p->Line({x1, y1, z}, {x0, y1, z}).Line({x0, y1, z}, {x0, y0, z});
    }
    return p;
}

TEST(ProfileSet, HolesAndRegionsOfOneProtrusion) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    auto plate = AddBaseBlock(doc.Get(), kSide, kSide, kPlate);
    ASSERT_EQ(doc->Recompute(plate.Get()).status, S_OK);

    const Square square{20, 20, 40};
    const std::vector<Circle> circles = {
        {40, 40, 5},          // a hole in the square
        {100, 100, 3},        // a post, its box apart from every other
        {150, 150, 8},        // a ring: this circle
        {150, 150, 3},        //   with this one inside
        {100, 150, 3},        // two posts whose boxes overlap
        {104.5, 154.5, 3},    //   though the circles lie apart (6.36 between centres)
    };
    std::vector<ComPtr<HostProfile>> profiles{Draw(doc.Get(), nullptr, &square)};
    for (const Circle& c : circles) profiles.push_back(Draw(doc.Get(), &c, nullptr));
    std::vector<ArgTable::Ref> list;
    for (auto& p : profiles) list.push_back({static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid});

    auto f = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, f->GetUnknown(), IJFeature::iid);
    args->Set(1, static_cast<IJBodyOwner*>(plate.Get()), IJBodyOwner::iid);
    args->List(2, list);
    args->Value(3, 13).Value(4, 2).Value(6, kRise);
    f->SetRecompute("JMProtrusionFunction", std::move(args));
    ASSERT_EQ(doc->Recompute(f.Get()).status, S_OK);

    // square less its hole, the post, the ring and the two posts
    const double area = 1600 - 25 * kPi + 9 * kPi + (64 - 9) * kPi + 2 * 9 * kPi;
    const int body = doc->Part()->Body();
    EXPECT_NEAR(TopolAmount(body), kSide * kSide * kPlate + area * kRise, 1e-6);
    EXPECT_TRUE(KernelBodyValid(body));
    int faces = 0;
    ASSERT_EQ(GM_BODY_ask_faces(body, &faces, nullptr), GM_ERR_OK);
    // plate 6; square 4 sides, top, the hole's two halves (a hole keeps
    // both arcs it was drawn with); post 2; ring: outside, top, two halves
    // inside; two posts 4
    EXPECT_EQ(faces, 6 + 7 + 2 + 4 + 4);
}

}  // namespace
