// The fillet weld bead: the faces of each face set copied into sheets, the
// sheets offset by their leg, the offset sheets intersected for the bead's
// paths, a triangular section swept along every path, the pieces united
// into one body, and the bead's faces, end caps and root edges marked and
// named.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>

#include <cstdint>
#include <vector>

#include "frame/FaceToEdgeMap.h"
#include "weld/FilletWeldSection.h"
#include "weld/WeldMembers.h"

namespace weld {

// Feature errors of the bead.
inline constexpr int kFilletErrorSweep = 2814;
inline constexpr int kFilletErrorOffset = 2815;
// Results of the face offset besides the kernel's errors.
inline constexpr int kWeldOffsetNotDone = 3;
inline constexpr int kWeldOffsetNoMemory = 901;
// The bind function of the bead's end-cap names.
inline constexpr const char* kFilletBindFunction = "FilletWeldBndFunc";

HRESULT JMCollectConnectedFaces(int face, std::vector<int>& remaining, std::vector<int>& group);
HRESULT JMMakeWeldSheets(int count, WeldFaceSetInput* sets, int version);
int JMOffsetSheetFaces(int sheet, double distance);
HRESULT JMOffsetWeldSheets(int count, WeldFaceSetInput* sets, double leg, int* featureError);
// The key of an end cap's bound name: 0, 1 at the start (0 at the end), 1,
// then the distinct tokens ascending, 4 bytes each little-endian.
std::vector<std::uint8_t> FilletEndFaceKey(bool start, std::vector<int> tokens);
HRESULT JMNameFilletWeldEndFaces(const TAG_LIST& faces, int endFlag, const TAG_LIST& first, const TAG_LIST& second,
                                 IUnknown* domain, int namingId, int body);
HRESULT JMFindFilletWeldEndEntities(int vertex, TAG_LIST* firstSide, TAG_LIST* secondSide, const TAG_LIST& secondFaces,
                                    const TAG_LIST& firstFaces);
int JMLabelFilletWeldRootEdges(int bead);
HRESULT JMSweepFilletWeldSection(IUnknown* feature, int* profile, int path, IUnknown* domain, int namingId, int* bead,
                                 int* featureError, int version, IUnknown* table, WeldFaceSetInput& first,
                                 WeldFaceSetInput& second);
HRESULT JMBuildFilletWeldBeads(WeldFaceSetInput* first, WeldFaceSetInput* second, WeldSectionList& sections,
                               IUnknown* domain, int namingId, IUnknown* feature, std::vector<int>& beads,
                               int* featureError, int version, IUnknown* table);

}  // namespace weld

extern "C" {
// Builds the bead of a fillet weld as a new solid of the current partition.
// 0, E_INVALIDARG when a face-set array is missing, E_FAIL or a step's
// status (with *featureError set) otherwise; nothing is left behind on a
// failure.
HRESULT JMWeldFilletBead(int firstCount, weld::WeldFaceSetInput* first, int secondCount,
                         weld::WeldFaceSetInput* second, const weld::WeldLegRecord* legs,
                         const weld::WeldMemberPartList* members, IUnknown* feature, IUnknown* domain, int namingId,
                         int* bead, int* featureError, int version);
}
