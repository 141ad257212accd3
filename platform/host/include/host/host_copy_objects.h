// Host stand-ins of what a copy run brings along besides features: a
// configurable object (class id and a chosen set of interfaces), relations
// with argument references and records, the document-level collections and
// a plain object collection.
#pragma once

#include <host/host.h>
#include <tarnbrook/copy_engine.h>
#include <tarnbrook/copy_validation_interfaces.h>
#include <tarnbrook/curve_interfaces.h>
#include <tarnbrook/moniker_table.h>
#include <tarnbrook/occurrence_placement_interfaces.h>
#include <relengine/relengine.h>

#include <string>

#include <memory>
#include <vector>

namespace tbhost {

// A collection of objects (a feature context that only holds).
class HostObjectCollection final : public ComObject<HostObjectCollection, IJFeatureContext> {
public:
    HRESULT GetObjectKey(IUnknown*, ReObjectKey*) override { return E_NOTIMPL; }
    HRESULT EnumProperties(IEnumUnknown**) override { return E_NOTIMPL; }
    HRESULT Enumerate(IEnumUnknown** members) override;
    HRESULT Contains(IUnknown* object) override;
    HRESULT AddObject(IUnknown* object, int flags) override;
    HRESULT RemoveObject(IUnknown* object) override;
    HRESULT GetCount(int* count) override;
    std::vector<ComPtr<IUnknown>> held;
};

// The document-level collections of a document (IJDocumentCollections).
class HostDocumentCollections final : public ComObject<HostDocumentCollections, IJDocumentCollections> {
public:
    HRESULT GetCollection(int which, IUnknown** collection) override;
    // Makes the collection of that kind (once) and hands it out.
    HostObjectCollection* Make(int which);
    ComPtr<HostObjectCollection> slots[HostCollectionCount];
    int fetches = 0;  // GetCollection calls
};

// A relation kept by a store: argument records (single references) that
// IJRelationArguments gives and IJRelationReferences enumerates.
class HostArgumentRelation final : public ComObject<HostArgumentRelation, IJRelationArguments, IJRelationReferences> {
public:
    ~HostArgumentRelation() override;
    // Adds a single-reference argument record (a reference held).
    void AddArgument(IUnknown* object, const IID& iid, std::uint32_t flags = 0, std::int32_t word0 = 0);
    // Adds a list argument: GetArguments hands out the relation's own element
    // array (no references added; valid while the relation lives), and
    // EnumerateArguments gives each element.
    void AddList(const std::vector<JIDREF>& elements);
    // IJRelationArguments
    HRESULT GetCount(int* count) override;
    HRESULT GetArguments(int count, AssocArg* arguments) override;
    HRESULT SetArguments(int count, const AssocArg* arguments) override;
    HRESULT GetFunctionName(char** name) override;
    // IJRelationReferences
    HRESULT EnumerateArguments(IEnumArgumentRefs** refs) override;
    std::vector<AssocArg> records;  // objects held
    std::vector<bool> listArgument;  // per record: a list
    std::vector<std::unique_ptr<std::vector<JIDREF>>> lists;  // elements held
};

// A host object of a chosen class that answers a chosen set of interfaces
// (IUnknown, IJPersist and IJDeletableObject always).
class HostCopyObject final
    : public ComObject<HostCopyObject, IJPersist, IJDeletableObject, IJRelatedObjects, IJEmbeddedObject,
                       IJPairedObject, IJStyleData, IJCoordinateSystems, IJCsysOption, IJKeepOnDisconnect,
                       IJSmartBossData, IJRefAxis, IJValue, IJValueOption, IJStyleUsage, IJRelationStore,
                       IJRelationRemoval, IJResultReset, IJBodyFeature, IJPropertyStore, IJFeature,
                       IJFeatureParameters, IJRefPlane, IJTransformable, IJProfile, IJProfileGeometry,
                       IJProfileElements, IJPatternParameters, IJRelationHolder, IJCopyableObject>,
      public HostLink {
public:
    HostCopyObject(const CLSID& classId, std::vector<IID> interfaces);
    HRESULT QueryInterface(REFIID riid, void** ppv) override;

    // IJPersist
    HRESULT GetClassID(CLSID* classId) override;
    void* GetPersistObject() override { return nullptr; }
    HRESULT Serialize(ReStream*) override { return E_NOTIMPL; }
    HRESULT Convert(ReStream*) override { return E_NOTIMPL; }
    HRESULT Reserved7(void*, void*, void*) override { return E_NOTIMPL; }
    HRESULT Reserved8(void*) override { return S_OK; }
    HRESULT Reserved9(void*, void*) override { return S_OK; }
    // IJDeletableObject
    HRESULT DeleteObject() override;
    HRESULT IsDeleted(int* deleted) override;
    // IJRelatedObjects
    HRESULT Enumerate(IEnumUnknown** related, int reserved) override;
    // IJEmbeddedObject
    HRESULT GetState(HostEmbeddedState* state) override;
    HRESULT SetState(const HostEmbeddedState* state) override;
    // IJCoordinateSystems
    HRESULT SetVisible(int v) override {
        visible = v;
        events.push_back(v ? "show" : "hide");
        return S_OK;
    }
    HRESULT GetVisible(int* visible) override;
    // IJCsysOption
    HRESULT GetCsysOption(int* option) override;
    HRESULT SetCsysOption(int option) override { csysOption = option; return S_OK; }
    // IJValue, IJValueOption
    HRESULT SetValue(double v) override { value = v; return S_OK; }
    HRESULT GetValue(double* v) override;
    HRESULT SetValueOption(int option, int v) override;
    // IJStyleUsage
    HRESULT IsUsed(int* used) override;
    // IJRelationStore, IJRelationRemoval
    HRESULT EnumerateRelations(IEnumUnknown** relations) override;
    HRESULT RemoveRelation(IUnknown* relation) override;
    // IJResultReset
    HRESULT ResetResult() override { ++resets; return S_OK; }
    // IJPropertyStore
    HRESULT GetAttribute(int, int* v) override;
    // IJFeature: a feature of a chosen type
    HRESULT GetDomain(IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetFeatureType(int* type) override;
    HRESULT GetNamingId(int* id) override;
    HRESULT GetMonikerTable(IUnknown** table) override;
    HRESULT GetName(const char** name) override;
    // IJFeatureParameters: parameter `parameterId` is `parameter`'s value (IJValue)
    HRESULT GetParameter(int id, IUnknown** valueObject, double* value) override;
    // IJRefPlane (presence only)
    HRESULT GetPlane(HostPlaneRecord*, void*) override { return E_NOTIMPL; }
    // IJTransformable: the transforms applied, in order
    HRESULT Transform(const GTransform* transform) override;
    // IJProfile (presence only)
    HRESULT GetCurves(int, HostCurveRecord*, int*) override { return E_NOTIMPL; }
    HRESULT GetSidePoint(tagGPosition*) override { return E_NOTIMPL; }
    HRESULT GetCurveCount(int*) override { return E_NOTIMPL; }
    HRESULT GetClosure(int*) override { return E_NOTIMPL; }
    HRESULT GetKeys(int, int*, int*) override { return E_NOTIMPL; }
    HRESULT GetParentKeys(int, int*, int*) override { return E_NOTIMPL; }
    HRESULT GetCurveChain(int, HostCurveRecord*, int*) override { return E_NOTIMPL; }
    HRESULT GetPointCount(int*) override { return E_NOTIMPL; }
    HRESULT GetPoints(int, tagGPosition*, int*) override { return E_NOTIMPL; }
    HRESULT GetPointKeys(int, int*, int*) override { return E_NOTIMPL; }
    // IJProfileGeometry, IJProfileElements
    HRESULT SetElementOrder(IUnknown* const* order, int n) override;
    HRESULT GetRegion(HostRegion2D* out) override;
    HRESULT SetRegion(const HostRegion2D* in) override;
    HRESULT Invalidate(int code) override;
    HRESULT GetElementCount(int* n) override;
    HRESULT GetElements(int n, IUnknown** out) override;
    // IJPatternParameters (presence only)
    HRESULT GetPlanarOccurrences(OccurrenceList*, int) override { return E_NOTIMPL; }
    HRESULT GetCounts(int*, int*) override { return E_NOTIMPL; }
    HRESULT GetCentre(double*, double*) override { return E_NOTIMPL; }
    // IJRelationHolder: relations the engine made on the object
    HRESULT HoldRelation(IJRelation* relation) override;
    // IJCopyableObject: a copy of the same class and interfaces in the same
    // document (listed in `copies`); it takes no state.
    HRESULT MakeCopy(IUnknown** copy) override;
    HRESULT TakeStateOf(IUnknown*, IJObjectCopier*) override { return S_OK; }

    bool Answers(const IID& iid) const;
    // Lets go of every object the object refers to (relations refer back to
    // their objects, so a test drops them when it is done).
    void DropReferences();

    CLSID classId;
    std::vector<IID> interfaces;
    std::vector<ComPtr<IUnknown>> related;       // IJRelatedObjects
    std::vector<ComPtr<HostArgumentRelation>> relations;  // IJRelationStore
    HostEmbeddedState state{};
    int visible = 1;
    int csysOption = 0;
    double value = 0.0;
    int valueOption[2] = {-1, -1};
    int used = 0;
    int resets = 0;
    bool deleted = false;
    HRESULT relatedStatus = S_OK;  // what Enumerate answers when not S_OK
    int featureType = 0;
    int parameterId = 0;
    ComPtr<IUnknown> parameter;
    std::vector<GTransform> transforms;
    std::vector<ComPtr<IUnknown>> elements;    // profile order
    std::vector<HostRegionLoop> region;
    std::vector<int> invalidations;
    std::vector<ComPtr<IJRelation>> ties;       // relations made on the object
    std::vector<ComPtr<IUnknown>> copies;       // copies made of the object
    // What happened to the object, in order ("move", "hide", "tie", ...).
    std::vector<std::string> events;
};

// A configurable object registered with the document under its class (null
// document: an object of no document).
ComPtr<HostCopyObject> MakeCopyObject(HostDocument* document, const CLSID& classId, std::vector<IID> interfaces);

}  // namespace tbhost
