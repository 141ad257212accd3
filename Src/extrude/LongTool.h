// The long tool of the from-to and both-sides tool builders.
//
// A profile sheet is moved back along its plane's normal by a reach H and
// swept forward by 2H, so the tool runs from -H to +H about the profile
// plane and passes through the whole target on both sides; the limits are
// applied afterwards (a face-limited boolean, or cuts with limit sheets).
//
// The closed-profile builders make the tool in one call (MakeLongTool). The
// open-profile builders need the moved profile between the two halves (they
// copy it and move the profile frame with it): they call MoveProfileBack,
// then SweepLongTool with the same reach.
#pragma once

#include <vector>

#include "extrude/ExCompat.h"

namespace tbx {

// The faces of a swept long tool: the start cap (at -H), the far cap (at
// +H), the side faces and, per side face, the profile edge it was swept from.
struct LongToolFaces {
    int capA = 0;
    int capB = 0;
    std::vector<int> sideFaces;
    std::vector<int> sideData;
};

// Fits the profile sheet's geometry and moves it by -reach along normal.
// The reach must be positive and finite; returns a kernel error.
int MoveProfileBack(int profileBody, const tagGUnitVector& normal, double reach);

// Sweeps the (moved) profile forward along normal by 2 x reach into the
// tool, in place (FsExtrudeProfile; flag 1 marks the tool for the tracked
// boolean). Returns a kernel error.
int SweepLongTool(int profileBody, const tagGUnitVector& normal, double reach, IUnknown* domain, int featureId,
                  int targetBody, int flag, LongToolFaces* faces);

// Both halves: the tool from -reach to +reach about the profile plane.
int MakeLongTool(int profileBody, const tagGUnitVector& normal, double reach, IUnknown* domain, int featureId,
                 int targetBody, int flag, LongToolFaces* faces);

}  // namespace tbx
