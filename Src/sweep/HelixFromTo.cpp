// From-to limits of helical features: the limit objects are classified, the
// helix is built over the whole axis and trimmed by sheets of the limits,
// whose faces carry the cap names onto the faces they leave on the helix.
#include <cmath>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "sweep/Helix.h"

namespace tb::helix {
namespace {

// Cuts a finished helix body back to the stretch between two limits, each a plane or a face. A
// limit object is first sorted into a kind with a plane record or a face tag, and the pair of
// kinds then selects one trim routine. The trims turn limits into sheets, derive a direction from
// one limit towards the other, name the sheet faces and subtract the sheets one after the other.
// Naming comes before cutting because the helix can only take over names that the sheet already
// has. A cut that leaves more than one solid ends the trim with an error.
const char* const kSource = "Qxhelprt";
// Compared with dot and cross products of unit vectors, so it acts as the sine or cosine below
// which two directions count as parallel or perpendicular.
constexpr double kTiny = 1e-11;
constexpr int kFeLimitUnusable = 26;
// Reported only when a reference plane was recognised but its record could not be read; every
// other unusable limit gets kFeLimitUnusable.
constexpr int kFeLimitPlane = 30;

struct V {
    double x, y, z;
};
V Of(const tagGPosition& p) { return V{p.x, p.y, p.z}; }
V Of(const tagGUnitVector& p) { return V{p.x, p.y, p.z}; }
V Sub(V a, V b) { return V{a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector gives a zero vector instead of a division by zero, so callers see a dot product of
// 0 with any direction.
V Unit(V a) {
    const double n = std::sqrt(Dot(a, a));
    return n > 0.0 ? V{a.x / n, a.y / n, a.z / n} : V{0, 0, 0};
}
V Neg(V a) { return V{-a.x, -a.y, -a.z}; }
// Whether two points of the limits lie within the session tolerance: the
// limits then bound no length of the helix.
bool NoLengthBetween(V a, V b) {
    const V d = Sub(a, b);
    // Written as a negated "greater than" so that a NaN distance also counts as no length.
    return !(std::sqrt(Dot(d, d)) > McGetDistanceTolerance());
}

// Picks the side of a sheet that v points to, seen from the sheet's normal n. With n = +z and v =
// +z the product is 1 and the front stays; with v = -z, or v lying in the sheet, the back stays.
int SideToken(V n, V v) { return Dot(n, v) > kTiny ? GM_boolean_keep_front : GM_boolean_keep_back; }

// A point of a face and its oriented normal there (planar faces through the
// part services, any other face at a point inside it).
int FacePointAndNormal(int face, V* point, V* normal) {
    tagGPosition p{};
    tagGUnitVector n{};
    // A success here ends the search; any error falls through to the midpoint route rather than
    // being returned.
    if (pf::AskFacePointAndNormal(face, &p, &n) == GM_ERR_OK) {
        *point = Of(p);
        *normal = Of(n);
        return GM_ERR_OK;
    }
    double mid[3];
    if (int err = pf::FaceMidPoint(face, mid)) return err;
    ::JMGetFaceNormal(&n, face, mid);
    *point = V{mid[0], mid[1], mid[2]};
    *normal = Of(n);
    // A usable normal has length 1 and a squared length of 1. The zero vector set above stays when
    // no normal was delivered, and 0.5 separates the two cases without depending on rounding.
    return Dot(*normal, *normal) > 0.5 ? static_cast<int>(GM_ERR_OK) : static_cast<int>(kHelixGeneric);
}

// Sheets made for a trim; those not consumed are deleted.
struct Sheets {
    std::vector<int> held;
    // Runs on every return path of a trim. A boolean may already have consumed its tool sheet,
    // which is why only tags still alive are deleted.
    ~Sheets() {
        for (int s : held) pf::DeleteIfAlive(s);
    }
    // Call it right after a sheet is made, before the next step that can return early, or that
    // sheet outlives a failed trim.
    int Keep(int s) {
        held.push_back(s);
        return s;
    }
};

// Subtracts a sheet from the helix, keeping the side the token names. A
// boolean that splits the helix is no trim: status 3, the pieces deleted.
int SubtractSheet(int* helix, int sheet, int side) {
    // Pieces come out as bodies of their own, so that a split shows.
    GM_boolean_o10_t o = pf::BodyBooleanOptions(GM_boolean_subtract, side, true, true, true);
    std::vector<int> results;
    int tool = sheet;
    const int err = pf::BodyBoolean(*helix, 1, &tool, o, results);
    // GM_ERR_bool_accepted still counts as a finished cut and goes on to the split checks below.
    if (err && err != GM_ERR_bool_accepted) return err;
    if (results.size() > 1) {
        // The tag in *helix is spared, since the caller still holds it.
        for (int b : results)
            if (b != *helix) pf::DeleteIfAlive(b);
        return kHelixGeneric;
    }
    // Pieces left as lumps of one body split it just as well.
    std::vector<int> regions;
    if (int rerr = pf::BodyAskRegions(*helix, regions)) return rerr;
    // Only solid regions count, so an enclosed void does not look like a second piece. A region
    // whose state cannot be asked is not counted either.
    int solids = 0;
    for (int r : regions) {
        bool solid = false;
        if (pf::RegionIsSolid(r, &solid) == GM_ERR_OK && solid) ++solids;
    }
    if (solids > 1) return kHelixGeneric;
    return 0;
}

// Where a plane meets the axis (either way along it); parallel when it
// never does.
int AxisHit(const tagGPosition& axisStart, const tagGPosition& axisEnd, const tagGPosition& origin,
            const tagGUnitVector& normal, tagGPosition* hit, bool* parallel) {
    *parallel = false;
    // An axis whose ends coincide gives a zero direction, which the test below reports as parallel
    // to any plane.
    const V d = Unit(Sub(Of(axisEnd), Of(axisStart)));
    const tagGUnitVector du{d.x, d.y, d.z}, dn{-d.x, -d.y, -d.z};
    if (IntersectLineWithPlane(axisStart, du, origin, normal, hit)) return 0;
    if (IntersectLineWithPlane(axisStart, dn, origin, normal, hit)) return 0;
    // For unit vectors this product is the cosine between normal and axis, so near 0 the axis runs
    // along the plane. The result is then success with *hit unwritten, and callers must look at
    // *parallel before using the point.
    if (std::fabs(Dot(Of(normal), d)) <= kTiny) {
        *parallel = true;
        return 0;
    }
    return kHelixGeneric;
}

// The result of the query is not passed on; a failure shows as face 0.
int FirstFace(int body) {
    int face = 0;
    pf::BodyAskFirstFace(body, &face);
    return face;
}

// The sheet a limit face stands for: a copy of its sheet body, or the sheet
// of the face alone.
int LimitSheet(int face, bool wholeSheetBody, int* sheet) {
    *sheet = 0;
    // The whole body is copied so that a limit made of several faces cuts as one, and so that the
    // user's own sheet is not consumed by the boolean.
    if (wholeSheetBody) {
        int body = 0, type = 0;
        if (int err = pf::FaceAskBody(face, &body)) return err;
        if (int err = pf::BodyAskType(body, &type)) return err;
        // A face of a solid or other body type falls through to the single-face sheet, even when
        // the whole body was asked for.
        if (type == GM_BODY_type_sheet) return pf::Copy(body, sheet);
    }
    return pf::KernelFaceMakeSheetBody({face}, sheet);
}

// Gives every face of the sheet the same cap role and stops at the first one that cannot be named.
int NameFaces(IUnknown* domain, int featureId, int namingBody, int sheet, bool top) {
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(sheet, faces)) return err;
    for (int f : faces) {
        const HRESULT hr = top ? pf::NameTopCap(domain, f, featureId, namingBody)
                               : pf::NameBottomCap(domain, f, featureId, namingBody);
        if (FAILED(hr)) return kHelixGeneric;
    }
    return 0;
}

}  // namespace

// Treats the line as endless both ways, so the hit may lie behind point. *out is written only when
// the result is true.
bool IntersectLineWithPlane(const tagGPosition& point, const tagGUnitVector& direction, const tagGPosition& planePoint,
                            const tagGUnitVector& normal, tagGPosition* out) {
    const double s = Dot(Of(direction), Of(normal));
    if (std::fabs(s) < kTiny) return false;
    // Distance to the plane along its normal, divided by the share of the direction that runs
    // along that normal. From z = 0 along +z to a plane at z = 5 with normal +z, s = 1 and t = 5.
    const double t = Dot(Sub(Of(planePoint), Of(point)), Of(normal)) / s;
    *out = tagGPosition{point.x + t * direction.x, point.y + t * direction.y, point.z + t * direction.z};
    return true;
}

// Makes a sheet in the given plane large enough to cover the box. The normal has to be a unit
// vector, because the length tests below read cross products as sines.
int MakeLimitPlaneSheet(const tagGPosition* origin, const tagGUnitVector* normal, const GM_box_t& box, int* sheet) {
    const V n = Of(*normal);
    auto cross = [](V a, V b) { return V{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
    // The record needs an x direction lying in the plane. For a normal of +z, y cross z gives +x.
    V x = cross(V{0, 1, 0}, n);
    // A length under 0.5 means the normal is within 30 degrees of the y axis, where the product
    // grows unreliable. The diagonal in xy is then at least 15 degrees away; a normal of +y gives
    // +z after scaling.
    if (std::sqrt(Dot(x, x)) < 0.5) x = cross(Unit(V{1, 1, 0}), n);
    if (std::sqrt(Dot(x, x)) < kTiny) return kHelixGeneric;
    x = Unit(x);
    HostPlaneRecord plane{};
    plane.origin[0] = origin->x, plane.origin[1] = origin->y, plane.origin[2] = origin->z;
    plane.normal[0] = n.x, plane.normal[1] = n.y, plane.normal[2] = n.z;
    plane.xDirection[0] = x.x, plane.xDirection[1] = x.y, plane.xDirection[2] = x.z;
    return pf::MakeSheetCoveringBox(&plane, box, sheet);
}

// Tries the interfaces in a fixed order: reference plane, topology proxy, construction body. The
// first one answered decides, and its failure is not retried with the next. *kind is meaningful
// only on S_OK, and *plane is filled only for kLimitPlane.
HRESULT JMGetRequiredInfoForFromTo(int target, IUnknown* limit, int* kind, int* face, HostPlaneRecord* plane,
                                   int* featureError) {
    *face = 0;
    if (!limit) {
        *featureError = kFeLimitUnusable;
        return E_FAIL;
    }
    if (ComPtr<IJRefPlane> ref = ComQuery<IJRefPlane>(limit)) {
        *kind = kLimitPlane;
        if (FAILED(pf::ReadRefPlane(ref.Get(), plane))) {
            *featureError = kFeLimitPlane;
            return E_FAIL;
        }
        return S_OK;
    }
    if (ComPtr<IJTopoProxy> proxy = ComQuery<IJTopoProxy>(limit)) {
        std::vector<int> entities;
        if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities)) || entities.empty()) {
            *featureError = kFeLimitUnusable;
            return E_FAIL;
        }
        int cls = 0;
        pf::AskClass(entities.front(), &cls);
        // Only the first selected entity is looked at. Its face is a target face when its owning
        // body is the target; with target 0 it is classed as belonging to another body.
        if (cls == GM_CLASS_face) {
            *face = entities.front();
            *kind = pf::GetOwningBody(*face) == target && target ? kLimitTargetFace : kLimitOtherBodyFace;
            return S_OK;
        }
        std::vector<int> faces;
        // A selected body serves as a limit only when it has exactly one face, since otherwise it
        // would be unclear which face is meant.
        if (cls == GM_CLASS_body && pf::AskTopolOfClass(entities.front(), GM_CLASS_face, faces) == GM_ERR_OK &&
            faces.size() == 1) {
            *face = faces.front();
            *kind = kLimitOtherBodyFace;
            return S_OK;
        }
        *featureError = kFeLimitUnusable;
        return E_FAIL;
    }
    if (!ComQuery<IJConstructionBody>(limit)) {
        *featureError = kFeLimitUnusable;
        return E_FAIL;
    }
    ComPtr<IJBodyOwner> owner = ComQuery<IJBodyOwner>(limit);
    if (!owner) {
        // This is an internal error rather than bad user input, so it goes to the error report and
        // *featureError is left alone.
        pf::ReportError(E_POINTER, "the construction body answers no body owner", kSource, __LINE__,
                        "JMGetRequiredInfoForFromTo");
        return E_POINTER;
    }
    std::vector<int> bodies, faces;
    if (HRESULT hr = pf::AskOwnerBodies(owner.Get(), HostBodiesOwn, bodies); FAILED(hr)) {
        if (hr == pf::kForeignInput) {
            *featureError = kFeLimitUnusable;  // a body of another part bounds nothing here
            return E_FAIL;
        }
        pf::ReportError(hr, "the construction body's bodies", kSource, __LINE__, "JMGetRequiredInfoForFromTo");
        return hr;
    }
    // Same rule as for a selected body: the first body has to have exactly one face.
    if (bodies.empty() || pf::AskTopolOfClass(bodies.front(), GM_CLASS_face, faces) != GM_ERR_OK ||
        faces.size() != 1) {
        *featureError = kFeLimitUnusable;
        return E_FAIL;
    }
    *face = faces.front();
    *kind = kLimitOtherBodyFace;
    return S_OK;
}

// A self-intersecting helix still returns the creation status, which can be 0; only *featureError
// then tells of it.
int JMBuildHelixToolBody(HelixToolParameters p) {
    int selfIntersects = 0;
    const int status =
        JMCreateHelixBody(p.domain, p.featureId, p.version, p.namingBody, p.profile, &p.axisStart, &p.axisEnd, p.pitch,
                          p.pitchIncrement, &p.radialDirection, p.unused, p.taper, p.rightHanded, p.outBody,
                          &selfIntersects, p.accuracy);
    // Nothing is written on a clean build, so the caller has to clear *featureError beforehand.
    if (p.featureError) {
        if (status) *p.featureError = pf::FeatureErrorFromKernelError(status);
        else if (selfIntersects) *p.featureError = kFeHelixSelfIntersects;
    }
    return status;
}

namespace {

// Trims between two plane limits.
int TrimBetweenPlanes(const HelixToolParameters& p, int* helix, const HostPlaneRecord& from,
                      const HostPlaneRecord& to, const tagGPosition* foot) {
    if (!*helix) return kHelixGeneric;
    GM_box_t box{};
    // The box is taken from the uncut helix, so both sheets reach across the whole body.
    if (int err = pf::BodyFindBox(*helix, &box)) return err;
    Sheets sheets;
    const tagGPosition fo{from.origin[0], from.origin[1], from.origin[2]}, to_{to.origin[0], to.origin[1], to.origin[2]};
    const tagGUnitVector fn{from.normal[0], from.normal[1], from.normal[2]}, tn{to.normal[0], to.normal[1], to.normal[2]};
    int fromSheet = 0, toSheet = 0;
    if (int err = MakeLimitPlaneSheet(&fo, &fn, box, &fromSheet)) return err;
    sheets.Keep(fromSheet);
    if (int err = MakeLimitPlaneSheet(&to_, &tn, box, &toSheet)) return err;
    sheets.Keep(toSheet);
    tagGPosition hFrom{}, hTo{};
    bool fromParallel = false, toParallel = false;
    if (int err = AxisHit(p.axisStart, p.axisEnd, fo, fn, &hFrom, &fromParallel)) return err;
    if (int err = AxisHit(p.axisStart, p.axisEnd, to_, tn, &hTo, &toParallel)) return err;
    // the way from the first limit to the second (the axis' foot stands in
    // for a limit along the axis)
    V head = Of(hTo), tail = Of(hFrom);
    if (fromParallel) {
        tail = Of(*foot);
    } else if (toParallel) {
        head = Of(hFrom);
        tail = Of(*foot);
    }
    // Two planes meeting the axis at the same point give no direction to tell inside from outside.
    // With both planes along the axis nothing is cut, so the test is skipped.
    if (!(fromParallel && toParallel) && NoLengthBetween(head, tail)) return kHelixGeneric;
    const V v = Unit(Sub(head, tail));

    tagGUnitVector n{};
    const int fromFace = FirstFace(fromSheet), toFace = FirstFace(toSheet);
    ::JMGetFaceNormal(&n, fromFace, &fo);
    if (FAILED(pf::NameTopCap(p.domain, fromFace, p.featureId, p.namingBody))) return kHelixGeneric;
    // The first sheet's normal is turned against v and the second's along v, which puts the wanted
    // stretch behind both. With limits at z = 0 and z = 10 and v = +z the normals become -z and
    // +z, and keeping the back twice leaves 0 to 10.
    if (Dot(Of(n), v) > kTiny) pf::BodyReverseOrientation(fromSheet);
    ::JMGetFaceNormal(&n, toFace, &to_);
    if (FAILED(pf::NameBottomCap(p.domain, toFace, p.featureId, p.namingBody))) return kHelixGeneric;
    if (Dot(Of(n), v) < -kTiny) pf::BodyReverseOrientation(toSheet);
    // A plane along the axis does not cross it and makes no cut; its sheet goes with the guard.
    if (!fromParallel)
        if (int err = SubtractSheet(helix, fromSheet, GM_boolean_keep_back)) return err;
    if (!toParallel)
        if (int err = SubtractSheet(helix, toSheet, GM_boolean_keep_back)) return err;
    return 0;
}

// Trims between a plane (always the first limit) and a face.
int TrimByPlaneAndFace(const HelixToolParameters& p, int* helix, const HostPlaneRecord& plane, int face,
                       bool wholeSheetBody, const tagGPosition* foot) {
    if (!*helix) return kHelixGeneric;
    GM_box_t box{};
    if (int err = pf::BodyFindBox(*helix, &box)) return err;
    Sheets sheets;
    const tagGPosition o{plane.origin[0], plane.origin[1], plane.origin[2]};
    const tagGUnitVector pn{plane.normal[0], plane.normal[1], plane.normal[2]};
    int planeSheet = 0, faceSheet = 0;
    if (int err = MakeLimitPlaneSheet(&o, &pn, box, &planeSheet)) return err;
    sheets.Keep(planeSheet);
    tagGPosition h{};
    bool parallel = false;
    if (int err = AxisHit(p.axisStart, p.axisEnd, o, pn, &h, &parallel)) return err;
    if (int err = LimitSheet(face, wholeSheetBody, &faceSheet)) return err;
    sheets.Keep(faceSheet);
    V q{}, nF{};
    if (int err = FacePointAndNormal(FirstFace(faceSheet), &q, &nF)) return err;
    // The distance runs from the plane's hit on the axis, or from the foot point when the plane
    // lies along the axis, to a point of the face.
    if (NoLengthBetween(q, parallel ? Of(*foot) : Of(h))) return kHelixGeneric;
    const V v = Unit(Sub(q, parallel ? Of(*foot) : Of(h)));
    tagGUnitVector nP{};
    const int planeFace = FirstFace(planeSheet);
    ::JMGetFaceNormal(&nP, planeFace, &o);
    if (FAILED(pf::NameTopCap(p.domain, planeFace, p.featureId, p.namingBody))) return kHelixGeneric;
    if (!parallel)
        if (int err = SubtractSheet(helix, planeSheet, SideToken(Of(nP), v))) return err;
    if (!wholeSheetBody || p.domain)
        if (int err = NameFaces(p.domain, p.featureId, p.namingBody, faceSheet, false)) return err;
    // Looks back from the face towards the plane, so the face cut keeps the side the plane is on.
    // With the plane at z = 0, the face at z = 10 and a face normal of +z, the product is -1 and
    // the back stays.
    const V w = Unit(Sub(Of(o), q));
    return SubtractSheet(helix, faceSheet, SideToken(nF, w));
}

// Trims between two sheets: the first names the top caps, the second the
// bottom caps.
int TrimBetweenSheets(const HelixToolParameters& p, int* helix, int a, int b) {
    if (!*helix) return kHelixGeneric;
    V qA{}, nA{}, qB{}, nB{};
    if (int err = FacePointAndNormal(FirstFace(a), &qA, &nA)) return err;
    if (int err = FacePointAndNormal(FirstFace(b), &qB, &nB)) return err;
    if (p.domain) {
        if (int err = NameFaces(p.domain, p.featureId, p.namingBody, a, true)) return err;
        if (int err = NameFaces(p.domain, p.featureId, p.namingBody, b, false)) return err;
    }
    // Checked before the first cut, so the helix is still whole when this error is returned.
    if (NoLengthBetween(qB, qA)) return kHelixGeneric;
    const V v = Unit(Sub(qB, qA));
    // Each cut keeps the side facing the other sheet. For sheets at z = 2 and z = 8 with both
    // normals +z, the first keeps its front and the second, tested against -v, its back, leaving 2
    // to 8.
    if (int err = SubtractSheet(helix, a, SideToken(nA, v))) return err;
    return SubtractSheet(helix, b, SideToken(nB, Neg(v)));
}

// The order of the arguments fixes the cap names: from becomes the top cap and to the bottom cap.
int TrimBetweenFaces(const HelixToolParameters& p, int* helix, int from, bool fromWhole, int to, bool toWhole) {
    if (!*helix) return kHelixGeneric;
    Sheets sheets;
    int a = 0, b = 0;
    if (int err = LimitSheet(from, fromWhole, &a)) return err;
    sheets.Keep(a);
    if (int err = LimitSheet(to, toWhole, &b)) return err;
    sheets.Keep(b);
    return TrimBetweenSheets(p, helix, a, b);
}

}  // namespace

// A failed build returns at once. A failed trim leaves *p.outBody as it is, so its disposal stays
// with the caller.
int JMCreateHelixFromToBody(const HelixToolParameters& p, const HelixFromToLimits* limits,
                            const tagGPosition* footPoint) {
    if (int status = JMBuildHelixToolBody(p)) return status;
    int* helix = p.outBody;
    const int fk = limits->fromKind, tk = limits->toKind;
    // The limit pointers are untyped; the kind alone says whether one points to a plane record or
    // to a face tag, so kind and pointer have to be set together.
    auto planeOf = [](const void* l) { return static_cast<const HostPlaneRecord*>(l); };
    auto faceOf = [](const void* l) { return l ? *static_cast<const int*>(l) : 0; };
    int status = 0;
    if (fk == kLimitPlane && tk == kLimitPlane) {
        if (!limits->fromLimit || !limits->toLimit) status = kHelixGeneric;
        else status = TrimBetweenPlanes(p, helix, *planeOf(limits->fromLimit), *planeOf(limits->toLimit), footPoint);
    } else if ((fk == kLimitPlane) != (tk == kLimitPlane) &&
               (fk == kLimitTargetFace || tk == kLimitTargetFace || fk == kLimitOtherBodyFace ||
                tk == kLimitOtherBodyFace)) {
        // The plane is passed first whichever end it limits, so in a mixed pair it names the top
        // cap even as the "to" limit.
        const bool fromPlane = fk == kLimitPlane;
        const void* plane = fromPlane ? limits->fromLimit : limits->toLimit;
        const int face = faceOf(fromPlane ? limits->toLimit : limits->fromLimit);
        const int faceKind = fromPlane ? tk : fk;
        if (!plane) status = kHelixGeneric;
        else status = TrimByPlaneAndFace(p, helix, *planeOf(plane), face, faceKind == kLimitOtherBodyFace, footPoint);
    } else if (fk == kLimitTargetFace && tk == kLimitTargetFace) {
        status = TrimBetweenFaces(p, helix, faceOf(limits->fromLimit), false, faceOf(limits->toLimit), false);
    } else if (fk == kLimitOtherBodyFace && tk == kLimitOtherBodyFace) {
        status = TrimBetweenFaces(p, helix, faceOf(limits->fromLimit), true, faceOf(limits->toLimit), true);
    } else if (fk == kLimitTargetFace && tk == kLimitOtherBodyFace) {
        status = TrimBetweenFaces(p, helix, faceOf(limits->fromLimit), false, faceOf(limits->toLimit), true);
    } else if (fk == kLimitOtherBodyFace && tk == kLimitTargetFace) {
        // the target's face always names the top caps
        status = TrimBetweenFaces(p, helix, faceOf(limits->toLimit), false, faceOf(limits->fromLimit), true);
    }
    // Keeps a more specific error already set during the build, such as self-intersection, and
    // fills in the translated status only when there is none.
    if (status && p.featureError && !*p.featureError) *p.featureError = pf::FeatureErrorFromKernelError(status);
    return status;
}

}  // namespace tb::helix
