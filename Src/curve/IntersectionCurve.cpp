// The intersection curve builder.
//
// Face sets are intersected pair by pair (a face with a copy of the plane,
// or face 1 of the first set with face 2 of the second), and the curves go
// either into one wire at the end (one wire at once) or, for the first
// version of the feature, are imprinted into the growing wire one by one: a
// curve that runs along an edge already there is left out (the warning set,
// the wire back at its last state); its face stays in for its other pairs.
#include "curve/IntersectionCurve.h"

#include <gmkernel/gm.h>
#include <gmkernel/gm_wire_imprint.h>
#include <mathcore/mathcore.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "frame/GeometryQueries.h"
#include "frame/Platform.h"
#include "frame/PlatformIntersections.h"
#include "frame/TokenAttributes.h"
#include "frame/TokenList.h"

namespace curve {

namespace {

constexpr double kIntCurveWireTolerance = 1e-6;
// The vertex roles that follow the tokens of a segment's edge.
constexpr int kIntCurveStartVertex = -2;
constexpr int kIntCurveEndVertex = -3;
// From this version on the names carry the segment's index.
constexpr int kIntCurveIndexedVersion = 4;
// Samples of a piece compared with the pieces already collected.
constexpr int kIntCurveOverlapSamples = 3;
constexpr double kIntCurveOverlapTolerance = 1e-6;
// The debug flag under which each face/face intersection is journalled.
constexpr int kIntCurveJournalFlag = 5;
// The debug flag under which the two faces of each pair that met are dumped.
constexpr int kIntCurveFaceDumpFlag = 3;

// The debug name as part of a plain file name: anything but letters,
// digits, '-', '_' and '.' becomes '_', so no name leads out of the
// diagnostics directory.
std::string PlainFileStem(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '_' || c == '.';
        if (!plain) c = '_';
    }
    return out;
}

// One face of a pair that met, copied to a sheet and written as the new
// file "<stem>face<role>_<count>_<face tag>.kxt" in the private diagnostics
// directory; the sheet is deleted again. An existing file of that name is
// left as it is and nothing is written.
void DumpPairFace(const std::string& stem, int role, int count, int face) {
    const std::string name = stem + "face" + std::to_string(role) + "_" + std::to_string(count) + "_" +
                             std::to_string(face) + ".kxt";
    std::FILE* file = pf::CreateDiagnosticFile(name.c_str());
    if (!file) return;
    std::fclose(file);
    pf::TempEntity sheet;
    if (pf::KernelFaceMakeSheetBody({face}, sheet.Out()) == 0 && sheet.Tag())
        pf::TransmitDiagnosticBody(sheet.Tag(), name);
}

bool IsFaceKind(IntersectOperandKind kind) { return kind == IntersectOperandKind::Faces; }
bool IsPlaneKind(IntersectOperandKind kind) { return kind == IntersectOperandKind::RefPlane; }

tagGPosition PositionOfArray(const double* p) { return McMakePosition(p[0], p[1], p[2]); }
tagGUnitVector UnitOfArray(const double* v) { return McMakeUnitVector(v[0], v[1], v[2]); }

// The kernel's general-topology setting on for the builder, restored after.
class GeneralTopologyOn {
public:
    GeneralTopologyOn() : saved_(pf::SessionGeneralTopology()) { pf::SetGeneralTopology(true); }
    ~GeneralTopologyOn() { pf::SetGeneralTopology(saved_); }
    GeneralTopologyOn(const GeneralTopologyOn&) = delete;
    GeneralTopologyOn& operator=(const GeneralTopologyOn&) = delete;

private:
    bool saved_;
};

// The id a source contributes to the orientation store: a face's token, a
// plane's naming id; and its flag.
void OrientationIdOf(int kind, int source, const IntersectOperand& operand, int* id, std::uint32_t* flags) {
    *id = 0;
    *flags = 0;
    if (kind == static_cast<int>(IntersectOperandKind::RefPlane)) {
        *id = operand.namingId;
        *flags = kOrientSourcePlane;
    } else if (kind == static_cast<int>(IntersectOperandKind::Faces)) {
        int token = 0;
        if (JMAttributeHasTokenAttribute(source, &token, nullptr) == 0) *id = token;
        *flags = kOrientSourceFace;
    }
}

// The unit normal a source gives at a point: a face's at the point, a
// plane's own. False when it cannot be had.
bool SourceNormal(int kind, int source, const IntersectOperand& operand, const tagGPosition& at, tagGVector* n) {
    if (kind == static_cast<int>(IntersectOperandKind::RefPlane)) {
        *n = McMakeVector(operand.plane.normal[0], operand.plane.normal[1], operand.plane.normal[2]);
        return true;
    }
    double p[3] = {at.x, at.y, at.z};
    double normal[3] = {0, 0, 0};
    if (JMFaceNormal(source, p, normal) != 0) return false;
    *n = McMakeVector(normal[0], normal[1], normal[2]);
    return true;
}

// (N1 x N2) . T at the middle of the segment's edge: the sign tells the
// edge's sense against the one the sources give. False when it cannot be
// computed.
bool OrientationTest(const IntersectionSegment& s, const IntersectOperandPair& pair, double* x) {
    *x = 0.0;
    tagGPosition mid{};
    if (pf::EdgeMidPointOf(s.edge, &mid) != 0) return false;
    tagGUnitVector t{};
    if (pf::EdgeTangentAtPoint(s.edge, mid, &t) != 0) return false;
    tagGVector n1{}, n2{};
    if (!SourceNormal(s.kind1, s.source1, pair.first, mid, &n1)) return false;
    if (!SourceNormal(s.kind2, s.source2, pair.second, mid, &n2)) return false;
    const tagGVector c = McCrossProduct(n1, n2);
    *x = c.x * t.x + c.y * t.y + c.z * t.z;
    return std::isfinite(*x);
}

// Appends a segment; false when it cannot be had.
bool AppendSegment(IntersectionSegmentArray& segments, int edge, int kind1, int source1, int kind2, int source2,
                   int curve, const GM_interval_t& bounds, int index) {
    std::unique_ptr<IntersectionSegment> s(new (std::nothrow) IntersectionSegment);
    if (!s) return false;
    s->edge = edge;
    s->kind1 = kind1;
    s->source1 = source1;
    s->kind2 = kind2;
    s->source2 = source2;
    s->curve = curve;
    s->start = bounds.value[0];
    s->end = bounds.value[1];
    s->index = index;
    return segments.Append(std::move(s)) >= 0;
}

// The boxes of the faces that gave the collected pieces. A collected piece
// lies on its face, so a new piece can run along it only inside that face's
// box: the pieces of every other face are passed over without a distance
// query, which keeps the test of each new piece against all collected ones
// from growing with the square of their number.
class SourceFaceBoxes {
public:
    // Whether the point may lie on a piece of the face (true when the face
    // has no box).
    bool MayHold(int face, const tagGPosition& p) {
        if (!face) return true;
        auto it = boxes_.find(face);
        if (it == boxes_.end()) {
            Box b;
            b.known = pf::TopolFindBox(face, &b.low, &b.high) == 0;
            it = boxes_.emplace(face, b).first;
        }
        const Box& b = it->second;
        const double slack = kIntCurveOverlapTolerance;
        return !b.known || (p.x >= b.low.x - slack && p.x <= b.high.x + slack && p.y >= b.low.y - slack &&
                            p.y <= b.high.y + slack && p.z >= b.low.z - slack && p.z <= b.high.z + slack);
    }

private:
    struct Box {
        bool known = false;
        tagGPosition low{}, high{};
    };
    std::map<int, Box> boxes_;
};

// The face a collected piece lies on (its first face source), or 0.
int SegmentFace(const IntersectionSegment& s) {
    if (s.kind1 == static_cast<int>(IntersectOperandKind::Faces) && s.source1) return s.source1;
    if (s.kind2 == static_cast<int>(IntersectOperandKind::Faces) && s.source2) return s.source2;
    return 0;
}

// Whether a piece runs along a piece already collected (samples inside it
// on the collected curve, within its interval).
bool RunsAlongCollected(const IntersectionSegmentArray& segments, int curve, const GM_interval_t& bounds,
                        SourceFaceBoxes& boxes) {
    std::array<tagGPosition, kIntCurveOverlapSamples> samples{};
    for (int k = 0; k < kIntCurveOverlapSamples; ++k) {
        const double t =
            bounds.value[0] + (bounds.value[1] - bounds.value[0]) * (k + 1) / (kIntCurveOverlapSamples + 1);
        if (pf::CurveEval(curve, t, &samples[k]) != 0) return false;
    }
    for (int i = 0; i < segments.Size(); ++i) {
        const IntersectionSegment* s = segments[i];
        if (!s || !s->curve) continue;
        const int face = SegmentFace(*s);
        bool inBox = true;
        for (const tagGPosition& p : samples) inBox = inBox && boxes.MayHold(face, p);
        if (!inBox) continue;
        bool along = true;
        for (const tagGPosition& p : samples) {
            tagGPosition q{};
            double t = 0.0;
            if (pf::GeomNearestPoint(s->curve, p, &q) != 0 || McDistance(p, q) > kIntCurveOverlapTolerance ||
                pf::CurveParameterOf(s->curve, q, &t) != 0) {
                along = false;
                break;
            }
            const double slack = 1e-9 * (1.0 + std::fabs(s->end - s->start));
            if (t < s->start - slack || t > s->end + slack) {
                along = false;
                break;
            }
        }
        if (along) return true;
    }
    return false;
}

// The state of one builder call: its arguments, the segments, the body and
// the copies it keeps, freed on every exit.
class IntersectionBuilder {
public:
    IntersectionBuilder(IntersectOperandPair& pair, int featureId, IUnknown* part, IUnknown* feature, int* body,
                        int* warning, TAG_LIST& excluded, bool oneWire, bool tokenNaming, int version,
                        bool keepOrientation, IntersectionOrientationStore* store)
        : pair_(pair),
          featureId_(featureId),
          part_(part),
          feature_(feature),
          body_(body),
          warning_(warning),
          excluded_(excluded),
          oneWire_(oneWire),
          tokenNaming_(tokenNaming),
          version_(version),
          keepOrientation_(keepOrientation),
          store_(store) {}
    ~IntersectionBuilder() {
        pf::DeleteIfAlive(plane_);
        pf::DeleteIfAlive(saved_);
        for (int c : curves_) pf::DeleteIfAlive(c);
    }
    IntersectionBuilder(const IntersectionBuilder&) = delete;
    IntersectionBuilder& operator=(const IntersectionBuilder&) = delete;

    int Run();

private:
    int IndexFor(int j) const { return version_ >= kIntCurveIndexedVersion ? j + 1 : 0; }
    bool Naming() const { return part_ && feature_; }
    int WriteFaceTokens();
    int PlanePlane();
    int PlaneFaces(const IntersectOperand& planeOp, const IntersectOperand& faceOp, bool planeFirst);
    int FaceFaces();
    // One curve imprinted in the imprinting mode; a curve running along the
    // wire (942) is left out with the warning.
    int ImprintOne(const pf::BoundedCurve& c, int j, int kind1, int source1, int kind2, int source2, bool tag);
    int BuildWire(bool tag);
    int Name();
    int Orient();

    IntersectOperandPair& pair_;
    const int featureId_;
    IUnknown* const part_;
    IUnknown* const feature_;
    int* const body_;
    int* const warning_;
    TAG_LIST& excluded_;
    const bool oneWire_;
    const bool tokenNaming_;
    const int version_;
    const bool keepOrientation_;
    IntersectionOrientationStore* const store_;

    IntersectionSegmentArray segments_;
    int region_ = 0;
    int plane_ = 0;
    int saved_ = 0;
    std::vector<int> curves_;  // intersection curves, deleted at the end
    std::map<std::pair<int, int>, int> namedPerPair_;  // edges named so far per source pair
    SourceFaceBoxes faceBoxes_;  // boxes of the faces that gave collected pieces
};

int IntersectionBuilder::WriteFaceTokens() {
    if (!tokenNaming_ || !Naming()) return 0;
    ComPtr<IUnknown> table;
    if (FAILED(pf::GetFeatureMonikerTable(part_, feature_, &table)) || !table) {
        pf::ReportError(E_FAIL, "the feature's moniker table cannot be had", "Intcurv", __LINE__,
                        "QX_INTCURVE_create");
        return kIntCurveNamingFailed;
    }
    for (IntersectOperand* op : {&pair_.first, &pair_.second}) {
        if (!IsFaceKind(op->kind)) continue;
        const HRESULT hr = JMMonikerTableUpdateAndAttributeEntities(table.Get(), op->feature.Get(), op->part.Get(),
                                                                    &op->entities);
        if (FAILED(hr)) {
            pf::ReportError(hr, "the faces of an operand cannot be given tokens", "Intcurv", __LINE__,
                            "QX_INTCURVE_create");
            return kIntCurveNamingFailed;
        }
    }
    return 0;
}

int IntersectionBuilder::PlanePlane() {
    HostLineRecord line{};
    const int status = pf::PlanesIntersectionLine(pair_.first.plane, pair_.second.plane, &line);
    if (status != 0 || !(line.start > -1e30) || !(line.end < 1e30)) return 0;  // no bounded line: no body
    int curve = 0;
    if (int err = pf::LineCreate(PositionOfArray(line.origin), UnitOfArray(line.direction), &curve)) return err;
    curves_.push_back(curve);
    GM_interval_t interval{{line.start, line.end}};
    if (int err = pf::CurveMakeWireBody(curve, interval, body_)) return err;
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(*body_, edges)) return err;
    const int plane = static_cast<int>(IntersectOperandKind::RefPlane);
    for (std::size_t i = 0; i < edges.size(); ++i)
        if (!AppendSegment(segments_, edges[i], plane, 0, plane, 0, 0, interval, IndexFor(static_cast<int>(i))))
            return kIntCurveNoMemory;
    return Name();
}

int IntersectionBuilder::ImprintOne(const pf::BoundedCurve& c, int j, int kind1, int source1, int kind2,
                                    int source2, bool tag) {
    std::vector<int> made;
    const int err =
        JMImprintIntersectionCurve(body_, &region_, c.curve, c.bounds.value[0], c.bounds.value[1], made);
    if (err == GM_ERR_imprint_overlap) {
        // Only this curve is left out: its face's other curves still count.
        if (warning_) *warning_ = kIntCurveCurveLeftOut;
        pf::DeleteIfAlive(*body_);
        *body_ = 0;
        region_ = 0;
        if (saved_) {
            if (int copyErr = pf::Copy(saved_, body_)) return copyErr;
        }
        return 0;
    }
    segments_.Clear();
    for (std::size_t k = 0; k < made.size(); ++k) {
        if (!AppendSegment(segments_, made[k], kind1, source1, kind2, source2, c.curve, c.bounds, IndexFor(j)))
            return kIntCurveNoMemory;
        if (tag) JMTagSegmentEdge(source1, source2, made[k]);
    }
    if (Naming())
        if (int nameErr = Name()) return nameErr;
    pf::DeleteIfAlive(saved_);
    saved_ = 0;
    if (!*body_) return 0;
    int copy = 0;
    if (int copyErr = pf::Copy(*body_, &copy)) return copyErr;
    if (!copy) return GM_ERR_general;
    saved_ = copy;
    return 0;
}

int IntersectionBuilder::PlaneFaces(const IntersectOperand& planeOp, const IntersectOperand& faceOp,
                                    bool planeFirst) {
    if (int err = pf::PlaneCreate(PositionOfArray(planeOp.plane.origin), UnitOfArray(planeOp.plane.normal),
                                  UnitOfArray(planeOp.plane.xDirection), &plane_))
        return err;
    const int planeKind = static_cast<int>(IntersectOperandKind::RefPlane);
    const int faceKind = static_cast<int>(IntersectOperandKind::Faces);
    for (int i = 0; i < faceOp.entities.Count(); ++i) {
        const int face = faceOp.entities[i];
        if (!face || excluded_.Contains(face)) continue;
        // A plane face with straight edges is clipped in closed form; any
        // other face is intersected with a copy of the plane.
        std::vector<pf::BoundedCurve> found;
        bool answered = false;
        int err = pf::FaceSectionByPlane(face, planeOp.plane, found, &answered);
        if (!err && !answered) {
            int planeCopy = 0;
            if (int copyErr = pf::Copy(plane_, &planeCopy)) return copyErr;
            err = pf::FaceIntersectFaceOrSurface(face, planeCopy, found);
            pf::DeleteIfAlive(planeCopy);
        }
        if (err || found.empty()) continue;
        for (std::size_t j = 0; j < found.size(); ++j) {
            const pf::BoundedCurve& c = found[j];
            curves_.push_back(c.curve);
            const int k1 = planeFirst ? planeKind : faceKind, s1 = planeFirst ? 0 : face;
            const int k2 = planeFirst ? faceKind : planeKind, s2 = planeFirst ? face : 0;
            if (oneWire_) {
                if (RunsAlongCollected(segments_, c.curve, c.bounds, faceBoxes_)) {
                    // The face meets the plane along a curve another face
                    // gave: that piece is left out, the face's others kept.
                    if (warning_) *warning_ = kIntCurveCurveLeftOut;
                    continue;
                }
                if (!AppendSegment(segments_, 0, k1, s1, k2, s2, c.curve, c.bounds, IndexFor(static_cast<int>(j))))
                    return kIntCurveNoMemory;
            } else if (int imprintErr = ImprintOne(c, static_cast<int>(j), k1, s1, k2, s2, false)) {
                return imprintErr;
            }
        }
    }
    if (oneWire_ && segments_.Size() > 0) {
        if (int err = BuildWire(false)) return err;
        if (Naming()) return Name();
    }
    return 0;
}

int IntersectionBuilder::FaceFaces() {
    const int faceKind = static_cast<int>(IntersectOperandKind::Faces);
    const bool journalled = pf::DebugFlag(kIntCurveJournalFlag);
    const bool dumped = pf::DebugFlag(kIntCurveFaceDumpFlag);
    const std::string debugName =
        (journalled || dumped) && part_ ? pf::FeatureDebugName(part_, featureId_) : std::string();
    const std::string dumpStem = dumped ? PlainFileStem(debugName) : std::string();
    for (int a = 0; a < pair_.first.entities.Count(); ++a) {
        const int face1 = pair_.first.entities[a];
        if (!face1) continue;
        int dumpedPairs = 0;
        for (int b = 0; b < pair_.second.entities.Count(); ++b) {
            const int face2 = pair_.second.entities[b];
            if (!face2 || face2 == face1 || excluded_.Contains(face2)) continue;
            std::vector<pf::BoundedCurve> found;
            // Under debug flag 5 each pair is journalled as the debug name
            // followed by the faces' positions in their lists.
            std::string journal;
            if (journalled) journal = debugName + "_" + std::to_string(a) + "_" + std::to_string(b);
            const int err = pf::FaceIntersectFace(face1, face2, found, journal.empty() ? nullptr : journal.c_str());
            if (err || found.empty()) continue;
            if (dumped) {
                // Under debug flag 3 both faces of a pair that met are dumped,
                // counted by the pairs of face 1 dumped so far.
                DumpPairFace(dumpStem, 1, dumpedPairs, face1);
                DumpPairFace(dumpStem, 2, dumpedPairs, face2);
                ++dumpedPairs;
            }
            const int owner = pf::GetOwningBody(face1);
            if (owner && owner == pf::GetOwningBody(face2)) {
                std::vector<int> made;
                for (const auto& c : found) made.push_back(c.curve);
                pf::PartRemoveGeoms(owner, made);
            }
            for (std::size_t j = 0; j < found.size(); ++j) {
                const pf::BoundedCurve& c = found[j];
                curves_.push_back(c.curve);
                if (oneWire_) {
                    if (RunsAlongCollected(segments_, c.curve, c.bounds, faceBoxes_)) {
                        // Face 1 meets face 2 along an edge of face 2 that
                        // another face of its set gave already: that piece
                        // is left out, face 2 still meets the faces after.
                        if (warning_) *warning_ = kIntCurveCurveLeftOut;
                        continue;
                    }
                    if (!AppendSegment(segments_, 0, faceKind, face1, faceKind, face2, c.curve, c.bounds,
                                       IndexFor(static_cast<int>(j))))
                        return kIntCurveNoMemory;
                } else if (int imprintErr =
                               ImprintOne(c, static_cast<int>(j), faceKind, face1, faceKind, face2, true)) {
                    return imprintErr;
                }
            }
        }
    }
    if (oneWire_ && segments_.Size() > 0) {
        if (int err = BuildWire(true)) return err;
        if (Naming()) return Name();
    }
    return 0;
}

int IntersectionBuilder::BuildWire(bool tag) {
    std::vector<int> curves;
    std::vector<GM_interval_t> bounds;
    for (int i = 0; i < segments_.Size(); ++i) {
        curves.push_back(segments_[i]->curve);
        bounds.push_back(GM_interval_t{{segments_[i]->start, segments_[i]->end}});
    }
    std::vector<int> edges, index;
    if (int err = pf::CurvesMakeWireBodyIndexed(curves, bounds, kIntCurveWireTolerance, body_, edges, index))
        return err;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        IntersectionSegment* s = segments_[index[i]];
        if (!s) continue;
        s->edge = edges[i];
        if (tag) JMTagSegmentEdge(s->source1, s->source2, s->edge);
    }
    return 0;
}

int IntersectionBuilder::Name() {
    if (!tokenNaming_) {
        std::vector<FsIntersectionEdgeInput> records;
        for (int i = 0; i < segments_.Size(); ++i) {
            const IntersectionSegment* s = segments_[i];
            if (!s || !s->edge) continue;
            FsIntersectionEdgeInput r{};
            r.edge = s->edge;
            r.kind1 = s->kind1;
            r.source1 = IsPlaneKind(pair_.first.kind) ? pair_.first.namingId : s->source1;
            r.kind2 = s->kind2;
            r.source2 = IsPlaneKind(pair_.second.kind) ? pair_.second.namingId : s->source2;
            // Edges named curve by curve are counted over the whole run.
            r.index = ++namedPerPair_[{s->source1, s->source2}];
            records.push_back(r);
        }
        return FAILED(pf::ComputeIntersectionInput(records, part_, featureId_, feature_)) ? kIntCurveNamingFailed
                                                                                          : 0;
    }
    return JMNameIntersectionCurve(segments_, pair_, part_, featureId_, version_) != 0 ? kIntCurveNamingFailed : 0;
}

int IntersectionBuilder::Orient() {
    if (!keepOrientation_ || !store_ || !*body_) return 0;
    return JMOrientIntersectionCurve(store_, *body_, pair_, segments_) != 0 ? kIntCurveNamingFailed : 0;
}

int IntersectionBuilder::Run() {
    if (int err = WriteFaceTokens()) return err;
    const bool plane1 = IsPlaneKind(pair_.first.kind), plane2 = IsPlaneKind(pair_.second.kind);
    const bool face1 = IsFaceKind(pair_.first.kind), face2 = IsFaceKind(pair_.second.kind);
    int err = 0;
    if (plane1 && plane2)
        err = PlanePlane();
    else if (plane1 && face2)
        err = PlaneFaces(pair_.first, pair_.second, true);
    else if (face1 && plane2)
        err = PlaneFaces(pair_.second, pair_.first, false);
    else if (face1 && face2)
        err = FaceFaces();
    else
        return GM_ERR_bad_argument;
    if (err) return err;
    return Orient();
}

}  // namespace

int JMNameIntersectionCurve(const IntersectionSegmentArray& segments, const IntersectOperandPair& pair,
                            IUnknown* part, int featureId, int version) {
    // The key lists of a segment: the tokens of its source faces, then its
    // index (indexed versions) and the naming ids of reference planes.
    const auto keyLists = [&](const IntersectionSegment* s, TokenList& tokens, TokenList& ids) {
        for (const auto& [kind, source] : {std::pair{s->kind1, s->source1}, std::pair{s->kind2, s->source2}}) {
            if (kind != static_cast<int>(IntersectOperandKind::Faces)) continue;
            int token = 0;
            if (JMAttributeHasTokenAttribute(source, &token, nullptr) == 0) tokens.AddTail(token);
        }
        if (version >= kIntCurveIndexedVersion) ids.AddTail(s->index);
        if (s->kind1 == static_cast<int>(IntersectOperandKind::RefPlane)) ids.AddTail(pair.first.namingId);
        if (s->kind2 == static_cast<int>(IntersectOperandKind::RefPlane)) ids.AddTail(pair.second.namingId);
    };
    // Indexed versions: the segments one pair of sources gave, by index, are
    // the pieces of one curve (JMNameTokenPieces), so that a reference to
    // the edge a single curve gave finds every piece once an earlier feature
    // cuts that curve.
    if (version >= kIntCurveIndexedVersion) {
        std::map<std::tuple<int, int, int, int>, std::vector<const IntersectionSegment*>> runs;
        for (int i = 0; i < segments.Size(); ++i) {
            const IntersectionSegment* s = segments[i];
            if (s && s->edge) runs[{s->kind1, s->source1, s->kind2, s->source2}].push_back(s);
        }
        for (auto& [sources, run] : runs) {
            std::stable_sort(run.begin(), run.end(), [](const IntersectionSegment* a, const IntersectionSegment* b) {
                return a->index < b->index;
            });
            std::vector<int> edges;
            std::vector<std::vector<unsigned char>> keys;
            for (const IntersectionSegment* s : run) {
                TokenList tokens, ids;
                keyLists(s, tokens, ids);
                edges.push_back(s->edge);
                keys.push_back(tb::frame::BuildTokenKey(&tokens, &ids));
            }
            if (FAILED(JMNameTokenPieces(part, featureId, edges, keys, kIntCurveBindFunction, true, nullptr)))
                return E_FAIL;
        }
    }
    for (int i = 0; i < segments.Size(); ++i) {
        const IntersectionSegment* s = segments[i];
        if (!s || !s->edge) continue;
        TokenList tokens, ids;
        keyLists(s, tokens, ids);
        if (version < kIntCurveIndexedVersion &&
            FAILED(JMCreateTokenBasedUnknownAttribute(part, s->edge, featureId, &tokens, &ids, kIntCurveBindFunction,
                                                      true)))
            return E_FAIL;
        int vertices[2] = {0, 0};
        if (pf::EdgeAskVertices(s->edge, vertices) != 0 || !vertices[0] || !vertices[1]) continue;
        TokenListNode* role = tokens.AddTail(kIntCurveStartVertex);
        if (FAILED(JMCreateTokenBasedUnknownAttribute(part, vertices[0], featureId, &tokens, &ids,
                                                      kIntCurveBindFunction, false)))
            return E_FAIL;
        role->value = kIntCurveEndVertex;
        if (FAILED(JMCreateTokenBasedUnknownAttribute(part, vertices[1], featureId, &tokens, &ids,
                                                      kIntCurveBindFunction, false)))
            return E_FAIL;
    }
    return 0;
}

int JMFindStoredOrientation(const IntersectionOrientationStore* store, int id1, int id2) {
    if (!store || !store->data) return -1;
    const std::uint32_t known = kOrientSourcePlane | kOrientSourceFace;
    for (int i = 0; i + 1 < store->count; i += 2) {
        const PersistentIntPair& a = store->data[i];
        const PersistentIntPair& b = store->data[i + 1];
        if (!(static_cast<std::uint32_t>(a.second) & known) || !(static_cast<std::uint32_t>(b.second) & known))
            continue;
        if ((a.first == id1 && b.first == id2) || (a.first == id2 && b.first == id1)) return i;
    }
    return -1;
}

int JMRecordIntersectionOrientation(IntersectionOrientationStore* store, const IntersectOperandPair& pair,
                                    const IntersectionSegmentArray& segments) {
    if (!store) return 0;
    store->count = 0;
    for (int i = 0; i < segments.Size(); ++i) {
        const IntersectionSegment* s = segments[i];
        if (!s) continue;
        int id1 = 0, id2 = 0;
        std::uint32_t f1 = 0, f2 = 0;
        OrientationIdOf(s->kind1, s->source1, pair.first, &id1, &f1);
        OrientationIdOf(s->kind2, s->source2, pair.second, &id2, &f2);
        double x = 0.0;
        if (s->edge && OrientationTest(*s, pair, &x) && x < 0) {
            f1 |= kOrientNegative;
            f2 |= kOrientNegative;
        }
        if (!store->Append({id1, static_cast<std::int32_t>(f1)}) ||
            !store->Append({id2, static_cast<std::int32_t>(f2)}))
            return kIntCurveNoMemory;
    }
    return 0;
}

int JMOrientIntersectionCurve(IntersectionOrientationStore* store, int body, const IntersectOperandPair& pair,
                              const IntersectionSegmentArray& segments) {
    std::vector<int> all;
    if (pf::BodyAskEdges(body, all) != 0) return kIntCurveNamingFailed;
    TAG_LIST edges(static_cast<int>(all.size()), all.data());
    while (edges.ValidCount() > 0) {
        TAG_LIST chain;
        if (pf::ExtractEdgeChain(&edges, &chain, 0, McGetDistanceTolerance()) <= 0) break;
        edges.Purge();
        // The chain's sources: the first segment with a stored entry, else
        // the first segment of the chain.
        const IntersectionSegment* chosen = nullptr;
        int entry = -1;
        for (int i = 0; i < segments.Size() && entry < 0; ++i) {
            const IntersectionSegment* s = segments[i];
            if (!s || !s->edge || !chain.Contains(s->edge)) continue;
            if (!chosen) chosen = s;
            int id1 = 0, id2 = 0;
            std::uint32_t f1 = 0, f2 = 0;
            OrientationIdOf(s->kind1, s->source1, pair.first, &id1, &f1);
            OrientationIdOf(s->kind2, s->source2, pair.second, &id2, &f2);
            const int found = JMFindStoredOrientation(store, id1, id2);
            if (found >= 0) {
                chosen = s;
                entry = found;
            }
        }
        if (!chosen) continue;
        double x = 0.0;
        if (!OrientationTest(*chosen, pair, &x)) continue;
        pf::EdgePropagateOrientation(chosen->edge);
        bool reverse = false;
        if (entry < 0) {
            reverse = x < 0;
        } else {
            const bool storedNegative = (static_cast<std::uint32_t>(store->data[entry].second) & kOrientNegative) != 0;
            reverse = (x > 0 && storedNegative) || (x < 0 && !storedNegative);
        }
        if (reverse) {
            if (pf::EdgeReverse(chosen->edge) != 0) return kIntCurveNamingFailed;
            pf::EdgePropagateOrientation(chosen->edge);
        }
    }
    return JMRecordIntersectionOrientation(store, pair, segments);
}

int JMImprintIntersectionCurve(int* body, int* region, int curve, double start, double end,
                               std::vector<int>& newEdges) {
    newEdges.clear();
    if (!*body) {
        if (int err = pf::MinimumBodyCreate(body)) return err;
        *region = 0;
    }
    if (!*region) {
        std::vector<int> regions;
        if (int err = pf::BodyAskRegions(*body, regions)) return err;
        if (regions.empty()) return GM_ERR_general;
        *region = regions.front();
    }
    int copy = 0;
    if (int err = pf::Copy(curve, &copy)) return err;
    const int err = pf::RegionImprintCurve(*region, copy, GM_interval_t{{start, end}}, newEdges);
    if (err) pf::DeleteIfAlive(copy);
    return err;
}

void JMTagSegmentEdge(int face1, int face2, int edge) {
    int attdef = 0;
    pf::AskTagAttdef(&attdef);
    if (!attdef) return;
    for (int face : {face1, face2}) {
        int attrib = 0;
        if (pf::MarkEntity(edge, attdef, &attrib) != 0 || !attrib) continue;
        pf::AttribSetInts(attrib, 0, {face});
    }
}

}  // namespace curve

extern "C" int QX_INTCURVE_create(curve::IntersectOperandPair* pair, int featureId, IUnknown* part,
                                  IUnknown* feature, int* body, int* warning, TAG_LIST* excludedFaces,
                                  int oneWireAtOnce, int tokenNaming, int version, int keepOrientation,
                                  curve::IntersectionOrientationStore* store) {
    if (!pair || !body || *body != 0 || !excludedFaces) return GM_ERR_bad_argument;
    curve::GeneralTopologyOn general;
    curve::IntersectionBuilder builder(*pair, featureId, part, feature, body, warning, *excludedFaces,
                                       oneWireAtOnce != 0, tokenNaming != 0, version, keepOrientation != 0, store);
    return builder.Run();
}
