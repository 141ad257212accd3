// The weld features' calls of the feature utilities (weld label records and
// their body flag) and of the kernel (offsets of sheet faces, planar sheets
// through a polygon).
#pragma once

#include <com/com.h>
#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>

#include <memory>

#include <string>
#include <com/com.h>
#include <coreutil/usertext.h>
#include <tarnbrook/style_interfaces.h>
#include <vector>

namespace pf {

// FuPrepareWeldLabels: negative for a dead body.
int PrepareWeldLabels(int body);
// FuWriteWeldLabelRecord: one record of a member on the group; negative on
// failure.
int WriteWeldLabelRecord(int group, int index, const int identifier[4], int entryInt,
                         const std::vector<int>& memberInts, double value, const std::vector<std::string>& texts);
int WeldLabelAttdef();
// FuAskWeldLabel(entity, 0): 1 weld labelled, 0 not, negative for a dead tag.
int AskWeldLabel(int entity);
// FuApplyWeldLabels: 1 accepted, 0 refused, negative on failure.
int ApplyWeldLabels(int body);
// FuAskWeldAttdef: the stitch weld attribute's definition (0 when none).
int WeldAttdef();
// The three weld label record definitions C, B, A (0 for one missing).
void WeldLabelAttdefs(int* c, int* b, int* a);
// FormatUnit(1, value, unit code, format): a length in database units as
// text in the unit, leading white space trimmed.
HRESULT FormatLength(double value, int unitCode, const tagUomFormat& format, std::string* text);
// GUserText::FormatNumber without a format.
std::string FormatCount(int n);
// HGetStyleManager: the document's style manager (a reference).
HRESULT GetStyleManager(IUnknown* document, IJStyleManager** manager);
// GM_ENTITY_ask_attribs: whether the entity (a group too) carries an
// attribute of the definition.
int EntityCarries(int entity, int attdef, bool* carries);
// JSysAllocStringA: a BSTR copy of a UTF-8 text (SysFreeString).
BSTR AllocString(const char* text);

// FuPairFaceLists: the edges shared by a face of each list.
int PairFaceLists(const std::vector<int>& first, const std::vector<int>& second, std::vector<int>& edges);                                        // FuAskWeldLabelAttdefC; 0 when missing
// GM_FACE_offset_2: the faces of one sheet moved by their distances, the
// neighbours joined; the kernel error and the local result's status.
int FaceOffset2(const std::vector<int>& faces, const std::vector<double>& distances, double tolerance,
                int* status);
// GM_BODY_create_sheet_planar: the planar sheet bounded by the polygon, its
// normal the given one.
int CreatePlanarSheet(const std::vector<tagGPosition>& points, const tagGPosition& location,
                      const tagGUnitVector& normal, int* body);

// ---- the weld part: a member's body copied from the assembly ----------------------

// FsCopyMemberPartBody: a copy of the member's (or bodyObject's) body in the
// partition.
HRESULT CopyMemberPartBody(IUnknown* member, IUnknown* bodyObject, int partition, int* body);
// FsGetMemberPartBody, FsGetMemberPartBodies: copies of the member's further
// bodies made for the caller (S_FALSE when there are none).
HRESULT GetMemberPartBody(IUnknown* member, int* body);
HRESULT GetMemberPartBodies(IUnknown* member, std::vector<int>& bodies);
// JNotifyIDS(0, context, 0x8000000, 0).
HRESULT NotifyAssemblyContext(IUnknown* context);

// The assembly data of one member (Vesmar): its context set from the context
// object and the member's roadmap (OhGetMemberRoadmap), then where it occurs
// and the body of its part data (S_FALSE with 0 when it has none).
class AssemblyData {
public:
    AssemblyData();
    ~AssemblyData();
    AssemblyData(const AssemblyData&) = delete;
    AssemblyData& operator=(const AssemblyData&) = delete;
    HRESULT MemberRoadmap(IUnknown* member);
    HRESULT SetContext(IUnknown* context);
    HRESULT OccurrenceMatrix(tagG4x4* matrix);
    HRESULT PartDataBody(int* body);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// FuHasWeldPartData, FuSetBodyFlags (bits on), FuAskWeldPartAttdef (0 when
// missing), FuRestoreBodyAttributes2, NmClearEntityFeatureId.
bool HasWeldPartData(int body);
int SetBodyFlags(int body, int flags);
int WeldPartAttdef();
int RestoreBodyAttributes2(int body, int partition);
HRESULT ClearEntityFeatureId(int entity);

}  // namespace pf

namespace pf {
// GM_FACE_imprint_cus_normal of one curve over its interval on one face
// (options {4, 22780, 23330, 23430}): the new edges.
int FaceImprintCurveNormal(int face, int curve, const GM_interval_t& interval, double tolerance,
                           std::vector<int>& newEdges);
}  // namespace pf
