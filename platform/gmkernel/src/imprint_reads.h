// What the imprint of one body on another and the face boolean after it
// leave for later readers, and how the cells of the face boolean find a
// point inside them. Private to platform/gmkernel/src.
//
// The switch TARNBROOK_IMPRINT_READS says which way: 1 (the default) the
// imprint stores, for each edge of the plane faces it makes, the edge's curve
// in the face's plane (the projection OCCT would otherwise make on every
// look-up by the face boolean's General Fuse, its classifiers and checks),
// and a point inside a solid is searched with one classifier loaded once; 0
// neither, as before; 2 both, with every inside point compared with the one a
// classifier made for each point tried finds (the differences are counted
// for tests and said on stderr).
#pragma once

#include <TopoDS_Shape.hxx>

namespace gmk::ops {

int imprintReadsMode();
void noteImprintReadsCompared(bool same, const char* what);

// After an imprint split `result` from `before` (the body's shape) with the
// other body's shape `other`: the plane faces the split made get their
// edges' curves stored, except on faces and edges the two shapes before hold
// (marks and versions keep those).
void storeImprintCurves(const TopoDS_Shape& result, const TopoDS_Shape& before, const TopoDS_Shape& other);

}  // namespace gmk::ops
