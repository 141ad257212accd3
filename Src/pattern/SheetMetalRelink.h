// Copied sheet-metal wall and bend faces made faces of their own: each copy
// gets new data, and copies of two linked seeds are linked to each other.
#pragma once

// For each seed i with copy i, both sheet-metal faces whose data agree and
// are valid: the copy gets new data; the first other copy holding the data
// the copy links to gets new data too and links back to the copy; the copy
// links to it (to the old link when there is none). 1 done, 0 when a call
// failed and the walk stopped.
int RelinkCopiedSheetMetalFaces(const int* seedFaces, int count, const int* copies);
