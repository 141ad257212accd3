// Name checks of result bodies.
#include <namingsvc/namingsvc.h>

#include "names.h"
#include "store.h"

#include <gmkernel/gm.h>
#include <tarnbrook/records.h>

#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace nm;

namespace {

// A role without a case here, such as NmRoleThinWallFace, gives an empty text, never null.
const char* roleText(int role) {
    switch (role) {
        case NmRoleResultBody: return "result body";
        case NmRoleTopCap: return "top cap";
        case NmRoleBottomCap: return "bottom cap";
        case NmRoleSideFace: return "side face";
        case NmRoleProfileEdge: return "profile edge";
        case NmRoleModifiedFace: return "modified face";
        case NmRoleCopiedBody: return "copied body";
        case NmRoleEntity: return "entity";
        case NmRoleBound: return "bound name";
        case NmRoleFaceByRole: return "face by role";
    }
    return "";
}

std::mutex g_unresolveLock;
int g_checkCallsLeft = 0;

// Counts one check and tells whether it is the chosen one. With 2 set, the first call leaves 1 and
// returns false, the second reaches 0 and returns true; later calls return false until the count
// is set again.
bool unresolveDue() {
    std::lock_guard<std::mutex> g(g_unresolveLock);
    if (g_checkCallsLeft <= 0) return false;
    return --g_checkCallsLeft == 0;
}

}  // namespace

extern "C" HRESULT NmTestUnresolveNextCheck(int n) {
    if (n < 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> g(g_unresolveLock);
    g_checkCallsLeft = n;
    return S_OK;
}

// Works in two passes: the first records which faces carry each name, the second fills one item
// per face, since sharing is known only once every face of every body has been read. Zero tags are
// skipped, and a tag that is not a body ends the call with the result still empty. The items are
// released with NmFreeCheckResult.
extern "C" HRESULT NmValidateBodyNames(TAG_LIST* bodies, int, IUnknown*, NmCheckResult* result) {
    if (!bodies || !result) return E_POINTER;
    result->items = nullptr;
    result->count = 0;
    std::vector<int> faces;
    int firstBody = 0;
    for (int i = 0; i < bodies->Count(); ++i) {
        int body = (*bodies)[i];
        if (body == 0) continue;
        if (classOf(body) != GM_CLASS_body) return E_INVALIDARG;
        if (!firstBody) firstBody = body;
        for (int f : entitiesOfClass(body, GM_CLASS_face)) faces.push_back(f);
    }
    // A test seam's unresolved item for the first body, after the faces'.
    const bool unresolve = unresolveDue() && firstBody;
    // The pending count has gone down by now even if the list held no body, because unresolveDue
    // is called before firstBody is tested.
    if (faces.empty() && !unresolve) return S_OK;
    auto* items = new (std::nothrow) NmCheckResultItem[faces.size() + (unresolve ? 1 : 0)];
    if (!items) return E_OUTOFMEMORY;
    // Faces by the names they carry: a name on more than one face does not
    // tell them apart.
    std::vector<std::vector<Name>> namesOfFace;
    // Names are compared whole: a name id alone does not tell names apart
    // (the two caps of a sweep share id 0).
    std::vector<std::pair<Name, std::vector<int>>> facesOfName;
    // Finds the faces of a name, adding an empty entry for a new one. The reference holds only
    // until the next call, as a growing vector may move its entries.
    auto facesWith = [&](const Name& n) -> std::vector<int>& {
        for (auto& entry : facesOfName)
            if (entry.first == n) return entry.second;
        facesOfName.emplace_back(n, std::vector<int>{});
        return facesOfName.back().second;
    };
    for (int f : faces) {
        namesOfFace.push_back(namesOf(f));
        for (const Name& n : namesOfFace.back()) {
            std::vector<int>& with = facesWith(n);
            // A face's names are handled together, so comparing with the last entry keeps a name
            // repeated on one face from looking shared.
            if (with.empty() || with.back() != f) with.push_back(f);
        }
    }
    for (std::size_t i = 0; i < faces.size(); ++i) {
        NmCheckResultItem& item = items[i];
        const std::vector<Name>& names = namesOfFace[i];
        item.value0 = faces[i];
        item.value1 = static_cast<std::int32_t>(names.size());
        // The entities that share a name of this face with another one (empty
        // when its names are its own).
        std::set<int> sharing;
        for (const Name& n : names) {
            const std::vector<int>& with = facesWith(n);
            // If faces 10 and 12 carry the same name, both items list 10 and 12, the face itself
            // included.
            if (with.size() > 1) sharing.insert(with.begin(), with.end());
        }
        // Walking the faces rather than the set lists the entities in the order they were
        // collected, not by tag.
        for (int f : faces)
            if (sharing.count(f)) item.entities.Add(f);
        bool usable = false;
        for (const Name& n : names) {
            NmCheckResultName r;
            r.nameId = nameId(n);
            r.first = roleText(n.role);
            if (n.kind == KindBound) {
                r.second = n.bindFunction.c_str();
                if (!n.keyBytes.empty()) {
                    r.buffer = new std::uint8_t[n.keyBytes.size()];
                    std::copy(n.keyBytes.begin(), n.keyBytes.end(), r.buffer);
                    r.length = static_cast<std::int32_t>(n.keyBytes.size());
                }
            }
            item.names.push_back(r);
            // One name with a positive feature id makes the face valid; sharing that name does not
            // change this.
            if (n.featureId > 0) usable = true;
        }
        item.valid = usable ? 1 : 0;
    }
    if (unresolve) {
        // The extra item carries a body's tag where the others carry a face's. With three faces it
        // is items[3] of four.
        items[faces.size()].value0 = firstBody;
        items[faces.size()].valid = 0;
    }
    result->items = items;
    result->count = static_cast<std::int32_t>(faces.size() + (unresolve ? 1 : 0));
    return S_OK;
}

extern "C" void NmFreeCheckResult(NmCheckResult* result) {
    if (!result) return;
    // Clearing the pointer and count lets a second call delete null, which does nothing.
    delete[] result->items;
    result->items = nullptr;
    result->count = 0;
}
