// Names of the faces and edges of a loft-based surface body that do not
// depend on the order in which the kernel makes or returns them: before the
// loft each end section is marked (cap faces, numbered vertices) and its
// ordered vertex positions, precisions and edge midpoints recorded; after
// the loft the body's section edges, lateral edges and lateral faces are
// found again from those records and named under "LSSurfBndFunc" with the
// key (code, index), the caps through the naming service's cap names.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <gmkernel/gm_ops.h>
#include <mathcore/mathcore.h>

#include <vector>

class JMLoftCrossSection;

namespace loft {

// Codes of the (code, index) keys.
enum UnisurfCode {
    kUnisurfFirstSectionEdge = 1,
    kUnisurfLastSectionEdge = 2,
    kUnisurfLateralEdge = 3,
    kUnisurfLateralFace = 10,
};

// Section kinds of the marks.
enum UnisurfSectionKind { kUnisurfFirstSection = 1, kUnisurfLastSection = 2, kUnisurfSecondSection = 5 };
// Second int of a face mark: the cap a face of the section becomes.
enum UnisurfCapCode { kUnisurfStartCap = 3, kUnisurfEndCap = 4 };

// Statuses besides 0 and kernel errors.
inline constexpr int kUnisurfUnexpectedTopology = 3;
inline constexpr int kUnisurfMalformed = 9999;

// What is recorded of one end section, in the section's order from its
// start vertex (a closed section repeats its start at the end).
struct UnisurfSectionData {
    std::vector<tagGPosition> positions;
    std::vector<double> precisions;
    std::vector<tagGPosition> midpoints;  // one per edge between consecutive positions
};

// Marks the section (index 0 the first, -1 the second-section variant, any
// other the last) and records its vertices. With useMatches the vertices are
// taken from the loft's vertex match record of the section and must be the
// ones the walk along the section meets. 0, 3, or a kernel error; on
// failure the positions and midpoints are emptied.
int JMSetUnisurfTrackingAttributes(int index, JMLoftCrossSection* section, bool useMatches,
                                   const GM_BODY_vertex_matches_t* matches, UnisurfSectionData* data);

// Names the lofted body from the loft's tracking records and the two
// sections' records. 0, 3, 9999 or a kernel error; names made before a
// failure stay.
int JMCreateMonikerAttributesForUnisurf(IUnknown* domain, int featureId, unsigned version, int body, int trackCount,
                                        const GM_BODY_tracking_t* tracks, UnisurfSectionData* first,
                                        int firstSectionBody, JMLoftCrossSection* firstSection,
                                        UnisurfSectionData* last, int lastSectionBody,
                                        JMLoftCrossSection* lastSection, bool openSections, bool noEndSectionNames);

// The bound name (code, index) of the entity. 0, or 3 after reporting.
int NameUnisurfEntity(IUnknown* domain, int featureId, int entity, int code, int index);
// The 11-byte key of (code, index).
std::vector<unsigned char> UnisurfKey(int code, int index);

// Edges of the body from the vertex nearest the first position towards the
// second position (see the naming above). A kernel error, 9999, or 0.
int GetEdgeHavingThesePositions(unsigned version, const tagGPosition& first, double tolerance,
                                const tagGPosition& second, const std::vector<int>& vertices, TAG_LIST* out);
// Edges at the entities nearest the two positions, those in leaveOut
// dropped, appended to out. A kernel error or 0.
int GetEdgesHavingThesePositions(int body, const tagGPosition& first, const tagGPosition& second,
                                 const TAG_LIST* leaveOut, TAG_LIST* out);
// Chooses the one candidate lying on the wire (or through the midpoint).
// 0 (edge 0 when none qualifies), 3, or a kernel error.
int DoesThisEdgeLieOnThisWire(int* edge, const TAG_LIST* candidates, const TAG_LIST* named, int wire,
                              const tagGPosition& first, const tagGPosition& second, const tagGPosition* midpoint);

}  // namespace loft
