// The facade's part for patterns that copy features: the member parts of a
// parent feature, the member array check, the end of a pattern's update, the
// compute context's occurrence test, the relation computing an object and
// an object's immediate container.
#pragma once

#include <com/com.h>

#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

#include <string>
#include <vector>

namespace pf {

// JMGetAllMParts, appended to parts (references held); JMFreeAllMParts.
// E_FAIL when the feature gives no part.
HRESULT AppendMemberParts(IUnknown* feature, std::vector<ComPtr<IUnknown>>& parts);
// FsPrepareObjectArray: negative on failure.
int PrepareObjectArray(const std::vector<IUnknown*>& objects);
HRESULT FinishPatternUpdate(IUnknown* pattern);                    // FsFinishPatternUpdate
bool IsPatternMemberInContext(IUnknown* reference, IUnknown* context);  // FsTestPatternMember (.., 0) nonzero
// The compute-function name of the relation computing the object
// (FsGetComputingRelation, then the relation's name query).
HRESULT ComputingFunctionName(IUnknown* object, std::string* name);
// ReGetContainerObject (object, 0, iid): S_FALSE with null at the top.
HRESULT ImmediateContainer(IUnknown* object, REFIID iid, void** container);

// The relation computing a feature and the position of one of its
// arguments (FsGetFeatureArgument; the argument data freed at once).
struct FeatureArgument {
    ComPtr<IUnknown> relation;
    int position = -1;
};
HRESULT GetBodyInputArgument(IUnknown* feature, int argumentId, FeatureArgument* argument);

// Gives an object a new name through its named-object interface (the
// named interface of FsGetNamedInterface). E_FAIL when it has none.
HRESULT SetObjectName(IUnknown* object, const std::string& name);

// FsGetFeaturePropertyObject (feature, IJPropertyCopyRecord, out, 0, 0, 1):
// the enumerator of the feature's property-copy proxies.
HRESULT FeaturePropertyProxies(IUnknown* feature, ComPtr<IEnumUnknown>& proxies);

// FsNotifyObjectEvent (object, event, 0, name): S_FALSE when the object
// does not listen.
HRESULT NotifyObjectEvent(IUnknown* object, int eventId, const char* name);

// FsMapPatternParentsToInputs: the relation computing the pattern (held)
// and the pattern's mapping value.
HRESULT MapPatternParentsToInputs(IUnknown* pattern, ComPtr<IUnknown>& relation, int* value);

// The naming ids of an occurrence's copy run: the parents' parts and the
// profiles related to them, with the ids of their copies at the same place.
struct OccurrenceFixupIds {
    std::vector<int> partIds;
    std::vector<int> profileIds;
    std::vector<int> profileCopyIds;
};

// FsFixupOccurrenceProxies over the parts; *check asks for the occurrence's
// class check.
HRESULT FixupOccurrenceProxies(IUnknown* part, IUnknown* baseOwner, const OccurrenceFixupIds& ids,
                               IUnknown* previous, const std::vector<IUnknown*>& parts, IUnknown* occurrence,
                               IUnknown* copier, IUnknown* fixup, bool* check);

// The naming services' fix-up settings for one proxy fix-up: the transform
// (when given) and the mirror flag are set on construction and cleared when
// the bracket closes, on every exit.
class FixupBracket {
public:
    FixupBracket(const GTransform* transform, bool mirror);
    ~FixupBracket();
    FixupBracket(const FixupBracket&) = delete;
    FixupBracket& operator=(const FixupBracket&) = delete;
};
// Clears both settings (NmSetFixupTransform (null), NmSetMirrorFixup (0)).
void ClearFixupSettings();

// ReGetObjectClassId.
HRESULT ObjectClassId(IUnknown* object, CLSID* classId);

// The body owner the object builds on (IJBodyOwnerChain::GetPreviousOwner):
// S_OK with it, S_FALSE with null at the start of the chain or for an object
// that keeps no chain.
HRESULT PreviousBodyOwner(IUnknown* object, ComPtr<IUnknown>& previous);

// The first body owner the object owns (IJBodyOwner::EnumerateOwned, from
// the start of the list): S_OK with it; E_FAIL when the object owns none or
// cannot list them.
HRESULT FirstOwnedObject(IUnknown* owner, ComPtr<IUnknown>& first);

}  // namespace pf
