// The layout of a smart pattern read from the relation that computes it.
#include <featsvc/fs_pattern.h>

#include <relengine/relengine.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/pattern_interfaces.h>
#include <tarnbrook/records.h>

#include <cmath>
#include <vector>

namespace {

// Positions in the relation of a smart pattern.
constexpr int kLayoutArgument = 2;
constexpr int kAxisArgument = 3;
constexpr int kParentListArgument = 4;
// The smallest argument count accepted, 4: positions 0 to 3 have to be there, while the parent
// list at position 4 may be missing.
constexpr int kLayoutArguments = kAxisArgument + 1;
constexpr int kRectangularLayoutKind = 1;
constexpr int kCircularLayoutKind = 2;
constexpr int kCircleObjectFlag = 1;

// The single arguments of the relation computing a pattern, released on
// every path (the parent list owns nothing).
class LayoutArguments {
public:
    LayoutArguments() = default;
    // Not copyable, because two objects with the same records would release each argument twice.
    LayoutArguments(const LayoutArguments&) = delete;
    LayoutArguments& operator=(const LayoutArguments&) = delete;
    // Index 4 is skipped because its record owns no reference; releasing it would take one away
    // from somebody else.
    ~LayoutArguments() {
        for (std::size_t i = 0; i < records_.size(); ++i)
            if (static_cast<int>(i) != kParentListArgument) ReReleaseArgumentArray(1, &records_[i]);
    }
    // Has to succeed before Object is used. It finds the relation that computes the pattern and
    // copies all its arguments into the records.
    HRESULT Read(IUnknown* pattern) {
        IUnknown* relation = nullptr;
        int value = 0;
        if (FAILED(FsMapPatternParentsToInputs(pattern, &relation, &value)) || !relation) return E_FAIL;
        ComPtr<IUnknown> held;
        // The relation arrives with a reference, which this holder gives back on every return
        // below.
        held.Attach(relation);
        ComPtr<IJRelationArguments> arguments = ComQuery<IJRelationArguments>(relation);
        int count = 0;
        if (!arguments || FAILED(arguments->GetCount(&count)) || count < kLayoutArguments) return E_FAIL;
        // Zeroed records, so that no entry holds a random pointer before the relation fills it.
        records_.assign(static_cast<std::size_t>(count), AssocArg{});
        if (FAILED(arguments->GetArguments(count, records_.data()))) {
            // After a failed read the records are dropped, so the destructor has nothing to
            // release.
            records_.clear();
            return E_FAIL;
        }
        return S_OK;
    }
    // The pointer is borrowed and lives only as long as this object. The index is not checked; 0
    // to 3 are valid after a successful Read.
    IUnknown* Object(int i) const { return records_[static_cast<std::size_t>(i)].ref.object; }

private:
    std::vector<AssocArg> records_;
};

// The layout object of argument 2 when it is of the kind, with its counts.
HRESULT ReadLayout(const LayoutArguments& arguments, int kind, ComPtr<IJPlane>& plane, int counts[2]) {
    IUnknown* layout = arguments.Object(kLayoutArgument);
    ComPtr<IJPatternParameters> parameters = ComQuery<IJPatternParameters>(layout);
    ComPtr<IJPatternLayout> kindOf = ComQuery<IJPatternLayout>(layout);
    plane = ComQuery<IJPlane>(layout);
    int actual = 0;
    // One object has to offer all three interfaces and report the wanted kind, so a circular
    // layout is refused where a rectangular one is expected.
    if (!parameters || !kindOf || !plane || FAILED(kindOf->GetLayoutKind(&actual)) || actual != kind) return E_FAIL;
    // A count of 1 means no repetition in that direction and is allowed; zero or less is refused.
    if (FAILED(parameters->GetCounts(&counts[0], &counts[1])) || counts[0] < 1 || counts[1] < 1) return E_FAIL;
    return S_OK;
}

}  // namespace

// The inputs are written only after all reads have succeeded, so a failure leaves the caller's
// structure as it was.
extern "C" HRESULT JMRectPatternMapParentsToInputs(IUnknown* pattern, FsRectangularPatternInputs* inputs) {
    if (!pattern || !inputs) return E_POINTER;
    LayoutArguments arguments;
    if (FAILED(arguments.Read(pattern))) return E_FAIL;
    ComPtr<IJPlane> plane;
    int counts[2] = {0, 0};
    if (FAILED(ReadLayout(arguments, kRectangularLayoutKind, plane, counts))) return E_FAIL;
    ComPtr<IJRectangularLayout> spacing = ComQuery<IJRectangularLayout>(arguments.Object(kLayoutArgument));
    double s1 = 0.0, s2 = 0.0;
    if (!spacing || FAILED(spacing->GetSpacings(&s1, &s2)) || !std::isfinite(s1) || !std::isfinite(s2))
        return E_FAIL;
    *inputs = FsRectangularPatternInputs{};
    // Detach passes the plane's reference on to the caller, who has to release it.
    inputs->plane = plane.Detach();
    inputs->spacing1 = s1;
    inputs->spacing2 = s2;
    inputs->count1 = counts[0];
    inputs->count2 = counts[1];
    inputs->angle = 0.0;
    inputs->hasPreTransform = 0;
    // The layout supplies no transform of its own, so the identity goes along with the cleared
    // flag.
    inputs->preTransform = McMakeIdentityTransform();
    return S_OK;
}

// Differs from the rectangular case in that it also needs the axis, argument 3, to be a circle.
// Here too the inputs stay untouched on failure.
extern "C" HRESULT JMCircPatternMapParentsToInputs(IUnknown* pattern, FsCircularPatternInputs* inputs) {
    if (!pattern || !inputs) return E_POINTER;
    LayoutArguments arguments;
    if (FAILED(arguments.Read(pattern))) return E_FAIL;
    ComPtr<IJPlane> plane;
    int counts[2] = {0, 0};
    if (FAILED(ReadLayout(arguments, kCircularLayoutKind, plane, counts))) return E_FAIL;
    ComPtr<IJCircularLayout> step = ComQuery<IJCircularLayout>(arguments.Object(kLayoutArgument));
    double angle = 0.0;
    // A circular layout has a single step, the angle between occurrences; this is why spacing2 is
    // set to zero below.
    if (!step || FAILED(step->GetSpacing(&angle)) || !std::isfinite(angle)) return E_FAIL;
    ComPtr<IJCircle> circle = ComQuery<IJCircle>(arguments.Object(kAxisArgument));
    int flag = 0;
    if (!circle || FAILED(circle->GetCircleFlag(&flag)) || flag != kCircleObjectFlag) return E_FAIL;
    *inputs = FsCircularPatternInputs{};
    inputs->plane = plane.Detach();
    inputs->circle = ComIdentity(circle.Get());
    // ComIdentity lends its pointer, and the local circle is released on return, so the caller's
    // pointer needs a reference of its own.
    inputs->circle->AddRef();
    inputs->angle = angle;
    inputs->spacing2 = 0.0;
    inputs->count1 = counts[0];
    inputs->count2 = counts[1];
    return S_OK;
}
