// Moves along a path for the host's move command: the point a distance away
// along the path's tangent at its start.
#include <tarnbrook/face_edit.h>

#include "faceedit/FaceEditGeometry.h"
#include "frame/FrameReport.h"
#include "frame/Platform.h"

#include <entlist/taglist.h>

#include <cmath>

namespace {

const char* const kApproximate = "QXGetDataForMoveAlongPathApproximately";

// A path vertex lies on the start point within this distance.
constexpr double kAtStart = 1e-5;

double Distance(const GM_vector_t& a, const tagGPosition& b) {
    return std::hypot(a.coord[0] - b.x, a.coord[1] - b.y, a.coord[2] - b.z);
}

}  // namespace

extern "C" int QXGetDataForMoveAlongPathApproximately(TAG_LIST* edges, const tagGPosition* start, double distance,
                                                      tagGPosition* out) {
    if (!edges || !start || !out || !std::isfinite(distance) || !std::isfinite(start->x) ||
        !std::isfinite(start->y) || !std::isfinite(start->z))
        return 0;
    for (int edge : pf::TagsOf(*edges)) {
        if (!edge) continue;
        GM_vector_t a{}, ta{}, b{}, tb{};
        if (int err = pf::EdgeFindEndTangents(edge, &a, &ta, &b, &tb)) {
            TB_KERNEL_REPORT(err, "the ends of a path edge could not be asked", kApproximate);
            return 0;
        }
        // leaving the start: along the edge from its first vertex, against it
        // from its last
        tagGVector along{};
        if (Distance(a, *start) < kAtStart) along = McMakeVector(ta.coord[0], ta.coord[1], ta.coord[2]);
        else if (Distance(b, *start) < kAtStart) along = McMakeVector(-tb.coord[0], -tb.coord[1], -tb.coord[2]);
        else continue;
        tagGUnitVector u{};
        if (!faceedit::UnitOf(along, &u)) return 0;
        *out = faceedit::Along(*start, u, distance);
        return 0;
    }
    return 0;
}
