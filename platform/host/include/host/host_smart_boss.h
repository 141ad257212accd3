// Host stand-ins of a smart boss: the data object holding its parameters,
// the 2-D element showing them in the sketch, and the sketch itself, a
// profile of one point (the boss location) on its plane.
#pragma once

#include <host/host.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace tbhost {

// The boss's parameters (IJSmartBossData), as a host's property relay sets
// them; the fields are open to the test.
class HostSmartBossData final : public ComObject<HostSmartBossData, IJSmartBossData> {
public:
    // The diameter is the one parameter that starts non-zero. The hole, rib, draft and round
    // values start at 0, and so do their status words.
    double bossDiameter = 8.0;
    int holeStatus = 0;
    double holeDiameter = 0.0;
    double holeDepth = 0.0;
    int ribStatus = 0;
    double ribThickness = 0.0;
    int ribCount = 0;
    double ribOffset = 0.0;
    double ribGrade = 0.0;
    double ribShoulder = 0.0;
    double ribTaperAngle = 0.0;
    int draftStatus = 0;
    double draftAngle = 0.0;
    int roundStatus = 0;
    double roundRadius = 0.0;
    // Counts calls through the setters, including one that stores the value already there:
    // SetHoleStatus(1) twice leaves 2. Writing a field directly does not count, so a test can
    // prepare values without disturbing the number.
    int setterCalls = 0;

    // The setters check no range and don't look at one another: a hole diameter is stored even
    // while holeStatus is 0. Each one goes through Set, which does the counting.
    HRESULT SetBossDiameter(double v) override { return Set(bossDiameter, v); }
    HRESULT SetHoleStatus(int v) override { return Set(holeStatus, v); }
    HRESULT SetHoleDiameter(double v) override { return Set(holeDiameter, v); }
    HRESULT SetHoleDepth(double v) override { return Set(holeDepth, v); }
    HRESULT SetRibStatus(int v) override { return Set(ribStatus, v); }
    HRESULT SetRibThickness(double v) override { return Set(ribThickness, v); }
    HRESULT SetRibCount(int v) override { return Set(ribCount, v); }
    HRESULT SetRibOffset(double v) override { return Set(ribOffset, v); }
    HRESULT SetRibGrade(double v) override { return Set(ribGrade, v); }
    HRESULT SetRibShoulder(double v) override { return Set(ribShoulder, v); }
    HRESULT SetRibTaperAngle(double v) override { return Set(ribTaperAngle, v); }
    HRESULT SetDraftStatus(int v) override { return Set(draftStatus, v); }
    HRESULT SetDraftAngle(double v) override { return Set(draftAngle, v); }
    HRESULT SetRoundStatus(int v) override { return Set(roundStatus, v); }
    HRESULT SetRoundRadius(double v) override { return Set(roundRadius, v); }
    // The getters return whatever the field holds now, whether a setter or a direct write put it
    // there, and leave setterCalls alone.
    HRESULT GetBossDiameter(double* v) override { return Get(bossDiameter, v); }
    HRESULT GetHoleStatus(int* v) override { return Get(holeStatus, v); }
    HRESULT GetHoleDiameter(double* v) override { return Get(holeDiameter, v); }
    HRESULT GetHoleDepth(double* v) override { return Get(holeDepth, v); }
    HRESULT GetRibStatus(int* v) override { return Get(ribStatus, v); }
    HRESULT GetRibThickness(double* v) override { return Get(ribThickness, v); }
    HRESULT GetRibCount(int* v) override { return Get(ribCount, v); }
    HRESULT GetRibOffset(double* v) override { return Get(ribOffset, v); }
    HRESULT GetRibGrade(double* v) override { return Get(ribGrade, v); }
    HRESULT GetRibShoulder(double* v) override { return Get(ribShoulder, v); }
    HRESULT GetRibTaperAngle(double* v) override { return Get(ribTaperAngle, v); }
    HRESULT GetDraftStatus(int* v) override { return Get(draftStatus, v); }
    HRESULT GetDraftAngle(double* v) override { return Get(draftAngle, v); }
    HRESULT GetRoundStatus(int* v) override { return Get(roundStatus, v); }
    HRESULT GetRoundRadius(double* v) override { return Get(roundRadius, v); }

private:
    // T is deduced from both arguments, so pairing a double field with an int parameter fails to
    // compile instead of converting silently.
    template <class T>
    HRESULT Set(T& field, T v) {
        field = v;
        ++setterCalls;
        return S_OK;
    }
    template <class T>
    static HRESULT Get(const T& field, T* v) {
        // Null is refused before anything is written; a getter has no other way to fail.
        if (!v) return E_POINTER;
        *v = field;
        return S_OK;
    }
};

// The boss's 2-D element: its record read and stored whole.
class HostSmartBoss2d final : public ComObject<HostSmartBoss2d, IJSmartBoss2d> {
public:
    // Value-initialised, so GetData hands out a zeroed record until a test fills it or SetData
    // stores one.
    SmartBoss2dData record{};
    int writes = 0;
    HRESULT GetData(SmartBoss2dData* data) override {
        if (!data) return E_POINTER;
        *data = record;
        return S_OK;
    }
    // Replaces the whole record, so a caller that wants to change one value has to read the
    // record, edit it and store it back. A null pointer returns before the store and leaves the
    // writes count as it was.
    HRESULT SetData(const SmartBoss2dData* data) override {
        if (!data) return E_POINTER;
        record = *data;
        ++writes;
        return S_OK;
    }
};

// A context whose enumeration yields a fixed list of members (a sketch's
// element group).
class HostMemberGroup final : public ComObject<HostMemberGroup, IJFeatureContext> {
public:
    std::vector<ComPtr<IUnknown>> members;
    HRESULT GetObjectKey(IUnknown*, ReObjectKey*) override { return E_NOTIMPL; }
    HRESULT EnumProperties(IEnumUnknown**) override { return E_NOTIMPL; }
    // The list is built from the members present at the call, so a member added later does not
    // show up in an enumerator already handed out. An empty group still yields an enumerator, not
    // an error.
    HRESULT Enumerate(IEnumUnknown** out) override {
        if (!out) return E_POINTER;
        std::vector<IUnknown*> list;
        for (const auto& m : members) list.push_back(m.Get());
        auto e = ComMake<HostEnum>(list);
        *out = e.Detach();
        // Detach passes the enumerator's reference to the caller, who has to release it.
        return S_OK;
    }
};

// The sketch of a smart boss: a profile of one point on its plane. Its
// context enumerates one element group holding the 2-D element; as a source
// (viaSource) the group holds something else and the sketch hands the element
// out through IJSmartBoss2dSource.
class HostSmartBossSketch final
    : public ComObject<HostSmartBossSketch, IJProfile, IJPlane, IJFeatureContext> {
public:
    HostSmartBossSketch(const HostPlaneRecord& plane, tagGPosition location, int key, IUnknown* element,
                        bool viaSource)
        : plane_(plane), location_(location), key_(key), element_(element), viaSource_(viaSource) {
        group_ = ComMake<HostMemberGroup>();
        // Without a source the element is the group's member. With one, the member is an empty
        // HostMemberGroup instead, so walking the context still meets an object but not the
        // element, which is then reached only through QueryOther.
        if (!viaSource) group_->members.emplace_back(element);
        else group_->members.emplace_back(ComMake<HostMemberGroup>().Get());
    }
    // The number of points the profile reports (1 for a boss).
    void SetPointCount(int n) { pointCount_ = n; }
    // Moves what GetSidePoint and GetPoints report from the next call on; the point's key stays
    // the same.
    void SetLocation(tagGPosition at) { location_ = at; }

    // IJProfile: no curves, one point.
    HRESULT GetCurves(int, HostCurveRecord*, int* count) override { return Zero(count); }
    HRESULT GetSidePoint(tagGPosition* point) override {
        if (!point) return E_POINTER;
        *point = location_;
        return S_OK;
    }
    HRESULT GetCurveCount(int* count) override { return Zero(count); }
    // Always reports 1 (open), since a profile with no curves encloses nothing.
    HRESULT GetClosure(int* open) override {
        if (!open) return E_POINTER;
        *open = 1;
        return S_OK;
    }
    HRESULT GetKeys(int, int*, int* count) override { return Zero(count); }
    HRESULT GetParentKeys(int, int*, int* count) override { return Zero(count); }
    HRESULT GetCurveChain(int, HostCurveRecord*, int* count) override { return Zero(count); }
    // Reports pointCount_, which a test may change. GetPoints and GetPointKeys don't follow it:
    // after SetPointCount(3) this gives 3, while they still deliver one entry.
    HRESULT GetPointCount(int* count) override {
        if (!count) return E_POINTER;
        *count = pointCount_;
        return S_OK;
    }
    HRESULT GetPoints(int capacity, tagGPosition* points, int* count) override {
        // A capacity of 0 is an error here, not a way to ask for the size; GetPointCount serves
        // for that. With room for 10, only points[0] is written and the count is 1.
        if (!points || !count || capacity < 1) return E_INVALIDARG;
        points[0] = location_;
        *count = 1;
        return S_OK;
    }
    // keys[0] belongs to points[0] of GetPoints, under the same conditions on the buffer.
    HRESULT GetPointKeys(int capacity, int* keys, int* count) override {
        if (!keys || !count || capacity < 1) return E_INVALIDARG;
        keys[0] = key_;
        *count = 1;
        return S_OK;
    }
    // IJPlane
    HRESULT GetPlane(HostPlaneRecord** plane) override {
        if (!plane) return E_POINTER;
        *plane = static_cast<HostPlaneRecord*>(std::malloc(sizeof(HostPlaneRecord)));
        if (!*plane) return E_OUTOFMEMORY;
        **plane = plane_;
        return S_OK;
    }
    HRESULT SetPlane(const HostPlaneRecord* plane) override {
        if (!plane) return E_POINTER;
        plane_ = *plane;
        return S_OK;
    }
    // IJFeatureContext: the element group.
    HRESULT GetObjectKey(IUnknown*, ReObjectKey*) override { return E_NOTIMPL; }
    HRESULT EnumProperties(IEnumUnknown**) override { return E_NOTIMPL; }
    HRESULT Enumerate(IEnumUnknown** out) override {
        if (!out) return E_POINTER;
        std::vector<IUnknown*> list{static_cast<IJFeatureContext*>(group_.Get())};
        auto e = ComMake<HostEnum>(list);
        *out = e.Detach();
        return S_OK;
    }

protected:
    HRESULT QueryOther(REFIID iid, void** ppv) override {
        *ppv = nullptr;
        // Answered only for a sketch made with viaSource; otherwise the query ends in
        // E_NOINTERFACE with a null pointer.
        if (viaSource_ && iid == IJSmartBoss2dSource::iid) {
            source_ = ComMake<Source>(element_.Get());
            return source_->QueryInterface(iid, ppv);
        }
        return E_NOINTERFACE;
    }

private:
    // Holds the element itself and not the sketch, so it makes no reference cycle with the sketch
    // that keeps it in source_.
    class Source final : public ComObject<Source, IJSmartBoss2dSource> {
    public:
        explicit Source(IUnknown* element) : element_(element) {}
        HRESULT GetSmartBoss2d(IUnknown** element) override {
            if (!element) return E_POINTER;
            *element = element_.Get();
            // The caller gets its own reference. A null element is handed out as null with S_OK,
            // so the pointer needs checking too.
            if (*element) (*element)->AddRef();
            return S_OK;
        }

    private:
        ComPtr<IUnknown> element_;
    };
    static HRESULT Zero(int* count) {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HostPlaneRecord plane_;
    tagGPosition location_;
    int key_;
    ComPtr<IUnknown> element_;
    bool viaSource_;
    int pointCount_ = 1;
    ComPtr<HostMemberGroup> group_;
    ComPtr<Source> source_;
};

// A group of smart bosses and what it was told: the container of the boss
// features (IJFeatureContext) and the feature holding them as occurrences
// (IJFeature's pattern operations), each call written down in order.
class HostBossGroup final : public ComObject<HostBossGroup, IJFeature, IJFeatureContext> {
public:
    // Plain pointers without references, used only for comparison and never called through. An
    // object is found only by the same pointer value it was added with.
    std::vector<IUnknown*> held;   // the members it holds (identities)
    std::vector<std::string> calls;
    int record[5] = {0, 0, 0, 0, 0};
    HRESULT GetDomain(IUnknown** domain) override { return Null(domain); }
    HRESULT GetFeatureType(int* type) override { return Zero(type); }
    HRESULT GetNamingId(int* id) override { return Zero(id); }
    HRESULT GetMonikerTable(IUnknown** table) override { return Null(table); }
    HRESULT GetName(const char** name) override {
        if (!name) return E_POINTER;
        *name = "boss group";
        return S_OK;
    }
    // Writes "open" for any non-zero argument and "close" for 0, so a test can check that the
    // other calls fall between the two.
    HRESULT PrepareUpdate(int open) override {
        calls.push_back(open ? "open" : "close");
        return S_OK;
    }
    // Adding at row 1, column 2 writes "add 1 2". Duplicates are not filtered, and the original is
    // ignored.
    HRESULT AddOccurrence(IUnknown* occurrence, int row, int column, IUnknown*) override {
        calls.push_back("add " + std::to_string(row) + " " + std::to_string(column));
        held.push_back(occurrence);
        return S_OK;
    }
    HRESULT RemoveOccurrence(IUnknown* occurrence, int) override {
        calls.push_back("remove occurrence");
        // Drops every entry equal to the pointer. Removing one that is not held changes nothing,
        // yet the call is still written down and succeeds.
        held.erase(std::remove(held.begin(), held.end(), occurrence), held.end());
        return S_OK;
    }
    HRESULT SetPatternRecord(const int* r) override {
        if (!r) return E_POINTER;
        // Reads five ints, so the caller's array must have at least that many.
        std::copy(r, r + 5, record);
        calls.push_back("record");
        return S_OK;
    }
    HRESULT GetObjectKey(IUnknown*, ReObjectKey*) override { return E_NOTIMPL; }
    HRESULT EnumProperties(IEnumUnknown**) override { return E_NOTIMPL; }
    HRESULT Contains(IUnknown* object) override {
        // S_FALSE is also a success code, so callers must compare with S_OK rather than test for
        // success.
        return std::find(held.begin(), held.end(), object) != held.end() ? S_OK : S_FALSE;
    }

private:
    static HRESULT Zero(int* v) {
        if (!v) return E_POINTER;
        *v = 0;
        return S_OK;
    }
    // Gives null with S_FALSE, so a caller testing only for success must still check the pointer
    // before using it.
    static HRESULT Null(IUnknown** p) {
        if (!p) return E_POINTER;
        *p = nullptr;
        return S_FALSE;
    }
};

// The part the grouped bosses belong to: a container that holds objects.
class HostGroupDomain final : public ComObject<HostGroupDomain, IJFeatureContext> {
public:
    std::vector<IUnknown*> held;
    HRESULT GetObjectKey(IUnknown*, ReObjectKey*) override { return E_NOTIMPL; }
    HRESULT EnumProperties(IEnumUnknown**) override { return E_NOTIMPL; }
    HRESULT Contains(IUnknown* object) override {
        return std::find(held.begin(), held.end(), object) != held.end() ? S_OK : S_FALSE;
    }
    // Stores the bare pointer without a reference or a duplicate check; Contains then finds it by
    // identity.
    HRESULT AddObject(IUnknown* object, int) override {
        held.push_back(object);
        return S_OK;
    }
};

// A boss feature of the group, in the group's part.
class HostGroupMember final : public ComObject<HostGroupMember, IJFeature> {
public:
    explicit HostGroupMember(IUnknown* domain) : domain_(domain) {}
    HRESULT GetDomain(IUnknown** domain) override {
        if (!domain) return E_POINTER;
        *domain = domain_.Get();
        // The reference added here belongs to the caller.
        if (*domain) (*domain)->AddRef();
        return S_OK;
    }
    HRESULT GetFeatureType(int* type) override {
        if (!type) return E_POINTER;
        *type = 0;
        return S_OK;
    }
    HRESULT GetNamingId(int* id) override {
        if (!id) return E_POINTER;
        *id = 0;
        return S_OK;
    }
    HRESULT GetMonikerTable(IUnknown** table) override {
        if (!table) return E_POINTER;
        *table = nullptr;
        return S_FALSE;
    }
    HRESULT GetName(const char** name) override {
        if (!name) return E_POINTER;
        *name = "smart boss";
        // A string literal, valid for the whole run; the caller must not free it.
        return S_OK;
    }

private:
    // The member keeps its part alive, while HostGroupDomain lists members without references, so
    // the two form no cycle.
    ComPtr<IUnknown> domain_;
};

}  // namespace tbhost
