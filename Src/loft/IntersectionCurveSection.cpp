// Sections given by intersection curves.
#include "loft/IntersectionCurveSection.h"

#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/GeometryQueries.h"
#include "frame/TokenAttributes.h"
#include "loft/BCurveOps.h"
#include "loft/FacesInsideLoop.h"
#include "loft/LoftWires.h"

namespace loft {
namespace {

// Feature types of the intersection curve's parent.
// Curves imprinted along face normals land within this distance.
constexpr double kNormalImprintTolerance = 1e-8;

enum {
    kTypeIntersectionOfFaceSets = 36,  // operands in arguments 124 and 125
    kTypeIntersectionWithPlane = 40,   // first operand in argument 144
};
// For these types the curve's own edges become operand1 and no parent argument is read.
constexpr int kCurveOnlyTypes[] = {37, 62, 98, 105, 112, 113};

// Replaces every body of the list by its faces.
void bodiesToFaces(TAG_LIST& list) {
    // Collected in a second list, so the loop is not disturbed by its own additions. Zero entries
    // and those whose class cannot be read are dropped.
    TAG_LIST out;
    for (int i = 0; i < list.Count(); ++i) {
        int cls = 0;
        if (!list[i] || pf::AskClass(list[i], &cls) != GM_ERR_OK) continue;
        if (cls == GM_CLASS_body) {
            std::vector<int> faces;
            pf::BodyAskFaces(list[i], faces);
            for (int f : faces) out.Add(f);
        } else {
            out.Add(list[i]);
        }
    }
    list = out;
}

// Reads one operand object into the list or the plane record.
HRESULT readOperand(IUnknown* object, TAG_LIST* entities, LoftPlaneRecord* plane, int* planeValid) {
    if (!object) return S_OK;
    std::vector<int> found;
    HRESULT hr = pf::AskSelectionEntities(object, found);
    // E_NOINTERFACE means the object is not a selection, so it is tried as a plane next. An object
    // that is neither leaves the outputs untouched and still returns S_OK.
    if (hr != E_NOINTERFACE) {
        if (FAILED(hr)) TB_REPORT(hr, "the operand's entities could not be read", "JMExtractIntersectionCurveData");
        for (int e : found) entities->Add(e);
        return hr;
    }
    HostPlaneRecord rec{};
    hr = pf::ReadRefPlane(object, &rec);
    if (hr != E_NOINTERFACE) {
        if (FAILED(hr)) return TB_REPORT(hr, "the operand's plane could not be read", "JMExtractIntersectionCurveData");
        const double* n = rec.normal;
        const double* x = rec.xDirection;
        plane->origin = McMakePosition(rec.origin[0], rec.origin[1], rec.origin[2]);
        for (int c = 0; c < 3; ++c) plane->direction1[c] = x[c];
        // direction2 is normal x direction1, so that JMMakePlaneSheet gets the normal back from
        // direction1 x direction2. With normal (0,0,1) and x (1,0,0) it is (0,1,0), and (1,0,0) x
        // (0,1,0) is (0,0,1) again.
        plane->direction2[0] = n[1] * x[2] - n[2] * x[1];
        plane->direction2[1] = n[2] * x[0] - n[0] * x[2];
        plane->direction2[2] = n[0] * x[1] - n[1] * x[0];
        *planeValid = 1;
    }
    return S_OK;
}

// The curve's copy along the edge and its interval between the edge's ends.
int edgeCurveCopy(int edge, int* copy, GM_interval_t* interval) {
    int curve = 0;
    GM_interval_t iv{};
    GM_logical_t sense = 1;
    if (int err = pf::EdgeAskGeometry(edge, true, &curve, nullptr, nullptr, &iv, &sense)) return err;
    GM_vector_t s, st, e, et;
    if (int err = pf::EdgeFindEndTangents(edge, &s, &st, &e, &et)) return err;
    int c = 0;
    // When the edge runs against its curve the copy is reversed, so that the interval from s to e
    // runs forward along it.
    if (int err = sense ? pf::Copy(curve, &c) : pf::CurveMakeReversed(curve, &c)) return err;
    int v[2] = {0, 0};
    pf::EdgeAskVertices(edge, v);
    // Two different end vertices bound a part of the curve. With no vertex, or the same one at
    // both ends, the edge takes the curve's whole interval.
    int err = v[0] && v[0] != v[1] ? pf::CurveFindVectorInterval(c, s, e, interval) : pf::CurveAskInterval(c, interval);
    if (!v[0] && !err && !sense) {
        // A ring edge runs over its whole (reversed) curve.
        err = pf::CurveAskInterval(c, interval);
    }
    if (err) {
        // The copy passes to the caller only on success, so it is deleted here.
        pf::Delete(c);
        return err;
    }
    *copy = c;
    return GM_ERR_OK;
}

}  // namespace

// Tries the faces one by one and stops at the first that takes the curve. *newEdge stays 0 unless
// the result is GM_ERR_OK.
int JMImprintEdgeOnBody(int* body, int edge, int* newEdge) {
    *newEdge = 0;
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(*body, faces)) return err;
    // One new edge is the imprint sought; any other number is a failure.
    auto oneEdge = [newEdge](const std::vector<int>& made) -> int {
        if (made.size() != 1) return kOwnFailure;
        *newEdge = made[0];
        return GM_ERR_OK;
    };
    bool onEdges = false;
    for (int face : faces) {
        int copy = 0;
        GM_interval_t interval{};
        if (int e = edgeCurveCopy(edge, &copy, &interval)) return e;
        std::vector<int> made;
        const int st = pf::FaceImprintCurve(face, copy, interval, made);
        if (st == GM_ERR_OK) return oneEdge(made);
        pf::Delete(copy);
        // These two statuses only say that this face gives no new edge, so the search may go on;
        // another status ends it.
        if (st != GM_ERR_curve_not_on_surf && st != GM_ERR_imprint_missed) return st;
        // Off this face, or only along its edges: a B-curve copy of the edge
        // goes onto the whole body along the face normals.
        int bcurve = 0;
        unsigned char exact = 0;
        if (JMMakeEdgeBCurve(edge, false, &bcurve, &exact, false) == GM_ERR_OK) {
            std::vector<int> normal;
            const int err = pf::BodyImprintCurvesNormal(*body, {bcurve}, kNormalImprintTolerance, normal);
            pf::Delete(bcurve);
            if (err == GM_ERR_OK && !normal.empty()) return oneEdge(normal);
        }
        // Remembered across faces, so that the caller can tell an edge lying on existing edges
        // from one that is off the body.
        if (st == GM_ERR_imprint_missed) onEdges = true;
    }
    return onEdges ? kEdgeOnExistingEdges : GM_ERR_curve_not_on_surf;
}

// Imprints the curve on the body, finds the faces inside it and replaces the body by a sheet of
// them. On success curveEdges holds the edges on the resulting body; until then it is unchanged.
// *body may already be the new sheet when a later step fails, so the caller must delete whatever
// it finds there.
HRESULT JMTrimBodyToCurve(TAG_LIST* curveEdges, int* body, int* edgeCount, int* singleFaceEdgeCount) {
    static const char kFn[] = "JMTrimBodyToCurve";
    if (!curveEdges || !body || !edgeCount || !singleFaceEdgeCount) return E_POINTER;
    TAG_LIST loop, aside;
    for (int i = 0; i < curveEdges->Count(); ++i) {
        const int e = (*curveEdges)[i];
        if (!e) continue;
        int made = 0;
        const int st = JMImprintEdgeOnBody(body, e, &made);
        // No new edge was made for this one; its counterpart is looked up among the body's edges
        // after the imprints.
        if (st == kEdgeOnExistingEdges) {
            aside.Add(e);
            continue;
        }
        if (st) return E_FAIL;
        // The new edge takes over the attributes of the curve edge it came from.
        if (FAILED(JMMonikerTableCopyAttributes(e, made))) return E_FAIL;
        loop.Add(made);
    }
    pf::DebugCheckBody(*body, "LoftICBodyWithImprintedEdges");
    if (pf::BodySimplifyGeom(*body) != GM_ERR_OK) return E_FAIL;
    pf::DebugCheckBody(*body, "LoftICSimplifiedBodyWithImprintedEdges");
    // Listed only after all imprints and the simplification, so that the list matches the body as
    // it now is.
    std::vector<int> bodyEdges;
    pf::BodyAskEdges(*body, bodyEdges);
    for (int i = 0; i < aside.Count(); ++i)
        for (int be : bodyEdges) {
            int agree = 0;
            if (AreEdgesCoincident(aside[i], be, &agree) == 1) {
                JMMonikerTableCopyAttributes(aside[i], be);
                loop.Add(be);
            }
        }
    TAG_LIST chain;
    // The loop was filled in imprint order with the set-aside edges last, while the fin search
    // compares neighbours in the list, so a chain is drawn from it first.
    pf::ExtractEdgeChain(&loop, &chain, 1, 1e-6);
    TAG_LIST faces;
    const HRESULT hr = JMGetFacesInsideEdgeLoop(&chain, &faces, false);
    if (hr == kLoopDoesNotSeparate || hr == kBothSidesEqual) return hr;
    // Other failures become kOpenChain, which is positive. The caller therefore has to compare
    // with S_OK and does not pass this code on as a failure.
    if (FAILED(hr)) return kOpenChain;
    if (!faces.IsEmpty()) {
        int sheet = 0;
        // The sheet is tested too, because a refused sheet comes back as S_OK with 0.
        if (FAILED(JMCreateBodyFromFaceList(&faces, false, &sheet)) || !sheet) return E_FAIL;
        // Deleted only now, since the faces the sheet was made from belong to the old body.
        pf::Delete(*body);
        *body = sheet;
        std::vector<int> free;
        int nLoops = 0;
        if (pf::BodyFindLaminarEdges(sheet, free, &nLoops) != GM_ERR_OK) return E_FAIL;
        // The sheet must end exactly at the curve: a chain of four edges needs four free edges in
        // one loop. A hole gives a second loop and is refused.
        if (nLoops > 1 || (int)free.size() != chain.ValidCount())
            return TB_REPORT(E_FAIL, "the trimmed sheet does not end at the curve", kFn);
        // The chain's edges went with the old body, so it is filled again from the new sheet.
        chain.Clear();
        for (int e : free) chain.Add(e);
    }
    if (int st = JMCountSingleFaceEdges(&chain, edgeCount, singleFaceEdgeCount)) return st == kEmptyEdgeList ? E_FAIL : E_FAIL;
    for (int i = 0; i < chain.Count(); ++i) {
        int fin = 0;
        bool positive = true;
        // An edge running against its first fin is turned round, so each edge of the result
        // follows that fin's direction.
        if (pf::EdgeAskFirstFin(chain[i], &fin) == GM_ERR_OK && fin &&
            pf::FinIsPositive(fin, &positive) == GM_ERR_OK && !positive)
            pf::EdgeReverse(chain[i]);
    }
    *curveEdges = chain;
    return S_OK;
}

// Fills out with the parent's feature type and with what the curve was made from. Operands are
// appended and the plane flags are only ever set, so out must come in empty. A curve whose parents
// cannot be queried returns 1, which FAILED does not catch.
HRESULT JMExtractIntersectionCurveData(IUnknown* curveObject, TAG_LIST* curveEdges, IntersectionCurveData* out) {
    static const char kFn[] = "JMExtractIntersectionCurveData";
    if (!curveObject) return TB_REPORT(E_INVALIDARG, "no curve object", kFn);
    if (!curveEdges || !out) return TB_REPORT(E_POINTER, nullptr, kFn);
    std::vector<ComPtr<IUnknown>> parents;
    if (FAILED(pf::QueryCrossSection(curveObject, parents))) return 1;
    const size_t count = parents.size();
    if (count == 0) return TB_REPORT(E_INVALIDARG, "the curve has no parent", kFn);
    // Several parents give no single pair of operands, so the curve's own edges stand in, with
    // type 0.
    if (count > 1) {
        out->type = 0;
        out->operand1 = *curveEdges;
        return S_OK;
    }
    int type = -1;
    HRESULT hr = pf::GetFeatureType(parents[0].Get(), &type);
    if (FAILED(hr)) return TB_REPORT(hr, "the parent's type could not be read", kFn);
    out->type = type;
    std::vector<int> argumentIds;
    if (type == kTypeIntersectionOfFaceSets)
        argumentIds = {124, 125};
    else if (type == kTypeIntersectionWithPlane)
        argumentIds = {144};
    else {
        // A type outside the list also keeps the curve's edges; argumentIds is then empty and the
        // loop below does nothing.
        out->operand1 = *curveEdges;
        if (std::find(std::begin(kCurveOnlyTypes), std::end(kCurveOnlyTypes), type) != std::end(kCurveOnlyTypes))
            return S_OK;
    }
    for (size_t k = 0; k < argumentIds.size(); ++k) {
        ComPtr<IUnknown> operand;
        hr = pf::GetFeatureArgumentObject(parents[0].Get(), argumentIds[k], operand);
        if (FAILED(hr)) return TB_REPORT(hr, "the parent's operand could not be read", kFn);
        // The position in argumentIds picks the side: for type 36 argument 124 fills operand1 and
        // 125 fills operand2, while type 40 fills only the first.
        hr = k == 0 ? readOperand(operand.Get(), &out->operand1, &out->plane1, &out->plane1Valid)
                    : readOperand(operand.Get(), &out->operand2, &out->plane2, &out->plane2Valid);
        if (FAILED(hr)) return hr;
    }
    // The face route builds its sheets from faces, so whole bodies are broken up here.
    bodiesToFaces(out->operand1);
    bodiesToFaces(out->operand2);
    return S_OK;
}

// Makes the section's body in one of two ways. With usable operand faces, each side becomes a
// sheet trimmed to the curve and the better one is kept; otherwise the edges are made into a wire
// or sheet. A face route that fails does not fall back to the wire. On success the caller gets the
// body, with its outer edges in boundary.
HRESULT JMCreateBodyWithFacesFromIntersectionCurve(IntersectionCurveData* data, TAG_LIST* curveEdges, bool removeNames,
                                                   int* body, TAG_LIST* boundary, bool useOperandEntities,
                                                   unsigned featureVersion, int featureType, bool makeSheet,
                                                   bool fitGeometry) {
    static const char kFn[] = "JMCreateBodyWithFacesFromIntersectionCurve";
    if (!data || !curveEdges || !body || !boundary) return TB_REPORT(E_POINTER, nullptr, kFn);
    *body = 0;
    std::vector<int> planeSheets;
    auto sideFaces = [&](TAG_LIST& operand, LoftPlaneRecord& plane, int valid, TAG_LIST* faces) {
        for (int i = 0; i < operand.Count(); ++i)
            if (pf::IsEntity(operand[i])) faces->Add(operand[i]);
        // The plane serves only when the operand has no living entity. Its sheet is noted for
        // deletion at the end, because the face list refers to that sheet's faces until then.
        if (faces->IsEmpty() && valid) {
            int sheet = 0;
            if (SUCCEEDED(JMMakePlaneSheet(&plane, faces, &sheet))) planeSheets.push_back(sheet);
        }
    };
    TAG_LIST faces1, faces2;
    sideFaces(data->operand1, data->plane1, data->plane1Valid, &faces1);
    sideFaces(data->operand2, data->plane2, data->plane2Valid, &faces2);
    // Type 36 needs faces on both sides. Type 40 needs them only on the first, and the loop below
    // skips an empty second side.
    const bool faceRoute = (data->type == kTypeIntersectionOfFaceSets && !faces1.IsEmpty() && !faces2.IsEmpty()) ||
                           (data->type == kTypeIntersectionWithPlane && !faces1.IsEmpty());
    HRESULT result = S_OK;
    if (faceRoute) {
        int sheets[2] = {0, 0};
        HRESULT trims[2] = {S_OK, S_OK};
        TAG_LIST loops[2];
        int counts[2] = {0, 0}, singles[2] = {0, 0};
        TAG_LIST* sides[2] = {&faces1, &faces2};
        const char* names[2][2] = {{"LoftICbody1", "LoftICbody1AfterTrim"}, {"LoftICbody2", "LoftICbody2AfterTrim"}};
        for (int k = 0; k < 2; ++k) {
            if (sides[k]->IsEmpty()) continue;
            if (FAILED(JMCreateBodyFromFaceList(sides[k], removeNames, &sheets[k])) || !sheets[k]) continue;
            pf::DebugCheckBody(sheets[k], names[k][0]);
            // Each side works on its own copy, since trimming overwrites the list with edges of
            // that side's body.
            loops[k] = *curveEdges;
            trims[k] = JMTrimBodyToCurve(&loops[k], &sheets[k], &counts[k], &singles[k]);
            // Compared with S_OK because kOpenChain is not a failing HRESULT. The sheet is then
            // deleted and set to 0, so that the choice below passes over it.
            if (trims[k] != S_OK) {
                pf::Delete(sheets[k]);
                sheets[k] = 0;
                continue;
            }
            pf::DebugCheckBody(sheets[k], names[k][1]);
        }
        int chosen = -1;
        if (sheets[0] && sheets[1]) {
            // This faces1 holds the faces of the second trimmed sheet and hides the outer list of
            // the same name.
            std::vector<int> faces0, faces1;
            pf::BodyAskFaces(sheets[0], faces0);
            pf::BodyAskFaces(sheets[1], faces1);
            const size_t f0 = faces0.size(), f1 = faces1.size();
            const bool all0 = singles[0] == counts[0], all1 = singles[1] == counts[1];
            // The sheet with fewer faces wins: 3 against 1 picks the second. On equal face counts,
            // a sheet whose boundary edges all have one fin beats one where some do not, so 4 of 4
            // beats 3 of 4. Failing that, more such edges win, and a full tie keeps the first.
            if (f0 != f1)
                chosen = f0 < f1 ? 0 : 1;
            else if (all0 && !all1)
                chosen = 0;
            else if (all1 && !all0)
                chosen = 1;
            else
                chosen = singles[1] > singles[0] ? 1 : 0;
        } else if (sheets[0] || sheets[1]) {
            chosen = sheets[0] ? 0 : 1;
        }
        if (chosen >= 0) {
            *body = sheets[chosen];
            *boundary = loops[chosen];
            // Only the chosen sheet passes to the caller, so the other is deleted.
            if (sheets[1 - chosen]) pf::Delete(sheets[1 - chosen]);
        } else if (trims[0] == kBothSidesEqual || trims[1] == kBothSidesEqual) {
            result = kBothSidesEqual;
        } else {
            result = E_FAIL;
            // Reports the first negative trim result. kOpenChain is positive and is passed over,
            // which leaves E_FAIL.
            for (HRESULT t : trims)
                if (t < 0) {
                    result = t;
                    break;
                }
        }
    } else {
        // Wire route.
        TAG_LIST edges = *curveEdges;
        if ((faces1.IsEmpty() && faces2.IsEmpty()) && !useOperandEntities && !data->operand1.IsEmpty())
            edges = data->operand1;
        // The new fitting starts at version 13 for types 21 and 22, at 11 for type 43 and at 9 for
        // type 42.
        const bool newFitting = ((featureType == 21 || featureType == 22 || featureType == 43) && featureVersion > 12) ||
                                (featureType == 42 && featureVersion > 8) || (featureType == 43 && featureVersion > 10);
        result = QXMakeWireFromEdges(&edges, nullptr, 0, body, makeSheet, fitGeometry, true, nullptr, nullptr, false,
                                     newFitting);
        if (FAILED(result)) {
            TB_REPORT(result, "the section wire could not be made", kFn);
        } else {
            int type = 0;
            pf::BodyAskType(*body, &type);
            std::vector<int> edges;
            pf::BodyAskEdges(*body, edges);
            for (int e : edges) {
                std::vector<int> fins;
                pf::EdgeAskFins(e, fins);
                // On a sheet an edge with two fins lies between faces and is left out; on another
                // body type every edge belongs to the boundary.
                if (type != GM_BODY_type_sheet || fins.size() < 2) boundary->Add(e);
            }
        }
    }
    // Both routes end here, so the helper plane sheets go whatever the result, once nothing needs
    // their faces.
    for (int& s : planeSheets)
        pf::DeleteIfAlive(s);
    return result;
}

}  // namespace loft
