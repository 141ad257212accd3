// The fillet weld's paths and cross sections: the curves in which the two
// sets of offset sheets meet, each path oriented and its start marked, the
// triangular section at the start of a path (root R where the member
// surfaces meet, toe T1 where the first member meets the second offset, toe
// T2 where the second member meets the first offset), its edges named and
// marked, and the member entities at the ends of an open path.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <mathcore/mathcore.h>

#include <vector>

#include "weld/WeldMembers.h"

namespace weld {

// Feature error when the offset sheets do not meet.
inline constexpr int kFilletErrorNoPath = 2813;
// Results of the small tag queries.
inline constexpr int kWeldNoTagValue = 900;
inline constexpr int kWeldNoTagPair = 948;
// Imprint marks of the section's edges and of the faces swept from them.
inline constexpr int kImprintFirstMember = 1;   // R-T1, on the first member
inline constexpr int kImprintSecondMember = 2;  // T2-R, on the second member
inline constexpr int kImprintOuter = 3;         // T1-T2, the bead's outer face

// One pair of intersecting sheets and the paths they gave. Owns the two
// sheet copies and the paths.
struct WeldSectionRecord {
    int first = 0;
    int firstSheet = 0;
    int second = 0;
    int secondSheet = 0;
    TAG_LIST paths;

    WeldSectionRecord() = default;
    WeldSectionRecord(const WeldSectionRecord&) = delete;
    WeldSectionRecord& operator=(const WeldSectionRecord&) = delete;
    WeldSectionRecord(WeldSectionRecord&& other) noexcept;
    WeldSectionRecord& operator=(WeldSectionRecord&&) = delete;
    ~WeldSectionRecord();
};
using WeldSectionList = std::vector<WeldSectionRecord>;

int JMGetTagValue(int* value, int entity);
int JMGetFaceTagPair(int entity, int* first, int* second);
int JMSetImprintMark(int entity, int value);
int JMCollectImprintMarkOwners(int body, int value, std::vector<int>& owners);
tagGVector JMPerpendicularVector(const tagGVector& v);
int JMClosestPointOnGeometry(const tagGPosition& point, tagGPosition* nearest, int geometry, double* distance);
int JMIntersectSurfacesInPlane(int surface1, int surface2, const tagGPosition& p, int plane, int version, bool* found,
                               tagGPosition* point);
HRESULT JMNameFilletSectionEdges(int profile, const tagGPosition& r, const tagGPosition& t1, const tagGPosition& t2,
                                 IUnknown* domain, int namingId);
HRESULT JMMakeFilletWeldSectionProfile(int face1, int face2, const tagGPosition& p, const tagGUnitVector& tangent,
                                       IUnknown* domain, int namingId, int* profile, int version);
HRESULT JMMakeFilletWeldSection(int path, IUnknown* domain, int namingId, int* profile, int version);
int JMOrientFilletWeldPath(int path, const TAG_LIST& firstFaces, const TAG_LIST& secondFaces);
HRESULT JMMakeFilletWeldSectionWires(int firstCount, WeldFaceSetInput* first, int secondCount,
                                     WeldFaceSetInput* second, IUnknown* feature, IUnknown* domain, int namingId,
                                     WeldSectionList& sections, int* featureError, int version, IUnknown* table);
// The start vertex of an open path (the end carrying KEEP) and its other end.
int JMFindFilletWeldPathEnds(int path, int* start, int* end);

}  // namespace weld
