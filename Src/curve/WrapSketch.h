// The wrap sketch: the curves of a planar sketch laid onto target faces as
// if the flat sheet of the sketch were rolled onto them (planes parallel to
// the sketch, cylinders whose axis lies parallel to it, cones it touches
// along a generator), imprinted on a copy of the faces and made one wire
// whose edges are named after the sketch element and the target face each
// comes from.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <geomcore/gc_curves.h>
#include <gmkernel/gm.h>
#include <tarnbrook/host_interfaces.h>

#include <map>
#include <vector>

namespace curve {

// One sketch edge of a chain.
struct ToolCurveItem {
    int toolId;             // the sketch edge's tool-curve information (never 0)
    int curve;              // a copy of the edge's curve, reversed when the edge runs against its chain
    GM_interval_t interval; // the part of that curve the edge covers
    int wrapped;            // the curve laid onto the targets (0 until wrapped)
    GM_interval_t wrappedInterval;  // the part of it the interval became
};

// One connected chain of sketch edges, in chain order.
struct ToolCurveInfo {
    int count;
    ToolCurveItem* items;
};

// Tool id -> the edges of the wrapped wire made from that sketch edge.
using WrappedEdgeMap = std::map<int, std::vector<int>>;

// Feature errors and results of the engine.
inline constexpr int kWrapErrorNoToolId = 16;
inline constexpr int kWrapErrorGeometry = 51;
inline constexpr int kWrapErrorWrap = 2090;
inline constexpr int kWrapErrorMerge = 2091;
inline constexpr int kWrapErrorWire = 2092;
inline constexpr int kWrapResultGeometry = 900;
inline constexpr int kWrapResultMemory = 901;

// Statuses of JMGetMergedSurfface.
inline constexpr int kMergedOk = 0;
inline constexpr int kMergedFailed = 1;       // faces on different surfaces that cannot be made one
inline constexpr int kMergedNoFace = 4;       // a kernel call failed, or no face
inline constexpr int kMergedMixedDegree = 5;  // flat faces with curved ones

// The tool curves of the sketch edges: one per connected chain, its items
// running the chain's way, the chain turned so that its plane's normal
// agrees with the sketch's (a straight chain by X x T, or (N x X) x T when
// it runs along X). *infos is an array of *count entries (delete[] it and
// each item array, after FreeToolCurveInfo's kernel work).
int JMBuildToolCurveInfo(TAG_LIST* sketchEdges, const HostPlaneRecord* plane, int* count, ToolCurveInfo** infos,
                         int* featureError);
// Deletes the kernel curves of the tool curves and frees the arrays.
void FreeToolCurveInfo(int count, ToolCurveInfo* infos);

// The tool curves wrapped onto the targets' surface, imprinted on sheet
// copies of the targets (deleted again on every path) and joined into one
// wire; map gets the wire edges of every tool id.
int JMWrapWireToTargets(IUnknown* feature, TAG_LIST* targets, const HostPlaneRecord* plane, int count,
                        ToolCurveInfo* infos, int* wire, WrappedEdgeMap* map, int* featureError);

// 1 when the middle of the edge lies within 10 x the fit tolerance of the curve.
int IsToolOverlapImprintEdge(int wrappedCurve, int edge);
// The wrap tracking attribute (the tag attribute's one integer) on the edge.
int PlaceWrapTrackingAttribute(int toolId, int edge);

// The edges ordered along the curve (by the parameter of their middles;
// on a periodic curve counted from the start of the interval when given).
int IMArrangeEdgesFromParam(TAG_LIST* edges, int curve, TAG_LIST* ordered, const GM_interval_t* interval = nullptr);
// The first of the faces within 5 x the fit tolerance of the edge's middle.
HRESULT JMFindMatchFace(int edge, TAG_LIST* faces, int* face);

}  // namespace curve

extern "C" {
// The one surface record of the target faces: a cylinder's or cone's face
// its own analytic record; several faces on one surface (the same entity or
// coincident surfaces) that surface over the faces' box (an analytic record
// for planes, cylinders and cones); otherwise the faces' B-spline forms,
// all flat or all curved (else kMergedMixedDegree), several merged along
// whole common iso-boundaries (else kMergedFailed). *status as kMerged*;
// on kMergedOk the caller frees *record with SgFreeSurfaceRecord, otherwise
// it is empty.
void JMGetMergedSurfface(TAG_LIST* faces, GcGeometryHandle* record, int* status);
// The wrap sketch's recompute (9 inputs).
HRESULT JMWrapSketchAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                              void* pass);
}
