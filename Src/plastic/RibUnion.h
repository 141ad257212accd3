// The union of a wall's solid tool with the part, by the faces the tool's own
// walls carry (KEEP) rather than the whole tool: shared by the builders that
// grow walls, ribs and bosses from a profile. The steps read the parameters
// of the build under way (RibBuilderState).
#pragma once

#include <vector>

#include "extrude/ExPlatform.h"

// The part body united in place with the face sets of the tool that hold its
// KEEP faces: 1 done (the tool consumed, *tool 0), 0 failed (the state's
// failure stage 18 when the tool meets the part nowhere, 17 when no face set
// was chosen).
int UniteRibToolWithBody(int partBody, int* tool, int version);
// The face sets of the tool to unite: all the faces of the chosen sets and
// the first face of each.
int SelectToolFaceSets(const std::vector<std::vector<int>>& first, const std::vector<std::vector<int>>& second,
                       std::vector<int>& faces, std::vector<int>& firstFaces);
int SelectToolFaceSet(const std::vector<int>& set, const std::vector<int>& secondGroupKeep, bool* chosen);
int FaceSetTouchesProfile(const std::vector<int>& set, const std::vector<int>& secondGroupKeep, bool* touches);
int AnyEdgeMarked(const std::vector<int>& faces, bool* found);
int FilterByAttribute(const std::vector<int>& list, bool wanted, int attdef, std::vector<int>& out);
// The local face boolean of the part's faces with the tool's, keeping the
// regions of the first faces, matched at the imprint's common entities.
int UniteFaceSets(const xp::TrackPairs& pairs, int body, int tool, const std::vector<int>& firstFaces);
