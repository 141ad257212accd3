// The library's calls of the host's COM interfaces (include/tarnbrook/
// host_interfaces.h): typed inputs and their values, selections and body
// owners, planes, lines and profiles, the output interface and the part
// body. Each function names the interface operation it stands for and
// returns its HRESULT; a query that gives no interface answers E_NOINTERFACE
// (E_POINTER for a null object). Nothing here casts an object to an
// interface it was not queried for.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>
#include <relengine/relengine.h>

#include <string>

#include <vector>

namespace pf {

// Queries an object for interface I (a reference is added to *out).
template <class I>
HRESULT QueryAs(IUnknown* object, I** out) {
    *out = nullptr;
    if (!object) return E_POINTER;
    void* p = nullptr;
    HRESULT hr = object->QueryInterface(I::iid, &p);
    if (FAILED(hr)) return hr;
    if (!p) return E_NOINTERFACE;
    *out = static_cast<I*>(p);
    return S_OK;
}

// ---- inputs and values ---------------------------------------------------------------
HRESULT AskFeatureVersion(IUnknown* feature, int* version);              // IJFeatureVersion op 4
HRESULT ReadValue(IUnknown* object, double* value);                      // IJValue op 4
HRESULT WriteValue(IUnknown* object, double value);                      // IJValue op 3
// A value input: the reference queried under its own IID, then IJValue op 4.
HRESULT ReadValueInput(JIDREF* ref, double* value);
HRESULT AskLoftRecordValue(JIDREF* ref, double* value);                // FsAskLoftRecordValue
HRESULT ReadDirectedDistance(IUnknown* object, double* distance, tagGUnitVector* direction);  // IJDirectedDistance op 4
// IJLine op 5; *queryFailed tells a failed query from a failed read.
HRESULT ReadLine(IUnknown* object, tagGPosition* point, tagGUnitVector* direction, bool* queryFailed);
bool IsTopoProxyIID(const IID& iid);
bool IsConstructionBodyIID(const IID& iid);

// ---- selections and bodies -------------------------------------------------------------
// The answer is the proxy's own: S_PARTLY_FOUND (a stored set that lost some
// of its members, the others given) is passed on for the feature to warn.
HRESULT AskSelectionEntities(IUnknown* object, std::vector<int>& entities);   // IJTopoProxy op 34
inline bool IsPartlyFound(HRESULT hr) { return hr == S_PARTLY_FOUND; }
// The same with the null entries kept (*anyNull tells whether there were any).
HRESULT AskSelectionEntities(IUnknown* object, std::vector<int>& entities, bool* anyNull);
HRESULT AskOwnerBodies(IUnknown* object, int kind, std::vector<int>& bodies); // IJBodyOwner op 10
// The feature that owns a proxy's entities (IJTopoProxyResolver op 3; a
// reference the caller releases). E_FAIL with null when there is none.
HRESULT ProxyOwningFeature(IUnknown* proxy, IUnknown** feature);
// The feature that owns a feature (ReGetContainerObject, relation 2, under
// IJFeature; a reference the caller releases): S_OK, or S_FALSE with null
// when it has none.
HRESULT AskContainerFeature(IUnknown* feature, IUnknown** owner);
// IJPartBody: the readiness check (op 11) first, then the body (op 10).
HRESULT AskPartPartitionEntity(IUnknown* domain, int* entity);
HRESULT KeepOwnerBodies(IUnknown* object);                                    // IJBodyOwner op 9
// The first part a document lists (FsEnumDocumentParts, then the
// enumerator's Reset and Next; a reference the caller releases). E_FAIL
// with null when it lists none.
HRESULT FirstDocumentPart(IUnknown* document, IUnknown** part);
// The part object of a proxy factory (IJProxyFactory op 11; a reference the
// caller releases): S_FALSE with null when it gives none.
HRESULT AskProxyFactoryPart(IUnknown* factory, IUnknown** part);

// ---- tube definitions ---------------------------------------------------------------------
HRESULT AskTubeRebuild(IUnknown* tubeData, bool* rebuild);                    // IJTubeDataState op 3
// IJTubeData op 3: 0, 1 (problems in *problems) or a failure.
HRESULT AskTubeBodies(IUnknown* tubeData, IUnknown* feature, int mode, int* outer, int* inner, HostSweepPlane* plane,
                      int* path, int* problems);
// IJTubeData op 4: the treatment record of one end with the centreline, the
// outer diameter, the wall and the solid flag (0, 1 or a failure).
// ReleaseTubeRecords hands a list back (op 4 without a record).
HRESULT AskTubeEndTreatment(IUnknown* tubeData, int end, void* record, int recordSize, HostRecordList* centreline,
                            double* diameter, double* wall, bool* solid);
void ReleaseTubeRecords(IUnknown* tubeData, HostRecordList* list);
HRESULT AskTubeModeFlag(IUnknown* tubeData, int* mode);                        // IJTubeData op 5
// IJTubeData op 6: the four parallel lists of a wire's segments.
HRESULT AskWireBodies(IUnknown* tubeData, IUnknown* feature, std::vector<int>& profiles,
                      std::vector<HostWirePlaneRecord>& planes, std::vector<int>& paths, HostRecordList* segmentData,
                      int* problems);

// ---- planes and profiles -----------------------------------------------------------------
HRESULT ReadRefPlane(IUnknown* object, HostPlaneRecord* plane);               // IJRefPlane op 4
HRESULT ReadProfilePlane(IUnknown* profile, HostPlaneRecord* plane);          // IJPlane op 5 (record freed)
HRESULT AskProfileGeometry(IUnknown* profile, HostProfileGeometry** geometry);  // IJProfileObject op 5
void FreeProfileGeometry(HostProfileGeometry* geometry);                      // GcFreeObject
bool ProfileKeptOutOfNesting(IUnknown* profile);                              // IJProfileObject op 8 gives 1
HRESULT CurveChainPlaneNormal(const void* geometry, tagGUnitVector* normal);  // GcCurveChainPlaneNormal

// ---- output --------------------------------------------------------------------------------
// IJAssocOutput op 5: the output is queried for IJAssocOutput first, so a
// null or foreign object is a failure (E_POINTER, E_NOINTERFACE), never a
// call through the wrong table.
HRESULT RecordOutput(IUnknown* output, IUnknown* object, const IID& iid);

// ---- drafts and dimensions ---------------------------------------------------------------
HRESULT AskOwningFeature(IUnknown* proxy, IUnknown** feature);                // IJTopoProxy op 5
HRESULT AskProxyNamingContext(IUnknown* proxy, IUnknown** context);           // IJTopoProxy op 22
// FsAskProfilePlaneEx: the profile's start point and start tangent.
HRESULT AskProfileStart(const HostProfileGeometry* geometry, tagGPosition* start, tagGUnitVector* tangent);
HRESULT WriteArc(IUnknown* object, const HostArcRecord& arc);                 // IJArc op 6
HRESULT WriteLine(IUnknown* object, const HostLineRecord& line);              // IJLine op 6
HRESULT WritePlane(IUnknown* object, const HostPlaneRecord& plane);           // IJPlane op 6
HRESULT TellFeatureErrorStatus(IUnknown* feature, int featureError, int flags);  // IJFeatureErrorStatus op 6
HRESULT TellFeatureErrorEntities(IUnknown* feature, const FeatureErrorEntities* entities);  // op 12 (null clears)

// ---- loft geometry: the elements and points of a profile ----
HRESULT ProfileCurveCount(IJProfile* profile, int* count);                    // IJProfile GetCurveCount
// IJProfile GetCurves: exactly count records, else E_FAIL.
HRESULT ProfileCurves(IJProfile* profile, int count, std::vector<HostCurveRecord>& curves);
HRESULT ProfileKeys(IJProfile* profile, int count, std::vector<int>& keys);    // IJProfile GetKeys
HRESULT ProfilePointCount(IJProfile* profile, int* count);                    // IJProfile GetPointCount
// IJProfile GetPointKeys and GetPoints of the profile's first point.
HRESULT ProfileFirstPoint(IJProfile* profile, int* key, tagGPosition* point);
// ---- blends: the feature of a naming id, points of a point proxy ---------------------------
// The feature object of a naming id: ReGetOwningDocument of the domain, then
// IJDocumentManager::ObjectFromId (a reference is added to *feature).
HRESULT FeatureOfNamingId(IUnknown* domain, int featureId, IUnknown** feature);
// The first object of a point proxy (IJPointProxy Reset, Next) as a point
// (IJProxyGeometry::GetGeometry gives a point first); E_FAIL otherwise.
HRESULT AskFirstProxyPoint(IUnknown* proxy, tagGPosition* point);
// IJPoint::GetPosition of a point object (queried for IJPoint).
HRESULT ReadPoint(IUnknown* object, tagGPosition* position);
// A geometry object behind a point proxy (IJPointProxy Reset, then Next one
// at a time; IJProxyGeometry::GetGeometry(.., 1, 0)), copied: a point or a
// curve object (a closed edge selected). With curve 0 the first object;
// otherwise the first curve object of that kernel curve (a proxy selecting
// several closed edges hands out one per edge). E_FAIL when there is no such
// object, or its geometry has more than one record or none.
HRESULT AskProxyGeometryObject(IUnknown* proxy, int curve, HostGeometryObject* object);

// ---- loft sections: topology proxies and their points ----------------------------------
// The topology proxy of an input: IJProxyHolder op 3 when the input answers
// it, else the input queried for IJTopoProxy; E_POINTER for a null answer.
HRESULT ReachTopoProxy(IUnknown* input, IJTopoProxy** proxy);
// The number of points of a point proxy: IJPointProxy Reset, then Next one
// at a time until a fetch gives none.
HRESULT CountProxyPoints(IUnknown* proxy, int* count);

// ---- loft vertex maps: objects, relations --------------------------------------------------
HRESULT CreateInstance(REFCLSID clsid, IUnknown** object);                    // JCoCreateInstance (IUnknown)
HRESULT MakePersistent(IUnknown* object, IUnknown* owner, REFCLSID clsid);    // HMakePersistent(mode 2)
HRESULT CreateVertexMapData(IUnknown* owner, IUnknown** data);               // FsCreateVertexMapData
HRESULT NotifyModify(IUnknown* object);                                      // ReNotifyModify
// ReCreateRelation with the signature "%>r%#<r%#<r%n" (one output, two
// reference lists, a pass-through int), then ReComputeRelation; the
// relation is released once computed.
HRESULT CreateAndComputeRelation(IUnknown* store, REFCLSID relationClass, const char* computeFunction,
                                 IUnknown* output, const IID& outputIid, const std::vector<ReRelationRef>& list1,
                                 const std::vector<ReRelationRef>& list2, int passThrough);
// IJLoftSweepData op 4: the point objects of a vertex map (references held
// by the caller, who releases them).
HRESULT AskLoftMapPoints(IUnknown* map, std::vector<IUnknown*>& points);

// ---- features of a domain -----------------------------------------------------------------
// The feature object of a naming id: the document manager that owns the
// domain (ReGetOwningDocument) resolves it (IJDocumentManager op 21, asked
// for IUnknown); a reference for the caller.
HRESULT FeatureOfId(IUnknown* domain, int featureId, IUnknown** feature);
// FuCollectRelatedObjects(f, any, iid, buffer, capacity, 0): the objects among
// the feature's relation inputs that answer iid, as that interface (held).
void CollectRelatedObjects(IUnknown* feature, const IID& iid, int capacity, std::vector<ComPtr<IUnknown>>& objects);
// FsEnumRelatedObjects(object, domain, IEnumUnknown, out, 0, 0): the features
// of the domain whose stored inputs hold the object (a new enumerator).
HRESULT EnumRelatedObjects(IUnknown* object, IUnknown* domain, IEnumUnknown** related);
// ReReleaseArgumentArray: the references of argument records from
// IJRelationArguments::GetArguments.
void ReleaseArgumentArray(int count, AssocArg* arguments);
// ---- helical features ----------------------------------------------------------------
// FsGetFeatureName(feature, name, 1): the feature's name (IJFeature op 7).
HRESULT FeatureName(IUnknown* feature, std::string* name);
// The file name of the document that owns the domain (ReGetOwningDocument,
// IJDocument::GetFileName); empty without a document or a name.
std::string OwningDocumentFileName(IUnknown* domain);

// ---- bodies read under a read-only bracket --------------------------------------------------
// IJBodyOwner op 10 for a caller that only reads the bodies, inside a
// ReadOnlyBracket opened on them: bodies of another partition are handed out
// as they are (AskOwnerBodies refuses them).
HRESULT AskOwnerBodiesToRead(IUnknown* object, int kind, std::vector<int>& bodies);

// ---- feature types of host objects ------------------------------------------------------------
// FuAskFeatureType(object, type): the feature type of any host object that
// answers IJFeature (0 and a failure otherwise).
HRESULT AskFeatureType(IUnknown* object, int* type);

}  // namespace pf
