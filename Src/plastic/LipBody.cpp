// The lip body builder: the faces of one tool piece made, bounded against
// each other, turned into sheets and joined into one solid.
#include <gmkernel/gm.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/PlatformTimers.h"
#include "frame/Vectors.h"
#include "plastic/Lip.h"
#include "plastic/LipGeometry.h"
#include "plastic/LipSurfaces.h"

using namespace tb::frame;

namespace plastic {

namespace {

// The gap the sheets of a piece are sewn within.
constexpr double kLipSewGap = 1e-5;
// The bind function of the name that numbers a split ring's pieces.
constexpr const char* kSplitPieceBindFunction = "LipSplitPieceBndFunc";

// Stretches the diagonal of the face's box by the length and writes it as low corner, then high
// corner. On a kernel error the box is left unwritten.
int WidenedBox(int face, double length, double box[6]) {
    tagGPosition ends[2]{};
    if (int err = pf::TopolFindBox(face, &ends[0], &ends[1])) return err;
    JMExtendSegment(ends, length);
    const double b[6] = {ends[0].x, ends[0].y, ends[0].z, ends[1].x, ends[1].y, ends[1].z};
    for (int i = 0; i < 6; ++i) box[i] = b[i];
    return 0;
}

}  // namespace

// Makes the four long faces in a fixed order, since each offset face is built from its base face:
// side, side offset, cap, cap offset. The first failure stores its code, clears the valid flag and
// leaves the later faces null, so Valid must be asked before the piece is used. End faces are left
// to GetLipBody, when the neighbours are known.
JMLip::JMLip(int edge, int sideFace, int adjacentFace, double width, double height, int pathCount,
             const int* pathEdges, const int* pathSideFaces, int geometryFlag)
    : edge_(edge), sideFace_(sideFace), adjacentFace_(adjacentFace), width_(width), height_(height) {
    // A width or height that makes no piece, refused before any geometry.
    if (!std::isfinite(width) || !std::isfinite(height) || std::fabs(width) < kLipZeroLength ||
        std::fabs(height) < kLipZeroLength || std::fabs(width) > GM_SIZE_BOX || std::fabs(height) > GM_SIZE_BOX)
        {
        Fail(kLipImpossible);
        return;
    }
    // The path edge must lie between the side face and the adjacent face.
    {
        std::vector<int> fins;
        int faces[2] = {0, 0};
        if (int err = pf::EdgeAskFins(edge, fins)) {
            Fail(err);
            return;
        }
        // Only two faces are recorded, but the count of fins is tested as well, so an edge with
        // one fin or with three is refused. The faces may come in either order.
        for (size_t i = 0; i < fins.size() && i < 2; ++i) pf::FinAskFace(fins[i], &faces[i]);
        const bool between = fins.size() == 2 && sideFace != adjacentFace &&
                             ((faces[0] == sideFace && faces[1] == adjacentFace) ||
                              (faces[1] == sideFace && faces[0] == adjacentFace));
        if (!between) {
            Fail(kLipImpossible);
            return;
        }
    }
    // The signs of width and height do not matter here: width 2 and height -1.5 give 2 * (2 + 1.5)
    // = 7.
    const double extension = 2 * (std::fabs(width) + std::fabs(height));
    int convexity = 3;
    if (int err = JMClassifyEdgeConvexity(edge, &convexity)) {
        Fail(err);
        return;
    }
    double sideBox[6];
    // Taken for every piece, though only a side face resting on the part's own surface is given
    // this box further down.
    if (int err = WidenedBox(sideFace, extension, sideBox)) {
        Fail(err);
        return;
    }

    sideFaceObject_ = new JMLipSideFace(sideFace, edge, height, pathCount, pathEdges, pathSideFaces, geometryFlag,
                                        width);
    error_ = sideFaceObject_->Error();
    if (!sideFaceObject_->Valid()) {
        Fail(error_);
        return;
    }
    if (pf::DebugFlag(kLipDebugChecks)) {
        int sheet = 0;
        char name[32];
        std::snprintf(name, sizeof name, "TanSideSurf%d", 0);
        if (sideFaceObject_->GetUntrimmedSheetBody(&sheet) == 0 && sheet) {
            pf::DebugCheckBodyUnused(sheet, name);
            pf::Delete(sheet);
        }
    }

    // Made while the side face still has the surface from its own constructor; the exchange for
    // the part's surface comes after this. The width is handed over negated.
    sideOffsetFaceObject_ = new JMLipSideFaceOff(sideFaceObject_, -width, sideFace, adjacentFace);
    error_ = sideOffsetFaceObject_->Error();
    if (!sideOffsetFaceObject_->Valid()) {
        Fail(error_);
        return;
    }

    // A groove along a convex edge, or a lip along a concave one, rests its
    // side face on the part's own side surface.
    if ((height < 0 && convexity == 1) || (height > 0 && convexity == 2)) {
        int surface = 0;
        bool same = true;
        if (int err = pf::FaceAskOrientedSurface(sideFace, &surface, &same)) {
        Fail(err);
        return;
    }
        const int o = same ? 1 : 0;
        // The sense follows the part face's orientation on a convex edge and is reversed on a
        // concave one. With the face running along its surface, a groove on a convex edge gets 1
        // and a lip on a concave edge gets 0.
        if (int err = sideFaceObject_->SetSurface(&surface, convexity == 1 ? o : !o)) {
        Fail(err);
        return;
    }
        // The model face also serves as a mark: MakeEndFace and GetLipBody ask for it to tell a
        // side face on the part's surface from a constructed one, and only the former is widened
        // at a short corner.
        sideFaceObject_->SetModelFace(sideFace);
        sideFaceObject_->SetBox(sideBox);
    }

    capFaceObject_ = new JMLipCapFace(adjacentFace, edge, width, height <= 0 ? 1 : 0, height);
    error_ = capFaceObject_->Error();
    if (!capFaceObject_->Valid()) {
        Fail(error_);
        return;
    }
    // Unlike the side face, the cap face is tied to its part face in every valid piece, whatever
    // the convexity.
    capFaceObject_->SetModelFace(adjacentFace);
    double capBox[6];
    if (int err = WidenedBox(adjacentFace, extension, capBox)) {
        Fail(err);
        return;
    }
    capFaceObject_->SetBox(capBox);

    // Heights 2 and -2 both give the distance -2. The sign of the height has already gone into the
    // cap face, through its sense flag.
    capOffsetFaceObject_ = new JMLipCapFaceOff(capFaceObject_, -std::fabs(height), sideFace, adjacentFace);
    error_ = capOffsetFaceObject_->Error();
    if (!capOffsetFaceObject_->Valid()) {
        Fail(error_);
        return;
    }
}

// One end face of an open piece: from the neighbouring piece's end face,
// from the corner with the neighbour, or from the part face closing the
// path there.
int JMLip::MakeEndFace(bool atStart, int vertex, int* capCorner, int* sideCorner, int* endFlag, JMLipFace** endFace,
                       JMLipFace** neighbour, int* madeSurface) {
    // The first two ways below need a linked neighbour, so SetPreviousLip and SetNextLip have to
    // be called before the piece is built. Which of the two applies depends on whether the
    // neighbour has been built already.
    JMLip* other = atStart ? previousLip_ : nextLip_;
    *neighbour = nullptr;
    // A neighbour with both end faces has been through its own build. Its end surface is taken
    // over as it stands, so the two pieces meet on one surface.
    if (other && other->startEndFace_ && other->endEndFace_) {
        int ov[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(other->edge_, ov)) return err;
        // The neighbour may run either way along the path, so the shared vertex decides which of
        // its ends is meant. A neighbour that does not touch the vertex cannot be met.
        JMLipFace* theirs = ov[0] == vertex ? other->startEndFace_ : ov[1] == vertex ? other->endEndFace_ : nullptr;
        if (!theirs) return kLipImpossible;
        *neighbour = theirs;
        // The same surface with the sense turned round, as the pieces lie on opposite sides of it.
        // The surface is not reported as made, so this piece will not delete what the neighbour
        // also uses.
        int surface = theirs->Surface();
        *endFace = new JMLipFace(&surface, theirs->Sense() ? 0 : 1, width_, height_);
        return (*endFace)->Valid() ? 0 : (*endFace)->Error();
    }
    if (other && other->sideOffsetFaceObject_) {
        int surface = 0;
        int sense = 1;
        // Both pieces lie between the same two part faces, so no corner between faces has to be
        // worked out and the plane halving the angle of the two edges is enough.
        if (other->adjacentFace_ == adjacentFace_ && other->sideFace_ == sideFace_) {
            if (int err = JMBisectorPlaneAtVertex(edge_, other->edge_, atStart, &surface)) return err;
        } else {
            int tooShort = 0, adjacent = 0;
            int err = 0;
            // With the side face in common, the pieces turn where their adjacent faces meet, so
            // the end surface comes from the two cap offset surfaces and a short corner is
            // reported for the cap.
            if (other->sideFace_ == sideFace_) {
                err = JMMakeLipEndSurface(adjacentFace_, other->adjacentFace_, edge_, atStart, false,
                                          capOffsetFaceObject_->Surface(), other->capOffsetFaceObject_->Surface(),
                                          sideFaceObject_->Surface(), sideOffsetFaceObject_->Surface(), width_,
                                          height_, &surface, &tooShort, &adjacent);
                if (!err && tooShort) *capCorner = 1;
            } else {
                // Here the side faces differ, and the roles are exchanged: the side offset
                // surfaces make the corner, the cap surfaces bound it, and a short corner is
                // reported for the side.
                err = JMMakeLipEndSurface(sideFace_, other->sideFace_, edge_, atStart,
                                          sideFaceObject_->ModelFace() == 0, sideOffsetFaceObject_->Surface(),
                                          other->sideOffsetFaceObject_->Surface(), capFaceObject_->Surface(),
                                          capOffsetFaceObject_->Surface(), width_, height_, &surface, &tooShort,
                                          &adjacent);
                if (!err && tooShort) *sideCorner = 1;
            }
            if (err) return err;
            if (adjacent) *endFlag = 1;
        }
        // The end face's side from the edge leaving the vertex, for the
        // bisector plane too: across a tangent junction (the halves of a
        // split ring) its normal alone does not say which side is the piece.
        sense = JMDoesEdgeLeaveAlongNormal(surface, edge_, atStart);
        *madeSurface = surface;
        *endFace = new JMLipFace(&surface, sense, width_, height_);
        return (*endFace)->Valid() ? 0 : (*endFace)->Error();
    }
    // Without a usable neighbour the part itself closes the piece. The faces next to the side face
    // and next to the adjacent face at this vertex are looked up separately, as they need not be
    // the same one.
    int f1 = 0, f2 = 0;
    if (int err = JMGetAdjacentFaceAtEdgeEnd(edge_, atStart, sideFace_, &f1)) return err;
    if (int err = JMGetAdjacentFaceAtEdgeEnd(edge_, atStart, adjacentFace_, &f2)) return err;
    (atStart ? startModelEndFace_ : endModelEndFace_) = f1;
    int chosen = f1, switched = 0;
    if (f1 != f2) {
        *endFlag = 1;
        tagGPosition p{};
        if (int err = pf::VertexPosition(vertex, &p)) return err;
        double t[3] = {0, 0, 0}, n1[3] = {0, 0, 0}, n2[3] = {0, 0, 0};
        if (int err = JMEdgeTangent(edge_, &p.x, t)) return err;
        if (int err = JMFaceNormal(f1, &p.x, n1)) return err;
        if (int err = JMFaceNormal(f2, &p.x, n2)) return err;
        const tagGVector tv{t[0], t[1], t[2]};
        // The face lying more squarely across the edge wins, judged by how far its normal runs
        // along the tangent. For the tangent (0,0,1), normals (0.8,0,0.6) and (0,0,1) give 0.6 and
        // 1, so the second face is chosen and switched is set. Absolute values are compared
        // because a normal may point either way, and a tie keeps the first face.
        if (std::fabs(DotProduct(tv, tagGVector{n1[0], n1[1], n1[2]})) <
            std::fabs(DotProduct(tv, tagGVector{n2[0], n2[1], n2[2]}))) {
            chosen = f2;
            switched = 1;
        }
    }
    // A part face can close the piece only if it cuts both offset faces. Otherwise a plane square
    // to the edge at its end is used, and endFlag reports it.
    if (JMDoesFaceMeetLipFace(chosen, sideOffsetFaceObject_) && JMDoesFaceMeetLipFace(chosen, capOffsetFaceObject_)) {
        *endFace = new JMLipEndFace(chosen, sideFace_, adjacentFace_, vertex, width_, height_, switched, edge_,
                                    atStart ? 1 : 0);
        return (*endFace)->Valid() ? 0 : (*endFace)->Error();
    }
    *endFlag = 1;
    int plane = 0;
    if (int err = JMPlaneNormalToEdgeAtEnd(edge_, atStart, &plane)) return err;
    *madeSurface = plane;
    *endFace = new JMLipFace(&plane, JMDoesEdgeLeaveAlongNormal(plane, edge_, atStart), width_, height_);
    return (*endFace)->Valid() ? 0 : (*endFace)->Error();
}

// Makes the end faces, widens surfaces at short corners, bounds the faces against each other,
// turns them into sheets and sews these into a solid. Both corner flags are cleared on entry but
// endFlag is not, so the caller must initialise it.
int JMLip::GetLipBody(int* volume, int* capCorner, int* sideCorner, int* endFlag) {
    if (!volume || !capCorner || !sideCorner || !endFlag) return kLipNullArgument;
    *volume = 0;
    *capCorner = 0;
    *sideCorner = 0;
    if (!sideOffsetFaceObject_ || !valid_) return kLipImpossible;
    // A piece is built once: its faces already hold their edges.
    if (startEndFace_ || endEndFace_) return kLipImpossible;

    std::vector<int> made;   // planes and end surfaces made on the way
    std::vector<int> sheets;
    int listA = 0, listB = 0;
    // Exits from here on go through this clean-up. The helper surfaces and the pair lists go in
    // any case, the sheets only on failure, and a failure code is also kept for Error.
    const auto finish = [&](int code) {
        for (int t : made)
            if (t) pf::Delete(t);
        if (code)
            for (int s : sheets)
                if (s) pf::Delete(s);
        if (listA) pf::TagListDelete(listA);
        if (listB) pf::TagListDelete(listB);
        if (code) error_ = code;
        return code;
    };

    int vertices[2] = {0, 0};
    if (int err = pf::EdgeAskVertices(edge_, vertices)) return finish(err);
    auto capTimer = std::make_unique<pf::TimerSection>("LipCapCreation", "JMLip::GetLipBody");
    // A closed path edge shows itself either by having no vertices or by starting and ending at
    // the same one.
    const bool closed = !vertices[0] || !vertices[1] || vertices[0] == vertices[1];
    JMLipFace* startNeighbour = nullptr;
    JMLipFace* endNeighbour = nullptr;
    if (closed) {
        // A ring has no neighbours: a piece linked to it cannot meet it.
        for (const JMLip* other : {previousLip_, nextLip_})
            if (other && other != this && other->sideOffsetFaceObject_) return finish(kLipImpossible);
        // One plane square to the edge at its start closes both ends.
        int plane = 0;
        if (int err = JMPlaneNormalToEdgeAtEnd(edge_, true, &plane)) return finish(err);
        made.push_back(plane);
        startEndFace_ = new JMLipFace(&plane, 1, width_, height_);
        // Both ends point to one object, so it must be deleted once only, and the code below
        // leaves it out wherever it handles end faces one by one.
        endEndFace_ = startEndFace_;
        if (!startEndFace_->Valid()) return finish(startEndFace_->Error());
    } else {
        int surface = 0;
        if (int err = MakeEndFace(true, vertices[0], capCorner, sideCorner, endFlag, &startEndFace_, &startNeighbour,
                                  &surface)) {
            // The surface may have been made before the step that failed, so it is recorded for
            // deletion before leaving. A 0 in the list is skipped by the clean-up.
            made.push_back(surface);
            return finish(err);
        }
        made.push_back(surface);
        // Cleared because the second call writes it only when it makes a surface. The start's tag
        // would otherwise be listed twice and deleted twice.
        surface = 0;
        if (int err = MakeEndFace(false, vertices[1], capCorner, sideCorner, endFlag, &endEndFace_, &endNeighbour,
                                  &surface)) {
            made.push_back(surface);
            return finish(err);
        }
        made.push_back(surface);
    }

    capTimer.reset();

    // Corners too short for the pieces' own faces: their surfaces widened.
    if (*sideCorner) {
        // Only a side face on the part's own surface can be widened. For a constructed one the
        // flag is taken back, so the caller is not told of a corner that was not treated.
        // Neighbours on part surfaces are widened either way, and all this comes before the faces
        // are bounded.
        if (sideFaceObject_->ModelFace()) {
            if (int err = sideFaceObject_->ExtendSurface()) return finish(err);
        } else {
            *sideCorner = 0;
        }
        for (JMLip* other : {previousLip_, nextLip_})
            if (other && other != this && other->sideFaceObject_ && other->sideFaceObject_->ModelFace())
                if (int err = other->sideFaceObject_->ExtendSurface()) return finish(err);
    }
    if (*capCorner) {
        if (capFaceObject_->ModelFace()) {
            if (int err = capFaceObject_->ExtendSurface()) return finish(err);
        } else {
            *capCorner = 0;
        }
        for (JMLip* other : {previousLip_, nextLip_})
            if (other && other != this && other->capFaceObject_ && other->capFaceObject_->ModelFace())
                if (int err = other->capFaceObject_->ExtendSurface()) return finish(err);
    }

    // The faces are told which faces surround them before the first Bound call.
    if (int err = sideFaceObject_->SetBounds(capFaceObject_, startEndFace_, endEndFace_, capOffsetFaceObject_))
        return finish(err);
    capFaceObject_->SetBounds(sideFaceObject_, sideOffsetFaceObject_, startEndFace_, endEndFace_);
    sideOffsetFaceObject_->SetBounds(capFaceObject_, startEndFace_, endEndFace_, capOffsetFaceObject_);
    capOffsetFaceObject_->SetBounds(sideFaceObject_, sideOffsetFaceObject_, startEndFace_, endEndFace_);

    // The order matters below: the index selects the trimming partner and the naming source, with
    // 0 the side, 1 the cap, 2 the side offset and 3 the cap offset.
    JMLipFace* const long4[4] = {sideFaceObject_, capFaceObject_, sideOffsetFaceObject_, capOffsetFaceObject_};
    if (pf::DebugFlag(kLipDebugChecks)) {
        std::vector<JMLipFace*> all(long4, long4 + 4);
        if (!closed) {
            all.push_back(startEndFace_);
            all.push_back(endEndFace_);
        }
        for (size_t i = 0; i < all.size(); ++i) {
            int sheet = 0;
            char name[32];
            std::snprintf(name, sizeof name, "UntrimLipSheet%d", static_cast<int>(i));
            if (all[i]->GetUntrimmedSheetBody(&sheet) == 0 && sheet) {
                pf::DebugCheckBodyUnused(sheet, name);
                pf::Delete(sheet);
            }
        }
    }

    // The edges: the start and end neighbours count only across smooth junctions.
    JMLipFace* sn = startJunctionSmooth_ ? startNeighbour : nullptr;
    JMLipFace* en = endJunctionSmooth_ ? endNeighbour : nullptr;
    // The two base faces go first, and only they can report through endFlag.
    if (int err = capFaceObject_->Bound(previousLip_, sn, nextLip_, en, endFlag)) return finish(err);
    if (int err = sideFaceObject_->Bound(previousLip_, sn, nextLip_, en, endFlag)) return finish(err);
    if (int err = sideOffsetFaceObject_->Bound(previousLip_, sn, nextLip_, en)) return finish(err);
    if (int err = capOffsetFaceObject_->Bound(previousLip_, sn, nextLip_, en)) return finish(err);

    // The sheets, named after the part faces they come from.
    const bool naming = domain_ && namingId_;
    // The base faces must come before their offsets in this loop: the names at index 2 and 3 are
    // derived from the sheet faces made at index 0 and 1.
    for (int i = 0; i < 4; ++i) {
        int sheet = 0;
        // A ring's faces are trimmed from their surfaces: the side and cap
        // faces by the closed edge they share with the offset face across.
        const int err = !closed ? long4[i]->GetFourSidedSheetBody(&sheet)
                        : i == 0 ? long4[i]->GetSheetBody(&sheet, capOffsetFaceObject_)
                        : i == 1 ? long4[i]->GetSheetBody(&sheet, sideOffsetFaceObject_)
                                 : long4[i]->GetSheetBody(&sheet);
        // Recorded before the error is looked at, so that a sheet handed back along with an error
        // is deleted too.
        if (sheet) sheets.push_back(sheet);
        if (err) return finish(err);
        if (naming) {
            // The offset faces are named from the sheets they were offset from.
            const int source = i == 0   ? sideFaceObject_->PartSideFace()
                               : i == 1 ? capFaceObject_->PartAdjacentFace()
                               : i == 2 ? sideFaceObject_->SheetFace()
                                        : capFaceObject_->SheetFace();
            (void)pf::NameFromEntity(domain_, source, long4[i]->SheetFace(), static_cast<int>(namingId_),
                                     targetBody_);
            // The pieces of a split ring come from the same part faces: the
            // piece's number keeps their faces apart. Left to the result's
            // naming they would be told apart by their neighbours, which
            // meet differently at the split as the part's sizes change.
            if (splitPiece_) {
                // The number is written lowest byte first, independent of the machine's byte
                // order: piece 258 becomes 2, 1, 0, 0.
                unsigned char key[4];
                for (int b = 0; b < 4; ++b)
                    key[b] = static_cast<unsigned char>((static_cast<unsigned>(splitPiece_) >> (8 * b)) & 0xffu);
                (void)pf::CreateBoundName(domain_, long4[i]->SheetFace(), kSplitPieceBindFunction, GUID_NULL,
                                          static_cast<int>(namingId_), static_cast<int>(sizeof key), key, 1,
                                          targetBody_);
            }
        }
    }
    if (!closed) {
        bool positive = true;
        // Which end counts as top depends on the direction of the path edge's fin on the side
        // face, so that fin is looked up first. A missing fin or a failed enquiry ends the build.
        if (naming) {
            std::vector<int> fins;
            if (int err = pf::EdgeAskFins(edge_, fins)) return finish(err);
            if (fins.size() != 2) return finish(kLipImpossible);
            int onSide = 0;
            for (int fin : fins) {
                int face = 0;
                if (pf::FinAskFace(fin, &face) == 0 && face == sideFace_) onSide = fin;
            }
            if (!onSide || pf::FinIsPositive(onSide, &positive)) return finish(kLipImpossible);
        }
        for (JMLipFace* end : {startEndFace_, endEndFace_}) {
            int sheet = 0;
            const int err = end->GetFourSidedSheetBody(&sheet);
            if (sheet) sheets.push_back(sheet);
            if (err) return finish(err);
        }
        if (naming) {
            // A positive fin makes the start the top cap and the end the bottom cap; a negative
            // one swaps them.
            const bool top = positive;
            const int first = startEndFace_->SheetFace(), second = endEndFace_->SheetFace();
            (void)(top ? pf::NameTopCap(domain_, first, static_cast<int>(namingId_), targetBody_)
                       : pf::NameBottomCap(domain_, first, static_cast<int>(namingId_), targetBody_));
            (void)(top ? pf::NameBottomCap(domain_, second, static_cast<int>(namingId_), targetBody_)
                       : pf::NameTopCap(domain_, second, static_cast<int>(namingId_), targetBody_));
        }
    }
    for (size_t i = 0; i < sheets.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "LipSheet%d", static_cast<int>(i));
        pf::DebugCheckBodyUnused(sheets[i], name);
    }
    if (!closed) {
        const std::pair<JMLipFace*, JMLipFace*> ends[2] = {{startEndFace_, startNeighbour}, {endEndFace_, endNeighbour}};
        for (const auto& [end, across] : ends) {
            // An end has a face across only if the neighbour was built before this piece, so of
            // two joined pieces the later one does the matching.
            if (!across || !end->SheetFace() || !across->SheetFace()) continue;
            int all = 0;
            if (int err = JMMatchFaceEdges(end->SheetFace(), across->SheetFace(), &all)) return finish(err);
            if (int err = JMSetLipAttribute(end->SheetFace(), across->SheetFace(),
                                            all ? kLipMatchAllEdges : kLipMatchSome, kLipScopeTool))
                return finish(err);
        }
        if (int err = CollectKnitEdgePairs(&listA, &listB)) return finish(err);
    }
    // The sheets joined along their shared edges into one solid. The faces
    // and edges of the sheets after the first take new tags in it: each lip
    // face finds its sheet face again by a point inside it, each coedge its
    // sheet edge by its end points.
    std::vector<JMLipFace*> faces(long4, long4 + 4);
    // A ring adds nothing here, since its plane never became a sheet.
    if (!closed) {
        faces.push_back(startEndFace_);
        faces.push_back(endEndFace_);
    }
    // A point inside each face: the mean of its loop's corners on its surface.
    std::vector<tagGPosition> inside(faces.size());
    for (size_t i = 0; i < faces.size(); ++i) {
        tagGPosition mean{0, 0, 0};
        int n = 0;
        // The coedges form a circle, so the walk ends on returning to the first one. A face
        // without loops starts at null and is refused below for having no points.
        for (JMLipCoedge* c = faces[i]->Loops() ? faces[i]->Loops()->FirstCoedge() : nullptr; c;) {
            tagGPosition p = c->StartVertex()->Position();
            // A ring's face: the middles of its closed edges, half a turn
            // from the one vertex its loop has on each of them.
            const JMLipEdge* e = c->Edge();
            const bool take = !closed || e->StartVertex() == e->EndVertex();
            // The middle of the interval lies opposite the vertex: a full circle from 0 to 2 pi is
            // evaluated at pi.
            if (closed && take)
                if (int err = pf::CurveEval(e->Curve(), 0.5 * (e->Interval()[0] + e->Interval()[1]), &p))
                    return finish(err);
            if (take) {
                mean = tagGPosition{mean.x + p.x, mean.y + p.y, mean.z + p.z};
                ++n;
            }
            c = c->Next();
            if (c == faces[i]->Loops()->FirstCoedge()) break;
        }
        if (!n) return finish(kLipImpossible);
        // Corners (0,0), (4,0), (4,2) and (0,2) average to (2,1). On a curved face the mean lies
        // off the surface, hence the projection that follows.
        mean = tagGPosition{mean.x / n, mean.y / n, mean.z / n};
        tagGUnitVector normal{};
        if (int err = JMProjectToSurf(mean, faces[i]->Surface(), &inside[i], &normal, nullptr, nullptr, nullptr))
            return finish(err);
    }
    struct EdgeEnds {
        JMLipCoedge* coedge;
        tagGPosition a, b;
    };
    std::vector<EdgeEnds> edgeEnds;
    for (JMLipFace* f : faces)
        for (JMLipLoop* l = f->Loops(); l; l = l->NextLoop() == f->Loops() ? nullptr : l->NextLoop())
            for (JMLipCoedge* c = l->FirstCoedge(); c;) {
                EdgeEnds e{c, {}, {}};
                // The end points are read now because sewing may retire the edge tags. A coedge
                // without a sheet edge, or whose ends cannot be read, is left out and keeps what
                // it had.
                if (c->SheetEdge() && JMEdgeStartPosition(&e.a, c->SheetEdge()) == 0 &&
                    JMEdgeEndPosition(&e.b, c->SheetEdge()) == 0)
                    edgeEnds.push_back(e);
                c = c->Next();
                if (c == l->FirstCoedge()) break;
            }
    int solid = 0;
    if (int err = pf::SewBodies(sheets, kLipSewGap, &solid)) return finish(err == 0 ? kLipImpossible : err);
    // The sheets have gone into the solid, so the list now holds the solid alone and a later
    // failure deletes that instead.
    sheets.assign(1, solid);
    int type = 0;
    // Sewing can succeed and still leave a gap open, which gives a body that is not solid. Such a
    // result is refused.
    if (pf::BodyAskType(solid, &type) || type != GM_BODY_type_solid) return finish(kLipImpossible);
    std::vector<int> solidFaces, solidEdges;
    if (int err = pf::BodyAskFaces(solid, solidFaces)) return finish(err);
    if (int err = pf::BodyAskEdges(solid, solidEdges)) return finish(err);
    for (size_t i = 0; i < faces.size(); ++i)
        for (int f : solidFaces) {
            std::vector<int> at;
            // The face must be the only one reported for the point and be the face asked about. A
            // lip face that finds no match keeps its earlier tag.
            if (pf::FaceContainsVectors(f, {inside[i]}, at) == 0 && at.size() == 1 && at[0] == f) {
                faces[i]->SetSheetFace(f);
                break;
            }
        }
    for (const EdgeEnds& e : edgeEnds)
        for (int g : solidEdges) {
            tagGPosition a{}, b{};
            if (JMEdgeStartPosition(&a, g) || JMEdgeEndPosition(&b, g)) continue;
            // The ends are compared both ways round, since the solid's edge may run against the
            // sheet's, and within the sewing gap, as joined sheets may differ by that much.
            if ((JMArePositionsWithin(a, e.a, kLipSewGap) && JMArePositionsWithin(b, e.b, kLipSewGap)) ||
                (JMArePositionsWithin(a, e.b, kLipSewGap) && JMArePositionsWithin(b, e.a, kLipSewGap))) {
                e.coedge->SetSheetEdge(g);
                break;
            }
        }
    // From here the solid belongs to the caller, and the clean-up no longer knows of it.
    sheets.clear();
    *volume = solid;
    return finish(0);
}

}  // namespace plastic
