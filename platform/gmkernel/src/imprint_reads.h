// What the imprint of one body on another leaves for the face boolean after
// it, and how that face boolean tells which body each of its cells lies in.
// Private to platform/gmkernel/src.
//
// The switch TARNBROOK_IMPRINT_READS says which way: 1 (the default) the
// imprint stores, for each edge of the plane faces it makes, the edge's curve
// in the face's plane (the projection OCCT would otherwise make on every
// look-up by the face boolean's General Fuse, its classifiers and checks);
// the face boolean reads the bodies a cell lies in from the General Fuse's
// images of their solids, where each body is one solid; a point inside a
// solid is searched with one classifier loaded once; and a point outside a
// body's solids is found on the body by its distance to the body's parts
// whose boxes come near it (withinDistanceOfNearParts), as the face sets'
// order asks for each set; and the clean-up of redundant topology asked
// edge by edge reads an edge whose two faces cannot merge from the edge
// alone and remembers the last body it found nothing to merge in. 0 none
// of these, as before: a point inside each cell, each point tried
// classified by a classifier of its own, classified against each body, a
// point's distance measured to the whole body, the quick merge test made
// for each edge. 2 the default way,
// each answer compared with the plain one (the differences are counted for
// tests and said on stderr).
#pragma once

#include <TopoDS_Shape.hxx>

namespace gmk::ops {

constexpr int kImprintReadsWhole = 0;
constexpr int kImprintReadsStored = 1;
constexpr int kImprintReadsCompared = 2;

int imprintReadsMode();
void noteImprintReadsCompared(bool same, const char* what);

// After an imprint split `result` from `before` (the body's shape) with the
// other body's shape `other`: the plane faces the split made get their
// edges' curves stored, except on faces and edges the two shapes before hold
// (marks and versions keep those).
void storeImprintCurves(const TopoDS_Shape& result, const TopoDS_Shape& before, const TopoDS_Shape& other);

}  // namespace gmk::ops
