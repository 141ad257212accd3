// Nested profile loops: which region lies inside which, found by imprinting
// copies of the regions on each other, and the directly nested regions cut out
// of their containers as holes.
#include "extrude/NestedProfiles.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "extrude/ExPlatform.h"

// The record owns its profile reference and its region body, so a body handed to another record
// must be zeroed here first or it would be deleted twice. The region2d pointer is only cleared,
// not freed.
NestedProfileRecord::~NestedProfileRecord() {
    if (profile) profile->Release();
    if (regionBody) pf::Delete(regionBody);
    region2d = nullptr;
}

namespace {

bool Contains(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }
void Remove(std::vector<int>& v, int x) { v.erase(std::remove(v.begin(), v.end(), x), v.end()); }

// The box cache is state shared between the pairwise pass and the merging steps. FitSheet leaves
// it alone because it runs on the records before the first box is asked.
class KernelNestingOps final : public NestingOps {
public:
    // The closed planar wire becomes its sheet region.
    void FitSheet(IUnknown*, int& body) override { xp::SheetFitGeometry(body); }
    // A null profile does not count as kept out, so its region still takes part in nesting.
    bool KeptOut(IUnknown* profile) override { return profile && pf::ProfileKeptOutOfNesting(profile); }
    // A failed type query reads as "not a sheet", which leaves the body out of the pairing.
    bool IsSheet(int body) override {
        int type = 0;
        return pf::BodyAskType(body, &type) == 0 && type == GM_BODY_type_sheet;
    }
    int Nestedness(int a, int b, int* out) override { return FindNestednessFlagByImprint(a, b, out); }
    // Regions whose boxes lie apart share no point: imprinting them on each
    // other gives nothing, so neither lies in the other. The boxes are asked
    // once per body while no region changes (the pairwise pass).
    bool MayMeet(int a, int b) override {
        // Asking the second box may grow the map, but an unordered_map keeps pointers to its
        // elements valid through a rehash, so the first pointer stays good.
        const GM_box_t* ba = Box(a);
        const GM_box_t* bb = Box(b);
        // Without both boxes nothing can be ruled out, so the imprint test has to decide.
        if (!ba || !bb) return true;
        // Coordinates 0 to 2 are the minima and 3 to 5 the maxima. A gap on one axis is enough: x
        // ranges 0..1 and 2..3 give 2 > 1 + kApart, hence false.
        for (int k = 0; k < 3; ++k)
            if (ba->coord[k] > bb->coord[k + 3] + kApart || bb->coord[k] > ba->coord[k + 3] + kApart) return false;
        return true;
    }
    HRESULT Merge(int bodyI, int bodyJ) override {
        // Cleared before the imprint, so that a failing return leaves no stale boxes behind
        // either.
        boxes_.clear();
        xp::ImprintResult r;
        if (xp::ImprintBodies(bodyI, bodyJ, &r) != 0) return E_FAIL;
        // Links are made by index, so they need two lists of equal length; otherwise the merge
        // still succeeds, without links.
        if (!r.first.empty() && r.first.size() == r.second.size())
            for (size_t k = 0; k < r.first.size(); ++k)
                if (FAILED(pf::AddPtdAttribute(r.second[k], r.first[k]))) return E_FAIL;
        return S_OK;
    }
    HRESULT KeepOuterFace(int body) override {
        boxes_.clear();
        std::vector<int> laminar;
        // A laminar edge has a face on one side only, so it lies on the border of the sheet and
        // its face is the one to keep. Deleting the other faces opens the holes.
        if (pf::BodyFindLaminarEdges(body, laminar) != 0) return E_FAIL;
        if (laminar.empty()) return S_OK;
        std::vector<int> edgeFaces, faces;
        if (pf::EdgeAskFaces(laminar[0], edgeFaces) != 0 || edgeFaces.empty()) return E_FAIL;
        if (pf::BodyAskFaces(body, faces) != 0) return E_FAIL;
        for (int f : faces)
            if (f != edgeFaces[0] && pf::FaceDeleteFromSheet(f) != 0) return E_FAIL;
        return S_OK;
    }
    void DeleteBody(int body) override {
        boxes_.clear();
        pf::Delete(body);
    }

private:
    // Boxes closer than this may still touch within the kernel's tolerance.
    static constexpr double kApart = 100 * GM_LINEAR_TOLERANCE;
    // A failed box query is stored as an empty entry, so it is not repeated until the cache is
    // cleared. The returned pointer must not be used after that clearing.
    const GM_box_t* Box(int body) {
        auto it = boxes_.find(body);
        if (it == boxes_.end()) {
            GM_box_t box{};
            it = boxes_.emplace(body, pf::BodyFindBox(body, &box) == 0 ? std::optional<GM_box_t>(box) : std::nullopt)
                     .first;
        }
        return it->second ? &*it->second : nullptr;
    }
    std::unordered_map<int, std::optional<GM_box_t>> boxes_;
};

}  // namespace

// Works in four steps: fit sheets, record who contains whom, merge level by level, then build the
// children lists. The lists in the records are appended to, so they are expected to be empty on
// entry. For A around B around C, B becomes a hole of A and C stays a region of its own.
HRESULT ResolveNestedProfilesWith(unsigned n, NestedProfileRecord* rec, bool merge, NestingOps& ops) {
    if (n == 0 || !rec) return E_INVALIDARG;
    HRESULT hr = S_OK;
    for (unsigned i = 0; i < n; ++i) {
        if (rec[i].regionBody) ops.FitSheet(rec[i].profile, rec[i].regionBody);
        rec[i].parent = -1;
    }
    // Pairwise nesting.
    for (unsigned i = 0; i < n; ++i) {
        // A record skipped here enters no list, so it keeps parent -1 and its body.
        if (ops.KeptOut(rec[i].profile) || !rec[i].regionBody || !ops.IsSheet(rec[i].regionBody)) continue;
        for (unsigned j = 0; j < n; ++j) {
            if (j == i) continue;
            // Both orders of a pair come up. A pair already decided is skipped, while one without
            // a verdict is asked again with the bodies swapped.
            if (Contains(rec[j].inside, int(i)) || Contains(rec[j].containing, int(i))) continue;
            if (ops.KeptOut(rec[j].profile) || !rec[j].regionBody || !ops.IsSheet(rec[j].regionBody)) continue;
            if (!ops.MayMeet(rec[i].regionBody, rec[j].regionBody)) continue;
            int flag = -1;
            // A kernel error leaves the pair unrelated instead of failing the whole call.
            if (ops.Nestedness(rec[i].regionBody, rec[j].regionBody, &flag) != 0) continue;
            if (flag == 1) {
                rec[i].inside.push_back(int(j));
                rec[j].containing.push_back(int(i));
            } else if (flag == 2) {
                rec[j].inside.push_back(int(i));
                rec[i].containing.push_back(int(j));
            }
        }
    }
    // Merge every directly nested region into its outermost container.
    for (;;) {
        int i = -1;
        // The next container is a region that holds others and lies in none. Its lists are emptied
        // at the end of the pass, so it is not picked twice and the loop ends.
        for (unsigned k = 0; k < n; ++k)
            if (!rec[k].inside.empty() && rec[k].containing.empty()) {
                i = int(k);
                break;
            }
        if (i < 0) break;
        std::vector<int> merged;
        for (;;) {
            int j = -1;
            // Directly nested means that i is the sole container. With A around B around C, C
            // lists both A and B and is passed over while A is worked on.
            for (unsigned k = 0; k < n; ++k)
                if (rec[k].containing.size() == 1 && rec[k].containing[0] == i) {
                    j = int(k);
                    break;
                }
            if (j < 0) break;
            // A failure returns at once, with earlier merges already done and no children lists
            // built.
            if (FAILED(ops.Merge(rec[i].regionBody, rec[j].regionBody))) return E_FAIL;
            rec[j].parent = i;
            ops.DeleteBody(rec[j].regionBody);
            // Zeroed so that the destructor does not delete the body again.
            rec[j].regionBody = 0;
            rec[j].inside.clear();
            // Emptying this list also keeps the search above from finding j a second time.
            rec[j].containing.clear();
            merged.push_back(j);
        }
        if (FAILED(ops.KeepOuterFace(rec[i].regionBody))) return E_FAIL;
        rec[i].inside.clear();
        rec[i].containing.clear();
        // Merged records leave the lists only after the inner loop. Done earlier, C would lose B,
        // be left with A alone and be merged into A as well. Now C ends with no container and can
        // become a container itself.
        for (unsigned k = 0; k < n; ++k) {
            for (int m : merged) {
                Remove(rec[k].inside, m);
                Remove(rec[k].containing, m);
            }
            Remove(rec[k].inside, i);
            Remove(rec[k].containing, i);
        }
    }
    for (unsigned j = 0; j < n; ++j)
        if (rec[j].parent != -1) rec[rec[j].parent].children.push_back(int(j));
    // Regions pass to the first merged record, record 0 first.
    if (merge && rec[0].parent != -1 && rec[0].regionBody == 0) {
        // If record 1 contains records 0 and 2, record 0 takes the body of record 1 and gets the
        // children 2 and 1. Record 2 then finds the body of record 1 gone and is skipped. The
        // parent fields stay as they were.
        for (unsigned a = 0; a < n; ++a) {
            int p = rec[a].parent;
            if (p == -1 || rec[a].regionBody != 0 || rec[p].regionBody == 0) continue;
            rec[a].regionBody = rec[p].regionBody;
            rec[p].regionBody = 0;
            for (int c : rec[p].children)
                if (c != int(a)) rec[a].children.push_back(c);
            rec[a].children.push_back(p);
        }
    }
    for (unsigned k = 0; k < n; ++k) rec[k].region2d = nullptr;
    return hr;
}

extern "C" HRESULT ResolveNestedProfiles(unsigned count, NestedProfileRecord* records, bool merge) {
    KernelNestingOps ops;
    return ResolveNestedProfilesWith(count, records, merge, ops);
}

// Returns 1 for a fin on an inner loop, the singular kind included.
extern "C" int JMIsFinPartOfAHole(int fin) {
    int type = 0;
    pf::FinAskLoopType(fin, &type);
    return (type == GM_LOOP_type_inner || type == GM_LOOP_type_inner_singular) ? 1 : 0;
}

extern "C" int FindNestednessFlagByImprint(int a, int b, int* out) {
    *out = -1;
    // The imprint changes the bodies it works on, so it runs on copies. A tag of 0 means that the
    // copy was not made.
    int ca = 0, cb = 0;
    int err = pf::Copy(a, &ca);
    if (err == 0) err = pf::Copy(b, &cb);
    if (err == 0) {
        xp::ImprintResult r;
        err = xp::ImprintBodies(ca, cb, &r);
        // An imprinted edge with a fin on an inner loop bounds a hole in its face, which shows
        // that the other region lies inside. A failed fin query counts as no hole.
        auto holeAt = [](int edge) {
            std::vector<int> fins;
            if (pf::EdgeAskFins(edge, fins) != 0) return false;
            for (int f : fins)
                if (JMIsFinPartOfAHole(f)) return true;
            return false;
        };
        if (err == 0) {
            if (!r.first.empty()) {
                if (holeAt(r.first[0])) *out = 1;
            }
            if (*out == -1 && !r.second.empty()) {
                if (holeAt(r.second[0])) *out = 2;
            }
        }
    }
    // Reached after errors too, so the copies do not outlive the call; the verdict is still -1 if
    // the imprint failed.
    if (ca) pf::Delete(ca);
    if (cb) pf::Delete(cb);
    return err;
}
