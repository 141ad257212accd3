// Wire bodies from edges and sheets fitted to them.
#include "loft/LoftWires.h"

#include <gmkernel/gm.h>
#include <gmkernel/gm_wire.h>
#include <tarnbrook/host_interfaces.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/KernelHelpers.h"
#include "frame/TokenAttributes.h"
#include "frame/Vectors.h"
#include "loft/BCurveOps.h"
#include "loft/LoftVertexAttributes.h"

using namespace tb::frame;

namespace loft {
namespace {

// Builds kernel wire or point bodies from edge lists and profiles, and can turn a closed wire into
// a sheet with fitted surfaces. The main path makes the wire, uses the kernel's tracking to pair
// each input edge with its wire edge, copies names and tag attributes across, and only then makes
// faces and fits them. Fitting through the hole fill produces a new body, so names and loft vertex
// attributes are carried over by comparing end points and vertex positions while the old sheet
// still exists. Kernel entities are plain integer tags with 0 for none, and failure paths delete
// the unfinished bodies by hand.
constexpr int kJournalFlag = 17;
constexpr int kFillHoleOptionsVersion = 4;
// Capacity of the fixed arrays that receive one vertex's attributes in TransferTempVertexAttrs;
// both arrays there must keep this size.
constexpr int kMaxLoftVertexAttributes = 10;

// The end points of an edge from its geometry and interval.
int edgeEnds(int edge, tagGPosition* a, tagGPosition* b) {
    GM_vector_t ends[2];
    // On an error neither output is written, so callers must test the result before they use the
    // points.
    if (int err = pf::EdgeAskGeometry(edge, true, nullptr, nullptr, ends, nullptr, nullptr)) return err;
    *a = McMakePosition(ends[0].coord[0], ends[0].coord[1], ends[0].coord[2]);
    *b = McMakePosition(ends[1].coord[0], ends[1].coord[1], ends[1].coord[2]);
    return GM_ERR_OK;
}

// Makes a new point body at the position of an existing vertex; the vertex itself is only read,
// and its own body stays as it is.
int pointBodyAt(int vertex, int* body) {
    tagGPosition p;
    if (int err = pf::AskPointOfEntity(vertex, &p)) return err;
    int point = 0;
    if (int err = pf::PointCreate(p, &point)) return err;
    return pf::PointMakeMinimumBody(point, body);
}

// The faces of the body made from a closed wire: the sheet the kernel makes in place.
int makeSheet(int body, std::vector<int>* faces) {
    // The first edge is enough to identify the wire, since the body holds nothing else at this
    // stage.
    int first = 0;
    if (int err = pf::BodyAskFirstEdge(body, &first)) return err;
    return pf::EdgeMakeFacesFromWire(first, true, true, *faces);
}

}  // namespace

// Compares only the two end points, in either direction; the curve between them is not looked at.
// Two half circles over the same diameter therefore count as the same edge, and an edge whose
// geometry cannot be read matches nothing.
int JMEdgesShareEndPoints(int edgeA, int edgeB) {
    tagGPosition a0, a1, b0, b1;
    if (edgeEnds(edgeA, &a0, &a1) || edgeEnds(edgeB, &b0, &b1)) return 0;
    return ((McPositionEquals(a0, b0) && McPositionEquals(a1, b1)) ||
            (McPositionEquals(a0, b1) && McPositionEquals(a1, b0)))
               ? 1
               : 0;
}

// Decides whether a sheet needs fitting at all. A null list, a zero entry or a face whose surface
// query fails counts as having nothing to fit.
int JMHasFaceWithoutSurface(TAG_LIST* faces) {
    if (!faces) return 0;
    for (int i = 0; i < faces->Count(); ++i) {
        int surf = 0;
        if ((*faces)[i] && pf::FaceAskSurface((*faces)[i], &surf) == GM_ERR_OK && !surf) return 1;
    }
    return 0;
}

// Copies the moniker table's attributes first, then gives the new entity the first name id of the
// old one under the given feature. An entity without a name id is no error: it answers S_OK and
// the new one stays without that name.
HRESULT JMCopyEntityMoniker(int oldEntity, int newEntity, IUnknown* domain, int featureId) {
    JMMonikerTableCopyAttributes(oldEntity, newEntity);
    int id = 0, count = 0;
    const int st = pf::AskNameIds(oldEntity, &id, 1, &count);
    if (st >= 0 && count > 0) {
        if (FAILED(pf::NameProfileEdge(domain, newEntity, id, featureId))) return E_FAIL;
        return S_OK;
    }
    // A negative status already reads as a failure to FAILED, so it is passed on unchanged.
    return st < 0 ? st : S_OK;
}

// Pairs the edges of both bodies by their end points and copies the names across. An old edge that
// finds no partner is passed over without an error; only a failed query or a failed copy stops the
// work.
int JMNameFittedSheetEdges(int oldBody, int newBody, IUnknown* domain, int featureId) {
    std::vector<int> oldEdges, newEdges;
    if (pf::BodyAskEdges(oldBody, oldEdges) || pf::BodyAskEdges(newBody, newEdges)) return kOwnFailure;
    // Each new edge is taken once. Without this, two old edges with the same end points, such as
    // two half circles, would both name the first new edge and leave the second without a name.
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

// Carries the loft vertex attributes from the old body to the new one. An attribute ties a vertex
// to one of its edges with a code, so both the vertex and the edge have to be found again by
// position on the new body.
int TransferTempVertexAttrs(int oldBody, int newBody, double* tolerance) {
    const double tol = tolerance ? *tolerance : 1e-8;
    std::vector<int> oldVertices, newVertices;
    if (int err = pf::BodyAskVertices(oldBody, oldVertices))
        return TB_KERNEL_REPORT(err, "the vertices could not be listed", "TransferTempVertexAttrs");
    if (int err = pf::BodyAskVertices(newBody, newVertices))
        return TB_KERNEL_REPORT(err, "the vertices could not be listed", "TransferTempVertexAttrs");
    for (int ov : oldVertices) {
        tagGPosition p;
        if (int e = pf::VertexPosition(ov, &p)) return TB_KERNEL_REPORT(e, "no vertex position", "TransferTempVertexAttrs");
        int nv = 0;
        for (int cand : newVertices) {
            tagGPosition q;
            // The first vertex within the tolerance wins, so the tolerance must stay below the
            // distance between neighbouring vertices. Candidates whose position cannot be read are
            // skipped.
            if (pf::VertexPosition(cand, &q) == GM_ERR_OK && VectorLength(VectorDifference(p, q)) <= tol) {
                nv = cand;
                break;
            }
        }
        // Every old vertex needs a partner, also one that carries no attributes, because this test
        // comes before the attributes are read.
        if (!nv) return kOwnFailure;
        // Goes in as the capacity of the two arrays and comes back as the number of entries
        // filled.
        int count = kMaxLoftVertexAttributes;
        int edges[kMaxLoftVertexAttributes], codes[kMaxLoftVertexAttributes];
        if (FAILED(GetLoftVertexAttributes(ov, &count, edges, codes))) {
            TB_REPORT(E_FAIL, "the loft vertex attributes could not be read", "TransferTempVertexAttrs");
            return kOwnFailure;
        }
        if (count == 0) continue;
        std::vector<int> around;
        if (int err = pf::VertexAskEdges(nv, around)) return TB_KERNEL_REPORT(err, "the vertex edges could not be listed", "TransferTempVertexAttrs");
        for (int i = 0; i < count; ++i) {
            tagGPosition e0, e1;
            int ev[2] = {0, 0};
            // The attribute's edge belongs to the old body, which must therefore still exist here.
            // An edge without a readable vertex at both ends cannot be matched by position, and
            // its attribute is left out.
            if (pf::EdgeAskVertices(edges[i], ev) != GM_ERR_OK || !ev[0] || !ev[1] ||
                pf::VertexPosition(ev[0], &e0) != GM_ERR_OK || pf::VertexPosition(ev[1], &e1) != GM_ERR_OK)
                continue;
            for (int ne : around) {
                int w[2] = {0, 0};
                tagGPosition w0, w1;
                if (pf::EdgeAskVertices(ne, w) != GM_ERR_OK || !w[0] || !w[1] ||
                    pf::VertexPosition(w[0], &w0) != GM_ERR_OK || pf::VertexPosition(w[1], &w1) != GM_ERR_OK)
                    continue;
                const bool same = VectorLength(VectorDifference(w0, e0)) <= tol &&
                                  VectorLength(VectorDifference(w1, e1)) <= tol;
                // The new edge may run the other way round: an old edge from A to B also matches a
                // new one from B to A.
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

// Leaves the sheet untouched when all its faces have surfaces. Otherwise it fills the boundary as
// a hole, finds the new body through the tracking records, moves names and vertex attributes over
// and swaps the tag in *sheet. The caller's edge and face tags of the old sheet are dead after a
// successful fit.
int QX_SHEET_fit_geometry_new1(int* sheet, IUnknown* domain, int featureId, double* vertexTolerance) {
    if (!sheet) return kOwnFailure;
    std::vector<int> faces;
    if (pf::BodyAskFaces(*sheet, faces)) return kOwnFailure;
    TAG_LIST faceList((int)faces.size(), faces.data());
    if (faces.empty() || !JMHasFaceWithoutSurface(&faceList)) return GM_ERR_OK;
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(*sheet, edges)) return err;
    GM_BODY_fill_hole_o_t o{kFillHoleOptionsVersion, GM_FILL_HOLE_fill_token, 0, GM_FILL_HOLE_surface_token,
                            0, edges.data(), 0, GM_FILL_HOLE_tangency_token, GM_FILL_HOLE_repair_token,
                            GM_FILL_HOLE_report_token};
    GM_track_r_t track{};
    int status = 0, made = 0;
    const int err = pf::BodyFillHole(*sheet, edges, 1e-6, o, &track, &status, &made);
    // Frees the tracking data on every return from here on, including the error return just below.
    struct Release {
        GM_track_r_t& t;
        ~Release() { pf::FreeTrack(&t); }
    } release{track};
    // Two results are told apart: err says that the call itself failed, while status says how the
    // fill ended when the call went through.
    if (err) return err;
    if (status == GM_FILL_HOLE_ok) {
        std::vector<int> bodies;
        for (int i = 0; i < track.n_entries; ++i) {
            const GM_track_entry_t& e = track.entries[i];
            if (e.track != GM_track_fill_face) continue;
            for (int k = 0; k < e.n_products; ++k) {
                int body = 0;
                if (pf::FaceAskBody(e.products[k], &body) != GM_ERR_OK || !body)
                    return TB_KERNEL_REPORT(kNoBodyForFace, "a filled face has no body", "QX_SHEET_fit_geometry_new1");
                // A body is listed once however many of its faces were filled: three faces of one
                // body give one entry, and faces spread over two bodies give two entries and fail
                // the test below.
                if (std::find(bodies.begin(), bodies.end(), body) == bodies.end()) bodies.push_back(body);
            }
        }
        if (bodies.size() != 1) return kOwnFailure;
        const int fitted = bodies.front();
        // Names and vertex attributes are read from the old sheet's edges and vertices, so both
        // transfers must come before the old sheet is deleted.
        if (int e = JMNameFittedSheetEdges(*sheet, fitted, domain, featureId)) return e;
        if (int e = TransferTempVertexAttrs(*sheet, fitted, vertexTolerance)) return e;
        pf::Delete(*sheet);
        *sheet = fitted;
        pf::DebugCheckBody(fitted, "filledhole");
        return GM_ERR_OK;
    }
    TB_KERNEL_REPORT(status, "the sheet could not be fitted", "QX_SHEET_fit_geometry_new1");
    // A fill that ended badly may still have left a body behind; *sheet keeps the old sheet in
    // that case.
    if (made) pf::Delete(made);
    return FillFailureResult(status);
}

int FillFailureResult(int status) {
    // The range test relies on the kernel's status tokens from not_closed to bad_result being
    // consecutive.
    return status >= GM_FILL_HOLE_not_closed && status <= GM_FILL_HOLE_bad_result ? status : GM_FILL_HOLE_failed;
}

}  // namespace loft

using namespace loft;

// Adds a new attribute to the target for each one found on the source, with the same integers.
extern "C" int JMCopyThickenTrackAttributes(int from, int to) {
    if (!pf::EntryCheck("JMCopyThickenTrackAttributes").Entities({from, to})) return GM_ERR_bad_argument;
    const int attdef = pf::GetAttdef(pf::Attdef::Tag);
    if (!attdef) return TB_KERNEL_REPORT(GM_ERR_general, "no tag attribute definition", "JMCopyThickenTrackAttributes");
    std::vector<int> attribs;
    if (int err = pf::EntityAskAttribs(from, attdef, attribs))
        return TB_KERNEL_REPORT(err, "the attributes could not be read", "JMCopyThickenTrackAttributes");
    int err = GM_ERR_OK;
    // Stops at the first failure; copies already written to the target stay there.
    for (size_t i = 0; i < attribs.size() && !err; ++i) {
        std::vector<int> values;
        err = pf::AttribAskInts(attribs[i], 0, values);
        int copy = 0;
        if (!err) err = pf::MarkEntity(to, attdef, &copy);
        // A source attribute without integers still gives the target an attribute, just an empty
        // one.
        if (!err && !values.empty()) err = pf::AttribSetInts(copy, 0, values);
        if (err) TB_KERNEL_REPORT(err, "the attribute could not be copied", "JMCopyThickenTrackAttributes");
    }
    return err;
}

extern "C" int JMCreateUnAttributedWireFromEntityList(TAG_LIST* edges) {
    if (!pf::EntryCheck("JMCreateUnAttributedWireFromEntityList").List(edges)) return 0;
    if (!edges) return 0;
    tb::frame::GeneralTopologyScope general(true);
    int point = 0, body = 0;
    // The edges need a body to be added to, so a point body at the origin serves as the start. An
    // empty list comes back as this point body.
    if (pf::PointCreate(tagGPosition{0, 0, 0}, &point) != GM_ERR_OK || pf::PointMakeMinimumBody(point, &body) != GM_ERR_OK)
        return 0;
    for (int i = 0; i < edges->Count(); ++i) {
        // All or nothing: one entry that is no edge, or that cannot be added, discards the whole
        // body.
        if (!pf::IsOfClass((*edges)[i], GM_CLASS_edge) ||
            !pf::AddEdgeToWireBody(body, (*edges)[i], true, false, nullptr)) {
            pf::Delete(body);
            return 0;
        }
    }
    return body;
}

extern "C" HRESULT QXMakeWireFromEdges(TAG_LIST* edges, IUnknown* domain, int featureId, int* body, bool makeSheetFlag,
                                       bool fitGeometry, bool nameEdges, int** sourceEdges, int** wireEdges,
                                       bool wireOption, bool newFitting) {
    if (!pf::EntryCheck("QXMakeWireFromEdges").List(edges)) return pf::kForeignInput;
    static const char kFn[] = "QXMakeWireFromEdges";
    if (!edges || !body) return TB_REPORT(E_POINTER, "no edge list or body", kFn);
    // Cleared before anything can fail, so that from here on a caller may apply delete[] to both
    // whatever the result. They also stay null for a vertex input.
    if (sourceEdges) *sourceEdges = nullptr;
    if (wireEdges) *wireEdges = nullptr;
    const int n = edges->Count();
    if (n == 1) {
        // A single vertex returns early: the caller's list keeps the vertex, and no naming or
        // sheet step is run.
        if (pf::IsOfClass((*edges)[0], GM_CLASS_vertex)) {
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
    // Runs parallel to input; a 0 marks an input edge whose wire edge has not been found yet.
    std::vector<int> input, replaced((size_t)n, 0);
    for (int i = 0; i < n; ++i) input.push_back((*edges)[i]);
    std::unique_ptr<int[]> srcOut, wireOut;
    // The pairs are given only when both arrays are asked for. They are allocated before the wire
    // is made, so running out of memory leaves no body to delete.
    if (sourceEdges && wireEdges) {
        srcOut.reset(new (std::nothrow) int[(size_t)n]());
        wireOut.reset(new (std::nothrow) int[(size_t)n]());
        if (!srcOut || !wireOut) return E_OUTOFMEMORY;
    }
    const GM_EDGE_make_wire_body_o_t options{1, (unsigned char)(wireOption ? 1 : 0), 1, 1, 1e-6};
    if (pf::DebugFlag(kJournalFlag)) pf::JournalMakeWireInputs(input, options, "ImprintedWire");
    int wire = 0;
    GM_TOPOL_track_r_t track{};
    // Set up before the kernel call so that the tracking data is freed also when the call fails.
    struct Release {
        GM_TOPOL_track_r_t& t;
        ~Release() { pf::FreeTopolTrack(&t); }
    } release{track};
    if (int err = pf::EdgeMakeWireBody(input, options, &wire, &track)) {
        TB_KERNEL_REPORT(err, "the wire could not be made", kFn);
        return E_FAIL;
    }
    // For every failure after the wire exists: deletes it and passes the code through.
    auto fail = [&](HRESULT hr) {
        pf::Delete(wire);
        return hr;
    };
    // A naming failure is remembered here while the loop goes on, so the remaining edges still get
    // their partners.
    HRESULT result = S_OK;
    for (int r = 0; r < track.n_track_records; ++r) {
        const GM_TOPOL_track_t& t = track.track_records[r];
        int edgeProducts = 0;
        for (int k = 0; k < t.n_product_topols; ++k) {
            if (!pf::IsOfClass(t.product_topols[k], GM_CLASS_edge)) continue;
            // A wire edge must answer to one input edge. A record with one source and two edge
            // products, as when an edge was split, fails at the second product.
            if (++edgeProducts > 1) return fail(TB_REPORT(E_FAIL, "one edge made several wire edges", kFn));
            // Sources and products are paired by their index in the record; a product beyond the
            // last source has none to be paired with.
            if (k >= t.n_original_topols) continue;
            const int source = t.original_topols[k], made = t.product_topols[k];
            // Finds the first position only. With the input 7, 9, 7 the third slot stays 0, and
            // the check after the loop refuses the list.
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
    // The caller's list is changed only after every edge has its partner; any failure before this
    // leaves it as it came in.
    edges->Clear();
    for (int e : replaced) edges->AddNoCheck(e);
    pf::DebugCheckBody(wire, "ImprintedWire");
    if (!pf::SessionGeneralTopology() && makeSheetFlag) {
        // Starts as open, and a failed query also counts as not closed, so faces are made only
        // from a wire known to be closed.
        bool open = true;
        int va = 0, vb = 0;
        const bool closed = pf::WireIsOpen(wire, &open, &va, &vb) == GM_ERR_OK && !open;
        // An open wire stays as it is, also when fitting was asked for.
        if (closed) {
            std::vector<int> faces;
            // The faces are added to the same body, so from here on the tag in wire stands for a
            // sheet.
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
                    // The end points must be taken now: a successful fit deletes the old sheet,
                    // and the edges in replaced go with it.
                    for (int e : replaced) {
                        tagGPosition a, b;
                        edgeEnds(e, &a, &b);
                        ends.emplace_back(a, b);
                    }
                    // Passes the wire by address because the fit may put a new body's tag there.
                    // Without a tolerance the vertices are matched within 1e-8.
                    err = QX_SHEET_fit_geometry_new1(&wire, domain, featureId, nullptr);
                    if (!err) {
                        std::vector<int> fitted;
                        pf::BodyAskEdges(wire, fitted);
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
                    // Here the faces get their surfaces in place, so the body and the edges in the
                    // caller's list stay the same. After the first error the remaining faces are
                    // skipped.
                    for (int f : faces)
                        if (!err) err = pf::FaceAttachSurfFitting(f);
                }
                if (err) {
                    TB_KERNEL_REPORT(err, "no surface could be fitted", kFn);
                    return fail(E_FAIL);
                }
                pf::DebugCheckBody(wire, "ImprintedWireWithGeom");
            }
        }
    }
    *body = wire;
    // Ownership passes to the caller only here; on every earlier return the arrays free
    // themselves.
    if (srcOut) {
        *sourceEdges = srcOut.release();
        *wireEdges = wireOut.release();
    }
    return result;
}

namespace loft {

// The wire is tested for being closed only when openAllowed is false and mustBeClosed is true; any
// other combination accepts an open wire. A wire whose state cannot be asked counts as open.
HRESULT JMCreateAttributedWireCSFromProfile(IUnknown* profile, IUnknown* feature, int* wire, bool openAllowed,
                                            bool mustBeClosed) {
    static const char kFn[] = "JMCreateAttributedWireCSFromProfile";
    IUnknown* domain = nullptr;
    HRESULT hr = pf::GetFeatureDomain(feature, &domain);
    if (FAILED(hr)) return TB_REPORT(hr, "the feature has no naming domain", kFn);
    hr = pf::CreateNamedProfileWireOfLoft(domain, profile, feature, wire);
    if (FAILED(hr)) {
        TB_REPORT(hr, "the profile wire could not be made", kFn);
    } else if (!openAllowed && mustBeClosed) {
        bool open = false;
        int a = 0, b = 0;
        if (pf::WireIsOpen(*wire, &open, &a, &b) != GM_ERR_OK || open) hr = E_FAIL;
    }
    // The domain came back with a reference of its own, which is given up on success and failure
    // alike.
    if (domain) domain->Release();
    return hr;
}

}  // namespace loft

namespace {

// Kernel curves of the profile's elements (arcs about the profile's normal).
int profileCurves(IJProfile* p, int count, std::vector<int>& curves, std::vector<GM_interval_t>& intervals) {
    // Fills both vectors in step, so curves[i] always goes with intervals[i].
    std::vector<HostCurveRecord> records;
    if (FAILED(pf::ProfileCurves(p, count, records))) return kOwnFailure;
    // The z axis stands in when the profile's plane cannot be read.
    double normal[3] = {0, 0, 1};
    HostPlaneRecord plane{};
    if (SUCCEEDED(pf::ReadProfilePlane(p, &plane)))
        for (int c = 0; c < 3; ++c) normal[c] = plane.normal[c];
    for (const HostCurveRecord& r : records) {
        int curve = 0;
        GM_interval_t interval{};
        if (int err = pf::MakeKernelCurveOfElement(r.type, r.start, r.end, r.center, normal, &curve, &interval)) {
            // The curves made so far belong to no body yet, so they are deleted here and the
            // caller has nothing to clean up.
            pf::DeleteEntities(curves);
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
    if (FAILED(pf::ProfileCurveCount(profile, &count))) {
        TB_REPORT(E_FAIL, "the profile's curves could not be counted", kFn);
        return 0;
    }
    // Without curves the profile must hold exactly one point; none, or two and more, give 0
    // without a report.
    if (count == 0) {
        int points = 0;
        if (FAILED(pf::ProfilePointCount(profile, &points)) || points != 1) return 0;
        int key = 0;
        tagGPosition at{};
        if (FAILED(pf::ProfileFirstPoint(profile, &key, &at))) {
            TB_REPORT(E_FAIL, "the profile's point could not be read", kFn);
            return 0;
        }
        int point = 0, body = 0;
        if (int err = pf::PointCreate(at, &point)) {
            TB_KERNEL_REPORT(err, "no point", kFn);
            return 0;
        }
        if (int err = pf::PointMakeMinimumBody(point, &body)) {
            TB_KERNEL_REPORT(err, "no point body", kFn);
            // No body holds the point yet, so it has to be deleted on its own.
            pf::Delete(point);
            return 0;
        }
        std::vector<int> vertices;
        // Only ever set to true: the caller must start it at false to be able to read it
        // afterwards.
        if (isPoint && pf::BodyAskVertices(body, vertices) == GM_ERR_OK && !vertices.empty()) *isPoint = true;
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
        if (int err = pf::CurvesMakeWireBody(curves, intervals, o, &body)) {
            TB_KERNEL_REPORT(err, "the profile wire could not be made", kFn);
            body = 0;
        }
        // The curves are deleted whether or not the wire was made; the caller gets only the body.
        pf::DeleteEntities(curves);
        return body;
    }
    std::vector<int> keyList;
    pf::ProfileKeys(profile, count, keyList);
    // The curves one by one: the first makes the wire, each further one is
    // joined at the wire's free ends.
    int err = pf::CurveMakeWireBody(curves[0], intervals[0], &body);
    for (size_t i = 1; i < curves.size() && !err; ++i) {
        err = pf::BodyAddCurveToWire(body, curves[i], intervals[i], 1e-6);
        // A cleared slot keeps the loop below from deleting a curve the wire has taken. With four
        // curves and a failure at the third, slot 1 is 0 and the curves in slots 0, 2 and 3 are
        // deleted.
        if (!err) curves[i] = 0;  // consumed
    }
    for (int c : curves)
        if (c) pf::Delete(c);
    if (err) {
        TB_KERNEL_REPORT(err, "the profile's curves could not be put on the wire", kFn);
        // A wire with only part of the curves is not handed out.
        if (body) pf::Delete(body);
        return 0;
    }
    return body;
}
