// The hole's tool bodies: the profile circle, shaft sweeps and vee cones
// made from kernel cylinders and cones, the four builders that name and
// mark their faces, and the marks by which the hole's faces are found after
// the cut.
#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>

#include "frame/Platform.h"
#include "frame/PlatformHoles.h"
#include "hole/HoleFeature.h"

namespace tb::hole {

namespace {

// Radii are in model units. GetHoleProfileCircle refuses a circle below this, and
// MakeSimpleHoleTool refuses a taper that would bring an end of the shaft down to it.
constexpr double kSmallestRadius = 1e-6;
// The builders test against this as !(s > kShortestShaft), so a negative length or a NaN is
// refused along with one that is too short.
constexpr double kShortestShaft = 1e-6;
// In radians. ComputeHoleShaftDepth takes a smaller taper or bottom angle as zero, which also
// keeps it from dividing by the tangent of a vanishing bottom angle.
constexpr double kAngleZero = 1e-8;
constexpr int kUnite = 15903;
constexpr int kKernelNoAttribute = 3;

// Gives a + s * b, so one call both scales and adds; CircleAlong uses s as the distance along the
// axis.
GM_vector_t HoleVecAdd(const GM_vector_t& a, const GM_vector_t& b, double s = 1.0) {
    return GM_vector_t{{a.coord[0] + s * b.coord[0], a.coord[1] + s * b.coord[1], a.coord[2] + s * b.coord[2]}};
}
GM_vector_t HoleVecScale(const GM_vector_t& a, double s) { return GM_vector_t{{a.coord[0] * s, a.coord[1] * s, a.coord[2] * s}}; }
double HoleVecDot(const GM_vector_t& a, const GM_vector_t& b) {
    return a.coord[0] * b.coord[0] + a.coord[1] * b.coord[1] + a.coord[2] * b.coord[2];
}
double HoleVecLength(const GM_vector_t& a) { return std::sqrt(HoleVecDot(a, a)); }

// A circle moved along the hole's axis and given another radius.
HoleCircle CircleAlong(const HoleCircle& c, const GM_vector_t& axis, double distance, double radius) {
    // Copying first keeps the circle's normal and reference direction. The distance is a true
    // length only if the axis is a unit vector, since the axis is not normalised here.
    HoleCircle out = c;
    out.centre = HoleVecAdd(c.centre, axis, distance);
    out.radius = radius;
    return out;
}

// The faces of a primitive: the wall on its cylinder or cone surface, the
// planar caps.
struct PrimitiveFaces {
    // Zero means no curved face has been found yet; SortPrimitiveFaces relies on that, so it needs
    // a fresh struct.
    int wall = 0;
    // Two for a cylinder or a truncated cone, one for a cone that runs to its tip. They stand in
    // the order the kernel lists the faces, which says nothing about which is the start.
    std::vector<int> caps;
};
// Sorts by the class of each face's surface: a cylinder or cone is the wall, whatever else is a
// cap. It does not judge the number of caps; MakeHoleSweep and MakeHoleFrustum do that, as they
// expect different counts.
int SortPrimitiveFaces(int body, PrimitiveFaces* out) {
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(body, faces)) return pf::FeatureErrorFromKernelError(err);
    for (int f : faces) {
        int surface = 0, cls = 0;
        if (int err = pf::FaceAskSurface(f, &surface)) return pf::FeatureErrorFromKernelError(err);
        if (int err = pf::AskClass(surface, &cls)) return pf::FeatureErrorFromKernelError(err);
        if (cls == GM_CLASS_cyl || cls == GM_CLASS_cone) {
            // A primitive has a single curved face, so a second one means the body is not what the
            // callers asked for.
            if (out->wall) return kFeHoleProfileNotCircle;
            out->wall = f;
        } else {
            out->caps.push_back(f);
        }
    }
    return out->wall ? 0 : kFeHoleProfileNotCircle;
}

// The cap whose plane passes through the point.
bool CapThrough(int cap, const GM_vector_t& point) {
    // Measures the point's distance from the cap's plane along the plane's normal. A face that is
    // not planar, or whose plane cannot be read, counts as not passing through the point.
    bool planar = false, reversed = false;
    pf::FacePlane plane{};
    if (pf::FaceAskPlane(cap, &planar, &plane, &reversed) != 0 || !planar) return false;
    const GM_vector_t at{{point.coord[0] - plane.origin.x, point.coord[1] - plane.origin.y,
                          point.coord[2] - plane.origin.z}};
    const GM_vector_t n{{plane.normal.x, plane.normal.y, plane.normal.z}};
    // The floor of 1e-9 keeps the test from demanding exact equality if the session precision is
    // very small.
    return std::fabs(HoleVecDot(at, n)) < std::max(pf::SessionPrecision(), 1e-9);
}

// Deletes the bodies that still live.
void DeleteLiving(std::initializer_list<int> bodies) {
    // Zero tags are skipped, and the class test passes over a tag whose body a union has already
    // consumed. Callers can therefore list all their pieces here without tracking which of them
    // went into the tool.
    for (int b : bodies)
        if (b && pf::IsOfClass(b, GM_CLASS_body)) pf::Delete(b);
}

// Brings the naming calls into the int convention of this code, where 0 is success. A failing
// HRESULT loses its own value and becomes E_FAIL; a success code other than S_OK becomes 0.
int NameOrFail(HRESULT hr) { return FAILED(hr) ? E_FAIL : 0; }

// The names and the wall mark of a straight shaft.
int NameShaft(const HoleNaming& n, int startCap, int endCap, int wall, bool swapCaps) {
    // With swapCaps the sweep is taken to have started at the bottom, so its end cap is the top. A
    // zero tag for the wall or a cap is skipped without an error.
    int top = swapCaps ? endCap : startCap, bottom = swapCaps ? startCap : endCap;
    if (wall) {
        if (int err = NameOrFail(pf::NameFaceByRole(n.domain, wall, kHoleRoleWall, n.featureId, n.target))) return err;
        if (int err = MarkHoleWallFace(wall)) return err;
    }
    if (top)
        if (int err = NameOrFail(pf::NameTopCap(n.domain, top, n.featureId, n.target))) return err;
    if (bottom)
        if (int err = NameOrFail(pf::NameBottomCap(n.domain, bottom, n.featureId, n.target))) return err;
    return 0;
}

// Unites the piece into the tool (the piece is consumed).
int UniteIntoTool(const HoleNaming& n, int* piece, int* tool) {
    // No piece is a success, not an error: AddShaftAndVee and MakeSimpleHoleTool pass a vee of 0
    // when the bottom is flat.
    if (!*piece) return 0;
    // The first piece becomes the tool without a Boolean. Its tag is moved, not copied: were
    // *piece left set, the caller's DeleteLiving would delete the body that is now the tool.
    if (!*tool) {
        *tool = *piece;
        *piece = 0;
        return 0;
    }
    int err = pf::BooleanBodies(piece, tool, kUnite, n.label);
    return err ? pf::FeatureErrorFromKernelError(err) : 0;
}

// The vee bottom under a shaft ending in the circle: its base named top
// cap, its cone bottom cap and marked.
int MakeVeeBottom(const HoleNaming& n, const HoleCircle& bottom, const GM_vector_t& axis, double angle, int* vee) {
    // The circle must already sit at the shaft's far end with the shaft's radius there, so that
    // the base of the cone covers the shaft's end cap. The angle is the full angle between the
    // sides of the vee.
    int base = 0, cone = 0;
    if (int err = MakeHoleFrustum(bottom, axis, angle, vee, &base, &cone)) return err;
    int err = 0;
    if (!cone) err = E_FAIL;
    if (!err) err = NameOrFail(pf::NameTopCap(n.domain, base, n.featureId, n.target));
    if (!err) err = NameOrFail(pf::NameBottomCap(n.domain, cone, n.featureId, n.target));
    if (!err) err = MarkBottomConeFace(cone);
    // A vee that could not be named or marked is deleted and its tag zeroed, so the caller has
    // nothing to unite or free.
    if (err) {
        DeleteLiving({*vee});
        *vee = 0;
    }
    return err;
}

// A shaft of radius r from the circle's centre along the axis, its vee,
// both united into the tool.
int AddShaftAndVee(const HoleNaming& n, const HoleToolSpec& spec, const HoleCircle& start, double length, int* tool) {
    // Makes both pieces, names and marks their faces while the tags from the builders still apply,
    // and only then unites them. On failure the tool keeps what earlier parts put in it;
    // FinishTool deletes that.
    int shaft = 0, s0 = 0, s1 = 0, wall = 0;
    if (int err = MakeHoleSweep(start, HoleVecScale(spec.axis, length), 0.0, &shaft, &s0, &s1, &wall)) return err;
    int err = NameShaft(n, s0, s1, wall, false);
    int vee = 0;
    // A bottom angle of about zero means a flat bottom: no vee is made and the shaft's own end cap
    // stays the bottom cap.
    if (!err && std::fabs(spec.bottomAngle) > pf::SessionPrecision())
        err = MakeVeeBottom(n, CircleAlong(start, spec.axis, length, start.radius), spec.axis, spec.bottomAngle, &vee);
    if (!err) err = UniteIntoTool(n, &shaft, tool);
    if (!err) err = UniteIntoTool(n, &vee, tool);
    // A piece that became the tool has tag 0 by now, so this frees just what a failure left over.
    DeleteLiving({shaft, vee});
    return err;
}

// The countersink (or drill point) cone from the circle of diameter D down
// to the radius r over the height, united into the tool; its cone named and
// marked as a countersink, its large end the top cap.
int AddCountersinkPart(const HoleNaming& n, const HoleToolSpec& spec, const HoleCircle& large, double height,
                       int* tool) {
    // The angle follows from the two radii and the height: from radius 10 to radius 5 over a
    // height of 5 it is atan(5 / 5), or 45 degrees. It goes to MakeHoleSweep negated, because a
    // negative taper narrows along the sweep. A zero height needs no test here, since the sweep
    // refuses a zero length before it uses the angle.
    int cone = 0, s0 = 0, s1 = 0, wall = 0;
    const double angle = std::atan((large.radius - spec.circle.radius) / height);
    if (int err = MakeHoleSweep(large, HoleVecScale(spec.axis, height), -angle, &cone, &s0, &s1, &wall)) return err;
    int err = wall ? 0 : kFeHoleProfileNotCircle;
    if (!err) err = NameOrFail(pf::NameFaceByRole(n.domain, wall, kHoleRoleCountersink, n.featureId, n.target));
    if (!err) err = MarkCountersinkFace(wall);
    if (!err) err = NameOrFail(pf::NameTopCap(n.domain, s0, n.featureId, n.target));
    if (!err) err = UniteIntoTool(n, &cone, tool);
    DeleteLiving({cone});
    return err;
}

// The counterbore cylinder from the circle over the depth; wall named and
// marked, start cap top cap, floor its own name.
int AddCounterborePart(const HoleNaming& n, const HoleToolSpec& spec, const HoleCircle& start, int* tool) {
    // The sweep runs along the axis, so s0 is the open end and s1 the floor. The floor gets a role
    // of its own because the bottom cap name belongs to the end of the shaft.
    int bore = 0, s0 = 0, s1 = 0, wall = 0;
    if (int err = MakeHoleSweep(start, HoleVecScale(spec.axis, spec.counterboreDepth), 0.0, &bore, &s0, &s1, &wall))
        return err;
    int err = NameOrFail(pf::NameFaceByRole(n.domain, wall, kHoleRoleCounterbore, n.featureId, n.target));
    if (!err) err = MarkCounterboreFace(wall);
    if (!err) err = NameOrFail(pf::NameTopCap(n.domain, s0, n.featureId, n.target));
    if (!err) err = NameOrFail(pf::NameFaceByRole(n.domain, s1, kHoleRoleCounterboreFloor, n.featureId, n.target));
    if (!err) err = UniteIntoTool(n, &bore, tool);
    DeleteLiving({bore});
    return err;
}

// The common exit of the tool builders. After an error the partly built tool is deleted and its
// tag zeroed, so the caller gets either a whole tool or none.
int FinishTool(int err, int* tool) {
    if (err) {
        DeleteLiving({*tool});
        *tool = 0;
        return err;
    }
    pf::DebugCheckBody(*tool, "HoleBody");
    return 0;
}

}  // namespace

// *parts must be 0 or a live body on entry: with 0 the cone becomes the body, otherwise it is
// united into it. After an error the body in *parts is left to the caller, unlike in the tool
// builders.
int MakeCountersinkPart(const HoleNaming& naming, const HoleToolSpec& spec, const HoleCircle& large, double height,
                        int* parts) {
    return AddCountersinkPart(naming, spec, large, height, parts);
}

// Follows the same rule for *parts as MakeCountersinkPart. The circle passed in gives the bore's
// radius and its open end; the depth comes from the spec.
int MakeCounterborePart(const HoleNaming& naming, const HoleToolSpec& spec, const HoleCircle& start, int* parts) {
    return AddCounterborePart(naming, spec, start, parts);
}

// Accepts a sheet or wire body with exactly one edge, whose curve is a circle closed on itself,
// and copies out the circle's frame and radius.
int GetHoleProfileCircle(int wire, HoleCircle* circle, double* diameter) {
    int type = 0;
    if (int err = pf::BodyAskType(wire, &type)) return pf::FeatureErrorFromKernelError(err);
    if (type != GM_BODY_type_sheet && type != GM_BODY_type_wire) return kFeHoleProfileNotCircle;
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(wire, edges)) return pf::FeatureErrorFromKernelError(err);
    if (edges.size() != 1) return kFeHoleProfileNotCircle;
    int curve = 0, cls = 0;
    if (int err = pf::EdgeAskCurve(edges[0], &curve)) return pf::FeatureErrorFromKernelError(err);
    if (int err = pf::AskClass(curve, &cls)) return pf::FeatureErrorFromKernelError(err);
    if (cls != GM_CLASS_circle) return kFeHoleProfileNotCircle;
    std::vector<tagGPosition> ends;
    if (int err = pf::EdgeVertexPoints(edges[0], ends)) return pf::FeatureErrorFromKernelError(err);
    // A circular curve may carry just an arc, so two end points must coincide. An edge that
    // reports fewer than two points has no gap to measure and passes.
    if (ends.size() == 2) {
        const double gap = std::max({std::fabs(ends[0].x - ends[1].x), std::fabs(ends[0].y - ends[1].y),
                                     std::fabs(ends[0].z - ends[1].z)});
        if (gap > pf::SessionPrecision()) return kFeHoleProfileNotCircle;
    }
    GM_CIRCLE_sf_t sf{};
    if (int err = pf::CircleAsk(curve, &sf)) return pf::FeatureErrorFromKernelError(err);
    circle->centre = sf.basis_set.location;
    circle->normal = sf.basis_set.axis;
    circle->reference = sf.basis_set.ref_direction;
    circle->radius = sf.radius;
    // The diameter is optional. It and the circle are already written when the radius test below
    // fails, so the return code must be checked before they are used.
    if (diameter) *diameter = 2.0 * sf.radius;
    return sf.radius < kSmallestRadius ? E_FAIL : 0;
}

// Gives the length of the shaft alone, without the vee. With radius 5, depth 20 and a bottom angle
// of 90 degrees the vee is 5 high, so a straight shaft is 15 long. The result can be zero or
// negative when the vee is higher than the depth, and the callers must test for that.
double ComputeHoleShaftDepth(int extent, int bottomReference, int taperEnd, double radius, double depth,
                             double taperAngle, double bottomAngle) {
    // The depth is already the shaft's length unless a finite hole with a vee is measured to its
    // tip.
    if (extent != kHoleExtentFinite || std::fabs(bottomAngle) < kAngleZero || bottomReference != kBottomToTip) return depth;
    const double half = std::tan(bottomAngle / 2.0);
    // With no taper, or with the radius given at the bottom, the vee's base has the given radius
    // and its height is radius / half.
    if (std::fabs(taperAngle) < kAngleZero || taperEnd == kTaperAtBottom) return depth - radius / half;
    // The shaft narrows by tan(taper) per unit length: the vee under its
    // smaller end must reach the depth with its tip.
    return (depth * half - radius) / (half - std::tan(taperAngle));
}

// Makes a solid from the circle along the sweep vector, whose length is the length of the body. A
// negative taper narrows along the sweep and a positive one widens. Outputs are zeroed at the
// start and again on failure, so a failed call leaves no body behind.
int MakeHoleSweep(const HoleCircle& circle, const GM_vector_t& sweep, double taperAngle, int* body, int* startCap,
                  int* endCap, int* wall) {
    *body = *startCap = *endCap = *wall = 0;
    const double length = HoleVecLength(sweep);
    // Written so that a NaN fails as well; the division below needs a length above zero.
    if (!(length > 0.0) || !std::isfinite(length)) return kFeHoleShaftTooShort;
    const GM_vector_t dir = HoleVecScale(sweep, 1.0 / length);
    int err = 0;
    // An angle within the session precision is made as a cylinder, not as a cone with almost no
    // slope.
    if (std::fabs(taperAngle) > pf::SessionPrecision()) {
        GM_CONE_sf_t cone{};
        cone.basis_set.location = circle.centre;
        // The cone's radius grows along its axis. To narrow along the sweep the axis is turned
        // back and the body spans -length to 0; to widen it points along the sweep and the body
        // spans 0 to length. Either way the body starts at the circle and covers the same stretch,
        // so the axis and the range must be changed together.
        cone.basis_set.axis = taperAngle < 0 ? HoleVecScale(dir, -1.0) : dir;
        cone.basis_set.ref_direction = circle.reference;
        cone.radius = circle.radius;
        cone.sin_half_angle = std::sin(std::fabs(taperAngle));
        cone.cos_half_angle = std::cos(std::fabs(taperAngle));
        err = taperAngle < 0 ? pf::CreateSolidCone(cone, -length, 0.0, body) : pf::CreateSolidCone(cone, 0.0, length, body);
    } else {
        GM_CYL_sf_t cyl{};
        cyl.basis_set.location = circle.centre;
        cyl.basis_set.axis = dir;
        cyl.basis_set.ref_direction = circle.reference;
        cyl.radius = circle.radius;
        err = pf::CreateSolidCylinder(cyl, 0.0, length, body);
    }
    if (err) return pf::FeatureErrorFromKernelError(err);
    PrimitiveFaces faces;
    err = SortPrimitiveFaces(*body, &faces);
    // Two caps are the usual case. With one cap the cone has closed to its tip: the curved face is
    // then given as the end cap and wall stays 0, which is why callers test wall before they name
    // or mark it.
    if (!err && faces.caps.size() == 2) {
        *wall = faces.wall;
        // The start cap is the one in the plane of the given circle; the kernel's order of faces
        // is not relied on.
        const bool firstStarts = CapThrough(faces.caps[0], circle.centre);
        *startCap = firstStarts ? faces.caps[0] : faces.caps[1];
        *endCap = firstStarts ? faces.caps[1] : faces.caps[0];
    } else if (!err && faces.caps.size() == 1) {
        *startCap = faces.caps[0];
        *endCap = faces.wall;
    } else if (!err) {
        err = kFeHoleProfileNotCircle;
    }
    if (err) {
        DeleteLiving({*body});
        *body = *startCap = *endCap = *wall = 0;
        return err;
    }
    pf::DebugCheckBody(*body, "HoleSweep");
    return 0;
}

// Builds a full cone, not a truncated one: its base is the circle and its tip lies along the
// direction. With radius 5 and a full angle of 90 degrees the half angle is 45 and the height 5 /
// tan(45), which is 5.
int MakeHoleFrustum(const HoleCircle& circle, const GM_vector_t& direction, double fullAngle, int* body,
                    int* base, int* cone) {
    *body = *base = *cone = 0;
    const double half = std::fabs(fullAngle / 2.0);
    // The half angle must lie strictly between 0 and 90 degrees; at either limit the height would
    // be infinite or zero. A NaN fails too. The sign of the full angle was dropped above.
    if (!(half > 0.0) || !(half < M_PI / 2.0)) return kFeHoleProfileNotCircle;
    const double height = circle.radius / std::tan(half);
    GM_CONE_sf_t sf{};
    sf.basis_set.location = circle.centre;
    // The axis points back towards the shaft, so the radius falls from the circle's value at 0 to
    // nothing at -height, which is the tip.
    sf.basis_set.axis = HoleVecScale(direction, -1.0);
    sf.basis_set.ref_direction = circle.reference;
    sf.radius = circle.radius;
    sf.sin_half_angle = std::sin(half);
    sf.cos_half_angle = std::cos(half);
    if (int err = pf::CreateSolidCone(sf, -height, 0.0, body)) return pf::FeatureErrorFromKernelError(err);
    PrimitiveFaces faces;
    int err = SortPrimitiveFaces(*body, &faces);
    // A second cap would mean the cone was cut off before its tip, and a cone without a cap would
    // have no base to name.
    if (!err && faces.caps.size() != 1) err = kFeHoleProfileNotCircle;
    if (err) {
        DeleteLiving({*body});
        *body = 0;
        return err;
    }
    *base = faces.caps[0];
    *cone = faces.wall;
    pf::DebugCheckBody(*body, "HoleFrustum");
    return 0;
}

// Builds the shaft, the mirrored half of a symmetric hole and the vee as separate bodies, names
// their faces, then unites them. It is the one tool builder here that uses the taper; the others
// pass 0 for it.
int MakeSimpleHoleTool(const HoleNaming& n, const HoleToolSpec& spec, int* tool) {
    *tool = 0;
    const double s = ComputeHoleShaftDepth(spec.extent, spec.bottomReference, spec.taperEnd, spec.circle.radius,
                                           spec.depth, spec.taper, spec.bottomAngle);
    if (!(s > kShortestShaft)) return kFeHoleShaftTooShort;
    HoleCircle start = spec.circle;
    GM_vector_t axis = spec.axis;
    double taper = spec.taper;
    // The circle's radius then belongs to the bottom. The sweep starts there and runs back to the
    // profile, so the axis and the sign of the taper are both turned over.
    const bool fromBottom = taper != 0.0 && spec.taperEnd == kTaperAtBottom;
    if (fromBottom) {
        start = CircleAlong(spec.circle, axis, s, spec.circle.radius);
        axis = HoleVecScale(axis, -1.0);
        taper = -taper;
    }
    // A tapered shaft that closes before its far end (or, symmetric, before
    // its back end) is no hole of its depth.
    if (spec.taper != 0.0) {
        // The change of radius over the shaft. With radius 5, length 20 and a taper whose tangent
        // is 0.3 it is 6; narrowing from the profile would give a far radius of -1, so the hole is
        // refused before the kernel is asked for a body.
        const double fall = s * std::tan(spec.taper);
        const double farRadius = fromBottom ? spec.circle.radius + fall : spec.circle.radius - fall;
        const double backRadius = spec.symmetric ? spec.circle.radius + fall : spec.circle.radius;
        if (!(farRadius > kSmallestRadius) || !(backRadius > kSmallestRadius)) return kFeHoleShaftTooShort;
    }
    int s0 = 0, s1 = 0, wall = 0, second = 0, vee = 0;
    // The sign changes because a positive taper in the spec narrows the shaft with depth, while a
    // positive angle widens the sweep.
    int err = MakeHoleSweep(start, HoleVecScale(axis, s), -taper, tool, &s0, &s1, &wall);
    // A plain return is enough: the sweep has zeroed the tool and no other piece exists yet.
    if (err) return err;
    if (wall) {
        err = NameOrFail(pf::NameFaceByRole(n.domain, wall, kHoleRoleWall, n.featureId, n.target));
        if (!err) err = MarkHoleWallFace(wall);
    }
    // A sweep that began at the bottom has its caps the other way round.
    int top = fromBottom ? s1 : s0, bottom = fromBottom ? s0 : s1;
    // The second half starts from the same circle in the opposite direction with the opposite
    // taper, so the wall's slope carries on through the circle. The top cap is then the end of
    // this half, and the caps where the halves meet get no top cap name.
    if (!err && spec.symmetric) {
        int t0 = 0, t1 = 0, wall2 = 0;
        err = MakeHoleSweep(start, HoleVecScale(axis, -s), taper, &second, &t0, &t1, &wall2);
        if (!err && wall2) {
            err = NameOrFail(pf::NameFaceByRole(n.domain, wall2, kHoleRoleWall, n.featureId, n.target));
            if (!err) err = MarkHoleWallFace(wall2);
        }
        top = t1;
    }
    if (!err) err = NameOrFail(pf::NameTopCap(n.domain, top, n.featureId, n.target));
    if (!err) err = NameOrFail(pf::NameBottomCap(n.domain, bottom, n.featureId, n.target));
    if (!err && std::fabs(spec.bottomAngle) > pf::SessionPrecision()) {
        // The vee hangs under the shaft's far end, whatever its radius there.
        const double endRadius = fromBottom ? spec.circle.radius : spec.circle.radius - s * std::tan(spec.taper);
        if (!(endRadius > kSmallestRadius)) err = kFeHoleShaftTooShort;
        // Uses the spec's own axis, not the local one, which may have been turned back towards the
        // profile.
        if (!err)
            err = MakeVeeBottom(n, CircleAlong(spec.circle, spec.axis, s, endRadius), spec.axis, spec.bottomAngle, &vee);
    }
    // The union comes after the naming and marking, which work on the face tags of the separate
    // pieces.
    if (!err) err = UniteIntoTool(n, &second, tool);
    if (!err) err = UniteIntoTool(n, &vee, tool);
    DeleteLiving({second, vee});
    return FinishTool(err, tool);
}

// The cone takes up the first part of the depth and the shaft the rest. With a flat bottom, depth
// 20 and cone height 3, the shaft starts at 3 and is 17 long.
int MakeCountersinkHoleTool(const HoleNaming& n, const HoleToolSpec& spec, int* tool) {
    *tool = 0;
    const double s = ComputeHoleShaftDepth(spec.extent, spec.bottomReference, spec.taperEnd, spec.circle.radius,
                                           spec.depth, 0.0, spec.bottomAngle) -
                     spec.coneHeight;
    if (!(s > kShortestShaft)) return kFeHoleShaftTooShort;
    // Moved by a distance of 0: the same centre, with the cone's large radius.
    const HoleCircle large = CircleAlong(spec.circle, spec.axis, 0.0, spec.coneDiameter / 2.0);
    int err = AddCountersinkPart(n, spec, large, spec.coneHeight, tool);
    if (!err)
        err = AddShaftAndVee(n, spec, CircleAlong(spec.circle, spec.axis, spec.coneHeight, spec.circle.radius), s, tool);
    return FinishTool(err, tool);
}

// The two references place the bore differently. With a full depth of 20 and a counterbore depth
// of 5, the first has the bore from 0 to 5 and a shaft of 15 starting at 5; the second has the
// bore from -5 to 0, its floor in the profile plane, and a shaft of 20 starting at 0.
int MakeCounterboreHoleTool(const HoleNaming& n, const HoleToolSpec& spec, int* tool) {
    *tool = 0;
    const double full = ComputeHoleShaftDepth(spec.extent, spec.bottomReference, spec.taperEnd, spec.circle.radius,
                                              spec.depth, 0.0, spec.bottomAngle);
    double s = 0.0, boreStart = 0.0, shaftStart = 0.0;
    if (spec.counterboreReference == kCounterboreInDepth) {
        s = full - spec.counterboreDepth;
        shaftStart = spec.counterboreDepth;
    } else if (spec.counterboreReference == kCounterboreFloorAtProfile) {
        s = full;
        boreStart = -spec.counterboreDepth;
    } else {
        return kFeHoleShaftTooShort;
    }
    if (!(s > kShortestShaft)) return kFeHoleShaftTooShort;
    int err = AddCounterborePart(n, spec, CircleAlong(spec.circle, spec.axis, boreStart, spec.counterboreDiameter / 2.0), tool);
    if (!err) err = AddShaftAndVee(n, spec, CircleAlong(spec.circle, spec.axis, shaftStart, spec.circle.radius), s, tool);
    return FinishTool(err, tool);
}

// Bore, cone and shaft follow one another along the axis. For depth 30, a flat bottom, bore depth
// 5 and cone height 3, a counterbore counted in the depth gives the cone from 5 to 8 and the shaft
// from 8 to 30; with its floor at the profile the cone runs from 0 to 3 and the shaft from 3 to
// 30.
int MakeCounterdrillHoleTool(const HoleNaming& n, const HoleToolSpec& spec, int* tool) {
    *tool = 0;
    double s = ComputeHoleShaftDepth(spec.extent, spec.bottomReference, spec.taperEnd, spec.circle.radius, spec.depth,
                                     0.0, spec.bottomAngle);
    double boreStart = 0.0, floor = 0.0;
    if (spec.counterboreReference == kCounterboreInDepth) {
        s -= spec.counterboreDepth;
        floor = spec.counterboreDepth;
    } else if (spec.counterboreReference == kCounterboreFloorAtProfile) {
        boreStart = -spec.counterboreDepth;
    } else {
        return kFeHoleShaftTooShort;
    }
    // The cone comes off the shaft in both cases, since it always lies below the bore's floor.
    s -= spec.coneHeight;
    if (!(s > kShortestShaft)) return kFeHoleShaftTooShort;
    const double boreRadius = spec.counterboreDiameter / 2.0;
    int err = AddCounterborePart(n, spec, CircleAlong(spec.circle, spec.axis, boreStart, boreRadius), tool);
    // The cone's large end takes the bore's radius, so the spec's cone diameter plays no part
    // here.
    if (!err) err = AddCountersinkPart(n, spec, CircleAlong(spec.circle, spec.axis, floor, boreRadius), spec.coneHeight, tool);
    if (!err)
        err = AddShaftAndVee(n, spec, CircleAlong(spec.circle, spec.axis, floor + spec.coneHeight, spec.circle.radius), s,
                             tool);
    return FinishTool(err, tool);
}

// Marking twice does no harm: an attribute of this type already on the entity is reused, and a
// failed lookup is treated as finding none. The attribute's tag is handed back only if the caller
// passes a pointer. A zero attdef is an error.
int MarkEntityWithAttribute(int entity, int attdef, int* attribute) {
    if (!attdef) return pf::FeatureErrorFromKernelError(GM_ERR_general);
    int found = 0;
    if (pf::EntityFirstAttrib(entity, attdef, &found) != GM_ERR_OK || !found) {
        if (int err = pf::MarkEntity(entity, attdef, &found)) return pf::FeatureErrorFromKernelError(err);
    }
    if (attribute) *attribute = found;
    return 0;
}
// This marker and the three below differ just in the mark index. CollectHoleFaceLists uses the
// same index to place the faces in its lists, so the two must stay in step.
int MarkHoleWallFace(int face, int* attribute) {
    return MarkEntityWithAttribute(face, pf::HoleMarkAttdef(kHoleMarkWall), attribute);
}
int MarkCounterboreFace(int face, int* attribute) {
    return MarkEntityWithAttribute(face, pf::HoleMarkAttdef(kHoleMarkCounterbore), attribute);
}
int MarkCountersinkFace(int face, int* attribute) {
    return MarkEntityWithAttribute(face, pf::HoleMarkAttdef(kHoleMarkCountersink), attribute);
}
// The cone of a vee bears the bottom cap name, as the end of a flat shaft does; this mark tells
// the two apart.
int MarkBottomConeFace(int face, int* attribute) {
    return MarkEntityWithAttribute(face, pf::HoleMarkAttdef(kHoleMarkBottomCone), attribute);
}

// Returns kernel codes unconverted, unlike the builders above. The list is emptied first and again
// when an owner cannot be read, so a failure never leaves a partial list.
int CollectAttributeOwners(int body, int attdef, std::vector<int>* owners) {
    if (!owners) return kKernelNoAttribute;
    owners->clear();
    std::vector<int> attribs;
    if (int err = pf::PartAskAllAttribs(body, attdef, attribs)) return err;
    for (int a : attribs) {
        int owner = 0;
        if (int err = pf::AttribAskOwner(a, &owner)) {
            owners->clear();
            return err;
        }
        // An entity carrying several attributes of the type is listed once, in the order first
        // met.
        if (std::find(owners->begin(), owners->end(), owner) == owners->end()) owners->push_back(owner);
    }
    return 0;
}

// The array must have kHoleMarkCount entries, indexed by mark. Old contents are replaced; after an
// error the lists before the failing one stay filled.
int CollectHoleFaceLists(int body, std::vector<int> lists[kHoleMarkCount]) {
    for (int m = 0; m < kHoleMarkCount; ++m)
        if (int err = CollectAttributeOwners(body, pf::HoleMarkAttdef(m), &lists[m])) return err;
    return 0;
}

// The owners of a mark are gathered before any is deleted, so the deletion does not disturb the
// walk. A failure midway leaves the marks removed so far removed.
int DeleteHoleFaceMarks(int body) {
    for (int m = 0; m < kHoleMarkCount; ++m) {
        std::vector<int> owners;
        const int attdef = pf::HoleMarkAttdef(m);
        if (int err = CollectAttributeOwners(body, attdef, &owners)) return err;
        for (int owner : owners)
            if (int err = pf::DeleteAttribs(owner, attdef)) return err;
    }
    return 0;
}

// Finds the ends of the cylinder nearest to and farthest from its own location point, then
// compares their distances from the given origin. A face that is not a cylinder is no error: the
// flag stays 1 and the reference is left untouched.
int LocateThreadReferenceEnd(tagGVector* reference, int face, const tagGPosition& origin, int* endFlag, int version) {
    *endFlag = 1;
    int surface = 0;
    if (pf::FaceAskSurface(face, &surface) != 0 || !pf::IsOfClass(surface, GM_CLASS_cyl)) return 0;
    GM_CYL_sf_t cyl{};
    if (pf::CylAskRecord(surface, &cyl) != GM_ERR_OK) return 0;
    const GM_vector_t& l = cyl.basis_set.location;
    *reference = tagGVector{cyl.basis_set.ref_direction.coord[0], cyl.basis_set.ref_direction.coord[1],
                            cyl.basis_set.ref_direction.coord[2]};
    std::vector<int> edges;
    if (int err = pf::FaceAskEdges(face, edges)) return err;
    if (edges.empty()) return kKernelNoAttribute;
    auto distance = [](const tagGPosition& p, const GM_vector_t& q) {
        return std::sqrt((p.x - q.coord[0]) * (p.x - q.coord[0]) + (p.y - q.coord[1]) * (p.y - q.coord[1]) +
                         (p.z - q.coord[2]) * (p.z - q.coord[2]));
    };
    tagGPosition nearP{}, farP{};
    bool haveNear = false, haveFar = false;
    for (int e : edges) {
        std::vector<tagGPosition> ends;
        if (int err = pf::EdgeVertexPoints(e, ends)) return err;
        // A closed edge without vertices offers no point. If this holds for each edge, both points
        // stay at zero and the flag comes out 0.
        if (ends.empty()) continue;
        const tagGPosition p = ends[0];
        // From version 7 on the nearest and farthest points are tracked independently, and the
        // first point sets both.
        if (version >= 7) {
            if (!haveNear || distance(p, l) < distance(nearP, l)) nearP = p, haveNear = true;
            if (!haveFar || distance(p, l) > distance(farP, l)) farP = p, haveFar = true;
            continue;
        }
        // The older tracking, kept for the parts it made.
        if (!haveNear || distance(p, l) < distance(nearP, l)) {
            // On the first point the far point is set to the coordinate origin, not to that point,
            // and it changes only when a candidate lies farther from the cylinder's location. This
            // path can thus give a different flag from the one above for the same face, so the two
            // must not be merged.
            if (!haveFar || distance(farP, l) < distance(nearP, l)) {
                farP = haveNear ? nearP : tagGPosition{0, 0, 0};
                haveFar = true;
            }
            nearP = p;
            haveNear = true;
        } else if (!haveFar || distance(farP, l) < distance(p, l)) {
            farP = p;
            haveFar = true;
        }
    }
    // The distances here are from the origin passed in, not from the cylinder's location. With the
    // near point 2 away and the far point 12 away the flag is 1; equal distances give 0.
    auto fromOrigin = [&origin](const tagGPosition& p) {
        return std::sqrt((p.x - origin.x) * (p.x - origin.x) + (p.y - origin.y) * (p.y - origin.y) +
                         (p.z - origin.z) * (p.z - origin.z));
    };
    *endFlag = fromOrigin(farP) > fromOrigin(nearP) ? 1 : 0;
    return 0;
}

}  // namespace tb::hole
