// Feature utilities: geometry of edges and faces, conversions between
// kernel and math values, edge chains, wire and sheet bodies from topology,
// and the sheet-metal faces of a part.
#pragma once

#include <gmkernel/gm_topol.h>
#include <gmkernel/gm_types.h>
#include <mathcore/mathcore.h>

class TAG_LIST;

extern "C" {

// ---- edges ---------------------------------------------------------------------------

// Gives several edges one B-curve: each edge gets the curve over its own
// piece between its vertices (the first edge the curve itself, the others
// copies of it). The edges must run the way the curve runs and lie on it;
// the curve must be free (not attached). Kernel error: the attachment's,
// with every copy deleted again on a failure.
int FuCurvesToBCurves(int n_edges, const int* edges, int bcurve);
// The point in the middle of the edge's interval. Kernel error.
int FuEdgeMidPoint(int edge, tagGPosition* point);
// The start and end positions of the edge (along the edge). Kernel error.
int FuEdgeEndPositions(int edge, tagGPosition* start, tagGPosition* end);
// The answer of FuEdgeTangentAtPoint for a vertex: a vertex has no tangent
// of its own, its edges have (callers take the edge they need from it).
enum { FU_TANGENT_at_vertex = 10 };
// The unit tangent of the edge (along the edge) at the point nearest to
// the given one. FU_TANGENT_at_vertex when the entity is a vertex; else the
// kernel error.
int FuEdgeTangentAtPoint(int edge, const tagGPosition* point, tagGUnitVector* tangent);
// The unit tangent at one of the edge's vertices, pointing along the edge.
int FuEdgeTangentAtVertex(int edge, int vertex, tagGUnitVector* tangent);
// The point of the edge nearest to the given one and its curve parameter.
int FuProjectPointOnEdge(int edge, const tagGPosition* point, tagGPosition* onEdge, double* parameter);
// Convexity kinds of an edge between two faces.
enum { FU_EDGE_no_faces = 0, FU_EDGE_smooth = 1, FU_EDGE_convex = 2, FU_EDGE_concave = 3 };
// Convexity of an edge: FU_EDGE_convex, _concave or _smooth; FU_EDGE_no_faces
// for an edge with fewer than two faces. Kernel error.
int FuAskEdgeConvexity(int edge, int* convexity);
// Non-zero for an edge on a line.
int FuIsLinearEdge(int edge);

// ---- faces ---------------------------------------------------------------------------

// The face's unit normal (oriented with the face) at the point of the face
// nearest to the given one. Kernel error.
int FuFaceNormalAtPoint(int face, const tagGPosition* point, tagGUnitVector* normal);
int FuAskNormalAtPosition(int face, const tagGPosition* position, tagGUnitVector* normal);
// The face's surface, the surface point nearest to the position (or at the
// surface parameters (0, 0) when position is null), the face normal there
// and the sense of the face against its surface (1 same). Any output may be
// null. Kernel error.
int FuEvaluateFaceAtPosition(int face, const tagGPosition* position, int* surface, tagGPosition* point,
                             tagGUnitVector* normal, int* sense);
// The unit vector in the face's tangent plane square to the edge's tangent
// at the vertex (the edge's start when vertex is 0), pointing into the face.
// GM_ERR_bad_argument when the edge does not bound the face or the vertex is
// not one of the edge's; else the kernel error.
int FuEdgeDirectionOnFace(int face, int edge, int vertex, tagGUnitVector* direction);
// Non-zero for a face on a plane.
int FuIsPlanarFace(int face);
// Points of the edge at normalised parameters (0 its start, 1 its end) in
// the sense the face uses the edge: its first fin on the face gives the
// direction. count parameters in, count points out. Kernel error;
// GM_ERR_bad_argument when the edge does not bound the face.
int FuSampleFacePoints(int face, int edge, int count, const double* parameters, tagGPosition* points);

// ---- conversions --------------------------------------------------------------------------

int FuVertexPosition(int vertex, tagGPosition* position);
tagGPosition FuPositionFromVector(GM_vector_t vector);
tagGVector FuVectorFromKernelVector(GM_vector_t vector);
tagGBox FuBoxFromKernelBox(const GM_box_t* box);

// ---- chains and bodies ---------------------------------------------------------------------

// Moves from edges to chain the first edge of edges and every edge that
// connects to the chain end to end (a shared vertex, or end points closer
// than tolerance), in chain order. flag is reserved (1). Returns the number
// of edges moved.
int FuExtractEdgeChain(TAG_LIST* edges, TAG_LIST* chain, int flag, double tolerance);
// Appends to chain the edges of candidates that run on from the edge's end
// (forward non-zero) or back from its start, one after the other, and
// removes them from candidates. Returns the number chained.
int FuChainConnectedEdges(int edge, int forward, TAG_LIST* candidates, TAG_LIST* chain, int reserved1,
                          int reserved2);
// A wire body of copies of the edges (see GM_EDGE_make_wire_body).
int FuEdgeMakeWireBody(int count, const int* edges, const GM_EDGE_make_wire_body_o_t* options, int* body,
                       GM_TOPOL_track_r_t* tracking);
// A sheet body of copies of the faces.
int FuFaceMakeSheetBody(int count, const int* faces, int* body);
// Prepares a tool body for a boolean: it must be a solid or sheet body.
// Kernel error.
int FuPrepareToolBody(int tool);

// ---- sheet-metal faces -----------------------------------------------------------------------

enum : int { FuSheetFaceWall = 1, FuSheetFaceBend = 2 };
// Marks a face of a sheet-metal part's body as a wall or bend face on side 1
// or 2 (side 0: a thickness face). The host does this for sheet-metal parts.
int FuSetSheetMetalFace(int face, int kind, int side);
// Appends the faces of the body on the given side (1 or 2). Returns the number.
int FuAskSideFaces(int side, int body, TAG_LIST* faces);
// Non-zero for a wall face (bend face) of a sheet-metal part: the face's
// sheet-metal attribute (its data: fu_copy_follow.h).
int FuAskWallFaceAttrib(int face);
int FuAskBendFaceAttrib(int face);
// Non-zero when the edge bounds a wall or bend face on side 1 or 2.
int FuIsTaggableFace(int edge);

}  // extern "C"
