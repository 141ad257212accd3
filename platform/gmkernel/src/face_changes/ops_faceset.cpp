// Face sets of two imprinted bodies and the face boolean that keeps chosen
// cells.
//
// After one body was imprinted on another (GM_BODY_imprint_body), their
// common edges fence each body's faces into face sets. The face boolean
// then splits target and tool into cells (OCCT's General Fuse) and keeps
// the cells the function and the matched-region record choose: a cell is
// chosen when its boundary holds a piece of one of the record's faces.

#include <BOPAlgo_GlueEnum.hxx>
#include <BRepAlgoAPI_BuilderAlgo.hxx>
#include <BRepGProp_Face.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Tool.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopTools_MapOfShape.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <set>

#include "face_boolean_near.h"
#include "face_join.h"
#include "imprint_reads.h"
#include "ops_common.h"
#include "gmkernel/gm_facesets.h"
#include "numbers.h"
#include "test_failures.h"
#include "point_class.h"

namespace gmk::ops {
namespace {

// Groups the faces of a shape that meet across edges other than the fence.
std::vector<std::vector<TopoDS_Shape>> faceSets(const TopoDS_Shape& shape, const TopTools_IndexedMapOfShape& fence) {
    TopTools_IndexedMapOfShape faces;
    TopExp::MapShapes(shape, TopAbs_FACE, faces);
    std::vector<int> parent(faces.Extent());
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](int i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    };
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(shape, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    for (int k = 1; k <= edgeFaces.Extent(); ++k) {
        if (fence.Contains(edgeFaces.FindKey(k))) continue;
        int first = -1;
        for (TopTools_ListOfShape::Iterator it(edgeFaces(k)); it.More(); it.Next()) {
            const int i = faces.FindIndex(it.Value()) - 1;
            if (i < 0) continue;
            if (first < 0) first = i;
            else parent[root(i)] = root(first);
        }
    }
    std::vector<std::vector<TopoDS_Shape>> sets;
    std::vector<int> slot(faces.Extent(), -1);
    for (int i = 0; i < faces.Extent(); ++i) {
        const int r = root(i);
        if (slot[r] < 0) {
            slot[r] = (int)sets.size();
            sets.emplace_back();
        }
        sets[slot[r]].push_back(faces(i + 1));
    }
    return sets;
}

// A point inside a face (not on its boundary) and the face's normal there.
gp_Pnt pointInFace(const TopoDS_Face& face, gp_Vec* normal = nullptr) {
    BRepGProp_Face prop(face);
    double u0, u1, v0, v1;
    prop.Bounds(u0, u1, v0, v1);
    BRepTopAdaptor_FClass2d cls(face, Precision::PConfusion());
    for (int n = 1; n <= 8; n *= 2)
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double u = u0 + (u1 - u0) * (i + 0.5) / n, v = v0 + (v1 - v0) * (j + 0.5) / n;
                if (cls.Perform(gp_Pnt2d(u, v)) == TopAbs_IN) {
                    gp_Pnt p;
                    gp_Vec nrm;
                    prop.Normal(u, v, p, nrm);
                    if (normal) *normal = nrm;
                    return p;
                }
            }
    gp_Pnt p;
    gp_Vec nrm;
    prop.Normal((u0 + u1) / 2, (v0 + v1) / 2, p, nrm);
    if (normal) *normal = nrm;
    return p;
}

// How far behind a face set lying on a tool face its side is classified.
const double kOnFaceStep = 100.0 * Precision::Confusion();

int handOutGroups(const std::vector<std::vector<int>>& groups, int& count, GM_boolean_face_group_t*& out) {
    count = 0;
    out = nullptr;
    if (groups.empty()) return GM_ERR_OK;
    void* p = nullptr;
    if (int err = GM_MEMORY_alloc(groups.size() * sizeof(GM_boolean_face_group_t), &p)) return err;
    out = static_cast<GM_boolean_face_group_t*>(p);
    std::memset(out, 0, groups.size() * sizeof(GM_boolean_face_group_t));
    count = (int)groups.size();
    for (size_t g = 0; g < groups.size(); ++g)
        if (int err = appendTags(out[g].faces, out[g].n_faces, groups[g])) return err;
    return GM_ERR_OK;
}

// The cells split the target's faces where the tool's faces cross them; a
// face whose pieces all stay (a tool passing through it and kept on both
// sides of the cut) is whole again: the faces on one surface merge across
// the new edges of the split, and only across those.
void mergeSectionSplits(const TopoDS_Shape& target, const TopoDS_Shape& tool, TopoDS_Shape& result,
                        Handle(BRepTools_History)& history) {
    if (result.IsNull()) return;
    TopTools_IndexedMapOfShape resultEdges;
    TopExp::MapShapes(result, TopAbs_EDGE, resultEdges);
    TopTools_MapOfShape original;
    std::vector<TopoDS_Shape> images;
    for (const TopoDS_Shape& body : {target, tool}) {
        TopTools_IndexedMapOfShape edges;
        TopExp::MapShapes(body, TopAbs_EDGE, edges);
        for (int k = 1; k <= edges.Extent(); ++k) {
            imagesOf(history, edges(k), resultEdges, images);
            for (const auto& im : images) original.Add(im);
        }
    }
    ShapeUpgrade_UnifySameDomain unify(result, Standard_True, Standard_True, Standard_False);
    bool any = false;
    for (int k = 1; k <= resultEdges.Extent(); ++k) {
        if (original.Contains(resultEdges(k))) unify.KeepShape(resultEdges(k));
        else any = true;
    }
    if (!any) return;
    unify.Build();
    if (unify.Shape().IsNull()) return;
    result = unify.Shape();
    if (history.IsNull()) history = unify.History();
    else history->Merge(unify.History());
}

// Whether a shape is one solid alone (or a compound holding just that).
// A point is classified against several solids of one shape together, which
// two solids that overlap confuse, so only one solid is read by its images.
bool oneSolid(const TopoDS_Shape& shape) {
    if (shape.IsNull()) return false;
    if (shape.ShapeType() == TopAbs_SOLID) return true;
    if (shape.ShapeType() != TopAbs_COMPOUND) return false;
    TopoDS_Iterator it(shape);
    if (!it.More()) return false;
    const TopoDS_Shape& only = it.Value();
    it.Next();
    return !it.More() && oneSolid(only);
}

// The cells of a General Fuse that are images of the solids of one of its
// arguments (a solid the fuse left as it was is its own image).
void solidImages(BRepAlgoAPI_BuilderAlgo& gf, const TopoDS_Shape& argument, TopTools_MapOfShape& cells) {
    for (TopExp_Explorer x(argument, TopAbs_SOLID); x.More(); x.Next()) {
        const TopTools_ListOfShape& made = gf.Modified(x.Current());
        if (made.IsEmpty()) {
            if (!gf.IsDeleted(x.Current())) cells.Add(x.Current());
            continue;
        }
        for (TopTools_ListOfShape::Iterator it(made); it.More(); it.Next()) cells.Add(it.Value());
    }
}

// The cells of target and tool together (OCCT's General Fuse of the two),
// those the choice keeps joined: 0 with the answer, else the report of the
// step that failed.
int wholeCells(const TopoDS_Shape& t, const TopoDS_Shape& s, const CellChoice& choice, double coincidence,
               CellsAnswer& out) {
    // Cells of target and tool together.
    TopTools_ListOfShape args;
    args.Append(t);
    args.Append(s);
    BRepAlgoAPI_BuilderAlgo gf;
    gf.SetArguments(args);
    gf.SetNonDestructive(Standard_True);
    if (coincidence > 0.0) {
        // Faces declared to lie on one another are glued: intersecting
        // them as nearly coincident surfaces gives wrong cells.
        gf.SetGlue(BOPAlgo_GlueShift);
        gf.SetFuzzyValue(coincidence);
    }
    gf.Build();
    if (gf.HasErrors() || !gf.IsDone()) return GM_boolean_report_intersect;
    Handle(BRepTools_History) history = gf.History();
    TopTools_IndexedMapOfShape cellFaces;
    TopExp::MapShapes(gf.Shape(), TopAbs_FACE, cellFaces);
    TopTools_IndexedMapOfShape marked;
    const bool selecting = choice.selecting;
    for (const TopoDS_Shape& f : choice.regionFaces) {
        std::vector<TopoDS_Shape> images;
        imagesOf(history, f, cellFaces, images);
        for (const auto& im : images) marked.Add(im);
    }
    const bool exclude = choice.exclude;
    const int function = choice.function;
    std::vector<TopoDS_Shape> kept;
    bool toolDidSomething = false;
    // Which body each cell lies in: where each is one solid, the General
    // Fuse's own images of their solids (a cell both hold is an image of
    // each); else a point inside the cell classified against each.
    const int reads = imprintReadsMode();
    const bool byImages = reads != kImprintReadsWhole && oneSolid(t) && oneSolid(s);
    TopTools_MapOfShape cellsOfT, cellsOfS;
    if (byImages) {
        solidImages(gf, t, cellsOfT);
        solidImages(gf, s, cellsOfS);
    }
    for (TopExp_Explorer c(gf.Shape(), TopAbs_SOLID); c.More(); c.Next()) {
        bool inT = false, inS = false;
        if (byImages) {
            inT = cellsOfT.Contains(c.Current());
            inS = cellsOfS.Contains(c.Current());
        }
        if (!byImages || reads == kImprintReadsCompared) {
            const gp_Pnt p = insidePoint(c.Current());
            const bool pointInT = classifyPoint(t, p, Precision::Confusion()) == TopAbs_IN;
            const bool pointInS = classifyPoint(s, p, Precision::Confusion()) == TopAbs_IN;
            if (byImages) noteImprintReadsCompared(pointInT == inT && pointInS == inS, "body a cell lies in");
            inT = pointInT;
            inS = pointInS;
        }
        bool holds = false;
        for (TopExp_Explorer f(c.Current(), TopAbs_FACE); f.More() && !holds; f.Next()) holds = marked.Contains(f.Current());
        const bool chosen = !selecting || (exclude ? !holds : holds);
        bool keep = false;
        if (function == GM_boolean_unite) keep = inT || (inS && chosen);
        else if (function == GM_boolean_subtract) keep = inT && !(inS && chosen);
        else keep = inT && inS && chosen;
        if (inS && chosen && (function == GM_boolean_unite ? !inT : inT)) toolDidSomething = true;
        if (keep) kept.push_back(c.Current());
    }

    // The kept cells become one shape.
    TopoDS_Shape& result = out.result;
    if (!kept.empty()) {
        std::vector<TopoDS_Shape> solids;
        if (!fuseCells(kept, solids, history)) return GM_boolean_report_build;
        result = solids.size() == 1 ? solids.front() : compoundOf(solids);
    }
    out.history = history;
    out.toolDidSomething = toolDidSomething;
    return 0;
}

// A topology match read for the face boolean: the largest tolerance of the
// pairs declared to lie on one another (18252) or to be the same entity
// (18250, 18251), and the face and edge pairs of the same entity as shapes.
struct DeclaredMatches {
    double coincidence = 0.0;
    std::vector<JoinPair> sameFaces, sameEdges;
};

DeclaredMatches readMatches(const GM_boolean_match_topol_t* m, int target, int tool, double recordTolerance) {
    DeclaredMatches d;
    if (!m) return d;
    for (int i = 0; i < m->n_matches; ++i) {
        const GM_boolean_match_t& e = m->matches[i];
        const bool same = e.match_type == GM_boolean_match_same || e.match_type == GM_boolean_match_same_repeated;
        if (!same && e.match_type != GM_boolean_match_coincident) continue;
        d.coincidence = std::max(d.coincidence, e.tolerance);
        if (e.match_type != GM_boolean_match_same) continue;
        // Either entity may be the tool's: the record's sides are the
        // caller's, the bodies tell which is which.
        int a = e.target, b = e.tool;
        if (bodyOf(a) == tool && bodyOf(b) == target) std::swap(a, b);
        if (bodyOf(a) != target || bodyOf(b) != tool) continue;
        JoinPair p;
        if (shapeOf(a, p.target) != GM_ERR_OK || shapeOf(b, p.tool) != GM_ERR_OK) continue;
        if (p.target.ShapeType() == TopAbs_FACE && p.tool.ShapeType() == TopAbs_FACE) d.sameFaces.push_back(p);
        else if (p.target.ShapeType() == TopAbs_EDGE && p.tool.ShapeType() == TopAbs_EDGE) d.sameEdges.push_back(p);
    }
    // At least the record's own tolerance: faces found to coincide exactly
    // still need a fuzzy value for OCCT to treat them as one.
    if (d.coincidence > 0.0) d.coincidence = std::max(d.coincidence, std::max(recordTolerance, 1e-5));
    return d;
}

}  // namespace
}  // namespace gmk::ops

using namespace gmk;
using namespace gmk::ops;

extern "C" {

int GM_BODY_find_facesets(GM_tag_t body, int n_edges, const GM_tag_t* edges, const GM_BODY_find_facesets_o_t* options,
                          GM_boolean_r_t* results) {
    GM_GUARD_BEGIN
    if (!results || !options || n_edges < 0 || (n_edges > 0 && !edges) || options->n_include < 0 ||
        (options->n_include > 0 && !options->include))
        return GM_ERR_bad_argument;
    std::memset(results, 0, sizeof(*results));
    TopoDS_Shape shape;
    if (int err = bodyShape(body, shape)) return err;
    TopTools_IndexedMapOfShape fence;
    for (int i = 0; i < n_edges; ++i) {
        TopoDS_Shape e;
        if (int err = shapeOf(edges[i], e)) return err;
        fence.Add(e);
    }
    TopTools_IndexedMapOfShape wanted;
    for (int i = 0; i < options->n_include; ++i) {
        TopoDS_Shape f;
        if (options->include[i] && shapeOf(options->include[i], f) == GM_ERR_OK) wanted.Add(f);
    }
    std::vector<std::vector<int>> sets;
    for (const auto& set : faceSets(shape, fence)) {
        bool holds = false;
        std::vector<int> tags;
        for (const auto& f : set) {
            holds = holds || wanted.Contains(f);
            tags.push_back(tagOf(body, f));
        }
        if (holds) sets.push_back(tags);
    }
    if (int err = handOutGroups(sets, results->n_groups_a, results->groups_a)) return err;
    results->status = GM_boolean_result_done;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_BODY_identify_facesets(GM_tag_t target, GM_tag_t tool, int n_edges, const GM_tag_t* target_edges,
                              const GM_tag_t* tool_edges, GM_boolean_r_t* results) {
    GM_GUARD_BEGIN
    if (!results || n_edges < 0 || (n_edges > 0 && (!target_edges || !tool_edges))) return GM_ERR_bad_argument;
    std::memset(results, 0, sizeof(*results));
    TopoDS_Shape t, s;
    if (int err = bodyShape(target, t)) return err;
    if (int err = bodyShape(tool, s)) return err;
    TopTools_IndexedMapOfShape fenceT, fenceS;
    for (int i = 0; i < n_edges; ++i) {
        TopoDS_Shape e;
        if (shapeOf(target_edges[i], e) == GM_ERR_OK) fenceT.Add(e);
        if (shapeOf(tool_edges[i], e) == GM_ERR_OK) fenceS.Add(e);
    }
    std::vector<std::vector<int>> toolSets, inside, outside;
    for (const auto& set : faceSets(s, fenceS)) {
        std::vector<int> tags;
        for (const auto& f : set) tags.push_back(tagOf(tool, f));
        toolSets.push_back(tags);
    }
    const bool toolSolid = hasSolid(s);
    for (const auto& set : faceSets(t, fenceT)) {
        std::vector<int> tags;
        for (const auto& f : set) tags.push_back(tagOf(target, f));
        bool in = false;
        if (toolSolid) {
            gp_Vec normal;
            const gp_Pnt p = pointInFace(TopoDS::Face(set.front()), &normal);
            const TopAbs_State state = classifyPoint(s, p, Precision::Confusion());
            in = state == TopAbs_IN;
            // A set lying on a face of the tool is inside when the tool's
            // material lies behind it, as the target's does: the set goes
            // with the tool (a cut starting on the sheet's surface).
            if (state == TopAbs_ON && normal.Magnitude() > gp::Resolution()) {
                const gp_Pnt behind = p.Translated(-normal.Normalized() * kOnFaceStep);
                in = classifyPoint(s, behind, Precision::Confusion()) == TopAbs_IN;
            }
        }
        (in ? inside : outside).push_back(tags);
    }
    if (int err = handOutGroups(toolSets, results->n_groups_a, results->groups_a)) return err;
    if (int err = handOutGroups(inside, results->n_groups_b, results->groups_b)) return err;
    if (int err = handOutGroups(outside, results->n_groups_c, results->groups_c)) return err;
    std::vector<int> fence(target_edges, target_edges + n_edges);
    fence.insert(fence.end(), tool_edges, tool_edges + n_edges);
    if (int err = appendTags(results->entities, results->n_entities, fence)) return err;
    results->status = GM_boolean_result_done;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_FACE_boolean(int n_targets, const GM_tag_t* targets, int n_tools, const GM_tag_t* tools, const void* options,
                    GM_track_r_t* tracking, GM_boolean_r_t* results) {
    GM_GUARD_BEGIN
    if (results) std::memset(results, 0, sizeof(*results));
    int forced = GM_ERR_OK;
    if (gmk::failureDue("GM_FACE_boolean", &forced)) {
        // Fails as a refused face boolean does: nothing changes.
        setReport(results, forced);
        return forced;
    }
    int target = 0, tool = 0;
    if (facesOfOneBody(n_targets, targets, &target) != GM_ERR_OK ||
        facesOfOneBody(n_tools, tools, &tool) != GM_ERR_OK ||
        target == tool) {
        setReport(results, GM_boolean_report_bad_input);
        return GM_ERR_OK;
    }
    if (checkBooleanOptions(options) != GM_ERR_OK || samePartition(target, 1, &tool) != GM_ERR_OK) {
        setReport(results, GM_boolean_report_bad_input);
        return GM_ERR_OK;
    }
    int function = GM_boolean_unite;
    const GM_boolean_match_region_t* region = nullptr;
    const GM_boolean_match_topol_t* match = nullptr;
    double recordTolerance = 0.0;
    bool check = false;
    if (options) {
        const int version = *static_cast<const int*>(options);
        if (version == 14) {
            const auto* o = static_cast<const GM_boolean_o14_t*>(options);
            function = o->function;
            region = o->matched_region;
            match = o->topology_match;
            recordTolerance = o->tolerance;
            check = o->check_result != 0;
        } else if (version == 10) {
            const auto* o = static_cast<const GM_boolean_o10_t*>(options);
            function = o->function;
            match = o->topology_match;
            recordTolerance = o->tolerance;
            check = o->check_result != 0;
        } else {
            return GM_ERR_bad_argument;
        }
    }
    TopoDS_Shape t, s;
    if (int err = bodyShape(target, t)) return err;
    if (int err = bodyShape(tool, s)) return err;
    const DeclaredMatches declared = readMatches(match, target, tool, recordTolerance);

    CellChoice choice;
    choice.function = function;
    choice.selecting = region && region->n_faces > 0 && region->faces;
    choice.exclude = choice.selecting && region->selection == GM_boolean_select_exclude;
    if (choice.selecting)
        for (int i = 0; i < region->n_faces; ++i) {
            TopoDS_Shape f;
            if (shapeOf(region->faces[i], f) == GM_ERR_OK) choice.regionFaces.push_back(f);
        }
    // Solids that meet on faces declared the same, every edge of them
    // matched, are united by joining them there: nothing to intersect.
    CellsAnswer answer;
    const bool joined = function == GM_boolean_unite && !choice.selecting && !declared.sameFaces.empty() &&
                        joinOnSameFaces(t, s, declared.sameFaces, declared.sameEdges, declared.coincidence,
                                        answer.result, answer.history);
    if (joined) answer.toolDidSomething = true;
    // The cells near the tool where that route applies (no faces declared
    // to coincide: those are glued); the whole target's otherwise (and
    // beside it when compared, the whole answer kept).
    const int mode = nearFaceBooleanMode();
    const bool near = !joined && declared.coincidence == 0.0 && mode != kNearFaceBooleanWhole &&
                      nearFaceBoolean(t, s, choice, answer);
    if (!joined && (!near || mode == kNearFaceBooleanCompared)) {
        CellsAnswer whole;
        const int report = wholeCells(t, s, choice, declared.coincidence, whole);
        if (near) {
            if (report) {
                ++nearFaceBooleanCounts().compared;
                ++nearFaceBooleanCounts().differed;
                std::fprintf(stderr, "near face boolean: the whole face boolean failed where the near one did not\n");
            } else {
                noteNearFaceBooleanCompared(t, s, answer, whole);
            }
        }
        if (report) {
            setReport(results, report);
            return GM_ERR_OK;
        }
        answer = whole;
    }
    TopoDS_Shape result = answer.result;
    Handle(BRepTools_History) history = answer.history;
    const bool toolDidSomething = answer.toolDidSomething;
    std::vector<TopoDS_Shape> toolShapes{s};
    if (!joined && !keepPlanarFaces()) {
        mergeImprinted(target, t, 1, &tool, toolShapes, result, history);
        mergeSectionSplits(t, s, result, history);
    }
    if (!result.IsNull() && check && !isValidShape(result)) {
        setReport(results, GM_boolean_report_invalid);
        return GM_ERR_OK;
    }
    // A result the near route put together and the check passed holds the
    // target's faces where they stood, the changed ones replaced in place
    // and the new ones after them, as the local boolean's results do: the
    // body's topology may then be derived from the change (the rebuild
    // tells for itself whether the result is of that kind, else derives it
    // whole).
    if (near && check && !result.IsNull() && nearFaceBooleanMode() == kNearFaceBooleanNear)
        session().localResult = result;
    const int err = applyOutcome(target, t, 1, &tool, toolShapes, result, history, !toolDidSomething, false,
                                 tracking, results);
    if (err == GM_ERR_bool_accepted || err == GM_ERR_OK) return GM_ERR_OK;  // the status says which
    return err;
    GM_GUARD_END
}

}  // extern "C"
