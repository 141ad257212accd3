// Wire and curve compatibility: splitting section edges at points chosen by
// normalised arc length until all sections have the same number of curves.
#pragma once

#include <com/com.h>

#include <vector>

#include "loft/LoftRecords.h"

extern "C" {
// Carries every vertex of every section onto all other sections (a forward
// and a backward sweep). closed: the last section repeats the first wire.
HRESULT JMMakeWiresCompatibleBothWays(int n, QX_PROFILE_CVS* sections, int closed);
// Adds only as many split points as the counts differ, preferring points
// near the middles of edges.
HRESULT JMMakeWiresCompatible(int n, QX_PROFILE_CVS* sections);
}

namespace loft {

inline constexpr int kLengthFailure = 948;

int ProfileVertexParameters(const QX_PROFILE_CVS& section, std::vector<double>& values);
int SplitProfileEdges(QX_PROFILE_CVS& section, int m, const int* edges, const double* fractions);
int InsertSplitEdgeIntoProfile(QX_PROFILE_CVS& section, int splitEdge, int newEdge, int newVertex, int entryVertex);
int EdgeEntryVertexInProfile(int edge, const QX_PROFILE_CVS& section, int* vertex, int* fin);

}  // namespace loft
