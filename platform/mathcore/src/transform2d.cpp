// Appending transforms, the angle and equality of 2-D transforms, and the
// relative tolerance.
#include <mathcore/mathcore.h>

#include <cmath>

namespace {

constexpr double kRelativeTolerance = 1e-8;
// Entries of a 2-D linear part are equal within this.
constexpr double kLinear2DTolerance = 1e-10;

double EffectiveScale(const GTransform2D& t) { return t.scale == 0.0 ? 1.0 : t.scale; }

}  // namespace

double McGetRelativeTolerance() { return kRelativeTolerance; }

void McPostMultiplyTransform(GTransform* t, const GTransform& next) {
    if (t) *t = McComposeTransforms(*t, next);
}

double McSignedAngle(const GTransform2D& t) {
    // matrix row by row: the first column is (matrix[0], matrix[2]).
    if (t.matrix[0] == 0.0 && t.matrix[2] == 0.0) return 0.0;
    return std::atan2(t.matrix[2], t.matrix[0]);
}

bool McTransform2DEquals(const GTransform2D& a, const GTransform2D& b) {
    const double sa = EffectiveScale(a);
    const double sb = EffectiveScale(b);
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(sa * a.matrix[i] - sb * b.matrix[i]) <= kLinear2DTolerance)) return false;
    for (int i = 0; i < 2; ++i)
        if (!(std::fabs(a.translation[i] - b.translation[i]) <= McGetDistanceTolerance())) return false;
    return true;
}
