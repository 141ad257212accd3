// The faces of a body without a name, read in proportion to what changed.
//
// After a body's unnamed faces are given names, the session's change record
// is kept with the faces still unnamed then (normally none). Next time only
// the faces the record reports (new, changed, or with an attribute added,
// removed or changed since, rollback included) and those are read: a face
// whose record and attributes are exactly those of that moment keeps the
// names it had. One record is kept, for the body named last; it holds the
// records replaced since it was made until the next naming replaces it.
#include "store.h"

#include <namingsvc/nm_testkit.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_changes.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace nm {

namespace {

struct LastNaming {
    int body = 0;
    int record = 0;                // the session's change record, 0 for none
    std::vector<int> unnamed;      // faces without a name when it was made
};

std::mutex g_lastLock;
LastNaming g_last;
int g_mismatches = 0;
int g_fromRecord = 0;

// 0 reads every face, 1 the changed ones (the default), 2 the changed ones
// compared with every face; TARNBROOK_ATTRIB_INDEX, read once.
int& routeMode() {
    static int mode = [] {
        const char* text = std::getenv("TARNBROOK_ATTRIB_INDEX");
        if (!text || !*text) return 1;
        char* end = nullptr;
        const long v = std::strtol(text, &end, 10);
        return (*end == 0 && v >= 0 && v <= 2) ? (int)v : 1;
    }();
    return mode;
}

std::vector<int> tagsOf(int (*f)(GM_tag_t, int*, GM_tag_t**), int tag) {
    int n = 0;
    GM_tag_t* a = nullptr;
    std::vector<int> out;
    if (f(tag, &n, &a) == GM_ERR_OK && a) out.assign(a, a + n);
    if (a) GM_MEMORY_free(a);
    return out;
}

std::vector<int> unnamedOf(const std::vector<int>& faces) {
    std::vector<int> out;
    for (int f : faces)
        if (!isNamed(f)) out.push_back(f);
    return out;
}

}  // namespace

namespace {

// The faces of the body to read for names: those the change record reports
// since the body was named last and those still unnamed then, in the body's
// order; every face when there is no record for the body (*fromRecord
// false).
std::vector<int> facesToRead(int body, const std::vector<int>& all, bool* fromRecord) {
    *fromRecord = false;
    if (routeMode() == 0 || g_last.body != body || !g_last.record) return all;
    int n = 0;
    GM_tag_t* changed = nullptr;
    if (GM_CHANGES_ask_changed(g_last.record, body, GM_CLASS_face, &n, &changed) != GM_ERR_OK) {
        if (changed) GM_MEMORY_free(changed);
        return all;
    }
    std::vector<int> toRead(changed, changed + (changed ? n : 0));
    if (changed) GM_MEMORY_free(changed);
    if (!g_last.unnamed.empty()) {
        toRead.insert(toRead.end(), g_last.unnamed.begin(), g_last.unnamed.end());
        std::sort(toRead.begin(), toRead.end());
        toRead.erase(std::unique(toRead.begin(), toRead.end()), toRead.end());
        std::vector<int> inOrder;  // the body's order
        for (int f : all)
            if (std::binary_search(toRead.begin(), toRead.end(), f)) inOrder.push_back(f);
        toRead.swap(inOrder);
    }
    *fromRecord = true;
    return toRead;
}

}  // namespace

std::vector<int> unnamedFaces(int body) { return unnamedOf(changedFaces(body)); }

std::vector<int> changedFaces(int body) {
    const std::vector<int> all = tagsOf(GM_BODY_ask_faces, body);
    std::lock_guard<std::mutex> g(g_lastLock);
    bool fromRecord = false;
    std::vector<int> out = facesToRead(body, all, &fromRecord);
    if (!fromRecord) return out;
    ++g_fromRecord;
    if (routeMode() == 2) {
        const std::vector<int> whole = unnamedOf(all), part = unnamedOf(out);
        if (whole != part) {
            ++g_mismatches;
            std::fprintf(stderr, "namingsvc: unnamed faces of body %d from the changes differ from every face's "
                                 "(%zu against %zu)\n", body, part.size(), whole.size());
        }
    }
    return out;
}

int readsRoute() {
    std::lock_guard<std::mutex> g(g_lastLock);
    return routeMode();
}

void reportReadsMismatch(const char* what, int entity) {
    std::lock_guard<std::mutex> g(g_lastLock);
    ++g_mismatches;
    std::fprintf(stderr, "namingsvc: %s of entity %d differ from every attribute's reading\n", what, entity);
}

void facesNamed(int body, const std::vector<int>& named) {
    std::lock_guard<std::mutex> g(g_lastLock);
    if (g_last.record) GM_CHANGES_end(g_last.record);
    g_last = LastNaming{};
    if (routeMode() == 0) return;
    int record = 0;
    if (GM_CHANGES_begin(&record) != GM_ERR_OK) return;
    g_last.body = body;
    g_last.record = record;
    g_last.unnamed = unnamedOf(named);  // normally none: each was just given a name
}

}  // namespace nm

extern "C" HRESULT NmTestUnnamedFacesRoute(int mode, int* previous, int* fromChanges, int* mismatches) {
    if (mode < -1 || mode > 2) return E_INVALIDARG;
    std::lock_guard<std::mutex> g(nm::g_lastLock);
    if (previous) *previous = nm::routeMode();
    if (mode >= 0) nm::routeMode() = mode;
    if (fromChanges) *fromChanges = nm::g_fromRecord;
    if (mismatches) *mismatches = nm::g_mismatches;
    return S_OK;
}
