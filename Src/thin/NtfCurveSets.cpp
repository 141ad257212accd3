// The curve input of the features made normal to faces: one flat list of
// curve proxies, numeric markers and side objects, walked three times (the
// curves, the side parents, the curve-set index of each curve), and the
// records built from it.
#include "thin/NormalToFace.h"

#include <gmkernel/gm.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "frame/Platform.h"
#include "frame/PlatformDomains.h"
#include "loft/LoftQueries.h"

namespace {

// Turns the raw argument list of such a feature into arrays that are read side by side: curve
// proxies, curve-set indices and side parents, then the parent and side records. The walks read
// each element the same way, as a number or an object, and share the group markers that open and
// close side information. The side-parent and index walks recognise failed curves by looking them
// up in the proxy array, so they have to run before RemoveAllFailedCurves takes those proxies out.
// Each kind of record array has its own release function, matched to the way it was allocated.
constexpr const char* kNtfUtilSource = "Ntfutil";

// A value element: true with its value truncated toward zero; false for an
// object. *hr: the query or read status (a failed read is reported by it).
bool NtfElementValue(const JIDREF& element, int* value, HRESULT* hr) {
    ComPtr<IJValue> v;
    *hr = pf::QueryAs(element.object, v.ReleaseAndGetAddressOf());
    if (FAILED(*hr)) return false;
    double d = 0.0;
    *hr = pf::ReadValue(v.Get(), &d);
    if (FAILED(*hr)) return true;
    // The limit keeps the cast inside a 32-bit int, whose largest value is 2147483647. Casting
    // NaN, an infinity or a double beyond the range would be undefined.
    if (!std::isfinite(d) || std::fabs(d) > 1e9) {
        *hr = E_INVALIDARG;
        return true;
    }
    *value = static_cast<int>(d);
    return true;
}

// Checks the kind without reading the number, so a value whose read would fail still counts as a
// value.
bool NtfIsValue(const JIDREF& element) {
    ComPtr<IJValue> v;
    return SUCCEEDED(pf::QueryAs(element.object, v.ReleaseAndGetAddressOf()));
}

// The partner of a value inside a side group: the element before it for the
// side values and 44, the element after it for any other value.
bool NtfPartnerBefore(int value) { return value == 1 || value == 2 || value == kNtfPartnerBefore; }

// Compares interface pointers as they are, so an object matches only through the same pointer the
// array holds. A null array contains nothing.
bool NtfContains(const NtfProxyArray* proxies, IUnknown* object) {
    for (int i = 0; proxies && i < proxies->count; ++i)
        if (proxies->data[i] == object) return true;
    return false;
}

// Whether the proxy's selection resolves to nothing (its stored path finds
// no entity, or cannot be resolved at all).
bool NtfSelectionLost(IUnknown* proxy) {
    // A reference plane is no selection and is never lost.
    ComPtr<IJTopoProxy> selection;
    if (FAILED(pf::QueryAs(proxy, selection.ReleaseAndGetAddressOf()))) return false;
    std::vector<int> entities;
    const HRESULT hr = pf::AskSelectionEntities(proxy, entities);
    return FAILED(hr) || entities.empty();
}

}  // namespace

// ---- records ---------------------------------------------------------------------

extern "C" HRESULT JMAllocateMemoryForSideInfo(int count, SideInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (count < 1) return E_INVALIDARG;
    auto* p = static_cast<SideInfo*>(std::malloc(sizeof(SideInfo) * static_cast<size_t>(count)));
    if (!p) return E_OUTOFMEMORY;
    for (int i = 0; i < count; ++i) p[i] = SideInfo{0, 0, 0, 0, 0};
    *info = p;
    return S_OK;
}

// The count is not needed, because the records are freed as one plain block.
extern "C" void JMDeallocateMemoryForSideInfo(int, SideInfo** info) {
    if (!info) return;
    std::free(*info);
    *info = nullptr;
}

extern "C" HRESULT JMAllocateMemoryForImprintInfo(int count, ImprintInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    if (count < 1) return E_INVALIDARG;
    auto* p = static_cast<ImprintInfo*>(std::malloc(sizeof(ImprintInfo) * static_cast<size_t>(count)));
    if (!p) return E_OUTOFMEMORY;
    // Both pointers start null, so releasing a record that was never filled cannot free a stray
    // address.
    for (int i = 0; i < count; ++i) p[i] = ImprintInfo{0, nullptr, 0, nullptr, 0, 1};
    *info = p;
    return S_OK;
}

// The count has to be the one used for the allocation: a smaller one leaks the arrays of the later
// records, a larger one reads past the block.
extern "C" void JMDeallocateMemoryForImprintInfo(int count, ImprintInfo** info) {
    if (!info || !*info) return;
    for (int i = 0; i < count; ++i) {
        pf::MemoryFree((*info)[i].sources);
        pf::MemoryFree((*info)[i].edges);
    }
    std::free(*info);
    *info = nullptr;
}

namespace {
// The array of curve parents keeps its count in a header ahead of the
// elements.
struct NtfParentBlock {
    int count;
    // The alignment fixes where the records begin. With a 4-byte int and records aligned to 8,
    // they start at offset 8, not 4, which is why the size and the way back both use offsetof.
    alignas(CurveParent) unsigned char elements[1];
};
CurveParent* NtfAllocateParents(int count) {
    void* raw = std::malloc(offsetof(NtfParentBlock, elements) + sizeof(CurveParent) * static_cast<size_t>(count));
    if (!raw) return nullptr;
    auto* block = static_cast<NtfParentBlock*>(raw);
    block->count = count;
    auto* parents = reinterpret_cast<CurveParent*>(block->elements);
    // malloc returns raw memory, so each record is constructed in place before its entity list is
    // used; JMReleaseCurveSetMemory runs the matching destructors.
    for (int i = 0; i < count; ++i) new (&parents[i]) CurveParent();
    return parents;
}
// Valid only for the pointer NtfAllocateParents returned. From a later element or another
// allocation it would land on memory that is no header.
NtfParentBlock* NtfBlockOf(CurveParent* parents) {
    return reinterpret_cast<NtfParentBlock*>(reinterpret_cast<unsigned char*>(parents) -
                                             offsetof(NtfParentBlock, elements));
}
}  // namespace

extern "C" int NtfCurveParentCount(const CurveParent* parents) {
    return parents ? NtfBlockOf(const_cast<CurveParent*>(parents))->count : 0;
}

// Takes the count from the header, so callers pass none. The null tests let it also clean up an
// array whose filling stopped halfway, and the block is freed from its header, since that is the
// address malloc gave.
extern "C" void JMReleaseCurveSetMemory(CurveParent** parents) {
    if (!parents || !*parents) return;
    const int n = NtfCurveParentCount(*parents);
    for (int i = 0; i < n; ++i) {
        CurveParent& p = (*parents)[i];
        if (p.curve) p.curve->Release();
        if (p.domain) p.domain->Release();
        if (p.feature) p.feature->Release();
        p.~CurveParent();
    }
    std::free(NtfBlockOf(*parents));
    *parents = nullptr;
}

extern "C" void JMDeallocateCurveParents(IUnknown*** curves) {
    if (!curves) return;
    // Pairs with the new[] in JMExtractInputCurvesFromAssocArgs. The curves are not released,
    // because that walk adds no references to them.
    delete[] *curves;
    *curves = nullptr;
}

// Builds one record per proxy, in the same order, each holding references to its curve, feature
// and domain. It is all or nothing: the first proxy that cannot be resolved frees the whole array
// and leaves *parents null.
extern "C" HRESULT JMGetCurveParentDomainAndEntities(NtfProxyArray* proxies, CurveParent** parents) {
    if (!proxies || !parents) return E_INVALIDARG;
    *parents = nullptr;
    if (proxies->count < 1) return E_FAIL;
    CurveParent* out = NtfAllocateParents(proxies->count);
    if (!out) return E_OUTOFMEMORY;
    auto fail = [&](HRESULT hr) {
        JMReleaseCurveSetMemory(&out);
        return hr;
    };
    ComPtr<IJRefPlane> plane;
    // A lone reference plane has no selection to resolve, so its feature id serves as both entity
    // and owning body, and feature and domain are not filled in. A plane among several proxies
    // gets no such treatment.
    if (proxies->count == 1 && SUCCEEDED(pf::QueryAs(proxies->data[0], plane.ReleaseAndGetAddressOf()))) {
        int id = 0;
        if (FAILED(pf::GetFeatureId(proxies->data[0], &id))) return fail(E_FAIL);
        out[0].curve = proxies->data[0];
        out[0].curve->AddRef();
        out[0].entities.Add(id);
        out[0].owningBody = id;
        *parents = out;
        return S_OK;
    }
    for (int i = 0; i < proxies->count; ++i) {
        CurveParent& p = out[i];
        p.curve = proxies->data[i];
        p.curve->AddRef();
        if (FAILED(pf::AskOwningFeature(p.curve, &p.feature)) || !p.feature) return fail(E_FAIL);
        if (FAILED(pf::GetObjectDomain(p.curve, &p.domain)) || !p.domain) return fail(E_FAIL);
        std::vector<int> entities;
        if (FAILED(pf::AskSelectionEntities(p.curve, entities)) || entities.empty()) return fail(E_FAIL);
        for (int e : entities) p.entities.Add(e);
        // The body of the first entity stands for the whole selection; the others are not compared
        // with it.
        p.owningBody = pf::GetOwningBody(entities.front());
        if (!p.owningBody) return fail(E_FAIL);
    }
    *parents = out;
    return S_OK;
}

// ---- the three walks -----------------------------------------------------------------

extern "C" HRESULT JMExtractInputCurvesFromAssocArgs(int count, JIDREF* elements, int* curveCount,
                                                     IUnknown*** curves) {
    if (!curveCount || !curves) return E_INVALIDARG;
    *curveCount = 0;
    *curves = nullptr;
    if (count < 1 || !elements) return E_INVALIDARG;
    std::vector<IUnknown*> found;
    bool on = true;
    HRESULT last = S_OK;
    for (int i = 0; i < count; ++i) {
        int value = 0;
        HRESULT hr = S_OK;
        const bool isValue = NtfElementValue(elements[i], &value, &hr);
        last = hr;
        if (isValue) {
            if (FAILED(hr)) return hr;
            // Any number other than the end marker switches collecting off, and only the end
            // marker switches it on again. Objects that follow a number inside a side group are
            // therefore not taken for curves.
            on = value == kNtfSideGroupEnd;
        } else if (on && elements[i].object) {
            found.push_back(elements[i].object);
        }
    }
    if (!found.empty()) {
        *curves = new (std::nothrow) IUnknown*[found.size()];
        if (!*curves) return E_OUTOFMEMORY;
        for (size_t i = 0; i < found.size(); ++i) (*curves)[i] = found[i];
        *curveCount = static_cast<int>(found.size());
    }
    return last;
}

// Appends to parents without clearing it, so the caller passes an empty array. Objects inside a
// group are kept in list order together with the numbers that have an object as partner, which
// gives the sequence JMComputeSideInfo reads.
extern "C" HRESULT JMExtractSideInfoParentsFromAssocArgs(NtfProxyArray* proxies, int count, JIDREF* elements,
                                                        NtfProxyArray* parents) {
    if (!parents || !elements || count < 1) return E_INVALIDARG;
    bool collecting = false;
    bool lastWasFailed = false;
    HRESULT last = S_OK;
    for (int i = 0; i < count; ++i) {
        int value = 0;
        HRESULT hr = S_OK;
        const bool isValue = NtfElementValue(elements[i], &value, &hr);
        last = hr;
        if (!isValue) {
            if (collecting && elements[i].object && !parents->Append(elements[i].object)) return E_OUTOFMEMORY;
            // Remembers the state of the latest object only; numbers leave it unchanged, so at a
            // start marker it describes the object before the group.
            lastWasFailed = JMIsFailedCurveProxy(elements[i].object, proxies) != 0;
            continue;
        }
        if (FAILED(hr)) return hr;
        if (value == kNtfSideGroupStart) {
            // A group that follows a failed curve is skipped whole, so no side parents remain for
            // a curve that will be removed.
            collecting = !lastWasFailed;
        } else if (value == kNtfSideGroupEnd) {
            collecting = false;
        } else if (collecting) {
            const int partner = NtfPartnerBefore(value) ? i - 1 : i + 1;
            // A partner outside the list: the list is malformed.
            if (partner < 0 || partner >= count) return E_INVALIDARG;
            // A number next to another number is dropped. For example, a 1 at position 5 is kept
            // only if element 4 is an object.
            if (!NtfIsValue(elements[partner]) && !parents->Append(elements[i].object)) return E_OUTOFMEMORY;
        }
    }
    return last;
}

// Gives one index per surviving curve, in list order. Curves A and B, a side group, then curve C
// give 0, 0, 1.
HRESULT JMExtractCurveSetIndices(NtfProxyArray* proxies, int count, JIDREF* elements, NtfIndexArray* indices) {
    if (!indices || !elements || count < 1) return E_INVALIDARG;
    int index = 0;
    bool appending = true;
    for (int i = 0; i < count; ++i) {
        int value = 0;
        HRESULT hr = S_OK;
        if (NtfElementValue(elements[i], &value, &hr)) {
            if (FAILED(hr)) return hr;
            if (value == kNtfSideGroupStart) {
                // The index grows at the start of a group, so the curves before it keep the old
                // number. If all curves of a set have failed, its number is missing and the
                // indices jump, for example from 0 to 2.
                ++index;
                appending = false;
            } else if (value == kNtfSideGroupEnd) {
                appending = true;
            } else {
                const int partner = NtfPartnerBefore(value) ? i - 1 : i + 1;
                // The partner is checked for numbers here too, although it is not used, so that a
                // malformed list is refused.
                if (partner < 0 || partner >= count) return E_INVALIDARG;
            }
            continue;
        }
        if (appending && elements[i].object && !JMIsFailedCurveProxy(elements[i].object, proxies))
            if (!indices->Append(index)) return E_OUTOFMEMORY;
    }
    return S_OK;
}

// An object that is not in the proxy array is never reported as failed, even if its selection is
// lost.
int JMIsFailedCurveProxy(IUnknown* object, NtfProxyArray* proxies) {
    if (!object || !NtfContains(proxies, object)) return 0;
    return NtfSelectionLost(object) ? 1 : 0;
}

HRESULT RemoveAllFailedCurves(NtfProxyArray* proxies) {
    if (!proxies) return E_INVALIDARG;
    // Failed proxies are gathered first and removed afterwards, so that the shifting does not
    // disturb the scan. A proxy listed twice is gathered twice and loses both places.
    std::vector<IUnknown*> failed;
    for (int i = 0; i < proxies->count; ++i) {
        ComPtr<IJTopoProxy> proxy;
        const HRESULT hr = pf::QueryAs(proxies->data[i], proxy.ReleaseAndGetAddressOf());
        // Every entry has to be a topology proxy; a reference plane in the array ends the call
        // before anything is removed.
        if (FAILED(hr)) {
            pf::ReportError(hr, "no topology proxy", kNtfUtilSource, __LINE__, "RemoveAllFailedCurves");
            return E_POINTER;
        }
        if (NtfSelectionLost(proxies->data[i])) failed.push_back(proxies->data[i]);
    }
    for (IUnknown* f : failed)
        for (int i = 0; i < proxies->count; ++i)
            if (proxies->data[i] == f) {
                for (int j = i + 1; j < proxies->count; ++j) proxies->data[j - 1] = proxies->data[j];
                --proxies->count;
                break;
            }
    return S_OK;
}

// An empty list counts as all curves. An entity whose class cannot be asked gives 0 and a failure,
// while one of another class gives 0 with S_OK.
extern "C" HRESULT JMAreAllCurves(TAG_LIST* entities, int* allCurves) {
    if (!entities || !allCurves) return E_INVALIDARG;
    *allCurves = 1;
    for (int i = 0; i < entities->Count(); ++i) {
        int cls = 0;
        if (int err = pf::AskClass((*entities)[i], &cls)) {
            *allCurves = 0;
            return err ? E_FAIL : S_OK;
        }
        if (cls != GM_CLASS_edge) {
            *allCurves = 0;
            return S_OK;
        }
    }
    return S_OK;
}

// Counts runs of equal neighbours, not distinct values, so gaps do no harm: 0, 0, 2 gives 2, while
// 0, 1, 0 would give 3.
extern "C" int GetNumSets(NtfIndexArray* indices) {
    if (!indices) return 0;
    int runs = 0;
    for (int i = 0; i < indices->count; ++i)
        if (i == 0 || indices->data[i] != indices->data[i - 1]) ++runs;
    return runs;
}

// ---- side information ------------------------------------------------------------------

namespace {

// The walk's entity list: a fresh list per query, so it holds that proxy's
// entities alone.
HRESULT NtfProxyEntities(IUnknown* proxy, std::vector<int>& entities) {
    entities.clear();
    const HRESULT hr = pf::AskSelectionEntities(proxy, entities);
    if (FAILED(hr)) return hr;
    return entities.empty() ? E_FAIL : S_OK;
}

}  // namespace

// Reads the parents in groups of three or four and fills one record per group. A group whose first
// parent is a number has three, otherwise four. An incomplete group or an empty list fails;
// records beyond the last group are left as they were.
HRESULT JMComputeSideInfo(NtfProxyArray* parents, int records, SideInfo* sides) {
    if (!parents || !sides) return E_INVALIDARG;
    // 0 means the first vertex's proxy gave several entities, 1 that the second's did, and 2 that
    // the second's did while the state was already 0.
    int state = -1;  // carried from group to group
    int set = 0;
    int i = 0;
    std::vector<int> entities;
    while (i < parents->count) {
        // More groups than curve sets: the list does not describe its sets.
        if (set >= records) return E_FAIL;
        SideInfo& s = sides[set];
        int kind = 0;
        HRESULT hr = S_OK;
        JIDREF first{parents->data[i], IJValue::iid, 0};
        if (NtfElementValue(first, &kind, &hr)) {
            // Three parents: kind, side edge, side.
            if (FAILED(hr) || i + 2 >= parents->count) return FAILED(hr) ? hr : E_FAIL;
            s.firstVertex = s.secondVertex = 0;
            s.holeFlag = kind == kNtfHoleKind ? 1 : 0;
            s.sideEdge = SUCCEEDED(NtfProxyEntities(parents->data[i + 1], entities)) ? entities.front() : 0;
            int side = 0;
            JIDREF third{parents->data[i + 2], IJValue::iid, 0};
            if (!NtfElementValue(third, &side, &hr) || FAILED(hr)) return FAILED(hr) ? hr : E_FAIL;
            s.side = side;
            i += 3;
            ++set;
            continue;
        }
        // Four parents: side edge, first vertex, second vertex, side.
        if (i + 3 >= parents->count) return E_FAIL;
        bool usable = true;
        int fields[3] = {0, 0, 0};
        for (int k = 0; k < 3 && usable; ++k) {
            if (FAILED(NtfProxyEntities(parents->data[i + k], entities))) {
                usable = false;
                break;
            }
            const bool several = entities.size() > 1;
            if (k == 1 && several) {
                state = 0;
                fields[k] = entities.front();
                continue;
            }
            if (k == 2 && several) state = state == 0 ? 2 : 1;
            if (state == 2) {
                usable = false;
                break;
            }
            fields[k] = entities.front();
        }
        int side = 0;
        JIDREF fourth{parents->data[i + 3], IJValue::iid, 0};
        if (!NtfElementValue(fourth, &side, &hr) || FAILED(hr)) return FAILED(hr) ? hr : E_FAIL;
        s.side = side;
        s.holeFlag = 0;
        // The side edge is given up, but vertices read before the stop are kept; those not reached
        // stay 0.
        if (!usable) {
            s.sideEdge = 0;
            s.firstVertex = fields[1];
            s.secondVertex = fields[2];
        } else {
            s.sideEdge = fields[0];
            s.firstVertex = fields[1];
            s.secondVertex = fields[2];
            // When both proxies lead to the same vertex, the ambiguous one takes the other end of
            // the side edge. With edge vertices 7 and 9, both fields 7 and state 0, the first
            // vertex becomes 9. With state -1 both stay 7.
            if (s.firstVertex && s.firstVertex == s.secondVertex) {
                int v[2] = {0, 0};
                if (pf::EdgeAskVertices(s.sideEdge, v)) return E_FAIL;
                const int other = v[0] == s.firstVertex ? v[1] : v[0];
                if (state == 0) s.firstVertex = other;
                else if (state == 1) s.secondVertex = other;
            }
        }
        i += 4;
        ++set;
    }
    return set == 0 ? E_FAIL : S_OK;
}

// Returns 0 when every run of equal indices closes and 1 at the first that does not, or on a null
// array. Indices and proxies are matched by position, and entries beyond the shorter array are
// ignored.
int JMCheckCurveSetsClosed(NtfIndexArray* indices, NtfProxyArray* proxies, IUnknown* feature, bool precision) {
    if (!indices || !proxies) return 1;
    int start = 0;
    while (start < indices->count && start < proxies->count) {
        int end = start + 1;
        while (end < indices->count && end < proxies->count && indices->data[end] == indices->data[start]) ++end;
        // The run is a view into the proxy array, not a copy: indices 0, 0, 1 give the views [0,
        // 2) and [2, 3).
        JMProxyArray run{proxies->data + start, end - start};
        if (JMIsProxyArrayClosed(run, feature, nullptr, precision ? 1 : 0, false) != 0) return 1;
        start = end;
    }
    return 0;
}
