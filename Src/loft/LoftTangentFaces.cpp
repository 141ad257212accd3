// The faces a loft is made tangent to at a section: the face in each section
// edge's tag attribute, or, for a section picked on model faces, sheet copies
// of the faces along its edges.
#include <new>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "loft/FacesInsideLoop.h"
#include "loft/LoftCrossSection.h"

namespace {

// Builds, for one loft section, parallel arrays that pair section edges with the faces the loft is
// tangent to there. Without a face sheet body the faces are read from the edges' tag attributes.
// With one, an open section matches each working edge to the sheet by distance, while a closed
// section walks vertex by vertex round the faces its loop encloses. The arrays stay with the
// section and callers receive bare pointers, which go stale when a later call rebuilds them. The
// ownsTangentBodies flag tells the release whether the faces are sheet copies that must be deleted
// too.
constexpr double kOnSheetDistance = 1e-5;  // a working edge on the face sheet

// The one face of a new sheet body copied from the face, or 0.
int sheetCopyOfFace(int face) {
    int sheet = 0;
    if (pf::KernelFaceMakeSheetBody({face}, &sheet) || !sheet) return 0;
    // Callers keep only the face and reach the sheet body through it later, so a copy that does
    // not have exactly one face is deleted here, while its body is still known.
    std::vector<int> faces;
    if (pf::BodyAskFaces(sheet, faces) || faces.size() != 1) {
        pf::DeleteIfAlive(sheet);
        return 0;
    }
    return faces[0];
}

// Deletes the tangent arrays (and the sheets they own) of a section.
void releaseTangents(JMLoftCrossSection& s) {
    // Owned copies are deleted through the body of each face. Faces taken from attributes are not
    // copies, so only the arrays go. Zero entries, left by open sections for edges without a face,
    // are skipped.
    if (s.tangentFaces && s.ownsTangentBodies)
        for (int i = 0; i < s.tangentCount; ++i) {
            int body = 0;
            if (s.tangentFaces[i] && pf::FaceAskBody(s.tangentFaces[i], &body) == GM_ERR_OK && body) pf::Delete(body);
        }
    delete[] s.tangentFaces;
    delete[] s.tangentEdges;
    // Nulling the pointers makes a second release harmless and leaves a valid empty state when the
    // collection that follows fails.
    s.tangentFaces = s.tangentEdges = nullptr;
    s.tangentCount = 0;
}

// The single face of the face sheet body nearest to the edge (within the
// on-sheet distance), or 0.
int sheetFaceAlongEdge(int sheet, int edge) {
    bool found = false;
    double distance = 0;
    int at = 0;
    // The range query also returns the part of the sheet that is nearest, which may be a face, an
    // edge or a vertex. An edge 0.00002 away is over the limit and gets no face.
    if (pf::TopolRange(edge, sheet, &found, &distance, nullptr, &at) || !found || distance > kOnSheetDistance || !at)
        return 0;
    int cls = 0;
    if (pf::AskClass(at, &cls)) return 0;
    std::vector<int> faces;
    if (cls == GM_CLASS_face) return at;
    if (cls == GM_CLASS_edge) {
        if (pf::EdgeAskFaces(at, faces)) return 0;
    } else if (cls == GM_CLASS_vertex) {
        // Many faces can meet at a vertex, so only sheet edges overlapping the given edge
        // contribute theirs, each face once.
        std::vector<int> edges;
        if (pf::VertexAskEdges(at, edges)) return 0;
        for (int e : edges) {
            bool overlap = false;
            if (QXDoEdgeAAndEdgeBOverlap(e, edge, &overlap) || !overlap) continue;
            std::vector<int> f;
            if (pf::EdgeAskFaces(e, f)) continue;
            for (int x : f) {
                bool seen = false;
                for (int y : faces) seen = seen || y == x;
                if (!seen) faces.push_back(x);
            }
        }
    }
    // The answer must be unambiguous: a sheet edge shared by two faces yields 0, a border edge
    // yields its one face.
    return faces.size() == 1 ? faces[0] : 0;
}

}  // namespace

// Takes the first integer of the first tag attribute. A kernel failure is reported but also
// returns 0, so the caller cannot tell it from an edge without a tangent face.
int GetTangentFaceFromAttribute(int edge) {
    const int attdef = pf::GetAttdef(pf::Attdef::Tag);
    if (!attdef) return 0;
    std::vector<int> attribs;
    if (int err = pf::EntityAskAttribs(edge, attdef, attribs)) {
        TB_KERNEL_REPORT(err, "the edge's tag attribute", "GetTangentFaceFromAttribute");
        return 0;
    }
    if (attribs.empty()) return 0;
    std::vector<int> values;
    if (int err = pf::AttribAskInts(attribs[0], 0, values)) {
        TB_KERNEL_REPORT(err, "the edge's tag attribute", "GetTangentFaceFromAttribute");
        return 0;
    }
    return values.empty() ? 0 : values[0];
}

// Packs the tagged edges to the front: tags 0, 40, 41 on three edges give count 2 with faces 40,
// 41 and the second and third edge. An index is therefore not the edge's position in the body. On
// success the caller owns both arrays (delete[]); on failure only count has been written.
int CollectTangentFacesFromAttributes(int** faces, int* count, int body, int** edges) {
    *count = 0;
    std::vector<int> all;
    if (int err = pf::AskTopolOfClass(body, GM_CLASS_edge, all)) return err;
    const size_t n = all.empty() ? 1 : all.size();
    int* f = new (std::nothrow) int[n]();
    int* e = new (std::nothrow) int[n]();
    if (!f || !e) {
        delete[] f;
        delete[] e;
        return E_OUTOFMEMORY;
    }
    int k = 0;
    for (int edge : all)
        if (const int face = GetTangentFaceFromAttribute(edge)) {
            f[k] = face;
            e[k] = edge;
            ++k;
        }
    *faces = f;
    *edges = e;
    *count = k;
    return 0;
}

// Returns 0 or an error code, and on success normally hands out the section's own arrays, which
// the caller must not delete. The arguments neighbourFace, inward and stop affect only the walk of
// a closed section; elsewhere inward stays 0.
int JMLoftCrossSection::GetTangentFaces(int* count, int** faces, int** edges, bool neighbourFace, int* inward,
                                        TAG_LIST* stop) {
    static const char kFunction[] = "JMLoftCrossSection::GetTangentFaces";
    *count = 0;
    if (inward) *inward = 0;
    auto handOut = [&] {
        *count = tangentCount;
        *faces = tangentFaces;
        *edges = tangentEdges;
        return 0;
    };
    auto fromAttributes = [&](int body) {
        // The old arrays go first, since the collection overwrites the members; a failure then
        // leaves the section without tangents.
        releaseTangents(*this);
        if (int err = CollectTangentFacesFromAttributes(&tangentFaces, &tangentCount, body, &tangentEdges)) {
            if (err != E_OUTOFMEMORY) TB_KERNEL_REPORT(err, "the tangent faces of the edges", kFunction);
            return err;
        }
        ownsTangentBodies = 0;
        return handOut();
    };
    if (!faceSheetBody) return fromAttributes(workingBody);

    if (!closed) {
        // This is a success with count 0 in which faces and edges are not written, so a caller has
        // to look at count first.
        if (!faceBodyOriginVertex) return 0;
        std::vector<int> work;
        if (int err = pf::AskTopolOfClass(workingBody, GM_CLASS_edge, work)) {
            TB_KERNEL_REPORT(err, "the section's edges", kFunction);
            return err;
        }
        const size_t n = work.empty() ? 1 : work.size();
        int* f = new (std::nothrow) int[n]();
        int* e = new (std::nothrow) int[n]();
        // Both arrays are secured before the old result is released, so running out of memory
        // leaves the section as it was.
        if (!f || !e) {
            delete[] f;
            delete[] e;
            return E_OUTOFMEMORY;
        }
        releaseTangents(*this);
        tangentFaces = f;
        tangentEdges = e;
        tangentCount = (int)work.size();
        ownsTangentBodies = 1;
        // Slot i stays with working edge i. An edge without a sheet face, or whose copy fails,
        // keeps 0 in both arrays and still counts, unlike in the packed attribute result.
        for (size_t i = 0; i < work.size(); ++i)
            if (const int face = sheetFaceAlongEdge(faceSheetBody, work[i])) {
                tangentFaces[i] = sheetCopyOfFace(face);
                if (tangentFaces[i]) tangentEdges[i] = work[i];
            }
        return handOut();
    }

    // closed: walk round the loop on the faces it encloses
    TAG_LIST loop;
    for (int i = 0; i < orderedEdges.Count(); ++i) loop.Add(orderedEdges[i]);
    TAG_LIST inside;
    bool singleClosedEdge = false;
    // When no enclosed faces can be found the walk has nothing to follow, so the tags on the face
    // sheet's own edges are used instead.
    if (FAILED(loft::JMGetFacesInsideEdgeList(&loop, &inside, &singleClosedEdge, -1, 0, false)) ||
        inside.ValidCount() == 0) {
        const int err = fromAttributes(faceSheetBody);
        if (err) TB_KERNEL_REPORT(err, "the tangent faces of the face sheet's edges", kFunction);
        return err;
    }
    const size_t n = orderedEdges.Count() > 0 ? (size_t)orderedEdges.Count() : 1;
    std::vector<int> walkedFaces, walkedEdges;
    const int start = GetWorkingOrigin();
    if (!start) return E_FAIL;
    int current = start;
    bool first = true;
    // Until the walk is complete its sheet copies are known only to walkedFaces, so every failure
    // inside the loop must leave through here. The section's previous arrays are still untouched
    // at that point.
    auto fail = [&](int err, const char* what) {
        for (int f : walkedFaces) {
            int body = 0;
            if (pf::FaceAskBody(f, &body) == GM_ERR_OK && body) pf::Delete(body);
        }
        TB_KERNEL_REPORT(err, what, kFunction);
        return err;
    };
    // The bound stops a walk that never returns to its start: with 4 ordered edges it fails if the
    // ninth edge has not come back.
    for (size_t step = 0; step <= n * 2; ++step) {
        std::vector<int> vEdges;
        std::vector<GM_logical_t> senses;
        if (int err = pf::VertexAskOrientedEdges(current, vEdges, senses)) return fail(err, "the edges at a vertex");
        int edge = 0, fin = 0, face = 0;
        for (size_t k = 0; k < vEdges.size() && !edge; ++k) {
            std::vector<int> fins;
            if (pf::EdgeAskFins(vEdges[k], fins)) continue;
            for (int candidate : fins) {
                int f = 0;
                bool positive = false;
                // Only a fin on an enclosed face qualifies, which keeps the walk on the inner side
                // of the loop.
                if (pf::FinAskFace(candidate, &f) || !f || !inside.Contains(f)) continue;
                // the kernel's sense 1: the edge starts at the vertex; the walk
                // takes the fin that arrives there, running against the loop
                if (pf::FinIsPositive(candidate, &positive) || positive != (senses[k] == 0)) continue;
                edge = vEdges[k];
                fin = candidate;
                face = f;
                break;
            }
        }
        // no edge leaves the vertex along the enclosed faces: the walk
        // cannot go on
        if (!edge) return fail(GM_ERR_general, "the section's loop breaks off at a vertex");
        int ends[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(edge, ends)) return fail(err, "the ends of a section edge");
        const int previous = current;
        current = ends[0] == current ? ends[1] : ends[0];
        if (!current) current = previous;  // a ring edge
        bool stopped = false;
        // An edge touching a stop entity at either end is left out of the result, but the walk
        // still passes along it, so count can be smaller than the number of edges walked.
        if (stop)
            for (int i = 0; i < stop->Count() && !stopped; ++i) {
                if (!(*stop)[i]) continue;
                bool a = false, b = false;
                pf::EntityTouchesVertex((*stop)[i], ends[0], &a);
                if (!a && ends[1]) pf::EntityTouchesVertex((*stop)[i], ends[1], &b);
                stopped = a || b;
            }
        if (!stopped) {
            int useFace = face;
            if (neighbourFace) {
                // The next fin round the same edge leads to the face across it, which replaces the
                // enclosed face.
                int next = 0;
                if (int err = pf::FinAskNextOfEdge(fin, &next)) return fail(err, "the neighbour fin of an edge");
                if (int err = pf::FinAskFace(next, &useFace)) return fail(err, "the neighbour face of an edge");
            }
            const int copy = sheetCopyOfFace(useFace);
            if (!copy) return fail(GM_ERR_general, "a sheet copy of a tangent face");
            // The direction is judged once, on the first edge recorded. If a geometry query fails
            // here, inward simply stays 0.
            if (first && inward && !neighbourFace) {
                GM_vector_t p{}, t{}, q{}, tq{};
                int surface = 0;
                tagGUnitVector normal{};
                if (pf::EdgeFindEndTangents(edge, &p, &t, &q, &tq) == GM_ERR_OK &&
                    pf::FaceAskSurface(useFace, &surface) == GM_ERR_OK) {
                    const tagGPosition at{p.coord[0], p.coord[1], p.coord[2]};
                    if (pf::SurfNormalAt(surface, at, &normal) == GM_ERR_OK) {
                        // This is normal x tangent, a direction in the surface square to the edge.
                        // With normal (0,0,1) and tangent (1,0,0) it is (0,1,0); a planePoint 5
                        // along +y from the edge's end gives a dot product of 1 and sets inward,
                        // one along -y does not.
                        const tagGUnitVector d = McMakeUnitVector(normal.y * t.coord[2] - normal.z * t.coord[1],
                                                                  normal.z * t.coord[0] - normal.x * t.coord[2],
                                                                  normal.x * t.coord[1] - normal.y * t.coord[0]);
                        const tagGUnitVector u =
                            McMakeUnitVector(planePoint.x - at.x, planePoint.y - at.y, planePoint.z - at.z);
                        if (d.x * u.x + d.y * u.y + d.z * u.z > 0) *inward = 1;
                    }
                }
            }
            first = false;
            walkedFaces.push_back(copy);
            walkedEdges.push_back(edge);
        }
        // The test comes after the step to the next vertex; at the top of the loop it would end
        // the walk before its first edge.
        if (current == start) break;
        if (step == n * 2) return fail(GM_ERR_general, "the walk does not come round to its start");
    }
    int* f = new (std::nothrow) int[n]();
    int* e = new (std::nothrow) int[n]();
    // The arrays hold n entries, so a walk that recorded more must not be copied into them and
    // leaves here as well. The section does not own the copies yet, so they are deleted one by
    // one.
    if (!f || !e || walkedFaces.size() > n) {
        delete[] f;
        delete[] e;
        for (int x : walkedFaces) {
            int body = 0;
            if (pf::FaceAskBody(x, &body) == GM_ERR_OK && body) pf::Delete(body);
        }
        return E_OUTOFMEMORY;
    }
    releaseTangents(*this);
    const size_t m = walkedFaces.size();
    for (size_t i = 0; i < m; ++i) {
        // The walk ran against the loop, so reversing it restores the loop's direction: of three
        // walked edges the last goes to slot 0 and the first to slot 2.
        f[i] = walkedFaces[m - 1 - i];
        e[i] = walkedEdges[m - 1 - i];
    }
    tangentFaces = f;
    tangentEdges = e;
    tangentCount = (int)m;
    ownsTangentBodies = 1;
    return handOut();
}
