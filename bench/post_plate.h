// The plate both the thin-wall and the construction-surface benchmarks work
// on: a 200 x 200 x 10 plate with N posts r 3, 10 high, set on a square grid,
// the plate and each post a protrusion of its own, in a document of its own.
#pragma once

#include <gmkernel/gm.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <memory>
#include <vector>

namespace bench_plate {

inline constexpr double kSide = 200.0;
inline constexpr double kHeight = 10.0;
inline constexpr double kPostRadius = 3.0;
inline constexpr double kPostHeight = 10.0;

// The faces of a body in kernel order.
inline std::vector<int> Faces(int body) {
    int n = 0;
    GM_tag_t* faces = nullptr;
    GM_BODY_ask_faces(body, &n, &faces);
    std::vector<int> out;
    if (faces) out.assign(faces, faces + n);
    GM_MEMORY_free(faces);
    return out;
}

struct PostPlateDocument {
    ComPtr<tbhost::HostDocument> doc = tbhost::HostDocument::Create();
    ComPtr<tbhost::HostFeature> plate, last;  // the plate's feature and the last protrusion
    std::vector<ComPtr<IUnknown>> keep;
    bool ok = true;  // every protrusion recomputed

    explicit PostPlateDocument(int posts) {
        using namespace tbhost;
        plate = Protrude(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}), kHeight,
                         [](HostProfile& p) { p.Rectangle(kSide, kSide); });
        int columns = 1;
        while (columns * columns < posts) ++columns;
        const double pitch = kSide / (columns + 1);
        for (int k = 0; k < posts && ok; ++k) {
            const double x = pitch * (1 + k % columns), y = pitch * (1 + k / columns);
            Protrude(MakePlaneRecord({0, 0, kHeight}, {0, 0, 1}, {1, 0, 0}), kPostHeight, [&](HostProfile& p) {
                p.Arc({x + kPostRadius, y, kHeight}, {x - kPostRadius, y, kHeight}, {x, y, kHeight})
                    .Arc({x - kPostRadius, y, kHeight}, {x + kPostRadius, y, kHeight}, {x, y, kHeight});
            });
        }
    }
    // A protrusion of the drawn profile; a post joins the body the feature
    // before it left.
    template <class Draw>
    ComPtr<tbhost::HostFeature> Protrude(const HostPlaneRecord& plane, double height, Draw draw) {
        using namespace tbhost;
        auto p = doc->AddProfile(plane);
        draw(*p.Get());
        keep.push_back(ComPtr<IUnknown>(static_cast<IJProfileObject*>(p.Get())));
        auto f = doc->AddFeature("JMProtrusionFunction", 1, 13);
        auto args = std::make_unique<ArgTable>(21);
        args->Set(0, f->GetUnknown(), IJFeature::iid);
        if (last) args->Set(1, static_cast<IJBodyOwner*>(last.Get()), IJBodyOwner::iid);
        args->List(2, {{static_cast<IJProfileObject*>(p.Get()), IJProfileObject::iid}});
        args->Value(3, 13).Value(4, 2).Value(6, height);
        f->SetRecompute("JMProtrusionFunction", std::move(args));
        ok = ok && SUCCEEDED(doc->Recompute(f.Get()).status);
        last = f;
        return f;
    }
    int Body() const { return doc->Part()->Body(); }
};

}  // namespace bench_plate
