// The coordinate-system body: building, labelling, naming and placing it,
// and reading its placement, axes and labels back.
#include "curve/CoordinateSystems.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "frame/ComServer.h"
#include "frame/Platform.h"
#include "frame/PlatformCsys.h"

namespace curve {

namespace {

constexpr double kSewGap = 1e-5;
constexpr double kPlaceTolerance = 1e-8;
constexpr int kAxisCount = 3;
// The reports of a label outside its range.
constexpr const char* kCsysServiceSource = "ucsyssvc";
// These numbers go into the report in place of __LINE__, so edits to this file do not change what
// is reported.
constexpr int kAxisLabelReportLine = 256;
constexpr int kPlaneLabelReportLine = 305;

// Each centre lies half a size along both axes of its plane, which puts one corner of the square
// at the origin and two of its edges on the axes. With size 0.05 the first centre is (0.025,
// 0.025, 0) and the square runs from 0 to 0.05 in x and y.
struct SheetOfPlane {
    int label;
    tagGPosition centreInUnits;  // multiplied by the size
    tagGUnitVector normal;
    tagGUnitVector reference;
};
// The squares in the order they are made: z = 0, x = 0, y = 0.
constexpr SheetOfPlane kCsysSheets[kAxisCount] = {
    {kCsysPlaneZ, {0.5, 0.5, 0.0}, {0, 0, 1}, {1, 0, 0}},
    {kCsysPlaneX, {0.0, 0.5, 0.5}, {1, 0, 0}, {0, 1, 0}},
    {kCsysPlaneY, {0.5, 0.0, 0.5}, {0, 1, 0}, {0, 0, 1}},
};

struct AxisOfDirection {
    tagGVector direction;
    int edgeLabel;
    int endLabel;
};
constexpr AxisOfDirection kCsysAxes[kAxisCount] = {
    {{1, 0, 0}, kCsysAxisX, kCsysAxisEndX},
    {{0, 1, 0}, kCsysAxisY, kCsysAxisEndY},
    {{0, 0, 1}, kCsysAxisZ, kCsysAxisEndZ},
};

int AttachIntLabel(int entity, int attdef, int label) {
    int attrib = 0;
    int err = pf::AttribCreateEmpty(entity, attdef, &attrib);
    if (err != GM_ERR_OK) return err;
    // The label goes into field 0, the field SingleLabelOf reads back.
    return pf::AttribSetInts(attrib, 0, {label});
}

// The single int label an entity carries under the definition: S_OK with the
// value, S_FALSE when it carries none or several, E_FAIL on a failed enquiry.
HRESULT SingleLabelOf(int entity, int attdef, int* value) {
    std::vector<int> attribs;
    if (pf::EntityAskAttribs(entity, attdef, attribs) != GM_ERR_OK) return E_FAIL;
    if (attribs.size() != 1) return S_FALSE;
    std::vector<int> ints;
    if (pf::AttribAskInts(attribs[0], 0, ints) != GM_ERR_OK || ints.empty()) return E_FAIL;
    *value = ints[0];
    return S_OK;
}

// With a null label this only tells whether the entity carries exactly one label, and the range is
// not checked. Otherwise the label is cleared first, so it stays 0 unless the result is S_OK.
// S_FALSE is a success code in COM, so callers must compare with S_OK and not use SUCCEEDED.
HRESULT LabelQuery(int entity, char* label, int attdef, int low, int high, int reportLine, const char* function) {
    if (label) *label = 0;
    if (entity == 0) return E_INVALIDARG;
    if (attdef == 0) return E_FAIL;
    int value = 0;
    const HRESULT hr = SingleLabelOf(entity, attdef, &value);
    if (hr != S_OK) return hr == S_FALSE ? S_FALSE : E_FAIL;
    if (label) {
        if (value < low || value > high) {
            pf::ReportError(E_FAIL, "label outside its range", kCsysServiceSource, reportLine, function);
            return E_FAIL;
        }
        *label = static_cast<char>(value);
    }
    return S_OK;
}

// The direction of an axis edge from its start, and the start.
HRESULT AxisEdgeGeometry(int edge, tagGPosition* start, tagGUnitVector* direction) {
    int curve = 0, curveClass = 0;
    GM_vector_t ends[2]{};
    GM_logical_t sense = 0;
    if (pf::EdgeAskGeometry(edge, false, &curve, &curveClass, ends, nullptr, &sense) != GM_ERR_OK) return E_FAIL;
    // The ends are swapped when the sense is false, so the result follows the edge and not its
    // curve. The builder turns the axis edges to start at the origin, and this keeps that
    // direction.
    const GM_vector_t& from = sense ? ends[0] : ends[1];
    const GM_vector_t& to = sense ? ends[1] : ends[0];
    const double dx = to.coord[0] - from.coord[0], dy = to.coord[1] - from.coord[1], dz = to.coord[2] - from.coord[2];
    // Written as a negated comparison so that a NaN length is refused along with a zero one,
    // before the vector is made unit.
    if (!(std::sqrt(dx * dx + dy * dy + dz * dz) > 0.0)) return E_FAIL;
    *start = {from.coord[0], from.coord[1], from.coord[2]};
    *direction = McMakeUnitVector(dx, dy, dz);
    return S_OK;
}

}  // namespace

int BuildCoordinateSystemBody(IUnknown* domain, int featureId, double size, int* body) {
    const int planeDef = pf::GetCsysAttdef(pf::CsysAttdef::PlaneLabel);
    // Both definitions are checked before any body is made, so a missing one ends the build with
    // nothing created.
    if (planeDef == 0 || pf::GetCsysAttdef(pf::CsysAttdef::AxisLabel) == 0) return kCsysMissingDefinition;

    // Step 4: the three squares, each spanning 0 to s along its plane's axes.
    std::vector<int> sheets;
    for (const SheetOfPlane& plane : kCsysSheets) {
        const tagGPosition centre{plane.centreInUnits.x * size, plane.centreInUnits.y * size,
                                  plane.centreInUnits.z * size};
        int sheet = 0;
        int err = pf::BodyCreateSheetRectangle(size, size, centre, plane.normal, plane.reference, &sheet);
        if (err != GM_ERR_OK) return err;
        sheets.push_back(sheet);
        int face = 0;
        if ((err = pf::BodyAskFirstFace(sheet, &face)) != GM_ERR_OK) return err;
        if (face != 0) {
            // The face is labelled while its sheet is still separate, when the table row tells
            // which plane it lies in. Unlike the names of edges and vertices, a failed face name
            // ends the build.
            if (FAILED(JMPlaceAxisLabelAttributeOnEdge(domain, featureId, face, plane.label))) return kCsysGeometryFailure;
            if (pf::MarkCsysEntity(face) < 0) return kCsysGeometryFailure;
            if ((err = AttachIntLabel(face, planeDef, plane.label)) != GM_ERR_OK) return err;
        }
    }

    // Step 5: sew them into one sheet body.
    int sewn = 0;
    const int sewErr = pf::SewBodies(sheets, kSewGap, &sewn);
    // Without a sewn body a specific kernel error is passed on, while success or the general error
    // becomes kCsysGeometryFailure. With a body and an error, the caller gets that failure and
    // also the body, through the output already set.
    if (sewn == 0) return sewErr != GM_ERR_OK && sewErr != GM_ERR_general ? sewErr : kCsysGeometryFailure;
    *body = sewn;
    if (sewErr != GM_ERR_OK) return kCsysGeometryFailure;
    return LabelCoordinateSystemAxes(domain, featureId, sewn);
}

// The body must still be at the identity placement: the origin vertex is found by its position at
// zero and the axes by the global directions. This is why JMCreateCoordinateSystem moves the body
// only after the build.
int LabelCoordinateSystemAxes(IUnknown* domain, int featureId, int sewn) {
    const int axisDef = pf::GetCsysAttdef(pf::CsysAttdef::AxisLabel);
    if (axisDef == 0) return kCsysMissingDefinition;
    // Step 6: the origin vertex and its edges.
    std::vector<int> vertices;
    int err = pf::AskTopolOfClass(sewn, GM_CLASS_vertex, vertices);
    if (err != GM_ERR_OK) return err;
    const tagGPosition zero{0, 0, 0};
    int originVertex = 0;
    for (int v : vertices) {
        tagGPosition p{};
        if ((err = pf::VertexPosition(v, &p)) != GM_ERR_OK) return err;
        if (McPositionEquals(p, zero)) {
            originVertex = v;
            break;
        }
    }
    if (originVertex == 0) return kCsysGeometryFailure;
    // The squares have two edges each at the origin, six in all, and sewing joins them in pairs
    // into three axis edges. The outer edges of the squares do not touch this vertex.
    std::vector<int> originEdges;
    if ((err = pf::AskTopolOfClass(originVertex, GM_CLASS_edge, originEdges)) != GM_ERR_OK) return err;

    // Step 7: name each axis edge by its direction, turned to start at the origin.
    int origin = 0;
    for (int edge : originEdges) {
        tagGPosition start{}, end{};
        if ((err = pf::EdgeEndPositions(edge, &start, &end)) != GM_ERR_OK) return err;
        const tagGVector d = McPositionDifference(start, end);
        const AxisOfDirection* axis = nullptr;
        double along = 0.0;
        for (const AxisOfDirection& candidate : kCsysAxes) {
            // The first direction with a product other than exactly zero names the edge, which
            // works because an edge along one axis has no component along the others. An edge
            // running from (0, 0, s) to the origin gives zero for X and Y and a negative value for
            // Z, so it becomes the Z axis and is reversed.
            along = McDotProduct(d, candidate.direction);
            if (along != 0.0) {
                axis = &candidate;
                break;
            }
        }
        if (!axis) return kCsysGeometryFailure;
        // Must come before the vertices are asked for, because the code below takes the first as
        // the origin and the second as the far end. AxisEdgeGeometry later relies on the same
        // direction to report the positive axis.
        if (along < 0.0 && (err = pf::EdgeReverse(edge)) != GM_ERR_OK) return err;
        if ((err = AttachIntLabel(edge, axisDef, axis->edgeLabel)) != GM_ERR_OK) return err;
        // A failed name of an edge or vertex does not stop the build.
        JMPlaceAxisLabelAttributeOnEdge(domain, featureId, edge, axis->edgeLabel);
        int ends[2] = {0, 0};
        if ((err = pf::EdgeAskVertices(edge, ends)) != GM_ERR_OK) return err;
        JMPlaceAxisLabelAttributeOnEdge(domain, featureId, ends[1], axis->endLabel);
        origin = ends[0];
        // Leaves only the corners off the axes for the marks of step 9. The sewn squares have
        // seven vertices; taking away the origin and three axis ends leaves (s, s, 0), (0, s, s)
        // and (s, 0, s).
        vertices.erase(std::remove_if(vertices.begin(), vertices.end(),
                                      [&](int v) { return v == ends[0] || v == ends[1]; }),
                       vertices.end());
    }

    // Step 8: the origin.
    if (origin != 0) JMPlaceAxisLabelAttributeOnEdge(domain, featureId, origin, kCsysOrigin);

    // Step 9: marks on the axis edges and on the corners off the axes.
    std::vector<int> axisEdges;
    if ((err = pf::TopolEntitiesWithAttdef(sewn, GM_CLASS_edge, axisDef, axisEdges)) != GM_ERR_OK) return err;
    for (int edge : axisEdges)
        if (pf::MarkCsysEntity(edge) < 0) return kCsysGeometryFailure;
    for (int v : vertices)
        if (pf::MarkCsysEntity(v) < 0) return kCsysGeometryFailure;
    return GM_ERR_OK;
}

HRESULT ReadCsysPlacement(int body, double matrix[16]) {
    const int def = pf::GetCsysAttdef(pf::CsysAttdef::Placement);
    if (def == 0 || body == 0) return E_FAIL;
    std::vector<int> attribs;
    if (pf::EntityAskAttribs(body, def, attribs) != GM_ERR_OK || attribs.size() != 1) return E_FAIL;
    std::vector<double> values;
    if (pf::AttribAskDoubles(attribs[0], 0, values) != GM_ERR_OK || values.size() != kCsysPlacementSize) return E_FAIL;
    // The output matrix is filled only after all the checks, so a failed read leaves the caller's
    // array as it was.
    for (double v : values)
        if (!std::isfinite(v)) return E_FAIL;
    constexpr int kSide = 4;
    // Turns the stored column order back into rows: stored element 12, which is column 3 and row
    // 0, goes to matrix[3]. It is the inverse of the loop in JMCreateCoordinateSystem, and the two
    // must change together.
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) matrix[kSide * r + c] = values[static_cast<std::size_t>(kSide * c + r)];
    return S_OK;
}

}  // namespace curve

using namespace curve;

// Despite its name this also serves faces and vertices. The label is cut to one byte of the key,
// which holds every CsysLabel value, the largest being 122. A failure is reported here and
// returned, and each caller decides whether it ends the build.
extern "C" HRESULT JMPlaceAxisLabelAttributeOnEdge(IUnknown* domain, int featureId, int entity, int label) {
    const unsigned char key[kCsysKeyLength] = {kCsysKeyLead, static_cast<unsigned char>(label)};
    const HRESULT hr =
        pf::CreateBoundName(domain, entity, kCsysBindFunction, GUID_NULL, featureId, kCsysKeyLength, key, 1, 0);
    if (FAILED(hr)) pf::ReportError(hr, "bound name failed", __FILE__, __LINE__, "JMPlaceAxisLabelAttributeOnEdge");
    return hr;
}

namespace {

// How far a placement's rotation may be from orthonormal (per entry of its
// product with its transpose) and its determinant from +1.
constexpr double kCsysRigidTolerance = 1e-9;

// Whether the 3 x 3 part of the 4 x 4 placement is a rotation: orthonormal
// with determinant +1 (the same test holds for rows or columns).
bool IsRigidPlacement(const double* m) {
    constexpr int kSide = 4;
    auto at = [m](int r, int c) { return m[kSide * r + c]; };
    // The only test that looks at the fourth row and column; the checks below read just the 3 x 3
    // part.
    for (int i = 0; i < kSide * kSide; ++i)
        if (!std::isfinite(m[i])) return false;
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            // The product of two rows must be 1 for a row with itself and 0 otherwise. A scale of
            // 2 gives 4 on the diagonal and is refused, and a shear shows up in the other entries.
            const double dot = at(a, 0) * at(b, 0) + at(a, 1) * at(b, 1) + at(a, 2) * at(b, 2);
            if (std::fabs(dot - (a == b ? 1.0 : 0.0)) > kCsysRigidTolerance) return false;
        }
    // A mirror passes the product test, since its rows are still unit and perpendicular, but its
    // determinant is -1.
    const double det = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
                       at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
                       at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
    return std::fabs(det - 1.0) <= kCsysRigidTolerance;
}

}  // namespace

// Builds the body at the identity, moves it, then stores the same placement on it for
// ReadCsysPlacement. A failure after the sewing can leave a body in the output, so a caller must
// look at the status and still deal with a body that is not 0.
extern "C" int JMCreateCoordinateSystem(IUnknown* domain, int featureId, int transform, int* body) {
    if (!body) return GM_ERR_bad_argument;
    *body = 0;
    // Only a rigid placement makes a frame: a mirrored, scaled or sheared
    // transform is refused before anything is made.
    {
        double placement[kCsysPlacementSize];
        if (int err = pf::TransformAsk(transform, placement); err != GM_ERR_OK) return err;
        if (!IsRigidPlacement(placement)) return GM_ERR_bad_argument;
    }
    pf::InitDocumentNaming(domain);
    double size = pf::CsysDisplaySize(domain);
    // The negated comparison sends zero, negative and NaN sizes to the default.
    if (!(size > 0.0)) size = kCsysDefaultDisplaySize;
    int err = BuildCoordinateSystemBody(domain, featureId, size, body);
    if (err != GM_ERR_OK) return err;

    // Steps 10 and 11: place the body and store the placement on it.
    if ((err = pf::BodyTransform(*body, transform, kPlaceTolerance)) != GM_ERR_OK) return err;
    double matrix[kCsysPlacementSize];
    if ((err = pf::TransformAsk(transform, matrix)) != GM_ERR_OK) return err;
    const int def = pf::GetCsysAttdef(pf::CsysAttdef::Placement);
    if (def == 0) return kCsysMissingDefinition;
    constexpr int kSide = 4;
    std::vector<double> stored(kCsysPlacementSize);
    // Stores the matrix column by column, so matrix[3] lands in element 12.
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) stored[static_cast<std::size_t>(kSide * c + r)] = matrix[kSide * r + c];
    int attrib = 0;
    if ((err = pf::AttribCreateEmpty(*body, def, &attrib)) != GM_ERR_OK) return err;
    return pf::AttribSetDoubles(attrib, 0, stored);
}

// Makes a new transform from the placement stored on the owner's first body; the geometry is not
// consulted. An object without the body-owner interface returns the error of QueryInterface, and
// an unreadable placement gives E_FAIL.
extern "C" HRESULT JMGetCoordinateSystemTransform(IUnknown* coordinateSystem, int* transform) {
    if (!transform) return E_INVALIDARG;
    *transform = 0;
    if (!coordinateSystem) return E_INVALIDARG;
    ComPtr<IJBodyOwner> owner;
    HRESULT hr = coordinateSystem->QueryInterface(IJBodyOwner::iid, owner.AsOut());
    if (FAILED(hr)) return hr;
    if (!owner) return E_FAIL;
    TAG_LIST bodies;
    if (FAILED(hr = owner->GetBodies(1, &bodies))) return hr;
    const std::vector<int> tags = pf::TagsOf(bodies);
    if (tags.empty()) return E_FAIL;
    double matrix[kCsysPlacementSize];
    if (FAILED(ReadCsysPlacement(tags[0], matrix))) return E_FAIL;
    return pf::TransformCreate(matrix, transform) == GM_ERR_OK ? S_OK : E_FAIL;
}

// Reads the frame from the axis edges themselves, so it gives the axes where the body now lies,
// without the stored placement. Each output may be null. Outputs are filled as the loop goes, so
// after a failure some may already be set.
extern "C" HRESULT JMGetCoordinateSystemDataFromVornakBody(int body, tagGUnitVector* x, tagGUnitVector* y,
                                                           tagGUnitVector* z, tagGPosition* origin) {
    if (body == 0) return E_INVALIDARG;
    const int def = pf::GetCsysAttdef(pf::CsysAttdef::AxisLabel);
    if (def == 0) return E_FAIL;
    std::vector<int> edges;
    if (pf::TopolEntitiesWithAttdef(body, GM_CLASS_edge, def, edges) != GM_ERR_OK) return E_FAIL;
    // A body of the builder has exactly three axis edges, one of each axis.
    if (edges.size() != kAxisCount) return E_FAIL;
    tagGUnitVector* outOfAxis[kAxisCount] = {x, y, z};
    bool seen[kAxisCount] = {false, false, false};
    for (int i = kAxisCount - 1; i >= 0; --i) {
        char label = 0;
        // Compared with S_OK because S_FALSE, the answer for an edge without a single label, would
        // pass a FAILED test.
        if (JMIsEdgeCoordinateSystemAxis(edges[static_cast<std::size_t>(i)], &label) != S_OK) return E_FAIL;
        const int axis = label - kCsysAxisX;
        // Label 'Y' is 89 and gives index 1. Refusing an axis already seen, together with the
        // count of three, ensures that X, Y and Z each occur once.
        if (axis < 0 || axis >= kAxisCount || seen[axis]) return E_FAIL;
        seen[axis] = true;
        tagGPosition start{};
        tagGUnitVector direction{};
        if (FAILED(AxisEdgeGeometry(edges[static_cast<std::size_t>(i)], &start, &direction))) return E_FAIL;
        if (outOfAxis[axis]) *outOfAxis[axis] = direction;
        // Taken from the first edge the loop visits; one is enough, since the builder turned all
        // three to start at the same vertex.
        if (i == kAxisCount - 1 && origin) *origin = start;
    }
    return S_OK;
}

extern "C" HRESULT JMIsEdgeCoordinateSystemAxis(int edge, char* label) {
    return LabelQuery(edge, label, pf::GetCsysAttdef(pf::CsysAttdef::AxisLabel), kCsysAxisX, kCsysAxisZ,
                      kAxisLabelReportLine, "JMIsEdgeCoordinateSystemAxis");
}

extern "C" HRESULT JMIsFaceCoordinateSystemPlane(int face, char* label) {
    return LabelQuery(face, label, pf::GetCsysAttdef(pf::CsysAttdef::PlaneLabel), kCsysPlaneX, kCsysPlaneZ,
                      kPlaneLabelReportLine, "JMIsFaceCoordinateSystemPlane");
}

// Both outputs are cleared before the definition is looked up, so a missing definition leaves an
// empty result. Unlike JMGetCoordinateSystemDataFromVornakBody, this does not insist on three
// edges, so callers must go by the count.
extern "C" int JMGetCoordSysAxisEdges(int body, int* count, int** edges) {
    if (!count || !edges) return GM_ERR_bad_argument;
    *count = 0;
    *edges = nullptr;
    const int def = pf::GetCsysAttdef(pf::CsysAttdef::AxisLabel);
    if (def == 0) return kCsysMissingDefinition;
    return pf::TopolEntitiesWithAttdefArray(body, GM_CLASS_edge, def, count, edges);
}
