// The moulded box several plastic-part scenarios start from: a block 100 x 60
// x 30 (a protrusion of a rectangle) and its cavity 96 x 56 cut 28 deep from
// the top, leaving 2 mm walls and floor (29,472 mm³, 11 faces). The block is
// recomputed here; the cut is added ready and recomputed by the caller, who
// reports it and may change its depth later.
#pragma once

#include "example_output.h"

#include <host/host.h>

#include <memory>

struct ShelledBox {
    ComPtr<tbhost::HostFeature> block, cut;
};

// False when the block itself fails.
inline bool AddShelledBox(tbhost::HostDocument* doc, ShelledBox* box) {
    using namespace tbhost;
    ComPtr<HostProfile> p = doc->AddProfile(MakePlaneRecord(MmPoint(0, 0, 0), {0, 0, 1}, {1, 0, 0}));
    p->Line(MmPoint(0, 0, 0), MmPoint(100, 0, 0)).Line(MmPoint(100, 0, 0), MmPoint(100, 60, 0));
    p->Line(MmPoint(100, 60, 0), MmPoint(0, 60, 0)).Line(MmPoint(0, 60, 0), MmPoint(0, 0, 0));
    box->block = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto a = std::make_unique<ArgTable>(21);
    a->Set(0, box->block->GetUnknown(), IJFeature::iid);
    a->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid}});
    a->Value(3, 13).Value(4, 2).Value(6, 30 * kMm);
    box->block->SetRecompute("JMProtrusionFunction", std::move(a));
    if (FAILED(doc->Recompute(box->block.Get()).status)) return false;

    ComPtr<HostProfile> c = doc->AddProfile(MakePlaneRecord(MmPoint(0, 0, 30), {0, 0, 1}, {1, 0, 0}));
    c->Line(MmPoint(2, 2, 30), MmPoint(98, 2, 30)).Line(MmPoint(98, 2, 30), MmPoint(98, 58, 30));
    c->Line(MmPoint(98, 58, 30), MmPoint(2, 58, 30)).Line(MmPoint(2, 58, 30), MmPoint(2, 2, 30));
    box->cut = doc->AddFeature("JMCutoutFunction", 1, 13);
    auto b = std::make_unique<ArgTable>(21);
    b->Set(0, box->cut->GetUnknown(), IJFeature::iid);
    ComPtr<HostBodyOwner> owner = doc->AddPartTarget();
    b->Set(1, static_cast<IJBodyOwner*>(owner.Get()), IJBodyOwner::iid);
    b->List(2, {{static_cast<IJProfileObject*>(c.Get()), IJProfileObject::iid}});
    b->Value(3, 13).Value(4, 1).Value(6, 28 * kMm);
    box->cut->SetRecompute("JMCutoutFunction", std::move(b));
    return true;
}
