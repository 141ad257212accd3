// Resize holes: the picked hole faces move to a new radius through the
// face-change engine, directly on the body. A hole of the hole feature is
// resized from the data of its attribute, face group by face group, and
// its attribute follows; another hole is measured from its geometry: a
// cylinder from its radius, a cone from its reference radius.
#include <tarnbrook/simplify.h>

#include <entlist/taglist.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "faceedit/FaceChange.h"
#include "faceedit/ResizeFaces.h"
#include "frame/Platform.h"
#include "frame/PlatformHoles.h"
#include "frame/RecomputeFrame.h"
#include "hole/HoleAttribute.h"

namespace {

constexpr int kResizeHolesInputs = 9;
constexpr int kResizeErrorInputs = 51;
constexpr int kResizeErrorNotClosed = 4610;  // a resized face no longer closes round its hole
constexpr int kResizeErrorFaceGone = 4611;   // a picked face no longer exists
constexpr int kResizeStatusNothing = 948;     // no face would change
// Returned together with a specific feature error, which tells the cause. This status and its
// neighbours travel in the same int as kernel errors, so ResizeHoles::Kernel has to list them to
// keep them from being translated as kernel codes.
constexpr int kResizeStatusFailed = 9999;
constexpr int kResizeStatusNotAHole = 999;
constexpr int kResizeStatusFailedRead = 3;  // the new hole data could not be read
// Modes beyond this are no mode the host writes.
constexpr double kResizeModeLimit = 1e6;
constexpr int kResizePostFlags = 0x100;

tb::frame::RecomputeOptions ResizeOptions() {
    tb::frame::RecomputeOptions o;
    o.function = "JMResizeHolesAssocCFunction";
    o.inputCount = kResizeHolesInputs;
    o.requireInput1 = true;
    o.input0QueryError = kFeatureErrorInput0;
    o.input1QueryError = kFeatureErrorInput1;
    o.resultKind = kResultKindUnset;
    o.recordNamingId = false;
    o.postFlags = kResizePostFlags;
    return o;
}

// The radius of a hole face's surface: a cylinder's, a cone's reference
// radius (with its half angle); 999 for another surface.
int HoleFaceRadius(int face, double* radius, int* surfaceClass = nullptr, double* halfAngle = nullptr) {
    // The outputs are written only on the paths that reach them: radius stays untouched on an
    // error or on 999, and halfAngle is set for a cone alone, so a caller has to test the return
    // value first.
    int surface = 0, cls = 0;
    if (int err = pf::FaceAskSurface(face, &surface)) return err;
    if (int err = pf::AskClass(surface, &cls)) return err;
    if (surfaceClass) *surfaceClass = cls;
    if (cls == GM_CLASS_cyl) {
        GM_CYL_sf_t cyl{};
        if (int err = pf::CylAskRecord(surface, &cyl)) return err;
        *radius = cyl.radius;
        return 0;
    }
    if (cls == GM_CLASS_cone) {
        GM_CONE_sf_t cone{};
        if (int err = pf::ConeAskRecord(surface, &cone)) return err;
        *radius = cone.radius;
        // Taking both sine and cosine gives the angle in radians without a division, so a cosine
        // of 0 needs no special case.
        if (halfAngle) *halfAngle = std::atan2(cone.sin_half_angle, cone.cos_half_angle);
        return 0;
    }
    return kResizeStatusNotAHole;
}

bool IsHoleSurface(int face) {
    double radius = 0;
    return HoleFaceRadius(face, &radius) == 0;
}

// Whether the face still runs round its axis (a winding loop).
bool ClosesRound(int face) {
    // One winding loop is enough. Loops that can't be read count as not closed, so a resize that
    // leaves a face in that state is reported as a failure.
    std::vector<int> loops;
    if (pf::FaceAskLoops(face, loops) != 0) return false;
    for (int loop : loops) {
        int type = 0;
        if (pf::LoopAskType(loop, &type) == 0 && type == GM_LOOP_type_winding) return true;
    }
    return false;
}

// The hole attribute's values a resize reads and rewrites.
constexpr int kAttrInts = 1, kAttrDoubles = 2, kAttrString = 3;
// Positions in the attribute's integer array, and below them those in its double array. The
// highest ones, kAttrUnitSystem and kAttrThreadValue2, also serve as the length test before a
// rewrite, so a new higher position has to be carried into that test.
constexpr std::size_t kAttrHoleType = 0, kAttrTreatment = 2, kAttrUnitSystem = 8;
constexpr std::size_t kAttrHoleDiameter = 0, kAttrCounterboreDiameter = 1, kAttrCountersinkAngle = 3,
                      kAttrCountersinkDiameter = 4, kAttrBottomAngle = 6, kAttrThreadNominal = 10,
                      kAttrThreadValue1 = 11, kAttrThreadValue2 = 12;
constexpr int kHoleTypeCountersink = 1, kHoleTypeCounterbore = 2;
constexpr int kTreatmentThreaded = 1;
constexpr int kUnitSystemMetric = 1;
// Thread values are in table units: millimetres when metric, else inches.
constexpr double kMillimetre = 0.001, kInch = 0.0254;
// Half of a full angle in degrees, in radians.
constexpr double kHalfDegree = 0.008726646259971648;
// In mode 9 one face stands for its hole and the members of all its groups move; in other modes
// only the picked face moves. Mode 10 also measures a counterbore or countersink from its own
// diameter instead of the hole diameter.
constexpr int kResizeAllFacesMode = 9;
constexpr int kResizeFromAttributeMode = 10;

struct HoleAttrValues {
    std::vector<int> ints;
    std::vector<double> doubles;
    // An attribute shorter than expected reads as 0 here instead of running past the end. Writers
    // index the vectors directly and have to check the sizes themselves.
    int Int(std::size_t i) const { return i < ints.size() ? ints[i] : 0; }
    double Double(std::size_t i) const { return i < doubles.size() ? doubles[i] : 0.0; }
};

int ReadHoleAttr(int attribute, HoleAttrValues* v) {
    if (int err = pf::AttribAskInts(attribute, kAttrInts, v->ints)) return err;
    return pf::AttribAskDoubles(attribute, kAttrDoubles, v->doubles);
}

bool InGroup(const TAG_LIST& group, int face) { return group.Contains(face); }

}  // namespace

// Takes a face or a body and appends to the list without clearing it. A face whose surface or
// class can't be read is left out silently, and a body whose faces can't be read adds nothing.
extern "C" void JMGetCylindricalAndConicalFaces(int entity, TAG_LIST* list) {
    if (!list) return;
    std::vector<int> faces;
    if (pf::IsOfClass(entity, GM_CLASS_face)) {
        faces.push_back(entity);
    } else if (pf::BodyAskFaces(entity, faces) != 0) {
        return;
    }
    for (int f : faces) {
        int surface = 0, cls = 0;
        if (pf::FaceAskSurface(f, &surface) == 0 && pf::AskClass(surface, &cls) == 0 &&
            (cls == GM_CLASS_cyl || cls == GM_CLASS_cone))
            list->Add(f);
    }
}

// Fills the four groups with the faces of the hole that contains the given face. It tries the
// attributes of the body's carrier faces one by one and stops at the first whose groups hold the
// face. S_OK with four empty groups means that no attribute lists the face, so callers have to
// test the groups as well as the result.
extern "C" HRESULT JMGetHoleFacesInGroups(IUnknown* /*context*/, int face, int mode, TAG_LIST* group1,
                                          TAG_LIST* group2, TAG_LIST* group3, TAG_LIST* group4) {
    TAG_LIST* groups[4] = {group1, group2, group3, group4};
    for (TAG_LIST* g : groups) {
        if (!g) return E_POINTER;
        g->Clear();
    }
    const int body = pf::GetOwningBody(face);
    if (!body) return E_FAIL;
    // The hole attribute lists the faces of its hole by group: walls,
    // counterbore walls, countersink cones, bottom cones. The attribute
    // sits on a wall of the hole; the face may be any face of it.
    TAG_LIST carriers;
    JMGetCylindricalAndConicalFaces(body, &carriers);
    for (int carrier : pf::TagsOf(carriers)) {
        if (!carrier || !QXDoesFaceHaveHoleAttribute(carrier)) continue;
        std::vector<int> attributes;
        if (GatherHoleAttributes(carrier, &attributes) != 0) return E_FAIL;
        for (int a : attributes) {
            if (QXGetHoleFacesFromAttribute(carrier, a, group1, group2, group3, group4) != 0) {
                for (TAG_LIST* g : groups) g->Clear();
                return E_FAIL;
            }
            for (TAG_LIST* g : groups)
                if (InGroup(*g, face)) return S_OK;
            // The groups belong to another hole. They are emptied so that its faces neither mix
            // with those of the next attribute nor remain when nothing matches.
            for (TAG_LIST* g : groups) g->Clear();
        }
    }
    // A hole without the attribute: in mode 10 the face itself is its wall.
    if (mode == kResizeFromAttributeMode && IsHoleSurface(face)) group1->Add(face);
    return S_OK;
}

// Finds the face whose attribute describes the given face: 0 when found, 1 when there is none, and
// a negative HRESULT on failure. The caller separates the three by sign, so a new failure code has
// to be negative too.
extern "C" int JMGetTheFaceWithHoleAttr(int face, int body, IUnknown* /*context*/, int* attributeFace) {
    if (!attributeFace) return E_POINTER;
    *attributeFace = 0;
    // A face that carries the attribute itself is its own answer, which spares the search through
    // the body.
    if (QXDoesFaceHaveHoleAttribute(face)) {
        *attributeFace = face;
        return 0;
    }
    TAG_LIST carriers;
    JMGetCylindricalAndConicalFaces(body, &carriers);
    for (int carrier : pf::TagsOf(carriers)) {
        if (!carrier || !QXDoesFaceHaveHoleAttribute(carrier)) continue;
        std::vector<int> attributes;
        if (GatherHoleAttributes(carrier, &attributes) != 0) return E_FAIL;
        for (int a : attributes) {
            TAG_LIST g1, g3, g4;
            if (QXGetHoleFacesFromAttribute(carrier, a, &g1, nullptr, &g3, &g4) != 0) return E_FAIL;
            if (g1.Contains(face) || g3.Contains(face) || g4.Contains(face)) {
                *attributeFace = carrier;
                return 0;
            }
        }
    }
    return 1;
}

// Reduces the picked faces to one per hole, so that a hole picked by several faces is resized
// once. For example, with A and B as walls of one hole, A first in its group, and C a cylinder
// without an attribute, mode 9 gives A, then C. Planes are dropped, and the results are appended
// to out.
extern "C" int JMGetOneFacePerHole(IUnknown* context, TAG_LIST* faces, int mode, TAG_LIST* out) {
    if (!faces || !out) return GM_ERR_bad_argument;
    int status = 0;
    std::vector<int> work;
    for (int f : pf::TagsOf(*faces)) {
        if (!f) continue;
        int surface = 0, cls = 0;
        if ((status = pf::FaceAskSurface(f, &surface)) != 0 || (status = pf::AskClass(surface, &cls)) != 0)
            return status;
        if (cls != GM_CLASS_plane) work.push_back(f);
    }
    // The loop walks work while members are erased from left; erasing from the vector being walked
    // would invalidate its iterators. A face missing from left belongs to a hole already handled.
    std::vector<int> left = work;
    for (int f : work) {
        if (std::find(left.begin(), left.end(), f) == left.end()) continue;
        TAG_LIST g[4];
        if (FAILED(JMGetHoleFacesInGroups(context, f, mode, &g[0], &g[1], &g[2], &g[3]))) return GM_ERR_general;
        // With no wall to stand for the hole, the face stays in left and is added by itself at the
        // end.
        if (g[0].IsEmpty()) continue;
        // The first wall stands for the hole even when another of its faces was picked, so the
        // result can hold a face that was not in the input.
        out->Add(g[0].Index(0));
        for (const TAG_LIST& group : g)
            for (int member : pf::TagsOf(group))
                left.erase(std::remove(left.begin(), left.end(), member), left.end());
    }
    for (int f : left) out->Add(f);
    return status;
}

namespace {

// The new hole data of a resize: treatment, thread values and units.
struct NewHoleData {
    int treatment = 0;
    int unitSystem = 0;
    HoleThreadData thread;
};

// The faces of one hole and their offsets: the groups of its attribute
// (walls, counterbore walls, countersink and bottom cones) each move by
// their own amount so that the hole takes the new diameter.
int AttributeOffsets(IUnknown* context, int face, int mode, double radius, const HoleAttrValues& attr,
                     const NewHoleData& data, faceedit::FaceValueMap& offsets, bool changed[4], bool* hasWalls) {
    // Each amount is the old radius minus the new one, so a growing hole has a negative offset: a
    // diameter of 0.010 taken to a radius of 0.006 gives 0.005 - 0.006 = -0.001.
    TAG_LIST g[4];
    if (FAILED(JMGetHoleFacesInGroups(context, face, mode, &g[0], &g[1], &g[2], &g[3]))) return GM_ERR_general;
    *hasWalls = !g[0].IsEmpty();
    const bool threaded = attr.Int(kAttrTreatment) == kTreatmentThreaded;
    double main = attr.Double(kAttrHoleDiameter) / 2 - radius;
    if (threaded) {
        // Old and new thread values can be in different units, so each is scaled to metres by its
        // own unit system before they are subtracted.
        const double oldScale = attr.Int(kAttrUnitSystem) == kUnitSystemMetric ? kMillimetre : kInch;
        const double newScale = data.unitSystem == kUnitSystemMetric ? kMillimetre : kInch;
        const double x = attr.Double(kAttrThreadValue1) * oldScale;
        // For a threaded hole the wall follows thread value 1, a diameter, rather than the hole
        // diameter. Metric values of 8.5 and then 10.2 give (0.0085 - 0.0102) / 2 = -0.00085. When
        // the new hole has no thread, the wall goes from the old thread value to the plain new
        // radius.
        main = data.treatment == kTreatmentThreaded ? (x - data.thread.thread.value1 * newScale) / 2 : x / 2 - radius;
    }
    double s = attr.Double(kAttrHoleDiameter) / 2 - radius;
    // In mode 10 the new radius is meant for the counterbore itself, so the distance starts from
    // the counterbore's own diameter. In other modes the counterbore shifts by the same radial
    // step as the hole and keeps its width around it.
    if (mode == kResizeFromAttributeMode) s = attr.Double(kAttrCounterboreDiameter) / 2 - radius;
    const double sink = mode == kResizeFromAttributeMode
                            ? attr.Double(kAttrCountersinkDiameter) / 2 - radius
                            : std::cos(attr.Double(kAttrCountersinkAngle) * kHalfDegree) * s;
    // A cone is offset along its normal, and a radial step at a fixed height equals the normal
    // distance divided by the cosine of the half angle. Hence the factor: a bottom angle of 90
    // degrees and a main of -0.001 give about -0.000707.
    const double amounts[4] = {main, s, sink, std::cos(attr.Double(kAttrBottomAngle) * kHalfDegree) * main};
    for (int k = 0; k < 4; ++k)
        for (int member : pf::TagsOf(g[k])) {
            // A face listed in two groups keeps the amount of the first. Outside mode 9 just the
            // picked face passes, so changed marks its group alone and the attribute update leaves
            // the other diameters as they are.
            if (!member || (mode != kResizeAllFacesMode && member != face) || offsets.count(member)) continue;
            offsets[member] = amounts[k];
            changed[k] = true;
        }
    return 0;
}

// The attribute's data follow the resize: the hole diameter, the
// counterbore and countersink diameters, and the thread. Every attribute of
// the face is rewritten in place; the hole type and the old treatment are
// those of the first.
int UpdateHoleAttributes(int attributeFace, const HoleAttrValues& first, double diameter, double s,
                         const bool changed[4], const NewHoleData& data) {
    // The attributes are gathered again from the carrier face, after the geometry has changed, and
    // each one is read afresh so that values not touched here are written back as they were.
    std::vector<int> attributes;
    if (int err = GatherHoleAttributes(attributeFace, &attributes)) return err;
    for (int a : attributes) {
        HoleAttrValues v;
        if (int err = ReadHoleAttr(a, &v)) return err;
        // The writes below index up to these positions without a check, so an attribute with fewer
        // than 13 doubles or 9 integers is passed over unchanged.
        if (v.doubles.size() <= kAttrThreadValue2 || v.ints.size() <= kAttrUnitSystem) continue;
        if (changed[0]) v.doubles[kAttrHoleDiameter] = diameter;
        // s is half the change in diameter, old minus new. With s = -0.001 a counterbore of 0.018
        // becomes 0.018 + 0.002 = 0.020, which matches the moved wall.
        if (changed[1] && first.Int(kAttrHoleType) == kHoleTypeCounterbore) v.doubles[kAttrCounterboreDiameter] -= 2 * s;
        if (changed[2] && first.Int(kAttrHoleType) == kHoleTypeCountersink) v.doubles[kAttrCountersinkDiameter] -= 2 * s;
        if (first.Int(kAttrTreatment) == kTreatmentThreaded) {
            if (data.treatment != kTreatmentThreaded) {
                // The hole loses its thread, so the treatment goes back to 0. The integers are
                // written only in this case, since nothing else here changes them.
                v.ints[kAttrTreatment] = 0;
                if (int err = pf::AttribSetInts(a, kAttrInts, v.ints)) return err;
            }
            v.doubles[kAttrThreadNominal] = data.thread.thread.nominalDiameter;
            v.doubles[kAttrThreadValue1] = data.thread.thread.value1;
            v.doubles[kAttrThreadValue2] = data.thread.thread.value2;
            if (int err = pf::AttribSetString(a, kAttrString, data.thread.thread.designation.str().c_str()))
                return err;
        }
        if (int err = pf::AttribSetDoubles(a, kAttrDoubles, v.doubles)) return err;
    }
    return 0;
}

}  // namespace

// Resizes the holes of the given faces one after another, each in its own face change followed by
// its attribute update. An error returns at once, after earlier holes have already been moved. The
// result is 0 when at least one hole moved and kResizeStatusNothing when every offset was within
// tolerance.
extern "C" int JMResizeHolesByOffset(int body, IUnknown* domain, IUnknown* object, int featureId, TAG_LIST* faces,
                                     double diameter, int mode, IJHoleData* holeData, int* featureError,
                                     int /*passThrough*/) {
    if (!faces || !holeData || !featureError) return GM_ERR_bad_argument;
    const double radius = diameter / 2;
    const double tolerance = pf::SessionPrecision();
    // The new hole data are read once, before any face moves, so a failed read leaves the body
    // untouched.
    NewHoleData data;
    if (FAILED(holeData->GetHoleTreatment(&data.treatment)) || FAILED(holeData->GetThreadData(&data.thread)) ||
        FAILED(holeData->GetUnitSystem(&data.unitSystem)))
        return kResizeStatusFailedRead;
    bool anyChange = false;
    for (int k : pf::TagsOf(*faces)) {
        if (!k) continue;
        // Checked on each pass because the face change for an earlier hole may have removed this
        // face from the body.
        if (!pf::IsEntity(k)) {
            *featureError = kResizeErrorFaceGone;
            return kResizeStatusFailed;
        }
        faceedit::FaceValueMap offsets;
        bool changed[4] = {false, false, false, false};
        bool hasWalls = false;
        int attributeFace = 0;
        // The search is repeated for each face, since earlier changes can alter the body's faces.
        // A result of 1 is no error: the face is then measured from its geometry below.
        const int found = JMGetTheFaceWithHoleAttr(k, body, domain, &attributeFace);
        if (found < 0) return GM_ERR_general;
        HoleAttrValues attr;
        if (found == 0) {
            std::vector<int> attributes;
            if (int err = GatherHoleAttributes(attributeFace, &attributes)) return err;
            if (attributes.empty()) return kResizeStatusNothing;
            if (int err = ReadHoleAttr(attributes.front(), &attr)) return err;
            if (int err = AttributeOffsets(domain, k, mode, radius, attr, data, offsets, changed, &hasWalls)) return err;
        } else {
            double old = 0;
            if (int err = HoleFaceRadius(k, &old)) return err;
            // The same sign as for the attribute groups: a cylinder of radius 0.005 taken to 0.006
            // gets -0.001. A surface that is neither cylinder nor cone has already returned 999.
            offsets[k] = old - radius;
        }
        // a hole already of that size changes nothing
        const bool anyOffset = std::any_of(offsets.begin(), offsets.end(),
                                           [&](const auto& o) { return std::fabs(o.second) > tolerance; });
        if (anyOffset) {
            // One offset above the tolerance is enough to send all the faces in the map, so the
            // hole moves in a single change rather than face by face.
            TAG_LIST moved;
            for (const auto& entry : offsets) moved.Add(entry.first);
            faceedit::FaceChangeArgs args;
            // every face has its own distance in the map; the engine's common
            // record is then an offset of 0
            args.operation = faceedit::kOffsetFaces;
            args.dependentBlends = true;
            args.rename = true;
            args.values = &offsets;
            args.sheetMetal = true;
            if (int status = faceedit::ChangeResizedFaces(body, domain, object, featureId, &moved, args, featureError))
                return status;
            // A change that succeeded can still leave a face cut open by its surroundings. Faces
            // that the change consumed are skipped, because they have no loops left to examine.
            for (const auto& entry : offsets)
                if (pf::IsEntity(entry.first) && !ClosesRound(entry.first)) {
                    *featureError = kResizeErrorNotClosed;
                    return kResizeStatusFailed;
                }
            anyChange = true;
        }
        if (found == 0 && hasWalls) {
            // The same s as in AttributeOffsets, before any cosine is applied, because the
            // attribute stores diameters and not normal distances. The two formulas have to change
            // together, or the stored data no longer match the geometry.
            const double s = mode == kResizeFromAttributeMode ? attr.Double(kAttrCounterboreDiameter) / 2 - radius
                                                                 : attr.Double(kAttrHoleDiameter) / 2 - radius;
            if (int err = UpdateHoleAttributes(attributeFace, attr, diameter, s, changed, data)) return err;
        }
    }
    return anyChange ? 0 : kResizeStatusNothing;
}

namespace {

// Runs the hole resize within the recompute frame. CheckInputs fills the faces, radius, mode and
// hole data, PrepareWork derives the body from them, and Work edits that body in place, so each
// step depends on the one before.
class ResizeHoles final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        // Built on the first call and shared by later runs, which is possible because nothing in
        // the options depends on the inputs.
        static const tb::frame::RecomputeOptions o = ResizeOptions();
        return o;
    }
    using RecomputeFrame::RecomputeFrame;

private:
    HRESULT Refuse(int featureError, HRESULT hr) {
        featureError_ = featureError;
        return hr;
    }
    HRESULT CheckInputs() override {
        // Preset to the warning, which stays on success and which Kernel treats as no error, so a
        // real cause can still replace it.
        featureError_ = kFeatureErrorNamedFaceCountChanged;
        int n = 0;
        JIDREF* picked = List(2, &n);
        if (HRESULT hr = faceedit::PickedResizeFaces(picked, n, faces_); FAILED(hr)) return hr;
        double mode = 0;
        if (!Input(3) || !Input(4) || !Input(5) || !Input(5)->object || FAILED(pf::ReadValueInput(Input(3), &radius_)) ||
            FAILED(pf::ReadValueInput(Input(4), &mode)))
            return Refuse(kResizeErrorInputs, E_FAIL);
        holeData_ = ComQuery<IJHoleData>(Input(5)->object);
        if (!holeData_) return Refuse(kResizeErrorInputs, E_FAIL);
        // The comparison is written as a negation so that NaN fails it too. The limit on mode has
        // to come before the cast below, because converting a double outside the range of int is
        // undefined.
        if (!std::isfinite(radius_) || !(radius_ > 0) || !std::isfinite(mode) || std::fabs(mode) > kResizeModeLimit)
            return E_INVALIDARG;
        // The mode arrives as a double and loses its fraction toward zero: 9.7 becomes 9.
        mode_ = static_cast<int>(std::trunc(mode));
        return S_OK;
    }
    HRESULT PrepareWork() override {
        // front() is valid because CheckInputs fails when no face was picked.
        target_ = pf::GetOwningBody(faces_.front());
        return target_ ? S_OK : Refuse(kResizeErrorFaceGone, E_FAIL);
    }
    int PartitionEntity() const override { return target_; }
    HRESULT Work() override {
        TAG_LIST faces;
        for (int f : faces_) faces.Add(f);
        TAG_LIST chosen;
        // In mode 9 any one face moves its whole hole, so the picks are first reduced to one per
        // hole. In other modes each picked face is resized for itself and the list is passed on as
        // it is.
        if (mode_ == kResizeAllFacesMode) {
            if (int err = JMGetOneFacePerHole(domain_.Get(), &faces, mode_, &chosen)) return Kernel(err);
        } else {
            chosen = faces;
        }
        if (chosen.IsEmpty()) return E_FAIL;
        JIDREF* holder = Input1Ref();
        // The input is a radius while the resize takes a diameter and halves it again, hence the
        // factor of 2.
        const int status = JMResizeHolesByOffset(target_, domain_.Get(), holder ? holder->object : nullptr,
                                                 featureId_, &chosen, 2 * radius_, mode_, holeData_.Get(),
                                                 &featureError_, 0);
        if (status) return Kernel(status);
        // The resize changes the target itself, so the body that went in is also the result.
        resultBody_ = target_;
        return S_OK;
    }
    HRESULT Kernel(int status) {
        // A specific feature error set during the resize is kept. Otherwise a kernel status is
        // translated, while the file's own statuses, such as 948 for nothing to change, leave
        // featureError_ as it is. The recompute fails in each case.
        if (featureError_ == 0 || featureError_ == kFeatureErrorNamedFaceCountChanged)
            if (status != kResizeStatusNothing && status != kResizeStatusFailed && status != kResizeStatusNotAHole &&
                status != kResizeStatusFailedRead)
                featureError_ = pf::FeatureErrorFromKernelError(status);
        return E_FAIL;
    }

    std::vector<int> faces_;
    ComPtr<IJHoleData> holeData_;
    double radius_ = 0;
    int mode_ = 0;
    int target_ = 0;
};

}  // namespace

extern "C" HRESULT JMResizeHolesAssocCFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                               IUnknown** propertyCopy, void* passThrough) {
    ResizeHoles f(ResizeHoles::Options(), count, inputs, context, output, propertyCopy, passThrough);
    return f.Run();
}
