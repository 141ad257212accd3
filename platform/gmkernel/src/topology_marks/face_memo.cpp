// The memos of single faces' figures alive, so that all of them can be told
// to forget.
#include "face_memo.h"
#include "test_hooks.h"

#include <mutex>
#include <unordered_set>

namespace gmk {
namespace {

struct Memos {
    std::mutex lock;
    std::unordered_set<FaceMemoBase*> alive;
};

// Never destroyed: memos of threads that end late still leave it.
Memos& memos() {
    static Memos* m = new Memos();
    return *m;
}

}  // namespace

FaceMemoBase::FaceMemoBase() {
    Memos& m = memos();
    std::lock_guard<std::mutex> hold(m.lock);
    m.alive.insert(this);
}

FaceMemoBase::FaceMemoBase(const FaceMemoBase&) : FaceMemoBase() {}

FaceMemoBase::~FaceMemoBase() {
    Memos& m = memos();
    std::lock_guard<std::mutex> hold(m.lock);
    m.alive.erase(this);
}

void forgetRememberedFaces() {
    Memos& m = memos();
    std::lock_guard<std::mutex> hold(m.lock);
    for (FaceMemoBase* memo : m.alive) memo->forget();
}

}  // namespace gmk

int gmk::hooks::face_reads(long* read, long* made) {
    if (!read || !made) return GM_ERR_bad_argument;
    *read = gmk::faceReads.read;
    *made = gmk::faceReads.made;
    return GM_ERR_OK;
}
