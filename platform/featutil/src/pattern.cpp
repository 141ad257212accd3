// The face pattern of the feature utilities: the seeds' feature volume
// (capped, or by local defeaturing, in the order the options give) copied
// once per transform and combined with their body in one boolean.

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "featutil/fu_heavy.h"
#include "featutil/fu_pattern.h"
#include "heavy_call.h"

#include <gmkernel/gm.h>
#include <gmkernel/gm_copy_moved.h>
#include <gmkernel/gm_face_pattern.h>
#include <gmkernel/gm_ops.h>
#include <gmkernel/gm_topol.h>

namespace {

// Geometry closer than this counts as touching in the pattern's boolean.
constexpr double kPatternBooleanTolerance = 1e-5;
// Used when a copy is moved to its place. It is a thousand times finer than the boolean's
// tolerance, 1e-8 against 1e-5.
constexpr double kPatternMoveTolerance = 1e-8;

// Accepts one version and, in the slots after it, known tokens. Slots 3 and 4 are judged as a
// pair: a cap-last token beside a cap-first one is refused although each is known by itself. The
// version is tested first, so a record with another version is not read any further.
bool patternOptionsValid(const int* o) {
    if (!o || o[0] != FuPatternOptionVersion) return false;
    const bool a = o[1] == FuPatternTokenA0 || o[1] == FuPatternTokenA1;
    const bool b = o[2] == FuPatternTokenB0 || o[2] == FuPatternTokenB1;
    const bool cd = (o[3] == FuPatternTokenCapLast && o[4] == FuPatternTokenDCapLast) ||
                    (o[3] == FuPatternTokenCapFirst && o[4] == FuPatternTokenDCapFirst);
    const bool e = o[5] == FuPatternTokenE0 || o[5] == FuPatternTokenE1;
    return a && b && cd && e;
}

// The order of the faces matters to callers: PatternRound::run matches the faces of a copy to
// those of the volume by position. A failed query gives an empty list.
std::vector<int> facesOfBody(int body) {
    int n = 0;
    int* faces = nullptr;
    std::vector<int> out;
    if (GM_BODY_ask_faces(body, &n, &faces) == GM_ERR_OK) out.assign(faces, faces + n);
    GM_MEMORY_free(faces);
    return out;
}

// Also false when the query itself fails, so a tag that no longer stands for a face is simply not
// on the body.
bool faceOfBody(int face, int body) {
    int owner = 0;
    return GM_FACE_ask_body(face, &owner) == GM_ERR_OK && owner == body;
}

// Copies that share volume with one another would merge in the boolean
// (and many near-coincident copies make the boolean itself run away): each
// such copy is marked before any boolean. Pairs are met by their boxes along
// x; a pair whose boxes overlap is settled by the cheap clash verdict, the
// whole clash test only where that cannot tell; a pair whose copies are both
// marked already is not looked at again.
std::vector<bool> overlappingCopies(const std::vector<int>& tools) {
    const size_t n = tools.size();
    std::vector<bool> marked(n, false);
    std::vector<GM_box_t> boxes(n);
    // Holds the copies whose box could be found; one without a box is compared with nothing and
    // stays unmarked.
    std::vector<size_t> order;
    for (size_t i = 0; i < n; ++i)
        if (GM_TOPOL_find_box(tools[i], &boxes[i]) == GM_ERR_OK) order.push_back(i);
    // Sorted by low x, so the inner loop can stop at the first box that starts at or beyond the
    // high x of the current one. With x ranges 0 to 2, 1 to 3 and 5 to 6, the first copy is
    // compared with the second, and the third ends its loop because 5 is not below 2.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].coord[0] < boxes[b].coord[0]; });
    // Coordinates 0 to 2 are the low corner of a box and 3 to 5 the high one. Boxes that merely
    // touch count as apart, since they share no volume.
    auto apart = [&](size_t a, size_t b) {
        for (int k = 0; k < 3; ++k)
            if (boxes[a].coord[3 + k] <= boxes[b].coord[k] || boxes[b].coord[3 + k] <= boxes[a].coord[k]) return true;
        return false;
    };
    for (size_t p = 0; p < order.size(); ++p) {
        const size_t i = order[p];
        for (size_t q = p + 1; q < order.size() && boxes[order[q]].coord[0] < boxes[i].coord[3]; ++q) {
            const size_t j = order[q];
            // Both must be marked for the pair to be skipped; with one marked, the test can still
            // find that the other needs its mark.
            if ((marked[i] && marked[j]) || apart(i, j)) continue;
            int verdict = GM_TOPOL_clash_verdict_undecided;
            // A failed query is treated like an undecided one, so the whole clash test settles the
            // pair.
            if (GM_TOPOL_decide_clash(tools[i], tools[j], &verdict) != GM_ERR_OK)
                verdict = GM_TOPOL_clash_verdict_undecided;
            if (verdict == GM_TOPOL_clash_verdict_apart) continue;
            bool shared = verdict == GM_TOPOL_clash_verdict_shared;
            if (!shared) {
                int nClashes = 0;
                GM_TOPOL_clash_t* clashes = nullptr;
                GM_TOPOL_clash_o_t o{};
                o.o_t_version = 2;
                const GM_tag_t a = tools[i], b = tools[j];
                // Contact without shared volume is not enough: just interference or containment
                // marks the pair. If this test fails too, the pair stays unmarked.
                if (GM_TOPOL_clash(1, &a, nullptr, 1, &b, nullptr, &o, &nClashes, &clashes) == GM_ERR_OK)
                    for (int c = 0; c < nClashes; ++c)
                        if (clashes[c].type == GM_TOPOL_clash_interference ||
                            clashes[c].type == GM_TOPOL_clash_containment)
                            shared = true;
                GM_MEMORY_free(clashes);
            }
            if (shared) marked[i] = marked[j] = true;
        }
    }
    return marked;
}

// One round: the volume made again, copied for the active entries and
// combined with the body. Entries that fail get their status; made entries
// get their copies' images. Answers false when the round could not run.
struct PatternRound {
    int body;
    const std::vector<int>& seeds;
    int nTransforms;
    const int* transforms;
    std::vector<int>& status;                 // per transform; 0 while active
    std::vector<std::vector<int>>& images;    // per transform: the faces made from the seeds
    bool capFirst;                            // the capped volume is tried before the defeatured one

    // The seeds' feature volume by the first route that closes.
    int makeVolume(int nSeeds, std::vector<int>& seedImages, int* volume, int* sense) const {
        // Either route fills seedImages so that element i is the volume's face for seed i. When
        // the first route fails, the other is run with the same outputs.
        int err = capFirst ? GM_FACE_make_feature_volume(nSeeds, seeds.data(), volume, sense, seedImages.data())
                           : GM_FACE_make_defeatured_volume(nSeeds, seeds.data(), volume, sense, seedImages.data());
        if (err == GM_ERR_OK) return err;
        return capFirst ? GM_FACE_make_defeatured_volume(nSeeds, seeds.data(), volume, sense, seedImages.data())
                        : GM_FACE_make_feature_volume(nSeeds, seeds.data(), volume, sense, seedImages.data());
    }

    bool run() {
        const int nSeeds = int(seeds.size());
        int volume = 0, sense = 0;
        std::vector<int> seedImages(seeds.size(), 0);
        // With no volume by either route, the entries still active are settled as such. The answer
        // is true because this is a finding about the entries and not a failed round; the caller
        // then finds no active entry and stops.
        if (makeVolume(nSeeds, seedImages, &volume, &sense) != GM_ERR_OK) {
            for (int& s : status)
                if (s == 0) s = FuPatternEntryNoVolume;
            return true;
        }
        const std::vector<int> volumeFaces = facesOfBody(volume);
        // seedAt[i] is the position of seed i's image among the volume's faces, and capAt lists
        // the positions of the other faces. Volume faces {31, 32, 33} with seed images {33, 31}
        // give seedAt {2, 0} and capAt {1}.
        std::vector<size_t> seedAt(seeds.size());
        std::vector<size_t> capAt;
        for (size_t f = 0; f < volumeFaces.size(); ++f) {
            bool isSeed = false;
            for (size_t i = 0; i < seeds.size(); ++i)
                if (seedImages[i] == volumeFaces[f]) {
                    seedAt[i] = f;
                    isSeed = true;
                }
            if (!isSeed) capAt.push_back(f);
        }
        // One moved copy per active entry.
        std::vector<int> tools, toolEntry;
        std::vector<std::vector<int>> seedCopies(static_cast<size_t>(nTransforms)), capCopies(static_cast<size_t>(nTransforms));
        bool failed = false;
        for (int k = 0; k < nTransforms; ++k) {
            if (status[size_t(k)]) continue;
            int copy = 0;
            // A failure does not end the loop: the remaining copies are still tried, so one round
            // can find several failing entries.
            if (GM_BODY_copy_transformed(volume, transforms[k], kPatternMoveTolerance, &copy) != GM_ERR_OK) {
                status[size_t(k)] = FuPatternEntryFailed;
                failed = true;
                continue;
            }
            const std::vector<int> copyFaces = facesOfBody(copy);
            // Faces are carried over by position, which needs equal counts; a copy with a
            // different count is deleted and its entry fails.
            if (copyFaces.size() != volumeFaces.size()) {
                GM_ENTITY_delete(1, &copy);
                status[size_t(k)] = FuPatternEntryFailed;
                failed = true;
                continue;
            }
            for (size_t i = 0; i < seeds.size(); ++i) seedCopies[size_t(k)].push_back(copyFaces[seedAt[i]]);
            for (size_t c : capAt) capCopies[size_t(k)].push_back(copyFaces[c]);
            tools.push_back(copy);
            // Keeps the transform behind each tool, as the two indexes drift apart once entries
            // are skipped: with entry 1 of four out, toolEntry is {0, 2, 3}.
            toolEntry.push_back(k);
        }
        // The volume has served as the template of the copies and takes no part in the boolean.
        GM_ENTITY_delete(1, &volume);
        // Skipped when a copy has failed, because the round will be repeated without that entry
        // and the overlap test then runs on the remaining copies.
        if (!failed && tools.size() > 1) {
            const std::vector<bool> overlapping = overlappingCopies(tools);
            for (size_t t = 0; t < tools.size(); ++t)
                if (overlapping[t]) {
                    status[size_t(toolEntry[t])] = FuPatternEntrySplitOrMerged;
                    failed = true;
                }
        }
        // Any failure so far ends the round before the costly boolean, whose result would be
        // rolled back anyway. The changed statuses tell the caller to go round again.
        if (failed || tools.empty()) {
            if (!tools.empty()) GM_ENTITY_delete(int(tools.size()), tools.data());
            return true;
        }

        // A copied face whose image is a face the body had already has
        // merged with the body (a copy onto the seed itself).
        const std::vector<int> facesBefore = facesOfBody(body);
        // Taken before the boolean, since afterwards old and new faces of the body can no longer
        // be told apart by asking it.
        const std::set<int> existing(facesBefore.begin(), facesBefore.end());
        GM_boolean_o10_t o{};
        o.o_t_version = 10;
        // The sense tells whether the seeds' volume had added material to the body; if so the
        // copies are united with it, otherwise they are cut out.
        o.function = sense == GM_FACE_volume_added ? GM_boolean_unite : GM_boolean_subtract;
        o.check_result = 1;
        o.side = GM_boolean_keep_both;
        o.selective = 1;
        o.token_b = GM_boolean_token_b;
        o.tolerance = kPatternBooleanTolerance;
        GM_track_r_t tracking{};
        GM_boolean_r_t report{};
        int err = FuBodyBoolean2(body, int(tools.size()), tools.data(), &o, &tracking, &report);
        // The call can return without error while its report says that the boolean failed, so the
        // two are folded into one error.
        if (err == GM_ERR_OK && report.status == GM_boolean_result_failed) err = GM_ERR_bool_failed;
        std::multimap<int, int> products;
        // GM_ERR_bool_accepted is taken as a success here and in the test below.
        if (err == GM_ERR_OK || err == GM_ERR_bool_accepted) {
            for (int e = 0; e < tracking.n_entries; ++e) {
                const GM_track_entry_t& entry = tracking.entries[e];
                if (entry.cls != GM_CLASS_face) continue;
                // Each original is paired with each product of its entry: originals {5, 6} with
                // product 9 give 5 to 9 and 6 to 9, which later shows up as two claims on face 9.
                for (int a = 0; a < entry.n_originals; ++a)
                    for (int p = 0; p < entry.n_products; ++p) products.emplace(entry.originals[a], entry.products[p]);
            }
        }
        GM_track_r_f(&tracking);
        GM_boolean_r_f(&report);
        // False makes the caller roll back and report a kernel failure for the whole pattern,
        // without blaming single entries.
        if (err != GM_ERR_OK && err != GM_ERR_bool_accepted) {
            GM_ENTITY_delete(int(tools.size()), tools.data());
            return false;
        }
        // A copied face may live on under its own tag, through tracked products, or both. Tags
        // that are not faces of the body now are dropped, so an empty answer means that nothing of
        // the face is left on it.
        auto imagesOf = [&](int face) {
            std::vector<int> out;
            if (faceOfBody(face, body)) out.push_back(face);
            auto range = products.equal_range(face);
            for (auto it = range.first; it != range.second; ++it)
                if (faceOfBody(it->second, body)) out.push_back(it->second);
            return out;
        };
        // A face of the result claimed by more than one copied face: merged.
        std::map<int, int> claims;
        std::vector<std::vector<std::vector<int>>> found(static_cast<size_t>(nTransforms));
        // The claims of all entries are counted before any entry is judged; judging in the same
        // loop would miss a later entry's claim on the same face.
        for (int k : toolEntry) {
            for (int f : seedCopies[size_t(k)]) {
                found[size_t(k)].push_back(imagesOf(f));
                for (int img : found[size_t(k)].back()) ++claims[img];
            }
        }
        for (int k : toolEntry) {
            size_t total = 0;
            bool single = true;
            for (const auto& imgs : found[size_t(k)]) {
                total += imgs.size();
                // An entry is whole when each seed copy has exactly one image, claimed once and
                // not a face the body had before. If two seed copies both end up as face 50,
                // claims[50] is 2 and the entry counts as split or merged.
                if (imgs.size() != 1 || claims[imgs.front()] != 1 || existing.count(imgs.front())) single = false;
            }
            // A cap that lives on as a face of the result did not land on the
            // body's surface: a boss standing off it, or a pocket buried in
            // the material as a void.
            bool capOutside = false;
            for (int cap : capCopies[size_t(k)])
                if (!imagesOf(cap).empty()) capOutside = true;
            // Missed is tested first, so an entry with a surviving cap is reported as missed even
            // if its seed faces were also split.
            if (total == 0 || capOutside)
                status[size_t(k)] = FuPatternEntryMissed;
            else if (!single)
                status[size_t(k)] = FuPatternEntrySplitOrMerged;
            else
                for (const auto& imgs : found[size_t(k)]) images[size_t(k)].push_back(imgs.front());
        }
        int faults = 0;
        GM_check_fault_t* list = nullptr;
        const int checked = GM_BODY_check(body, &faults, &list);
        GM_MEMORY_free(list);
        // The check covers the whole body and cannot tell which copy is at fault, so the entries
        // of this round that had passed are marked invalid together.
        if (checked != GM_ERR_OK || faults > 0)
            for (int k : toolEntry)
                if (status[size_t(k)] == 0) status[size_t(k)] = FuPatternEntryInvalid;
        return true;
    }
};

}  // namespace

namespace {

// Checks the arguments, then repeats PatternRound from a partition mark until a round fails no
// further entry, and copies the statuses and images into the result. Bad input and kernel failures
// are reported in result->overall while the return value is GM_ERR_OK, so a caller must read both.
int copyFacePattern(int nSeeds, const int* seeds, int nTransforms, const int* transforms, const int* options,
                    FuPatternResult* result) {
    if (!result) return GM_ERR_bad_argument;
    *result = FuPatternResult{FuPatternNoneMade, 0, nullptr};
    if (nSeeds < 1 || !seeds || nTransforms < 0 || (nTransforms > 0 && !transforms)) {
        result->overall = nSeeds < 1 || !seeds ? FuPatternBadSeeds : FuPatternBadTransform;
        return GM_ERR_OK;
    }
    int body = 0;
    for (int i = 0; i < nSeeds; ++i) {
        int owner = 0;
        int cls = 0;
        // body is 0 until the first seed has given its owner; from then on each seed must be a
        // face of that same body.
        if (GM_ENTITY_ask_class(seeds[i], &cls) != GM_ERR_OK || cls != GM_CLASS_face ||
            GM_FACE_ask_body(seeds[i], &owner) != GM_ERR_OK || !owner || (body && owner != body)) {
            result->overall = FuPatternBadSeeds;
            return GM_ERR_OK;
        }
        body = owner;
    }
    for (int k = 0; k < nTransforms; ++k) {
        int cls = 0;
        if (GM_ENTITY_ask_class(transforms[k], &cls) != GM_ERR_OK || cls != GM_CLASS_transf) {
            result->overall = FuPatternBadTransform;
            return GM_ERR_OK;
        }
    }
    if (!patternOptionsValid(options)) {
        result->overall = FuPatternBadOptions;
        return GM_ERR_OK;
    }
    result->overall = FuPatternAllMade;
    // No transforms is a valid request: the answer is all made, with no entries and the body
    // untouched.
    if (nTransforms == 0) return GM_ERR_OK;

    const std::vector<int> seedList(seeds, seeds + nSeeds);
    std::vector<int> status(static_cast<size_t>(nTransforms), 0);
    std::vector<std::vector<int>> images(static_cast<size_t>(nTransforms));
    int partition = 0, mark = 0;
    // The mark is set before the first round, so going back to it undoes the volume, the copies
    // and the boolean of a round alike.
    if (GM_ENTITY_ask_partition(body, &partition) != GM_ERR_OK ||
        GM_PARTITION_make_pmark(partition, &mark) != GM_ERR_OK) {
        result->overall = FuPatternKernelFailure;
        return GM_ERR_OK;
    }
    // Each round that fails an entry goes back to the mark and runs again
    // without it, so the rounds end within one per transform.
    bool kernelFailed = false;
    for (;;) {
        // Images from a rolled-back round name faces that are gone, so each round collects them
        // afresh. The statuses are kept, which is what leaves failed entries out.
        for (auto& list : images) list.clear();
        PatternRound round{body, seedList, nTransforms, transforms, status, images,
                           options[3] == FuPatternTokenCapFirst};
        const std::vector<int> before = status;
        if (!round.run()) {
            kernelFailed = true;
            break;
        }
        bool anyActive = false, newlyFailed = false;
        for (size_t k = 0; k < status.size(); ++k) {
            if (status[k] == 0) anyActive = true;
            if (status[k] != before[k]) newlyFailed = true;
        }
        // A round without a new failure is final and its boolean stays on the body. With four
        // transforms of which entry 2 fails in the first round, the second runs with 0, 1 and 3
        // and, if these pass, ends the loop.
        if (!newlyFailed) break;
        GM_PMARK_goto(mark);
        // With no entry left to try, the body remains as it was at the mark.
        if (!anyActive) break;
    }
    if (kernelFailed) GM_PMARK_goto(mark);
    GM_PMARK_delete(mark);
    if (kernelFailed) {
        result->overall = FuPatternKernelFailure;
        return GM_ERR_OK;
    }

    int made = 0;
    if (GM_MEMORY_alloc(sizeof(FuPatternEntry) * size_t(nTransforms), reinterpret_cast<void**>(&result->entries)))
        return GM_ERR_general;
    result->n_entries = nTransforms;
    for (int k = 0; k < nTransforms; ++k) {
        FuPatternEntry& e = result->entries[k];
        e = FuPatternEntry{status[size_t(k)], 0, nullptr};
        // A failed entry keeps its status and has no copies.
        if (e.status != 0) continue;
        e.status = FuPatternEntryMade;
        ++made;
        // The images were collected in seed order, so copies[i] is the face made from seed i. The
        // array belongs to the result and is released by FuFreePatternResult.
        if (GM_MEMORY_alloc(sizeof(int) * images[size_t(k)].size(), reinterpret_cast<void**>(&e.copies)) == GM_ERR_OK) {
            std::memcpy(e.copies, images[size_t(k)].data(), sizeof(int) * images[size_t(k)].size());
            e.n_copies = int(images[size_t(k)].size());
        }
    }
    result->overall = made == nTransforms ? FuPatternAllMade : made > 0 ? FuPatternSomeMade : FuPatternNoneMade;
    return GM_ERR_OK;
}

}  // namespace

// Under its kernel-call label; the journal line (debug flag 17) holds the
// seeds, the transforms, the option record's tokens and the overall status.
extern "C" int FuBodyPattern(int nSeeds, const int* seeds, int nTransforms, const int* transforms, const int* options,
                             FuPatternResult* result) {
    fu::KernelCall call("FuBodyPattern");
    call.note("seeds", nSeeds < 0 ? 0 : nSeeds, seeds)
        .note("transforms", nTransforms < 0 ? 0 : nTransforms, transforms);
    if (options)
        call.note("version", options[0])
            .note("A", options[1])
            .note("B", options[2])
            .note("C", options[3])
            .note("D", options[4])
            .note("E", options[5]);
    const int err = copyFacePattern(nSeeds, seeds, nTransforms, transforms, options, result);
    if (result) call.note("overall", result->overall);
    return call.done(err);
}

// Frees the copies before the array that holds their pointers, then clears the record so that no
// freed pointer remains in it.
extern "C" void FuFreePatternResult(FuPatternResult* result) {
    if (!result) return;
    for (int k = 0; result->entries && k < result->n_entries; ++k) GM_MEMORY_free(result->entries[k].copies);
    GM_MEMORY_free(result->entries);
    *result = FuPatternResult{0, 0, nullptr};
}

namespace {

// Finds the attribute definition by name or creates it, and answers 0 if either step fails. The
// lock spans both steps; without it two threads could both find nothing and both try to create the
// same name.
int patternAttdef(const char* name, int ownerClass, std::initializer_list<int> fields) {
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    GM_tag_t tag = 0;
    if (GM_ATTDEF_find(name, &tag) != GM_ERR_OK) return 0;
    // A lookup that succeeds with a zero tag means that the name is not defined yet.
    if (tag) return tag;
    const std::vector<int> types(fields);
    GM_ATTDEF_sf_t sf{};
    sf.name = name;
    sf.copy_rule = GM_ATTDEF_copy_on_copy;
    sf.n_owner_classes = 1;
    sf.owner_classes = &ownerClass;
    sf.n_fields = static_cast<int>(types.size());
    sf.field_types = types.data();
    return GM_ATTDEF_create(&sf, &tag) == GM_ERR_OK ? tag : 0;
}

}  // namespace

// An existing definition is returned as found, without comparing its fields, so changing the list
// here has no effect where the name is already defined.
extern "C" int FuAskPatternOccurrenceAttdef(void) {
    return patternAttdef("TB_PATTERN_OCCURRENCE", GM_CLASS_group, {GM_ATTDEF_field_int, GM_ATTDEF_field_int});
}

// Definition for bodies, with real fields in third and fifth place among integers; code that reads
// or writes the values must follow this order.
extern "C" int FuAskPatternDataAttdef(void) {
    return patternAttdef("TB_PATTERN_DATA", GM_CLASS_body,
                         {GM_ATTDEF_field_int, GM_ATTDEF_field_int, GM_ATTDEF_field_real, GM_ATTDEF_field_int,
                          GM_ATTDEF_field_real});
}
