// The host interfaces' calls.
#include "frame/PlatformHost.h"

#include <entlist/taglist.h>
#include <featsvc/featsvc.h>
#include <featsvc/fs_helpers.h>
#include <geomcore/geomcore.h>
#include <geomcore/gc_objects.h>
#include <relengine/relengine.h>
#include <coreutil/classfactory.h>
#include <featsvc/fs_topology.h>
#include <featutil/fu_related.h>

#include "frame/InputGuards.h"
#include "frame/PlatformDomains.h"
#include "frame/PlatformParts.h"
#include "frame/PlatformKernel.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace pf {

// ---- inputs and values ---------------------------------------------------------------

HRESULT AskFeatureVersion(IUnknown* feature, int* version) {
    // The pattern of most calls here: the ComPtr releases the queried interface on each return,
    // and a failed query's code goes back with the output untouched.
    ComPtr<IJFeatureVersion> fv;
    HRESULT hr = QueryAs(feature, &fv);
    return FAILED(hr) ? hr : fv->GetVersion(version);
}
HRESULT ReadValue(IUnknown* object, double* value) {
    ComPtr<IJValue> v;
    HRESULT hr = QueryAs(object, &v);
    return FAILED(hr) ? hr : v->GetValue(value);
}
HRESULT WriteValue(IUnknown* object, double value) {
    ComPtr<IJValue> v;
    HRESULT hr = QueryAs(object, &v);
    return FAILED(hr) ? hr : v->SetValue(value);
}
// Reads a value through the interface the reference names: the object is first queried for
// ref->iid, and ReadValue then asks that pointer for IJValue. An object that refuses ref->iid
// therefore fails here even if it has a value.
HRESULT ReadValueInput(JIDREF* ref, double* value) {
    if (!ref || !ref->object) return E_POINTER;
    ComPtr<IUnknown> own;
    HRESULT hr = ref->object->QueryInterface(ref->iid, own.AsOut());
    if (FAILED(hr)) return hr;
    // A query that reports success but gives no pointer would otherwise reach ReadValue as null.
    if (!own) return E_POINTER;
    return ReadValue(own.Get(), value);
}
HRESULT AskLoftRecordValue(JIDREF* ref, double* value) { return FsAskLoftRecordValue(ref, value); }
HRESULT ReadDirectedDistance(IUnknown* object, double* distance, tagGUnitVector* direction) {
    ComPtr<IJDirectedDistance> d;
    HRESULT hr = QueryAs(object, &d);
    return FAILED(hr) ? hr : d->GetDistance(distance, direction);
}
// Both kinds of failure return a failing code; *queryFailed tells them apart. It is true when the
// object is not a line at all and false when it is one but GetLine failed.
HRESULT ReadLine(IUnknown* object, tagGPosition* point, tagGUnitVector* direction, bool* queryFailed) {
    ComPtr<IJLine> line;
    HRESULT hr = QueryAs(object, &line);
    *queryFailed = FAILED(hr);
    return FAILED(hr) ? hr : line->GetLine(point, direction);
}
HRESULT ReadPoint(IUnknown* object, tagGPosition* position) {
    ComPtr<IJPoint> point;
    HRESULT hr = QueryAs(object, &point);
    return FAILED(hr) ? hr : point->GetPosition(position);
}
bool IsTopoProxyIID(const IID& iid) { return iid == IJTopoProxy::iid; }
bool IsConstructionBodyIID(const IID& iid) { return iid == IJConstructionBody::iid; }

// ---- selections and bodies -------------------------------------------------------------

HRESULT AskSelectionEntities(IUnknown* object, std::vector<int>& entities, bool* anyNull) {
    // If the query fails, entities and *anyNull keep the caller's old values.
    ComPtr<IJTopoProxy> p;
    HRESULT hr = QueryAs(object, &p);
    if (FAILED(hr)) return hr;
    TAG_LIST list;
    hr = p->GetEntities(&list, nullptr, 0);
    entities = TagsOf(list);
    // A vector shorter than the list means that entries were dropped: 3 in the list and 2 in the
    // vector set *anyNull. The comparison comes before RefuseForeignEntities receives the vector,
    // so it reflects the list alone.
    if (anyNull) *anyNull = static_cast<int>(entities.size()) != list.Count();
    return RefuseForeignEntities(entities, hr, "AskSelectionEntities");
}
// The same steps as the overload above without the null report; a change to one usually belongs in
// the other.
HRESULT AskSelectionEntities(IUnknown* object, std::vector<int>& entities) {
    ComPtr<IJTopoProxy> p;
    HRESULT hr = QueryAs(object, &p);
    if (FAILED(hr)) return hr;
    TAG_LIST list;
    hr = p->GetEntities(&list, nullptr, 0);
    entities = TagsOf(list);
    // The code of GetEntities is handed on instead of being tested first, so entities is filled
    // from the list even when that call failed.
    return RefuseForeignEntities(entities, hr, "AskSelectionEntities");
}
HRESULT ProxyOwningFeature(IUnknown* proxy, IUnknown** feature) {
    if (!feature) return E_POINTER;
    *feature = nullptr;
    ComPtr<IJTopoProxyResolver> resolver;
    HRESULT hr = QueryAs(proxy, &resolver);
    if (FAILED(hr)) return hr;
    hr = resolver->GetCurrentObject(0, feature);
    // Success without a feature becomes E_FAIL, so a caller that sees success can use *feature
    // without a null test.
    if (SUCCEEDED(hr) && !*feature) hr = E_FAIL;
    return hr;
}
HRESULT AskContainerFeature(IUnknown* feature, IUnknown** owner) {
    if (!owner) return E_POINTER;
    *owner = nullptr;
    // The pointer comes back as void* for IJFeature::iid, so it has to be cast to IJFeature before
    // it converts to IUnknown.
    void* p = nullptr;
    const HRESULT hr = ReGetContainerObject(feature, ReContainerOwningFeature, IJFeature::iid, &p);
    // Three outcomes: S_OK with an owner, S_FALSE for another success code, or the failure itself.
    // *owner stays null in the last two, so SUCCEEDED alone does not prove that there is an owner.
    if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
    *owner = static_cast<IJFeature*>(p);
    return S_OK;
}
HRESULT AskOwnerBodies(IUnknown* object, int kind, std::vector<int>& bodies) {
    ComPtr<IJBodyOwner> o;
    HRESULT hr = QueryAs(object, &o);
    if (FAILED(hr)) return hr;
    TAG_LIST list;
    hr = o->GetBodies(kind, &list);
    bodies = TagsOf(list);
    return RefuseForeignEntities(bodies, hr, "AskOwnerBodies");
}
// Differs from AskOwnerBodies in leaving out RefuseForeignEntities: the bodies come back as
// listed, with the code of GetBodies itself.
HRESULT AskOwnerBodiesToRead(IUnknown* object, int kind, std::vector<int>& bodies) {
    ComPtr<IJBodyOwner> o;
    HRESULT hr = QueryAs(object, &o);
    if (FAILED(hr)) return hr;
    TAG_LIST list;
    hr = o->GetBodies(kind, &list);
    bodies = TagsOf(list);
    return hr;
}
HRESULT KeepOwnerBodies(IUnknown* object) {
    ComPtr<IJBodyOwner> o;
    HRESULT hr = QueryAs(object, &o);
    if (FAILED(hr)) return hr;
    return o->KeepBodies();
}
HRESULT FirstDocumentPart(IUnknown* document, IUnknown** part) {
    *part = nullptr;
    IEnumUnknown* parts = nullptr;
    HRESULT hr = FsEnumDocumentParts(document, &parts);
    if (FAILED(hr)) return hr;
    ComPtr<IEnumUnknown> held;
    // Attach takes over the reference without adding one, so the enumerator is released on each
    // return below.
    held.Attach(parts);
    // Next continues from the enumerator's current position, so it is reset to make the item
    // fetched the first one.
    if (FAILED(hr = held->Reset())) return hr;
    ULONG fetched = 0;
    IUnknown* first = nullptr;
    hr = held->Next(1, &first, &fetched);
    // Next answers S_FALSE when it has fewer items than asked for, which is a success code; hence
    // the test against S_OK. A document without parts ends here with E_FAIL.
    if (hr != S_OK || fetched != 1 || !first) {
        // A pointer delivered along with a bad code or count still holds a reference, which is
        // dropped before failing.
        if (first) first->Release();
        return E_FAIL;
    }
    *part = first;
    return S_OK;
}
HRESULT AskProxyFactoryPart(IUnknown* factory, IUnknown** part) {
    *part = nullptr;
    ComPtr<IJProxyFactory> f;
    HRESULT hr = QueryAs(factory, &f);
    if (FAILED(hr)) return hr;
    hr = f->GetPart(part);
    // A factory that does not implement the call and one that answers without a part are both
    // reported as S_FALSE with *part null. Other failures pass through, so callers can tell having
    // no part from an error.
    if (hr == E_NOTIMPL || (SUCCEEDED(hr) && !*part)) {
        if (*part) (*part)->Release();
        *part = nullptr;
        return S_FALSE;
    }
    return hr;
}
// The answer leans towards rebuilding: *rebuild starts true, and it turns false only when
// GetRebuild succeeds and gives 0. A caller that ignores the returned code therefore still
// rebuilds after a failure.
HRESULT AskTubeRebuild(IUnknown* tubeData, bool* rebuild) {
    *rebuild = true;
    ComPtr<IJTubeDataState> state;
    HRESULT hr = QueryAs(tubeData, &state);
    if (FAILED(hr)) return hr;
    int flag = 1;
    hr = state->GetRebuild(&flag);
    if (SUCCEEDED(hr)) *rebuild = flag != 0;
    return hr;
}
// The four int outputs are zeroed before the query, so an object without tube data leaves no stale
// entities behind. The plane is not cleared, so it should be read only after success.
HRESULT AskTubeBodies(IUnknown* tubeData, IUnknown* feature, int mode, int* outer, int* inner, HostSweepPlane* plane,
                      int* path, int* problems) {
    *outer = *inner = *path = *problems = 0;
    ComPtr<IJTubeData> data;
    HRESULT hr = QueryAs(tubeData, &data);
    if (FAILED(hr)) return hr;
    return data->GetTubeBodies(feature, mode, outer, inner, plane, path, nullptr, problems);
}
HRESULT AskTubeEndTreatment(IUnknown* tubeData, int end, void* record, int recordSize, HostRecordList* centreline,
                            double* diameter, double* wall, bool* solid) {
    *diameter = *wall = 0;
    *solid = false;
    ComPtr<IJTubeData> data;
    HRESULT hr = QueryAs(tubeData, &data);
    if (FAILED(hr)) return hr;
    // The interface writes an int, so a local takes it and is turned into the caller's bool.
    // Starting at 0, it leaves *solid false if the call writes nothing.
    int flag = 0;
    hr = data->GetEndTreatment(end, record, recordSize, centreline, diameter, wall, &flag);
    *solid = flag != 0;
    return hr;
}
// Hands a record list back through GetEndTreatment, the call that takes such a list in
// AskTubeEndTreatment, this time with no record, size 0 and null for the other outputs. The list
// is the one pointer passed. Nothing is reported if the query or the call fails.
void ReleaseTubeRecords(IUnknown* tubeData, HostRecordList* list) {
    // A null list, or one without items, has nothing to give back and makes no call.
    if (!list || !list->items) return;
    ComPtr<IJTubeData> data;
    if (SUCCEEDED(QueryAs(tubeData, &data)))
        data->GetEndTreatment(0, nullptr, 0, list, nullptr, nullptr, nullptr);
}
HRESULT AskTubeModeFlag(IUnknown* tubeData, int* mode) {
    *mode = 0;
    ComPtr<IJTubeData> data;
    HRESULT hr = QueryAs(tubeData, &data);
    if (FAILED(hr)) return hr;
    return data->GetModeFlag(mode);
}
// Profiles, planes and paths are cleared before the query, so a failure there leaves them empty
// rather than holding an earlier result. The segment data goes straight to the interface and is
// neither cleared nor freed here.
HRESULT AskWireBodies(IUnknown* tubeData, IUnknown* feature, std::vector<int>& profiles,
                      std::vector<HostWirePlaneRecord>& planes, std::vector<int>& paths, HostRecordList* segmentData,
                      int* problems) {
    profiles.clear();
    planes.clear();
    paths.clear();
    *problems = 0;
    ComPtr<IJTubeData> data;
    HRESULT hr = QueryAs(tubeData, &data);
    if (FAILED(hr)) return hr;
    TAG_LIST profileList, pathList;
    int planeCount = 0;
    HostWirePlaneRecord* block = nullptr;
    hr = data->GetWireBodies(feature, &profileList, &planeCount, &block, &pathList, segmentData, problems);
    profiles = TagsOf(profileList);
    paths = TagsOf(pathList);
    // The count is clamped before the pointer arithmetic: with a block and a count of -1 the range
    // is empty, not reversed.
    if (block) planes.assign(block, block + std::max(planeCount, 0));
    // The planes are already copied, so the block can go. This runs whatever hr is, and free
    // accepts the null left when no block was handed out.
    std::free(block);
    return hr;
}
HRESULT AskPartPartitionEntity(IUnknown* domain, int* entity) {
    *entity = 0;
    ComPtr<IJPartBody> pb;
    HRESULT hr = QueryAs(domain, &pb);
    if (FAILED(hr)) return hr;
    // The body is asked for only once CheckReady succeeds; otherwise its failure is returned and
    // *entity stays 0.
    hr = pb->CheckReady();
    if (SUCCEEDED(hr)) hr = pb->GetBody(entity);
    return hr;
}

// ---- planes and profiles -----------------------------------------------------------------

HRESULT ReadRefPlane(IUnknown* object, HostPlaneRecord* plane) {
    ComPtr<IJRefPlane> r;
    HRESULT hr = QueryAs(object, &r);
    return FAILED(hr) ? hr : r->GetPlane(plane, nullptr);
}
HRESULT ReadProfilePlane(IUnknown* profile, HostPlaneRecord* plane) {
    ComPtr<IJPlane> p;
    HRESULT hr = QueryAs(profile, &p);
    if (FAILED(hr)) return hr;
    // GetPlane hands out an allocated record, which is copied by value and then freed here. *plane
    // is written only on success, so on failure the caller's record is unchanged.
    HostPlaneRecord* rec = nullptr;
    hr = p->GetPlane(&rec);
    if (SUCCEEDED(hr) && !rec) hr = E_FAIL;
    if (SUCCEEDED(hr)) *plane = *rec;
    std::free(rec);
    return hr;
}
HRESULT AskProfileGeometry(IUnknown* profile, HostProfileGeometry** geometry) {
    *geometry = nullptr;
    ComPtr<IJProfileObject> p;
    HRESULT hr = QueryAs(profile, &p);
    return FAILED(hr) ? hr : p->GetGeometry(geometry);
}
void FreeProfileGeometry(HostProfileGeometry* geometry) { GcFreeObject(geometry); }
// Failure counts as not excluded: a profile that cannot be queried or gives no answer takes part
// in nesting. The value has to be exactly 1, so 2 also gives false.
bool ProfileKeptOutOfNesting(IUnknown* profile) {
    ComPtr<IJProfileObject> p;
    if (FAILED(QueryAs(profile, &p))) return false;
    std::uint8_t exclude = 0;
    return SUCCEEDED(p->GetNestingExclusion(&exclude)) && exclude == 1;
}
HRESULT CurveChainPlaneNormal(const void* geometry, tagGUnitVector* normal) {
    // Any status other than GC_STATUS_OK becomes E_FAIL, so callers cannot learn why no normal was
    // found.
    if (!geometry || !normal) return E_POINTER;
    // Computed from the curves: the stored plane gives only the sense arcs turn in.
    return GcCurveChainPlaneNormal(geometry, normal, nullptr) == GC_STATUS_OK ? S_OK : E_FAIL;
}

// ---- output --------------------------------------------------------------------------------

HRESULT RecordOutput(IUnknown* output, IUnknown* object, const IID& iid) {
    ComPtr<IJAssocOutput> o;
    HRESULT hr = QueryAs(output, &o);
    return FAILED(hr) ? hr : o->RecordOutput(object, &iid);
}


// Passes on what GetOwningFeature gives, without clearing *feature first or testing it afterwards.
// Callers do both, as GetObjectDomain does with its empty ComPtr and its null test.
HRESULT AskOwningFeature(IUnknown* proxy, IUnknown** feature) {
    ComPtr<IJTopoProxy> p;
    HRESULT hr = QueryAs(proxy, p.ReleaseAndGetAddressOf());
    return FAILED(hr) ? hr : p->GetOwningFeature(feature);
}

HRESULT AskProxyNamingContext(IUnknown* proxy, IUnknown** context) {
    if (!context) return E_POINTER;
    *context = nullptr;
    ComPtr<IJTopoProxy> p;
    HRESULT hr = QueryAs(proxy, p.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    hr = p->GetNamingContext(context);
    // Success without a context is turned into E_FAIL, so S_OK comes with a pointer.
    return FAILED(hr) ? hr : (*context ? S_OK : E_FAIL);
}

// Goes from the object to its owning feature and from there to the domain. The sketch test has to
// come before GetFeatureDomain, which would otherwise be asked for the domain of the sketch
// itself.
HRESULT GetObjectDomain(IUnknown* object, IUnknown** domain) {
    if (!domain) return E_POINTER;
    *domain = nullptr;
    ComPtr<IUnknown> owner;
    HRESULT hr = AskOwningFeature(object, owner.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    if (!owner) return E_FAIL;
    // A sketch is the domain of its own elements.
    ComPtr<IJProfile> sketch;
    // The query serves purely as a type test. The owner's ComPtr releases its reference on return,
    // so the pointer handed out needs an AddRef of its own.
    if (SUCCEEDED(QueryAs(owner.Get(), sketch.ReleaseAndGetAddressOf()))) {
        *domain = owner.Get();
        (*domain)->AddRef();
        return S_OK;
    }
    return GetFeatureDomain(owner.Get(), domain);
}

// Both outputs are optional, so a caller can pass null for the one it does not need. Neither is
// written when the frame cannot be computed.
HRESULT AskProfileStart(const HostProfileGeometry* geometry, tagGPosition* start, tagGUnitVector* tangent) {
    FsProfileFrame frame{};
    HRESULT hr = FsAskProfilePlaneEx(geometry, &frame, nullptr, 0);
    if (FAILED(hr)) return hr;
    if (start) *start = frame.start;
    if (tangent) *tangent = frame.tangent;
    return S_OK;
}

HRESULT WriteArc(IUnknown* object, const HostArcRecord& arc) {
    ComPtr<IJArc> a;
    HRESULT hr = QueryAs(object, a.ReleaseAndGetAddressOf());
    return FAILED(hr) ? hr : a->SetArc(&arc);
}

HRESULT WriteLine(IUnknown* object, const HostLineRecord& line) {
    ComPtr<IJLine> l;
    HRESULT hr = QueryAs(object, l.ReleaseAndGetAddressOf());
    return FAILED(hr) ? hr : l->SetLine(&line);
}

HRESULT WritePlane(IUnknown* object, const HostPlaneRecord& plane) {
    ComPtr<IJPlane> p;
    HRESULT hr = QueryAs(object, p.ReleaseAndGetAddressOf());
    return FAILED(hr) ? hr : p->SetPlane(&plane);
}

HRESULT TellFeatureErrorStatus(IUnknown* feature, int featureError, int flags) {
    ComPtr<IJFeatureErrorStatus> s;
    HRESULT hr = QueryAs(feature, s.ReleaseAndGetAddressOf());
    return FAILED(hr) ? hr : s->SetErrorStatus(featureError, flags);
}
// Goes through the same interface as TellFeatureErrorStatus but is a separate call: setting the
// entities here does not set a status.
HRESULT TellFeatureErrorEntities(IUnknown* feature, const FeatureErrorEntities* entities) {
    ComPtr<IJFeatureErrorStatus> s;
    HRESULT hr = QueryAs(feature, s.ReleaseAndGetAddressOf());
    return FAILED(hr) ? hr : s->SetErrorEntities(entities);
}

// ---- loft geometry: the elements and points of a profile ----
HRESULT ProfileCurveCount(IJProfile* profile, int* count) {
    if (!profile) return E_POINTER;
    return profile->GetCurveCount(count);
}
// The count is meant to come from ProfileCurveCount, and the match must be exact: asking for 4 and
// getting 3 gives E_FAIL. The vector is still sized to count then, so its contents should not be
// used after a failure.
HRESULT ProfileCurves(IJProfile* profile, int count, std::vector<HostCurveRecord>& curves) {
    if (!profile) return E_POINTER;
    curves.assign(static_cast<size_t>(count > 0 ? count : 0), HostCurveRecord{});
    int got = 0;
    const HRESULT hr = profile->GetCurves(count, curves.data(), &got);
    if (FAILED(hr)) return hr;
    return got == count ? S_OK : E_FAIL;
}
// More lenient than ProfileCurves: a short answer is accepted and the vector cut to it.
HRESULT ProfileKeys(IJProfile* profile, int count, std::vector<int>& keys) {
    if (!profile) return E_POINTER;
    keys.assign(static_cast<size_t>(count > 0 ? count : 0), 0);
    int got = 0;
    const HRESULT hr = profile->GetKeys(count, keys.data(), &got);
    // With a count of 5, got 3 keeps 3 keys, while got 7 lies outside the range and leaves none,
    // still with a success code. After a failed call the vector keeps its count entries.
    if (SUCCEEDED(hr)) keys.resize(static_cast<size_t>(got >= 0 && got <= count ? got : 0));
    return hr;
}
HRESULT ProfilePointCount(IJProfile* profile, int* count) {
    if (!profile) return E_POINTER;
    return profile->GetPointCount(count);
}
// Key and position come from two requests for one item each, so pairing them relies on both calls
// listing points in the same order. Unless the second reports exactly one point, the result is
// E_FAIL.
HRESULT ProfileFirstPoint(IJProfile* profile, int* key, tagGPosition* point) {
    if (!profile) return E_POINTER;
    int got = 0;
    HRESULT hr = profile->GetPointKeys(1, key, &got);
    if (FAILED(hr)) return hr;
    hr = profile->GetPoints(1, point, &got);
    if (FAILED(hr)) return hr;
    return got == 1 ? S_OK : E_FAIL;
}
// ---- blends: the feature of a naming id, points of a point proxy ---------------------------

HRESULT FeatureOfNamingId(IUnknown* domain, int featureId, IUnknown** feature) {
    *feature = nullptr;
    IJDocumentManager* doc = nullptr;
    HRESULT hr = ReGetOwningDocument(domain, &doc);
    if (FAILED(hr) || !doc) return FAILED(hr) ? hr : E_POINTER;
    IUnknown* f = nullptr;
    hr = doc->ObjectFromId(featureId, &IID_IUnknown, reinterpret_cast<void**>(&f));
    // Released before the result is tested, so no return below has to remember it.
    doc->Release();
    if (FAILED(hr)) return hr;
    if (!f) return E_POINTER;
    *feature = f;
    return S_OK;
}

HRESULT AskFirstProxyPoint(IUnknown* proxy, tagGPosition* point) {
    ComPtr<IJPointProxy> points;
    HRESULT hr = QueryAs(proxy, points.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    // The enumerator may have been moved by an earlier walk; without the reset, Next could give a
    // later point.
    points->Reset();
    IUnknown* first = nullptr;
    ULONG got = 0;
    if (points->Next(1, &first, &got) != S_OK || got != 1 || !first) return E_FAIL;
    ComPtr<IUnknown> holder;
    holder.Attach(first);
    ComPtr<IJProxyGeometry> g;
    if (FAILED(QueryAs(holder.Get(), g.ReleaseAndGetAddressOf()))) return E_FAIL;
    int n = 0;
    HostGeometryObject* objects = nullptr;
    hr = E_FAIL;
    // The type is tested before position is read, since the same record also carries curves. A
    // first object of another type leaves E_FAIL and *point unwritten.
    if (SUCCEEDED(g->GetGeometry(&n, &objects, 1, 0)) && n > 0 && objects && objects[0].type == HostGeometryPoint) {
        *point = tagGPosition{objects[0].position[0], objects[0].position[1], objects[0].position[2]};
        hr = S_OK;
    }
    GcFreePointObject(objects);
    return hr;
}

// Walks the proxy's items until one matches. With curve 12 and items point, curve 7, curve 12, the
// third is returned; with curve 0 the first item is taken whatever its type.
HRESULT AskProxyGeometryObject(IUnknown* proxy, int curve, HostGeometryObject* object) {
    ComPtr<IJPointProxy> points;
    HRESULT hr = QueryAs(proxy, points.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    points->Reset();
    // Leaves only by return: a match gives S_OK, and running out of items gives E_FAIL through the
    // count test.
    for (;;) {
        IUnknown* next = nullptr;
        ULONG got = 0;
        hr = points->Next(1, &next, &got);
        ComPtr<IUnknown> holder;
        // Attached before the tests, so a pointer that arrives with a failing code is released as
        // well.
        holder.Attach(next);
        if (FAILED(hr) || got != 1 || !next) return E_FAIL;
        ComPtr<IJProxyGeometry> g;
        if (FAILED(QueryAs(holder.Get(), g.ReleaseAndGetAddressOf()))) return E_FAIL;
        int n = 0;
        HostGeometryObject* objects = nullptr;
        // An item has to yield exactly one object. One that yields none or several ends the whole
        // search with E_FAIL instead of being skipped.
        const bool one = SUCCEEDED(g->GetGeometry(&n, &objects, 1, 0)) && n == 1 && objects;
        HostGeometryObject found{};
        // Copied by value because the array is freed on the next line, before the match is
        // decided.
        if (one) found = objects[0];
        GcFreePointObject(objects);
        if (!one) return E_FAIL;
        HostGeometryCurveObject c{};
        // Views the general record as a curve record by copying bytes, which avoids reading it
        // through a pointer of the wrong type. The curve record must not be larger than the
        // general one. The field c.curve means something only when the type says curve, so the
        // condition below tests the type first.
        std::memcpy(&c, &found, sizeof c);
        if (curve == 0 || (found.type == HostGeometryCurve && c.curve == curve)) {
            *object = found;
            return S_OK;
        }
    }
}

// ---- loft sections: topology proxies and their points ----------------------------------

HRESULT ReachTopoProxy(IUnknown* input, IJTopoProxy** proxy) {
    *proxy = nullptr;
    if (!input) return E_POINTER;
    ComPtr<IJProxyHolder> holder;
    // An input that holds a proxy gives the held one; any other input is asked for the interface
    // itself. Once the input proves to be a holder there is no fallback: a failing or empty
    // GetProxy ends the call.
    if (SUCCEEDED(QueryAs(input, holder.ReleaseAndGetAddressOf()))) {
        IJTopoProxy* p = nullptr;
        HRESULT hr = holder->GetProxy(&p);
        if (FAILED(hr)) return hr;
        if (!p) return E_POINTER;
        *proxy = p;
        return S_OK;
    }
    return QueryAs(input, proxy);
}

// Counts by stepping through the items one at a time and releasing each. For 3 points, three calls
// count and the fourth stops the loop. A failure of Next also stops it, so S_OK can come with a
// partial count.
HRESULT CountProxyPoints(IUnknown* proxy, int* count) {
    *count = 0;
    ComPtr<IJPointProxy> points;
    HRESULT hr = QueryAs(proxy, points.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    points->Reset();
    for (;;) {
        IUnknown* object = nullptr;
        ULONG got = 0;
        if (points->Next(1, &object, &got) != S_OK || got != 1 || !object) {
            if (object) object->Release();
            break;
        }
        object->Release();
        ++*count;
    }
    return S_OK;
}

// ---- loft vertex maps: objects, relations --------------------------------------------------

HRESULT CreateInstance(REFCLSID clsid, IUnknown** object) {
    return JCoCreateInstance(clsid, nullptr, 1, IID_IUnknown, reinterpret_cast<void**>(object));
}
HRESULT MakePersistent(IUnknown* object, IUnknown* owner, REFCLSID clsid) {
    return HMakePersistent(object, owner, clsid, 2);
}
HRESULT CreateVertexMapData(IUnknown* owner, IUnknown** data) { return FsCreateVertexMapData(owner, data); }
HRESULT NotifyModify(IUnknown* object) { return ReNotifyModify(object); }
// Creates the relation for one output and computes it at once. Each list travels as a count
// followed by its array, in the order list1, list2, and the arguments have to stay in step with
// the format string.
HRESULT CreateAndComputeRelation(IUnknown* store, REFCLSID relationClass, const char* computeFunction,
                                 IUnknown* output, const IID& outputIid, const std::vector<ReRelationRef>& list1,
                                 const std::vector<ReRelationRef>& list2, int passThrough) {
    IJRelation* relation = nullptr;
    HRESULT hr = ReCreateRelation(store, relationClass, computeFunction, "%>r%#<r%#<r%n", &relation, output,
                                  &outputIid, static_cast<int>(list1.size()), list1.data(),
                                  static_cast<int>(list2.size()), list2.data(), passThrough);
    if (FAILED(hr)) return hr;
    if (!relation) return E_FAIL;
    hr = ReComputeRelation(relation);
    // The local reference is dropped whether or not the computation succeeded, and the
    // computation's code is what the caller gets.
    relation->Release();
    return hr;
}
HRESULT AskLoftMapPoints(IUnknown* map, std::vector<IUnknown*>& points) {
    points.clear();
    ComPtr<IJLoftSweepData> data;
    HRESULT hr = QueryAs(map, &data);
    if (FAILED(hr)) return hr;
    int count = 0;
    // First of two passes: a capacity of 0 with no buffer asks for the count, and the second pass
    // fills a vector of that size.
    hr = data->GetMapPoints(0, nullptr, &count);
    // A map without points is not an error: the success code is returned with points empty.
    if (FAILED(hr) || count <= 0) return hr;
    points.assign(static_cast<size_t>(count), nullptr);
    int got = 0;
    hr = data->GetMapPoints(count, points.data(), &got);
    if (FAILED(hr)) {
        // A failed second pass may have filled some slots. The slots started null, so the ones
        // that are set hold references to release.
        for (IUnknown* p : points)
            if (p) p->Release();
        points.clear();
        return hr;
    }
    // On success the raw pointers keep their references, which the caller has to release. With a
    // count of 4, got 3 shortens the vector to 3, and a larger got is capped at 4.
    points.resize(static_cast<size_t>(got < count ? got : count));
    return hr;
}

// ---- features of a domain -----------------------------------------------------------------
void CollectRelatedObjects(IUnknown* feature, const IID& iid, int capacity, std::vector<ComPtr<IUnknown>>& objects) {
    objects.clear();
    if (capacity <= 0) return;
    std::vector<IUnknown*> buffer(static_cast<std::size_t>(capacity), nullptr);
    const int n = FuCollectRelatedObjects(feature, 0, &iid, buffer.data(), capacity, 0);
    // Bounded by both numbers, so a returned total above the capacity cannot read past the buffer:
    // capacity 4 and n 6 take 4 objects. Nothing tells the caller that the rest were left out.
    for (int i = 0; i < n && i < capacity; ++i) {
        ComPtr<IUnknown> held;
        // Takes over the reference in the buffer without adding one; the vector's ComPtr releases
        // it later.
        held.Attach(buffer[static_cast<std::size_t>(i)]);
        objects.push_back(std::move(held));
    }
}

HRESULT EnumRelatedObjects(IUnknown* object, IUnknown* domain, IEnumUnknown** related) {
    return FsEnumRelatedObjects(object, domain, &IEnumUnknown::iid, related, 0, 0);
}

void ReleaseArgumentArray(int count, AssocArg* arguments) { ReReleaseArgumentArray(count, arguments); }

// Checks the domain for null before asking for its document, which FeatureOfNamingId leaves to its
// caller.
HRESULT FeatureOfId(IUnknown* domain, int featureId, IUnknown** feature) {
    *feature = nullptr;
    if (!domain) return E_POINTER;
    IJDocumentManager* manager = nullptr;
    HRESULT hr = ReGetOwningDocument(domain, &manager);
    if (FAILED(hr) || !manager) return FAILED(hr) ? hr : E_FAIL;
    void* p = nullptr;
    hr = manager->ObjectFromId(featureId, &IID_IUnknown, &p);
    manager->Release();
    if (FAILED(hr)) return hr;
    if (!p) return E_FAIL;
    *feature = static_cast<IUnknown*>(p);
    return S_OK;
}

// ---- helical features ----------------------------------------------------------------
HRESULT FeatureName(IUnknown* feature, std::string* name) {
    if (!name) return E_POINTER;
    name->clear();
    // A null feature skips the query and ends in E_NOINTERFACE, like an object that is not a
    // feature.
    ComPtr<IJFeature> f = feature ? ComQuery<IJFeature>(feature) : ComPtr<IJFeature>();
    if (!f) return E_NOINTERFACE;
    const char* text = nullptr;
    const HRESULT hr = f->GetName(&text);
    // The text is copied, so the caller does not depend on the feature's own buffer. Success
    // without a text leaves the name empty and still returns the success code.
    if (SUCCEEDED(hr) && text) *name = text;
    return hr;
}

// An empty string stands for each kind of failure: no domain, no document or no file name. Callers
// cannot tell these apart.
std::string OwningDocumentFileName(IUnknown* domain) {
    IJDocumentManager* manager = nullptr;
    if (!domain || FAILED(ReGetOwningDocument(domain, &manager)) || !manager) return {};
    ComPtr<IJDocument> document = ComQuery<IJDocument>(manager);
    // The document was queried first and holds its own reference, so the manager can be released
    // before the result is tested.
    manager->Release();
    const char* text = nullptr;
    if (!document || FAILED(document->GetFileName(&text)) || !text) return {};
    // The returned string is built before the document's ComPtr is destroyed, so the text is
    // copied while the document is still held.
    return text;
}

HRESULT AskFeatureType(IUnknown* object, int* type) { return FuAskFeatureType(object, type); }

}  // namespace pf
