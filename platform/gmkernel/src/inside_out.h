// Whether the solids of a boolean's operands are inside out, as OCCT's
// boolean itself tests them. Private to platform/gmkernel/src.
//
// Before OCCT's boolean sorts the split faces into the operands' solids, it
// tests each solid for being inside out (bounding all space outside its
// shell) by classifying a point at infinity against the whole solid, at a
// cost that grows with the solid's faces; a solid found inside out is then
// taken to reach everywhere. Told not to test, it takes every solid to face
// out, which gives the very same result whenever the test would have found
// none inside out. So the test is run here instead, the very same test on
// the very same solids, and the boolean is told to leave it out when none
// is inside out. A target's answer is remembered with its shape: a feature
// regenerated on the part as it was (or a boolean retried) asks it again of
// the same solid and pays only for its tools, which are made anew.
//
// Why a remembered answer stays right: the answer is kept with the solid's
// very shape (the same OCCT solid, placed and oriented alike), held by the
// record, so no other shape can take its place. OCCT shapes keep their
// faces, surfaces and wires: what operations change in place are curves
// added on other surfaces and raised tolerances, and neither moves a face
// or turns it over, which is all that decides on which side of its shell a
// solid lies.
#pragma once

#include <TopoDS_Shape.hxx>

#include <vector>

namespace gmk::ops {

// True when no solid of the target or the tools is inside out by OCCT's own
// test (BOPTools_AlgoTools::IsInvertedSolid): the caller may then tell the
// boolean to leave the test out (its result is the same). The target's
// solids are answered from what was remembered of them when the switch is
// 1 (the default); the tools' solids are tested each time. False when the
// switch is 0 (the boolean runs its own test), when the test fails, or when
// a solid is inside out.
bool noSolidInsideOut(const TopoDS_Shape& target, const std::vector<TopoDS_Shape>& tools);

// True when the shape holds solids, every one known valid and facing out
// (read as the boolean reads its operands: ops_boolean.cpp), and no loose
// face: OCCT's builders told not to test its solids give the same result.
// False when the switch is 0 (the builder runs its own test).
bool solidsKnownFacingOut(const TopoDS_Shape& shape);

// TARNBROOK_INSIDE_OUT (or GM_TEST_inside_out): 0 the boolean tests its
// solids itself every time, 1 (the default) the answers are taken from here
// and the target's remembered, 2 as 1 with each remembered answer tested
// again and compared (a difference counted and said on stderr).
int& insideOutMode();

struct InsideOutCounts {
    long remembered = 0;  // answers taken from a remembered solid
    long tested = 0;      // solids tested here
    long insideOut = 0;   // of those, solids found inside out
    long differed = 0;    // remembered answers a new test contradicted (mode 2)
};
InsideOutCounts& insideOutCounts();

}  // namespace gmk::ops
