// The helix inputs: the axis and where the helix starts on it, extent,
// pitch, turns, hand, limits, taper and accuracy, with the completion of
// what the user left open.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "sweep/Helix.h"

namespace tb::helix {
namespace {

constexpr double kRatioSet = 1e-8;
constexpr double kEndPitchSet = 1e-8;
constexpr double kInPlane = 1e-8;
// The accuracy factors the guide helices and the sweep tolerance take: a
// larger factor multiplies the work of the build without bound.
constexpr double kMaxAccuracy = 100.0;

enum class Read { Absent, NoInterface, Failed, Ok };

// A value input: absent (no reference or no object), not answering its
// interface, a failing read, or the value.
Read ReadNumber(JIDREF* ref, double* value) {
    if (!ref || !ref->object) return Read::Absent;
    IUnknown* obj = nullptr;
    if (FAILED(tb::frame::QueryOwn(ref, &obj))) return Read::NoInterface;
    const HRESULT hr = pf::ReadValue(obj, value);
    obj->Release();
    return FAILED(hr) ? Read::Failed : Read::Ok;
}

double Distance(const tagGPosition& a, const tagGPosition& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

double DistanceToPlane(const tagGPosition& p, const HostPlaneRecord& plane) {
    return std::fabs((p.x - plane.origin[0]) * plane.normal[0] + (p.y - plane.origin[1]) * plane.normal[1] +
                     (p.z - plane.origin[2]) * plane.normal[2]);
}

HRESULT Fail(HelixAxisData* out, int code) {
    if (code) out->featureError = code;
    return E_FAIL;
}

// A required value input: 19 when absent or not answering, E_FAIL when its
// value cannot be read.
HRESULT Required(JIDREF* ref, double* value, HelixAxisData* out) {
    switch (ReadNumber(ref, value)) {
        case Read::Ok: return S_OK;
        case Read::Failed: return E_FAIL;
        default: return Fail(out, kFeHelixInputMissing);
    }
}

// An optional value input: S_FALSE when absent, 19 when not answering,
// E_FAIL when unreadable.
HRESULT Optional(JIDREF* ref, double* value, HelixAxisData* out) {
    switch (ReadNumber(ref, value)) {
        case Read::Ok: return S_OK;
        case Read::Absent: return S_FALSE;
        case Read::Failed: return E_FAIL;
        default: return Fail(out, kFeHelixInputMissing);
    }
}

HRESULT Limit(JIDREF* ref, int missing, ComPtr<IUnknown>& limit, HelixAxisData* out) {
    IUnknown* obj = nullptr;
    if (FAILED(tb::frame::QueryOwn(ref, &obj))) return Fail(out, missing);
    limit.Attach(obj);
    return S_OK;
}

}  // namespace

HRESULT JMGetHelixAxisData(const HelixInputRefs& in, IUnknown* firstProfile, unsigned /*version*/,
                           HelixAxisData* out) {
    if (!out) return E_POINTER;
    // 1. The axis and its start.
    IUnknown* axisObject = nullptr;
    if (!in.axis || !in.axis->object || FAILED(tb::frame::QueryOwn(in.axis, &axisObject)))
        return Fail(out, kFeHelixAxis);
    ComPtr<IUnknown> axisHeld;
    axisHeld.Attach(axisObject);
    ComPtr<IJLine> line = ComQuery<IJLine>(axisObject);
    if (!line) return Fail(out, kFeHelixAxis);
    tagGPosition p1{}, p2{};
    if (FAILED(line->GetEndPoints(&p1, &p2))) return E_FAIL;
    double code = 0.0;
    switch (ReadNumber(in.axisStartCode, &code)) {
        case Read::Absent: return Fail(out, kFeHelixInputMissing);
        case Read::Ok: break;
        default: return Fail(out, kFeHelixInputValue);
    }
    int axisCode = 0;
    if (!pf::CodeOfValue(code, &axisCode)) return Fail(out, kFeHelixInputValue);
    switch (axisCode) {
        case kAxisFromFirst:
            out->axisStart = p1;
            out->axisEnd = p2;
            break;
        case kAxisFromSecond:
            out->axisStart = p2;
            out->axisEnd = p1;
            break;
        case kAxisInProfilePlane: {
            out->axisStart = p1;
            out->axisEnd = p2;
            ComPtr<IJPlane> plane = firstProfile ? ComQuery<IJPlane>(firstProfile) : ComPtr<IJPlane>();
            if (!plane) return E_FAIL;
            HostPlaneRecord* record = nullptr;
            if (FAILED(plane->GetPlane(&record)) || !record) {
                std::free(record);
                return E_FAIL;
            }
            if (DistanceToPlane(p1, *record) > kInPlane && DistanceToPlane(p2, *record) <= kInPlane)
                std::swap(out->axisStart, out->axisEnd);
            std::free(record);
            break;
        }
        default: break;  // the axis stays as the caller set it
    }

    // 2. Extent.
    double extent = 0.0;
    switch (ReadNumber(in.extent, &extent)) {
        case Read::Absent: return Fail(out, kFeHelixInputMissing);
        case Read::Ok: break;
        default: return Fail(out, kFeHelixInputValue);
    }
    if (!pf::CodeOfValue(extent, &out->extent)) return Fail(out, kFeHelixInputValue);
    if (out->extent != kHelixFinite && out->extent != kHelixFromTo) return Fail(out, kFeHelixInputValue);

    // 3. Pitch, turns, hand.
    double pitch = 0.0, turns = 0.0, direction = 0.0;
    if (HRESULT hr = Required(in.pitch, &pitch, out); FAILED(hr)) return hr;
    if (HRESULT hr = Required(in.turns, &turns, out); FAILED(hr)) return hr;
    if (HRESULT hr = Required(in.direction, &direction, out); FAILED(hr)) return hr;
    // a pitch or turns left open may be any number up to zero, -inf too (the
    // axis gives them); no number, or an endless pitch or count, is no value
    for (double v : {pitch, turns})
        if (std::isnan(v) || v == std::numeric_limits<double>::infinity()) return Fail(out, kFeHelixInputValue);
    int hand = 0;
    if (!pf::CodeOfValue(direction, &hand)) return Fail(out, kFeHelixInputValue);
    if (hand != 1 && hand != 2) return Fail(out, kFeHelixInputValue);
    out->rightHanded = hand == 2 ? 1 : 0;

    // 4. Limits of a from-to extent.
    if (out->extent == kHelixFromTo) {
        if (HRESULT hr = Limit(in.from, kFeHelixFromMissing, out->fromLimit, out); FAILED(hr)) return hr;
        if (HRESULT hr = Limit(in.to, kFeHelixToMissing, out->toLimit, out); FAILED(hr)) return hr;
    }

    // 5. Optional inputs.
    double taperAngle = 0.0, sense = kTaperInward, endPitch = 0.0, ratio = 0.0, r1 = 0.0, r2 = 0.0;
    if (HRESULT hr = Optional(in.taperAngle, &taperAngle, out); FAILED(hr)) return hr;
    if (HRESULT hr = Optional(in.taperSense, &sense, out); FAILED(hr)) return hr;
    if (!pf::CodeOfValue(sense, &out->taperSense)) return Fail(out, kFeHelixInputValue);
    if (out->taperSense != kTaperInward && out->taperSense != kTaperOutward && out->taperSense != kTaperInwardAlt)
        return Fail(out, kFeHelixInputValue);
    if (HRESULT hr = Optional(in.endPitch, &endPitch, out); FAILED(hr)) return hr;
    if (HRESULT hr = Optional(in.pitchRatio, &ratio, out); FAILED(hr)) return hr;
    if (HRESULT hr = Optional(in.startRadius, &r1, out); FAILED(hr)) return hr;
    if (HRESULT hr = Optional(in.endRadius, &r2, out); FAILED(hr)) return hr;
    // a taper, pitch, ratio or radius that is no finite number is no value
    for (double v : {taperAngle, endPitch, ratio, r1, r2})
        if (!std::isfinite(v)) return Fail(out, kFeHelixInputValue);
    out->accuracy = 1.0;
    if (in.accuracy && in.accuracy->object) {
        IUnknown* obj = nullptr;
        if (HRESULT hr = tb::frame::QueryOwn(in.accuracy, &obj); FAILED(hr)) return hr;
        double a = 1.0;
        if (SUCCEEDED(pf::ReadValue(obj, &a))) out->accuracy = a;
        obj->Release();
        if (!std::isfinite(out->accuracy) || out->accuracy > kMaxAccuracy) return Fail(out, kFeHelixInputValue);
    }

    // 6. Completion.
    double length = Distance(out->axisStart, out->axisEnd);
    const tagGVector axis{out->axisEnd.x - out->axisStart.x, out->axisEnd.y - out->axisStart.y,
                          out->axisEnd.z - out->axisStart.z};
    const bool ratioSet = std::fabs(ratio) > kRatioSet;
    double a = 0.0;
    double& p = pitch;
    double& n = turns;
    const double e = endPitch;
    if (p <= 0.0 && n > 0.0) {
        // the pitch from the axis
        if (!ratioSet && e <= kEndPitchSet) {
            p = length / n;
        } else if (!ratioSet) {
            // the end pitch closes the length: p N + (E - p) N / 2 = L
            p = 2.0 * length / n - e;
            a = (e - p) / n;
        } else {
            if (length == 0.0) return E_FAIL;
            a = ratio * n / length;
            p = (length - a * n * n / 2.0) / n;
        }
    } else if (p > 0.0 && n > 0.0) {
        // the axis length from pitch and turns
        if (!ratioSet && e > kEndPitchSet) {
            a = (e - p) / n;
        } else if (ratioSet) {
            const double denominator = 2.0 - n * n * ratio * ratio / 2.0;
            if (denominator == 0.0) return E_FAIL;
            a = p * ratio * (n * ratio + 2.0) / denominator;
        }
        const double newLength = std::fabs(p * n + a * n * n / 2.0);
        if (length > 0.0) {
            const double k = newLength / length;
            out->axisEnd = tagGPosition{out->axisStart.x + axis.x * k, out->axisStart.y + axis.y * k,
                                        out->axisStart.z + axis.z * k};
        } else if (newLength > 0.0) {
            return E_FAIL;  // no direction to lay the axis along
        }
        length = newLength;
    } else if (p > 0.0 && n <= 0.0) {
        // the turns from the pitch
        if (ratioSet) {
            a = ratio * (ratio * length + 2.0 * p) / 2.0;
            if (a == 0.0) return E_FAIL;
            n = ratio * length / a;
        } else if (e > kEndPitchSet) {
            if (length == 0.0) return E_FAIL;
            a = (e * e - p * p) / (2.0 * length);
            n = 2.0 * length / (e + p);
        } else {
            n = length / p;
        }
    }

    // 7. Checks.
    if (!(p > 0.0) || !std::isfinite(p) || !std::isfinite(a) || !std::isfinite(n)) return E_FAIL;
    if (a < 0.0 && std::fabs(2.0 * a * length) > p * p) return E_FAIL;

    // 8. Taper.
    if (r1 > 0.0 || r2 > 0.0) {
        if (length == 0.0) return E_FAIL;
        out->taper = std::atan((r2 - r1) / length);
    } else {
        out->taper = out->taperSense == kTaperOutward ? taperAngle : -taperAngle;
    }
    out->length = length;
    out->pitch = p;
    out->turns = n;
    out->pitchIncrement = a;
    return S_OK;
}

}  // namespace tb::helix
