// Host stand-ins of feature-copy patterns: a copy-pattern node that serves
// as the pattern feature, an occurrence group or an occurrence (one class for
// all three, with a chosen set of interfaces refused) and a compute context
// that knows which occurrences it is regenerating.
#pragma once

#include <host/host.h>
#include <relengine/relengine.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/copy_validation_interfaces.h>
#include <tarnbrook/object_events.h>
#include <tarnbrook/property_proxies.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tbhost {

class HostCopyPatternNode final
    : public ComObject<HostCopyPatternNode, IJFeature, IJFeatureContext, IJFeatureVersion, IJFeatureErrorStatus,
                       IJPatternOccurrence, IJBodyOwner, IJRelationStore, IJFeatureArguments, IJBodyFeature,
                       IJResultBody, IJNamedObject, IJObjectEvents, IJPropertyProxies, IJPatternFeature> {
public:
    explicit HostCopyPatternNode(std::string name, int version = 5);

    // Interfaces the object does not answer (set before use).
    std::vector<IID> refused;
    HRESULT QueryInterface(REFIID riid, void** ppv) override;

    // IJFeature
    HRESULT GetDomain(IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetFeatureType(int* type) override;
    HRESULT GetNamingId(int* id) override;
    HRESULT GetMonikerTable(IUnknown** table) override;
    HRESULT GetName(const char** name) override;
    // IJNamedObject
    HRESULT SetName(const char* name) override;
    HRESULT PrepareUpdate(int open) override;
    HRESULT GetEndObject(IUnknown** last) override;
    HRESULT GetAnchorObject(IUnknown** anchor) override;
    HRESULT AddOccurrence(IUnknown* occurrence, int row, int column, IUnknown* original) override;
    HRESULT RemoveOccurrence(IUnknown* occurrence, int flags) override;
    HRESULT SetPatternRecord(const int* record5) override;
    // IJFeatureContext: the members (occurrences of a pattern, copies of a group)
    HRESULT GetObjectKey(IUnknown*, ReObjectKey*) override { return E_NOTIMPL; }
    HRESULT EnumProperties(IEnumUnknown**) override { return E_NOTIMPL; }
    HRESULT Enumerate(IEnumUnknown** members) override;
    HRESULT Contains(IUnknown* object) override;
    HRESULT AddObject(IUnknown* object, int flags) override;
    HRESULT RemoveObject(IUnknown* object) override;
    HRESULT GetCount(int* count) override;
    // Members are filed under name keys: a copy added with its original
    // under "OccFor<original's naming id>", any other occurrence under
    // "<row>,<column>".
    HRESULT ResolveKey(const ReObjectKey* key, REFIID iid, void** object) override;
    HRESULT GetKey(IUnknown* member, ReObjectKey* key) override;
    // IJFeature: the occurrence table (rows and columns from the pattern
    // record's two counts) and the parent ids.
    HRESULT GetOccurrenceTable(OccurrenceCellTable* table) override;
    HRESULT FreeOccurrenceTable(OccurrenceCellTable* table) override;
    HRESULT SetParentIds(const ParentIdRecord* ids) override;
    HRESULT GetParentIds(ParentIdRecord* ids) override;
    HRESULT FreeParentIds(ParentIdRecord* ids) override;
    // IJFeatureVersion
    HRESULT SetVersion(int version) override { version_ = version; return S_OK; }
    HRESULT GetVersion(int* version) override;
    // IJFeatureErrorStatus
    HRESULT SetErrorStatus(int featureError, int flags) override;
    // IJPatternOccurrence
    HRESULT ConnectAfter(IUnknown* previous, int, int) override;
    HRESULT IsOn(int* on) override;
    HRESULT SwitchOn() override { on_ = true; return S_OK; }
    HRESULT SwitchOff() override { on_ = false; return S_OK; }
    HRESULT Disconnect() override { previous_.Reset(); return S_OK; }
    // IJBodyOwner: owns no bodies of its own here.
    HRESULT GetBodies(int, TAG_LIST*) override { return S_OK; }
    // IJBodyOwner: the body owners listed in `owned`, in order (the host
    // files the object a pattern is built on first).
    HRESULT EnumerateOwned(IEnumUnknown** list) override;
    std::vector<ComPtr<IUnknown>> owned;
    // IJRelationStore: the relations that compute the object.
    HRESULT EnumerateRelations(IEnumUnknown** relations) override;

    // IJFeatureArguments: argument id k is input position k of the object's
    // own relation (inputs grow as positions are set).
    HRESULT GetArgument(int argumentId, int* position, IUnknown** object, IID* iid) override;
    HRESULT GetRelatedObjects(const IID&, int, IUnknown**, int* count) override;
    HRESULT SetArgument(int position, const AssocArg* record) override;
    // IJResultBody: the body feature that follows this one (null: none).
    HRESULT LinkFollower(IJBodyFeature* follower) override;
    // IJObjectEvents: the names of the events heard, in order.
    HRESULT OnObjectEvent(int eventId, int flags, const char* name) override;
    std::vector<std::string> events;
    // IJPropertyProxies: the topology proxies property items refer to.
    HRESULT EnumerateProxies(IEnumUnknown** proxies) override;
    std::vector<ComPtr<IUnknown>> propertyProxies;

    struct Input {
        ComPtr<IUnknown> object;
        IID iid;
        std::uint32_t flags;
        std::int32_t engineWords[2];
    };
    std::vector<Input> inputs;
    ComPtr<IUnknown> follower;

    struct Occurrence {
        ComPtr<IUnknown> object;
        int row;
        int column;
        ComPtr<IUnknown> original;
    };
    std::vector<ComPtr<IUnknown>> members;
    std::vector<Occurrence> occurrences;
    std::vector<ComPtr<IUnknown>> relations;
    ComPtr<IUnknown> anchor;
    int record[5] = {0, 0, 0, 0, 0};
    int featureError = 0;      // last code set (0: none)
    int errorCalls = 0;
    int openUpdates = 0;       // PrepareUpdate (1) less PrepareUpdate (0)
    int finishedUpdates = 0;   // PrepareUpdate (0) calls
    bool on() const { return on_; }
    void setOn(bool on) { on_ = on; }
    IUnknown* previous() const { return previous_.Get(); }

    std::vector<int> parentIds;
    // The kind the occurrence table reports (kOccurrenceTableParentFirst:
    // occurrence 0 is the parent).
    int tableKind = 0;

    // IJPatternFeature, answered once the host gave the node its pattern
    // definition (`definition`: kind, parents, layout object, matrices;
    // its feature type and naming id are not used). An occurrence's index
    // is its cell in row-major order (0: a parent); a member of an
    // occurrence group takes the group's.
    ComPtr<HostPatternFeature> definition;
    HRESULT GetPatternKind(int* kind) override;
    HRESULT GetParentCount(int* count) override;
    HRESULT GetParents(SAFEARRAY** parents) override;
    HRESULT GetOccurrenceCount(int* count, int* second) override;
    HRESULT GetOccurrenceMatrices(VARIANT* matrices) override;
    HRESULT GetOccurrenceIndex(IUnknown* feature, int* index) override;
    HRESULT GetPatternOption(int* option) override;
    HRESULT GetParameterObject(IUnknown** parameters, int* kind) override;
    // The naming id the node answers (0: none, E_NOTIMPL).
    int namingId = 0;

private:
    struct FiledKey {
        IUnknown* member;  // identity
        ReObjectKey key;
    };
    std::vector<FiledKey> keys_;
    std::string name_;
    int version_;
    bool on_ = true;
    ComPtr<IUnknown> previous_;
};

// A topology proxy that property items refer to: its owning feature and the
// objects related to it (property stores among them).
class HostPropertyProxy final : public ComObject<HostPropertyProxy, IJTopoProxy, IJRelatedObjects> {
public:
    explicit HostPropertyProxy(IUnknown* owner) : owner_(owner) {}
    // A proxy its owning feature holds: the feature is named without a
    // reference (no cycle) and forgets itself when it goes (ForgetOwner).
    static ComPtr<HostPropertyProxy> HeldBy(IUnknown* owner);
    void ForgetOwner() {
        owner_.Reset();
        holder_ = nullptr;
    }
    HRESULT GetOwningFeature(IUnknown** feature) override;
    // Selects no kernel entities of its own.
    HRESULT GetEntities(TAG_LIST*, TAG_LIST*, int) override { return S_OK; }
    HRESULT Enumerate(IEnumUnknown** related, int reserved) override;
    std::vector<ComPtr<IUnknown>> related;

private:
    ComPtr<IUnknown> owner_;
    IUnknown* holder_ = nullptr;  // identity of the owner holding the proxy
};

// Registers the occurrence-group class (CLSID_OccurrenceGroup: a
// HostCopyPatternNode named "Group") with the class registry; once per
// process, done by every document's creation.
void RegisterOccurrenceGroupClass();

// What the host saw of one pass of a feature-copy pattern.
struct CopyPatternPass {
    HRESULT status = S_OK;            // the pattern's recompute function
    int recomputed = 0;               // occurrence features recomputed
    int failedOccurrence = -1;        // chain position of the occurrence that failed (-1: none)
    RecomputeResult occurrence;       // what the failing occurrence's recompute gave
    double patternSeconds = 0.0;      // time in the pattern's recompute function
    double occurrenceSeconds = 0.0;   // time in the occurrences' recomputes
    // Recording the pattern attributes of the recomputed occurrences (for a
    // pattern with a definition): the first failure of the library's writer,
    // or E_NOTIMPL when the library gives none. The pass stands either way.
    HRESULT attributes = S_OK;
};

// Calls the pattern's recompute function (by name) with the inputs and, when it
// reports rebuilt occurrences, recomputes the occurrence features in chain
// order on the part body (an occurrence switched off is passed over). When
// one of them fails, the part goes back to where the pattern's pass started
// and the pass reports the failing occurrence. When all of them succeed and
// the pattern has a definition, the host records the pattern attributes of
// every recomputed occurrence on the part body through the library's
// exported writer, each occurrence owned by its group or the pattern while
// it is recorded. Collected objects are deleted after the pass.
CopyPatternPass RecomputeCopyPattern(HostDocument* document, HostCopyPatternNode* pattern, const char* function,
                                     ArgTable& inputs, HostOutput* output);

// A compute context that regenerates the listed occurrences.
class HostComputeContext final : public ComObject<HostComputeContext, IJComputeContext> {
public:
    std::vector<ComPtr<IUnknown>> regenerating;
    HRESULT IsRegeneratingOccurrence(IUnknown* object) override;
};

}  // namespace tbhost
