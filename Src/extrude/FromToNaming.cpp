// Naming of extruded results: the names of limit sheets made from
// construction limits, the faces of the limits of an extruded construction
// surface, and the bound names of the edges its sweep makes.
#include <vector>

#include <entlist/taglist.h>

#include "extrude/FromTo.h"
#include "frame/TokenAttributes.h"
#include "frame/TokenList.h"

namespace tbx {

namespace {
constexpr const char* kSource = "qxdriver";
}

int RemapCSGMonikers(int sheet, IUnknown* domain, int featureId, int target) {
    if (!pf::GetAttdef(pf::Attdef::Label)) return 948;
    // Face names stay; edge and vertex names of the copied limit would
    // collide with the names the sweep gives.
    pf::RemoveNamesOfClass(sheet, GM_CLASS_edge);
    pf::RemoveNamesOfClass(sheet, GM_CLASS_vertex);
    int id = featureId;
    HRESULT hr = pf::NameCopiedBody(sheet, domain, &id, target);
    if (FAILED(hr)) {
        pf::ReportError(hr, "the limit's names cannot be taken over", kSource, __LINE__, "RemapCSGMonikers");
        return 999;
    }
    pf::FinishBodyNames(sheet);
    pf::PrepareBodyNames(sheet);
    std::vector<int> faces;
    int err = pf::BodyAskFaces(sheet, faces);
    if (err) return err;
    for (int face : faces) {
        if (!pf::IsNamed(face)) continue;
        hr = pf::StampNamesWithFeature(face, featureId);
        if (FAILED(hr)) {
            pf::ReportError(hr, "a limit face's names cannot be stamped", kSource, __LINE__, "RemapCSGMonikers");
            return 999;
        }
        err = pf::SetLabel(face, kLabelRemappedLimitFace);
        if (err) return err;
    }
    return 0;
}

int AttributeFromToFaces(int entity, int token, IUnknown* table, IUnknown* feature, IUnknown* domain) {
    const int body = pf::GetOwningBody(entity);
    int type = 0, cls = 0;
    pf::AskClass(entity, &cls);
    if (body) pf::BodyAskType(body, &type);
    std::vector<int> faces;
    if (body && (type == GM_BODY_type_sheet || cls == GM_CLASS_body)) {
        int err = pf::AskTopolOfClass(body, GM_CLASS_face, faces);
        if (err) return err;
    } else {
        faces.push_back(entity);
    }
    if (token == 0) {
        TAG_LIST list;
        for (int f : faces) list.Add(f);
        HRESULT hr = JMMonikerTableUpdateAndAttributeEntities(table, feature, domain, &list);
        if (FAILED(hr)) {
            pf::ReportError(hr, "the limit faces cannot be named", kSource, __LINE__, "AttributeFromToFaces");
            return 9999;
        }
        return 0;
    }
    int attdef = 0;
    JMMonikerTableGetAttribDef(&attdef);
    for (int face : faces) {
        int attrib = 0;
        int err = pf::MarkEntity(face, attdef, &attrib);
        if (err) {
            pf::ReportKernelError(err, "GM_ATTRIB_create_empty", kSource, __LINE__, "AttributeFromToFaces");
            return err;
        }
        err = pf::AttribSetInts(attrib, 0, {face, token});
        if (err) {
            pf::ReportKernelError(err, "GM_ATTRIB_set_ints", kSource, __LINE__, "AttributeFromToFaces");
            return err;
        }
    }
    return 0;
}

}  // namespace tbx

namespace {

// A face's token or name id, when it has a non-zero one.
bool TokenOrNameId(int face, TokenList& list) {
    char kind = 0;
    int value = 0;
    if (JMGetEntityTokenOrNameId(face, &kind, &value) != S_OK || value == 0) return false;
    list.AddTail(value);
    return true;
}

// Gives each edge between two faces with tokens or name ids a bound name.
int NameSweptEdges(tbx::ExtrudedSurfaceCallbackData* data, int body) {
    constexpr const char* fn = "ExtrudedSurfaceFromToCallback";
    std::vector<int> edges;
    int err = pf::BodyAskEdges(body, edges);
    if (err) {
        pf::ReportKernelError(err, "GM_BODY_ask_edges", "qxdriver", __LINE__, fn);
        return 51;
    }
    int result = 0;
    for (int edge : edges) {
        std::vector<int> faces;
        err = pf::EdgeAskFaces(edge, faces);
        if (err) {
            pf::ReportKernelError(err, "GM_EDGE_ask_faces", "qxdriver", __LINE__, fn);
            return 51;
        }
        if (faces.size() != 2) continue;
        TokenList first, second;
        const bool a = TokenOrNameId(faces[0], first);
        const bool b = TokenOrNameId(faces[1], second);
        if (!a || !b) continue;
        HRESULT hr = JMCreateTokenBasedUnknownAttribute(data->domain, edge, data->featureId, &first, &second,
                                                        "ExtrudedSurfaceFromToTokenBndFunc", true);
        if (FAILED(hr)) {
            pf::ReportError(hr, "an edge cannot be given its bound name", "qxdriver", __LINE__, fn);
            result = 51;
            break;
        }
    }
    return result;
}

}  // namespace

extern "C" int ExtrudedSurfaceFromToCallback(void* context, int body, int n, int* faces) {
    auto* data = static_cast<tbx::ExtrudedSurfaceCallbackData*>(context);
    int result = 0;
    if (!data || !data->feature || !data->domain) {
        pf::ReportError(E_INVALIDARG, "no feature context", "qxdriver", __LINE__, "ExtrudedSurfaceFromToCallback");
        return 51;
    }
    result = NameSweptEdges(data, body);
    if (data->next) {
        // The treatments run even when the edge naming failed; the failure
        // still decides the result.
        int r = TreatmentCallback(data->next, body, n, faces);
        if (result == 0) result = r;
    }
    return result;
}
