// Whether a shape is made of faces alone: every edge lies in a face and
// every vertex on an edge. Private to platform/gmkernel/src.
#pragma once

#include <TopoDS_Shape.hxx>

namespace gmk {

// The same answer as asking OCCT's explorer for an edge outside the faces
// and a vertex outside the edges, false for a null shape. Each face's own
// part of the answer is remembered, so asking again about a body that
// shares most of its faces with one asked about lately walks only its new
// faces (and the solids and shells above them), and a new face only its
// new wires. A face the last local boolean made of a face of many loops
// that holds no loose vertex answers from that face and the loops that
// came, without a look-up of every loop.
bool facesHoldAll(const TopoDS_Shape& s);

}  // namespace gmk
