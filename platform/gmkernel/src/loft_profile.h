// Profiles of the loft and of the multi-profile sweep: each profile body
// read as one walk of edges from its start vertex, turned and reversed by
// vertex matches (ops_lofted.cpp, ops_swept_body_2.cpp).
#pragma once

#include <Geom_BSplineCurve.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Pnt.hxx>
#include <gp_Vec.hxx>

#include <vector>

#include "gmkernel/gm_ops.h"

namespace gmk::ops::loftp {

// One profile as the loft takes it.
struct Profile {
    int body = 0;
    bool point = false;
    bool closed = false;
    TopoDS_Vertex vertex;                 // a point profile
    std::vector<TopoDS_Edge> edges;       // in loop order from the start vertex
    std::vector<TopoDS_Vertex> vertices;  // vertices[k]: the start of edges[k] (closed: edges.size() entries)
    std::vector<TopoDS_Shape> faces;      // the faces of a sheet profile (its cap)
    // An open profile lofted to a closed one walks out along its edges and
    // back (every edge twice, the second time reversed).
    bool doubled = false;
    // The profile edge each walk edge lies on, when some were split to
    // match another profile (empty: the walk's edges are the profile's).
    std::vector<TopoDS_Edge> sources;
};


// The single chain of the edges as a wire, null when they are not one chain.
TopoDS_Wire chainOf(const std::vector<TopoDS_Shape>& edges);
// The edges and their start vertices along the wire.
void walk(const TopoDS_Wire& w, std::vector<TopoDS_Edge>& edges, std::vector<TopoDS_Vertex>& starts);
// Reverses the walk of an open or closed loop (a closed walk keeps its start).
void reverseWalk(Profile& p);
// Turns a closed walk so that it starts at edge k.
void rotateWalk(Profile& p, size_t k);
// The walk position of a vertex (an open walk's far end: edges.size()), -1 if none.
int indexOf(const Profile& p, const TopoDS_Shape& v);
// Reads one profile; GM_LOFT_ok or a failure status (*err a kernel error).
int readProfile(int body, int start, Profile& p, int* err);
// Points along the walk.
std::vector<gp_Pnt> samples(const Profile& p);
// The Newell normal of the loop (zero for a point or a straight chain).
gp_Vec loopNormal(const Profile& p);
// The direction from the start to the end of an open walk.
gp_Vec chordOf(const Profile& p);
// Turns (and reverses) profile b so that its walk follows a's by the
// match's vertex pairs; GM_LOFT_ok or a match failure.
int applyMatch(const Profile& a, Profile& b, const GM_BODY_vertex_match_t& match);
// An open profile lofted to a closed one by the match's vertex pairs (the
// open one first when openFirst): the open walk runs out and back, the
// closed walk is turned (and reversed) to follow it, and split where it
// has fewer edges than the open walk between two pairs; GM_LOFT_ok or a
// match failure.
int applyOpenToClosedMatch(Profile& open, Profile& closed, const GM_BODY_vertex_match_t& match, bool openFirst);
// Reverses b's walk when it runs against a's (loops by their normals,
// open walks by their chords); points are left alone.
void followSense(const Profile& a, Profile& b);
// The walk as one wire.
TopoDS_Wire wireOf(const Profile& p);
// The profile edge walk edge k lies on.
const TopoDS_Edge& sourceEdgeOf(const Profile& p, size_t k);
// The mean of the profile's vertices.
gp_Pnt centreOf(const Profile& p);

// Frees n tracking records (kernel memory) and their arrays.
void freeTracks(GM_BODY_tracking_t* t, int n);
// One tracking record: a product and the entities it came from.
struct Track {
    int kind;
    std::vector<int> sources;
    int product;
};
// Hands the records out as kernel memory (one product each).
int handOutTracks(const std::vector<Track>& tracks, int* n, GM_BODY_tracking_t** out);

// The edge's curve as a B-curve along the edge's own direction, not
// periodic, over [0, 1]; null when the edge has no 3D curve.
Handle(Geom_BSplineCurve) bcurveOf(const TopoDS_Edge& e);
// Makes the two curves share degree and knots (their shapes stay).
void makeCompatible(const Handle(Geom_BSplineCurve)& a, const Handle(Geom_BSplineCurve)& b);

}  // namespace gmk::ops::loftp
