// The stages of the groove weld bead: the first member's sheet and the
// counterpart chains on it, the setback of the bead's ends, the side sheets,
// and the trimming, sewing, closing and grouping of the bead; the pipeline
// that runs them and the bead entry the recompute calls.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

#include <vector>

#include "weld/GrooveBead.h"

namespace weld {

// Codes of the stages.
inline constexpr int kGrooveNoProduct = 914;        // a projection or imprint made no edge
inline constexpr int kGrooveExtensionMissed = 944;  // an edge extension that does not start at its vertex
inline constexpr int kGrooveSewFailed = 5055;       // the sewing gave no body
inline constexpr int kGrooveLoftFailed = 5117;      // the side loft was refused or failed
inline constexpr int kGrooveSetbackTooLong = 5138;  // the setback is not shorter than the P chain left
inline constexpr int kGrooveMissingArgument = 120;  // an argument missing, or a member's faces apart

// Proxy answers that mean an input selects nothing.
inline constexpr HRESULT kGrooveProxyNothingFound = static_cast<HRESULT>(0x807B000D);
inline constexpr HRESULT kGrooveProxyNothingSelected = static_cast<HRESULT>(0x807B003E);

// Tolerance the pipeline goes on with after the Q-side loft failed.
inline constexpr double kGrooveRelaxedTolerance = 0.0005;

// The sheet's laminar edges with two vertices that meet one of the
// candidate faces head on: both ends on the face's surface, and at one end
// the face's normal opposite to the direction into the sheet.
int JMHeadOnLaminarEdges(int sheet, const std::vector<int>& candidates, std::vector<int>& edges);

// The first member's sheet: a sheet of copies of its groove faces (the
// array becomes the sheet's faces), given CP and CQ edges carried onto it,
// grown by 0.0001 across the laminar edges that meet the faces beyond P
// (CP not given) or beyond Q (CQ not given) head on.
int JMPrepareFirstMemberSheet(std::vector<int>& first, int* sheet, std::vector<int>& cp, std::vector<int>& cq,
                              const std::vector<int>& beyondP, const std::vector<int>& beyondQ);

// The sheet face a chain edge belongs on: the one face of a one-face sheet;
// else the face nearest the edge's middle, when the edge fits it (a line
// square to a plane's normal or along a cylinder's axis, a circle about a
// plane's normal or a cylinder's axis; other curves on faces that are not
// planar) or when `nearest` is set. 0 when none fits.
int JMPickFaceForEdge(int edge, const std::vector<int>& faces, bool nearest, int* face);

// The edge projected along the face's normals and imprinted on it: the new
// edges (the outermost first and last), their neighbouring faces (the first
// face of each other than the imprinted one) and the outer vertices.
// kGrooveNoProduct when nothing is imprinted.
int JMImprintEdgeOnFaceByNormal(int face, int edge, double tolerance, std::vector<int>& edges,
                                std::vector<int>& neighbours, int* firstVertex, int* lastVertex);

// Faces per chain edge (0: none) with the gaps of an open chain filled from
// the assigned neighbours; a closed chain fills only a gap between equal
// faces. Always 0.
int JMFillFaceGaps(std::vector<int>& faces, bool open);

// The edge grown along its face beyond the vertex, when no other edge meets
// the vertex there, up to the face's boundary: the edge (or the extension
// where the two cannot be one edge) and its far vertex come back. Where one
// other edge of the face runs straight on from the vertex (the rest of an
// edge the piece was cut from), that edge is the extension. 0 (nothing
// done) for a vertex of more edges; kGrooveExtensionMissed when the
// extension does not start at the vertex.
int JMExtendEdgeOnFace(int* edge, int* vertex, double tolerance);

// The extension and the edge it grows made one edge at their shared vertex
// (the edge keeps its tag). A kernel code.
int JMMergeEdgeExtension(int edge, int extension, int vertex);

// One projected piece of a chain: its face and its ends, each with the
// piece's edge there; near is the end towards the chain's start.
struct ProjectedPiece {
    int face = 0;
    int near = 0, nearEdge = 0;
    int far = 0, farEdge = 0;
};

// Joins the previous piece's far end to the current piece's near end: both
// pieces grown along their faces, else the edge their faces share between
// the ends, else a straight line imprinted on a face beside both. The
// edges that join go into out; ends still apart stay apart (0).
int JMBridgeProjectedPieces(int sheet, ProjectedPiece& previous, ProjectedPiece& current, double tolerance,
                            std::vector<int>& out);

// Whether the ends of a counterpart chain found for an open chain lie where
// the sheet comes nearest the chain's ends: 0, or kGrooveNoProduct for a
// counterpart that stops short (its last piece cut off by its face) or
// runs on.
int JMCounterpartReachesChainEnds(int sheet, const std::vector<int>& chain, const std::vector<int>& counterpart,
                                  double tolerance);

// The chain projected along the sheet's normals onto it and joined into one
// counterpart chain, the pieces bridged (JMBridgeProjectedPieces).
int JMProjectChainOnSheet(int sheet, const std::vector<int>& chain, int start, bool open, double tolerance,
                          std::vector<int>& out);

// A given counterpart chain cut at the points opposite the set-back start
// and end vertices of the second member's chain: the pieces that keep to
// the groove replace the end edges.
int JMTrimChainEnds(std::vector<int>& chain, int* nearEdge, int* farEdge, const std::vector<int>& second,
                    int nearVertex, int farVertex);

// Twice the farthest reach from the chain's end points to the first
// member's sheet: how far a neighbouring face must grow to cross it.
int JMSideGapWidth(const std::vector<int>& chain, const std::vector<int>& beyond, int firstSheet, double* width);

// The faces beyond the chain grown across the gap until they cross the first
// member's sheet: the crossing edges on the sheet are the counterpart chain,
// the strip of the grown faces between the chain and the crossing is the
// side sheet. Nothing (0) when the gap is narrower than the tolerance.
int JMExtendAdjacentFaceToSheet(const std::vector<int>& chain, const std::vector<int>& beyond, int firstSheet,
                                double tolerance, std::vector<int>& cp, std::vector<int>& sheets);

// Whether the faces beyond every P and Q edge turn away from the groove in
// the one direction the face beyond the first P edge does (both ends of
// each edge); false for empty arrays.
int JMAdjacentFaceDirectionsAgree(const std::vector<int>& second, const std::vector<int>& p,
                                  const std::vector<int>& q, bool* agree);

// The chain carried onto the sheet along the vector (both ways) and
// imprinted: the new edges, a chain edge that lands on an edge the sheet
// already has answered by that edge. kGrooveNoProduct when nothing lands;
// kGrooveMissingArgument for an empty chain or a vector without length.
int JMImprintChainAlongVector(int sheet, const std::vector<int>& chain, const tagGVector& vector, double tolerance,
                              std::vector<int>& out);

// The edge carried onto the body along the vector and imprinted: of the new
// edges the one nearest the edge's chord middle (an edge the body already
// has where the carried edge lands on it). kGrooveNoProduct when nothing
// lands.
int JMImprintEdgeAlongVectorNearest(int body, int edge, const tagGVector& vector, double tolerance, int* out);

// The Q edges swept from the Q start vertex along the direction (as far as
// the vector is long) into a sheet, imprinted on the first member's sheet:
// the crossing edges (or the sheet's own edges the swept sheet lies along)
// are the counterpart. The swept sheet and its path and profile are
// deleted. kGrooveNoProduct when the sweep or the crossing gives nothing.
int JMSweepChainIntoSheet(int sheet, const std::vector<int>& q, int qStart, const tagGVector& direction,
                          double tolerance, std::vector<int>& out);

// The way a chain edge is carried onto the first member's sheet from the
// vertex: along the circle when the face's other edge at the vertex is one
// (to the circle's point nearest the sheet's edge on the face; left unset
// when there is none), else away from the face square to the edge.
// kGrooveMissingArgument without an out vector.
int JMSideImprintDirection(int face, int edge, int vertex, int sheet, tagGVector* vector);

// Sets the start (or the end) of the bead back: at least to where the first
// member faces the second, then by the distance along P (arc length), the
// new ends imprinted on P and Q, the groove faces cut across between them.
// 0, kGrooveSetbackTooLong, a counterpart token (21486 to 21489),
// kGrooveNoProduct or a kernel code.
int JMSetBackBeadEnd(int analysisSheet, std::vector<int>& second, std::vector<int>& p, std::vector<int>& q, int* v,
                     int* w, std::vector<int>& boundary, int firstSheet, int cpEdge, int cqEdge, int pSideKind,
                     int qSideKind, double distance, double tolerance);

// The side sheet between a chain of the second member and its counterpart:
// stretches where the two coincide dropped (nothing left: success without
// a sheet), both made wires and lofted from their matching ends. 0 or
// kGrooveLoftFailed (a kernel code for a wire that cannot be made).
int JMLoftSideSheet(const std::vector<int>& chain, int start, int end, const std::vector<int>& counterpart,
                    double tolerance, std::vector<int>& sheets);

// The opening a side sheet would close, filled on its own plane: the
// chain's and the counterpart's edges (stretches where they coincide
// dropped) joined at their ends by lines, the loops filled (a ring inside
// another is its hole). Nothing left: success without a sheet. A chain and
// counterpart on no one plane are refused with the kernel's code, nothing
// made.
int JMFillSideOpening(const std::vector<int>& chain, const std::vector<int>& counterpart, double tolerance,
                      std::vector<int>& sheets);

// A vertex on a one-edge wire at its point nearest the given point (the
// edge's own vertex when it has one and force is not set).
int JMImprintVertexOnRing(int wire, const tagGPosition& point, bool force, int* vertex);

// Pairs the vertices of two wires of unequal counts, both in chain order
// from their starts: the starts, then each vertex of wire 1 with the
// nearest later vertex of wire 2, the wire-2 vertices between taken by the
// nearer of the two wire-1 vertices round them (the previous on a tie, or
// where the match is exact). pairs: (wire 1, wire 2) tags.
int JMMatchLoftVertices(int wire1, int start1, int wire2, int start2, std::vector<int>& pairs);

// Orients both wires to leave their start vertices alike: wire 1 along its
// first edge at the start, wire 2 along its first edge there (by tangent:
// the first that runs the same way as wire 1's).
int JMAlignLoftWires(int wire1, int wire2, int start1, int start2, bool byTangent);

// Keeps the part of the sheet between the two chains (and, for an open
// groove, between the cuts joining their ends). 0, kGrooveWalkFailed when
// no region is enclosed, or a kernel code; *open becomes true for a closed
// groove whose region is one face with an edge outside the fence.
int JMTrimSheetBetweenChains(int sheet, const std::vector<int>& chain1, const std::vector<int>& chain2, bool* open,
                             double tolerance);

// Where a face of the first member's sheet lies in the plane of a face of
// the second's, each sheet loses what a copy of the other covers; a sheet
// that falls apart or vanishes is kGrooveSewFailed. The sheets' tags come
// back as the booleans leave them.
int JMSubtractCoplanarOverlaps(int* secondSheet, int* firstSheet);

// Sews the second member's sheet, the first member's sheet and the side
// sheets into one body (several pieces are united; without Q-side sheets
// coplanar overlaps of the member sheets are taken away first). 0, kGrooveSewFailed or
// a kernel code.
int JMSewGrooveBead(int secondSheet, int firstSheet, const std::vector<int>& pSheets,
                    const std::vector<int>& qSheets, double tolerance, int* body);

// Closes the body's openings (up to ten passes, each loop filled in place,
// a fill that fails its check retried with the loop turned) and makes the
// enclosed region solid. A kernel code or the fill's failing status.
int JMFillBeadHoles(int body, double tolerance);

// Deletes coincident planar faces left inside the bead. A kernel code.
int JMRemoveCoincidentBeadFaces(int* body, double tolerance);

// Sorts the bead's faces into the six groups (second member's faces, first
// member's faces, P side, Q side, start end, the rest) by the marks they
// carry, into six tracking records (GM_TOPOL_track_r_f), and takes the marks
// off the body.
int JMGroupGrooveBeadFaces(int body, const std::vector<int>& first, const std::vector<int>& second,
                           const std::vector<int>& p, const std::vector<int>& q, int start, int end,
                           GM_TOPOL_track_r_t* tracking);

// The bead pipeline: 0 with the bead solid in *body and its face groups in
// the tracking record, else the failing stage's code with the status token
// naming it. Everything it made is released on every exit, the marks on
// both members too.
int JMWeldGrooveBead(int nSecond, const int* second, int nFirst, const int* first, int nP, const int* p, int nQ,
                     const int* q, int nCP, const int* cp, int nCQ, const int* cq, GrooveBeadOptions* options,
                     int* body, GM_TOPOL_track_r_t* tracking, GrooveBeadStatus* status);

// The bead entry: the sets made arrays, the start vertex chosen, the options
// filled from the kind codes, the pipeline run, its status made the feature
// error, the bead named, checked, stripped of weld-part data and its edges
// along P labelled.
HRESULT JMMakeGrooveWeldBead(TAG_LIST* first, TAG_LIST* second, TAG_LIST* cp, TAG_LIST* cq, TAG_LIST* p, TAG_LIST* q,
                             TAG_LIST* starts, int o0, int o1, int o2, int o3, double startSetback,
                             double endSetback, IUnknown* feature, IUnknown* domain, int namingId, int* body,
                             int* featureError, int version);

// The entities of a topology input: E_INVALIDARG without an input, E_FAIL
// without a proxy; a proxy that reports no entities (0x807B000D,
// 0x807B003E) leaves the list empty.
HRESULT JMGetGrooveWeldProxyEntities(JIDREF* input, int classToken, TAG_LIST* out);

}  // namespace weld
