// Tangent-hold line imprinting of blends (used by the advanced blend).
#pragma once

#include <entlist/taglist.h>

// Whether more than 2 of 25 samples of the edge lie on the face or body
// within 1e-5. Kernel error code.
int QXDoesEdgeLieOnGivenTopology(int edge, int topology, bool* lies);
// Imprints the curves of the edges on the body along its normals; the new
// edges are appended. Kernel error code.
int JMImprintEdgesOnBody(int body, TAG_LIST* edges, TAG_LIST* newEdges, double tolerance);
// Sorts the hold edges by the side they lie on, imprints them on that side's
// faces (the rest on the owning bodies) and hands back the new edges and, per
// side, the faces next to them (room for 10 a side). 0, or a kernel error
// (3: no faces, more than 10 new faces on a side).
int JMGetTHLEntitiesEx(int* nLeft, int* leftFaces, int* nRight, int* rightFaces, TAG_LIST* holdEdges,
                       TAG_LIST* newEdges, int* imprinted, char* bothSides);
// The older per-body imprint: an edge of the body stays as it is.
int l_ImprintHoldEdgesOnBody(int body, TAG_LIST* holdEdges, TAG_LIST* newEdges, int* imprinted);
