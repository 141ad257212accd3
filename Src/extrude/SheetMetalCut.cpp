// The sheet-metal cut. A cutout in a sheet-metal part is cut square to the
// sheet whatever the direction of its extrusion: the extruded tool only
// tells where. Copies of the sheet's faces are imprinted with the tool; the
// face pieces inside it are thickened along the sheet's normals into cut
// solids, which are subtracted from the part. Two variants: both faces (the
// faces of each side imprinted, each piece thickened through the sheet) and
// mid-surface (side 1 offset to the middle of the sheet, imprinted there,
// each piece thickened half the thickness to either side).
//
// The target's edges near the tool carry an integer attribute with their
// own tag while the cut runs: through the face copies it reaches the cut
// solids and pairs their faces with the target's faces they lie on. The
// attributes are taken off the target again when the cut ends.
#include "extrude/SheetMetalCut.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "extrude/ExPlatform.h"
#include "extrude/ExtrudeInternal.h"
#include "frame/RecomputeFrame.h"
#include "frame/KernelHelpers.h"

namespace tbx {

namespace {

constexpr int kOwnFailure = 3;
constexpr double kThickenTolerance = 1.0000000000000002e-6;
constexpr double kPairTolerance = 1e-8;
constexpr int kCheckedFaceLimit = 32;
constexpr int kThicknessFaceNotFound = 5076;
// How far beyond the tool's box the edges of a face's inner loops still get
// the cut's edge tags (far more than any tolerance of the part or the tool).
constexpr double kTagReach = 1e-4;
// Loops removed from the mid sheet: inner loops and the kernel's loop type
// 5415 (which this kernel layer never makes); answers of the loop deletion
// that count as done.
constexpr int kLoopTypeInnerOther = 5415;
constexpr int kLoopDeleteAnswers[] = {1061, 939};

struct Args {
    int mode;  // 1 closed profile, 0 open profile
    int target, tool, profileCopy, profileSide, extentCode, toNext;
    double thickness;
    IUnknown* domain;
    int featureId;
    int* result;
    int* rollbackMark;
    unsigned version;
    // The part passed the check after the feature that made it (held known
    // valid while the cut runs, see Cut).
    bool targetKnownValid;
};

// Bodies made by the cut: deleted on every exit unless consumed.
struct Made {
    std::vector<int> bodies;
    ~Made() {
        for (int b : bodies)
            if (b) pf::DeleteIfAlive(b);
    }
    int Add(int b) {
        bodies.push_back(b);
        return b;
    }
};

bool Contains(const std::vector<int>& v, int t) { return std::find(v.begin(), v.end(), t) != v.end(); }

bool BoxesOverlap(int a, int b) {
    tagGPosition la{}, ha{}, lb{}, hb{};
    if (pf::TopolFindBox(a, &la, &ha) != 0 || pf::TopolFindBox(b, &lb, &hb) != 0) return false;
    return la.x <= hb.x && lb.x <= ha.x && la.y <= hb.y && lb.y <= ha.y && la.z <= hb.z && lb.z <= ha.z;
}

// The edges of inner loops of the face whose boxes lie clear of the box
// lo..hi widened by kTagReach: no piece of the cut, which lies within the
// tool, has any of them.
std::vector<int> EdgesOfFarLoops(int face, const tagGPosition& lo, const tagGPosition& hi) {
    std::vector<int> far, loops;
    if (pf::FaceAskLoops(face, loops) != 0 || loops.size() < 2) return far;
    for (int loop : loops) {
        int type = 0;
        tagGPosition l{}, h{};
        if (pf::LoopAskType(loop, &type) != 0 || type != GM_LOOP_type_inner) continue;
        if (pf::TopolFindBox(loop, &l, &h) != 0) continue;
        const bool clear = l.x > hi.x + kTagReach || h.x < lo.x - kTagReach || l.y > hi.y + kTagReach ||
                           h.y < lo.y - kTagReach || l.z > hi.z + kTagReach || h.z < lo.z - kTagReach;
        if (!clear) continue;
        std::vector<int> edges;
        if (pf::AskTopolOfClass(loop, GM_CLASS_edge, edges) != 0) return {};
        far.insert(far.end(), edges.begin(), edges.end());
    }
    std::sort(far.begin(), far.end());
    return far;
}

// Tags the edges of the faces near the tool with themselves; the edges of
// inner loops clear of the tool go untagged (they reach no piece), unless
// the sheets' switch asks for every loop.
int TagEdgesNearTool(const std::vector<int>& faces, int tool) {
    const int def = pf::GetAttdef(pf::Attdef::Tag);
    if (!def) return kOwnFailure;
    const bool nearOnly = xp::SheetNearLoopsOn();
    tagGPosition lo{}, hi{};
    // no box of the tool: no face overlaps it, nothing to tag
    if (pf::TopolFindBox(tool, &lo, &hi) != 0) return 0;
    for (int face : faces) {
        if (!BoxesOverlap(tool, face)) continue;
        std::vector<int> edges;
        if (pf::AskTopolOfClass(face, GM_CLASS_edge, edges) != 0) return kOwnFailure;
        const std::vector<int> far = nearOnly ? EdgesOfFarLoops(face, lo, hi) : std::vector<int>();
        for (int e : edges) {
            if (std::binary_search(far.begin(), far.end(), e)) continue;
            if (!pf::IsTaggableFace(e)) continue;
            bool has = false;
            pf::EntityHasAttribute(e, def, &has);
            if (has) continue;
            if (int err = pf::AttribCreateInt(e, def, e)) return err;
        }
    }
    return 0;
}

// Takes the cut's edge tags off a body.
void RemoveEdgeTags(int body) {
    const int def = pf::GetAttdef(pf::Attdef::Tag);
    if (!def || !pf::IsEntity(body)) return;
    std::vector<int> attribs;
    if (pf::PartAskAllAttribs(body, def, attribs) != 0) return;
    for (int a : attribs) pf::DeleteIfAlive(a);
}

void CollectConnectedFaces(int face, std::vector<int>& remaining, std::vector<int>& group) {
    std::vector<int> stack{face};
    while (!stack.empty()) {
        const int f = stack.back();
        stack.pop_back();
        group.push_back(f);
        std::vector<int> neighbours;
        pf::AskTopolOfClass(f, GM_CLASS_face, neighbours);
        for (int n : neighbours) {
            auto it = std::find(remaining.begin(), remaining.end(), n);
            if (it == remaining.end()) continue;
            remaining.erase(it);
            stack.push_back(n);
        }
    }
}

// Joins sheets into the last of them (the others go); *sheet 0 when there
// are none.
int UniteSheets(std::vector<int>& sheets, int* sheet) {
    *sheet = 0;
    if (sheets.empty()) return kOwnFailure;
    *sheet = sheets.back();
    if (sheets.size() == 1) return 0;
    std::vector<int> others(sheets.begin(), sheets.end() - 1);
    GM_boolean_o10_t o = pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, false, false, false);
    std::vector<int> results;
    const int err = pf::BodyBoolean(*sheet, static_cast<int>(others.size()), others.data(), o, results);
    for (int s : others)
        if (s) pf::DeleteIfAlive(s);
    return err == GM_ERR_bool_accepted ? 0 : err;
}

int SheetFromConnectedFaceGroups(const std::vector<int>& faces, int reachBody, int* sheet, int* whole) {
    *sheet = 0;
    *whole = 0;
    std::vector<int> remaining = faces, sheets, wholes;
    auto dropAll = [&sheets, &wholes]() {
        for (int s : sheets) pf::DeleteIfAlive(s);
        for (int w : wholes) pf::DeleteIfAlive(w);
    };
    while (!remaining.empty()) {
        const int first = remaining.front();
        remaining.erase(remaining.begin());
        std::vector<int> group;
        CollectConnectedFaces(first, remaining, group);
        int s = 0, w = 0;
        if (int err = xp::FaceMakeSheetBodyNear(group, reachBody, &s, &w)) {
            dropAll();
            return err;
        }
        sheets.push_back(s);
        if (w) wholes.push_back(w);
    }
    if (!wholes.empty() && wholes.size() == sheets.size()) {
        if (UniteSheets(wholes, whole) != 0 && *whole) {
            pf::DeleteIfAlive(*whole);
            *whole = 0;
        }
    } else {
        for (int w : wholes) pf::DeleteIfAlive(w);
    }
    return UniteSheets(sheets, sheet);
}

// A sheet of copies of the faces for a cut by reachBody; faces in several
// connected sets are joined set by set. The plane faces' inner loops clear
// of the tool's box are left out: every piece of the cut lies within the
// tool, so no such loop can bound one, and the imprint and the selection
// then work on faces as small as the change. *whole: in the kernel's
// compare mode, the sheet of every loop too (else 0).
int FaceSheet(const std::vector<int>& faces, int reachBody, int* sheet, int* whole) {
    int err = xp::FaceMakeSheetBodyNear(faces, reachBody, sheet, whole);
    if (err == GM_ERR_not_connected) {
        SheetFromConnectedFaceGroups(faces, reachBody, sheet, whole);
        return *sheet ? 0 : kOwnFailure;
    }
    return err;
}

int DeleteLoopsOfMidSheet(int sheet) {
    std::vector<int> faces;
    if (pf::BodyAskFaces(sheet, faces) != 0) return kOwnFailure;
    for (int f : faces) {
        std::vector<int> loops;
        if (pf::FaceAskLoops(f, loops) != 0) return kOwnFailure;
        for (int loop : loops) {
            int type = 0;
            if (pf::LoopAskType(loop, &type) != 0) return kOwnFailure;
            if (type != GM_LOOP_type_inner && type != kLoopTypeInnerOther) continue;
            const int err = pf::LoopDeleteFromSheet(loop);
            if (err && std::find(std::begin(kLoopDeleteAnswers), std::end(kLoopDeleteAnswers), err) ==
                           std::end(kLoopDeleteAnswers))
                return kOwnFailure;
        }
    }
    return 0;
}

// The first naming id of an entity; false when it cannot be asked.
bool FirstNameId(int entity, int* id) { return pf::AskFirstNameId(entity, id) >= 0; }

int NameImprintedEdgesAfterTool(const pf::ImprintPairs& p, IUnknown* domain, int featureId) {
    if (!domain) return 0;
    for (size_t k = 0; k < p.targetEdges.size() && k < p.toolEdges.size(); ++k) {
        std::vector<int> faces;
        pf::EdgeAskFaces(p.toolEdges[k], faces);
        int key = 0;
        for (int f : faces) {
            int id = -1;
            if (FirstNameId(f, &id) && id != -1) {
                key = id;
                break;
            }
        }
        if (FAILED(pf::NameProfileEdge(domain, p.targetEdges[k], key, featureId))) return kOwnFailure;
    }
    return 0;
}

void NameThickenedFace(IUnknown* domain, int origin, int face, int featureId, int target) {
    if (!domain || !origin || !face || !pf::IsOfClass(origin, GM_CLASS_edge) || !pf::IsOfClass(face, GM_CLASS_face))
        return;
    int id = -1;
    if (!FirstNameId(origin, &id) || id == -1) return;
    if (id == 0)
        pf::NameTopCap(domain, face, featureId, target);
    else
        pf::NameSideFace(domain, origin, face, featureId, target);
}

int MoveTempBodyMarksToFaces(int tool) {
    const int def = pf::GetAttdef(pf::Attdef::TempBody);
    if (!def) return kOwnFailure;
    std::vector<int> attribs;
    if (pf::PartAskAllAttribs(tool, def, attribs) != 0) return kOwnFailure;
    for (int a : attribs) {
        int owner = 0;
        if (pf::AttribAskOwner(a, &owner) != 0 || !pf::IsOfClass(owner, GM_CLASS_edge)) continue;
        std::vector<int> faces;
        if (pf::EdgeAskFaces(owner, faces) != 0) return kOwnFailure;
        if (int err = MarkEdges(faces, def)) return err;
        pf::Delete(a);
    }
    return 0;
}

bool GroupTouchesToolFaces(const pf::ImprintPairs& p, const std::vector<int>& group, const std::vector<int>& toolFaces) {
    for (int face : group) {
        std::vector<int> edges;
        pf::FaceAskEdges(face, edges);
        for (int e : edges)
            for (size_t k = 0; k < p.targetEdges.size() && k < p.toolEdges.size(); ++k) {
                if (p.targetEdges[k] != e || !p.toolEdges[k]) continue;
                std::vector<int> faces;
                pf::EdgeAskFaces(p.toolEdges[k], faces);
                for (int f : faces)
                    if (Contains(toolFaces, f)) return true;
            }
    }
    return false;
}

bool AnyHas(const std::vector<int>& faces, int def) {
    for (int f : faces) {
        bool has = false;
        if (pf::EntityHasAttribute(f, def, &has) == 0 && has) return true;
    }
    return false;
}

xp::TrackPairs AsTrack(const pf::ImprintPairs& p) {
    return xp::TrackPairs{p.targetEdges, p.toolEdges, p.targetVertices, p.toolVertices};
}

int SelectCutPiecesClosed(int sheet, int tool, int extentCode, bool neighbourTest, const pf::ImprintPairs& p,
                          std::vector<std::vector<int>>& pieces) {
    pieces.clear();
    xp::BooleanResults r;
    if (int err = xp::ImprintToolEdges(sheet, tool, AsTrack(p), GM_boolean_subtract, &r)) return err;
    if (extentCode == kExtentFinite || extentCode == kExtentThroughAll || r.second.size() == 1) {
        for (auto& g : r.second) pieces.push_back(g.faces);
        return 0;
    }
    if (r.second.empty()) return kOwnFailure;
    if (int err = MoveTempBodyMarksToFaces(tool)) return err;
    const int keep = pf::GetAttdef(pf::Attdef::Keep), temp = pf::GetAttdef(pf::Attdef::TempBody);
    if (!keep || !temp) return kOwnFailure;
    std::vector<int> list;
    for (const auto& g : r.third) {
        bool k = AnyHas(g.faces, keep);
        if (neighbourTest) {
            bool tested = false, last = false;
            for (int f : g.faces) {
                std::vector<int> neighbours;
                if (pf::AskTopolOfClass(f, GM_CLASS_face, neighbours) != 0) return kOwnFailure;
                for (int n : neighbours) {
                    bool has = false;
                    pf::EntityHasAttribute(n, keep, &has);
                    tested = true;
                    last = has;
                    if (has) break;
                }
            }
            if (tested) k = last;
        }
        if (k || AnyHas(g.faces, temp)) list.insert(list.end(), g.faces.begin(), g.faces.end());
    }
    for (const auto& g : r.second)
        if (GroupTouchesToolFaces(p, g.faces, list)) pieces.push_back(g.faces);
    return 0;
}

int SelectCutPiecesOpen(int sheet, int tool, int extentCode, const pf::ImprintPairs& p,
                        std::vector<std::vector<int>>& pieces) {
    pieces.clear();
    xp::BooleanResults r;
    if (int err = xp::ImprintToolEdges(sheet, tool, AsTrack(p), GM_boolean_subtract, &r)) return err;
    if (r.second.empty()) return kOwnFailure;
    if (int err = MoveTempBodyMarksToFaces(tool)) return err;
    std::vector<std::vector<int>> kept;
    if (r.second.size() == 1) {
        kept.push_back(r.second.front().faces);
    } else {
        const int mark = pf::GetAttdef(pf::Attdef::Mark);
        if (!mark) return kOwnFailure;
        std::vector<int> marked;
        for (const auto& g : r.third)
            for (int f : g.faces)
                if (AnyHas({f}, mark)) marked.push_back(f);
        for (const auto& g : r.second)
            if (GroupTouchesToolFaces(p, g.faces, marked)) kept.push_back(g.faces);
    }
    if (extentCode == kExtentFinite || extentCode == kExtentThroughAll || kept.size() == 1) {
        pieces = kept;
        return 0;
    }
    if (kept.empty()) return kOwnFailure;
    const int keep = pf::GetAttdef(pf::Attdef::Keep), temp = pf::GetAttdef(pf::Attdef::TempBody);
    if (!keep || !temp) return kOwnFailure;
    std::vector<int> list;
    for (const auto& g : r.third)
        if (AnyHas(g.faces, keep) || AnyHas(g.faces, temp)) list.insert(list.end(), g.faces.begin(), g.faces.end());
    for (const auto& g : kept)
        if (GroupTouchesToolFaces(p, g, list)) pieces.push_back(g);
    return 0;
}

int ThicknessFaceOfEdge(int edge, int* face) {
    *face = 0;
    std::vector<int> faces;
    if (pf::EdgeAskFaces(edge, faces) != 0 || faces.size() != 2) return kOwnFailure;
    std::vector<int> rest;
    for (int f : faces)
        if (!pf::IsWallOrBendFace(f)) rest.push_back(f);
    if (rest.size() != 1) return kThicknessFaceNotFound;
    *face = rest.front();
    return 0;
}

void CollectThicknessFacePairs(int solid, std::vector<int>& targetFaces, std::vector<int>& cutFaces) {
    targetFaces.clear();
    cutFaces.clear();
    const int def = pf::GetAttdef(pf::Attdef::Tag);
    std::vector<int> attribs;
    if (!def || pf::PartAskAllAttribs(solid, def, attribs) != 0) return;
    for (int a : attribs) {
        int owner = 0, targetEdge = 0;
        if (pf::AttribAskOwner(a, &owner) != 0 || tb::frame::IsEntityOfClass(owner, GM_CLASS_edge) != 1) continue;
        if (pf::AttribAskFirstInt(a, &targetEdge) != 0 || !pf::IsOfClass(targetEdge, GM_CLASS_edge)) continue;
        int cut = 0, onTarget = 0;
        if (ThicknessFaceOfEdge(owner, &cut) != 0 || Contains(cutFaces, cut)) continue;
        if (ThicknessFaceOfEdge(targetEdge, &onTarget) != 0) continue;
        cutFaces.push_back(cut);
        targetFaces.push_back(onTarget);
    }
}

// The imprint, the naming of the imprinted edges and the selection on one
// face sheet; each piece becomes a sheet of its own.
int PiecesOfSide(const Args& a, int sheet, int tool, const pf::ImprintPairs& p, std::vector<int>& pieces) {
    if (int err = NameImprintedEdgesAfterTool(p, a.domain, a.featureId)) return err;
    std::vector<std::vector<int>> groups;
    const bool neighbourTest = a.toNext && a.version >= 3u;
    int err = a.mode ? SelectCutPiecesClosed(sheet, tool, a.extentCode, neighbourTest, p, groups)
                     : SelectCutPiecesOpen(sheet, tool, a.extentCode, p, groups);
    if (err) return err;
    for (const auto& g : groups) {
        int piece = 0;
        if ((err = pf::KernelFaceMakeSheetBody(g, &piece))) return err;
        pieces.push_back(piece);
    }
    return 0;
}

// The imprints of the tool's copies on the two side sheets and the pieces
// they cut out of them; *notMet when a side is not met (nothing to cut).
int PiecesOfBothSides(const Args& a, const std::array<int, 2>& sheets, const std::array<int, 2>& tools,
                      std::vector<int>& pieces, bool* notMet) {
    *notMet = false;
    std::vector<int> f1, f2, t1, t2;
    pf::BodyAskFaces(sheets[0], f1);
    pf::BodyAskFaces(sheets[1], f2);
    pf::BodyAskFaces(tools[0], t1);
    pf::ImprintPairs p1, p2;
    int err = pf::FaceImprintFaces(f1, t1, &p1);
    if (err && err != GM_ERR_faces_do_not_meet) return err;
    pf::BodyAskFaces(tools[1], t2);
    err = pf::FaceImprintFaces(f2, t2, &p2);
    // The second side not met: nothing to cut there either.
    if (err && err != GM_ERR_faces_do_not_meet) return err;
    if (err == GM_ERR_faces_do_not_meet || p1.targetEdges.empty() || p2.targetEdges.empty()) {
        *notMet = true;
        return 0;
    }
    pieces.reserve(100);
    err = PiecesOfSide(a, sheets[0], tools[0], p1, pieces);
    if (!err) err = PiecesOfSide(a, sheets[1], tools[1], p2, pieces);
    return err;
}

// What tells two makings of a piece apart: its counts, area, periphery and
// box, and the target edges it carries tags of.
struct PieceFigures {
    size_t faces = 0, edges = 0, vertices = 0;
    double area = 0.0, periphery = 0.0;
    double box[6] = {};
    std::vector<int> targetEdges;
    bool operator==(const PieceFigures& o) const {
        return faces == o.faces && edges == o.edges && vertices == o.vertices && area == o.area &&
               periphery == o.periphery && std::equal(std::begin(box), std::end(box), std::begin(o.box)) &&
               targetEdges == o.targetEdges;
    }
};

PieceFigures FiguresOf(int piece) {
    PieceFigures f;
    std::vector<int> list;
    pf::BodyAskFaces(piece, list);
    f.faces = list.size();
    pf::BodyAskEdges(piece, list);
    f.edges = list.size();
    pf::BodyAskVertices(piece, list);
    f.vertices = list.size();
    pf::TopolEvalAmountAndPeriphery(piece, &f.area, &f.periphery);
    tagGPosition low{}, high{};
    pf::TopolFindBox(piece, &low, &high);
    const double box[6] = {low.x, low.y, low.z, high.x, high.y, high.z};
    std::copy(std::begin(box), std::end(box), std::begin(f.box));
    const int def = pf::GetAttdef(pf::Attdef::Tag);
    std::vector<int> attribs;
    if (def && pf::PartAskAllAttribs(piece, def, attribs) == 0)
        for (int at : attribs) {
            int edge = 0;
            if (pf::AttribAskFirstInt(at, &edge) == 0) f.targetEdges.push_back(edge);
        }
    std::sort(f.targetEdges.begin(), f.targetEdges.end());
    return f;
}

// Reports on stderr where the pieces made of the sheets of every loop
// differ from the cut's own: the outcome, the number of pieces or a piece.
void ReportPiecesDiffer(int err, bool notMet, const std::vector<int>& pieces, int twinErr, bool twinNotMet,
                        const std::vector<int>& twin) {
    std::string what;
    if (err != twinErr || notMet != twinNotMet)
        what = "outcome " + std::to_string(err) + (notMet ? " not met" : "") + " against " + std::to_string(twinErr) +
               (twinNotMet ? " not met" : "");
    else if (!err && !notMet && pieces.size() != twin.size())
        what = std::to_string(pieces.size()) + " pieces against " + std::to_string(twin.size());
    else if (!err && !notMet)
        for (size_t i = 0; i < pieces.size() && what.empty(); ++i)
            if (!(FiguresOf(pieces[i]) == FiguresOf(twin[i]))) what = "piece " + std::to_string(i);
    if (!what.empty())
        std::fprintf(stderr, "tarnbrook: sheet-metal cut pieces differ from the whole sheets': %s\n", what.c_str());
}

// The compare mode of the sheets near the tool: the pieces of the sheets of
// every loop, made as the cut makes its own (without names, on fresh copies
// of the tool), set beside the cut's.
void CompareWithWholeSheets(const Args& a, const std::array<int, 2>& wholes, int err, bool notMet,
                            const std::vector<int>& pieces) {
    Made made;
    Args quiet = a;
    quiet.domain = nullptr;
    std::array<int, 2> tools{};
    std::vector<int> twin;
    bool twinNotMet = false;
    int twinErr = pf::Copy(a.tool, &tools[0]);
    made.Add(tools[0]);
    if (!twinErr) twinErr = pf::Copy(a.tool, &tools[1]);
    made.Add(tools[1]);
    if (!twinErr) twinErr = PiecesOfBothSides(quiet, wholes, tools, twin, &twinNotMet);
    for (int p : twin) made.Add(p);
    ReportPiecesDiffer(err, notMet, pieces, twinErr, twinNotMet, twin);
}

// Subtracts one cut tool (or the united cut solids) from the target under
// the retry rule; withCheck: the target is checked after the boolean.
int SubtractCut(const Args& a, int* tool, bool withCheck) {
    pf::TopolDeleteRedundant(*tool);
    std::vector<int> edges;
    if (pf::AskTopolOfClass(*tool, GM_CLASS_edge, edges) != 0) return kOwnFailure;
    tb::frame::ResetEdgesPrecision(edges);
    std::vector<int> targetFaces, cutFaces;
    CollectThicknessFacePairs(*tool, targetFaces, cutFaces);
    // The face pairs go to the boolean as matches; the kernel's body boolean
    // finds coincident faces itself, so they only decide the retry.
    std::vector<BooleanMatchRecord> matches;
    for (size_t k = 0; k < targetFaces.size(); ++k)
        matches.push_back(BooleanMatchRecord{1, targetFaces[k], cutFaces[k], GM_boolean_match_coincident, 1e-5});
    if (pf::DebugFlag(5)) pf::DebugCheckBody(*tool, (pf::FeatureDebugName(a.domain, a.featureId) + "_cut").c_str());
    int partition = 0;
    if (int err = pf::AskPartition(a.target, &partition)) return err;
    if (int err = pf::MakePmark(partition, a.rollbackMark)) return err;
    pf::PrepareToolBody(*tool);
    // On a part known valid the cut solid is checked as it goes into the
    // boolean: it is made of the pieces under the tool alone, so its check
    // costs what the change holds, and once it has passed the kernel knows
    // both operands valid and may subtract it through the part's faces near
    // it only. Its answer is not needed here: a cut solid that fails (or a
    // check that cannot run) notes nothing, and the boolean of the whole
    // bodies takes it, as before.
    if (a.targetKnownValid) {
        int toolFaults = 0;
        static_cast<void>(pf::BodyCheck(*tool, &toolFaults));
    }
    GM_boolean_o10_t o = pf::BodyBooleanOptions(GM_boolean_subtract, GM_boolean_keep_both, true, true, false);
    const int keptTool = *tool;
    std::vector<int> results;
    xp::DeclareBooleanReach(*tool, a.target);
    int r = pf::BodyBoolean(a.target, 1, tool, o, results);
    int faults = 0;
    if (r == 0 && withCheck && pf::BodyFaceCount(a.target) < kCheckedFaceLimit) {
        if (int err = pf::BodyCheck(a.target, &faults)) return err;
    }
    const bool retry = a.version >= 8u ? (r != 0 || faults > 0)
                                       : (r == GM_ERR_bool_bad_result || r == GM_ERR_bool_failed || faults > 0);
    if (retry) {
        if (int err = pf::GotoPmark(*a.rollbackMark)) return err;
        *tool = keptTool;
        matches.clear();
        results.clear();
        r = pf::BodyBoolean(a.target, 1, tool, o, results);
    }
    if (r == GM_ERR_bool_accepted) r = 0;
    if (r) return r;
    return results.size() > 1 ? kOwnFailure : 0;
}

int CutBothFaces(const Args& a) {
    Made made;
    int c1 = 0, c2 = 0;
    if (int err = pf::Copy(a.tool, &c1)) return err;
    made.Add(c1);
    if (int err = pf::Copy(a.tool, &c2)) return err;
    made.Add(c2);
    std::vector<int> side1, side2;
    pf::AskSideFaces(1, a.target, side1);
    if (side1.empty()) return kOwnFailure;
    pf::AskSideFaces(2, a.target, side2);
    if (side2.empty()) return kOwnFailure;
    if (int err = TagEdgesNearTool(side1, a.tool)) return err;
    if (int err = TagEdgesNearTool(side2, a.tool)) return err;
    int s1 = 0, s2 = 0, w1 = 0, w2 = 0;
    int err = FaceSheet(side1, a.tool, &s1, &w1);
    made.Add(w1);
    if (err) return err;
    made.Add(s1);
    err = FaceSheet(side2, a.tool, &s2, &w2);
    made.Add(w2);
    if (err) return err;
    made.Add(s2);

    std::vector<int> pieces;
    bool notMet = false;
    err = PiecesOfBothSides(a, {s1, s2}, {c1, c2}, pieces, &notMet);
    for (int p : pieces) made.Add(p);
    if (w1 && w2) CompareWithWholeSheets(a, {w1, w2}, err, notMet, pieces);
    if (notMet) {
        *a.result = kFeNoStopFace;
        return kOwnFailure;
    }
    if (err) return err;
    if (pieces.size() > 2 && a.toNext && a.version >= 3u)
        if ((err = KeepNearestPiecePairs(a.thickness, a.profileCopy, pieces))) return err;
    if (pieces.empty()) {
        *a.result = kFeNoStopFace;
        return kOwnFailure;
    }
    const std::string name = pf::DebugFlag(5) ? pf::FeatureDebugName(a.domain, a.featureId) : std::string();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string pieceName = name + std::to_string(i);
        if (pf::DebugFlag(5)) pf::JournalThickenInputs(pieces[i], 0.0, a.thickness, kThickenTolerance, pieceName.c_str());
        std::vector<int> origins, faces;
        err = pf::BodyThicken(pieces[i], 0.0, a.thickness, kThickenTolerance, origins, faces);
        if (pf::DebugFlag(5)) pf::JournalThickenResult(err, pieceName.c_str());
        if (err) return err;
        for (size_t k = 0; k < faces.size(); ++k)
            NameThickenedFace(a.domain, origins[k], faces[k], a.featureId, a.target);
    }
    int partition = 0;
    if ((err = pf::AskPartition(a.target, &partition))) return err;
    if ((err = pf::MakePmark(partition, a.rollbackMark))) return err;

    bool oneByOne = false;
    if (pieces.size() > 1) {
        std::vector<int> others(pieces.begin() + 1, pieces.end());
        GM_boolean_o10_t o = pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, true, true, false);
        std::vector<int> results;
        err = pf::BodyBoolean(pieces.front(), static_cast<int>(others.size()), others.data(), o, results);
        if (err == 0 || err == GM_ERR_bool_accepted) {
            pieces.resize(1);
        } else {
            if ((err = pf::GotoPmark(*a.rollbackMark))) return err;
            oneByOne = true;
        }
    }
    if (!oneByOne) {
        int cut = pieces.front();
        err = SubtractCut(a, &cut, true);
        if (!cut) pieces.front() = 0;
        return err;
    }
    for (int& piece : pieces) {
        if ((err = SubtractCut(a, &piece, false))) return err;
    }
    return 0;
}

// The sheet of side 1 offset to the middle of the sheet, its inner loops
// removed, the tool imprinted on it and the pieces cut out of it; *notMet
// when the tool does not meet it.
int PiecesOfMidSheet(const Args& a, int mid, int tool, std::vector<int>& pieces, bool* notMet) {
    *notMet = false;
    int status = 0;
    if (int err = pf::BodyOffset(mid, -0.5 * a.thickness, 1e-5, &status)) return err;
    if (status != GM_replace_done && status != GM_replace_done_changed) return status;
    if (DeleteLoopsOfMidSheet(mid)) return kOwnFailure;
    std::vector<int> fm, ft;
    pf::BodyAskFaces(mid, fm);
    pf::BodyAskFaces(tool, ft);
    pf::ImprintPairs p;
    int err = pf::FaceImprintFaces(fm, ft, &p);
    if (err && err != GM_ERR_faces_do_not_meet) return err;
    if (p.targetEdges.empty()) {
        *notMet = true;
        return 0;
    }
    return PiecesOfSide(a, mid, tool, p, pieces);
}

int CutMidSurface(const Args& a) {
    Made made;
    std::vector<int> side1;
    pf::AskSideFaces(1, a.target, side1);
    if (side1.empty()) return kOwnFailure;
    if (int err = TagEdgesNearTool(side1, a.tool)) return err;
    int mid = 0, whole = 0;
    int err = FaceSheet(side1, a.tool, &mid, &whole);
    made.Add(whole);
    if (err) return err;
    made.Add(mid);
    // the compare mode's copy of the tool, taken before the imprint marks it
    int toolCopy = 0;
    if (whole && pf::Copy(a.tool, &toolCopy) == 0) made.Add(toolCopy);
    std::vector<int> pieces;
    bool notMet = false;
    err = PiecesOfMidSheet(a, mid, a.tool, pieces, &notMet);
    for (int piece : pieces) made.Add(piece);
    if (whole && toolCopy) {
        Args quiet = a;
        quiet.domain = nullptr;
        std::vector<int> twin;
        bool twinNotMet = false;
        const int twinErr = PiecesOfMidSheet(quiet, whole, toolCopy, twin, &twinNotMet);
        for (int piece : twin) made.Add(piece);
        ReportPiecesDiffer(err, notMet, pieces, twinErr, twinNotMet, twin);
    }
    if (notMet) {
        *a.result = kFeNoStopFace;
        return kOwnFailure;
    }
    if (err) return err;
    if (pieces.size() >= 2 && a.toNext && a.version >= 3u)
        if ((err = KeepNearestPiecePairs(a.thickness, a.profileCopy, pieces))) return err;
    if (pieces.empty()) {
        *a.result = kFeNoStopFace;
        return kOwnFailure;
    }
    for (int piece : pieces) {
        std::vector<int> origins, faces;
        if ((err = pf::BodyThicken(piece, 0.5 * a.thickness, 0.5 * a.thickness, kThickenTolerance, origins, faces)))
            return err;
        for (size_t k = 0; k < faces.size(); ++k)
            if (pf::IsOfClass(origins[k], GM_CLASS_edge))
                NameThickenedFace(a.domain, origins[k], faces[k], a.featureId, a.target);
    }
    int partition = 0;
    if ((err = pf::AskPartition(a.target, &partition))) return err;
    if ((err = pf::MakePmark(partition, a.rollbackMark))) return err;
    GM_boolean_o10_t o = pf::BodyBooleanOptions(GM_boolean_subtract, GM_boolean_keep_both, true, true, false);
    std::vector<int> results;
    tb::frame::DeclareReach(a.target);
    return pf::BodyBoolean(a.target, static_cast<int>(pieces.size()), pieces.data(), o, results);
}

int Cut(Args a, int sheetMetalOption) {
    // Callers without a result or a mark slot get local ones; the local
    // mark goes when the cut ends.
    int localResult = 0;
    pf::PartitionMark localMark;
    if (!a.result) a.result = &localResult;
    if (!a.rollbackMark) a.rollbackMark = localMark.Slot();
    // The part as it came in stays known valid through the cut's own
    // sheets, pieces and copies, which pass checks of their own.
    const pf::KnownValidHold targetHold(a.target);
    a.targetKnownValid = targetHold.Held();
    const int err = sheetMetalOption == kSheetMetalMidSurface ? CutMidSurface(a) : CutBothFaces(a);
    // The edge tags served the cut only.
    RemoveEdgeTags(a.target);
    RemoveEdgeTags(a.tool);
    return err;
}

}  // namespace

int KeepNearestPiecePairs(double thickness, int profileCopy, std::vector<int>& pieces) {
    struct Rec {
        int piece;
        double d;
    };
    std::vector<Rec> recs;
    for (int p : pieces) {
        double d = 0.0;
        if (int err = pf::TopolRange(profileCopy, p, &d)) return err;
        recs.push_back({p, d});
    }
    std::stable_sort(recs.begin(), recs.end(), [](const Rec& x, const Rec& y) { return x.d < y.d; });
    auto split = [](const std::vector<Rec>& in, std::vector<Rec>& a, std::vector<Rec>& b) {
        a.clear();
        b.clear();
        for (size_t i = 0; i < in.size(); ++i) {
            if (i == 0 || (b.empty() && std::fabs(in[i].d - a.back().d) <= kPairTolerance))
                a.push_back(in[i]);
            else
                b.push_back(in[i]);
        }
    };
    auto pair = [thickness](const std::vector<Rec>& a, std::vector<Rec> b, std::vector<int>& out) -> int {
        for (const Rec& x : a)
            for (size_t k = 0; k < b.size(); ++k) {
                double d = 0.0;
                if (int err = pf::TopolRange(x.piece, b[k].piece, &d)) return err;
                if (std::fabs(d - thickness) <= kPairTolerance) {
                    out.push_back(x.piece);
                    out.push_back(b[k].piece);
                    b.erase(b.begin() + static_cast<long>(k));
                    break;
                }
            }
        return 0;
    };
    std::vector<Rec> a, b;
    split(recs, a, b);
    std::vector<int> out;
    if (int err = pair(a, b, out)) return err;
    if (out.empty() && !b.empty()) {
        std::vector<Rec> a2, c;
        split(b, a2, c);
        if (int err = pair(a2, c, out)) return err;
    }
    if (out.empty()) return 0;
    // The pieces left out are cut by nothing: they go.
    for (int p : pieces)
        if (!Contains(out, p)) pf::DeleteIfAlive(p);
    pieces = out;
    return 0;
}

int SheetMetalCutTool(int target, int tool, int profileCopy, int profileSide, int extentCode, int toNext,
                      double thickness, int sheetMetalOption, IUnknown* domain, int featureId, int* result,
                      int* rollbackMark, unsigned version) {
    const Args a{1, target, tool, profileCopy, profileSide, extentCode, toNext, thickness,
                 domain, featureId, result, rollbackMark, version, false};
    return Cut(a, sheetMetalOption);
}

int SheetMetalCutToolOpen(int target, int tool, int profileCopy, int profileSide, int extentCode, int toNext,
                          double thickness, int sheetMetalOption, IUnknown* domain, int featureId, int* result,
                          int* rollbackMark, unsigned version) {
    const Args a{0, target, tool, profileCopy, profileSide, extentCode, toNext, thickness,
                 domain, featureId, result, rollbackMark, version, false};
    return Cut(a, sheetMetalOption);
}

int CutSheetMetalPart(int* target, int* tool, int profileCopy, bool isOpen, int profileSide, int extentCode,
                      int toNext, int sheetMetalOption, IUnknown* domain, int featureId, int* rollbackMark,
                      unsigned version) {
    int data = 0;
    if (!pf::AskSheetMetalBodyData(*target, &data) || data == 0)
        return pf::FeatureErrorFromKernelError(kOwnFailure);
    const double thickness = pf::AskSheetThickness(*target);
    int result = 0;
    const int err = (isOpen ? SheetMetalCutToolOpen : SheetMetalCutTool)(*target, *tool, profileCopy, profileSide,
                                                                        extentCode, toNext, thickness,
                                                                        sheetMetalOption, domain, featureId,
                                                                        &result, rollbackMark, version);
    // The cut does not use the tool up: it goes when the cut ends.
    pf::DeleteIfAlive(*tool);
    *tool = 0;
    if (!result && err) result = pf::FeatureErrorFromKernelError(err);
    int cls = 0;
    if (pf::AskClass(*target, &cls) == GM_ERR_bad_tag) return kFeRemovedAll;
    return result;
}

}  // namespace tbx
