// The check of the face a linear sweep starts from. A body of one face that
// passed the validity check as it is (a sheet filled in a wire and moved
// into place, as the plane-to-plane tool's profile is) holds a face that
// passes alone: every check of a lone face, of its wires and of its edges
// and vertices in it is among the checks of the body, and a body known valid
// is the very shape that passed (or one a transform that keeps validity
// made of it). So the face is not checked again.
//
// TARNBROOK_SWEPT_FACE_CHECK (or GM_TEST_swept_face_check): 0 checks the face
// every time, 1 (the default) reads it from the body, 2 as 1 with the face
// checked as well, a difference counted and said on stderr.
#include "swept_face_check.h"

#include <cstdio>

#include "compare_switch.h"
#include "gmkernel/ops_testkit.h"
#include "ops_common.h"
#include "test_hooks.h"

namespace gmk::ops {
namespace {

constexpr int kSweptFaceChecked = 0;
constexpr int kSweptFaceCompared = 2;

CountedSwitch& sweptFaceCheck() {
    static CountedSwitch c("TARNBROOK_SWEPT_FACE_CHECK");
    return c;
}

}  // namespace

bool sweptFaceValid(const TopoDS_Shape& face, bool bodyPassed) {
    CountedSwitch& c = sweptFaceCheck();
    if (!bodyPassed || c.mode == kSweptFaceChecked) return isValidShape(face);
    ++c.taken;
    if (c.mode == kSweptFaceCompared && !isValidShape(face)) {
        ++c.differed;
        std::fprintf(stderr, "swept face check: a face of a body that passed differs from its own check\n");
    }
    // (noted as its own check would note it)
    noteValid(face);
    return true;
}

}  // namespace gmk::ops

int gmk::hooks::swept_face_check(int mode, int* previous, long* taken, long* differed) {
    using namespace gmk::ops;
    return sweptFaceCheck().answer(mode, previous, taken, differed) ? GM_ERR_OK : GM_ERR_bad_argument;
}
