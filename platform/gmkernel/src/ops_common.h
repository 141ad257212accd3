// Shared pieces of the heavy operations (ops_*.cpp): the status table that
// maps OCCT's failures onto the layer's codes, body access, identity
// transfer from consumed tools, and the tracking record builder.
#pragma once

#include <BRepTools_History.hxx>
#include <Bnd_Box.hxx>
#include <Message_Report.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <unordered_set>
#include <utility>
#include <vector>

#include "gmkernel/gm_ops.h"
#include "kcore.h"

namespace gmk::ops {

// What went wrong inside OCCT, in the terms of the layer. Every heavy
// operation turns its OCCT failure into one of these and the table in
// ops_common.cpp gives the status each operation answers with.
enum class Failure {
    None,
    BadInput,        // an argument is not a usable body/face/curve
    Intersection,    // OCCT's intersection or splitting step reported errors
    Build,           // OCCT could not build the result (null shape, exception)
    Invalid,         // the result fails BRepCheck_Analyzer
    Missed,          // the operands do not meet
    NotOnSurface,    // a curve does not lie on the face's surface
};

enum class OpKind { Boolean, Imprint, FaceImprint, CurveImprint, Sweep, Sew, Replace, Section, Check };

// The one status table of the layer (see ops_common.cpp).
int statusOf(OpKind op, Failure f);

// The body's shape; GM_ERR_bad_tag / GM_ERR_wrong_class when tag is no body.
int bodyShape(int body, TopoDS_Shape& shape);

// Checks that all n tags are faces of one body and gives that body (0 on
// failure): GM_ERR_bad_argument for an empty list or faces of several
// bodies, GM_ERR_bad_tag / GM_ERR_wrong_class for a tag that is no face.
int facesOfOneBody(int n, const GM_tag_t* faces, int* body);

// The outward normal of a face at a point of its surface near p (null when
// the surface has none there).
gp_Vec normalNear(const TopoDS_Face& f, const gp_Pnt& p);
// Whether two faces meet smoothly along an edge (normals agree at its ends
// and middle; an end without a normal is passed over).
bool smoothAlong(const TopoDS_Edge& e, const TopoDS_Face& a, const TopoDS_Face& b);

// Whether the shape passes OCCT's validity check.
bool isValidShape(const TopoDS_Shape& shape);
// Whether a solid is one shell, closed, connected and consistently oriented
// in the plainest way (every edge used by two faces once each way round, or
// a seam by its face; no degenerate edge), told in one pass over its faces;
// false says nothing.
bool plainClosedShell(const TopoDS_Shape& solid);
// Whether faces of the shape cross or touch one another away from the edges
// and vertices they share (OCCT's argument analyser, self-interference test
// only). The sweep, loft and blend operations ask it of the tool they made.
bool selfInterferes(const TopoDS_Shape& shape);
// Whether the shape is one face on a plane, or a free-form face lying flat
// in one whose parametrisation keeps its sense: such a face can cross
// itself only along its boundary, which the validity check tests.
bool oneFlatFace(const TopoDS_Shape& shape);
// Whether the shape passed the full check lately (then isValidShape answers
// without checking again), and noting one that did.
bool knownValid(const TopoDS_Shape& shape);
// The check of only the faces that changed since a shape that passed lately
// (the first step of isValidShape): 1 passed, 0 failed, -1 not applicable.
// Notes nothing.
int quickCheck(const TopoDS_Shape& shape);
void noteValid(const TopoDS_Shape& shape);
// Keeps a shape that passed the check lately known valid while it is held,
// however many other shapes are noted meanwhile: the hold's number (0, and
// nothing held, when the shape is not known valid now or kHeldValidShapes
// holds are out). Each hold is let go once (releaseKnownValid).
int holdKnownValid(const TopoDS_Shape& shape);
void releaseKnownValid(int hold);
// Forgets the small shapes kept as passed tools (see ops_common.cpp): a new
// partition mark starts a feature, whose tools are its own.
void forgetPassedTools();
// After curves of edges in the planes of their faces were stored on a shape
// that passed (see plane_curves.h): its record takes the edges as they are
// now. A stored curve in a plane is the projection OCCT makes when none is
// stored, so every check reads the same curve either way. Edges changed in
// any other way keep their old prints (and fail the comparison as before).
void notePlaneCurvesStored(const TopoDS_Shape& shape);

// The tags of the sub-shapes of one type of a body's shape, in map order.
void subTags(int body, const TopoDS_Shape& shape, TopAbs_ShapeEnum type, TopTools_IndexedMapOfShape& map,
             std::vector<int>& tags);

// Moves the attributes of entity `from` onto entity `to`; with `move`
// false, copies those whose definition lets split pieces carry them. Used
// when a tool is consumed but its faces live on, and for split pieces.
void transferAttributes(int from, int to, bool move);

// The profile sweep of GM_BODY_make_swept_body under a version-8 record
// (ops_profile_sweep.cpp).
int sweepProfile(GM_tag_t profile, GM_tag_t path, GM_tag_t start_vertex, const GM_swept_body_o_t& options,
                 GM_swept_body_r_t* results);

// Collects track entries and hands them out into a GM_track_r_t.
struct TrackBuilder {
    struct Entry {
        int track;
        int cls;
        std::vector<int> originals;
        std::vector<int> products;
    };
    std::vector<Entry> entries;
    void add(int track, int cls, std::vector<int> originals, std::vector<int> products) {
        entries.push_back(Entry{track, cls, std::move(originals), std::move(products)});
    }
    // Appends the entries to the record's (the record keeps what it had).
    int handOutTo(GM_track_r_t* record) const;
};

// Images of a shape through a history (the shape itself when untouched,
// nothing when deleted), restricted to the shapes of `in`.
void imagesOf(const Handle(BRepTools_History)& history, const TopoDS_Shape& s, const TopTools_IndexedMapOfShape& in,
              std::vector<TopoDS_Shape>& out);

// Appends an int array to a record field allocated with GM_MEMORY_alloc.
int appendTags(GM_tag_t*& array, int& count, const std::vector<int>& more);

// A copy of a shape with a history mapping each sub-shape to its copy.
TopoDS_Shape copyWithHistory(const TopoDS_Shape& s, Handle(BRepTools_History)& history);

bool hasSolid(const TopoDS_Shape& s);
int solidCount(const TopoDS_Shape& s);
// The one solid a compound holds when it holds nothing else, else the shape
// itself. (OCCT's offsets treat a compound as loose faces and hand back a
// shell, even when the compound wraps a single solid.)
TopoDS_Shape loneSolid(const TopoDS_Shape& s);
bool hasFace(const TopoDS_Shape& s);

// Imprints curve pieces that each lie on the face in one split of its body:
// made[i] receives the new edges of piece i (the face's own edge when the
// piece runs along one end to end; nothing when it imprints nothing). The
// curves are not used up. GM_ERR_curve_not_on_surf, with nothing changed,
// when some piece does not lie on the face or the body has no faces.
int imprintPiecesOnFace(int face, int n, const GM_tag_t* curves, const GM_interval_t* intervals,
                        std::vector<std::vector<int>>& made);
// The same with each piece on its own face (faces[i] takes piece i; all of
// one body), still in one split.
int imprintPiecesOnFaces(int n, const GM_tag_t* faces, const GM_tag_t* curves, const GM_interval_t* intervals,
                         std::vector<std::vector<int>>& made);
// Imprints a curve piece lying on the faces (of one body) across them in one
// split of the body: made receives its new edges on those faces (nothing
// when it imprints nothing new: GM_ERR_imprint_missed's kernel status). The
// curve is not used up.
int imprintAcrossFaces(const std::vector<int>& faces, int curve, const GM_interval_t& interval,
                       std::vector<int>& made);
// Whether a curve over [t0, t1] lies on the face's surface closely enough
// for GM_FACE_imprint_curve to take it as it lies.
bool curveLiesOnFace(const Handle(Geom_Curve)& curve, double t0, double t1, const TopoDS_Face& face);
bool hasEdge(const TopoDS_Shape& s);
TopoDS_Shape compoundOf(const std::vector<TopoDS_Shape>& shapes);
// A large face on a surface (planes: well beyond `size` around `near`;
// other surfaces: their whole finite extent). Null when unbounded.
TopoDS_Shape bigFace(const Handle(Geom_Surface)& surf, const gp_Pnt& near, double size);
// Fuses cells (solids of one cell decomposition) and gives the solids of
// the result; one cell is its own result. The history grows by the fuse.
// False when the fuse fails.
bool fuseCells(const std::vector<TopoDS_Shape>& cells, std::vector<TopoDS_Shape>& solids,
               const Handle(BRepTools_History)& history);
// Front (+1), back (-1) or undecided (0) of a point against a sheet.
int sideOfPoint(const TopoDS_Shape& sheet, const gp_Pnt& p);
// A point strictly inside a solid.
gp_Pnt insidePoint(const TopoDS_Shape& solid);

// Edges that an imprint of one body (or face set) on another made. Tags are
// never reused, so the set only grows; dead tags in it are harmless.
std::unordered_set<int>& imprintedEdges();
// Notes the edges of a body (of among, when given: a shape whose edges the
// body holds) that are not among the old edge tags as imprinted.
void noteImprinted(int body, const std::vector<int>& oldEdgeTags, const TopoDS_Shape* among = nullptr);
// Removes from a boolean's result the imprinted edges of target and tools
// that separate faces of one surface (the faces merge); the history grows by
// the merge.
void mergeImprinted(int target, const TopoDS_Shape& targetShape, int nTools, const GM_tag_t* tools,
                    const std::vector<TopoDS_Shape>& toolShapes, TopoDS_Shape& result,
                    Handle(BRepTools_History)& history);

// Whether a point lies inside a solid (1), outside (0) or cannot be told
// (-1: within reach of its boundary, or every ray grazes), as the check of a
// boolean's result against its set operation reads it with the boolean's
// tolerance. The faces' set-up is kept for the last few shapes asked about,
// so a boolean's own pre-tests and its check share it.
int checkedPointState(const TopoDS_Shape& solid, const gp_Pnt& p, double tolerance);

// Where a point lies against a solid by the same rays, for the tolerance
// tol itself: on when a ray crosses a face within tol of it; unclear when
// every ray grazes an edge or a face, or the nearest crossing is on a face
// with material on both sides or neither (internal or external). The rays'
// set-up is shared with the check's: a shape's faces' parts are kept per
// face and reused by the shapes that hold the face.
enum class PointPlace { Inside, Outside, On, Unclear };
PointPlace pointPlaceByRays(const TopoDS_Shape& solid, const gp_Pnt& p, double tol);

// The faces of a solid whose boxes (as the rays of pointPlaceByRays keep
// them for tol: each face's box grown by tol) come within `within` of p,
// in the solid's order of faces, each with its box: found through the rays'
// box index, so a large solid costs the faces near p, not a walk of every
// face. False (faces untouched) when the rays keep no index (the plain
// way of TARNBROOK_RAY_INDEX): the caller reads every face.
bool facesNearPoint(const TopoDS_Shape& solid, double tol, const gp_Pnt& p, double within,
                    std::vector<std::pair<TopoDS_Face, Bnd_Box>>& faces);

// The boolean behind GM_BODY_boolean and the shorthands.
int booleanBodies(int target, int nTools, const GM_tag_t* tools, const void* options, GM_track_r_t* tracking,
                  GM_boolean_r_t* results);

// Gives the target its new shape after a boolean-like operation: tags of
// surviving target entities stay (history), faces of the tools that end up
// in the result take the tool faces' attributes and are tracked as created
// from them, the tools are deleted, the result record gets the bodies and
// the edges made. An empty result deletes the target. Answers 5072 when
// missed, else 0 (or the error of a step).
int applyOutcome(int target, const TopoDS_Shape& targetShape, int nTools, const GM_tag_t* tools,
                 const std::vector<TopoDS_Shape>& toolShapes, const TopoDS_Shape& result,
                 const Handle(BRepTools_History)& history, bool missed, bool separate, GM_track_r_t* tracking,
                 GM_boolean_r_t* results);
// Records one failure report in a result record (status failed).
int setReport(GM_boolean_r_t* results, int code);

// Whether session option 4204 asks booleans to keep coplanar faces
// unmerged (the edges an imprint left between faces of one surface stay).
bool keepPlanarFaces();

// Checks a version-10 or version-14 boolean option record (null passes):
// known version, function and side tokens, finite tolerances in range,
// matched-region and topology-match records that hold what they say.
// GM_ERR_bad_argument otherwise.
int checkBooleanOptions(const void* options);

// GM_ERR_bad_argument unless every body lives in the partition of the first:
// an operation never joins or changes bodies of two partitions.
int samePartition(int first, int n, const GM_tag_t* others);

// The connected pieces of a shape (solids; shells and loose faces grouped by
// shared edges; wires grouped by shared vertices).
void connectedPieces(const TopoDS_Shape& shape, std::vector<TopoDS_Shape>& pieces);

// The helical sweep of GM_BODY_make_swept_body: a version-8 record whose
// twist law has kind GM_sweep_law_twist (ops_helix.cpp).
int helicalSweptBody(int profile, int path, int startVertex, const GM_swept_body_o_t& options,
                     GM_swept_body_r_t* results);

// Splits a body into one body per connected piece; the body keeps the first
// piece. bodies receives the body and the new ones.
int separatePieces(int body, std::vector<int>& bodies);

// Cuts every tool from the arguments in one raw OCCT subtraction (the
// benchmarks' fixtures) and commits the result to the body with the cut's
// history, a lone solid taken out of its compound.
int cutRawAndCommit(int body, const TopTools_ListOfShape& args, const TopTools_ListOfShape& tools);

// Moves every face of a sheet by one distance (listed faces with their
// distances; zero distances stay): faces keep their tags. A sheet only part
// of whose faces move answers the failure of a face change.
int offsetSheetFaces(int body, const TopoDS_Shape& work, const std::vector<TopoDS_Shape>& faces,
                     const std::vector<double>& distances, double tolerance);

}  // namespace gmk::ops
