// Placement transforms of coordinate systems: rotations about the fixed
// global axes, and rotations about the moving axes of a reference frame.
#include <gmkernel/gm.h>

#include "curve/CoordinateSystems.h"
#include "frame/Platform.h"
#include "frame/PlatformCsys.h"

namespace curve {

namespace {

// BuildCoordinateSystemTransform takes the moving-axes path only when its mode equals this value
// and its creation type is one of the three below; other combinations turn about the fixed global
// axes.
constexpr int kOrientationRelative = 1;
constexpr double kCreationByValues = 0.0;
constexpr double kCreationRelative = 2.0;
constexpr double kCreationKeyPointValues = 4.0;
const tagGPosition kCsysZero{0, 0, 0};

// An accumulated kernel transform: each step is appended after the ones
// before; every intermediate transform is deleted.
class TransformChain {
public:
    TransformChain() = default;
    TransformChain(const TransformChain&) = delete;
    TransformChain& operator=(const TransformChain&) = delete;
    // Deletes the accumulated transform on each early return. Release sets the member to 0 first,
    // so a transform handed out is not deleted here.
    ~TransformChain() { pf::DeleteIfAlive(current_); }
    // Must run before the first append, because Append composes with the current transform and
    // there is none until now. A zero translation serves as the identity.
    int Start() { return pf::TransformCreateTranslation({0, 0, 0}, &current_); }
    // Appends the step (consumed).
    int Append(int step) {
        int combined = 0;
        const int err = pf::TransformCompose(current_, step, &combined);
        // The step is deleted whether or not the compose succeeded, so a caller must not use or
        // delete it after Append. On failure the chain keeps its previous transform.
        pf::DeleteIfAlive(step);
        if (err != GM_ERR_OK) return err;
        pf::DeleteIfAlive(current_);
        current_ = combined;
        return GM_ERR_OK;
    }
    int AppendRotation(const tagGVector& axis, double angle) {
        int step = 0;
        // The rotation axis passes through the global origin, which is why both builders append
        // their translation last: an earlier one would be swung round by the rotations.
        const int err = pf::TransformCreateRotation(kCsysZero, axis, angle, &step);
        return err != GM_ERR_OK ? err : Append(step);
    }
    int AppendTranslation(const tagGVector& v) {
        int step = 0;
        const int err = pf::TransformCreateTranslation(v, &step);
        return err != GM_ERR_OK ? err : Append(step);
    }
    // A global axis carried by the chain so far, made unit.
    int Carry(const tagGVector& axis, tagGVector* carried) const {
        // Transforms the tip of the axis and the zero point and subtracts the two, so a
        // translation in the chain cancels out and only the turning remains.
        tagGPosition tip{}, base{};
        int err = pf::VectorTransform({axis.x, axis.y, axis.z}, current_, &tip);
        if (err == GM_ERR_OK) err = pf::VectorTransform(kCsysZero, current_, &base);
        if (err != GM_ERR_OK) return err;
        const tagGUnitVector u = McMakeUnitVector(tip.x - base.x, tip.y - base.y, tip.z - base.z);
        *carried = {u.x, u.y, u.z};
        return GM_ERR_OK;
    }
    int Current() const { return current_; }
    // Hands the transform over to the caller, who must delete it from then on.
    int Release() {
        const int t = current_;
        current_ = 0;
        return t;
    }

private:
    int current_ = 0;
};

bool IsZeroVector(const tagGUnitVector& v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }

}  // namespace

// Angles equal to zero add no step, so six zeros still yield a real transform, the identity from
// Start. With right-handed angles, a quarter turn in a and c takes (0, 1, 0) to (0, 0, 1) and
// leaves it there, since the second turn is about the fixed Z.
int CreateGlobalRotationTransform(double a, double b, double c, double d, double e, double f, int* transform) {
    *transform = 0;
    TransformChain chain;
    int err = chain.Start();
    const double angles[3] = {a, b, c};
    const tagGVector axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3 && err == GM_ERR_OK; ++i)
        if (angles[i] != 0.0) err = chain.AppendRotation(axes[i], angles[i]);
    // Appended after the rotations, so d, e and f are global distances that the angles do not
    // turn.
    if (err == GM_ERR_OK && (d != 0.0 || e != 0.0 || f != 0.0)) err = chain.AppendTranslation({d, e, f});
    if (err != GM_ERR_OK) return err;
    *transform = chain.Release();
    return GM_ERR_OK;
}

}  // namespace curve

using namespace curve;

// Turns first into the reference frame, then by a, b and c about axes carried along by the steps
// before, and moves last. With right-handed angles and no reference, a quarter turn in a and c
// takes (0, 1, 0) to (0, 0, 1) and on to (-1, 0, 0), because Z has itself been turned to (0, -1,
// 0). The reference Z is not read; X and Y fix the rotation.
extern "C" int JMCreateCoordinateSystemTransform(double a, double b, double c, double d, double e, double f,
                                                     tagGUnitVector referenceX, tagGUnitVector referenceY,
                                                     tagGUnitVector /*referenceZ*/, tagGPosition referenceOrigin,
                                                     int* transform, int originIsAbsolute) {
    if (!transform) return GM_ERR_bad_argument;
    *transform = 0;
    TransformChain chain;
    int err = chain.Start();
    if (err != GM_ERR_OK) return err;
    const tagGUnitVector globalX{1, 0, 0}, globalY{0, 1, 0};
    tagGVector currentX{1, 0, 0}, currentY{0, 1, 0}, currentZ{0, 0, 1};
    // The reference rotation: the global X and Y onto the reference's.
    int referenceRotation = 0;
    // An X vector of exactly zero means no reference; the moving axes then start as the global
    // ones.
    const bool haveReference = !IsZeroVector(referenceX);
    if (haveReference) {
        GTransform r{};
        if (pf::MakeRotationFromAxes(kCsysZero, globalX, globalY, kCsysZero, referenceX, referenceY, &r) < 0)
            return GM_ERR_bad_argument;
        if ((err = pf::TransformCreate(r, &referenceRotation)) != GM_ERR_OK) return err;
        // Append consumes its argument, while the reference rotation is needed again below for the
        // origin, so the chain gets a second transform made from the same matrix.
        int copy = 0;
        if ((err = pf::TransformCreate(r, &copy)) != GM_ERR_OK) {
            pf::DeleteIfAlive(referenceRotation);
            return err;
        }
        if ((err = chain.Append(copy)) != GM_ERR_OK) {
            pf::DeleteIfAlive(referenceRotation);
            return err;
        }
        // Only the first turn needs its axis from the reference alone. When a is not zero, Y is
        // carried again after the turn about X, and Z is carried again just before its own turn.
        if (a != 0.0) err = chain.Carry({1, 0, 0}, &currentX);
        else if (b != 0.0) err = chain.Carry({0, 1, 0}, &currentY);
        else if (c != 0.0) err = chain.Carry({0, 0, 1}, &currentZ);
    }
    if (err == GM_ERR_OK && a != 0.0) {
        err = chain.AppendRotation(currentX, a);
        if (err == GM_ERR_OK) err = chain.Carry({0, 1, 0}, &currentY);
    }
    if (err == GM_ERR_OK && b != 0.0) err = chain.AppendRotation(currentY, b);
    if (err == GM_ERR_OK && c != 0.0) {
        err = chain.Carry({0, 0, 1}, &currentZ);
        if (err == GM_ERR_OK) err = chain.AppendRotation(currentZ, c);
    }
    // The origin: in the reference frame unless it is absolute.
    tagGPosition origin{d, e, f};
    // The offset is turned by the reference rotation and then moved by the reference origin. With
    // reference X (0, 1, 0), reference Y (-1, 0, 0) and reference origin (10, 0, 0), the offset
    // (1, 0, 0) becomes (10, 1, 0).
    if (err == GM_ERR_OK && !originIsAbsolute) {
        int toOrigin = 0;
        err = pf::TransformCreateTranslation({referenceOrigin.x, referenceOrigin.y, referenceOrigin.z}, &toOrigin);
        if (err == GM_ERR_OK) {
            // Without a reference the translation itself is the frame and is deleted as such
            // below. After a failed compose this could still name the deleted translation, so the
            // frame is deleted only on success.
            int frame = toOrigin;
            if (referenceRotation) {
                err = pf::TransformCompose(referenceRotation, toOrigin, &frame);
                pf::DeleteIfAlive(toOrigin);
            }
            if (err == GM_ERR_OK) {
                err = pf::VectorTransform({d, e, f}, frame, &origin);
                pf::DeleteIfAlive(frame);
            }
        }
    }
    // Reached on success and failure alike, since the steps after the reference rotation joined
    // the chain record their error instead of returning.
    pf::DeleteIfAlive(referenceRotation);
    if (err == GM_ERR_OK && (origin.x != 0.0 || origin.y != 0.0 || origin.z != 0.0))
        err = chain.AppendTranslation({origin.x, origin.y, origin.z});
    if (err != GM_ERR_OK) return err;
    *transform = chain.Release();
    return GM_ERR_OK;
}

extern "C" int BuildCoordinateSystemTransform(double a, double b, double c, double d, double e, double f,
                                              double creationType, int orientationMode, tagGUnitVector referenceX,
                                              tagGUnitVector referenceY, tagGUnitVector referenceZ,
                                              tagGPosition referenceOrigin, int originIsAbsolute, int* transform,
                                              GTransform* placement) {
    if (!transform || !placement) return GM_ERR_bad_argument;
    *transform = 0;
    // The creation type arrives as a double and is compared exactly, so a value such as 2.5
    // selects the global path.
    const bool relative = orientationMode == kOrientationRelative &&
                          (creationType == kCreationByValues || creationType == kCreationRelative ||
                           creationType == kCreationKeyPointValues);
    int err = relative ? JMCreateCoordinateSystemTransform(a, b, c, d, e, f, referenceX, referenceY,
                                                             referenceZ, referenceOrigin, transform, originIsAbsolute)
                       : CreateGlobalRotationTransform(a, b, c, d, e, f, transform);
    if (err != GM_ERR_OK) return err;
    if ((err = pf::TransformAsk(*transform, placement)) != GM_ERR_OK) {
        // A transform whose matrix cannot be read is withdrawn, so the caller never gets an error
        // together with a transform to delete.
        pf::DeleteIfAlive(*transform);
        *transform = 0;
    }
    return err;
}
