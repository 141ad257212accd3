// Imprint curves carried to the boundary of their target faces.
#include <stgutil/sg_imprint.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_geom.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct SgStretch {
    double from, to;
};

// Parameter gap (over the speed of the curve) below which two stretches on
// neighbouring faces are one: the faces meet there.
constexpr double kSgStretchJoinGap = 1e-6;

// Where the curve can run at all while it is carried along: for a periodic
// curve one period about the part of it that is kept, else its range.
int sgReachableInterval(int curve, const GM_interval_t& interval, int ends, GM_interval_t* reach) {
    GM_CURVE_param_sf_t param{};
    if (int err = GM_CURVE_ask_param(curve, &param)) return err;
    if (param.periodic == GM_PARAM_periodic_yes) {
        const double period = param.range.value[1] - param.range.value[0];
        if (!(period > 0) || !std::isfinite(period)) return GM_ERR_bad_argument;
        const double t0 = interval.value[0], t1 = interval.value[1];
        if (ends == SG_EXTEND_start)
            *reach = GM_interval_t{{t1 - period, t1}};
        else if (ends == SG_EXTEND_end)
            *reach = GM_interval_t{{t0, t0 + period}};
        else
            *reach = GM_interval_t{{0.5 * (t0 + t1) - 0.5 * period, 0.5 * (t0 + t1) + 0.5 * period}};
        return GM_ERR_OK;
    }
    *reach = param.range;
    reach->value[0] = std::min(reach->value[0], interval.value[0]);
    reach->value[1] = std::max(reach->value[1], interval.value[1]);
    return std::isfinite(reach->value[0]) && std::isfinite(reach->value[1]) ? GM_ERR_OK : GM_ERR_bad_argument;
}

// The stretches of the curve (within reach) that lie on the face.
int sgStretchesOnFace(int face, int curve, const GM_interval_t& reach, std::vector<SgStretch>& out) {
    GM_intersect_o_t options{1, 0};
    int n = 0;
    GM_intersection_t* hits = nullptr;
    if (int err = GM_FACE_intersect_curve(face, curve, reach, &options, &n, &hits)) return err;
    std::vector<GM_intersection_t> sorted(hits, hits + n);
    GM_MEMORY_free(hits);
    std::sort(sorted.begin(), sorted.end(), [](const GM_intersection_t& a, const GM_intersection_t& b) {
        return a.parameter[0] < b.parameter[0];
    });
    for (size_t i = 0; i + 1 < sorted.size(); ++i)
        if (sorted[i].type == GM_INTERSECT_face_coi_start && sorted[i + 1].type == GM_INTERSECT_face_coi_end)
            out.push_back({sorted[i].parameter[0], sorted[i + 1].parameter[0]});
    return GM_ERR_OK;
}

// The speed of the curve at t (at least a small positive value).
double sgSpeedAt(int curve, double t) {
    GM_vector_t p[2]{};
    if (GM_CURVE_eval(curve, t, 1, p) != GM_ERR_OK) return 1.0;
    const double s = std::sqrt(p[1].coord[0] * p[1].coord[0] + p[1].coord[1] * p[1].coord[1] +
                               p[1].coord[2] * p[1].coord[2]);
    return s > 1e-12 ? s : 1e-12;
}

}  // namespace

extern "C" int SgImprintCurveRecords(int curve, const GM_interval_t* interval, int n_targets, const int* targets,
                                     int ends, int reserved, int* status, GM_interval_t* new_interval,
                                     int* new_curve) {
    (void)reserved;
    if (!interval || !status || !new_interval || !new_curve || (n_targets > 0 && !targets)) return GM_ERR_bad_argument;
    const double t0 = interval->value[0], t1 = interval->value[1];
    if (!std::isfinite(t0) || !std::isfinite(t1) || t0 > t1) return GM_ERR_bad_argument;
    if (ends < SG_EXTEND_none || ends > SG_EXTEND_end) return GM_ERR_bad_argument;
    *status = SG_EXTEND_unchanged;
    *new_interval = *interval;
    *new_curve = 0;
    if (ends == SG_EXTEND_none || n_targets <= 0) return GM_ERR_OK;

    GM_interval_t reach{};
    if (int err = sgReachableInterval(curve, *interval, ends, &reach)) return err;
    std::vector<SgStretch> stretches;
    for (int i = 0; i < n_targets; ++i)
        if (int err = sgStretchesOnFace(targets[i], curve, reach, stretches)) return err;
    if (stretches.empty()) return GM_ERR_OK;
    std::sort(stretches.begin(), stretches.end(), [](const SgStretch& a, const SgStretch& b) { return a.from < b.from; });

    // Stretches that touch join; each end looks for the joined stretch it
    // lies on.
    const double gap = kSgStretchJoinGap / sgSpeedAt(curve, 0.5 * (t0 + t1));
    std::vector<SgStretch> joined{stretches.front()};
    for (size_t i = 1; i < stretches.size(); ++i) {
        if (stretches[i].from <= joined.back().to + gap)
            joined.back().to = std::max(joined.back().to, stretches[i].to);
        else
            joined.push_back(stretches[i]);
    }
    const auto holding = [&](double t) -> const SgStretch* {
        for (const SgStretch& s : joined)
            if (t >= s.from - gap && t <= s.to + gap) return &s;
        return nullptr;
    };
    double from = t0, to = t1;
    if (ends == SG_EXTEND_both || ends == SG_EXTEND_start)
        if (const SgStretch* s = holding(t0)) from = std::min(t0, s->from);
    if (ends == SG_EXTEND_both || ends == SG_EXTEND_end)
        if (const SgStretch* s = holding(t1)) to = std::max(t1, s->to);
    if (from < t0 - gap || to > t1 + gap) {
        *new_interval = GM_interval_t{{from, to}};
        *status = SG_EXTEND_extended;
    }
    return GM_ERR_OK;
}
