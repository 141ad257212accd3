/*
 * Puts feature-utility, naming and kernel calls behind plain C++ types: vectors go in as pointer
 * and count, and arrays handed back are copied into the caller's vector and freed here. Success is
 * signalled in several ways, by a non-zero answer from the definition lookups, by zero from the
 * kernel calls and by an HRESULT elsewhere, so check each wrapper before testing its result. Only
 * AssemblyData keeps state between calls: MemberRoadmap creates and fills a key, SetContext hands
 * that key to the assembly data, and the occurrence matrix and part body are then read from the
 * same data.
 */
#include "frame/PlatformWeld.h"

#include <featsvc/fs_member.h>
#include <featutil/fu_group.h>
#include <featutil/fu_weld.h>
#include <namingsvc/namingsvc.h>
#include <gmkernel/gm_group.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm_weld_sheets.h>

namespace pf {

int PrepareWeldLabels(int body) { return FuPrepareWeldLabels(body); }

int WriteWeldLabelRecord(int group, int index, const int identifier[4], int entryInt,
                         const std::vector<int>& memberInts, double value, const std::vector<std::string>& texts) {
    // The utility gets bare pointers without counts, so the lengths are checked here; on a
    // mismatch nothing is written and the answer is -1.
    if (memberInts.size() != FU_WELD_MEMBER_INTS || texts.size() != FU_WELD_MEMBER_TEXTS) return -1;
    // These pointers borrow the buffers of texts and hold only while texts is unchanged, which
    // covers the call below.
    std::vector<const char*> raw;
    raw.reserve(texts.size());
    for (const std::string& t : texts) raw.push_back(t.c_str());
    return FuWriteWeldLabelRecord(group, index, identifier, entryInt, memberInts.data(), value, raw.data());
}

int WeldLabelAttdef() {
    int attdef = 0;
    // The utility answers non-zero on success; a failure becomes 0, which callers read as no
    // definition.
    return FuAskWeldLabelAttdefC(&attdef) ? attdef : 0;
}

int AskWeldLabel(int entity) { return FuAskWeldLabel(entity, 0); }

int ApplyWeldLabels(int body) { return FuApplyWeldLabels(body); }

int WeldAttdef() {
    int attdef = 0;
    return FuAskWeldAttdef(&attdef) ? attdef : 0;
}

void WeldLabelAttdefs(int* c, int* b, int* a) {
    *c = *b = *a = 0;
    // All three outputs were zeroed first, so a lookup that writes nothing leaves 0 for its
    // definition, and one missing definition does not stop the other lookups.
    FuAskWeldLabelAttdefC(c);
    FuAskWeldLabelAttdefB(b);
    FuAskWeldLabelAttdefA(a);
}

// The text is written only on success; after a failure the caller's string keeps its old content.
HRESULT FormatLength(double value, int unitCode, const tagUomFormat& format, std::string* text) {
    GUserText out;
    const HRESULT hr = FormatUnit(1, value, unitCode, &format, &out);
    if (FAILED(hr)) return hr;
    out.TrimLeadingWhiteSpace();
    *text = out.str();
    return hr;
}

std::string FormatCount(int n) {
    GUserText out;
    out.FormatNumber(n);
    return out.str();
}

HRESULT GetStyleManager(IUnknown* document, IJStyleManager** manager) { return HGetStyleManager(document, manager); }

// A failed query also gives false, so the returned error is what tells "has none" from "could not
// ask".
int EntityCarries(int entity, int attdef, bool* carries) {
    int n = 0;
    GM_tag_t* a = nullptr;
    const int err = GM_ENTITY_ask_attribs(entity, attdef, &n, &a);
    *carries = err == 0 && n > 0;
    // Only the count matters here, but the kernel still allocated the array and it has to be given
    // back.
    if (a) GM_MEMORY_free(a);
    return err;
}

BSTR AllocString(const char* text) { return JSysAllocStringA(text); }


int PairFaceLists(const std::vector<int>& first, const std::vector<int>& second, std::vector<int>& edges) {
    edges.clear();
    int n = 0;
    int* a = nullptr;
    const int err = FuPairFaceLists(static_cast<int>(first.size()), first.data(), static_cast<int>(second.size()),
                                    second.data(), &n, &a);
    // On an error the list stays empty, yet any array handed back is still freed below.
    if (err == 0 && a) edges.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return err;
}

// Only the face count is passed on, so distances needs an entry for each face, distances[i] moving
// faces[i].
int FaceOffset2(const std::vector<int>& faces, const std::vector<double>& distances, double tolerance,
                int* status) {
    GM_TOPOL_local_r_t report{};
    GM_track_r_t tracking{};
    const int err = GM_FACE_offset_2(static_cast<int>(faces.size()), faces.data(), distances.data(), tolerance,
                                     nullptr, &tracking, &report);
    // The status has to be read before the report is freed; both records are freed whether or not
    // the offset succeeded.
    if (status) *status = report.status;
    GM_track_r_f(&tracking);
    GM_TOPOL_local_r_f(&report);
    return err;
}

int CreatePlanarSheet(const std::vector<tagGPosition>& points, const tagGPosition& location,
                      const tagGUnitVector& normal, int* body) {
    std::vector<GM_vector_t> v;
    v.reserve(points.size());
    for (const tagGPosition& p : points) v.push_back({{p.x, p.y, p.z}});
    GM_axis1_t basis{{{location.x, location.y, location.z}}, {{normal.x, normal.y, normal.z}}};
    return GM_BODY_create_sheet_planar(static_cast<int>(v.size()), v.data(), basis, nullptr, body);
}

HRESULT CopyMemberPartBody(IUnknown* member, IUnknown* bodyObject, int partition, int* body) {
    return FsCopyMemberPartBody(member, bodyObject, partition, body);
}

HRESULT GetMemberPartBody(IUnknown* member, int* body) { return FsGetMemberPartBody(member, body); }

HRESULT GetMemberPartBodies(IUnknown* member, std::vector<int>& bodies) {
    bodies.clear();
    int* a = nullptr;
    int n = 0;
    const HRESULT hr = FsGetMemberPartBodies(member, &a, &n);
    // S_FALSE counts as success too, so the array pointer decides whether there is anything to
    // copy.
    if (SUCCEEDED(hr) && a) bodies.assign(a, a + n);
    // This array is released with delete[], unlike the kernel arrays above, which go back through
    // GM_MEMORY_free.
    delete[] a;
    return hr;
}

namespace {
constexpr int kAssemblyContextNotice = 0x8000000;
constexpr int kPartDataBodyKind = 1;
constexpr int kPartDataBodyWhat = 13;
}  // namespace

HRESULT NotifyAssemblyContext(IUnknown* context) { return JNotifyIDS(0, context, kAssemblyContextNotice, 0); }

// Defined here so that the header needs neither Vesmar nor the key type. The destructor body
// destroys the key before the data member goes.
struct AssemblyData::State {
    Vesmar data;
    ReObjectKey* roadmap = nullptr;
    ~State() { ReObjectKeyDestroy(roadmap); }
};

AssemblyData::AssemblyData() : state_(new State) {}
// Defaulted here because the unique_ptr can delete State only where that type is complete.
AssemblyData::~AssemblyData() = default;

HRESULT AssemblyData::MemberRoadmap(IUnknown* member) {
    // The key is created on the first call and reused, so a later call for another member refills
    // the same key.
    if (!state_->roadmap) {
        HRESULT hr = ReObjectKeyCreate(&state_->roadmap);
        if (FAILED(hr)) return hr;
    }
    return OhGetMemberRoadmap(member, state_->roadmap);
}

HRESULT AssemblyData::SetContext(IUnknown* context) {
    // Without a key there is no roadmap to pass. Only the key's existence is tested, so callers
    // must also heed a failure from MemberRoadmap.
    if (!state_->roadmap) return E_UNEXPECTED;
    return state_->data.SetContext(context, state_->roadmap);
}

HRESULT AssemblyData::OccurrenceMatrix(tagG4x4* matrix) { return state_->data.GetOccurrenceMatrix(matrix); }

HRESULT AssemblyData::PartDataBody(int* body) {
    if (!body) return E_POINTER;
    *body = 0;
    QXPartData* data = nullptr;
    HRESULT hr = state_->data.GetPartData(kPartDataBodyKind, &data);
    // A success without data turns into S_FALSE with the body left 0, so SUCCEEDED alone does not
    // mean that a body was found.
    if (FAILED(hr) || !data) return FAILED(hr) ? hr : S_FALSE;
    // The part data belongs to this method from here on and is deleted on return, after the body
    // has been read.
    std::unique_ptr<QXPartData> owned(data);
    return owned->GetBody(kPartDataBodyWhat, 0, body, 0);
}

bool HasWeldPartData(int body) { return FuHasWeldPartData(body) != 0; }
int SetBodyFlags(int body, int flags) { return FuSetBodyFlags(body, flags, 1); }
int WeldPartAttdef() {
    int attdef = 0;
    return FuAskWeldPartAttdef(&attdef) ? attdef : 0;
}
int RestoreBodyAttributes2(int body, int partition) { return FuRestoreBodyAttributes2(body, partition, nullptr); }
HRESULT ClearEntityFeatureId(int entity) { return NmClearEntityFeatureId(entity); }

}  // namespace pf

namespace pf {
int FaceImprintCurveNormal(int face, int curve, const GM_interval_t& interval, double tolerance,
                           std::vector<int>& newEdges) {
    newEdges.clear();
    const GM_imprint_normal_o_t options{4, {GM_option_token_a, 23330, 23430}};
    GM_imprint_normal_r_t* results = nullptr;
    const int err = GM_FACE_imprint_cus_normal(1, &face, 1, &curve, &interval, tolerance, &options, &results);
    // One face and one curve go in, so only the first result record is read.
    if (err == GM_ERR_OK && results) newEdges.assign(results[0].entities, results[0].entities + results[0].n_entities);
    if (results) GM_imprint_normal_r_f(1, results);
    return err;
}
}  // namespace pf
