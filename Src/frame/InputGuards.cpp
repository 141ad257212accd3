/*
 * Checks that entities lie in the partition where the work takes place, and turns doubles into
 * integer codes. During a recompute the innermost scope on the thread supplies that partition for
 * InOwnPart and RefuseForeignEntities; outside one, EntryCheck compares with the session's current
 * partition. Both paths place an entity through PartitionOf and let through what it cannot place.
 * The two code readers share CodeOfValue, so range and truncation are decided once.
 */
#include "frame/InputGuards.h"

#include "frame/FrameReport.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformParts.h"

#include <gmkernel/gm.h>

#include <cmath>
#include <string>

namespace pf {

namespace {

// Null when no scope is open on this thread. A scope opened on another thread is not seen here.
thread_local OwnPartScope* g_ownPart = nullptr;

// The partition of an entity, or the entity itself when it is a partition;
// 0 when neither can be asked.
int PartitionOf(int entity) {
    GM_logical_t is = 0;
    if (GM_PARTITION_is(entity, &is) == GM_ERR_OK && is) return entity;
    int partition = 0;
    return GM_ENTITY_ask_partition(entity, &partition) == GM_ERR_OK ? partition : 0;
}

}  // namespace

// ---- the feature's own part ----------------------------------------------------------------

OwnPartScope::OwnPartScope(IUnknown* feature) : feature_(feature), outer_(g_ownPart) { g_ownPart = this; }
// Scopes must end in reverse order of opening and on the same thread, or g_ownPart would be left
// pointing at a dead scope.
OwnPartScope::~OwnPartScope() { g_ownPart = outer_; }

int OwnPartScope::Partition() {
    if (asked_) return partition_;
    // Set before the queries so that a failure is remembered too: partition_ stays 0 and later
    // checks pass without asking again.
    asked_ = true;
    ComPtr<IUnknown> domain;
    int entity = 0;
    if (feature_ && SUCCEEDED(GetFeatureDomain(feature_, domain.ReleaseAndGetAddressOf())) && domain &&
        SUCCEEDED(AskPartPartitionEntity(domain.Get(), &entity)) && entity)
        partition_ = PartitionOf(entity);
    return partition_;
}

bool InOwnPart(const std::vector<int>& entities) {
    if (!g_ownPart || entities.empty()) return true;
    const int own = g_ownPart->Partition();
    if (!own) return true;
    for (int e : entities) {
        // With own partition 5, entities in partitions 5, unknown and 7 are refused at the third.
        if (!e) continue;
        const int partition = PartitionOf(e);
        if (partition && partition != own) return false;
    }
    return true;
}

HRESULT RefuseForeignEntities(std::vector<int>& entities, HRESULT hr, const char* query) {
    // An empty list counts as own, so a failed query that found nothing keeps its own hr.
    if (InOwnPart(entities)) return hr;
    entities.clear();
    return TB_REPORT(kForeignInput, "an input entity lies outside the feature's part", query);
}

// ---- exported entries that take entities -----------------------------------------------------

int EntryPartition() {
    int current = 0;
    return GM_SESSION_ask_curr_partition(&current) == GM_ERR_OK ? current : 0;
}

bool EntryCheck::Own(int entity) {
    // Inside a recompute the skeleton's input step has checked what the
    // host gave; what the recompute's own steps pass on lies where they put
    // it (a working partition among them).
    if (g_ownPart) return true;
    // -1 means not yet asked, while a stored 0 means the answer was unavailable and lets every
    // entity pass.
    if (partition_ < 0) partition_ = EntryPartition();
    if (!partition_) return true;
    const int partition = PartitionOf(entity);
    return !partition || partition == partition_;
}

void EntryCheck::Refuse(int entity, const char* why) {
    if (!passed_) return;
    passed_ = false;
    const std::string message = std::string(why) + " (entity " + std::to_string(entity) + ")";
    TB_REPORT(kForeignInput, message.c_str(), entry_);
}

EntryCheck& EntryCheck::Entities(const int* entities, int count) {
    // Testing passed_ here makes later calls in a chain do nothing after a refusal. A null array
    // passes.
    for (int i = 0; passed_ && entities && i < count; ++i)
        if (entities[i] && !Own(entities[i])) Refuse(entities[i], "an entity lies outside the partition the entry works in");
    return *this;
}

EntryCheck& EntryCheck::Entities(std::initializer_list<int> entities) {
    return Entities(entities.begin(), static_cast<int>(entities.size()));
}

EntryCheck& EntryCheck::List(const TAG_LIST* entities) {
    return entities ? Entities(entities->Data(), entities->Count()) : *this;
}

EntryCheck& EntryCheck::FacesOf(int body, const int* faces, int count) {
    Entities({body});
    Entities(faces, count);
    // The scope is tested again because the body comparison below does not go through Own.
    if (!passed_ || !body || !faces || g_ownPart) return *this;
    for (int i = 0; i < count; ++i) {
        if (!faces[i]) continue;
        int owner = 0;
        if (GM_FACE_ask_body(faces[i], &owner) == GM_ERR_OK && owner != body) {
            Refuse(faces[i], "a face lies on another body than the one the entry works on");
            break;
        }
    }
    return *this;
}

EntryCheck& EntryCheck::FacesOf(int body, const TAG_LIST* faces) {
    // A null list still has the body checked.
    return faces ? FacesOf(body, faces->Data(), faces->Count()) : Entities({body});
}

// ---- codes read from value inputs ----------------------------------------------------------

bool CodeOfValue(double value, int* code) {
    // The open interval (INT_MIN - 1, INT_MAX + 1) holds every double whose
    // truncation is an int; NaN fails both comparisons.
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        *code = kNoCode;
        return false;
    }
    *code = static_cast<int>(std::trunc(value));
    // 2.9 gives 2, -2.9 gives -2, and 2147483647.9 still fits as 2147483647.
    return true;
}

// On either failure *code is kNoCode, since it is set before the read.
HRESULT ReadCodeInput(JIDREF* ref, int* code) {
    *code = kNoCode;
    double value = 0.0;
    if (const HRESULT hr = ReadValueInput(ref, &value); FAILED(hr)) return hr;
    return CodeOfValue(value, code) ? S_OK : kNotACode;
}

HRESULT ReadCode(IUnknown* object, int* code) {
    *code = kNoCode;
    double value = 0.0;
    if (const HRESULT hr = ReadValue(object, &value); FAILED(hr)) return hr;
    // kNotACode has the failure bit set, so a FAILED test catches it like a failed read.
    return CodeOfValue(value, code) ? S_OK : kNotACode;
}

}  // namespace pf
