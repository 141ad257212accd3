// The current construction of the thin feature: the part's faces marked,
// the thin body made directly as a solid where the thick faces close up,
// otherwise built from an offset sheet of the thick faces, cap sheets,
// extended surfaces, traced boundaries and a sew; then subtracted from the
// part body.
#include <coreutil/stopwatch.h>
#include <entlist/taglist.h>
#include <featutil/fu_geometry.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_solid_faces.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "thin/ThinFeature.h"

namespace {

// Up to and including this magnitude an offset counts as zero. OffsetFlaggedFaces, MarkFaces and
// the hollow branch of JMMakeThinSolidDirect must agree on it, or a face could be moved in one
// place and held still in another.
constexpr double kZeroThickness = 1e-8;
constexpr double kOffsetTolerance = 1e-5;
constexpr double kNeighbourSmoothTolerance = 9.999999999999999e-10;  // the double just below 1e-9
constexpr double kBoundarySmoothTolerance = 1e-11;
constexpr int kKernelNotConnected = GM_ERR_not_connected;  // 547: the faces copied are not connected

std::vector<int> Tags(const TAG_LIST& list) { return pf::TagsOf(list); }

// Offsets the flagged faces of a body by their offsets (zero offsets stay).
// negate: by minus the offsets.
template <class Ask>
int OffsetFlaggedFaces(int body, Ask ask, bool negate) {
    int count = 0;
    pf::KernelArray faces, offsets;
    // The query fills two parallel arrays: face i goes with offset i. With offsets 0, -2 and 5e-9
    // only the second face is kept, to be moved by -2, or by +2 when negate is set.
    if (int err = ask(body, &count, faces.As<int>(), offsets.As<double>())) return err;
    std::vector<int> moved;
    std::vector<double> by;
    for (int i = 0; i < count; ++i) {
        const double o = offsets.Get<double>()[i];
        if (std::fabs(o) <= kZeroThickness) continue;
        moved.push_back(faces.Get<int>()[i]);
        by.push_back(negate ? -o : o);
    }
    // With nothing to move the kernel is not called and the answer is success, so a body whose
    // offsets are all zero passes through unchanged.
    return moved.empty() ? GM_ERR_OK : pf::FaceOffset(moved, by, kOffsetTolerance);
}

// MarkFaces stores thick offsets as negative numbers and they go to the kernel with that sign. Cap
// offsets are stored negative too, but JMMakeThinSolidDirect has them negated.
int OffsetThickFaces(int body) { return OffsetFlaggedFaces(body, JMAskThinFaces, false); }

// A failed query gives an empty list, the same as a body without thick faces; callers that need to
// notice compare the count. Offsets are appended without clearing, so pass an empty vector if its
// indices are to match the faces returned.
std::vector<int> ThickFacesOf(int body, std::vector<double>* offsets = nullptr) {
    int count = 0;
    pf::KernelArray faces, values;
    std::vector<int> out;
    if (JMAskThinFaces(body, &count, faces.As<int>(), values.As<double>())) return out;
    for (int i = 0; i < count; ++i) {
        out.push_back(faces.Get<int>()[i]);
        if (offsets) offsets->push_back(values.Get<double>()[i]);
    }
    return out;
}

// Deletes the bodies it holds (those still alive) when it goes.
struct TempBodies {
    // Tags listed here are owned. To hand a body to a caller, take its tag out of the list before
    // the scope ends, as JMMakeThinSolidDirect does with its result.
    std::vector<int> bodies;
    ~TempBodies() {
        for (int b : bodies) pf::DeleteIfAlive(b);
    }
};

// A solid from the faces: one body, a closed check, or the route's status.
int SolidOfFaces(const std::vector<int>& faces, int* solid) {
    *solid = 0;
    std::vector<int> bodies;
    int local = 0;
    // A kernel error is passed on unchanged. JMMakeThinSolidDirect tells it apart from the two
    // route statuses below: after a kernel error it goes on to try hollowing, after those two it
    // gives up.
    if (int err = pf::FaceMakeSolidBodies(faces, GM_make_solid_heal_cap, true, bodies, &local)) return err;
    // The thin body has to be a single tool for the subtract, so a result in several pieces is
    // refused and every piece deleted, since the caller only ever receives one tag.
    if (bodies.size() > 1) {
        pf::DeleteEntities(bodies);
        return kThinStatusManyBodies;
    }
    if (local == GM_make_solid_unclosed || bodies.empty()) {
        pf::DeleteEntities(bodies);
        return kThinStatusBadSolid;
    }
    int faults = 0;
    // A check that could not run counts the same as one that found faults: the body is deleted and
    // the tag stays 0.
    if (pf::CheckBody(bodies.front(), &faults) || faults) {
        pf::Delete(bodies.front());
        return kThinStatusBadSolid;
    }
    *solid = bodies.front();
    return GM_ERR_OK;
}

// Marks the faces of the part body (steps 2 to 4 of the stage).
int MarkFaces(int thickCount, const double* thicknesses, const int* facesPerGroup, const TAG_LIST& thickFaces,
              const TAG_LIST& openFaces, const TAG_LIST& neighbours, int capCount, const double* capThicknesses,
              const int* capFacesPerGroup, const TAG_LIST& capFaces) {
    // Position in the flat face list, carried across the groups. With facesPerGroup of 2 and 3,
    // the first group takes entries 0 and 1 and the second entries 2 to 4. An empty entry is
    // skipped but still uses up its place, which keeps later faces with their own thickness.
    int at = 0;
    for (int g = 0; g < thickCount; ++g) {
        // The sign of the input is dropped: 3 and -3 both give a mark of -3.
        const double t = -std::fabs(thicknesses[g]);
        for (int k = 0; k < facesPerGroup[g]; ++k, ++at) {
            const int face = thickFaces[at];
            if (!face) continue;
            // An open face is still marked as thick, but with offset 0: it takes part in the thin
            // body and OffsetFlaggedFaces leaves it in place. If a mark fails, the ones already
            // set stay until StageState::Release removes them.
            if (int err = JMSetThinOffset(face, openFaces.Contains(face) ? 0.0 : t)) return err;
            // The code is the face's own tag. Read from a face of the thin body later, it leads
            // back to the source face, which CapsFaceTheirSides and the candidate search depend
            // on.
            if (int err = JMSetThinCode(face, face)) return err;
            if (int err = JMSetThinFaceFlag(face)) return err;
        }
    }
    for (int face : Tags(neighbours)) {
        if (int err = JMSetThinCode(face, face)) return err;
        if (int err = JMSetThinNeighbourFlag(face)) return err;
    }
    // The cap faces are a separate flat list, so the position starts again from 0.
    at = 0;
    for (int g = 0; g < capCount; ++g) {
        double c = -std::fabs(capThicknesses[g]);
        // The negated comparison also sends a NaN to 0, which a plain "less or equal" test would
        // let through.
        if (!(std::fabs(c) > kZeroThickness)) c = 0.0;
        for (int k = 0; k < capFacesPerGroup[g]; ++k, ++at) {
            const int face = capFaces[at];
            if (!face) continue;
            if (int err = JMSetThinCode(face, face)) return err;
            if (int err = JMSetThinOffset(face, c)) return err;
            if (int err = JMSetThinCapFlag(face)) return err;
        }
    }
    return GM_ERR_OK;
}

// Copies the faces into a sheet and deletes its inner loops; the first
// reasons as the stage records them.
int CopySheet(const std::vector<int>& faces, TAG_LIST* codes, const char* before, const char* after, int* sheet) {
    *sheet = 0;
    if (int err = pf::FaceMakeSheetBody(faces, sheet)) {
        // Only disconnected faces get a recorded reason here; other kernel errors go back as a
        // bare status.
        if (err == kKernelNotConnected) JMSetThinFeatureFirstError(static_cast<int>(kThinErrCopySheet));
        return err;
    }
    if (before) pf::DebugCheckBodyUnused(*sheet, before);
    // The sheet's tag is already with the caller at this point, so on failure it is not deleted
    // here: RunStage passes the field of its state and Release disposes of it. The codes gathered
    // go into the candidate list that RunStage later turns into caps.
    if (int err = JMDeleteThinSheetInnerLoops(*sheet, 1, codes)) {
        JMSetThinFeatureFirstError(static_cast<int>(kThinErrInnerLoops));
        return err;
    }
    pf::DebugCheckBodyUnused(*sheet, after);
    return GM_ERR_OK;
}

// Every entity that carries a thin attribute outside the part body: the
// bodies of the cap faces.
std::vector<int> CapBodies(int body, const TAG_LIST& capFaces) {
    std::vector<int> bodies;
    for (int face : Tags(capFaces)) {
        int owner = 0;
        // The part body is left out because Release handles it separately, and a face whose body
        // can't be found is passed over. Caps on bodies A, A and the part give just A.
        if (pf::FaceAskBody(face, &owner) || owner == body) continue;
        if (std::find(bodies.begin(), bodies.end(), owner) == bodies.end()) bodies.push_back(owner);
    }
    return bodies;
}

// Everything the stage holds, released on every exit.
struct StageState {
    // The part and the cap bodies are borrowed: Release strips their attributes but does not
    // delete them. The sheets, wires and thin body below are owned, with 0 meaning none.
    int body = 0;
    std::vector<int> capBodies;
    int offsetSheet = 0;
    int thinBody = 0;
    TAG_LIST capSheets;
    std::vector<ThinSideEdge> records;
    std::vector<CapIntersectionWires> capIntersections;
    TAG_LIST tracedSheets;

    // The attributes go from the part body and every cap body; the first
    // failure to delete them is answered.
    int Release() {
        // A failure here does not stop the cleanup. The first error is remembered, and the
        // remaining bodies are still stripped and the temporary ones deleted.
        int err = JMDeleteThinAttributes(body);
        for (int b : capBodies)
            if (pf::IsEntity(b))
                if (int e = JMDeleteThinAttributes(b); e && !err) err = e;
        pf::DeleteIfAlive(offsetSheet);
        offsetSheet = 0;
        if (thinBody && pf::IsEntity(thinBody)) pf::Delete(thinBody);
        thinBody = 0;
        for (int s : Tags(capSheets)) pf::DeleteIfAlive(s);
        capSheets.Clear();
        for (int s : Tags(tracedSheets)) pf::DeleteIfAlive(s);
        tracedSheets.Clear();
        for (CapIntersectionWires& w : capIntersections) {
            // The wire bodies must go before the array, since their tags can only be read from it.
            // The array itself is kernel memory and is given back through the kernel's own release
            // call.
            for (int i = 0; i < w.wireCount && w.wires; ++i) pf::DeleteIfAlive(w.wires[i]);
            pf::MemoryFree(w.wires);
            w.wires = nullptr;
        }
        capIntersections.clear();
        records.clear();
        return err;
    }
};

// Whether every cap face of the thin body lies the right way round: a cap of
// the part keeps its outward sense on the thin body (the cavity lies behind
// it), a cap of another body faces the thin body. Caps moved past one another
// close a region outside both, which turns them round.
bool CapsFaceTheirSides(int body, int thinBody) {
    constexpr double kTurned = 1e-6;
    std::vector<int> faces;
    // Without the face list nothing can be judged, so the answer is no. Further down, a single cap
    // that can't be evaluated is skipped instead: only a measured wrong direction fails the body.
    if (pf::BodyAskFaces(thinBody, faces)) return false;
    for (int face : faces) {
        int source = 0, owner = 0;
        if (!JMHasThinCapFlag(face) || JMGetThinCode(face, &source) || !pf::IsEntity(source) ||
            pf::FaceAskBody(source, &owner))
            continue;
        tagGPosition p{};
        tagGUnitVector unused{};
        // Just the point is used. Both normals are then evaluated at that same point, so that the
        // comparison holds for curved faces as well.
        if (pf::AskFacePointAndNormal(face, &p, &unused)) continue;
        const double at[3] = {p.x, p.y, p.z};
        double onThin[3] = {0, 0, 0}, onSource[3] = {0, 0, 0};
        if (JMFaceNormal(face, at, onThin) || JMFaceNormal(source, at, onSource)) continue;
        const double dot = onThin[0] * onSource[0] + onThin[1] * onSource[1] + onThin[2] * onSource[2];
        // For a cap of the part, a dot product of 1 is right and -1 is turned; for a cap of
        // another body it is the reverse. Values within 1e-6 of zero, normals nearly at right
        // angles, pass in both cases.
        if (owner == body ? dot < -kTurned : dot > kTurned) return false;
    }
    return true;
}

// Side edges, their records and the boundary faces of the offset sheet.
int PrepareSideEdges(StageState& s, TAG_LIST* sideEdges, TAG_LIST* boundaryVertices, TAG_LIST* boundaryFaces,
                     bool force) {
    // RunStage calls this a second time after surfaces have been extended, with the same lists, so
    // tags from the first pass must not remain.
    sideEdges->Clear();
    boundaryVertices->Clear();
    boundaryFaces->Clear();
    TAG_LIST boundaryEdges;
    if (int err = JMCollectThinSideEdges(s.offsetSheet, sideEdges, &boundaryEdges, boundaryVertices)) return err;
    const std::vector<int> edges = Tags(*sideEdges);
    // Precisions are reset on the first pass only. The forced pass after an extension leaves them
    // and hands the flag on to the record filling instead.
    if (!force)
        if (int err = pf::EdgeResetPrecisions(edges)) return err;
    try {
        // Replaces any earlier records with blank ones, one per side edge. Later steps take the
        // raw pointer together with the count, so the vector must not be resized while they work.
        s.records.assign(edges.size(), ThinSideEdge{});
    } catch (const std::bad_alloc&) {
        return kThinStatusNoMemory;
    }
    if (int err = JMFillSideEdgeRecords(*sideEdges, *boundaryVertices, static_cast<int>(edges.size()),
                                        s.records.data(), force))
        return err;
    return JMCollectBoundaryFaces(s.offsetSheet, boundaryFaces);
}

// Steps 5 to 14 of the stage; the caller releases the state.
int RunStage(StageState& s, int thickCount, const double* thicknesses, const int* facesPerGroup,
             const TAG_LIST& thickFaces, const TAG_LIST& openFaces, int capCount, const double* capThicknesses,
             const int* capFacesPerGroup, const TAG_LIST& capFaces, IUnknown* domain, unsigned featureId,
             JMBooleanFeatureStopWatch* stopwatch, unsigned char firstAttempt) {
    const int body = s.body;
    TAG_LIST neighbours;
    if (int err = JMCollectNeighbourFaces(thickFaces, &neighbours)) return err;
    if (int err = MarkFaces(thickCount, thicknesses, facesPerGroup, thickFaces, openFaces, neighbours, capCount,
                            capThicknesses, capFacesPerGroup, capFaces))
        return err;

    TAG_LIST capList;
    for (int f : Tags(capFaces)) capList.AddNoCheck(f);
    TAG_LIST candidates;
    // Neighbours are searched for caps only when the caller named none. The list may still grow in
    // the direct attempt and when inner loops are deleted.
    if (capList.IsEmpty())
        if (int err = JMCollectNeighbourCapCandidates(body, &candidates)) return err;

    bool done = false, offsetsApplied = false;
    int direct = 0;
    // There are three outcomes. Success with done gives the finished solid; success without done
    // gives a sheet already offset, to be closed by the steps below; a failure gives nothing, and
    // the sheet is copied from the part instead.
    const int directErr = JMMakeThinSolidDirect(body, thickFaces, neighbours, capList, &candidates, &done, &direct);
    if (directErr == GM_ERR_OK && done) {
        s.thinBody = direct;
    } else {
        if (directErr == GM_ERR_OK) {
            s.offsetSheet = direct;
            if (int err = JMDeleteThinSheetInnerLoops(s.offsetSheet, 1, &candidates)) {
                JMSetThinFeatureFirstError(static_cast<int>(kThinErrInnerLoops));
                return err;
            }
            offsetsApplied = true;
        } else {
            // Failing the direct attempt is not the end of the stage, so a reason it recorded must
            // not mask one from the sheet route.
            JMResetThinFeatureFirstError();
            if (int err = JMDropSmoothNeighbourFaces(&neighbours)) return err;
            std::vector<int> faces = Tags(thickFaces);
            for (int f : Tags(neighbours)) faces.push_back(f);
            if (int err = CopySheet(faces, &candidates, "CopySheet_before_DeleteInternalLoops", "CopySheet",
                                    &s.offsetSheet))
                return err;
            // Up to three copies are tried: thick faces with neighbours, offset; thick faces
            // alone, offset; thick faces alone, left unmoved. On a later attempt the first copy is
            // kept without offsetting. Wherever offsetsApplied stays false, the sewn body is
            // offset near the end.
            if (firstAttempt) {
                if (OffsetThickFaces(s.offsetSheet) == GM_ERR_OK) {
                    offsetsApplied = true;
                } else {
                    // A sheet whose offset failed is thrown away and copied afresh, not reused.
                    // The tag is cleared in the same step, so the state never holds a deleted
                    // sheet.
                    pf::DeleteIfAlive(std::exchange(s.offsetSheet, 0));
                    if (int err = CopySheet(Tags(thickFaces), &candidates, "CopySheet_2",
                                            "CopySheet_2_after_del_internal", &s.offsetSheet))
                        return err;
                    if (OffsetThickFaces(s.offsetSheet) == GM_ERR_OK) {
                        offsetsApplied = true;
                    } else {
                        pf::DeleteIfAlive(std::exchange(s.offsetSheet, 0));
                        if (int err = CopySheet(Tags(thickFaces), &candidates, "CopySheet_3",
                                                "CopySheet_3_after_del_internal", &s.offsetSheet))
                            return err;
                    }
                }
            }
        }

        // 8. the candidates become caps of offset 0
        for (int c : Tags(candidates)) {
            // A face that already carries the cap flag keeps its mark, so an offset given by
            // MarkFaces is not overwritten with 0.
            if (!JMHasThinCapFlag(c)) {
                if (int err = JMSetThinCode(c, c)) return err;
                if (int err = JMSetThinOffset(c, 0.0)) return err;
                if (int err = JMSetThinCapFlag(c)) return err;
            }
            capList.Add(c);
        }
        // 9. cap sheets
        pf::DebugCheckBodyUnused(body, "before_create_cap_sheets");
        // The gathered candidates have to be in capList by now, because the sheets are made from
        // that list alone.
        if (int err = JMCreateCapSheets(capList, thickFaces, &s.capSheets)) {
            JMSetThinFeatureFirstError(static_cast<int>(kThinErrCapSheets));
            return err;
        }
        pf::DebugCheckBodyUnused(body, "after_create_cap_sheets");
        TAG_LIST capSheetFaces;
        for (int sheet : Tags(s.capSheets)) {
            std::vector<int> faces;
            if (pf::AskTopolOfClass(sheet, GM_CLASS_face, faces)) return kThinStatusMalformed;
            for (int f : faces) capSheetFaces.Add(f);
        }
        // 10. gap faces
        pf::DebugCheckBodyUnused(s.offsetSheet, "before_del_gap_faces");
        // Neighbours copied along for the offset have to leave before the side edges are
        // collected, so that the sheet's boundary is that of the thick faces.
        if (int err = JMDeleteThinSheetGapFaces(s.offsetSheet)) return err;
        pf::DebugCheckBodyUnused(s.offsetSheet, "OffsetSheet");
        // 11. side edges
        TAG_LIST sideEdges, boundaryVertices, boundaryFaces;
        if (int err = PrepareSideEdges(s, &sideEdges, &boundaryVertices, &boundaryFaces, false)) return err;
        // 12. surfaces extended towards the caps
        bool extended = false;
        if (int err = JMExtendThinFaceSurfaces(boundaryFaces, static_cast<int>(s.records.size()), s.records.data(),
                                               capSheetFaces, &extended)) {
            JMSetThinFeatureFirstError(static_cast<int>(kThinErrSideEdges));
            return err;
        }
        // Extending surfaces makes the collected edges, vertices and records out of date, so all
        // are built again before hits are sought.
        if (extended)
            if (int err = PrepareSideEdges(s, &sideEdges, &boundaryVertices, &boundaryFaces, true)) {
                JMSetThinFeatureFirstError(static_cast<int>(kThinErrSideEdges));
                return err;
            }
        // 13. hits, cap intersections, orientation, tracing, sewing
        pf::DebugCheckBodyUnused(s.offsetSheet, "ExtendSheet");
        // Taken after the possible second pass, as the number of side edges may have changed.
        const int n = static_cast<int>(s.records.size());
        // The order matters from here: hits are found, reduced to the nearest, then used to orient
        // the cap sheets and to imprint points on the intersection wires, and the tracing reads
        // all of these results.
        if (int err = JMFindSideEdgeCapHits(n, s.records.data(), capSheetFaces)) return err;
        if (int err = JMKeepNearestCapHit(n, s.records.data(), boundaryVertices)) return err;
        s.capIntersections.clear();
        if (int err = JMMakeCapIntersectionWires(boundaryFaces, capSheetFaces, &s.capIntersections)) return err;
        if (int err = JMOrientCapSheets(s.offsetSheet, n, s.records.data(), boundaryFaces, boundaryVertices,
                                        &s.capIntersections, s.capSheets)) {
            JMSetThinFeatureFirstError(static_cast<int>(kThinErrOrientCaps));
            return err;
        }
        if (int err = JMImprintCapHitPoints(n, s.records.data(), &s.capIntersections)) return err;
        if (int err = JMTraceThinFaceSheets(boundaryFaces, sideEdges, boundaryVertices, n, s.records.data(),
                                            s.capIntersections, &s.tracedSheets)) {
            JMSetThinFeatureFirstError(static_cast<int>(kThinErrTraceOrSew));
            return err;
        }
        int thin = 0;
        if (int err = JMSewThinBody(s.offsetSheet, boundaryFaces, s.tracedSheets, s.capSheets, &thin)) {
            JMSetThinFeatureFirstError(static_cast<int>(kThinErrTraceOrSew));
            return err;
        }
        // Stored before the orientation check so that Release deletes the body if the check
        // refuses it.
        s.thinBody = thin;
        if (!CapsFaceTheirSides(body, s.thinBody)) {
            JMSetThinFeatureFirstError(static_cast<int>(kThinErrTraceOrSew));
            return kThinStatusSew;
        }
        // Makes up for the offset that was not applied to the sheet. Applying it when
        // offsetsApplied is true would move the thick faces twice.
        if (!offsetsApplied)
            if (int err = OffsetThickFaces(s.thinBody)) {
                JMSetThinFeatureFirstError(static_cast<int>(kThinErrOffsetThick));
                return err;
            }
    }

    // 14. name, subtract
    if (domain && featureId != static_cast<unsigned>(-1))
        if (int err = JMNameThinFeatureTopology(domain, static_cast<int>(featureId), body, s.thinBody)) return err;
    pf::DebugCheckBodyUnused(s.thinBody, "secondary");
    if (stopwatch) {
        stopwatch->StopToolTiming();
        stopwatch->StartBooleanTiming();
    }
    int tool = s.thinBody;
    std::vector<int> results;
    const GM_boolean_o10_t options = pf::BodyBooleanOptions(GM_boolean_subtract, GM_boolean_keep_both, true, true,
                                                            false);
    const int err = pf::BodyBoolean(body, 1, &tool, options, results);
    // A tag set to 0 tells that the tool no longer exists, and Release must then not touch it.
    // This and the stopwatch calls come before the error test so that they also happen when the
    // subtract fails.
    if (tool == 0) s.thinBody = 0;  // consumed
    if (stopwatch) {
        stopwatch->StopBooleanTiming();
        stopwatch->LogTimes();
    }
    // a thin body that removes nothing (the subtract's 5072: the tool did
    // not meet the part) is a failure, not a feature that did its work
    if (err) return err;
    pf::DebugCheckBodyUnused(body, "ThinFeatResult");
    // Success must leave no reason behind from a step that failed and was worked round.
    JMResetThinFeatureFirstError();
    return GM_ERR_OK;
}

}  // namespace

// Runs the stage around one state object: the first error is reset and the cap bodies are listed
// before any marking, so that Release can strip them even if RunStage stops halfway. The geometry
// steps and the subtract all happen in RunStage.
int JMThinFeatureSheetStage(int body, int thickCount, const double* thicknesses, const int* facesPerGroup,
                            const TAG_LIST& thickFaces, const TAG_LIST& openFaces, int capCount,
                            const double* capThicknesses, const int* capFacesPerGroup, const TAG_LIST& capFaces,
                            IUnknown* domain, unsigned featureId, JMBooleanFeatureStopWatch* stopwatch,
                            unsigned char firstAttempt) {
    JMResetThinFeatureFirstError();
    pf::DebugCheckBodyUnused(body, "ThinFeatBase");
    if (stopwatch) stopwatch->StartToolTiming();
    StageState state;
    state.body = body;
    state.capBodies = CapBodies(body, capFaces);
    const int err = RunStage(state, thickCount, thicknesses, facesPerGroup, thickFaces, openFaces, capCount,
                             capThicknesses, capFacesPerGroup, capFaces, domain, featureId, stopwatch, firstAttempt);
    // Runs after success too, since marks and temporary sheets must not outlive the stage. Its
    // error is reported only if the stage itself had none.
    const int cleanup = state.Release();
    return err ? err : cleanup;
}

// Tries to get the thin body without cap sheets or tracing. The marked thick faces are closed into
// a solid, or a copy of the part is hollowed; the attributes are put back, and the result is
// either the whole solid or, if caps still have to be made, a sheet of its thick faces. The part
// must already be marked. Both outputs stay false and 0 on failure, and the caller owns the body
// on success.
int JMMakeThinSolidDirect(int body, const TAG_LIST& thickFaces, const TAG_LIST& neighbourFaces,
                          const TAG_LIST& capList, TAG_LIST* capCandidates, bool* done, int* result) {
    *done = false;
    *result = 0;
    int partition = 0;
    if (int err = pf::AskPartition(body, &partition)) return err;

    int solid = 0;
    bool hollowed = false;
    // A smooth edge on the thick boundary skips the plain closing of the faces and goes straight
    // to hollowing.
    bool viaHollow = JMHasSmoothThinBoundary(body);
    if (!viaHollow) {
        const int err = SolidOfFaces(ThickFacesOf(body), &solid);
        if (err == kThinStatusManyBodies || err == kThinStatusBadSolid) return err;
        if (err) viaHollow = true;
    }
    if (viaHollow) {
        int copy = 0;
        if (int err = pf::Copy(body, &copy)) return err;
        TempBodies held;
        // The copy serves only this branch and is deleted at its end, on failure as well.
        held.bodies.push_back(copy);
        std::vector<double> offsets;
        const std::vector<int> faces = ThickFacesOf(copy, &offsets);
        std::vector<int> walls;
        std::vector<double> by;
        // Faces with zero offset, such as open ones, are left out of the walls: offsets -2, 0 and
        // -2 give two walls.
        for (size_t i = 0; i < faces.size(); ++i)
            if (std::fabs(offsets[i]) > kZeroThickness) {
                walls.push_back(faces[i]);
                by.push_back(offsets[i]);
            }
        std::vector<int> made;
        if (int err = pf::FaceHollowPlain(walls, by, kOffsetTolerance, made)) return err;
        std::vector<int> wallFaces;
        for (int f : made)
            if (f) wallFaces.push_back(f);
        if (int err = SolidOfFaces(wallFaces, &solid)) return err;
        // The hollowing has already used the thick offsets, so the offset step below must be
        // skipped or they would count twice.
        hollowed = true;
        pf::DebugCheckBodyUnused(solid, "thinsolid");
    }
    TempBodies held;
    held.bodies.push_back(solid);

    // 4. attributes again; neighbours left on the solid become caps
    if (int err = JMReattachThinAttributes(solid, thickFaces, neighbourFaces)) return err;
    int count = 0;
    pf::KernelArray owners;
    if (int err = JMAskThinNeighbourFaces(solid, &count, owners.As<int>())) return err;
    // Caps named by the caller always lead to the sheet result, because complete starts false and
    // nothing sets it to true.
    bool complete = capList.IsEmpty();
    if (capList.IsEmpty()) {
        for (int i = 0; i < count; ++i) {
            const int face = owners.Get<int>()[i];
            int code = 0;
            if (int err = JMGetThinCode(face, &code)) return err;
            // The test must precede the Add below, or it would always succeed. If the candidates
            // hold code 40 and the solid has neighbours with codes 40 and 41, then 41 makes it
            // incomplete and joins the list for the sheet route.
            if (!capCandidates->Contains(code)) complete = false;
            if (int err = JMDeleteThinNeighbourFlags(face)) return err;
            if (!JMHasThinCapFlag(code))
                if (int err = JMSetThinCapFlag(code)) return err;
            capCandidates->Add(code);
        }
    }
    // 5. every thick face is on it
    std::vector<double> offsets;
    // Closing the faces may lose or split some. A count that differs from the valid input faces
    // ends the direct attempt, and this also catches a failed query, which gives 0.
    if (ThickFacesOf(solid, &offsets).size() != static_cast<size_t>(thickFaces.ValidCount()))
        return kThinStatusFaceCount;
    int out = solid;
    if (!complete) {
        int sheet = 0;
        // The new sheet replaces the solid as the result; the solid stays in held and is deleted
        // on return.
        if (int err = pf::FaceMakeSheetBody(ThickFacesOf(solid), &sheet)) return err;
        held.bodies.push_back(sheet);
        out = sheet;
    }
    // 6. offsets
    if (!hollowed)
        if (int err = OffsetThickFaces(out)) {
            JMSetThinFeatureFirstError(static_cast<int>(kThinErrOffsetThick));
            return err;
        }
    // A cap marked -2 is moved by +2. Caps with offset 0 stay where they are.
    if (int err = OffsetFlaggedFaces(out, JMAskThinCapFaces, true)) {
        JMSetThinFeatureFirstError(static_cast<int>(kThinErrOffsetCaps));
        return err;
    }
    // Ends the ownership of the result, which the destructor would otherwise delete. The search
    // can't miss: out is either the solid or the sheet, and both were put in the list.
    held.bodies.erase(std::find(held.bodies.begin(), held.bodies.end(), out));
    *done = complete;
    *result = out;
    return GM_ERR_OK;
}

int JMCollectNeighbourCapCandidates(int body, TAG_LIST* candidates) {
    TAG_LIST edges;
    if (int err = JMCollectThinBoundaryEdges(body, &edges)) return err;
    for (int edge : Tags(edges)) {
        int kind = 0;
        // Only concave edges between exactly two faces count. An edge that can't be queried is
        // skipped without failing the search.
        if (pf::AskEdgeConvexity(edge, &kind) || kind != FU_EDGE_concave) continue;
        std::vector<int> faces;
        if (pf::EdgeAskFaces(edge, faces) || faces.size() != 2) continue;
        // When both faces carry the neighbour flag the first one is taken.
        const int face = JMHasThinNeighbourFlag(faces[0]) ? faces[0] : JMHasThinNeighbourFlag(faces[1]) ? faces[1] : 0;
        if (!face) continue;
        int code = 0;
        if (JMGetThinCode(face, &code) == GM_ERR_OK) candidates->Add(code);
    }
    return GM_ERR_OK;
}

int JMDropSmoothNeighbourFaces(TAG_LIST* neighbourFaces) {
    // Walks a separate vector of tags, so that removing a face from the list does not disturb the
    // loop.
    for (int face : Tags(*neighbourFaces)) {
        std::vector<int> loops;
        if (int err = pf::FaceAskLoops(face, loops)) return err;
        bool dropped = false;
        for (int loop : loops) {
            std::vector<int> fins;
            if (int err = pf::LoopAskFins(loop, fins)) return err;
            for (int fin : fins) {
                int edge = 0;
                if (int err = pf::FinAskEdge(fin, &edge)) return err;
                std::vector<int> faces;
                if (int err = pf::EdgeAskFaces(edge, faces)) return err;
                for (int other : faces) {
                    if (other == face || !JMHasThinFaceFlag(other)) continue;
                    bool smooth = false;
                    // The status is not tested: smooth starts false, so an edge that the query
                    // leaves unanswered is treated as sharp.
                    pf::EdgeIsSmooth(edge, kNeighbourSmoothTolerance, &smooth);
                    if (smooth) {
                        // One smooth edge to a thick face is enough to drop the neighbour; the
                        // breaks below then leave its other edges unvisited.
                        neighbourFaces->Remove(face);
                        dropped = true;
                    } else {
                        pf::EdgeResetPrecisions({edge});
                    }
                    // Only the first thick face across the edge is looked at.
                    break;
                }
                if (dropped) break;
            }
            if (dropped) break;
        }
    }
    neighbourFaces->Purge();
    return GM_ERR_OK;
}

// A gap face is simply one without the thick flag. The first failed delete stops the loop with the
// sheet partly reduced, which RunStage answers by giving up and releasing it.
int JMDeleteThinSheetGapFaces(int sheet) {
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(sheet, faces)) return err;
    for (int face : faces)
        if (!JMHasThinFaceFlag(face))
            if (int err = pf::FaceDeleteFromSheet(face)) return err;
    return GM_ERR_OK;
}

bool JMHasSmoothThinBoundary(int body) {
    TAG_LIST edges;
    // If the boundary can't be collected the answer is no, so JMMakeThinSolidDirect tries closing
    // the faces first. A failed smoothness query on one edge likewise counts as not smooth.
    if (JMCollectThinBoundaryEdges(body, &edges)) return false;
    for (int edge : Tags(edges)) {
        bool smooth = false;
        if (pf::EdgeIsSmooth(edge, kBoundarySmoothTolerance, &smooth) == GM_ERR_OK && smooth) return true;
    }
    return false;
}
