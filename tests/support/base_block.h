// The base block most feature tests start from: a dx x dy rectangle drawn on
// z = 0 with a corner at the origin, extruded height up by the library's
// protrusion (one side, finite). The feature is made and set to recompute;
// the caller recomputes it and checks the outcome.
#pragma once

#include <host/host.h>

#include <memory>
#include <string>

inline ComPtr<tbhost::HostFeature> AddBaseBlock(tbhost::HostDocument* doc, double dx, double dy,
                                                double height) {
    using namespace tbhost;
    auto p = doc->AddProfile(MakePlaneRecord(tagGPosition{0, 0, 0}, tagGVector{0, 0, 1}, tagGVector{1, 0, 0}));
    p->Line({0, 0, 0}, {dx, 0, 0});
    p->Line({dx, 0, 0}, {dx, dy, 0});
    p->Line({dx, dy, 0}, {0, dy, 0});
    p->Line({0, dy, 0}, {0, 0, 0});
    auto f = doc->AddFeature("JMProtrusionFunction", 1, 13);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, static_cast<IJFeature*>(f.Get()), IJFeature::iid);
    args->List(2, {{static_cast<IJProfile*>(p.Get()), IJProfile::iid, 0}});
    args->Value(3, 13).Value(4, 2).Value(6, height);
    f->SetRecompute("JMProtrusionFunction", std::move(args));
    return f;
}

// A w x w square at (x, y) drawn on the plane z = top and extruded by depth
// with the given function: cut down into the part (JMCutoutFunction) or
// raised up from it (JMProtrusionFunction). The feature is made and set to
// recompute; its profile and target come back too, for the caller to hold.
struct SquareFeature {
    ComPtr<tbhost::HostFeature> feature;
    ComPtr<tbhost::HostProfile> profile;
    ComPtr<tbhost::HostBodyOwner> owner;
};

inline SquareFeature AddSquareFeature(tbhost::HostDocument* doc, const char* function, double x, double y, double w,
                                      double top, double depth) {
    using namespace tbhost;
    const bool cut = std::string(function) == "JMCutoutFunction";
    SquareFeature s;
    s.feature = doc->AddFeature(function, 1, 13);
    s.profile = doc->AddProfile(MakePlaneRecord({0, 0, top}, {0, 0, 1}, {1, 0, 0}));
    const double z = top;
    s.profile->Line({x, y, z}, {x + w, y, z}).Line({x + w, y, z}, {x + w, y + w, z});
    s.profile->Line({x + w, y + w, z}, {x, y + w, z}).Line({x, y + w, z}, {x, y, z});
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, s.feature->GetUnknown(), IJFeature::iid);
    s.owner = doc->AddPartTarget();
    args->Set(1, static_cast<IJBodyOwner*>(s.owner.Get()), IJBodyOwner::iid);
    args->List(2, {{static_cast<IJProfileObject*>(s.profile.Get()), IJProfileObject::iid, 0}});
    args->Value(3, 13).Value(4, cut ? 1 : 2).Value(6, depth);
    s.feature->SetRecompute(function, std::move(args));
    return s;
}
