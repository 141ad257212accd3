// Loft inputs: section and guide kinds, guide tangency, rubber faces, end
// wires and the tangency marks of end-section edges.

#include "loft/LoftInputs.h"

#include <gmkernel/gm_ops.h>

#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "frame/TokenList.h"
#include "loft/IntersectionCurveSection.h"
#include "loft/LoftCrossSection.h"
#include "loft/LoftQueries.h"
#include "loft/LoftVertexAttributes.h"
#include "loft/LoftWires.h"
#include "loft/LoftedFeature.h"

namespace {

// The version from which the second face of a single periodic edge is taken
// when the first is planar.
constexpr int kSecondFaceFrom = 20;

// Removes all attributes of the Tag definition from the listed edges, whoever wrote them. The
// deletion status is not checked, so one edge that fails does not keep the rest from being
// cleaned.
void DeleteTagAttributes(const std::vector<int>& edges) {
    const int attdef = pf::GetAttdef(pf::Attdef::Tag);
    if (!attdef) return;
    for (int e : edges) {
        int deleted = 0;
        pf::EntityDeleteAttribs(e, attdef, &deleted);
    }
}

// A failed query counts as not planar. The face choice in MarkEdgeFacesForTangency therefore
// treats an unreadable face like a curved one.
bool IsPlanarFace(int face) {
    int surface = 0, cls = 0;
    return pf::FaceAskSurface(face, &surface) == GM_ERR_OK && surface && pf::AskClass(surface, &cls) == GM_ERR_OK &&
           cls == GM_CLASS_plane;
}

}  // namespace

// Sorts each input into a kind by asking for interfaces, the profile first, so an object that
// answers both ends up as a profile. Each non-null profiles entry carries a reference the caller
// must release; edge sets leave theirs null. With requireValid 0 any topology proxy is accepted as
// an edge set. After a failure no profile reference is left with the caller, though kinds may
// already be filled.
HRESULT GetCrossSectionTypes(JIDREF* inputs, int count, int requireValid, IUnknown** profiles, int* kinds) {
    static const char kFunction[] = "GetCrossSectionTypes";
    if (count > 0 && (!inputs || !profiles || !kinds)) return TB_REPORT(E_POINTER, "no input array", kFunction);
    // Takes the number of entries already finished: a failure at input 2 releases 0 and 1, while
    // entry 2 is still null from the top of its turn.
    auto releaseFound = [&](int upTo) {
        for (int k = 0; k < upTo; ++k)
            if (profiles[k]) {
                profiles[k]->Release();
                profiles[k] = nullptr;
            }
    };
    for (int i = 0; i < count; ++i) {
        profiles[i] = nullptr;
        kinds[i] = 0;
        IUnknown* object = inputs[i].object;
        if (!object) {
            releaseFound(i);
            return TB_REPORT(E_POINTER, "an input has no object", kFunction);
        }
        IJProfile* profile = nullptr;
        if (SUCCEEDED(pf::QueryAs(object, &profile)) && profile) {
            // The reference from the query is not released here; it moves into the output array.
            profiles[i] = profile;
            kinds[i] = loft::kKindProfile;
            continue;
        }
        IJTopoProxy* proxy = nullptr;
        if (SUCCEEDED(pf::QueryAs(object, &proxy)) && proxy) {
            // Only the answer to the query matters, so the reference is dropped before the
            // validity test, which works on the object itself.
            proxy->Release();
            if (!requireValid || JMIsEdgeProxyValidCrossSection(0, object) == S_OK) {
                kinds[i] = loft::kKindEdgeSet;
                continue;
            }
        }
        releaseFound(i);
        return TB_REPORT(E_FAIL, "an input is neither a profile nor a valid edge set", kFunction);
    }
    return S_OK;
}

// Fills the slots of edge-set inputs only; slots of other kinds are left as the caller set them.
// The feature and domain references are handed to the caller. When a later input fails, slots
// filled for earlier ones keep their contents.
HRESULT GetEntitiesFromInputProxies(IUnknown* /*domain*/, int count, const int* kinds, JIDREF* inputs, int /*target*/,
                                    TAG_LIST* edgeLists, int* owningBodies, IUnknown** features, IUnknown** domains,
                                    IntersectionCurveData* curveData) {
    static const char kFunction[] = "GetEntitiesFromInputProxies";
    if (count > 0 && (!kinds || !inputs || !edgeLists || !owningBodies || !features || !domains))
        return TB_REPORT(E_POINTER, "no input or output array", kFunction);
    for (int i = 0; i < count; ++i) {
        if (kinds[i] != loft::kKindEdgeSet) continue;
        IUnknown* object = inputs[i].object;
        if (!object) return TB_REPORT(E_POINTER, "an edge set has no object", kFunction);
        // The proxy as the reference holds it.
        void* typed = nullptr;
        // Asks with the reference's own interface id instead of using the object pointer directly,
        // because the selection and feature queries below work on that interface. This adds a
        // reference, which both the failure path and the normal path release.
        HRESULT hr = object->QueryInterface(inputs[i].iid, &typed);
        if (SUCCEEDED(hr) && !typed) hr = E_NOINTERFACE;
        if (FAILED(hr)) return TB_REPORT(hr, "the input does not answer its reference's interface", kFunction);
        IUnknown* proxy = static_cast<IUnknown*>(typed);
        std::vector<int> entities;
        hr = pf::AskSelectionEntities(proxy, entities);
        // An edge set without entities is a failure; entities.front() below depends on this. Each
        // following step runs only while hr is good, so the first error reaches the common cleanup
        // unchanged.
        if (SUCCEEDED(hr) && entities.empty()) hr = E_FAIL;
        IUnknown* feature = nullptr;
        if (SUCCEEDED(hr)) hr = pf::ProxyOwningFeature(proxy, &feature);
        IUnknown* featureDomain = nullptr;
        if (SUCCEEDED(hr)) hr = pf::GetFeatureDomain(feature, &featureDomain);
        if (SUCCEEDED(hr) && !featureDomain) hr = E_POINTER;
        if (FAILED(hr)) {
            if (feature) feature->Release();
            proxy->Release();
            return TB_REPORT(hr, "the edge set could not be resolved", kFunction);
        }
        TAG_LIST& edges = edgeLists[i];
        edges.Clear();
        for (int e : entities) edges.Add(e);
        // The body of the first entity stands for the whole set, even if further edges belong to
        // other bodies.
        owningBodies[i] = pf::GetOwningBody(entities.front());
        features[i] = feature;
        domains[i] = featureDomain;
        // A section drawn as an intersection curve keeps its operands.
        if (curveData) {
            std::vector<ComPtr<IUnknown>> parents;
            // The parents serve only as a test here: any answer but S_OK means there are no
            // operands to read, which is no error, and curveData[i] stays untouched.
            if (pf::QueryCrossSection(proxy, parents) == S_OK) hr = loft::JMExtractIntersectionCurveData(proxy, &edges, &curveData[i]);
        }
        proxy->Release();
        if (FAILED(hr)) return TB_REPORT(hr, "the intersection curve of an edge set could not be read", kFunction);
    }
    return S_OK;
}

// Grows the tangent-continuous chain from the wire's first edge and compares its length with the
// wire's edge count. A kernel error or a wire without edges gives false, so false does not always
// mean a kink was found.
bool IsWireTangentContinuous(int wire, double angularTolerance) {
    static const char kFunction[] = "IsWireTangentContinuous";
    std::vector<int> edges;
    if (int err = pf::AskTopolOfClass(wire, GM_CLASS_edge, edges)) {
        TB_KERNEL_REPORT(err, "the wire's edges", kFunction);
        return false;
    }
    if (edges.empty()) return false;
    const bool framesTesting = pf::NamedOption("FRAMES_TESTING") != 0;
    // A single edge has no joint to another edge, so no chain is needed.
    if (edges.size() == 1) return true;
    std::vector<int> chain;
    if (int err = pf::EdgeFindG1Edges(edges.front(), angularTolerance, chain)) {
        TB_KERNEL_REPORT(err, "the tangent-continuous chain of the wire", kFunction);
        return false;
    }
    // A chain of 3 edges in a wire of 5 means the continuity breaks somewhere; the answer is then
    // false unless the FRAMES_TESTING option is set.
    if (chain.size() < edges.size()) return framesTesting;
    bool open = false;
    int a = 0, b = 0;
    if (int err = pf::WireIsOpen(wire, &open, &a, &b)) {
        TB_KERNEL_REPORT(err, "whether the wire is open", kFunction);
        return false;
    }
    if (open) return true;
    for (int e : edges) {
        GM_vector_t p{}, t{}, q{}, u{};
        if (int err = pf::EdgeFindEndTangents(e, &p, &t, &q, &u)) {
            TB_KERNEL_REPORT(err, "the end tangents of a wire edge", kFunction);
            return false;
        }
    }
    return true;
}

// Puts a face on a closed wire body, in place: the tag in *body is read but not changed. Bodies of
// another type, open wires and wires without edges return GM_ERR_OK untouched, so success does not
// tell whether a face was made. A null pointer or a zero tag is a bad argument.
int AttachRubberFace(int* body) {
    static const char kFunction[] = "AttachRubberFace";
    if (!body || !*body) return GM_ERR_bad_argument;
    int type = 0;
    if (int err = pf::BodyAskType(*body, &type)) return TB_KERNEL_REPORT(err, "the section's body type", kFunction);
    if (type == kLoftBodyMinimum || type != kLoftBodyWire) return GM_ERR_OK;
    bool open = false;
    int a = 0, b = 0;
    if (int err = pf::WireIsOpen(*body, &open, &a, &b)) return TB_KERNEL_REPORT(err, "whether the wire is open", kFunction);
    if (open) return GM_ERR_OK;
    std::vector<int> edges;
    if (int err = pf::AskTopolOfClass(*body, GM_CLASS_edge, edges)) return TB_KERNEL_REPORT(err, "the wire's edges", kFunction);
    if (edges.empty()) return GM_ERR_OK;
    std::vector<int> faces;
    // One edge is enough to name the wire. The list of new faces is not passed on.
    if (int err = pf::EdgeMakeFacesFromWire(edges.front(), true, false, faces))
        return TB_KERNEL_REPORT(err, "the face of the closed section wire", kFunction);
    return GM_ERR_OK;
}

// Makes a trial wire first and then decides whether it is kept. It is kept when it collapses to a
// minimum body, is open, has a source edge with at most one face, or draws its edges from several
// bodies. A closed loop within one body whose edges each have two or more faces needs no wire, and
// the trial is deleted. With *want true the caller owns *wire; otherwise *wire is 0.
int DoWeWantToCreateWire(TAG_LIST* edges, bool* want, int* wire) {
    static const char kFunction[] = "DoWeWantToCreateWire";
    *want = false;
    *wire = 0;
    if (!edges) return 3;
    // The wire maker gets its own list, so the source edges read again below do not depend on what
    // it does with that list.
    TAG_LIST copy;
    for (int i = 0; i < edges->Count(); ++i) copy.Add((*edges)[i]);
    int made = 0;
    if (FAILED(QXMakeWireFromEdges(&copy, nullptr, 0, &made, false, false, false, nullptr, nullptr, false, false)) ||
        !made) {
        TB_REPORT(E_FAIL, "no wire of the section's edges", kFunction);
        return 3;
    }
    int err = GM_ERR_OK;
    int type = 0;
    if ((err = pf::BodyAskType(made, &type)) == GM_ERR_OK) {
        if (type == kLoftBodyMinimum) {
            *want = true;
        } else {
            bool open = false;
            int a = 0, b = 0;
            if ((err = pf::WireIsOpen(made, &open, &a, &b)) == GM_ERR_OK) {
                if (open) {
                    *want = true;
                } else {
                    // Distinct owning bodies of the source edges: owners 7, 7 and 9 give two
                    // entries, so the wire is wanted. The loop ends early once an edge with at
                    // most one face has already settled the answer.
                    std::vector<int> bodies;
                    for (int i = 0; i < edges->Count() && !*want; ++i) {
                        const int e = (*edges)[i];
                        if (!e) continue;
                        const int body = pf::GetOwningBody(e);
                        bool seen = false;
                        for (int x : bodies) seen = seen || x == body;
                        if (!seen) bodies.push_back(body);
                        std::vector<int> faces;
                        if ((err = pf::EdgeAskFaces(e, faces)) != GM_ERR_OK) break;
                        if (faces.size() <= 1) *want = true;
                    }
                    if (bodies.size() > 1) *want = true;
                }
            }
        }
    }
    if (err) TB_KERNEL_REPORT(err, "the section wire", kFunction);
    // An error overrides a wish already recorded, for instance when the face query breaks off
    // after two bodies were seen, so no wire is left behind with a failing status.
    if (!*want || err) {
        *want = false;
        pf::DeleteIfAlive(made);
        return err;
    }
    *wire = made;
    return GM_ERR_OK;
}

// Stores on each section edge, as an integer Tag attribute, the tag of the face it should be
// tangent to. It is all or nothing: one edge without a clear face withdraws every mark. The return
// value is S_OK even then, so callers must look at *marked.
HRESULT MarkEdgeFacesForTangency(TAG_LIST* edges, bool* marked, TAG_LIST* attributes, int version) {
    static const char kFunction[] = "MarkEdgeFacesForTangency";
    *marked = false;
    if (!edges) return S_OK;
    bool single = false;
    if (FAILED(loft::HasASinglePeriodicEdge(edges, &single))) {
        TB_REPORT(E_FAIL, "whether the section is one periodic edge", kFunction);
        return S_OK;
    }
    const int attdef = pf::GetAttdef(pf::Attdef::Tag);
    if (!attdef) {
        TB_KERNEL_REPORT(GM_ERR_general, "no tag attribute definition", kFunction);
        return S_OK;
    }
    std::vector<int> all;
    for (int i = 0; i < edges->Count(); ++i)
        if ((*edges)[i]) all.push_back((*edges)[i]);
    // A list with no usable edge counts as stopped, which keeps *marked false.
    bool stopped = all.empty();
    for (int e : all) {
        std::vector<int> faces;
        if (int err = pf::EdgeAskFaces(e, faces)) {
            TB_KERNEL_REPORT(err, "the faces of a section edge", kFunction);
            stopped = true;
            break;
        }
        int chosen = 0;
        // A lone face is taken as it is. Two faces are decided only for a single periodic edge:
        // with faces[0] planar, version 20 takes faces[1] and version 19 still takes faces[0];
        // with only faces[1] planar, faces[0] is taken. Two non-planar faces, or any other count,
        // leave nothing chosen and stop the marking.
        if (faces.size() == 1) {
            chosen = faces[0];
        } else if (faces.size() == 2 && single) {
            if (IsPlanarFace(faces[0]))
                chosen = version >= kSecondFaceFrom ? faces[1] : faces[0];
            else if (IsPlanarFace(faces[1]))
                chosen = faces[0];
        }
        if (!chosen) {
            stopped = true;
            break;
        }
        int attrib = 0;
        if (int err = pf::AttribCreateInt(e, attdef, chosen)) {
            TB_KERNEL_REPORT(err, "the tangency mark of a section edge", kFunction);
            stopped = true;
            break;
        }
        if (attributes) {
            // The new attribute's tag is looked up on the edge, and the last one listed is
            // recorded for the caller.
            std::vector<int> made;
            if (pf::EntityAskAttribs(e, attdef, made) == GM_ERR_OK && !made.empty()) attrib = made.back();
            if (attrib) attributes->Add(attrib);
        }
    }
    if (stopped) {
        // Covers the whole list, not just the edges reached, so Tag attributes an edge had before
        // the call go as well. The caller's list is emptied because its entries would name deleted
        // attributes.
        DeleteTagAttributes(all);
        if (attributes) attributes->Clear();
        return S_OK;
    }
    *marked = true;
    return S_OK;
}

// Takes the marks off all edges of a body once they are no longer needed. If the edges cannot be
// listed, the error is reported and the attributes stay.
void RemoveEdgeTagAttributes(int body) {
    std::vector<int> edges;
    if (int err = pf::AskTopolOfClass(body, GM_CLASS_edge, edges)) {
        TB_KERNEL_REPORT(err, "the section's edges", "RemoveEdgeTagAttributes");
        return;
    }
    DeleteTagAttributes(edges);
}

// Names the products of each track from its sources: name ids and tokens are gathered from the
// source edges and from the loft attributes of the source vertices, then passed together for each
// product. A failure stops at once, and products named before it keep their names.
HRESULT JMNameVornakSweepBody(int featureType, IUnknown* feature, const GM_BODY_make_lofted_body_r_s* tracking,
                              int body) {
    static const char kFunction[] = "JMNameVornakSweepBody";
    constexpr int kMaxVertexAttributes = 10;
    if (!tracking) return TB_REPORT(E_POINTER, "no tracking", kFunction);
    int featureId = 0;
    if (HRESULT hr = pf::GetFeatureId(feature, &featureId); FAILED(hr))
        return TB_REPORT(hr, "the feature's naming id", kFunction);
    ComPtr<IUnknown> domain;
    if (HRESULT hr = pf::GetFeatureDomain(feature, &domain); FAILED(hr))
        return TB_REPORT(hr, "the feature's domain", kFunction);
    if (!domain) return TB_REPORT(E_POINTER, "the feature has no domain", kFunction);
    for (int t = 0; t < tracking->n_tracks; ++t) {
        const GM_BODY_tracking_t& track = tracking->tracks[t];
        // Fresh lists per track, so the names of one track never flow into the next.
        TokenList ids(10), tokens(10);
        // Ids and tokens are collected independently; an edge may add one, both or neither, so the
        // two lists need not match in length.
        auto addEdge = [&](int edge) {
            int id = 0, token = 0;
            if (JMGetEntityNameId(edge, &id) == S_OK) ids.AddTail(id);
            if (JMAttributeHasTokenAttribute(edge, &token, nullptr) == 0) tokens.AddTail(token);
        };
        std::vector<int> vertices;
        for (int k = 0; k < track.n_sources; ++k) {
            const int source = track.sources[k];
            int cls = 0;
            if (int err = pf::AskClass(source, &cls)) return TB_KERNEL_REPORT(err, "a tracked source", kFunction);
            std::vector<int> edges, around;
            // A face contributes its edges and an edge itself. A vertex adds no edge at this point
            // and is remembered for the fallback below.
            if (cls == GM_CLASS_face) {
                if (int err = pf::AskTopolOfClass(source, GM_CLASS_edge, edges))
                    return TB_KERNEL_REPORT(err, "the edges of a tracked face", kFunction);
            } else if (cls == GM_CLASS_edge) {
                edges.push_back(source);
            }
            for (int e : edges) addEdge(e);
            if (cls == GM_CLASS_vertex) {
                vertices.push_back(source);
                around.push_back(source);
            } else if (int err = pf::AskTopolOfClass(source, GM_CLASS_vertex, around)) {
                return TB_KERNEL_REPORT(err, "the vertices of a tracked source", kFunction);
            }
            for (int v : around) {
                // Goes in as the capacity of both arrays and comes back as the number of entries
                // to read, so it has to be set again for each vertex.
                int count = kMaxVertexAttributes;
                int attrEdges[kMaxVertexAttributes], codes[kMaxVertexAttributes];
                if (HRESULT hr = loft::GetLoftVertexAttributes(v, &count, attrEdges, codes); FAILED(hr))
                    return TB_REPORT(hr, "the loft vertex attributes", kFunction);
                // The code goes in just ahead of its id or token, and only when that exists: code
                // 2 with id 41 appends 2, 41. A code therefore never stands without its partner.
                for (int i = 0; i < count; ++i) {
                    int id = 0, token = 0;
                    if (JMGetEntityNameId(attrEdges[i], &id) == S_OK) {
                        ids.AddTail(codes[i]);
                        ids.AddTail(id);
                    }
                    if (JMAttributeHasTokenAttribute(attrEdges[i], &token, nullptr) == 0) {
                        tokens.AddTail(codes[i]);
                        tokens.AddTail(token);
                    }
                }
            }
        }
        // Fallback for tracks that gave nothing at all: the edges meeting at the source vertices
        // lend their names, without codes. Vertices of source faces and edges are not used here.
        if (ids.IsEmpty() && tokens.IsEmpty())
            for (int v : vertices) {
                std::vector<int> edges;
                if (pf::VertexAskEdges(v, edges) == GM_ERR_OK)
                    for (int e : edges) addEdge(e);
            }
        for (int k = 0; k < track.n_products; ++k) {
            const int product = track.products[k];
            int cls = 0;
            // Edge products are named only for the swept surface type. A product whose class
            // cannot be read is skipped, whereas an unreadable source ends the function.
            if (pf::AskClass(product, &cls) || (cls == GM_CLASS_edge && featureType != loft::kTypeSweptSurface))
                continue;
            if (HRESULT hr = JMCreateUnknownEntityPath(domain.Get(), product, featureId, body, &tokens, &ids);
                FAILED(hr))
                return TB_REPORT(hr, "the name of a swept entity", kFunction);
        }
    }
    return S_OK;
}
