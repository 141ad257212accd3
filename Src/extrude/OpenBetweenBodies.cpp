// An open profile extruded between two construction limits (solid bodies,
// sheets or their faces). Swept on its own between the limit sheets, an open
// profile is only a sheet; here it is closed off against the part and swept
// long, as between two reference planes, and the long tool is then cut down
// to the room between the limits. That room is what a rectangle covering the
// part's and the profile's section sweeps into between the limit sheets:
// because the rectangle stays close to the part, a closing arc drawn round
// the part never reaches past limits that cover the part's section and so
// never wraps round them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "extrude/ExPlatform.h"
#include "extrude/FromTo.h"
#include "extrude/LongTool.h"

namespace tbx {
namespace {

int Mapped(int kernelError) { return pf::FeatureErrorFromKernelError(kernelError); }

// The rectangle standing for the section is the section's box widened by
// this share of the box's diagonal on every side, so that its sides stay off
// the part's faces.
constexpr double kSectionMarginShare = 0.01;
// The long tool reaches this many box diagonals to either side of the
// profile plane: every point of the part and of the room lies within one.
constexpr double kLongToolReachShare = 1.5;
// Slack of the test that the room lies within the limits' boxes.
constexpr double kRoomBoxSlack = 1e-6;

GM_box_t Union(const GM_box_t& a, const GM_box_t& b) {
    GM_box_t u{};
    for (int i = 0; i < 3; ++i) {
        u.coord[i] = std::min(a.coord[i], b.coord[i]);
        u.coord[i + 3] = std::max(a.coord[i + 3], b.coord[i + 3]);
    }
    return u;
}

double Diagonal(const GM_box_t& b) {
    const double dx = b.coord[3] - b.coord[0], dy = b.coord[4] - b.coord[1], dz = b.coord[5] - b.coord[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool Within(const GM_box_t& inner, const GM_box_t& outer, double slack) {
    for (int i = 0; i < 3; ++i)
        if (inner.coord[i] < outer.coord[i] - slack || inner.coord[i + 3] > outer.coord[i + 3] + slack) return false;
    return true;
}

// The box's shadow on the profile plane, in the plane's own coordinates.
int ShadowOnPlane(const ExtentProfilePlane& plane, const GM_box_t& box, OpenSection* out) {
    const tagGUnitVector& n = plane.normal;
    tagGVector x{plane.xDirection.x, plane.xDirection.y, plane.xDirection.z};
    const double along = x.x * n.x + x.y * n.y + x.z * n.z;
    x = {x.x - along * n.x, x.y - along * n.y, x.z - along * n.z};
    const double size = std::sqrt(x.x * x.x + x.y * x.y + x.z * x.z);
    if (!(size > 0.5)) return GM_ERR_bad_argument;
    out->origin = plane.origin;
    out->normal = n;
    out->u = {x.x / size, x.y / size, x.z / size};
    out->v = {n.y * out->u.z - n.z * out->u.y, n.z * out->u.x - n.x * out->u.z, n.x * out->u.y - n.y * out->u.x};
    for (int k = 0; k < 8; ++k) {
        const tagGPosition c{box.coord[(k & 1) ? 3 : 0], box.coord[(k & 2) ? 4 : 1], box.coord[(k & 4) ? 5 : 2]};
        double a = 0.0, b = 0.0;
        out->Coordinates(c, &a, &b);
        out->lo[0] = k ? std::min(out->lo[0], a) : a;
        out->hi[0] = k ? std::max(out->hi[0], a) : a;
        out->lo[1] = k ? std::min(out->lo[1], b) : b;
        out->hi[1] = k ? std::max(out->hi[1], b) : b;
    }
    return 0;
}

// A planar sheet in the profile plane covering the section, widened by the
// margin on every side.
int SectionRectangle(const OpenSection& section, int* sheet) {
    int surface = 0;
    int err = pf::PlaneCreate(section.origin, section.normal, section.u, &surface);
    if (err) return err;
    const double m = section.margin;
    const GM_uvbox_t uv{{section.lo[0] - m, section.lo[1] - m, section.hi[0] + m, section.hi[1] + m}};
    return pf::SurfMakeSheetBody(surface, uv, sheet);
}

// The side faces the sweep of the rectangle reports.
struct SweptSides {
    std::vector<int> faces;
    static int Collect(void* context, int, int n, int* faces) {
        auto* self = static_cast<SweptSides*>(context);
        self->faces.assign(faces, faces + n);
        return 0;
    }
};

// The room's caps take the names of the tool's caps: the one on the from
// limit is the top cap, the other the bottom cap (the other way round for a
// cutout, whose open profile's tool faces the part the other way).
int NameRoomCaps(int room, const std::vector<int>& sides, int fromSheet, bool isProtrusion, IUnknown* domain,
                 int featureId, int target) {
    if (!domain) return 0;
    std::vector<int> faces;
    int err = pf::BodyAskFaces(room, faces);
    if (err) return err;
    for (int face : faces) {
        if (std::find(sides.begin(), sides.end(), face) != sides.end()) continue;
        double d = 0.0;
        err = pf::TopolRange(face, fromSheet, &d);
        if (err) return err;
        const bool onFrom = d <= 2.0 * GM_LINEAR_TOLERANCE;
        if (onFrom != isProtrusion) pf::NameBottomCap(domain, face, featureId, target);
        else pf::NameTopCap(domain, face, featureId, target);
    }
    return 0;
}

}  // namespace

int OpenSectionOverPart(const ExtentProfilePlane& profilePlane, int targetBody, int profileBody,
                        OpenSection* section) {
    GM_box_t target{}, profile{};
    int err = pf::BodyFindBox(targetBody, &target);
    if (!err) err = pf::BodyFindBox(profileBody, &profile);
    if (!err) err = ShadowOnPlane(profilePlane, Union(target, profile), section);
    if (err) return Mapped(err);
    section->margin = kSectionMarginShare * Diagonal(Union(target, profile));
    return 0;
}

int OpenToolBetweenLimitSheets(int* targetBody, int* profileBody, int vertexA, int vertexB,
                               ExtentProfileFrame* profileFrame, ExtentProfilePlane* profilePlane, int fromSheet,
                               int toSheet, int profileSide, int isProtrusion, IUnknown* domain, int featureId,
                               int* featureError, OpenSection* section) {
    const int mark = pf::GetAttdef(pf::Attdef::Mark);
    if (!mark || !pf::GetAttdef(pf::Attdef::TempFace)) return Mapped(99);
    tagGUnitVector normal = profilePlane->normal;

    // The room between the limits over the part's and the profile's section.
    GM_box_t target{}, profile{}, fromBox{}, toBox{};
    int err = pf::BodyFindBox(*targetBody, &target);
    if (!err) err = pf::BodyFindBox(*profileBody, &profile);
    if (!err) err = pf::BodyFindBox(fromSheet, &fromBox);
    if (!err) err = pf::BodyFindBox(toSheet, &toBox);
    if (err) return Mapped(err);
    const GM_box_t sectionBox = Union(target, profile);
    err = OpenSectionOverPart(*profilePlane, *targetBody, *profileBody, section);
    if (err) return err;
    pf::TempEntity room;
    err = SectionRectangle(*section, room.Out());
    if (err) return Mapped(err);
    int from = fromSheet, to = toSheet;
    SweptSides sides;
    int roomTag = room.Tag();
    err = pf::ExtrudeFromTo(targetBody, &roomTag, profileFrame, &from, &to, &normal, profileSide, isProtrusion,
                            nullptr, featureId, featureError, 1, &SweptSides::Collect, &sides);
    if (err) return Mapped(err);
    int type = 0;
    GM_box_t roomBox{};
    err = pf::BodyAskType(room.Tag(), &type);
    if (!err) err = pf::BodyFindBox(room.Tag(), &roomBox);
    if (err) return Mapped(err);
    if (type != GM_BODY_type_solid) return kFeLimitFrom;
    // Limits that do not cover the section let the sweep pass round them:
    // the room then runs out past both limits, and they bound nothing there.
    if (!Within(roomBox, Union(fromBox, toBox), kRoomBoxSlack + 2.0 * GM_LINEAR_TOLERANCE)) return kFeLimitFrom;
    err = NameRoomCaps(room.Tag(), sides.faces, fromSheet, isProtrusion != 0, domain, featureId, *targetBody);
    if (err) return Mapped(err);

    // The profile closed off against the part and swept through it, as
    // between two planes; the side faces of its own edges carry MARK.
    std::vector<int> profileEdges;
    err = pf::BodyAskEdges(*profileBody, profileEdges);
    if (!err) err = MarkEdges(profileEdges, mark);
    if (err) return Mapped(err);
    int closedByExtension = 0, sideReversed = 0, regionSplit = 0;
    int r = QX_extend_and_close_off(*targetBody, profileBody, vertexA, vertexB, &normal, profileFrame, profileSide, 0,
                                    isProtrusion, domain, featureId, &closedByExtension, &sideReversed, &regionSplit,
                                    nullptr);
    if (r) return r;
    if (closedByExtension && sideReversed) {
        std::vector<int> kept;
        err = CollectMarkedEdges(*profileBody, static_cast<int>(profileEdges.size()), kept);
        if (err) return Mapped(err);
        profileEdges = kept;
    }
    GM_box_t closed{};
    err = pf::BodyFindBox(*profileBody, &closed);
    if (err) return Mapped(err);
    const double reach = kLongToolReachShare * Diagonal(Union(Union(sectionBox, closed), roomBox));
    LongToolFaces tool;
    err = MakeLongTool(*profileBody, normal, reach, domain, featureId, *targetBody, 1, &tool);
    if (!err) err = MarkSideFacesOfProfileEdges(profileEdges, tool.sideFaces, tool.sideData);
    if (err) return Mapped(err);

    // The long tool cut down to the room.
    std::vector<int> bodies;
    int tools[1] = {room.Tag()};
    err = pf::BodyBoolean(*profileBody, 1, tools,
                          pf::BodyBooleanOptions(GM_boolean_intersect, GM_boolean_keep_both, false, true, false),
                          bodies);
    if (!tools[0]) room.Release();
    if (err == GM_ERR_bool_accepted || (!err && bodies.empty()))
        return isProtrusion ? kFeToolMissesProtrusion : kFeToolMissesCut;
    if (err) return Mapped(err);
    return 0;
}

int OpenProtrusionWithinSection(int targetBody, const OpenSection& section) {
    std::vector<int> vertices;
    int err = pf::BodyAskVertices(targetBody, vertices);
    if (err) return Mapped(err);
    const double slack = 0.5 * section.margin;
    for (int vertex : vertices) {
        tagGPosition p{};
        err = pf::VertexPosition(vertex, &p);
        if (err) return Mapped(err);
        double a = 0.0, b = 0.0;
        section.Coordinates(p, &a, &b);
        if (a < section.lo[0] - slack || a > section.hi[0] + slack || b < section.lo[1] - slack ||
            b > section.hi[1] + slack)
            return kFeCloseOff;
    }
    return 0;
}

}  // namespace tbx
