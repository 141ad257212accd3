/*
 * Turns calls of the kernel and the vent services into functions that hand back plain vectors and
 * status codes. The kernel queries clear their output first, copy the results only on GM_ERR_OK
 * and then release the kernel's arrays on success and failure alike, so a failed call leaves an
 * empty output. They keep no state between calls. The vent part forwards its arguments unchanged
 * and returns the service's HRESULT, with VentBoundaryCurve owning the curve it queried.
 */
#include "frame/PlatformVent.h"

#include <featsvc/fs_vent.h>
#include <featutil/fu_journal.h>
#include <namingsvc/nm_vent.h>
#include <gmkernel/gm_facesets.h>
#include <gmkernel/gm_project.h>

#include "frame/PlatformKernel.h"

namespace pf {

namespace {
constexpr int kImprintAlongVersion = 2;
constexpr int kImprintAlongMethod = 22811;
constexpr int kImprintAlongMerge = 22780;
constexpr int kFaceSetsVersion = 1;
constexpr int kFaceSetsHoldingInclude = 15906;
constexpr int kClashOptionsVersion = 2;
}  // namespace

int FacesMakeSheetBodiesTracked(const std::vector<int>& faces, std::vector<int>& sheets,
                                std::vector<std::pair<int, int>>& copies) {
    sheets.clear();
    copies.clear();
    GM_FACE_make_sheet_bodies_o_t options{1, 1, 1};
    int n = 0;
    GM_tag_t* bodies = nullptr;
    GM_TOPOL_track_r_t tracking{};
    const int err = GM_FACE_make_sheet_bodies(static_cast<int>(faces.size()), faces.data(), &options, &n, &bodies,
                                              &tracking);
    if (err == GM_ERR_OK && bodies) sheets.assign(bodies, bodies + n);
    // Releases only the array of tags; the new sheet bodies live on and are reached through
    // sheets.
    GM_MEMORY_free(bodies);
    for (int i = 0; err == GM_ERR_OK && i < tracking.n_track_records; ++i) {
        const GM_TOPOL_track_t& r = tracking.track_records[i];
        // Keeps one-to-one records only, since a pair cannot hold a split or a merge: original 41
        // with product 87 gives (41, 87), while 41 with products 87 and 88 adds nothing. copies
        // can therefore be shorter than faces.
        if (r.n_original_topols == 1 && r.n_product_topols == 1)
            copies.emplace_back(r.original_topols[0], r.product_topols[0]);
    }
    FreeTopolTrack(&tracking);
    return err;
}

int BodyImprintCurvesAlongVector(int body, const std::vector<int>& curves, const std::vector<GM_interval_t>& intervals,
                                 const GM_vector_t& direction, double tolerance, std::vector<std::vector<int>>& made) {
    made.clear();
    // The kernel receives one count for both arrays, so unequal lengths would make it read past
    // the shorter one.
    if (curves.size() != intervals.size()) return GM_ERR_bad_argument;
    GM_BODY_imprint_cus_vec_o_t options{kImprintAlongVersion, kImprintAlongMethod, kImprintAlongMerge};
    GM_BODY_imprint_cus_vec_r_t results{};
    const int err = GM_BODY_imprint_cus_vec(body, static_cast<int>(curves.size()), curves.data(), intervals.data(),
                                            direction, tolerance, &options, &results);
    // A curve that made nothing still adds an empty vector, which keeps made[i] matched to
    // curves[i]: entity counts 2, 0, 1 give three vectors of those sizes.
    for (int i = 0; err == GM_ERR_OK && i < results.n_curves; ++i)
        made.emplace_back(results.entities[i], results.entities[i] + results.n_entities[i]);
    GM_BODY_imprint_cus_vec_r_f(&results);
    return err;
}

void JournalVentCurves(int body, const std::vector<int>& curves, const GM_vector_t& direction, double tolerance,
                       const char* name) {
    // These must stay the same options as in BodyImprintCurvesAlongVector, or the journal would
    // record a different imprint from the one performed.
    const GM_BODY_imprint_cus_vec_o_t options{kImprintAlongVersion, kImprintAlongMethod, kImprintAlongMerge};
    FuJournalVentCurve(body, static_cast<int>(curves.size()), curves.data(), direction.coord, tolerance, &options,
                       name);
}

int BodyFindFaceSets(int body, const std::vector<int>& edges, const std::vector<int>& include,
                     std::vector<std::vector<int>>& sets) {
    sets.clear();
    // The record borrows include's storage, so include must stay unchanged until the kernel call
    // returns.
    GM_BODY_find_facesets_o_t options{kFaceSetsVersion, kFaceSetsHoldingInclude, static_cast<int>(include.size()),
                                      include.data()};
    GM_boolean_r_t results{};
    const int err = GM_BODY_find_facesets(body, static_cast<int>(edges.size()), edges.data(), &options, &results);
    for (int i = 0; err == GM_ERR_OK && i < results.n_groups_a; ++i)
        sets.emplace_back(results.groups_a[i].faces, results.groups_a[i].faces + results.groups_a[i].n_faces);
    GM_boolean_r_f(&results);
    return err;
}

int TopolClashTypes(int a, int b, std::vector<int>& types) {
    types.clear();
    GM_TOPOL_clash_o_t options{};
    options.o_t_version = kClashOptionsVersion;
    int n = 0;
    GM_TOPOL_clash_t* clashes = nullptr;
    const int err = GM_TOPOL_clash(1, &a, nullptr, 1, &b, nullptr, &options, &n, &clashes);
    // One entry per clash, with repeated types kept; GM_ERR_OK with an empty list means that no
    // clash was reported.
    for (int i = 0; err == GM_ERR_OK && clashes && i < n; ++i) types.push_back(clashes[i].type);
    GM_MEMORY_free(clashes);
    return err;
}

int FaceShellFaces(int face, std::vector<int>& faces) {
    faces.clear();
    GM_tag_t shells[2] = {0, 0};
    if (int err = GM_FACE_ask_shells(face, shells)) return err;
    // Only the first of the two shell slots is followed, so a face without a shell there is
    // rejected as a bad argument.
    if (!shells[0]) return GM_ERR_bad_argument;
    int n = 0;
    GM_tag_t* tags = nullptr;
    GM_logical_t* senses = nullptr;
    const int err = GM_SHELL_ask_oriented_faces(shells[0], &n, &tags, &senses);
    if (err == GM_ERR_OK && tags) faces.assign(tags, tags + n);
    GM_MEMORY_free(tags);
    // The senses are not passed on, but the array still has to be released.
    GM_MEMORY_free(senses);
    return err;
}

// The codes pass through untranslated, so the build stops if the two sets of constants ever
// differ.
static_assert(kVentSettingCut == FsVentSettingCut && kVentSettingRound == FsVentSettingRound);
HRESULT QueryCoolVentSetting(int typeCode, int* value) { return FsQueryCoolVentSetting(typeCode, value); }

VentBoundaryCurve::~VentBoundaryCurve() { GcFreeObject(&curve_); }

HRESULT VentBoundaryCurve::Query(IUnknown* element) {
    // Releases the curve of an earlier query first, so the object can be reused without a leak; a
    // pointer taken from that earlier query is no longer valid.
    GcFreeObject(&curve_);
    return FsQueryCoolVentValue(element, &curve_, 0, 0);
}

static_assert(kVentFaceSide == NmVentFaceSide);

HRESULT ClassifyVentFace(int face, const ReObjectKey* key, IUnknown* domain, int* kind) {
    return NmClassifyVentFace(face, key, domain, kind);
}

}  // namespace pf
