// The base block most feature tests start from: a dx x dy rectangle drawn on
// z = 0 with a corner at the origin, extruded height up by the library's
// protrusion (one side, finite). The feature is made and set to recompute;
// the caller recomputes it and checks the outcome.
#pragma once

#include <host/host.h>

#include <memory>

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
