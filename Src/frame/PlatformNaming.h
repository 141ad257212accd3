// The library's calls of the naming services (Nm*): feature ids, named
// profile wires, names of result bodies and their check, the entities a
// feature named. Each function names the operation it stands for.
#pragma once

#include <com/com.h>
#include <relengine/relengine.h>

#include <utility>
#include <vector>

struct NmCapturedName;

namespace pf {

HRESULT GetFeatureId(IUnknown* feature, int* id);                        // NmGetFeatureId
HRESULT CreateNamedProfileWire(IUnknown* domain, IUnknown* profile, IUnknown* feature, int* wire);
                                                                         // NmCreateNamedProfileWire(d, p, f, w, 1, 0, 0, 0)
HRESULT NameResultBody(IUnknown* domain, int body, int featureId);       // NmNameResultBody(d, b, id, 1, 1)
// The names of a body copy made the feature's: NmPrepareBodyNames,
// NmStampNamesWithFeature(c, id, 1), with a qualifier NmQualifyBodyNames(c,
// index, qualifier), NmNameCopiedBody(c, 0, d, id, other, 0) and
// NmFinishBodyNames. The first failure is returned (the bracket of the
// copy's names is closed on every path).
HRESULT NameBodyCopy(IUnknown* domain, int copy, int featureId, int otherBody, const char* qualifier = nullptr,
                     int index = 0);
// NmValidateBodyNames of one body: *valid is false when the check fails or
// any item of it is not valid (the items are walked by copy, in order).
HRESULT ValidateBodyNames(IUnknown* domain, int body, bool* valid);
int GetOwningBody(int entity);                                           // NmGetOwningBody
HRESULT AddPtdAttribute(int entity, int parent);                         // NmAddPtdAttribute(e, p, 0)
HRESULT NameThinWallFace(IUnknown* domain, int face, int featureId, int flags, int body);  // NmNameThinWallFace(d, f, f, ...)
HRESULT CopyFaceName(int source, int target);                            // NmCopyFaceName
HRESULT AskFacesOfFeature(int body, int featureId, std::vector<int>& faces);        // NmAskFacesOfFeature
HRESULT AskEntitiesOfFeature(int body, int featureId, std::vector<int>& entities);  // NmAskEntitiesOfFeature
int AskFirstNameId(int entity, int* id);                                 // NmAskNameIds(e, ids, 1, 1, 0, &n)
// NmAskFeatureIds(e, ids, 1, 1, 0, &n): the feature id of the entity's first
// name (*named false when it has none); negative on failure.
int AskFirstFeatureId(int entity, int* id, bool* named);

// NmAskFeatureIds(e, 32-entry buffer, 32, 0, overflow, n): the feature ids of
// all the entity's names (the overflow array taken and freed when there are
// more); negative on failure.
int AskFeatureIds(int entity, std::vector<int>& ids);
int SetFeatureIds(int entity, const std::vector<int>& ids);              // NmSetFeatureIds
int SetFeatureIdsOnNewEntity(int entity, const std::vector<int>& ids);   // NmSetFeatureIdsOnNewEntity
HRESULT NameModifiedFace(IUnknown* domain, int face, int source, int featureId, int flags, int body);
                                                                         // NmNameModifiedFace
HRESULT CreateBoundName(IUnknown* domain, int entity, const char* bindFunction, const GUID& server, int featureId,
                        int keyLength, const unsigned char* key, int flags, int body);  // NmCreateBoundName
// NmCreateBoundNames: one bound name per key, in order, as CreateBoundName
// for each (S_OK for no keys).
HRESULT CreateBoundNames(IUnknown* domain, int entity, const char* bindFunction, const GUID& server, int featureId,
                         const std::vector<std::vector<unsigned char>>& keys, int flags, int body);
bool IsNamed(int entity);                                                // NmIsNamed
// NmCreateEntityPath (entity, body, domain, out, null, 1) and its bytes
// (NmGetPathBytes); the path and the bytes are freed here.
HRESULT EntityPathBytes(int entity, int body, IUnknown* domain, std::vector<unsigned char>& bytes);
// ---- loft sections ----
HRESULT RemoveNamesOfClass(int body, int cls, int flags);               // NmRemoveNamesOfClass
// ---- loft geometry: names of profile edges ----
// NmAskNameIds(e, ids, capacity, 1, 0, count): the first name ids (negative on failure).
int AskNameIds(int entity, int* ids, int capacity, int* count);
// The id AskNameIds gives an entity without a name (NmNoNameId).
inline constexpr int kNoNameId = -1;
HRESULT NameProfileEdge(IUnknown* domain, int edge, int key, int featureId);  // NmNameProfileEdge
HRESULT RemoveNames(int entity, int flags);                              // NmRemoveNames
// NmCreateNamedProfileWire(d, p, f, w, 1, 1, 0, 0).
HRESULT CreateNamedProfileWireOfLoft(IUnknown* domain, IUnknown* profile, IUnknown* feature, int* wire);
// ---- lofted and swept surfaces ----
// NmCreateNamedProfileWire(d, p, f, w, 0, 1, 0, 0): a surface section's named wire.
HRESULT CreateNamedProfileWireOfSurface(IUnknown* domain, IUnknown* profile, IUnknown* feature, int* wire);

// names of extruded results made from their profile elements
HRESULT NameTopCap(IUnknown* domain, int face, int featureId, int body);              // NmNameTopCap
HRESULT NameSideFace(IUnknown* domain, int edge, int face, int featureId, int body);  // NmNameSideFace
// NmNameEntities: lateral faces after their profile edges, and the caps (0: none).
HRESULT NameEntities(IUnknown* domain, const std::vector<int>& faces, const std::vector<int>& edges, int startCap,
                     int endCap, int featureId, int body);

// ---- blends: names moved from rounded edges, name integers, the name check ----------------
HRESULT AskBodyNamingFlags(IUnknown* domain, int body, int* flags);      // NmAskBodyNamingFlags
HRESULT AskEntityNameInts(int entity, std::vector<int>& ints);           // NmAskEntityNameInts, NmFreeNameInts
HRESULT NameRoundFaceFromSingleSource(IUnknown* domain, int face, int featureId, int body);
                                                                         // NmNameRoundFaceFromSingleSource
// The identity of an entity captured before an operation replaces it
// (NmCaptureEntityName), freed with NmFreeCapturedName when the owner goes.
class CapturedName {
public:
    CapturedName() = default;
    CapturedName(const CapturedName&) = delete;
    CapturedName& operator=(const CapturedName&) = delete;
    CapturedName(CapturedName&& o) noexcept : name_(std::exchange(o.name_, nullptr)) {}
    CapturedName& operator=(CapturedName&& o) noexcept {
        if (this != &o) {
            Reset();
            name_ = std::exchange(o.name_, nullptr);
        }
        return *this;
    }
    ~CapturedName() { Reset(); }
    HRESULT Capture(IUnknown* domain, int entity, int featureId, int body);  // NmCaptureEntityName(d, 0, e, id, c, b)
    HRESULT NameId(int* id) const;                                           // NmGetCapturedName
    HRESULT ApplyTo(int entity, int featureId);                              // NmApplyCapturedName
    explicit operator bool() const { return name_ != nullptr; }
    void Reset();                                                            // NmFreeCapturedName

private:
    NmCapturedName* name_ = nullptr;
};
// NmValidateBodyNames of one body (options 3), items walked in order: the
// first fault found, if any. With `known`, a fault of entities all in it (a
// fault the body had before, see BodyNameFaults) is passed over.
enum class NameFault { None, Shared, Unnamed };
HRESULT CheckBodyNames(IUnknown* domain, int body, NameFault* fault, const std::vector<int>* known = nullptr);
// The entities whose names fail that check now (shared or missing names).
HRESULT BodyNameFaults(IUnknown* domain, int body, std::vector<int>* entities);

// ---- advanced blends ----------------------------------------------------------------
HRESULT NameBlendFace(IUnknown* domain, int face, int featureId, int body);           // NmNameBlendFace
HRESULT NameFromEntity(IUnknown* domain, int entity, int target, int featureId, int body);  // NmNameFromEntity
HRESULT AskBodyNameId(int body, int* id);                                             // NmAskBodyNameId(b, id, 0)
bool BodyNamingMode(IUnknown* domain, int body);       // NmAskBodyNamingFlags has NmBodyNamingModeFlag
HRESULT NameCopiedBody(int body, IUnknown* domain, int featureId);                    // NmNameCopiedBody(b, 1, d, id, 0, 0)
// ---- open profiles -------------------------------------------------------------------------
HRESULT SetEntityFeatureId(int entity, int featureId);                   // NmSetEntityFeatureId
bool HasUsableName(int entity);                                          // NmHasUsableName
int AskNameKind(int entity, int* kind);                                  // NmAskNameKind (negative on failure)
// ---- names of from-to limits --------------------------------------------------------
HRESULT RemoveNamesOfClass(int body, int cls);                           // NmRemoveNamesOfClass(b, c, 1)
HRESULT RemoveNames(int entity);                                         // NmRemoveNames(e, 1)
HRESULT NameCopiedBody(int body, IUnknown* domain, int* featureId, int other);  // NmNameCopiedBody(b, 0, d, id, o, 0)
HRESULT FinishBodyNames(int body);                                       // NmFinishBodyNames
HRESULT PrepareBodyNames(int body);                                      // NmPrepareBodyNames
HRESULT StampNamesWithFeature(int entity, int featureId);                // NmStampNamesWithFeature(e, id, 0)
HRESULT StampNamesWithFeature(int entity, int featureId, int mode);      // NmStampNamesWithFeature(e, id, mode)
HRESULT NameBottomCap(IUnknown* domain, int face, int featureId, int body);  // NmNameBottomCap
HRESULT NameBodyEntities(IUnknown* domain, int body, int featureId);   // NmNameBodyEntities
// Numbered names of a body feature's entities.
HRESULT AskBodiesOfFeature(IUnknown* domain, int featureId, std::vector<int>& bodies);  // NmAskBodiesOfFeature
HRESULT CollectUnnamedEntities(int body, int cls, std::vector<int>& entities);  // NmCollectUnnamedEntities (appends)
HRESULT AskMaxNameIndex(int body, int featureId, int* highest);        // NmAskMaxNameIndex
HRESULT NameEntityWithIndex(IUnknown* domain, int entity, int index, int featureId);  // NmNameEntityWithIndex(.., 0)
HRESULT AskBodyFlags(IUnknown* domain, int body, int* flags);          // NmAskBodyFlags
inline constexpr int kBodyFlagConstruction = 1 << 17;                  // AskBodyFlags: a construction body
// The names of the object filed under the key path leave the target's
// moniker tables (NmCleanupFeatureNames); S_FALSE when nothing named it.
HRESULT CleanupFeatureNames(IUnknown* target, const std::vector<ReObjectKey>& path);
}  // namespace pf
