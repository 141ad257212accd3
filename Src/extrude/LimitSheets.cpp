// Limit sheets of from-to extrusions: the temporary sheet bodies that stand
// for the two limits of a sweep, their inner loops and their offsets.
#include <cmath>
#include <vector>

#include "extrude/FromTo.h"

namespace tbx {

// Decides in NameLimitSheet whether a sheet's names are remapped or stripped. The threshold
// differs per feature type, and an unlisted type gets false, so its names are stripped.
bool LimitSheetNewNaming(int featureType, int version) {
    switch (featureType) {
    case 1: return VersionAtLeast(version, 3);
    case 3: return VersionAtLeast(version, 4);
    case 55: return VersionAtLeast(version, 1);
    case 5: return VersionAtLeast(version, 2);
    case 33: return VersionAtLeast(version, 3);
    default: return false;
    }
}

// The threshold is one higher than in LimitSheetNewNaming, so the two can both hold: type 1 with a
// version that passes 3 but not 4 is finished first and then remapped.
bool LimitSheetOldFinish(int featureType, int version) {
    if (featureType == 1) return !VersionAtLeast(version, 4);
    if (featureType == 3) return !VersionAtLeast(version, 5);
    return false;
}

// These thresholds match LimitSheetNewNaming type by type, so a sheet changes its naming and its
// loop cleaning at the same version.
bool LimitSheetCleansInnerLoops(int featureType, int version) {
    switch (featureType) {
    case 1:
    case 33: return VersionAtLeast(version, 3);
    case 3: return VersionAtLeast(version, 4);
    case 55: return VersionAtLeast(version, 1);
    case 5: return VersionAtLeast(version, 2);
    default: return false;
    }
}

// A laminar edge belongs to one face only, so a loop made of such edges borders no neighbour face.
// One shared edge or a failed query keeps the loop; a loop without edges passes.
bool IsRemovableInnerLoop(int loop) {
    std::vector<int> edges;
    if (pf::AskTopolOfClass(loop, GM_CLASS_edge, edges) != 0) return false;
    for (int e : edges) {
        GM_EDGE_type_t type{};
        if (pf::EdgeAskType(e, &type) != 0 || type.fins_type != GM_EDGE_fins_laminar) return false;
    }
    return true;
}

// Loops are gathered first and deleted in one call, so no tag goes stale while the others are
// still being examined.
int DeleteInnerLoopsOfLimitSheet(int featureType, int version, int sheet) {
    if (!LimitSheetCleansInnerLoops(featureType, version)) return 0;
    std::vector<int> loops, removable;
    int err = pf::AskTopolOfClass(sheet, GM_CLASS_loop, loops);
    if (err) return err;
    for (int loop : loops) {
        int type = 0;
        err = pf::LoopAskType(loop, &type);
        if (err) return err;
        if ((type == GM_LOOP_type_inner || type == GM_LOOP_type_inner_singular) && IsRemovableInnerLoop(loop))
            removable.push_back(loop);
    }
    if (removable.empty()) return 0;
    return pf::LoopsDeleteFromSheet(removable);
}

namespace {

// Without a domain the names are removed even where the version asks for remapping.
int NameLimitSheet(int sheet, IUnknown* domain, int featureId, int featureType, int version, int target) {
    if (LimitSheetOldFinish(featureType, version)) pf::FinishBodyNames(sheet);
    if (LimitSheetNewNaming(featureType, version) && domain) return RemapCSGMonikers(sheet, domain, featureId, target);
    pf::RemoveNames(sheet);
    return 0;
}

}  // namespace

// Accepts a face or a body and works on a new body, which the caller owns on success. On failure
// *sheet is 0 and the partial body is deleted. Codes from RemapCSGMonikers, such as 948 or 999,
// pass through beside kernel errors.
int MakeLimitSheetBody(int limit, int* sheet, IUnknown* domain, int featureId, int featureType, int version,
                       int target, bool sameBody) {
    *sheet = 0;
    int made = 0;
    auto fail = [&](int err) {
        if (made) pf::DeleteIfAlive(made);
        *sheet = 0;
        return err;
    };
    int cls = 0;
    int err = pf::AskClass(limit, &cls);
    if (err) return err;
    const bool isFace = cls == GM_CLASS_face;
    if (!isFace && cls != GM_CLASS_body) return GM_ERR_bad_argument;
    int body = limit;
    if (isFace) {
        err = pf::FaceAskBody(limit, &body);
        if (err) return err;
    }
    int type = 0;
    err = pf::BodyAskType(body, &type);
    if (err) return err;
    bool named = true;
    if (type == GM_BODY_type_sheet) {
        // Only a face limit with sameBody set is cut out alone; otherwise the whole sheet is
        // copied, so a face of a five-face sheet brings all five.
        err = sameBody && isFace ? pf::KernelFaceMakeSheetBody({limit}, &made) : pf::Copy(body, &made);
        if (err) return fail(err);
    } else if (!isFace) {
        // The sweep stops at the boundary of a solid limit.
        err = pf::Copy(limit, &made);
        if (err) return fail(err);
        std::vector<int> regions;
        err = pf::BodyAskRegions(made, regions);
        // Voiding the solid regions leaves the copy's boundary faces as a sheet. The !err test
        // ends the loop at the first failure, which is returned below.
        for (size_t i = 0; !err && i < regions.size(); ++i) {
            bool solid = false;
            err = pf::RegionIsSolid(regions[i], &solid);
            if (!err && solid) err = pf::RegionMakeVoid(regions[i]);
        }
        if (err) return fail(err);
    } else {
        err = pf::KernelFaceMakeSheetBody({limit}, &made);
        if (err) return fail(err);
        // A face taken from a body that is not a sheet skips NameLimitSheet, so it is neither
        // remapped nor stripped.
        named = false;
    }
    if (named) {
        err = NameLimitSheet(made, domain, featureId, featureType, version, target);
        if (err) return fail(err);
    }
    err = DeleteInnerLoopsOfLimitSheet(featureType, version, made);
    if (err) return fail(err);
    *sheet = made;
    return 0;
}

// Offsets the sheets in place, skipping a null record or a zero tag. If the second fails, the
// first stays offset. A non-zero result is either an error code or a replace status.
int OffsetLimitSheets(const FromToOffsetValues* from, const FromToOffsetValues* to, int* fromSheet, int* toSheet) {
    const FromToOffsetValues* records[2] = {from, to};
    int* sheets[2] = {fromSheet, toSheet};
    for (int i = 0; i < 2; ++i) {
        const FromToOffsetValues* r = records[i];
        if (!r || !sheets[i]) continue;
        if (!std::isfinite(r->offset) || !ModelLength(r->offset)) return GM_ERR_bad_argument;
        if (!(std::fabs(r->offset) > 1e-8)) continue;
        // Side code 1 reverses the direction: an offset of 0.002 is applied as -0.002.
        const double d = r->sideCode == 1 ? -r->offset : r->offset;
        int status = 0;
        int err = pf::BodyOffset(*sheets[i], d, &status);
        if (err) return err;
        if (status != GM_replace_done && status != GM_replace_done_changed) return status;
    }
    return 0;
}

}  // namespace tbx
