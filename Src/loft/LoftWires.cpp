// Wire bodies from edges and sheets fitted to them.
#include "frame/PlatformGeometry.h"
#include "loft/LoftWires.h"

#include <featsvc/featsvc.h>
#include <featsvc/fs_helpers.h>
#include <featsvc/fs_topology.h>
#include <featutil/featutil.h>
#include <featutil/fu_geometry.h>
#include <featutil/fu_journal.h>
#include <featutil/fu_loft.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_wire.h>
#include <namingsvc/namingsvc.h>
#include <stgutil/sg_curve.h>
#include <tarnbrook/host_interfaces.h>

#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/KernelHelpers.h"
#include "frame/TokenAttributes.h"
#include "frame/Vectors.h"
#include "loft/BCurveOps.h"
#include "loft/LoftVertexAttributes.h"

using namespace tb::frame;

namespace loft {
namespace {

constexpr int kJournalFlag = 17;
constexpr int kMaxLoftVertexAttributes = 10;

std::vector<int> tags(int (*ask)(GM_tag_t, int*, GM_tag_t**), int owner, int* err) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    *err = ask(owner, &n, &a);
    if (*err == GM_ERR_OK && a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

// The end points of an edge from its geometry and interval.
int edgeEnds(int edge, tagGPosition* a, tagGPosition* b) {
    GM_vector_t ends[2];
    if (int err = GM_EDGE_ask_geometry(edge, 1, nullptr, nullptr, ends, nullptr, nullptr)) return err;
    *a = McMakePosition(ends[0].coord[0], ends[0].coord[1], ends[0].coord[2]);
    *b = McMakePosition(ends[1].coord[0], ends[1].coord[1], ends[1].coord[2]);
    return GM_ERR_OK;
}

int pointBodyAt(int vertex, int* body) {
    tagGPosition p;
    if (int err = FsAskPointOfEntity(vertex, &p)) return err;
    GM_POINT_sf_t sf{{{p.x, p.y, p.z}}};
    int point = 0;
    if (int err = GM_POINT_create(&sf, &point)) return err;
    return GM_POINT_make_minimum_body(point, body);
}

// The faces of the body made from a closed wire: the sheet the kernel makes in place.
int makeSheet(int body, std::vector<int>* faces) {
    GM_tag_t first = 0;
    if (int err = GM_BODY_ask_first_edge(body, &first)) return err;
    int n = 0;
    GM_tag_t* made = nullptr;
    if (int err = GM_EDGE_make_faces_from_wire(first, 1, 1, &n, &made)) return err;
    faces->assign(made, made + (made ? n : 0));
    if (made) GM_MEMORY_free(made);
    return GM_ERR_OK;
}

}  // namespace

int JMEdgesShareEndPoints(int edgeA, int edgeB) {
    tagGPosition a0, a1, b0, b1;
    if (edgeEnds(edgeA, &a0, &a1) || edgeEnds(edgeB, &b0, &b1)) return 0;
    return ((McPositionEquals(a0, b0) && McPositionEquals(a1, b1)) ||
            (McPositionEquals(a0, b1) && McPositionEquals(a1, b0)))
               ? 1
               : 0;
}

int JMHasFaceWithoutSurface(TAG_LIST* faces) {
    if (!faces) return 0;
    for (int i = 0; i < faces->Count(); ++i) {
        GM_tag_t surf = 0;
        if ((*faces)[i] && GM_FACE_ask_surf((*faces)[i], &surf) == GM_ERR_OK && !surf) return 1;
    }
    return 0;
}

HRESULT JMCopyEntityMoniker(int oldEntity, int newEntity, IUnknown* domain, int featureId) {
    JMMonikerTableCopyAttributes(oldEntity, newEntity);
    int id = 0, count = 0;
    const int st = NmAskNameIds(oldEntity, &id, 1, 1, nullptr, &count);
    if (st >= 0 && count > 0) {
        if (FAILED(NmNameProfileEdge(domain, newEntity, id, featureId))) return E_FAIL;
        return S_OK;
    }
    return st < 0 ? st : S_OK;
}

int JMNameFittedSheetEdges(int oldBody, int newBody, IUnknown* domain, int featureId) {
    int err = 0;
    const std::vector<int> oldEdges = tags(GM_BODY_ask_edges, oldBody, &err);
    if (err) return kOwnFailure;
    const std::vector<int> newEdges = tags(GM_BODY_ask_edges, newBody, &err);
    if (err) return kOwnFailure;
    std::vector<bool> matched(newEdges.size(), false);
    for (int e : oldEdges)
        for (size_t j = 0; j < newEdges.size(); ++j)
            if (!matched[j] && JMEdgesShareEndPoints(e, newEdges[j])) {
                matched[j] = true;
                if (FAILED(JMCopyEntityMoniker(e, newEdges[j], domain, featureId))) return kOwnFailure;
                break;
            }
    return GM_ERR_OK;
}

int TransferTempVertexAttrs(int oldBody, int newBody, double* tolerance) {
    const double tol = tolerance ? *tolerance : 1e-8;
    int err = 0;
    const std::vector<int> oldVertices = tags(GM_BODY_ask_vertices, oldBody, &err);
    if (err) return TB_KERNEL_REPORT(err, "the vertices could not be listed", "TransferTempVertexAttrs");
    const std::vector<int> newVertices = tags(GM_BODY_ask_vertices, newBody, &err);
    if (err) return TB_KERNEL_REPORT(err, "the vertices could not be listed", "TransferTempVertexAttrs");
    for (int ov : oldVertices) {
        tagGPosition p;
        if (int e = pf::VertexPosition(ov, &p)) return TB_KERNEL_REPORT(e, "no vertex position", "TransferTempVertexAttrs");
        int nv = 0;
        for (int cand : newVertices) {
            tagGPosition q;
            if (pf::VertexPosition(cand, &q) == GM_ERR_OK && VectorLength(VectorDifference(p, q)) <= tol) {
                nv = cand;
                break;
            }
        }
        if (!nv) return kOwnFailure;
        int count = kMaxLoftVertexAttributes;
        int edges[kMaxLoftVertexAttributes], codes[kMaxLoftVertexAttributes];
        if (FAILED(GetLoftVertexAttributes(ov, &count, edges, codes))) {
            TB_REPORT(E_FAIL, "the loft vertex attributes could not be read", "TransferTempVertexAttrs");
            return kOwnFailure;
        }
        if (count == 0) continue;
        const std::vector<int> around = tags(GM_VERTEX_ask_edges, nv, &err);
        if (err) return TB_KERNEL_REPORT(err, "the vertex edges could not be listed", "TransferTempVertexAttrs");
        for (int i = 0; i < count; ++i) {
            tagGPosition e0, e1;
            GM_tag_t ev[2] = {0, 0};
            if (GM_EDGE_ask_vertices(edges[i], ev) != GM_ERR_OK || !ev[0] || !ev[1] ||
                pf::VertexPosition(ev[0], &e0) != GM_ERR_OK || pf::VertexPosition(ev[1], &e1) != GM_ERR_OK)
                continue;
            for (int ne : around) {
                GM_tag_t w[2] = {0, 0};
                tagGPosition w0, w1;
                if (GM_EDGE_ask_vertices(ne, w) != GM_ERR_OK || !w[0] || !w[1] ||
                    pf::VertexPosition(w[0], &w0) != GM_ERR_OK || pf::VertexPosition(w[1], &w1) != GM_ERR_OK)
                    continue;
                const bool same = VectorLength(VectorDifference(w0, e0)) <= tol &&
                                  VectorLength(VectorDifference(w1, e1)) <= tol;
                const bool opposite = VectorLength(VectorDifference(w0, e1)) <= tol &&
                                      VectorLength(VectorDifference(w1, e0)) <= tol;
                if (same || opposite) {
                    if (FAILED(SetLoftVertexAttribute(nv, ne, codes[i]))) {
                        TB_REPORT(E_FAIL, "the loft vertex attribute could not be written", "TransferTempVertexAttrs");
                        return kOwnFailure;
                    }
                    break;
                }
            }
        }
    }
    return GM_ERR_OK;
}

int QX_SHEET_fit_geometry_new1(int* sheet, IUnknown* domain, int featureId, double* vertexTolerance) {
    if (!sheet) return kOwnFailure;
    int err = 0;
    const std::vector<int> faces = tags(GM_BODY_ask_faces, *sheet, &err);
    if (err) return kOwnFailure;
    TAG_LIST faceList((int)faces.size(), faces.data());
    if (faces.empty() || !JMHasFaceWithoutSurface(&faceList)) return GM_ERR_OK;
    std::vector<int> edges = tags(GM_BODY_ask_edges, *sheet, &err);
    if (err) return err;
    GM_BODY_fill_hole_o_t o{4, 22102, 0, 18341, 0, edges.data(), 0, 22370, 22613, 22740};
    GM_track_r_t track{};
    int status = 0, made = 0, reserved = 0;
    err = FuBodyFillHole(*sheet, (int)edges.size(), edges.data(), 1e-6, &o, &track, &status, &made, &reserved);
    struct Release {
        GM_track_r_t& t;
        ~Release() { GM_track_r_f(&t); }
    } release{track};
    if (err) return err;
    if (status == GM_FILL_HOLE_ok) {
        std::vector<int> bodies;
        for (int i = 0; i < track.n_entries; ++i) {
            const GM_track_entry_t& e = track.entries[i];
            if (e.track != GM_track_fill_face) continue;
            for (int k = 0; k < e.n_products; ++k) {
                GM_tag_t body = 0;
                if (GM_FACE_ask_body(e.products[k], &body) != GM_ERR_OK || !body)
                    return TB_KERNEL_REPORT(kNoBodyForFace, "a filled face has no body", "QX_SHEET_fit_geometry_new1");
                if (std::find(bodies.begin(), bodies.end(), body) == bodies.end()) bodies.push_back(body);
            }
        }
        if (bodies.size() != 1) return kOwnFailure;
        const int fitted = bodies.front();
        if (int e = JMNameFittedSheetEdges(*sheet, fitted, domain, featureId)) return e;
        if (int e = TransferTempVertexAttrs(*sheet, fitted, vertexTolerance)) return e;
        GM_ENTITY_delete(1, sheet);
        *sheet = fitted;
        FsDebugCheckBody(fitted, "filledhole");
        return GM_ERR_OK;
    }
    TB_KERNEL_REPORT(status, "the sheet could not be fitted", "QX_SHEET_fit_geometry_new1");
    if (made) GM_ENTITY_delete(1, &made);
    return FillFailureResult(status);
}

int FillFailureResult(int status) {
    return status >= GM_FILL_HOLE_not_closed && status <= GM_FILL_HOLE_bad_result ? status : GM_FILL_HOLE_failed;
}

}  // namespace loft

using namespace loft;

extern "C" int JMCopyThickenTrackAttributes(int from, int to) {
    int attdef = 0;
    FuAskTagAttdef(&attdef);
    if (!attdef) return TB_KERNEL_REPORT(GM_ERR_general, "no tag attribute definition", "JMCopyThickenTrackAttributes");
    int n = 0;
    GM_tag_t* attribs = nullptr;
    if (int err = GM_ENTITY_ask_attribs(from, attdef, &n, &attribs))
        return TB_KERNEL_REPORT(err, "the attributes could not be read", "JMCopyThickenTrackAttributes");
    int err = GM_ERR_OK;
    for (int i = 0; i < n && !err; ++i) {
        int m = 0;
        int* values = nullptr;
        err = GM_ATTRIB_ask_ints(attribs[i], 0, &m, &values);
        GM_tag_t copy = 0;
        if (!err) err = GM_ATTRIB_create_empty(to, attdef, &copy);
        if (!err && m > 0) err = GM_ATTRIB_set_ints(copy, 0, m, values);
        if (values) GM_MEMORY_free(values);
        if (err) TB_KERNEL_REPORT(err, "the attribute could not be copied", "JMCopyThickenTrackAttributes");
    }
    if (attribs) GM_MEMORY_free(attribs);
    return err;
}

extern "C" int JMCreateUnAttributedWireFromEntityList(TAG_LIST* edges) {
    if (!edges) return 0;
    tb::frame::GeneralTopologyScope general(true);
    GM_POINT_sf_t origin{};
    int point = 0, body = 0;
    if (GM_POINT_create(&origin, &point) != GM_ERR_OK || GM_POINT_make_minimum_body(point, &body) != GM_ERR_OK)
        return 0;
    for (int i = 0; i < edges->Count(); ++i) {
        int cls = 0;
        if (GM_ENTITY_ask_class((*edges)[i], &cls) != GM_ERR_OK || cls != GM_CLASS_edge ||
            !FsAddEdgeToWireBody(body, (*edges)[i], 1, 0, nullptr)) {
            GM_ENTITY_delete(1, &body);
            return 0;
        }
    }
    return body;
}

extern "C" HRESULT QXMakeWireFromEdges(TAG_LIST* edges, IUnknown* domain, int featureId, int* body, bool makeSheetFlag,
                                       bool fitGeometry, bool nameEdges, int** sourceEdges, int** wireEdges,
                                       bool wireOption, bool newFitting) {
    static const char kFn[] = "QXMakeWireFromEdges";
    if (!edges || !body) return TB_REPORT(E_POINTER, "no edge list or body", kFn);
    if (sourceEdges) *sourceEdges = nullptr;
    if (wireEdges) *wireEdges = nullptr;
    const int n = edges->Count();
    if (n == 1) {
        int cls = 0;
        if (GM_ENTITY_ask_class((*edges)[0], &cls) == GM_ERR_OK && cls == GM_CLASS_vertex) {
            int made = 0;
            if (int err = pointBodyAt((*edges)[0], &made)) {
                TB_KERNEL_REPORT(err, "no point body at the vertex", kFn);
                return E_FAIL;
            }
            *body = made;
            return S_OK;
        }
    }
    if (n == 0) return TB_REPORT(E_INVALIDARG, "no edges", kFn);
    std::vector<int> input, replaced((size_t)n, 0);
    for (int i = 0; i < n; ++i) input.push_back((*edges)[i]);
    std::unique_ptr<int[]> srcOut, wireOut;
    if (sourceEdges && wireEdges) {
        srcOut.reset(new (std::nothrow) int[(size_t)n]());
        wireOut.reset(new (std::nothrow) int[(size_t)n]());
        if (!srcOut || !wireOut) return E_OUTOFMEMORY;
    }
    const GM_EDGE_make_wire_body_o_t options{1, (unsigned char)(wireOption ? 1 : 0), 1, 1, 1e-6};
    if (FuAskDebugFlag(kJournalFlag)) FuJournalMakeWireInputs(n, input.data(), &options, "ImprintedWire");
    int wire = 0;
    GM_TOPOL_track_r_t track{};
    struct Release {
        GM_TOPOL_track_r_t& t;
        ~Release() { GM_TOPOL_track_r_f(&t); }
    } release{track};
    if (int err = FuEdgeMakeWireBody(n, input.data(), &options, &wire, &track)) {
        TB_KERNEL_REPORT(err, "the wire could not be made", kFn);
        return E_FAIL;
    }
    auto fail = [&](HRESULT hr) {
        GM_ENTITY_delete(1, &wire);
        return hr;
    };
    HRESULT result = S_OK;
    for (int r = 0; r < track.n_track_records; ++r) {
        const GM_TOPOL_track_t& t = track.track_records[r];
        int edgeProducts = 0;
        for (int k = 0; k < t.n_product_topols; ++k) {
            int cls = 0;
            if (GM_ENTITY_ask_class(t.product_topols[k], &cls) != GM_ERR_OK || cls != GM_CLASS_edge) continue;
            if (++edgeProducts > 1) return fail(TB_REPORT(E_FAIL, "one edge made several wire edges", kFn));
            if (k >= t.n_original_topols) continue;
            const int source = t.original_topols[k], made = t.product_topols[k];
            const auto at = std::find(input.begin(), input.end(), source);
            if (at == input.end()) continue;
            if (nameEdges) {
                if (FAILED(JMCopyEntityMoniker(source, made, domain, featureId))) result = E_FAIL;
                JMCopyThickenTrackAttributes(source, made);
            }
            const size_t pos = (size_t)(at - input.begin());
            replaced[pos] = made;
            if (srcOut) {
                srcOut[pos] = source;
                wireOut[pos] = made;
            }
        }
    }
    // Every input edge must have its wire edge.
    for (int e : replaced)
        if (!e) return fail(TB_REPORT(E_FAIL, "an edge has no wire edge", kFn));
    edges->Clear();
    for (int e : replaced) edges->AddNoCheck(e);
    FsDebugCheckBody(wire, "ImprintedWire");
    GM_logical_t general = 0;
    GM_SESSION_ask_general_topology(&general);
    if (!general && makeSheetFlag) {
        int open = 1, va = 0, vb = 0;
        const bool closed = QX_WIRE_is_open(wire, &open, &va, &vb) == GM_ERR_OK && !open;
        // An open wire stays as it is, also when fitting was asked for.
        if (closed) {
            std::vector<int> faces;
            if (int err = makeSheet(wire, &faces)) {
                TB_KERNEL_REPORT(err, "no faces could be made from the wire", kFn);
                return fail(E_FAIL);
            }
            if (fitGeometry) {
                int err = GM_ERR_OK;
                if (newFitting) {
                    // The fitted sheet has edges of its own: the list takes
                    // them in the input order, matched by their end points.
                    std::vector<std::pair<tagGPosition, tagGPosition>> ends;
                    for (int e : replaced) {
                        tagGPosition a, b;
                        edgeEnds(e, &a, &b);
                        ends.emplace_back(a, b);
                    }
                    err = QX_SHEET_fit_geometry_new1(&wire, domain, featureId, nullptr);
                    if (!err) {
                        int e2 = 0;
                        const std::vector<int> fitted = tags(GM_BODY_ask_edges, wire, &e2);
                        edges->Clear();
                        for (const auto& [a, b] : ends)
                            for (int e : fitted) {
                                tagGPosition c, d;
                                if (edgeEnds(e, &c, &d) == GM_ERR_OK &&
                                    ((McPositionEquals(a, c) && McPositionEquals(b, d)) ||
                                     (McPositionEquals(a, d) && McPositionEquals(b, c)))) {
                                    edges->AddNoCheck(e);
                                    break;
                                }
                            }
                    }
                } else {
                    for (int f : faces)
                        if (!err) err = GM_FACE_attach_surf_fitting(f);
                }
                if (err) {
                    TB_KERNEL_REPORT(err, "no surface could be fitted", kFn);
                    return fail(E_FAIL);
                }
                FsDebugCheckBody(wire, "ImprintedWireWithGeom");
            }
        }
    }
    *body = wire;
    if (srcOut) {
        *sourceEdges = srcOut.release();
        *wireEdges = wireOut.release();
    }
    return result;
}

namespace loft {

HRESULT JMCreateAttributedWireCSFromProfile(IUnknown* profile, IUnknown* feature, int* wire, bool openAllowed,
                                            bool mustBeClosed) {
    static const char kFn[] = "JMCreateAttributedWireCSFromProfile";
    IUnknown* domain = nullptr;
    HRESULT hr = FsGetFeatureDomain(feature, &domain, 1);
    if (FAILED(hr)) return TB_REPORT(hr, "the feature has no naming domain", kFn);
    hr = NmCreateNamedProfileWire(domain, profile, feature, wire, 1, 1, 0, 0);
    if (FAILED(hr)) {
        TB_REPORT(hr, "the profile wire could not be made", kFn);
    } else if (!openAllowed && mustBeClosed) {
        int open = 0, a = 0, b = 0;
        if (QX_WIRE_is_open(*wire, &open, &a, &b) != GM_ERR_OK || open) hr = E_FAIL;
    }
    if (domain) domain->Release();
    return hr;
}

}  // namespace loft

namespace {

// Kernel curves of the profile's elements (arcs about the profile's normal).
int profileCurves(IJProfile* p, int count, std::vector<int>& curves, std::vector<GM_interval_t>& intervals) {
    std::vector<HostCurveRecord> records((size_t)count);
    int got = 0;
    if (FAILED(p->GetCurves(count, records.data(), &got)) || got != count) return kOwnFailure;
    double normal[3] = {0, 0, 1};
    if (ComPtr<IJPlane> plane = ComQuery<IJPlane>(p)) {
        HostPlaneRecord* rec = nullptr;
        if (SUCCEEDED(plane->GetPlane(&rec)) && rec)
            for (int c = 0; c < 3; ++c) normal[c] = rec->normal[c];
        std::free(rec);
    }
    for (const HostCurveRecord& r : records) {
        int curve = 0;
        GM_interval_t interval{};
        if (int err = SgMakeKernelCurveOfElement(r.type, r.start, r.end, r.center, normal, &curve, &interval)) {
            if (!curves.empty()) GM_ENTITY_delete((int)curves.size(), curves.data());
            curves.clear();
            return err;
        }
        curves.push_back(curve);
        intervals.push_back(interval);
    }
    return GM_ERR_OK;
}

}  // namespace

extern "C" int JMCreateUnattributedWireBodyFromProfile(IJProfile* profile, bool fromCurves, bool* isPoint) {
    static const char kFn[] = "JMCreateUnattributedWireBodyFromProfile";
    if (!profile) {
        TB_REPORT(E_POINTER, "no profile", kFn);
        return 0;
    }
    tb::frame::GeneralTopologyScope general(true);
    int count = 0;
    if (FAILED(profile->GetCurveCount(&count))) {
        TB_REPORT(E_FAIL, "the profile's curves could not be counted", kFn);
        return 0;
    }
    if (count == 0) {
        int points = 0;
        if (FAILED(profile->GetPointCount(&points)) || points != 1) return 0;
        int key = 0, got = 0;
        tagGPosition at{};
        if (FAILED(profile->GetPointKeys(1, &key, &got)) || FAILED(profile->GetPoints(1, &at, &got)) || got != 1) {
            TB_REPORT(E_FAIL, "the profile's point could not be read", kFn);
            return 0;
        }
        GM_POINT_sf_t sf{{{at.x, at.y, at.z}}};
        int point = 0, body = 0;
        if (int err = GM_POINT_create(&sf, &point)) {
            TB_KERNEL_REPORT(err, "no point", kFn);
            return 0;
        }
        if (int err = GM_POINT_make_minimum_body(point, &body)) {
            TB_KERNEL_REPORT(err, "no point body", kFn);
            GM_ENTITY_delete(1, &point);
            return 0;
        }
        int n = 0;
        GM_tag_t* v = nullptr;
        if (isPoint && GM_BODY_ask_vertices(body, &n, &v) == GM_ERR_OK && n > 0) *isPoint = true;
        if (v) GM_MEMORY_free(v);
        return body;
    }
    std::vector<int> curves;
    std::vector<GM_interval_t> intervals;
    if (int err = profileCurves(profile, count, curves, intervals)) {
        TB_KERNEL_REPORT(err, "the profile's curves could not be converted", kFn);
        return 0;
    }
    int body = 0;
    if (fromCurves) {
        GM_CURVE_make_wire_body_o_t o{};
        o.o_t_version = 1;
        o.tolerance = 1e-6;
        if (int err = GM_CURVE_make_wire_body_2(count, curves.data(), intervals.data(), &o, &body, nullptr, nullptr,
                                                nullptr)) {
            TB_KERNEL_REPORT(err, "the profile wire could not be made", kFn);
            body = 0;
        }
        GM_ENTITY_delete((int)curves.size(), curves.data());
        return body;
    }
    int keys = 0;
    std::vector<int> keyList((size_t)count);
    profile->GetKeys(count, keyList.data(), &keys);
    // The curves one by one: the first makes the wire, each further one is
    // joined at the wire's free ends.
    int err = GM_CURVE_make_wire_body(curves[0], intervals[0], &body);
    for (size_t i = 1; i < curves.size() && !err; ++i) {
        err = GM_BODY_add_curve_to_wire(body, curves[i], intervals[i], 1e-6, 0, nullptr, nullptr, nullptr, nullptr);
        if (!err) curves[i] = 0;  // consumed
    }
    for (int& c : curves)
        if (c) GM_ENTITY_delete(1, &c);
    if (err) {
        TB_KERNEL_REPORT(err, "the profile's curves could not be put on the wire", kFn);
        if (body) GM_ENTITY_delete(1, &body);
        return 0;
    }
    return body;
}
