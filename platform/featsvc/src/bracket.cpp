// The change bracket on a kernel partition, and posting of results.
//
// A bracket is a rollback mark of the partition taken when it opens (the
// start mark). Closing it either discards the change (back to the start
// mark) or keeps it and hands out an end mark. The pair (start, end) is
// remembered so that posting a failed recompute can take the partition back
// to the start mark: a failed recompute leaves the part exactly as it was.
#include <featsvc/featsvc.h>

#include <coreutil/errors.h>
#include <gmkernel/gm.h>
#include <tarnbrook/records.h>

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace {

// The buffer the library's body-identity records keep their text in.
constexpr std::size_t kFsIdentityTextCapacity = 100;

struct OpenBracket {
    int partition;
    int startMark;
    int recompute;
};

// One lock guards all three containers. An entry in startOfEnd keeps its start mark alive for a
// later rollback, so removing an entry must go together with deleting that mark.
struct BracketState {
    std::mutex lock;
    std::vector<OpenBracket> open;     // innermost last
    std::map<int, int> startOfEnd;     // end mark -> start mark
    std::vector<FsPosting> postings;
};

// Built on first use, so it is ready even for a call made during static initialisation.
BracketState& bstate() {
    static BracketState s;
    return s;
}

bool isPartition(int partition) {
    GM_logical_t is = 0;
    return partition != 0 && GM_PARTITION_is(partition, &is) == GM_ERR_OK && is;
}

}  // namespace

// Opens a bracket. The mark must be taken before the caller changes anything, since it is the
// state a discard returns to. Brackets may nest, also on one partition.
extern "C" HRESULT FsBeginPartitionEdit(int partition, int recompute, int* startMark) {
    if (startMark) *startMark = 0;
    if (!isPartition(partition)) return HRerrEx(E_INVALIDARG, "not a partition", __FILE__, __LINE__, "FsBeginPartitionEdit");
    GM_tag_t mark = 0;
    int err = GM_PARTITION_make_pmark(partition, &mark);
    if (err != GM_ERR_OK || mark == 0) {
        GMerr(err, "cannot mark the partition", __FILE__, __LINE__, "FsBeginPartitionEdit");
        return E_FAIL;
    }
    BracketState& s = bstate();
    std::lock_guard<std::mutex> g(s.lock);
    s.open.push_back(OpenBracket{partition, mark, recompute});
    if (startMark) *startMark = mark;
    return S_OK;
}

// Changes nothing in the partition: the answer tells whether the tag names one.
extern "C" HRESULT FsTidyPartition(int partition) {
    return isPartition(partition) ? S_OK : E_INVALIDARG;
}

// Closes a bracket in one of three ways: roll back, keep without a mark, or keep with an end mark.
// The bracket leaves the open list before the kernel work starts, so it counts as closed even when
// that work fails and cannot be closed again.
extern "C" HRESULT FsEndPartitionEdit(int partition, int* endMark, int recompute, int discard, int startMark) {
    if (endMark) *endMark = 0;
    BracketState& s = bstate();
    OpenBracket b{};
    {
        std::lock_guard<std::mutex> g(s.lock);
        auto it = s.open.end();
        // Searches from the innermost bracket outwards. With marks 10 and 12 open on one
        // partition, a startMark of 0 closes 12, while 10 closes that one and leaves 12 open.
        for (auto i = s.open.rbegin(); i != s.open.rend(); ++i)
            if (i->partition == partition && (startMark == 0 || i->startMark == startMark)) {
                // The base of a reverse iterator lies one past its element, so it is advanced once
                // to get the forward iterator that erase needs.
                it = std::next(i).base();
                break;
            }
        if (it == s.open.end())
            return HRerrEx(E_INVALIDARG, "no open bracket", __FILE__, __LINE__, "FsEndPartitionEdit");
        b = *it;
        s.open.erase(it);
    }
    if (discard) {
        // The rollback has to come before the delete, as a deleted mark cannot be returned to. The
        // mark is deleted even if the rollback fails.
        int err = GM_PMARK_goto(b.startMark);
        GM_PMARK_delete(b.startMark);
        if (err != GM_ERR_OK) {
            GMerr(err, "cannot discard the change", __FILE__, __LINE__, "FsEndPartitionEdit");
            return E_FAIL;
        }
        return S_OK;
    }
    if (!endMark && recompute == 0) {
        // A read-only bracket kept without a mark.
        GM_PMARK_delete(b.startMark);
        return S_OK;
    }
    GM_tag_t mark = 0;
    int err = GM_PARTITION_make_pmark(partition, &mark);
    if (err != GM_ERR_OK || mark == 0) {
        GMerr(err, "cannot mark the partition", __FILE__, __LINE__, "FsEndPartitionEdit");
        // Without an end mark nothing would refer to the start mark any more, so it goes too. The
        // change itself stays in the partition.
        GM_PMARK_delete(b.startMark);
        return E_FAIL;
    }
    {
        std::lock_guard<std::mutex> g(s.lock);
        // From here the start mark belongs to the pair and lives until FsReleasePartitionMark is
        // called with the end mark.
        s.startOfEnd[mark] = b.startMark;
    }
    if (endMark)
        *endMark = mark;
    return S_OK;
}

// Deletes the end mark together with its start mark, after which the change can no longer be
// rolled back. An end mark with no recorded pair is deleted alone, and 0 gives S_FALSE.
extern "C" HRESULT FsReleasePartitionMark(int mark) {
    if (mark == 0) return S_FALSE;
    BracketState& s = bstate();
    {
        std::lock_guard<std::mutex> g(s.lock);
        auto it = s.startOfEnd.find(mark);
        if (it != s.startOfEnd.end()) {
            GM_PMARK_delete(it->second);
            s.startOfEnd.erase(it);
        }
    }
    return GM_PMARK_delete(mark) == GM_ERR_OK ? S_OK : E_FAIL;
}

extern "C" int FsAskBracketStartMark(int endMark) {
    BracketState& s = bstate();
    std::lock_guard<std::mutex> g(s.lock);
    auto it = s.startOfEnd.find(endMark);
    return it == s.startOfEnd.end() ? 0 : it->second;
}

// Records what the caller posted and what came of it. A failed status with an end mark first takes
// the partition back to the start of its bracket; any other posting leaves the marks alone.
extern "C" void FsPostFeatureResult(HRESULT* status, IUnknown* input1, IUnknown* input0, int count,
                                    FeatureResultBody* records, int* endMark, int featureError, int flags) {
    FsPosting p{};
    p.statusIn = status ? *status : S_OK;
    p.input0 = ComIdentity(input0);
    p.input1 = ComIdentity(input1);
    if (records && count > 0)
        for (int i = 0; i < count; ++i) {
            const FeatureResultBody& r = records[i];
            // The naming value is a pointer for a body identity and a number otherwise. Both are
            // kept in one integer, so the mode must be read before the value.
            std::intptr_t value = r.namingMode == kNamingBodyIdentity
                                      ? reinterpret_cast<std::intptr_t>(r.namingValue.namingRecord)
                                      : static_cast<std::intptr_t>(r.namingValue.namingId);
            FsPostedRecord posted{r.resultEntity, r.resultKind, r.namingMode, value, {}, {}};
            if (r.namingMode == kNamingBodyIdentity && r.namingValue.namingRecord) {
                const char* text = static_cast<const char*>(r.namingValue.namingRecord);
                // The text is copied so that the posting does not depend on the caller's record.
                // At most 99 characters are read, which bounds the read when no terminator is
                // found.
                posted.identityText.assign(text, strnlen(text, kFsIdentityTextCapacity - 1));
            }
            if (r.intData && r.intSize > 0) posted.ints.assign(r.intData, r.intData + r.intSize);
            p.records.push_back(std::move(posted));
        }
    p.endMarkIn = endMark ? *endMark : 0;
    p.featureError = featureError;
    p.flags = flags;
    if (status && FAILED(*status) && endMark && *endMark != 0) {
        // A 0 here means the end mark has no recorded start. That counts as a failed rollback: the
        // status becomes E_FAIL and the caller keeps its end mark.
        int start = FsAskBracketStartMark(*endMark);
        int err = start ? GM_PMARK_goto(start) : GM_ERR_bad_argument;
        if (err == GM_ERR_OK) {
            p.rolledBack = true;
            // Comes after the rollback because it deletes the start mark. It also takes the
            // state's lock, which is not recursive, so this function must not hold that lock yet.
            FsReleasePartitionMark(*endMark);
            *endMark = 0;
        } else {
            GMerr(err, "cannot roll the failed change back", __FILE__, __LINE__, "FsPostFeatureResult");
            *status = E_FAIL;
        }
    }
    p.statusOut = status ? *status : S_OK;
    p.endMarkOut = endMark ? *endMark : 0;
    BracketState& s = bstate();
    std::lock_guard<std::mutex> g(s.lock);
    s.postings.push_back(std::move(p));
}

// Returns a copy made under the lock, so later postings do not disturb a caller that is reading
// it.
std::vector<FsPosting> FsGetPostings() {
    BracketState& s = bstate();
    std::lock_guard<std::mutex> g(s.lock);
    return s.postings;
}

std::size_t FsPostingCount() {
    BracketState& s = bstate();
    std::lock_guard<std::mutex> g(s.lock);
    return s.postings.size();
}

// With no postings or a null output the answer is false and nothing is written.
bool FsLastPosting(FsPosting* posting) {
    BracketState& s = bstate();
    std::lock_guard<std::mutex> g(s.lock);
    if (s.postings.empty() || !posting) return false;
    *posting = s.postings.back();
    return true;
}

// Forgets the postings alone; open brackets and recorded mark pairs stay valid.
void FsClearPostings() {
    BracketState& s = bstate();
    std::lock_guard<std::mutex> g(s.lock);
    s.postings.clear();
}
