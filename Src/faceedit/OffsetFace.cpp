// Offset faces: faces pushed along their normals by a distance given, or
// measured from a point to a target entity.
#include <tarnbrook/face_edit.h>

#include "faceedit/FaceChange.h"
#include "faceedit/FaceEditFrame.h"
#include "faceedit/FaceEditGeometry.h"
#include "frame/FrameReport.h"
#include "frame/Platform.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace faceedit {
namespace {

const char* const kWorker = "QXFaceOffsetAssocFunctionEx";

constexpr int kOffsetInputs = 15;
// Side and offset-mode codes: as the normals point (add), reversed (subtract).
enum : int { kAlongNormals = 20, kAgainstNormals = 192 };
// The dependent-blend option that changes the blends with the faces.
constexpr int kOffsetChangesBlends = 193;
enum : int {
    kErrorSideMissing = 4651,
    kErrorTargetMissing = 4652,
    kErrorTargetUnresolved = 4653,
    kErrorTargetCount = 4654,
};

// CheckInputs settles one signed distance, the faces and the blend choice; Work and AutoDimension
// read them, so it has to succeed first.
class OffsetFaces final : public FaceEditFrame {
public:
    static const tb::frame::RecomputeOptions& Options(EditMode mode) {
        static const tb::frame::RecomputeOptions recompute = EditOptions(kWorker, kOffsetInputs, kRecomputeMode, "extendbody"),
                                                 dimension = EditOptions(kWorker, kOffsetInputs, kAutoDimensionMode, "extendbody");
        return mode == kAutoDimensionMode ? dimension : recompute;
    }
    using FaceEditFrame::FaceEditFrame;

private:
    // Slots: 2 selection, 3 point to measure from, 4 side, 5 distance, 6 target, 7 offset, 8
    // offset mode, 9 blend option. A point in 3 replaces the distance and makes the target
    // required.
    HRESULT CheckInputs() override {
        if (!Input(2)) return Refuse(kErrorMoveFaces, E_FAIL);
        if (!Input(4)) return Refuse(kErrorSideMissing, E_FAIL);
        if (!Input(9)) return Refuse(kErrorBadCode, E_FAIL);
        HRESULT hr = S_OK;
        tagGPosition from{};
        const bool measured = Input(3) != nullptr;
        if (measured) {
            if (!Input(6)) return Refuse(kErrorTargetMissing, E_FAIL);
            if (FAILED(hr = ReadPoint(3, 0, &from))) return hr;
            distance_ = 0.0;
        } else if (FAILED(hr = ReadValue(5, kErrorDistanceMissing, &distance_))) {
            return hr;
        }
        if (FAILED(hr = ReadCode(4, kErrorSideMissing, &side_))) return hr;
        if (side_ != kAlongNormals && side_ != kAgainstNormals) return Refuse(kErrorBadCode, E_INVALIDARG);
        // The side is folded into the sign: 5 against the normals is kept as -5, and the engine
        // call gets that single value.
        if (side_ == kAgainstNormals) distance_ = -distance_;
        if (FAILED(hr = ResolveSelection(Input(2)))) return hr;
        if (!bodies_.empty()) {
            // the faces of the selected bodies; other faces are left out
            std::vector<int> faces;
            for (int b : bodies_) {
                std::vector<int> more;
                // A body whose faces cannot be asked adds nothing; only an empty total is refused
                // below.
                pf::BodyAskFaces(b, more);
                faces.insert(faces.end(), more.begin(), more.end());
            }
            entities_ = faces;
            // entities_ now holds faces alone, so the list of bodies is emptied to match.
            bodies_.clear();
            if (entities_.empty()) return Refuse(kErrorNoFaces, E_INVALIDARG);
        }
        double offset = 0.0;
        int mode = 0;
        // Offset and mode are read whenever present, so an unreadable one fails the feature even
        // if the distance was given, though they take effect only when it is measured.
        if (Input(7) && FAILED(hr = ReadValue(7, 0, &offset))) return hr;
        if (Input(8) && FAILED(hr = ReadCode(8, 0, &mode))) return hr;
        if (Recompute() && FAILED(hr = CheckNamingFlags())) return hr;
        if (measured) {
            std::vector<int> target;
            if (FAILED(pf::AskSelectionEntities(Object(6), target))) return Refuse(kErrorTargetUnresolved, E_FAIL);
            // Exactly one target, because the distance is measured to a single entity and the
            // first is the one used.
            if (target.size() != 1) return Refuse(kErrorTargetCount, E_INVALIDARG);
            bool found = false;
            double d = 0.0;
            if (int err = pf::TopolRangeVector(target.front(), from, &found, &d)) {
                TB_KERNEL_REPORT(err, "the distance to the target could not be measured", kWorker);
                return E_FAIL;
            }
            if (found) distance_ = d;
            // A range of 12 with offset 3 gives 15 when added and 9 when subtracted. With a zero
            // offset the mode is not looked at, so it may be absent.
            if (offset != 0.0) {
                if (mode == kAlongNormals) distance_ += offset;
                else if (mode == kAgainstNormals) distance_ -= offset;
                else return TB_REPORT(E_FAIL, "unknown offset mode", kWorker);
            }
        }
        int blends = 0;
        if (FAILED(hr = ReadCode(9, kErrorBadCode, &blends))) return hr;
        // Any other code leaves the blends alone; it is not refused, unlike a bad side.
        blends_ = blends == kOffsetChangesBlends;
        return S_OK;
    }

    // Dimensions the first face only, however many are offset. The line runs from a point of that
    // face along its normal by the signed distance.
    HRESULT AutoDimension() override {
        tagGPosition p{};
        tagGUnitVector n{};
        if (int err = pf::AskFacePointAndNormal(entities_.front(), &p, &n)) {
            TB_KERNEL_REPORT(err, "no point of the face", kWorker);
            return E_FAIL;
        }
        HostLineRecord line{};
        if (FAILED(LineFromPoints(p, Along(p, n, distance_), &line)))
            return TB_REPORT(E_FAIL, "no dimension line", kWorker);
        HRESULT hr = pf::WriteLine(feature_.Get(), line);
        if (FAILED(hr)) return hr;
        // A given distance is negative when the side is reversed, so the line from p by -5 along n
        // runs towards -n, and the plane's axis has to turn with it.
        const tagGUnitVector x = side_ == kAgainstNormals ? McMakeUnitVector(-n.x, -n.y, -n.z) : n;
        return pf::WritePlane(feature_.Get(), DimensionPlane(p, PerpendicularOf(x), x));
    }

    HRESULT Work() override {
        TAG_LIST faces, unused;
        for (int e : entities_) faces.Add(e);
        // faces that carry hole or thread data keep their size
        JMRemoveHoleAttributeFaces(&faces);
        // The body is changed in place, which is why the target itself becomes the result.
        // featureError_ is handed over for the detail of a failure, as the return is reduced to
        // E_FAIL.
        HRESULT hr = QXTransformFaces(target_, domain_.Get(), feature_.Get(), featureId_, &faces, 0, kOffsetFaces,
                                      &featureError_, version_, blends_, nullptr, false, distance_, false, 0, true,
                                      &unused, &changed_, false);
        if (FAILED(hr)) return E_FAIL;
        resultBody_ = target_;
        return S_OK;
    }

    double distance_ = 0.0;
    int side_ = kAlongNormals;
    bool blends_ = false;
};

// Both exported entries meet here and differ only in the options chosen by mode.
HRESULT RunOffset(EditMode mode, int count, AssocArg* inputs, IUnknown* context, IUnknown* output,
                  IUnknown** propertyCopy, void* passThrough) {
    OffsetFaces frame(OffsetFaces::Options(mode), count, inputs, context, output, propertyCopy, passThrough);
    return frame.Run();
}

}  // namespace
}  // namespace faceedit

using namespace faceedit;

extern "C" HRESULT QXFaceOffsetAssocFunction(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                             IUnknown** propertyCopy, void* passThrough) {
    return RunOffset(kRecomputeMode, count, inputs, context, output, propertyCopy, passThrough);
}

extern "C" HRESULT QXFaceOffsetAutoDimAssocFunction(int count, AssocArg* inputs, IUnknown* context,
                                                    IJAssocOutput* output, IUnknown** propertyCopy, void* passThrough) {
    return RunOffset(kAutoDimensionMode, count, inputs, context, output, propertyCopy, passThrough);
}
