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
// for each edge; and the merge of imprinted faces after the face boolean
// runs on the faces near the change (mergeNearImprint) where 0
// merges the whole result. 2 the default way,
// each answer compared with the plain one (the differences are counted for
// tests and said on stderr). At 1 and 2 the imprint also stores its section
// edges' curves in the planes of the faces they were cut from before its
// splits read them (ops_imprint.cpp); at 0 it stores none.
#pragma once

#include <BRepTools_History.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

namespace gmk::ops {

constexpr int kImprintReadsWhole = 0;
constexpr int kImprintReadsStored = 1;
constexpr int kImprintReadsCompared = 2;

int imprintReadsMode();
void noteImprintReadsCompared(bool same, const char* what);
// Counts a merge of imprinted faces made near the change or the whole way.
void noteImprintMerge(bool near);

// After an imprint split `result` from `before` (the body's shape) with the
// other body's shape `other`: the plane faces the split made get their
// edges' curves stored, except on faces and edges the two shapes before hold
// (marks and versions keep those).
void storeImprintCurves(const TopoDS_Shape& result, const TopoDS_Shape& before, const TopoDS_Shape& other);

// The clean-up's quick rule for two faces: they cannot lie on one surface
// (two planes at an angle, or two analytic surfaces of different kinds);
// false when the rule does not know (a spline may be planar).
bool facesCannotMerge(const TopoDS_Face& a, const TopoDS_Face& b);

// The merge of imprinted faces (every edge of `result` but `candidates`
// kept) run on the result's faces near the change (either side of a
// candidate across which faces may merge or at whose ends edges may join),
// the merged faces put back in the result, the faces beyond rebuilt on the
// edges and vertices it replaced, and the merge's history added to
// `history`. False (the result and history as they were) when the region's
// merge could differ from the whole one: the caller merges the whole result
// then. In the compared mode the whole merge is also made and compared.
bool mergeNearImprint(TopoDS_Shape& result, const TopTools_IndexedMapOfShape& candidates,
                      Handle(BRepTools_History)& history);

}  // namespace gmk::ops
