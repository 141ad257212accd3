// The thin feature's older constructions, tried for features stored before
// the sheet construction: the kernel's face hollow, and face offsets on a
// copy cut by the surfaces of the neighbouring faces. Both close the thin
// body at the caps and subtract it from the part body.
#include <coreutil/stopwatch.h>
#include <entlist/taglist.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_solid_faces.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "thin/ThinFeature.h"

namespace {

// Offsets of this size or less count as no movement. The same value is the slack when offsets are
// matched to thicknesses and when a cap search starts just behind a face.
constexpr double kZeroThickness = 1e-8;
constexpr double kOffsetTolerance = 1e-5;
constexpr double kTangentChainTolerance = 1e-5;
constexpr double kCapGrowth = 1.25;            // a neighbour is pushed past the cap by this much of its distance
// Lower limit of a reported cap distance. A cap touching the face gives 1e-5 rather than 0 or a
// slightly negative value, so the push by kCapGrowth stays positive at 1.25e-5.
constexpr double kSmallestHit = 1e-5;
constexpr double kReplaceTolerance = 1e-8;
constexpr int kSectionRecordVersion = 4;
// The two values RunSection passes as the section's token_a. The same value then decides whether
// the front or the back pieces are kept.
constexpr int kSideFront = 18200;
constexpr int kSideBack = 18201;

std::vector<int> Tags(const TAG_LIST& list) { return pf::TagsOf(list); }

// Parallel lists: offsets[i] belongs to faces[i], so both must grow and be filtered together.
struct OffsetFaces {
    std::vector<int> faces;
    std::vector<double> offsets;
};

// Runs one of the JMAsk... queries and copies its kernel arrays into vectors. On an error the
// caller's record is left as it was, because it is reset only after the query has answered 0.
template <class Ask>
int Collect(int body, Ask ask, OffsetFaces& out) {
    int count = 0;
    pf::KernelArray faces, offsets;
    if (int err = ask(body, &count, faces.As<int>(), offsets.As<double>())) return err;
    out = OffsetFaces{};
    for (int i = 0; i < count; ++i) {
        out.faces.push_back(faces.Get<int>()[i]);
        out.offsets.push_back(offsets.Get<double>()[i]);
    }
    return GM_ERR_OK;
}

// Offsets only the faces that really move. Open faces carry offset 0 in the section stage and stay
// in place this way. With nothing left to move the kernel is not called and the answer is 0.
int OffsetNonZero(const OffsetFaces& f) {
    OffsetFaces moved;
    for (size_t i = 0; i < f.faces.size(); ++i)
        if (std::fabs(f.offsets[i]) > kZeroThickness) {
            moved.faces.push_back(f.faces[i]);
            moved.offsets.push_back(f.offsets[i]);
        }
    return moved.faces.empty() ? GM_ERR_OK : pf::FaceOffset(moved.faces, moved.offsets, kOffsetTolerance);
}

// Diagonal of the body's box, used as the longest distance at which a cap is searched for. A box
// of 3 by 4 by 12 gives 13. If the box cannot be found the answer is 0.0.
double RayLength(int body) {
    GM_box_t box{};
    if (pf::BodyFindBox(body, &box)) return 0.0;
    return std::hypot(box.coord[3] - box.coord[0], box.coord[4] - box.coord[1], box.coord[5] - box.coord[2]);
}

// Lists each foreign body that owns a cap face once, so that CleanUp can clear the attributes
// there too. The part itself is left out because CleanUp handles it separately.
std::vector<int> CapBodies(int body, const TAG_LIST& capFaces) {
    std::vector<int> bodies;
    for (int face : Tags(capFaces)) {
        int owner = 0;
        if (pf::FaceAskBody(face, &owner) || owner == body) continue;
        if (std::find(bodies.begin(), bodies.end(), owner) == bodies.end()) bodies.push_back(owner);
    }
    return bodies;
}

// Steps 1 to 4 common to both stages.
int CommonStart(int body, int thickCount, const double* thicknesses, const int* facesPerGroup,
                const TAG_LIST& thickFaces, const TAG_LIST& openFaces, bool openOffsetZero, TAG_LIST* neighbours,
                JMBooleanFeatureStopWatch* stopwatch, double* rayLength) {
    pf::DebugCheckBodyUnused(body, "ThinFeatBase");
    *rayLength = RayLength(body);
    if (stopwatch) stopwatch->StartToolTiming();
    // Runs on over all groups, because thickFaces is one flat list. With facesPerGroup {2, 1},
    // indices 0 and 1 take the first thickness and index 2 the second. A zero tag is skipped but
    // still uses up its place.
    int at = 0;
    for (int g = 0; g < thickCount; ++g) {
        // The sign of the input does not matter: 2 and -2 are both stored as -2.
        const double t = -std::fabs(thicknesses[g]);
        for (int k = 0; k < facesPerGroup[g]; ++k, ++at) {
            const int face = thickFaces[at];
            if (!face) continue;
            const bool open = openFaces.Contains(face);
            // In the section stage an open face gets 0, so OffsetNonZero leaves it where it is.
            // The hollow stage stores the full offset and tells open faces apart by the mark set
            // below.
            if (int err = JMSetThinOffset(face, open && openOffsetZero ? 0.0 : t)) return err;
            // The code is the face's own tag. A copied face that carries it can thus be traced
            // back to the part's face, which RunSection does when it looks up codes among the
            // cutting faces.
            if (int err = JMSetThinCode(face, face)) return err;
            if (int err = JMSetThinFaceFlag(face)) return err;
            if (open)
                if (int err = JMSetThinMark(face)) return err;
        }
    }
    if (int err = JMCollectNeighbourFaces(thickFaces, neighbours)) return err;
    // Neighbours get a code and a flag but no offset. JMTrimThinBodyByCaps later finds them by
    // that flag when it closes the body at the caps.
    for (int face : Tags(*neighbours)) {
        if (int err = JMSetThinCode(face, face)) return err;
        if (int err = JMSetThinNeighbourFlag(face)) return err;
    }
    return GM_ERR_OK;
}

// Name, subtract, delete the attributes (steps 7 and 6 of the stages).
int Finish(int body, int* thin, IUnknown* domain, unsigned featureId, JMBooleanFeatureStopWatch* stopwatch) {
    // Naming reads the thin body, so it has to come before the boolean that takes this body as its
    // tool. Without a domain, or with the feature id -1, nothing is named.
    if (domain && featureId != static_cast<unsigned>(-1))
        if (int err = JMNameThinFeatureTopology(domain, static_cast<int>(featureId), body, *thin)) return err;
    if (stopwatch) {
        // Ends the tool timing begun in CommonStart, so the log shows building the thin body and
        // subtracting it as separate times.
        stopwatch->StopToolTiming();
        stopwatch->StartBooleanTiming();
    }
    std::vector<int> results;
    const GM_boolean_o10_t options =
        pf::BodyBooleanOptions(GM_boolean_subtract, GM_boolean_keep_both, false, true, false);
    const int err = pf::BodyBoolean(body, 1, thin, options, results);
    // The times are logged before the error is looked at, so a failed subtract is timed as well.
    if (stopwatch) {
        stopwatch->StopBooleanTiming();
        stopwatch->LogTimes();
    }
    // a thin body that removes nothing (the subtract's 5072: the tool did
    // not meet the part) is a failure, not a feature that did its work
    if (err) return err;
    pf::DebugCheckBodyUnused(body, "ThinFeatResult");
    return GM_ERR_OK;
}

// Temporary attributes never stay: the part's and the cap bodies' thin
// attributes and hollow flags go on every path.
int CleanUp(int body, const std::vector<int>& capBodies) {
    // Each deletion is tried even if an earlier one failed, and the first error is the one
    // returned.
    int err = JMDeleteThinAttributes(body);
    if (int e = JMDeleteThinHollowFlags(body); e && !err) err = e;
    for (int b : capBodies)
        if (pf::IsEntity(b)) {
            // A cap body may no longer exist by now, hence the entity test before its attributes
            // are touched.
            if (int e = JMDeleteThinAttributes(b); e && !err) err = e;
            if (int e = JMDeleteThinHollowFlags(b); e && !err) err = e;
        }
    return err;
}

// A failing query gives an empty list, just like a body without thick faces.
std::vector<int> ThinFacesOfBody(int body) {
    int count = 0;
    pf::KernelArray faces;
    std::vector<int> out;
    if (JMAskThinFaces(body, &count, faces.As<int>(), nullptr)) return out;
    out.assign(faces.Get<int>(), faces.Get<int>() + count);
    return out;
}

// Succeeds only if the faces give exactly one body and that body is closed. Otherwise the bodies
// made are deleted, the answer is status 3 and *solid stays 0, so the caller has nothing to
// delete.
int SolidFromFaces(const std::vector<int>& faces, bool localCheck, int* solid) {
    *solid = 0;
    std::vector<int> bodies;
    int local = 0;
    if (int err = pf::FaceMakeSolidBodies(faces, GM_make_solid_heal_cap, localCheck, bodies, &local)) return err;
    if (bodies.size() != 1 || local == GM_make_solid_unclosed) {
        pf::DeleteEntities(bodies);
        return kThinStatusMalformed;
    }
    *solid = bodies.front();
    return GM_ERR_OK;
}

// Hollows a fresh copy so that the part keeps its shape and a second attempt can start again from
// it. On failure *copy may already hold a body, which the caller has to delete.
int HollowCopy(int body, int* copy, std::vector<int>& made) {
    *copy = 0;
    if (int err = pf::Copy(body, copy)) return err;
    OffsetFaces f;
    if (int err = Collect(*copy, JMAskHollowOffsetFaces, f)) return err;
    OffsetFaces walls;
    // Only walls with a real thickness go to the hollow; faces with offset 0 are left out of the
    // call.
    for (size_t i = 0; i < f.faces.size(); ++i)
        if (std::fabs(f.offsets[i]) > kZeroThickness) {
            walls.faces.push_back(f.faces[i]);
            walls.offsets.push_back(f.offsets[i]);
        }
    return pf::FaceHollowPlain(walls.faces, walls.offsets, kOffsetTolerance, made);
}

// Tries two ways. If the thick faces alone close to a faultless solid, that solid is offset
// directly. Otherwise a copy of the part is hollowed, the new walls are made into a solid, and the
// faces held back are offset at the end.
int RunHollow(int body, const TAG_LIST& thickFaces, const TAG_LIST& neighbours, int* thin) {
    int solid = 0;
    const int first = SolidFromFaces(ThinFacesOfBody(body), true, &solid);
    if (first == GM_ERR_OK) {
        int faults = 0;
        // Only a check that cannot run ends the stage here. A solid with faults is merely deleted
        // further down, and the hollow way is tried instead.
        if (int err = pf::CheckBody(solid, &faults)) {
            pf::Delete(solid);
            return err;
        }
        if (faults == 0) {
            *thin = solid;
            // *thin is set before this step, so the stage deletes the solid if anything below
            // fails. The attributes must be back on the solid first, because the Collect below
            // reads the offsets from its faces.
            if (int err = JMReattachThinAttributesEx(solid, thickFaces, neighbours)) return err;
            pf::DebugCheckBodyUnused(solid, "ThinFeatStg1");
            OffsetFaces f;
            if (int err = Collect(solid, JMAskHollowOffsetFaces, f)) return err;
            if (int err = OffsetNonZero(f)) return err;
            pf::DebugCheckBodyUnused(solid, "ThinFeatSecondary");
            return GM_ERR_OK;
        }
        pf::Delete(solid);
    }
    // 2. faces kept out of the hollow
    TAG_LIST excluded;
    // Faces chosen here get the hollow flag and are offset after the hollow instead. Open faces,
    // recognised by their mark, are not flagged.
    if (int err = JMSelectHollowExcludedFaces(body, thickFaces, neighbours, &excluded)) return err;
    for (int f : Tags(excluded))
        if (!JMHasThinMark(f))
            if (int err = JMSetThinHollowFlag(f)) return err;
    // 3. the hollow of a copy, once more without the hollow flags
    int copy = 0;
    std::vector<int> made;
    int err = HollowCopy(body, &copy, made);
    if (err) {
        pf::DeleteIfAlive(copy);
        // The flags come off the part and not off the copy, because the second attempt copies the
        // part again and so starts without them.
        if (int e = JMDeleteThinHollowFlags(body)) return e;
        err = HollowCopy(body, &copy, made);
        if (err) {
            pf::DeleteIfAlive(copy);
            return err;
        }
    }
    // 4. the solid of the walls
    std::vector<int> walls;
    // The list of made faces can contain zero tags, which must not reach SolidFromFaces.
    for (int f : made)
        if (f) walls.push_back(f);
    err = SolidFromFaces(walls, false, &solid);
    pf::DeleteIfAlive(copy);
    if (err) return err;
    *thin = solid;
    // No other way is left at this point, so faults are an error here, unlike in the first
    // attempt. The solid is already in *thin and is deleted by the stage.
    int faults = 0;
    if (int e = pf::CheckBody(solid, &faults)) return e;
    if (faults) return kThinStatusCheckFaults;
    if (int e = JMReattachThinAttributesEx(solid, thickFaces, neighbours)) return e;
    // 5. faces kept out are offset now
    OffsetFaces flagged;
    // Offsets the faces held back from the hollow. After the second attempt the part no longer has
    // flags, as they were deleted before it.
    if (int e = Collect(solid, JMAskFlaggedOffsetFaces, flagged)) return e;
    if (!flagged.faces.empty())
        if (int e = OffsetNonZero(flagged)) return e;
    pf::DebugCheckBodyUnused(solid, "ThinFeatSecondary");
    return GM_ERR_OK;
}

// The body among the section's pieces whose offset faces share most edges
// among themselves (the first of the highest count).
int PieceWithMostSharedEdges(const std::vector<int>& pieces) {
    // Starting at -1 lets a piece without shared edges be chosen when no better one exists. For
    // counts 3, 5 and 5 the second piece is returned, because a later one must have strictly more.
    int best = 0, bestCount = -1;
    for (int piece : pieces) {
        OffsetFaces f;
        if (Collect(piece, JMAskHollowOffsetFaces, f)) continue;
        int count = 0;
        // Takes each pair of faces once, so an edge between two offset faces is not counted from
        // both sides.
        for (size_t i = 0; i < f.faces.size(); ++i)
            for (size_t k = i + 1; k < f.faces.size(); ++k) {
                std::vector<int> common;
                if (pf::FaceFindEdgesCommon(f.faces[i], f.faces[k], common) == GM_ERR_OK)
                    count += static_cast<int>(common.size());
            }
        if (count > bestCount) {
            bestCount = count;
            best = piece;
        }
    }
    return best;
}

// Answers front only if the face has the sense of its surface and OUTSUR also reports a non-zero
// sense. In every other successful case the answer is back.
int SectionSide(int face, int* side) {
    *side = kSideBack;
    int surface = 0;
    bool sameSense = true;
    if (int err = pf::FaceAskOrientedSurface(face, &surface, &sameSense)) return err;
    if (!sameSense) return GM_ERR_OK;
    int cls = 0, nValues = 0, nInts = 0, ints[4] = {0, 0, 0, 0}, sense = 1, ifail = 0;
    double values[11] = {};
    OUTSUR(&surface, &cls, values, &nValues, &nInts, ints, &sense, &ifail);
    if (ifail) return ifail;
    if (sense) *side = kSideFront;
    return GM_ERR_OK;
}

int RunSection(int body, const TAG_LIST& thickFaces, int thickCount, const double* thicknesses, int* thin) {
    (void)thickFaces;
    // All offsets and cuts are done on this copy. The part's own faces stay in place and supply
    // the codes and the cutting surfaces.
    if (int err = pf::Copy(body, thin)) return err;
    // 2. the cutting faces
    OffsetFaces offsetOwners;
    // Asked on the part and not on the copy, because the tags collected in cutting are later
    // compared with codes, and codes are tags of the part's faces.
    if (int err = Collect(body, JMAskThinOffsetOwners, offsetOwners)) return err;
    int nCount = 0;
    pf::KernelArray nArray;
    if (int err = JMAskThinNeighbourFaces(body, &nCount, nArray.As<int>())) return err;
    TAG_LIST cutting;
    for (int i = 0; i < nCount; ++i) {
        const int neighbour = nArray.Get<int>()[i];
        for (int face : offsetOwners.faces) {
            std::vector<int> common;
            // The first common edge alone decides how the two faces meet. Pairs without a common
            // edge, or whose edge cannot be classified, add nothing.
            if (pf::FaceFindEdgesCommon(neighbour, face, common) || common.empty()) continue;
            int kind = 0;
            if (pf::AskEdgeConvexity(common.front(), &kind)) continue;
            // At a concave edge the neighbour's surface makes the cut; at a smooth edge the
            // surface of the thick face itself does. Any other kind of edge adds no cut.
            if (kind == FU_EDGE_concave) cutting.Add(neighbour);
            if (kind == FU_EDGE_smooth) cutting.Add(face);
        }
    }
    // 3. the faces to offset on the copy
    OffsetFaces copyFaces;
    if (int err = Collect(*thin, JMAskThinOffsetOwners, copyFaces)) return err;
    OffsetFaces toOffset = copyFaces;
    if (!cutting.IsEmpty()) {
        // One list per thickness group. It gathers the faces that continue a cutting thick face
        // smoothly and must therefore move by the same offset.
        std::vector<TAG_LIST> groups(static_cast<size_t>(std::max(thickCount, 0)));
        std::vector<double> groupOffsets(groups.size(), 0.0);
        for (size_t i = 0; i < copyFaces.faces.size(); ++i) {
            int code = 0;
            // The copy's face has a tag of its own, so its code is looked up, which is the tag of
            // the part's face it came from.
            if (JMGetThinCode(copyFaces.faces[i], &code) || !cutting.Contains(code)) continue;
            for (size_t g = 0; g < groups.size(); ++g) {
                // Offsets are stored negated, so a match adds up to zero: thickness 2 and offset
                // -2 give 0. An open face stored with 0 gives 2, does not match and starts no
                // chain.
                if (!(std::fabs(thicknesses[g] + copyFaces.offsets[i]) < kZeroThickness)) continue;
                if (int err = JMCollectTangentChain(copyFaces.faces[i], &groups[g])) return err;
                groupOffsets[g] = copyFaces.offsets[i];
                break;
            }
        }
        for (size_t g = 0; g < groups.size(); ++g) {
            // Works on a copy of the tags, so removing from the group inside the loop is harmless.
            for (int f : Tags(groups[g])) {
                double o = 0.0;
                bool elsewhere = false;
                for (size_t h = 0; h < groups.size(); ++h)
                    if (h != g && groups[h].Contains(f)) elsewhere = true;
                // A face with its own offset is already in toOffset and would otherwise be listed
                // twice. A face in several groups stays only in the last: if it is in groups 0 and
                // 2, it leaves 0 first, and group 2 then finds it nowhere else.
                if (JMGetThinOffset(f, &o) == GM_ERR_OK || elsewhere) groups[g].Remove(f);
            }
            for (int f : Tags(groups[g])) {
                toOffset.faces.push_back(f);
                toOffset.offsets.push_back(groupOffsets[g]);
            }
        }
    }
    // 4. the offsets
    if (!toOffset.faces.empty()) {
        pf::DebugCheckBodyUnused(*thin, "ThinFeatStg2");
        if (int err = OffsetNonZero(toOffset)) return err;
    }
    pf::DebugCheckBodyUnused(*thin, "thinoffset");
    // 5. cuts by the cutting faces' surfaces, one per surface
    TAG_LIST seenSurfaces;
    for (int face : Tags(cutting)) {
        int surface = 0;
        bool sameSense = true;
        if (int err = pf::FaceAskOrientedSurface(face, &surface, &sameSense)) return err;
        // Faces lying on the same surface share one cut. The first of them met decides the side
        // and gives its code to the new faces.
        if (seenSurfaces.Contains(surface)) continue;
        seenSurfaces.Add(surface);
        int side = kSideBack;
        if (int err = SectionSide(face, &side)) return err;
        std::vector<int> before;
        pf::BodyAskFaces(*thin, before);
        GM_section_o_t options{};
        options.o_t_version = kSectionRecordVersion;
        options.token_a = side;
        options.flag_a = 1;
        options.flag_c = 1;
        options.token_b = GM_section_token_b;
        options.tolerance = kOffsetTolerance;
        GM_section_r_t result{};
        if (int err = GM_BODY_section_with_surf(*thin, surface, &options, &result)) {
            GM_section_r_f(&result);
            return err;
        }
        std::vector<int> keep, drop;
        const bool front = side == kSideFront;
        // The pieces on the side given by SectionSide are kept: for kSideFront the front pieces,
        // for kSideBack the back pieces.
        for (int i = 0; i < result.n_front; ++i) (front ? keep : drop).push_back(result.front[i]);
        for (int i = 0; i < result.n_back; ++i) (front ? drop : keep).push_back(result.back[i]);
        GM_section_r_f(&result);
        if (keep.empty()) {
            // Nothing is left on the wanted side. *thin becomes 0 together with the deleted
            // pieces, so the stage does not try to delete a body that is gone.
            pf::DeleteEntities(drop);
            *thin = 0;
            return kThinStatusMalformed;
        }
        // The thin body must stay a single body. If several pieces remain, the one whose offset
        // faces are best connected is taken and the others are deleted.
        const int chosen = keep.size() == 1 ? keep.front() : PieceWithMostSharedEdges(keep);
        for (int b : keep)
            if (b != chosen) drop.push_back(b);
        for (int b : drop)
            if (b != chosen) pf::DeleteIfAlive(b);
        *thin = chosen;
        // the faces the cut made carry the cutting face's code
        int code = 0;
        JMGetThinCode(face, &code);
        std::vector<int> after;
        if (int err = pf::BodyAskFaces(*thin, after)) return err;
        for (int f : after) {
            int c = 0;
            // A face that already has a code came from the copy and keeps it. One without a code
            // is taken as made by this cut.
            if (JMGetThinCode(f, &c) == GM_ERR_OK) continue;
            if (int err = JMSetThinCode(f, code ? code : face)) return err;
            // The flag makes the new face a neighbour for JMTrimThinBodyByCaps, so it can be moved
            // to a cap like the neighbours marked at the start.
            if (int err = JMSetThinNeighbourFlag(f)) return err;
        }
    }
    return GM_ERR_OK;
}

}  // namespace

// Marks the part, builds the thin body by hollowing, closes it at the caps and subtracts it. Each
// step runs only if the one before succeeded, while deleting the thin body and the attributes
// happens on every path.
int JMThinFeatureHollowStage(int body, int thickCount, const double* thicknesses, const int* facesPerGroup,
                             const TAG_LIST& thickFaces, const TAG_LIST& openFaces, int capCount,
                             const double* capThicknesses, const int* capFacesPerGroup, const TAG_LIST& capFaces,
                             IUnknown* domain, unsigned featureId, JMBooleanFeatureStopWatch* stopwatch) {
    const std::vector<int> capBodies = CapBodies(body, capFaces);
    TAG_LIST neighbours;
    double rayLength = 0.0;
    int thin = 0;
    int err = CommonStart(body, thickCount, thicknesses, facesPerGroup, thickFaces, openFaces, false, &neighbours,
                          stopwatch, &rayLength);
    if (!err) err = RunHollow(body, thickFaces, neighbours, &thin);
    if (!err) err = JMTrimThinBodyByCaps(&thin, capCount, capThicknesses, capFacesPerGroup, capFaces, rayLength);
    if (!err) err = Finish(body, &thin, domain, featureId, stopwatch);
    // Needed for a failed run as well as for a thin body that is still there after the subtract.
    if (thin) pf::DeleteIfAlive(thin);
    const int cleanup = CleanUp(body, capBodies);
    // A failure of the construction takes precedence; a clean-up error is reported only if
    // everything else succeeded.
    return err ? err : cleanup;
}

// Runs the same steps as the hollow stage but builds the thin body with RunSection. Open faces are
// given offset 0, so they are not moved on the copy.
int JMThinFeatureSectionStage(int body, int thickCount, const double* thicknesses, const int* facesPerGroup,
                              const TAG_LIST& thickFaces, const TAG_LIST& openFaces, int capCount,
                              const double* capThicknesses, const int* capFacesPerGroup, const TAG_LIST& capFaces,
                              IUnknown* domain, unsigned featureId, JMBooleanFeatureStopWatch* stopwatch) {
    const std::vector<int> capBodies = CapBodies(body, capFaces);
    TAG_LIST neighbours;
    double rayLength = 0.0;
    int thin = 0;
    int err = CommonStart(body, thickCount, thicknesses, facesPerGroup, thickFaces, openFaces, true, &neighbours,
                          stopwatch, &rayLength);
    if (!err) err = RunSection(body, thickFaces, thickCount, thicknesses, &thin);
    if (!err) err = JMTrimThinBodyByCaps(&thin, capCount, capThicknesses, capFacesPerGroup, capFaces, rayLength);
    if (!err) err = Finish(body, &thin, domain, featureId, stopwatch);
    if (thin) pf::DeleteIfAlive(thin);
    const int cleanup = CleanUp(body, capBodies);
    return err ? err : cleanup;
}

// Makes one sheet per cap group and moves it by the group's thickness. A single cap face is first
// tried by putting the neighbours onto its surface. Otherwise the neighbours are pushed through
// the caps and the sheets cut off the excess. *body may be a different body afterwards.
int JMTrimThinBodyByCaps(int* body, int capCount, const double* capThicknesses, const int* capFacesPerGroup,
                         const TAG_LIST& capFaces, double rayLength) {
    if (capCount <= 0) return GM_ERR_OK;
    std::vector<int> sheets;
    // The sheets are only tools, so each exit after this point has to delete them.
    auto dropSheets = [&] {
        for (int s : sheets) pf::DeleteIfAlive(s);
    };
    int at = 0;
    for (int g = 0; g < capCount; ++g) {
        const double c = -std::fabs(capThicknesses[g]);
        std::vector<int> faces;
        for (int k = 0; k < capFacesPerGroup[g]; ++k, ++at)
            if (capFaces[at]) faces.push_back(capFaces[at]);
        // A group with only zero tags gives no sheet, but its places in capFaces have already been
        // counted.
        if (faces.empty()) continue;
        // The codes are set before the sheet is made so that its faces can carry them. They are
        // removed from the cap faces themselves once all sheets exist.
        for (int f : faces)
            if (int err = JMSetThinCode(f, f)) return dropSheets(), err;
        int sheet = 0;
        if (int err = pf::FaceMakeSheetBody(faces, &sheet)) return dropSheets(), err;
        sheets.push_back(sheet);
        // With cap thickness 0 the sheet stays exactly on the cap faces.
        if (std::fabs(c) > kZeroThickness) {
            std::vector<int> sheetFaces;
            pf::BodyAskFaces(sheet, sheetFaces);
            if (int err = pf::FaceOffset(sheetFaces, std::vector<double>(sheetFaces.size(), c), kOffsetTolerance))
                return dropSheets(), err;
        }
    }
    for (int f : Tags(capFaces))
        if (int err = JMDeleteThinFaceAttributes(f)) return dropSheets(), err;
    int nCount = 0;
    pf::KernelArray nArray;
    if (int err = JMAskThinNeighbourFaces(*body, &nCount, nArray.As<int>())) return dropSheets(), err;
    const std::vector<int> neighbours(nArray.Get<int>(), nArray.Get<int>() + nCount);

    // The shortcut needs one target surface, so it is limited to one group with one face. It works
    // on a copy, and if any step fails *body is still unchanged for the general way below.
    if (capCount == 1 && capFacesPerGroup[0] == 1 && !sheets.empty()) {
        int copy = 0;
        if (pf::Copy(*body, &copy) == GM_ERR_OK) {
            int nc = 0;
            pf::KernelArray cn;
            std::vector<int> moved;
            if (JMAskThinNeighbourFaces(copy, &nc, cn.As<int>()) == GM_ERR_OK)
                for (int i = 0; i < nc; ++i) {
                    double d = 0.0;
                    // Only neighbours whose normal reaches the cap sheet are moved onto it. The
                    // call may also reverse the sheet, see JMRayHitOnBody.
                    if (JMCapDistanceAlongFaceNormal(cn.Get<int>()[i], static_cast<int>(sheets.size()), sheets.data(),
                                                     rayLength, &d))
                        moved.push_back(cn.Get<int>()[i]);
                }
            int capFace = 0, surface = 0;
            bool same = true;
            int status = 0;
            const bool ok = !moved.empty() && pf::BodyAskFirstFace(sheets.back(), &capFace) == GM_ERR_OK &&
                            pf::FaceAskOrientedSurface(capFace, &surface, &same) == GM_ERR_OK &&
                            // the faces take the cap face's oriented surface
                            pf::FaceReplaceSurfs(moved, std::vector<int>(moved.size(), surface),
                                                 std::vector<char>(moved.size(), same ? 1 : 0), kReplaceTolerance,
                                                 &status) == GM_ERR_OK &&
                            (status == GM_replace_done || status == GM_replace_done_changed);
            if (ok) {
                // The copy takes the place of the old body, which is deleted here because the
                // caller only knows the tag in *body.
                pf::Delete(*body);
                *body = copy;
                dropSheets();
                return GM_ERR_OK;
            }
            pf::DeleteIfAlive(copy);
        }
    }
    // Pushes each neighbour that faces a cap beyond it, so the sheet cuts right through the body.
    // A cap at distance 0.04 gives an offset of 0.05, which is 0.01 past it. Neighbours without a
    // cap in front stay in place.
    for (int face : neighbours) {
        double d = 0.0;
        if (!JMCapDistanceAlongFaceNormal(face, static_cast<int>(sheets.size()), sheets.data(), rayLength, &d))
            continue;
        if (int err = pf::FaceOffset({face}, {kCapGrowth * d}, kOffsetTolerance)) return dropSheets(), err;
    }
    // Has to follow the pushes: before them the body may not reach the sheets. The sheets have
    // also been oriented by the distance search by now.
    for (int s : sheets)
        if (int err = JMSubtractSheetFromBody(*body, s)) return dropSheets(), err;
    dropSheets();
    return GM_ERR_OK;
}

// Sends a line from the middle of the face along its outward normal and reports how far away a cap
// body is met. False means no hit, or that the face could not be evaluated.
bool JMCapDistanceAlongFaceNormal(int face, int bodyCount, const int* bodies, double rayLength, double* distance) {
    GM_uvbox_t box{};
    int surface = 0;
    bool same = true;
    if (pf::FaceFindUvbox(face, &box) || pf::FaceAskOrientedSurface(face, &surface, &same)) return false;
    // Middle of the parameter box: u from 0 to 2 and v from 1 to 5 give the point (1, 3).
    const GM_uv_t uv{{(box.param[0] + box.param[2]) / 2, (box.param[1] + box.param[3]) / 2}};
    tagGPosition p{};
    tagGVector n{};
    if (pf::SurfEval(surface, uv.param[0], uv.param[1], &p) || pf::SurfEvalNormal(surface, uv, &n)) return false;
    // The surface normal follows the surface, so it is turned round for a face of opposite sense.
    if (!same) n = tagGVector{-n.x, -n.y, -n.z};
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // Written as a negation so that a length that is not a number is refused together with zero.
    if (!(len > 0)) return false;
    int line = 0;
    // The direction has unit length, so the parameter of a hit on the line is directly a distance.
    if (pf::LineCreate(p, McMakeUnitVector(n.x / len, n.y / len, n.z / len), &line)) return false;
    pf::TempEntity held(line);
    // Starts slightly behind the face so that a cap lying exactly on it is still hit.
    const double interval[2] = {-kZeroThickness, rayLength};
    // The bodies are tried in list order and the first one hit gives the distance.
    for (int i = 0; i < bodyCount; ++i)
        if (JMRayHitOnBody(bodies[i], line, interval, distance)) return true;
    return false;
}

// Besides the distance this has a side effect: a body whose face looks back towards the start of
// the line is reversed. The trim relies on that before it subtracts the sheets.
bool JMRayHitOnBody(int body, int line, const double interval[2], double* distance) {
    std::vector<int> faces;
    if (pf::BodyAskFaces(body, faces)) return false;
    const GM_interval_t range{interval[0], interval[1]};
    for (int face : faces) {
        std::vector<GM_intersection_t> hits;
        // A face that cannot be intersected is treated like one that is missed, and the next face
        // is tried.
        if (pf::FaceIntersectCurve(face, line, range, hits) || hits.empty()) continue;
        const GM_intersection_t& first = hits.front();
        double normal[3] = {0, 0, 0};
        const double at[3] = {first.vector.coord[0], first.vector.coord[1], first.vector.coord[2]};
        tagGVector dir{};
        // With the line along (0, 0, 1) and a face normal of (0, 0, -1) the product is -1 and the
        // body is reversed. Its normal then points along the line, so a second search from the
        // same side leaves it alone.
        if (JMFaceNormal(face, at, normal) == GM_ERR_OK && pf::CurveTangentAt(line, tagGPosition{at[0], at[1], at[2]},
                                                                              &dir) == GM_ERR_OK &&
            dir.x * normal[0] + dir.y * normal[1] + dir.z * normal[2] < 0)
            pf::BodyReverseOrientation(body);
        *distance = std::max(first.parameter[0], kSmallestHit);
        return true;
    }
    return false;
}

// Cuts the body with a sheet. Unlike the final subtract in Finish it asks for keep_back rather
// than keep_both, and it counts GM_ERR_bool_accepted as success.
int JMSubtractSheetFromBody(int target, int tool) {
    int t = tool;
    std::vector<int> results;
    const GM_boolean_o10_t options = pf::BodyBooleanOptions(GM_boolean_subtract, GM_boolean_keep_back, false, true,
                                                            false);
    const int err = pf::BodyBoolean(target, 1, &t, options, results);
    return err == GM_ERR_bool_accepted ? GM_ERR_OK : err;
}

// Collects the faces reached from the given one over smooth edges. The list may already hold faces
// from an earlier call; the search then continues from those too.
int JMCollectTangentChain(int face, TAG_LIST* faces) {
    faces->Add(face);
    TAG_LIST seen;
    // The list grows while it is walked, so Count must be asked again on each pass. The search
    // ends once no unseen edge adds a face.
    for (int i = 0; i < faces->Count(); ++i) {
        const int current = (*faces)[i];
        if (!current) continue;
        std::vector<int> edges;
        if (int err = pf::FaceAskEdges(current, edges)) return err;
        for (int edge : edges) {
            // Looking at an edge once is enough: if it is smooth, all its faces are then in the
            // list.
            if (seen.Contains(edge)) continue;
            seen.Add(edge);
            std::vector<int> edgeFaces;
            if (pf::EdgeAskFaces(edge, edgeFaces)) continue;
            bool other = false;
            for (int f : edgeFaces)
                if (f != current && !faces->Contains(f)) other = true;
            // If the faces on both sides are already collected, the smoothness test can be saved.
            if (!other) continue;
            bool smooth = false;
            // An edge whose test fails keeps the value false and ends the chain there.
            pf::EdgeIsSmooth(edge, kTangentChainTolerance, &smooth);
            if (smooth)
                for (int f : edgeFaces)
                    if (f != current) faces->Add(f);
        }
    }
    return GM_ERR_OK;
}

// Picks thick faces that are held back from the hollow: curved analytic faces with several loops,
// and faces with a run of two or more neighbour edges that are not all of code 2.
int JMSelectHollowExcludedFaces(int body, const TAG_LIST& thickFaces, const TAG_LIST& neighbourFaces,
                                TAG_LIST* excluded) {
    (void)body;
    // With a single thick face nothing is held back, as no wall would be left for the hollow.
    if (thickFaces.ValidCount() <= 1) return GM_ERR_OK;
    for (int face : Tags(thickFaces)) {
        if (JMIsMultiLoopAnalyticFace(face)) {
            excluded->Add(face);
            continue;
        }
        int runCount = 0;
        std::vector<TAG_LIST> runs;
        if (int err = JMCollectNeighbourEdgeRuns(face, neighbourFaces, &runCount, &runs)) return err;
        for (int r = 0; r < runCount; ++r) {
            // A single edge does not exclude the face, whatever its kind.
            if (runs[static_cast<size_t>(r)].ValidCount() <= 1) continue;
            bool notConvexSmooth = false;
            for (int edge : Tags(runs[static_cast<size_t>(r)])) {
                // Starts at a value other than 2, so an edge that cannot be classified counts
                // against the face. A run with codes 2, 2 and 3 excludes it; 2, 2 and 2 does not.
                int code = 3;
                JMClassifyEdgeConvexity(edge, &code);
                if (code != 2) notConvexSmooth = true;
            }
            if (notConvexSmooth) {
                excluded->Add(face);
                break;
            }
        }
    }
    return GM_ERR_OK;
}

// True for a cylinder, cone, sphere or torus face with at least two loops. Any failing query
// answers false, which sends the face on to the edge run test.
bool JMIsMultiLoopAnalyticFace(int face) {
    std::vector<int> loops;
    if (pf::FaceAskLoops(face, loops) || loops.size() <= 1) return false;
    for (int loop : loops) {
        int type = 0;
        if (pf::LoopAskType(loop, &type)) return false;
    }
    int surface = 0;
    if (pf::FaceAskSurface(face, &surface)) return false;
    int cls = 0;
    if (pf::AskClass(surface, &cls)) return false;
    // The range test relies on the kernel numbering these classes without a gap after the plane.
    return cls > GM_CLASS_plane && cls <= GM_CLASS_torus;  // cylinder, cone, sphere, torus
}

// Groups the edges shared with neighbour faces into runs of consecutive edges along each loop. If
// of five edges the second, third and fifth border a neighbour, the result is one run of two edges
// and one of one.
int JMCollectNeighbourEdgeRuns(int face, const TAG_LIST& neighbourFaces, int* runCount, std::vector<TAG_LIST>* runs) {
    *runCount = 0;
    runs->clear();
    std::vector<int> edges;
    if (int err = pf::FaceAskEdges(face, edges)) return err;
    // Sized for the largest expected number of runs, so the unused lists at the end stay empty.
    // Callers must go by *runCount and not by the size of the vector.
    runs->resize(edges.size());
    std::vector<int> loops;
    if (int err = pf::FaceAskLoops(face, loops)) return err;
    for (int loop : loops) {
        std::vector<int> fins;
        if (int err = pf::LoopAskFins(loop, fins)) return err;
        // Reset for each loop, so a run never joins edges of two loops.
        bool inRun = false;
        for (int fin : fins) {
            int edge = 0;
            if (int err = pf::FinAskEdge(fin, &edge)) return err;
            std::vector<int> edgeFaces;
            if (int err = pf::EdgeAskFaces(edge, edgeFaces)) return err;
            bool borders = false;
            for (int f : edgeFaces)
                if (f != face && neighbourFaces.Contains(f)) borders = true;
            // An edge without a neighbour ends the run; the next bordering edge starts a new one.
            if (!borders) {
                inRun = false;
                continue;
            }
            if (!inRun && *runCount < static_cast<int>(runs->size())) {
                ++*runCount;
                inRun = true;
            }
            (*runs)[static_cast<size_t>(*runCount - 1)].Add(edge);
        }
    }
    return GM_ERR_OK;
}
