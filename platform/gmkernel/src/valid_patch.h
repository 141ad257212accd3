// The validity check of a patch: a solid made from a solid that passed the
// check by replacing some of its faces. Private to platform/gmkernel/src.
#pragma once

#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>

#include <vector>

namespace gmk::ops {

// Whether a solid made from a solid that passed (from) by taking the
// faces removed away and putting the faces added in, all others left as
// they were, passes OCCT's validity check: the faces put in are checked,
// and the shell where the change touched it (see checkPatch in the source);
// a patch that check cannot judge, or that fails it, is checked whole.
// removed as from uses them, added as shape does.
bool isValidPatched(const TopoDS_Shape& from, const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& removed,
                    const std::vector<TopoDS_Face>& added);
// The patch check alone, noting nothing: 1 passed, 0 failed, -1 a patch it
// cannot judge. For tests, and the counts of the patch checks made so far
// (with compare set, each answer is also checked against OCCT's check of
// the whole shape and disagreed counts the answers that differ).
int patchCheckOnly(const TopoDS_Shape& from, const TopoDS_Shape& shape, const std::vector<TopoDS_Face>& removed,
                   const std::vector<TopoDS_Face>& added);
void patchCheckCounts(int compare, int* previous, int* passed, int* failed, int* notApplicable, int* disagreed);
// How many loops of a face (as a shape that passed lately holds it, or as
// it stands in a shape made from one) the check of the changed faces hands
// to OCCT's check: the face's own count when it has to be checked whole;
// -1 for no face. For tests.
int loopsHandedToCheck(const TopoDS_Shape& face);
// The face that check hands to OCCT's check in place of a face (the face
// itself, or one with the loops it leaves out taken away). For tests.
TopoDS_Shape faceHandedToCheck(const TopoDS_Shape& face);
// The check of the changed faces on a face whose edges were only split
// (split on their own lines, nothing else changed since it passed): 1 its
// pieces pass, 0 they do not, -1 no such face (or that check switched off).
// For tests.
int splitFaceChecked(const TopoDS_Shape& face);
// How many patch checks in this process found the wires the faces put in
// share with those taken away by their places in the faces (the rest looked
// every wire up). For tests.
int patchWiresMatchedByPlace();

// What the local route and the check of its patch read of a large plane
// face (see local_reads.cpp): 1 each wire's figures remembered between
// calls, 0 every wire read again, 2 both with each answer compared (the
// answers that differ are counted and said on the standard error; see
// GM_TEST_local_patch_reads).
int localReadsMode();
constexpr int kLocalReadsWhole = 0;
constexpr int kLocalReadsRemembered = 1;
constexpr int kLocalReadsCompared = 2;
void noteLocalReadsCompared(bool same, const char* what);
// The outer wire of a face, BRepTools::OuterWire's answer (on a plane, each
// wire's parameter bounds remembered).
TopoDS_Wire outerWireOf(const TopoDS_Face& face);

}  // namespace gmk::ops
