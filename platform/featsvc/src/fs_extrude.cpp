// Part services: profile sweeps and the booleans of tools with the part.

#include "featsvc/fs_extrude.h"

#include <featutil/featutil.h>
#include <featutil/fu_heavy.h>
#include <gmkernel/gm.h>
#include <namingsvc/namingsvc.h>

#include <cstring>
#include <vector>

namespace {

class KernelCall {
public:
    explicit KernelCall(const char* label) { FuBeginKernelCall(label); }
    ~KernelCall() { FuEndKernelCall(); }
    KernelCall(const KernelCall&) = delete;
    KernelCall& operator=(const KernelCall&) = delete;
};

GM_vector_t vec(const void* threeDoubles, double scale) {
    const auto* d = static_cast<const double*>(threeDoubles);
    return GM_vector_t{{d[0] * scale, d[1] * scale, d[2] * scale}};
}

void fillInfo(void* out, int passIndex, const GM_sweep_r_t& r) {
    if (!out) return;
    auto* info = static_cast<FsSweepInfo*>(out);
    info->passIndex = passIndex;
    info->startCap = r.start_cap;
    info->endCap = r.end_cap;
    info->sideFaceCount = r.n_side_faces;
}

// Hands the side faces and their source edges to the caller (each output
// may be null) and releases what is not taken.
void handOver(GM_sweep_r_t& r, int* sideFaceCount, int** sideFaces, int** sourceMap) {
    if (sideFaceCount) *sideFaceCount = r.n_side_faces;
    if (sideFaces) {
        *sideFaces = r.side_faces;
        r.side_faces = nullptr;
    }
    if (sourceMap) {
        *sourceMap = r.source_edges;
        r.source_edges = nullptr;
    }
    GM_sweep_r_f(&r);
}

std::vector<int> edgesOf(int body) {
    int n = 0;
    GM_tag_t* edges = nullptr;
    std::vector<int> out;
    if (GM_BODY_ask_edges(body, &n, &edges) == GM_ERR_OK && edges) out.assign(edges, edges + n);
    if (edges) GM_MEMORY_free(edges);
    return out;
}

// A copy of the profile taken before a sweep that may leave none of the
// profile's edges in the tool (a full turn): a swept-away profile edge is
// named after through its copy.
class ProfileCopy {
public:
    explicit ProfileCopy(int profileBody) : before_(edgesOf(profileBody)) {
        if (GM_ENTITY_copy(profileBody, &copy_) != GM_ERR_OK) copy_ = 0;
        if (copy_) copied_ = edgesOf(copy_);
        if (copied_.size() != before_.size()) copied_.clear();
    }
    ~ProfileCopy() {
        if (copy_) GM_ENTITY_delete(1, &copy_);
    }
    ProfileCopy(const ProfileCopy&) = delete;
    ProfileCopy& operator=(const ProfileCopy&) = delete;
    // The edge whose names stand for a profile edge after the sweep.
    int NameSource(int edge) const {
        GM_logical_t alive = 0;
        if (GM_ENTITY_is(edge, &alive) == GM_ERR_OK && alive) return edge;
        for (std::size_t i = 0; i < copied_.size(); ++i)
            if (before_[i] == edge) return copied_[i];
        return edge;
    }

private:
    std::vector<int> before_, copied_;
    int copy_ = 0;
};

// A tool whose side faces carry no name yet is named from its profile: each
// side face after the profile edge it was swept from, the start cap as the
// bottom cap and the far cap as the top cap. The faces the tool leaves in
// the part are then known as the feature's.
void nameToolFaces(const GM_sweep_r_t& r, IUnknown* domain, int featureId, int profileBody,
                   const ProfileCopy* profile = nullptr) {
    if (r.n_side_faces <= 0 || !r.side_faces || !r.source_edges) return;
    int ids[1] = {0}, count = 0;
    NmAskNameIds(r.side_faces[0], ids, 1, 1, nullptr, &count);
    if (count != 0) return;
    // A side face whose profile edge has no name stays for the result's naming.
    for (int i = 0; i < r.n_side_faces; ++i) {
        const int edge = profile ? profile->NameSource(r.source_edges[i]) : r.source_edges[i];
        NmNameSideFace(domain, edge, r.side_faces[i], featureId, profileBody);
    }
    if (r.start_cap) NmNameBottomCap(domain, r.start_cap, featureId, profileBody);
    if (r.end_cap) NmNameTopCap(domain, r.end_cap, featureId, profileBody);
}

// Whether every edge of a face carries an attribute of the definition.
bool allEdgesCarry(int face, int attdef) {
    int n = 0;
    GM_tag_t* edges = nullptr;
    if (GM_FACE_ask_edges(face, &n, &edges) != GM_ERR_OK) return false;
    bool all = n > 0;
    for (int i = 0; all && i < n; ++i) {
        GM_tag_t attrib = 0;
        all = GM_ENTITY_ask_first_attrib(edges[i], attdef, &attrib) == GM_ERR_OK && attrib != 0;
    }
    if (edges) GM_MEMORY_free(edges);
    return all;
}

// The sweep made for the tracked boolean: the start cap and the side faces
// are faces to keep, the far cap is a temporary face. A start cap bounded
// only by marked profile edges (a closed profile marked by its cutout)
// carries the mark as well: the face the to-next selection measures from.
void markTrackedTool(const GM_sweep_r_t& r) {
    int keep = 0, temp = 0, mark = 0, at = 0;
    FuGetKeepAttdef(&keep);
    FuGetTempFaceAttdef(&temp);
    FuGetMarkAttdef(&mark);
    if (keep) {
        if (r.start_cap) GM_ATTRIB_create_empty(r.start_cap, keep, &at);
        for (int i = 0; r.side_faces && i < r.n_side_faces; ++i) GM_ATTRIB_create_empty(r.side_faces[i], keep, &at);
    }
    if (temp && r.end_cap) GM_ATTRIB_create_empty(r.end_cap, temp, &at);
    if (mark && r.start_cap && allEdgesCarry(r.start_cap, mark)) GM_ATTRIB_create_empty(r.start_cap, mark, &at);
}

}  // namespace

extern "C" {

int FsExtrudeProfile(int profileBody, const tagGUnitVector* direction, double distance, IUnknown* domain,
                     int featureId, int /*targetBody*/, int* capFaceA, int* capFaceB, int* sideFaceCount,
                     int** sideFaces, int** sourceMap, void* out, int flag, int passIndex) {
    if (capFaceA) *capFaceA = 0;
    if (capFaceB) *capFaceB = 0;
    if (sideFaceCount) *sideFaceCount = 0;
    if (sideFaces) *sideFaces = nullptr;
    if (sourceMap) *sourceMap = nullptr;
    if (!direction) return GM_ERR_bad_argument;
    KernelCall call("FsExtrudeProfile");
    GM_sweep_r_t r;
    std::memset(&r, 0, sizeof(r));
    const int err = GM_BODY_sweep(profileBody, vec(direction, distance), &r);
    if (err != GM_ERR_OK) return err;
    nameToolFaces(r, domain, featureId, profileBody);
    if (flag == 1) markTrackedTool(r);
    if (capFaceA) *capFaceA = r.start_cap;
    if (capFaceB) *capFaceB = r.end_cap;
    fillInfo(out, passIndex, r);
    handOver(r, sideFaceCount, sideFaces, sourceMap);
    return GM_ERR_OK;
}

int FsRevolveProfile(int profileBody, const tagGPosition* axisPoint, const tagGUnitVector* axisDirection,
                     double angle, IUnknown* domain, int featureId, int /*targetBody*/, void* out,
                     int /*flag*/, int* sideFaceCount, int** sideFaces, int** sourceMap, void* out2,
                     int passIndex) {
    if (sideFaceCount) *sideFaceCount = 0;
    if (sideFaces) *sideFaces = nullptr;
    if (sourceMap) *sourceMap = nullptr;
    if (!axisPoint || !axisDirection) return GM_ERR_bad_argument;
    KernelCall call("FsRevolveProfile");
    GM_axis1_t axis{vec(axisPoint, 1.0), vec(axisDirection, 1.0)};
    GM_sweep_r_t r;
    std::memset(&r, 0, sizeof(r));
    const ProfileCopy profile(profileBody);
    const int err = GM_BODY_spin(profileBody, axis, angle, &r);
    if (err != GM_ERR_OK) return err;
    nameToolFaces(r, domain, featureId, profileBody, &profile);
    fillInfo(out, passIndex, r);
    fillInfo(out2, passIndex, r);
    handOver(r, sideFaceCount, sideFaces, sourceMap);
    return GM_ERR_OK;
}

int FsExtrudeFromTo(int* /*targetBody*/, int* profileBody, const ExtentProfileFrame* /*frame*/, int* fromLimit,
                    int* toLimit, const tagGUnitVector* normal, int /*profileSide*/, int /*isProtrusion*/,
                    IUnknown* domain, int featureId, int* featureError, int /*flag*/,
                    FsExtrudeCallback callback, void* context) {
    if (!profileBody || !fromLimit || !toLimit || !normal) return GM_ERR_bad_argument;
    KernelCall call("FsExtrudeFromTo");
    GM_sweep_r_t r;
    std::memset(&r, 0, sizeof(r));
    int missed = 0;
    // The sweep gives the profile new topology: the profile edges the side
    // faces are named after are read from a copy made before it.
    const ProfileCopy profile(*profileBody);
    const int err = GM_BODY_sweep_between(*profileBody, vec(normal, 1.0), *fromLimit, *toLimit, &r, &missed);
    if (err != GM_ERR_OK) {
        // Limits that coincide across the sweep count as a from limit that
        // bounds nothing.
        if (missed && featureError) *featureError = missed == 2 ? 220 : 219;
        GM_sweep_r_f(&r);
        return err;
    }
    if (domain) nameToolFaces(r, domain, featureId, *profileBody, &profile);
    int result = GM_ERR_OK;
    if (callback) result = callback(context, *profileBody, r.n_side_faces, r.side_faces);
    GM_sweep_r_f(&r);
    return result;
}

int FsBooleanBodies(int* tool, int* target, int function, GUserText* /*label*/) {
    if (!tool || !target || *tool == 0 || *target == 0) return GM_ERR_bad_argument;
    GM_boolean_o10_t options;
    std::memset(&options, 0, sizeof(options));
    options.o_t_version = 10;
    options.function = function;
    options.check_result = 1;
    options.side = GM_boolean_keep_both;
    options.token_b = 21801;
    options.tolerance = 1e-5;
    int n = 0;
    int* bodies = nullptr;
    const int err = FuBodyBoolean(*target, 1, tool, &options, &n, &bodies);
    if (bodies) GM_MEMORY_free(bodies);
    if (err != GM_ERR_OK && err != GM_ERR_bool_accepted) return err;
    *tool = 0;
    return GM_ERR_OK;
}

int FsBooleanBodiesGeneral(int* tool, int* target, int function, GUserText* label, IUnknown* /*domain*/,
                           int /*version*/) {
    return FsBooleanBodies(tool, target, function, label);
}

}  // extern "C"
