// Reports of recomputes to the host besides their postings.
#include <featsvc/fs_helpers.h>

#include <gmkernel/gm.h>
#include <tarnbrook/host_interfaces.h>

#include <cmath>
#include <mutex>

namespace {

// The list and its lock live together because notes may be added, read and cleared from different
// threads.
struct Notes {
    std::mutex lock;
    std::vector<FsFeatureNote> notes;
};

Notes& notes() {
    static Notes n;
    return n;
}

void add(FsFeatureNote n) {
    Notes& s = notes();
    std::lock_guard<std::mutex> g(s.lock);
    s.notes.push_back(std::move(n));
}

}  // namespace

// Returns a copy made under the lock, so the caller can walk it while other notes are added or
// cleared.
std::vector<FsFeatureNote> FsGetFeatureNotes() {
    Notes& s = notes();
    std::lock_guard<std::mutex> g(s.lock);
    return s.notes;
}

void FsClearFeatureNotes() {
    Notes& s = notes();
    std::lock_guard<std::mutex> g(s.lock);
    s.notes.clear();
}

extern "C" {

int FsCanAcceptStatus(int facesBefore, const void*) { return facesBefore > 0 ? 1 : 0; }

// Tells whether the body has a face whose plane holds the profile's start point and whose normal
// points the same way as the given one.
int FsAskFaceFrame(int body, const void* geometry, const tagGUnitVector* normal) {
    if (!geometry || !normal) return 0;
    const auto* g = static_cast<const HostProfileGeometry*>(geometry);
    if (g->count <= 0) return 0;
    // Only the start of the first element is tested; the rest of the profile is not looked at.
    const double* s = g->elements[0].start;
    int n = 0;
    GM_tag_t* faces = nullptr;
    if (GM_BODY_ask_faces(body, &n, &faces) != GM_ERR_OK) return 0;
    int found = 0;
    for (int i = 0; i < n && !found; ++i) {
        tagGPosition p{};
        tagGUnitVector fn{};
        // A face that yields no point and normal is passed over and does not end the search.
        if (FsAskFacePointAndNormal(faces[i], &p, &fn) != GM_ERR_OK) continue;
        double along = fn.x * normal->x + fn.y * normal->y + fn.z * normal->z;
        double off = (s[0] - p.x) * fn.x + (s[1] - p.y) * fn.y + (s[2] - p.z) * fn.z;
        // An opposed face gives -1 for along and is refused. For a face through the origin with
        // normal (0, 0, 1), a start at z = 0 matches, while z = 0.001 is off by more than 1e-7.
        if (along > 1.0 - 1e-9 && std::fabs(off) < 1e-7) found = 1;
    }
    if (faces) GM_MEMORY_free(faces);
    return found;
}

HRESULT FsUpdateFeatureFaceData(IUnknown* feature, const std::set<int>* ids, int) {
    if (!feature) return E_POINTER;
    FsFeatureNote n{FsFeatureNote::FaceData, ComIdentity(feature), {}};
    // A null set still leaves a note, with an empty id list.
    if (ids) n.ids.assign(ids->begin(), ids->end());
    add(std::move(n));
    return S_OK;
}

void FsNoteFeatureFallback(IUnknown* feature) { add(FsFeatureNote{FsFeatureNote::Fallback, ComIdentity(feature), {}}); }

int QX_BODY_post_process(int body) {
    int type = 0;
    int err = GM_BODY_ask_type(body, &type);
    if (err != GM_ERR_OK) return err;
    // Other body types are left as they are and reported as success.
    if (type != GM_BODY_type_solid && type != GM_BODY_type_sheet) return GM_ERR_OK;
    return GM_BODY_simplify_geom(body);
}

}  // extern "C"
