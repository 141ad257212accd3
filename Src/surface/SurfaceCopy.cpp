// The copy surface's one-face copy and the side values of its edges.
#include "surface/SurfaceCopy.h"

#include <gmkernel/gm.h>

#include <cmath>

#include "extrude/ExPlatform.h"
#include "extrude/NestedProfiles.h"
#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/PlatformSurfaces.h"
#include "frame/TokenAttributes.h"

namespace surface {
namespace {

constexpr const char* kCopyFunction = "QX_FACE_Copysurface";
// A fin whose parameter range along u or v is below this is an iso line.
constexpr double kCopyIsoRange = 1e-8;
constexpr int kCopyUvLowU = -1, kCopyUvHighU = -2, kCopyUvLowV = -3, kCopyUvHighV = -4;

// Surface classes whose faces give their own parameter box (analytic,
// swept and spun surfaces; offset surfaces from version 1).
bool CopyUsesFaceBox(int surfaceClass, unsigned version) {
    switch (surfaceClass) {
        case GM_CLASS_plane:
        case GM_CLASS_cyl:
        case GM_CLASS_cone:
        case GM_CLASS_sphere:
        case GM_CLASS_torus:
        case GM_CLASS_swept:
        case GM_CLASS_spun:
            return true;
        case GM_CLASS_offset:
            return version >= 1;
        default:
            return false;
    }
}

// Whether the edge lies on one of the edges.
bool CopyEdgeOnAny(int edge, const std::vector<int>& edges) {
    for (int e : edges) {
        bool overlap = false;
        if (QXDoEdgeAAndEdgeBOverlap(edge, e, &overlap) == 0 && overlap) return true;
    }
    return false;
}

// Cuts the face's holes out of the sheet over its box: a copy of the face is
// imprinted on the sheet and the sheet's faces bounded only by the copy's
// inner-loop edges go. The copy is deleted.
int CopyKeepsFaceHoles(int face, int sheet) {
    int copy = 0;
    if (int err = pf::FaceMakeSheetBody({face}, &copy)) return err;
    std::vector<int> copyEdges, holeEdges;
    int err = pf::BodyAskEdges(copy, copyEdges);
    for (size_t i = 0; !err && i < copyEdges.size(); ++i) {
        std::vector<int> fins;
        err = pf::EdgeAskFins(copyEdges[i], fins);
        if (!err && fins.size() == 1 && JMIsFinPartOfAHole(fins[0])) holeEdges.push_back(copyEdges[i]);
    }
    xp::ImprintResult imprinted;
    if (!err && !holeEdges.empty()) err = xp::ImprintBodies(sheet, copy, &imprinted);
    if (!err && imprinted.first.size() != imprinted.second.size()) err = kCopyFailed;
    std::vector<int> faces;
    if (!err && !holeEdges.empty()) err = pf::BodyAskFaces(sheet, faces);
    for (size_t i = 0; !err && i < faces.size(); ++i) {
        std::vector<int> edges;
        err = pf::FaceAskEdges(faces[i], edges);
        bool inHole = !edges.empty();
        for (size_t k = 0; !err && inHole && k < edges.size(); ++k) inHole = CopyEdgeOnAny(edges[k], holeEdges);
        if (!err && inHole) err = pf::FaceDeleteFromSheet(faces[i]);
    }
    if (!err) err = pf::TopolDeleteRedundant(sheet);
    pf::Delete(copy);
    return err;
}

}  // namespace

int QXGetEdgeUVProperty(int edge, int face, int* value) {
    if (!value) return GM_ERR_bad_argument;
    *value = 0;
    std::vector<int> fins;
    if (int err = pf::EdgeAskFins(edge, fins)) return err;
    if (fins.size() != 1) return kCopyFailed;
    tagGPosition at{};
    double away[3] = {0, 0, 0}, across[3] = {0, 0, 0};
    if (int err = QXGetOffsetVector(face, edge, &at, away, across)) return err;
    int surface = 0;
    if (int err = pf::FaceAskSurface(face, &surface)) return err;
    GM_uv_t uv{};
    if (int err = pf::SurfParameterOf(surface, at, &uv)) return err;
    tagGVector du{}, dv{};
    if (int err = pf::SurfEvalFirstDerivatives(surface, uv.param[0], uv.param[1], nullptr, &du, &dv)) return err;
    GM_uvbox_t box{};
    if (int err = pf::FinFindUvbox(fins[0], &box)) return err;
    const double alongU = away[0] * du.x + away[1] * du.y + away[2] * du.z;
    const double alongV = away[0] * dv.x + away[1] * dv.y + away[2] * dv.z;
    if (box.param[2] - box.param[0] < kCopyIsoRange)
        *value = alongU < 0 ? kCopyUvLowU : kCopyUvHighU;
    else if (box.param[3] - box.param[1] < kCopyIsoRange)
        *value = alongV < 0 ? kCopyUvLowV : kCopyUvHighV;
    return 0;
}

int QXCopyFaceOverSurface(int face, int boundaryMode, unsigned version, std::vector<CopySurfaceResult>* results,
                          std::map<int, int>* oldToNew) {
    int token = 0;
    if (JMAttributeHasTokenAttribute(face, &token, nullptr) != 0) {
        pf::ReportError(E_FAIL, "the face carries no token", __FILE__, __LINE__, kCopyFunction);
        return kCopyFailed;
    }
    int surface = 0, surfaceClass = 0;
    if (int err = pf::FaceAskSurface(face, &surface)) return err;
    if (int err = pf::AskClass(surface, &surfaceClass)) return err;
    GM_uvbox_t box{};
    const int boxed = CopyUsesFaceBox(surfaceClass, version) ? pf::FaceFindUvbox(face, &box)
                                                             : pf::SurfAskUvbox(surface, &box);
    if (boxed) return boxed;
    for (double p : box.param)
        if (!std::isfinite(p)) return kCopyFailed;
    int sheet = 0;
    if (int err = pf::SurfMakeSheetBody(surface, box, &sheet)) return err;
    if (boundaryMode != kCopyWholeBox)
        if (int err = CopyKeepsFaceHoles(face, sheet)) {
            pf::Delete(sheet);
            return err;
        }
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(sheet, faces)) return err;
    if (faces.size() != 1) {
        pf::Delete(sheet);
        return kCopyFailed;
    }
    if (JMMonikerTableSetToken(faces[0], token)) return kCopyFailed;
    std::vector<int> edges;
    if (int err = pf::FaceAskEdges(faces[0], edges)) return err;
    for (int e : edges) {
        int side = 0;
        if (int err = QXGetEdgeUVProperty(e, faces[0], &side)) return err;
        if (side && JMMonikerTableSetToken(e, side)) return kCopyFailed;
    }
    if (oldToNew) (*oldToNew)[face] = faces[0];
    if (results) {
        CopySurfaceResult r;
        r.body = sheet;
        results->push_back(r);
    }
    return 0;
}

}  // namespace surface
