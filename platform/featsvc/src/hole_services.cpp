// The hole's part services: a profile's side point and the limit a from-to
// hole's shaft runs to.
#include <featsvc/fs_hole.h>
#include <featsvc/fs_helpers.h>

#include <gmkernel/gm.h>
#include <tarnbrook/host_interfaces.h>

#include <cmath>

#include "vec3.h"

using namespace fs;

namespace {

constexpr int kHoleLimitPlaneKind = 1;
constexpr int kHoleLimitFaceKind = 2;
// Tested as a bit, while the plane and face kinds are compared whole. Kind 5 passes knownLimitKind
// through this bit and, not being equal to 1, is read by limitReach as an entity tag, not as a
// plane record.
constexpr int kHoleLimitConstructionBit = 4;
// The one value *code may hold on entry to FsHoleFromTo, which reads it and leaves it unchanged.
constexpr int kHoleOffsetSideNone = 44;
constexpr double kHoleAxisUnitSlack = 1e-9;
// Compared with |axis . n| / |n|, which for a unit axis is the sine of the angle between the axis
// and the plane.
constexpr double kHoleAxisParallelSine = 1e-12;

// The layout of the plane record a plane limit points at.
struct HoleLimitPlaneRecord {
    // The record is reached by a cast from void*, so the order and types of these fields must stay
    // as the caller lays them out.
    tagGPosition origin;
    tagGUnitVector normal;
};

bool finitePoint(V p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool knownLimitKind(int kind) {
    return kind == kHoleLimitPlaneKind || kind == kHoleLimitFaceKind || (kind & kHoleLimitConstructionBit) != 0;
}

// A limit that is no plane, or a plane of finite numbers.
bool finitePlaneLimit(int kind, const void* record) {
    if (kind != kHoleLimitPlaneKind) return true;
    const auto* plane = static_cast<const HoleLimitPlaneRecord*>(record);
    return finitePoint(fromP(plane->origin)) && finitePoint(fromU(plane->normal));
}

// The farthest point along the line (parameter: distance from the centre)
// where it meets the face; *met false when it meets none.
int farthestOnFace(int face, int line, const double interval[2], double* reach, bool* met) {
    GM_intersect_o_t o{};
    o.o_t_version = 1;
    // Bounded, so crossings are looked for only inside the interval passed in.
    o.unbounded = 0;
    int n = 0;
    GM_intersection_t* xs = nullptr;
    const int err = GM_FACE_intersect_curve(face, line, GM_interval_t{{interval[0], interval[1]}}, &o, &n, &xs);
    // *met and *reach carry over from earlier calls, so a body's faces share one running maximum:
    // crossings at 3, 7 and 5 leave 7. The first crossing is taken whatever its sign, so the
    // caller must clear *met beforehand.
    if (err == GM_ERR_OK)
        for (int i = 0; i < n; ++i)
            if (!*met || xs[i].parameter[0] > *reach) {
                *reach = xs[i].parameter[0];
                *met = true;
            }
    if (xs) GM_MEMORY_free(xs);
    return err;
}

// How far along the axis from the centre the line meets the limit (the
// farthest crossing); *met false when it does not meet it. Kernel error.
int limitReach(int kind, void* record, V centre, V axis, int line, const double interval[2], double* reach,
               bool* met) {
    *met = false;
    if (kind == kHoleLimitPlaneKind) {
        const auto* plane = static_cast<const HoleLimitPlaneRecord*>(record);
        const V n = fromU(plane->normal);
        const double across = dot(axis, n);
        // Scaling by the normal's length lets the record hold a normal that is not unit. A zero
        // normal gives 0 <= 0 and counts as not met. With the axis along +z, the plane 10 above
        // the centre and normal (0,0,2), the reach is 20 / 2 = 10; reversing the normal gives 10
        // as well.
        if (std::fabs(across) <= kHoleAxisParallelSine * norm(n)) return GM_ERR_OK;
        *reach = dot(fromP(plane->origin) - centre, n) / across;
        *met = std::isfinite(*reach);
        return GM_ERR_OK;
    }
    // For the other kinds the record points at an entity tag; the tag's class, not the kind,
    // decides between face and body.
    const int entity = *static_cast<const int*>(record);
    int cls = 0;
    int err = GM_ENTITY_ask_class(entity, &cls);
    if (err != GM_ERR_OK) return err;
    if (cls == GM_CLASS_face) return farthestOnFace(entity, line, interval, reach, met);
    if (cls != GM_CLASS_body) return GM_ERR_wrong_class;
    int count = 0;
    int* faces = nullptr;
    if ((err = GM_BODY_ask_faces(entity, &count, &faces)) != GM_ERR_OK) return err;
    for (int i = 0; i < count && err == GM_ERR_OK; ++i) err = farthestOnFace(faces[i], line, interval, reach, met);
    if (faces) GM_MEMORY_free(faces);
    return err;
}

}  // namespace

extern "C" {

HRESULT FsAskProfileSide(IUnknown* profile, tagGPosition* point) {
    if (!profile || !point) return E_POINTER;
    ComPtr<IJProfile> p = ComQuery<IJProfile>(profile);
    if (!p) return E_NOINTERFACE;
    tagGPosition at{0, 0, 0};
    const HRESULT hr = p->GetSidePoint(&at);
    if (FAILED(hr)) return hr;
    // Checked before the copy, so *point keeps its old value on each failure.
    if (!finitePoint(fromP(at))) return E_FAIL;
    *point = at;
    return S_OK;
}

HRESULT FsHoleFromTo(const tagGPosition* centre, void* limits, const tagGUnitVector* axis, int* code) {
    if (!centre || !limits || !axis || !code || *code != kHoleOffsetSideNone) return E_INVALIDARG;
    auto* pair = static_cast<FsHoleLimitPair*>(limits);
    const V c = fromP(*centre), a = fromU(*axis);
    // The axis must be unit because a plane's reach is divided by axis . n, and is a distance
    // comparable with the line's parameter only then.
    if (!finitePoint(c) || !finitePoint(a) || std::fabs(norm(a) - 1.0) > kHoleAxisUnitSlack) return E_INVALIDARG;
    // The null checks must come before finitePlaneLimit, which reads through the record.
    if (!knownLimitKind(pair->fromKind) || !knownLimitKind(pair->toKind) || !pair->fromLimit || !pair->toLimit)
        return E_INVALIDARG;
    if (!finitePlaneLimit(pair->fromKind, pair->fromLimit) || !finitePlaneLimit(pair->toKind, pair->toLimit))
        return E_INVALIDARG;

    int line = 0;
    double interval[2] = {0, 0};
    if (FsMakeLineCurve(centre, axis, &line, interval) != GM_ERR_OK) return E_FAIL;
    double fromReach = 0, toReach = 0;
    bool fromMet = false, toMet = false;
    int err = limitReach(pair->fromKind, pair->fromLimit, c, a, line, interval, &fromReach, &fromMet);
    if (err == GM_ERR_OK) err = limitReach(pair->toKind, pair->toLimit, c, a, line, interval, &toReach, &toMet);
    // Deleted before the error is looked at, so the temporary line goes on both paths.
    GM_ENTITY_delete(1, &line);
    if (err != GM_ERR_OK) return E_FAIL;
    // Puts the farther limit ahead of the centre in the "to" place. Reaches of 30 and 10 are
    // swapped, as is 30 with an unmet "to"; 10 and 30, equal reaches, or a "from" at or behind the
    // centre stay as given.
    if (fromMet && fromReach > 0.0 && (!toMet || fromReach > toReach)) {
        // Each kind moves with its own record, since the kind tells how the pointer is read.
        FsHoleLimitPair swapped{pair->toKind, pair->toLimit, pair->fromKind, pair->fromLimit};
        *pair = swapped;
    }
    return S_OK;
}

}  // extern "C"
