// Skip segments: the walk that lays beads and gaps along what remains of a
// path, the removal of every gap in one subtraction, and the labels and
// persistent names of the bead end faces the cuts made.
#include <featutil/featutil.h>
#include <gmkernel/gm.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "weld/SkipPath.h"
#include "weld/SkipPathModel.h"

namespace weld {

namespace {

// A key is 5 integers of 4 bytes each, 20 bytes in all.
constexpr int kSkipKeyInts = 5;
constexpr int kSkipKeyKind = 1;
// Bead end faces: planar faces square to the path.
constexpr double kSquareToPath = 1e-6;
// A face holds a point only where its box does, within this.
constexpr double kSectionReach = 1e-6;

}  // namespace

// The walk over the remaining length R from the start position: a bead of
// `bead` is laid while more than a bead remains, then a gap of `gap` while
// more than a gap remains, and so on. A gap whose start was laid but for
// which less than a gap remained runs to the end of the path.
std::vector<std::pair<double, double>> SkipGapDistances(int stitchType, double length, double bead, double gap) {
    // With length 100, bead 30 and gap 20 the walk stops at 30, 50 and 80 and gives the gaps 30 to
    // 50 and 80 to 100. With length 80 it stops at 50, because the 30 left is no more than a bead,
    // and the path ends in a bead with no second gap.
    std::vector<std::pair<double, double>> gaps;
    // The negated comparison also turns away a length or bead that is not a number.
    if (stitchType == kStitchOffsets || !(length - bead > kSkipTolerance)) return gaps;
    // A step within the tolerance would hardly move the walk and an infinite length would never be
    // used up, so either could keep the loop from ending.
    if (!(bead > kSkipTolerance) || !(gap > kSkipTolerance) || !std::isfinite(length)) return gaps;
    double at = 0.0, remaining = length, need = bead;
    bool inBead = true, pending = false;
    double gapStart = 0.0;
    while (remaining - need > kSkipTolerance) {
        at += need;
        if (inBead) {
            gapStart = at;
            pending = true;
        } else {
            gaps.emplace_back(gapStart, at);
            pending = false;
        }
        remaining -= inBead ? bead : gap;
        inBead = !inBead;
        need = inBead ? bead : gap;
        if (remaining <= kSkipTolerance) break;
    }
    // A gap still open here had no more than its own width left, so it is closed at the path's
    // end: with length 90 above, the last gap is 80 to 90.
    if (pending) gaps.emplace_back(gapStart, length);
    return gaps;
}

// Turns the gap distances into points and edges, appends them to the record as segments, then has
// JMRemoveSkipSegments cut the material. Segments appended before a failure stay in the record.
HRESULT JMLayOutSkipSegments(int stitchType, double bead, double gap, double /*startOffset*/, double /*endOffset*/,
                             SkipPathRecord* record, const tagGPosition& startPosition, int startEdge,
                             const tagGPosition& endPosition, int endEdge, int /*version*/) {
    if (!record) return E_FAIL;
    if (stitchType == kStitchOffsets || !(record->remainingLength - bead > kSkipTolerance)) return S_OK;
    PathModel model;
    if (FAILED(BuildPathModel(*record, model))) return E_FAIL;
    double from = 0.0;
    if (FAILED(model.DistanceOf(startEdge, startPosition, &from))) return E_FAIL;
    // A closed path of this type is measured from the start of its first edge, whatever start
    // position was given. JMRemoveSkipSegments picks its origin by the same rule, and the two must
    // agree or the cuts would miss the recorded segments.
    if (model.closed && stitchType == kStitchGaps) from = 0.0;
    for (const auto& g : SkipGapDistances(stitchType, record->remainingLength, bead, gap)) {
        int i = 0, j = 0;
        tagGPosition a{}, b{};
        // Locate answers an index into the model's pieces, which is turned into the edge itself
        // before it is stored.
        if (FAILED(model.Locate(from + g.first, &i, nullptr, &a, nullptr)) ||
            FAILED(model.Locate(from + g.second, &j, nullptr, &b, nullptr)))
            return E_FAIL;
        HRESULT hr = JMAppendSkipSegment(record, a, b, model.pieces[i].edge, model.pieces[j].edge);
        if (FAILED(hr)) return hr;
    }
    return JMRemoveSkipSegments(stitchType, bead, gap, record, startPosition, startEdge, endPosition, endEdge);
}

// Works the distances out again from the same inputs rather than reading the stored segments,
// whose count only tells whether there is anything to remove. Type, bead, gap and remaining length
// must therefore be those the segments were laid out with.
HRESULT JMRemoveSkipSegments(int stitchType, double bead, double gap, SkipPathRecord* record,
                             const tagGPosition& startPosition, int startEdge, const tagGPosition& /*endPosition*/,
                             int /*endEdge*/) {
    if (!record) return E_FAIL;
    if (record->segmentCount == 0) return S_OK;
    PathModel model;
    if (FAILED(BuildPathModel(*record, model))) return E_FAIL;
    double from = 0.0;
    if (!(model.closed && stitchType == kStitchGaps) && FAILED(model.DistanceOf(startEdge, startPosition, &from)))
        return E_FAIL;
    const double end = from + record->remainingLength;
    const bool wraps = model.closed && stitchType == kStitchGaps;
    // A cut wherever a gap ends inside the material: not at the path's end,
    // where the bead (or the cut of the end offset) ends already.
    std::vector<double> cuts;
    for (const auto& g : SkipGapDistances(stitchType, record->remainingLength, bead, gap)) {
        cuts.push_back(from + g.first);
        // For length 100, bead 30 and gap 20 from distance 0 the cuts are 30, 50 and 80; the last
        // gap ends at 100 with the path and needs none. On a wrapping path 100 is also where the
        // first bead begins, so a cut is made there too.
        if (wraps || from + g.second < end - kSkipTolerance) cuts.push_back(from + g.second);
    }
    // The seed is the middle of a full first gap: 0 + 30 + 10 = 40, between the cuts at 30 and 50.
    // Removing every second piece from there takes the gaps and leaves the beads.
    return CutAndRemove(record, model, cuts, from + bead + 0.5 * gap);
}

// ---- end faces ------------------------------------------------------------------------

HRESULT JMLabelSkipWeldEndFaces(int stitchType, IUnknown* /*weld*/, IUnknown* feature,
                                const tagGPosition& startPosition, int startEdge, const tagGPosition& endPosition,
                                int endEdge, SkipPathRecord* record, int beadBody) {
    // Matches each cut position to one face of the bead body, labels it as a bead start or end,
    // then names the labelled faces. It relies on the segments already in the record and on the
    // gaps being gone from the body.
    if (!record) return E_FAIL;
    std::vector<int> faces;
    if (pf::BodyAskFaces(beadBody, faces) != 0) return E_FAIL;
    // The unnamed faces with their boxes, found once: every cut looks at them.
    std::vector<std::pair<int, FaceBox>> candidates;
    // Faces that already carry a name are left out, so they are neither relabelled nor renamed
    // here.
    for (int f : faces)
        if (!pf::IsNamed(f)) candidates.emplace_back(f, FindFaceBox(f));

    // The positions of the cuts with the path's tangent there.
    struct Cut {
        tagGPosition at;
        int edge;
    };
    std::vector<Cut> cuts;
    // For kStitchGaps the two ends of the path are not treated as cuts; only the segment ends are
    // matched.
    if (stitchType != kStitchGaps) cuts.push_back({startPosition, startEdge});
    for (int i = 0; i < record->segmentCount; ++i) {
        cuts.push_back({record->segments[i].start, record->segments[i].startEdge});
        cuts.push_back({record->segments[i].end, record->segments[i].endEdge});
    }
    if (stitchType != kStitchGaps) cuts.push_back({endPosition, endEdge});
    PathModel model;
    if (FAILED(BuildPathModel(*record, model))) return E_FAIL;

    std::vector<int> labelled;
    for (const Cut& c : cuts) {
        double d = 0.0;
        tagGUnitVector t{};
        // The stored edge places the point along the path, and that distance then gives the
        // tangent in path direction.
        if (FAILED(model.DistanceOf(c.edge, c.at, &d)) || FAILED(model.Locate(d, nullptr, nullptr, nullptr, &t)))
            return E_FAIL;
        for (auto it = candidates.begin(); it != candidates.end(); ++it) {
            // The box test spares the kernel's containment query for faces that cannot hold the
            // point.
            if (!it->second.Holds(c.at, kSectionReach)) continue;
            const int face = it->first;
            std::vector<int> topols;
            if (pf::FaceContainsVectors(face, {c.at}, topols) != 0) return E_FAIL;
            if (topols.empty() || topols[0] == 0) continue;
            double n[3];
            const double p[3] = {c.at.x, c.at.y, c.at.z};
            if (JMFaceNormal(face, p, n) != 0) return E_FAIL;
            const double dot = t.x * n[0] + t.y * n[1] + t.z * n[2];
            // Either sign passes, since the normal may point along or against the path. For unit
            // vectors the dot product falls off with half the square of the angle, so 1e-6 allows
            // a tilt of about 0.0014 radians.
            if (std::fabs(std::fabs(dot) - 1.0) > kSquareToPath) continue;  // not a cut face
            // Here the dot product is close to 1 or -1, so the comparison only reads its sign. On
            // a path along +x, a face with normal -x gives -1 and is a bead start; one with normal
            // +x is a bead end.
            if (pf::SetLabel(face, dot < kSkipTolerance ? kBeadStartFaceLabel : kBeadEndFaceLabel) != 0) return E_FAIL;
            labelled.push_back(face);
            // One face serves one cut: the match leaves the candidates so that a later cut cannot
            // take it. Erasing invalidates the iterator, so the loop has to be left at once.
            candidates.erase(it);
            break;
        }
    }
    ComPtr<IUnknown> domain;
    if (FAILED(pf::GetFeatureDomain(feature, domain.ReleaseAndGetAddressOf())) || !domain) return E_FAIL;
    return JMNameSkipWeldEndFaces(domain.Get(), feature, record->token, labelled, beadBody);
}

// Groups the labelled faces by connected piece and numbers the pieces from 1 in the order their
// first face appears in the list, which the caller fills in cut order. Each bead must already be a
// separate piece, or faces of two beads would share an index. The caller's list is used up, and is
// empty on success.
HRESULT JMNameSkipWeldEndFaces(IUnknown* domain, IUnknown* feature, int token, std::vector<int>& labelledFaces,
                               int beadBody) {
    std::vector<int> starts, ends;
    if (pf::AskLabelledEntities(beadBody, kBeadStartFaceLabel, starts) != 0 ||
        pf::AskLabelledEntities(beadBody, kBeadEndFaceLabel, ends) != 0)
        return E_FAIL;
    int beadIndex = 0;
    while (!labelledFaces.empty()) {
        const int face = labelledFaces.front();
        ++beadIndex;
        TAG_LIST piece;
        if (FAILED(JMGetAllConnectedRegionFaces(face, &piece))) return E_FAIL;
        std::vector<int> sideOne, sideTwo;
        for (int i = 0; i < piece.Count(); ++i) {
            const int f = piece[i];
            auto at = std::find(labelledFaces.begin(), labelledFaces.end(), f);
            // Only faces labelled in this run are named; other faces of the piece are passed over.
            if (at == labelledFaces.end()) continue;
            if (std::find(starts.begin(), starts.end(), f) != starts.end()) sideOne.push_back(f);
            else if (std::find(ends.begin(), ends.end(), f) != ends.end()) sideTwo.push_back(f);
            labelledFaces.erase(at);
        }
        for (int f : sideOne) {
            HRESULT hr = JMNameSkipWeldFace(domain, feature, token, kBeadStartFaceLabel, beadIndex, f, beadBody);
            if (FAILED(hr)) return hr;
        }
        for (int f : sideTwo) {
            HRESULT hr = JMNameSkipWeldFace(domain, feature, token, kBeadEndFaceLabel, beadIndex, f, beadBody);
            if (FAILED(hr)) return hr;
        }
        // Makes sure the face that began this round is gone, so that the list shrinks each time
        // and the loop ends.
        if (std::find(labelledFaces.begin(), labelledFaces.end(), face) != labelledFaces.end())
            labelledFaces.erase(std::find(labelledFaces.begin(), labelledFaces.end(), face));
    }
    return S_OK;
}

// Lays the integers out one after another, lowest byte first, whatever the machine's own byte
// order. Token 7 and bead 2 give 1, 1, 7, 2 and the side label, with 7 stored as the bytes 7, 0,
// 0, 0. Changing the order or width would change every key.
std::vector<unsigned char> SkipWeldFaceKey(int token, int beadIndex, int side) {
    const std::int32_t ints[kSkipKeyInts] = {kSkipKeyKind, kSkipKeyKind, token, beadIndex, side};
    std::vector<unsigned char> key;
    for (std::int32_t v : ints) {
        // Shifting an unsigned value keeps the bytes of a negative integer well defined.
        const std::uint32_t u = static_cast<std::uint32_t>(v);
        for (int b = 0; b < 4; ++b) key.push_back(static_cast<unsigned char>((u >> (8 * b)) & 0xFF));
    }
    return key;
}

HRESULT JMNameSkipWeldFace(IUnknown* domain, IUnknown* feature, int token, int side, int beadIndex, int face,
                           int beadBody) {
    int id = 0;
    HRESULT hr = pf::GetFeatureId(feature, &id);
    if (FAILED(hr)) return hr;
    // Old names go only once the feature id is known, so a failed id query leaves the face as it
    // was.
    pf::RemoveNames(face, 1);
    const std::vector<unsigned char> key = SkipWeldFaceKey(token, beadIndex, side);
    return pf::CreateBoundName(domain, face, kSkipWeldBindFunction, GUID_NULL, id, static_cast<int>(key.size()),
                               key.data(), 1, beadBody);
}

}  // namespace weld

// Runs in two passes: the region faces of every path are collected before any path is cut, so a
// path without edges or faces is refused while the bodies are untouched. In the second pass a
// failure can come after earlier paths were already cut.
extern "C" HRESULT api_create_stitch_weld(int pathCount, weld::SkipPathRecord* records, int stitchType,
                                          double startOffset, double endOffset, double bead, double gap,
                                          int version) {
    using namespace weld;
    if (pathCount <= 0 || !records) return E_INVALIDARG;
    // Zero is accepted; a bead or gap of zero simply yields no gaps in SkipGapDistances.
    for (double v : {startOffset, endOffset, bead, gap})
        if (!std::isfinite(v) || v < 0.0) return E_INVALIDARG;
    for (int i = 0; i < pathCount; ++i) {
        SkipPathRecord& r = records[i];
        if (r.pathEdges.Count() == 0) return E_FAIL;
        std::vector<int> faces;
        if (pf::AskTopolOfClass(r.pathEdges[0], GM_CLASS_face, faces) != 0 || faces.empty()) return E_FAIL;
        // The list doubles as the walk's record of visited faces, so entries left from before
        // would stop the search early.
        r.regionFaces.Destroy();
        if (FAILED(JMGetAllConnectedRegionFaces(faces[0], &r.regionFaces))) return E_FAIL;
    }
    HRESULT hr = S_OK;
    for (int i = 0; i < pathCount; ++i) {
        SkipPathRecord& r = records[i];
        hr = JMPrepareSkipPathWire(nullptr, &r);
        if (FAILED(hr)) {
            pf::ReportError(hr, "the skip path has no start", "SkpWldUtil", __LINE__, "api_create_stitch_weld");
            return hr;
        }
        PathModel model;
        if (FAILED(BuildPathModel(r, model))) return E_FAIL;
        // The whole path's length is set before the offsets are cut, as the record is handed on
        // with it. The layout later reads this field, not the model's length.
        r.remainingLength = model.Length();
        tagGPosition s{}, e{};
        int se = 0, ee = 0;
        hr = JMCutSkipPathOffsets(stitchType, startOffset, endOffset, &r, &s, &se, &e, &ee);
        if (FAILED(hr)) return hr;
        hr = JMLayOutSkipSegments(stitchType, bead, gap, startOffset, endOffset, &r, s, se, e, ee, version);
    }
    return hr;
}
