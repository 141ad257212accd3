// The part two pattern scenarios start from: a block 100 x 60 x 10 (a
// protrusion of a rectangle) and a pocket 6 x 6 x 4 cut at (10, 10) into its
// top, added to the document as two features ready to recompute. The
// profiles and the pocket's target stay held here for later edits.
#pragma once

#include "example_output.h"

#include <host/host.h>

#include <memory>

struct PocketedBlock {
    ComPtr<tbhost::HostProfile> blockProfile, pocketProfile;
    ComPtr<tbhost::HostFeature> block, pocket;
    ComPtr<tbhost::HostBodyOwner> pocketTarget;
};

inline PocketedBlock AddPocketedBlock(tbhost::HostDocument* doc) {
    using namespace tbhost;
    PocketedBlock p;
    p.blockProfile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    p.blockProfile->Line(MmPoint(0, 0, 0), MmPoint(100, 0, 0)).Line(MmPoint(100, 0, 0), MmPoint(100, 60, 0));
    p.blockProfile->Line(MmPoint(100, 60, 0), MmPoint(0, 60, 0)).Line(MmPoint(0, 60, 0), MmPoint(0, 0, 0));
    p.block = doc->AddFeature("Block", 1, 13);
    auto blockArgs = std::make_unique<ArgTable>(21);
    blockArgs->Set(0, static_cast<IJFeature*>(p.block.Get()), IJFeature::iid);
    blockArgs->List(2, {{static_cast<IJProfile*>(p.blockProfile.Get()), IJProfile::iid, 0}});
    blockArgs->Value(3, 13).Value(4, 2).Value(6, 10.0 * kMm);
    p.block->SetRecompute("JMProtrusionFunction", std::move(blockArgs));

    p.pocketProfile = doc->AddProfile(MakePlaneRecord(MmPoint(0, 0, 10), {0, 0, 1}, {1, 0, 0}));
    p.pocketProfile->Line(MmPoint(10, 10, 10), MmPoint(16, 10, 10)).Line(MmPoint(16, 10, 10), MmPoint(16, 16, 10));
    p.pocketProfile->Line(MmPoint(16, 16, 10), MmPoint(10, 16, 10)).Line(MmPoint(10, 16, 10), MmPoint(10, 10, 10));
    p.pocket = doc->AddFeature("Pocket", 1, 13);
    auto pocketArgs = std::make_unique<ArgTable>(21);
    pocketArgs->Set(0, static_cast<IJFeature*>(p.pocket.Get()), IJFeature::iid);
    p.pocketTarget = doc->AddPartTarget();
    pocketArgs->Set(1, static_cast<IJBodyOwner*>(p.pocketTarget.Get()), IJBodyOwner::iid);
    pocketArgs->List(2, {{static_cast<IJProfileObject*>(p.pocketProfile.Get()), IJProfileObject::iid, 0}});
    pocketArgs->Value(3, 13).Value(4, 1).Value(6, 4.0 * kMm);
    p.pocket->SetRecompute("JMCutoutFunction", std::move(pocketArgs));
    return p;
}
