// Queries of the host's automation layer on feature-copy and body patterns:
// the inputs a pattern's parents map to.
#include "pattern/CopyPatternQueries.h"

#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "frame/PlatformCopyEngine.h"
#include "frame/PlatformCopyPattern.h"
#include "frame/PlatformPattern.h"
#include "frame/PlatformPatternQueries.h"
#include "pattern/OccurrenceTransforms.h"
#include "frame/PlatformHost.h"

namespace {

// A body pattern's relation holds the pattern, the body and the second input.
constexpr int kBodyPatternMinimumArguments = 3;
// A mirror pattern's relation holds the pattern, the first input, the mirror
// plane and the list of parents.
constexpr int kMirrorPatternMinimumArguments = 4;
// Positions count from 0, where the pattern itself sits. The list at position 3 is therefore the
// reason a mirror relation needs at least four arguments.
constexpr int kMirrorPatternFirstArgument = 1;
constexpr int kMirrorPatternPlaneArgument = 2;
constexpr int kMirrorPatternListArgument = 3;
// The host's mapping value that puts the parent first in the transform list.
constexpr int kParentFirstValue = 1;
constexpr int kBodyPatternFirstArgument = 1;
constexpr int kBodyPatternSecondArgument = 2;

// The arguments of the relation computing a pattern, released on every path.
class PatternArguments {
public:
    // listPosition: the argument that is a list (its elements are the
    // relation's own), or -1.
    explicit PatternArguments(int listPosition = -1) : listPosition_(listPosition) {}
    // A copy would hold the same records, and both destructors would then release the same
    // references.
    PatternArguments(const PatternArguments&) = delete;
    PatternArguments& operator=(const PatternArguments&) = delete;
    // With the default position of -1 no index matches, so the whole array is released. For a
    // mirror pattern the record at position 3 is skipped, because releasing it would drop
    // references that belong to the relation.
    ~PatternArguments() {
        for (std::size_t i = 0; i < records_.size(); ++i)
            if (static_cast<int>(i) != listPosition_) pf::ReleaseArgumentArray(1, &records_[i]);
    }

    // Reads at least minimum arguments (E_FAIL on fewer or a failed read).
    HRESULT Read(IUnknown* pattern, int minimum, int* value) {
        // The relation that computes the pattern is looked up first, and its arguments are then
        // read through a second interface of the same object. The mapping value reaches the caller
        // through value as soon as the lookup succeeds, even if a later step fails.
        ComPtr<IUnknown> relation;
        if (FAILED(pf::MapPatternParentsToInputs(pattern, relation, value))) return E_FAIL;
        ComPtr<IJRelationArguments> arguments = ComQuery<IJRelationArguments>(relation.Get());
        int count = 0;
        // This check against minimum is what lets callers pass fixed positions to Object and
        // Record, which do no bounds check of their own. Call Read successfully before either of
        // them.
        if (!arguments || FAILED(arguments->GetCount(&count)) || count < minimum) return E_FAIL;
        records_.assign(static_cast<std::size_t>(count), AssocArg{});
        // The records are emptied after a failed read so that the destructor does not try to
        // release entries that were never validly filled.
        if (FAILED(arguments->GetArguments(count, records_.data()))) {
            records_.clear();
            return E_FAIL;
        }
        return S_OK;
    }
    // Argument i's object (null when absent), a reference added.
    IUnknown* Object(int i) const {
        // The added reference is separate from the one the record holds, so the result stays valid
        // after this object is destroyed and the caller has to release it.
        IUnknown* object = records_[static_cast<std::size_t>(i)].ref.object;
        if (object) object->AddRef();
        return object;
    }

    // The elements of a list argument.
    const AssocArg& Record(int i) const { return records_[static_cast<std::size_t>(i)]; }

private:
    int listPosition_;
    std::vector<AssocArg> records_;
};

}  // namespace

// Gives the body and, on request, the second input of a body pattern, both with a reference the
// caller must release. Passing null for second skips that input altogether, including the check
// that it exists. The body is not checked: S_OK can come with a null *first.
extern "C" HRESULT JMBodyPatternMapParentsToInputs(IUnknown* pattern, IUnknown** first, IUnknown** second) {
    if (!pattern || !first) return E_INVALIDARG;
    *first = nullptr;
    if (second) *second = nullptr;
    PatternArguments arguments;
    int value = 0;
    if (FAILED(arguments.Read(pattern, kBodyPatternMinimumArguments, &value))) return E_FAIL;
    IUnknown* body = arguments.Object(kBodyPatternFirstArgument);
    if (second) {
        IUnknown* other = arguments.Object(kBodyPatternSecondArgument);
        // The body already carries a reference from Object at this point, so it has to be given
        // back before leaving. *first is still null here, so the caller receives nothing to
        // release.
        if (!other) {
            if (body) body->Release();
            return E_FAIL;
        }
        *second = other;
    }
    *first = body;
    return S_OK;
}

// Gives the first input, the mirror plane and the parents of a mirror pattern. On success the
// caller owns a reference to the plane, to the first input if there is one and to each parent in
// the array, and frees the array itself with free. On failure the four object and count outputs
// stay null or zero, while value may already be written.
extern "C" HRESULT JMMirrorPatternMapParentsToInputs(IUnknown* pattern, IUnknown** first, IJPlane** plane, int* count,
                                                    IUnknown*** parents, int* value) {
    if (!pattern || !first || !plane || !count || !parents || !value) return E_INVALIDARG;
    *first = nullptr;
    *plane = nullptr;
    *count = 0;
    *parents = nullptr;
    // The list position is passed so that the destructor leaves the parent list alone. The parents
    // given to the caller get references of their own further down.
    PatternArguments arguments(kMirrorPatternListArgument);
    if (FAILED(arguments.Read(pattern, kMirrorPatternMinimumArguments, value))) return E_FAIL;
    ComPtr<IUnknown> planeObject;
    // Attach takes over the reference Object has added. The plane interface is then a separate
    // reference, and a null or non-plane argument ends in E_FAIL.
    planeObject.Attach(arguments.Object(kMirrorPatternPlaneArgument));
    ComPtr<IJPlane> mirrorPlane = ComQuery<IJPlane>(planeObject.Get());
    if (!mirrorPlane) return E_FAIL;
    const AssocArg& list = arguments.Record(kMirrorPatternListArgument);
    // A positive count without an element array is refused here, before the loop reads through the
    // pointer. An empty list is accepted and gives a null array with count 0.
    if (list.list.count < 0 || (list.list.count > 0 && !list.list.elements)) return E_FAIL;
    std::vector<IUnknown*> present;
    // Null elements are dropped and the rest close up. For a list of A, null, B the array has room
    // for three entries, holds A and B followed by a null, and the count returned is 2. A list of
    // nulls alone gives an allocated array with count 0, so the array must be freed whatever the
    // count says.
    for (std::int32_t i = 0; i < list.list.count; ++i)
        if (IUnknown* element = list.list.elements[i].object) present.push_back(element);
    IUnknown** array = nullptr;
    if (list.list.count > 0) {
        array = static_cast<IUnknown**>(std::calloc(static_cast<std::size_t>(list.list.count), sizeof(IUnknown*)));
        if (!array) return E_OUTOFMEMORY;
    }
    // Nothing below can fail, so references are taken and outputs written only from here on, and
    // no earlier error path has to undo them. Parents are stored by their COM identity, which
    // makes their pointers comparable with one another.
    for (std::size_t i = 0; i < present.size(); ++i) {
        array[i] = ComIdentity(present[i]);
        array[i]->AddRef();
    }
    *first = arguments.Object(kMirrorPatternFirstArgument);
    *plane = mirrorPlane.Detach();
    *parents = array;
    *count = static_cast<int>(present.size());
    return S_OK;
}

namespace {

// The output array of a transform query: exactly an array of VARIANTs.
SAFEARRAY* TransformArray(VARIANT* out) {
    // The type flags must match exactly, so an array passed by reference is refused as well. The
    // element type is then asked of the array itself, since the flags on the VARIANT are merely
    // what the caller claims.
    if (!out || out->vt != (VT_ARRAY | VT_VARIANT) || !out->parray) return nullptr;
    VARTYPE type = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(out->parray, &type)) || type != VT_VARIANT) return nullptr;
    return out->parray;
}

// Puts element i (VT_NULL for a null transform); E_FAIL out of bounds.
HRESULT PutTransform(SAFEARRAY* array, LONG i, const GTransform* transform) {
    // The index is used as the array's own index and is not shifted by the lower bound. An array
    // that starts at 1 therefore fails at element 0.
    LONG low = 0, high = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &low)) || FAILED(SafeArrayGetUBound(array, 1, &high)) || i < low ||
        i > high)
        return E_FAIL;
    VARIANT element;
    VariantInit(&element);
    if (transform) {
        const HRESULT made = pf::TransformToVariant(transform, &element);
        if (FAILED(made)) return E_FAIL;
    } else {
        element.vt = VT_NULL;
    }
    // SafeArrayPutElement stores a copy of the VARIANT, so the local one must still be cleared,
    // whether or not the call succeeded.
    const HRESULT hr = SafeArrayPutElement(array, &i, &element);
    VariantClear(&element);
    return FAILED(hr) ? E_FAIL : S_OK;
}

}  // namespace

// Fills the array from the occurrence list of the pattern's parameter object, one element per
// record. The size of the array is not checked beforehand: if it is too short, PutTransform fails
// at the first slot outside it and the earlier slots stay written.
extern "C" HRESULT JMGetPatternTransforms(IUnknown* pattern, int, VARIANT* out) {
    SAFEARRAY* array = TransformArray(out);
    if (!pattern || !array) return E_FAIL;
    ComPtr<IUnknown> parameters;
    int kind = 0;
    if (FAILED(pf::PatternParameterObject(pattern, parameters, &kind)) || !parameters) return E_FAIL;
    const bool parentFirst = kind == kParentFirstValue;
    OwnedOccurrences occurrences;
    // An object offering both interfaces is read as planar. The same choice decides below how the
    // untyped records are cast, so the two tests must stay in step.
    ComPtr<IJPatternParameters> planar = ComQuery<IJPatternParameters>(parameters.Get());
    ComPtr<IJPatternTransforms> spatial = ComQuery<IJPatternTransforms>(parameters.Get());
    HRESULT hr = E_FAIL;
    if (planar)
        hr = planar->GetPlanarOccurrences(&occurrences.list, 0);
    else if (spatial)
        hr = spatial->GetSpatialOccurrences(&occurrences.list, 0);
    // An empty list counts as a failure here, whereas ParentRecords accepts one.
    if (FAILED(hr) || occurrences.list.count <= 0 || !occurrences.list.records) return E_FAIL;

    // Each occurrence's transform (absent: suppressed), in list order.
    const auto n = static_cast<std::size_t>(occurrences.list.count);
    std::vector<GTransform> transforms(n);
    std::vector<bool> present(n, false), identity(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        if (planar) {
            const auto& record = static_cast<const PlanarOccurrence*>(occurrences.list.records)[i];
            // A suppressed record keeps its position and later becomes VT_NULL, so the remaining
            // transforms do not move up.
            if (record.suppressed) continue;
            if (FAILED(PlanarOccurrenceToTransform(parameters.Get(), &record, &transforms[i]))) return E_FAIL;
        } else {
            const auto& record = static_cast<const SpatialOccurrence*>(occurrences.list.records)[i];
            if (record.suppressed) continue;
            transforms[i] = record.transform;
        }
        present[i] = true;
        identity[i] = McTransformIsIdentity(transforms[i]);
    }
    // The parent comes first: an identity occurrence changes places with element 0.
    std::vector<std::size_t> order(n);
    // Slots are reordered through indices, so the transforms and their flags stay where they are.
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    // With five records and the identity at 3, the order becomes 3, 1, 2, 0, 4: the former first
    // element takes the vacated place and the others keep theirs. If several records are
    // identities, the last one ends up in front. A suppressed record is passed over, since its
    // identity flag was never set.
    if (parentFirst)
        for (std::size_t i = 1; i < n; ++i)
            if (present[order[i]] && identity[order[i]]) std::swap(order[0], order[i]);
    for (std::size_t slot = 0; slot < n; ++slot) {
        const std::size_t i = order[slot];
        if (FAILED(PutTransform(array, static_cast<LONG>(slot), present[i] ? &transforms[i] : nullptr))) return E_FAIL;
    }
    return S_OK;
}

// ---- transforms of feature-copy patterns from their occurrence tables ------------------------

namespace {

// A mirror pattern has two slots: 0 for the original, which gets the identity, and 1 for its
// mirrored occurrence.
constexpr int kMirrorTransformCount = 2;
constexpr int kMirrorOccurrence = 1;
// Related profiles looked at per occurrence of a user-defined pattern.
constexpr int kUserDefinedProfileRoom = 10;
// These are the two answers of GetReferenceKind that GetUserDefinedOccurrenceOffset can handle; it
// refuses other values.
constexpr int kReferenceByPoint = 1;
constexpr int kReferenceByFirstElement = 0;

// A pattern's occurrence table with its present cells resolved (null: no
// occurrence in the cell).
struct OccurrenceGrid {
    int rows = 0;
    int columns = 0;
    int kind = 0;
    std::vector<ComPtr<IUnknown>> cells;

    // The product fits an int because ReadOccurrenceGrid refuses larger tables before it sets the
    // two sizes.
    int CellCount() const { return rows * columns; }
    IUnknown* At(int cell) const {
        return cell >= 0 && cell < CellCount() ? cells[static_cast<std::size_t>(cell)].Get() : nullptr;
    }
    // Row and column are checked separately, since the combined index could be valid yet name
    // another cell. In a grid of 2 rows and 3 columns, row 0 and column 3 would give index 3,
    // which is the cell at row 1, column 0.
    IUnknown* At(int row, int column) const {
        if (row < 0 || column < 0 || row >= rows || column >= columns) return nullptr;
        return At(row * columns + column);
    }
};

// E_FAIL when the table cannot be read or a present cell does not resolve.
HRESULT ReadOccurrenceGrid(IUnknown* pattern, OccurrenceGrid& grid) {
    // Reads the host's table and resolves its set keys to objects held by the grid. A table
    // without cells gives S_OK with a grid of 0 by 0, for which At returns null. After a failure
    // the grid may be partly filled and should not be used.
    ComPtr<IJFeature> feature = ComQuery<IJFeature>(pattern);
    ComPtr<IJFeatureContext> context = ComQuery<IJFeatureContext>(pattern);
    if (!feature || !context) return E_FAIL;
    OccurrenceCellTable table{0, 0, nullptr, 0};
    if (FAILED(feature->GetOccurrenceTable(&table))) return E_FAIL;
    HRESULT hr = S_OK;
    grid = OccurrenceGrid{};
    grid.kind = table.kind;
    // The product is formed in 64 bits so that it cannot wrap before the test: 70000 rows by 70000
    // columns make 4,900,000,000, which is above the int limit of 2,147,483,647. The error is kept
    // in hr rather than returned, because the table still has to be freed.
    if (static_cast<long long>(table.rows) * table.columns > std::numeric_limits<int>::max()) hr = E_FAIL;
    if (SUCCEEDED(hr) && table.rows > 0 && table.columns > 0 && table.cells) {
        grid.rows = table.rows;
        grid.columns = table.columns;
        grid.cells.resize(static_cast<std::size_t>(grid.CellCount()));
        for (std::size_t c = 0; c < grid.cells.size() && SUCCEEDED(hr); ++c) {
            // A key that is not set means the cell has no occurrence. This is different from a set
            // key that fails to resolve, which makes the whole read fail.
            if (!pf::ObjectKeyIsSet(table.cells[c])) continue;
            IUnknown* object = nullptr;
            if (context->ResolveKey(&table.cells[c], IID_IUnknown, reinterpret_cast<void**>(&object)) != S_OK ||
                !object)
                hr = E_FAIL;
            grid.cells[c].Attach(object);
        }
    }
    // Both the success path and the errors found after the table was obtained come through here,
    // so the host's table is given back once. The resolved objects remain valid through the grid's
    // own references.
    feature->FreeOccurrenceTable(&table);
    return hr;
}

// The number of elements the output array holds (0 when it is no array).
LONG TransformArraySize(SAFEARRAY* array) {
    // Both bounds are inclusive: 0 and 5 give six elements, and an empty array with bounds 0 and
    // -1 gives 0.
    LONG low = 0, high = -1;
    if (FAILED(SafeArrayGetLBound(array, 1, &low)) || FAILED(SafeArrayGetUBound(array, 1, &high))) return 0;
    return high - low + 1;
}

// The output array when it holds n elements; null otherwise, so that a
// query refused for its count leaves the array untouched.
SAFEARRAY* TransformArrayOf(VARIANT* out, int n) {
    SAFEARRAY* array = TransformArray(out);
    // A larger array is accepted, and its elements from n upwards are not written.
    if (!array || n <= 0 || TransformArraySize(array) < n) return nullptr;
    return array;
}

HRESULT PutIdentity(SAFEARRAY* array, LONG i) {
    const GTransform identity = McMakeIdentityTransform();
    return PutTransform(array, i, &identity);
}

// The member parts of a feature (each held); E_FAIL when it has none.
HRESULT MemberPartsOf(IUnknown* feature, std::vector<ComPtr<IUnknown>>& parts) {
    // The list is cleared first, so callers can reuse one vector from occurrence to occurrence
    // without mixing their parts.
    parts.clear();
    if (!feature || FAILED(pf::AppendMemberParts(feature, parts)) || parts.empty()) return E_FAIL;
    return S_OK;
}

// Both sides are reduced to their COM identity, because two interface pointers to one object may
// differ in value.
bool HoldsPart(const std::vector<ComPtr<IUnknown>>& parts, IUnknown* part) {
    IUnknown* wanted = ComIdentity(part);
    for (const auto& p : parts)
        if (ComIdentity(p.Get()) == wanted) return true;
    return false;
}

// The member parts of every parent the enumerator gives, in order.
HRESULT ParentMemberParts(IEnumUnknown* parents, std::vector<ComPtr<IUnknown>>& parts) {
    // Reset makes the result independent of how far the caller has already walked the enumerator;
    // afterwards it stands where the walk ended. An enumerator with no parents gives S_OK and an
    // empty list, but one parent without member parts fails the whole call.
    parts.clear();
    if (!parents || FAILED(parents->Reset())) return E_FAIL;
    for (;;) {
        IUnknown* parent = nullptr;
        ULONG fetched = 0;
        if (parents->Next(1, &parent, &fetched) != S_OK || fetched != 1 || !parent) break;
        ComPtr<IUnknown> held;
        // Next hands over a reference, and attaching it ensures its release on the error return
        // too.
        held.Attach(parent);
        std::vector<ComPtr<IUnknown>> own;
        if (FAILED(MemberPartsOf(parent, own))) return E_FAIL;
        parts.insert(parts.end(), own.begin(), own.end());
    }
    return S_OK;
}

// Hands the parts out as a new array (each with a reference; freed with
// JMFreeAllMParts).
HRESULT HandOutParts(const std::vector<ComPtr<IUnknown>>& parts, IUnknown*** out, unsigned* count) {
    // No parts is an error, so a successful call gives a non-null array with at least one entry.
    if (parts.empty()) return E_FAIL;
    auto* array = static_cast<IUnknown**>(std::calloc(parts.size(), sizeof(IUnknown*)));
    if (!array) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        array[i] = ComIdentity(parts[i].Get());
        array[i]->AddRef();
    }
    *out = array;
    *count = static_cast<unsigned>(parts.size());
    return S_OK;
}

// Per record of the pattern object's occurrence list: whether it stands
// for the parent (its transform the identity). E_FAIL without a list.
HRESULT ParentRecords(IUnknown* patternObject, std::vector<bool>& parent) {
    // Gives one flag per record, suppressed ones included, so that positions in the result match
    // positions in the list. The pattern object is asked for spatial records only if it has no
    // planar ones.
    parent.clear();
    ComPtr<IJPatternParameters> planar = ComQuery<IJPatternParameters>(patternObject);
    ComPtr<IJPatternTransforms> spatial =
        planar ? ComPtr<IJPatternTransforms>() : ComQuery<IJPatternTransforms>(patternObject);
    if (!planar && !spatial) return E_FAIL;
    OwnedOccurrences occurrences;
    const HRESULT hr = planar ? planar->GetPlanarOccurrences(&occurrences.list, 0)
                              : spatial->GetSpatialOccurrences(&occurrences.list, 0);
    if (FAILED(hr) || occurrences.list.count < 0 || (occurrences.list.count > 0 && !occurrences.list.records))
        return E_FAIL;
    for (int i = 0; i < occurrences.list.count; ++i) {
        if (planar)
            parent.push_back(PlanarOccurrenceIsParent(static_cast<const PlanarOccurrence*>(occurrences.list.records)[i]));
        else
            parent.push_back(McTransformIsIdentity(static_cast<const SpatialOccurrence*>(occurrences.list.records)[i].transform));
    }
    return S_OK;
}

}  // namespace

// Computes the position of a sketch's reference point relative to a foot point derived from its
// plane. JMGetUserDefinedPatternTransforms subtracts two such offsets to get the shift between
// occurrences. The output is written on success alone.
HRESULT GetUserDefinedOccurrenceOffset(IUnknown* profile, tagGVector* offset) {
    if (!profile || !offset) return E_INVALIDARG;
    ComPtr<IJPlane> plane = ComQuery<IJPlane>(profile);
    ComPtr<IJProfile> sketch = ComQuery<IJProfile>(profile);
    if (!plane || !sketch) return E_FAIL;
    HostPlaneRecord* record = nullptr;
    if (FAILED(plane->GetPlane(&record)) || !record) return E_FAIL;
    // The values are copied out so that the record can be freed at once, before the returns that
    // follow.
    const tagGVector origin{record->origin[0], record->origin[1], record->origin[2]};
    const tagGVector normal{record->normal[0], record->normal[1], record->normal[2]};
    std::free(record);
    int kind = -1;
    if (FAILED(sketch->GetReferenceKind(&kind))) return E_FAIL;
    tagGPosition q{};
    if (kind == kReferenceByPoint) {
        if (FAILED(sketch->GetReferencePoint(&q))) return E_FAIL;
    } else if (kind == kReferenceByFirstElement) {
        HostCurveRecord first{};
        int count = 0;
        // Room for one curve is enough, since just the start point of the first element is used. A
        // sketch without curves has no such point and fails.
        if (FAILED(sketch->GetCurves(1, &first, &count)) || count < 1) return E_FAIL;
        q = tagGPosition{first.start[0], first.start[1], first.start[2]};
    } else {
        return E_FAIL;
    }
    // The normal need not have unit length. Writing the test as a negated comparison also refuses
    // a length that is NaN, and a zero normal is stopped before the division.
    const double length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    if (!(length > 0.0) || !std::isfinite(length)) return E_FAIL;
    const tagGVector n{normal.x / length, normal.y / length, normal.z / length};
    // The foot of the world origin on the line through the plane's origin
    // along its normal.
    const double along = origin.x * n.x + origin.y * n.y + origin.z * n.z;
    // For a plane origin of (3, 4, 5) and a normal of (0, 0, 2), n is (0, 0, 1), along is 5 and
    // the foot is (3, 4, 0). A reference point of (4, 6, 5) then gives the offset (1, 2, 5).
    // Sliding the plane's origin along its normal leaves the foot unchanged.
    const tagGVector foot{origin.x - along * n.x, origin.y - along * n.y, origin.z - along * n.z};
    const tagGVector v{q.x - foot.x, q.y - foot.y, q.z - foot.z};
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return E_FAIL;
    *offset = v;
    return S_OK;
}

// Combines two sources: the layout gives the counts, spacings and directions, and the occurrence
// table tells which cells exist. A failure inside the loop leaves the elements already written in
// place.
extern "C" HRESULT JMGetRectangularPatternTransforms(IUnknown* pattern, int n, VARIANT* out) {
    SAFEARRAY* array = TransformArrayOf(out, n);
    if (!pattern || !array) return E_FAIL;
    OccurrenceGrid grid;
    pf::RectangularLayout layout;
    if (FAILED(ReadOccurrenceGrid(pattern, grid)) || FAILED(pf::ReadRectangularLayout(pattern, &layout))) return E_FAIL;
    const int rows = layout.count[0], columns = layout.count[1];
    // The count asked for must equal the layout's product, not merely fit into it.
    if (n != static_cast<long long>(rows) * columns || !layout.plane) return E_FAIL;
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < columns; ++k) {
            // Rows vary slowest. With 2 rows of 3 columns, row 1 and column 2 land at element 5,
            // and spacings of 10 and 20 give distances of 10 and 40. Element 0 is the original and
            // gets the identity without a look at the table; a cell outside the table counts as
            // absent and becomes VT_NULL.
            const LONG c = k + r * columns;
            HRESULT hr = S_OK;
            if (c == 0) {
                hr = PutIdentity(array, c);
            } else if (!grid.At(r, k)) {
                hr = PutTransform(array, c, nullptr);
            } else {
                GTransform t{};
                hr = JMCreateRectangularOccuranceTransform(layout.plane.Get(), layout.angle,
                                                           layout.hasPreTransform ? &layout.preTransform : nullptr,
                                                           r * layout.spacing[0], k * layout.spacing[1], &t);
                if (SUCCEEDED(hr)) hr = PutTransform(array, c, &t);
            }
            if (FAILED(hr)) return E_FAIL;
        }
    return S_OK;
}

// Works like the rectangular query, but rows advance by an angle along the circle and columns by a
// distance.
extern "C" HRESULT JMGetCircularPatternTransforms(IUnknown* pattern, int n, VARIANT* out) {
    SAFEARRAY* array = TransformArrayOf(out, n);
    if (!pattern || !array) return E_FAIL;
    OccurrenceGrid grid;
    pf::CircularLayout layout;
    if (FAILED(ReadOccurrenceGrid(pattern, grid)) || FAILED(pf::ReadCircularLayout(pattern, &layout))) return E_FAIL;
    const int rows = layout.count[0], columns = layout.count[1];
    double step = 0.0;
    // The row step is derived from the circle and the number of rows, so it is requested only once
    // the count has been accepted. With a step of 0.5, row 3 is turned by 1.5.
    if (n != static_cast<long long>(rows) * columns || FAILED(CircularPatternSpacing(layout.circle.Get(), rows, &step)))
        return E_FAIL;
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < columns; ++k) {
            const LONG c = k + r * columns;
            HRESULT hr = S_OK;
            if (c == 0) {
                hr = PutIdentity(array, c);
            } else if (!grid.At(r, k)) {
                hr = PutTransform(array, c, nullptr);
            } else {
                GTransform t{};
                hr = JMCreateCircularOccuranceTransform(layout.plane.Get(), layout.circle.Get(), r * step,
                                                        k * layout.spacing2, &t);
                if (SUCCEEDED(hr)) hr = PutTransform(array, c, &t);
            }
            if (FAILED(hr)) return E_FAIL;
        }
    return S_OK;
}

// Only the plane is needed from the inputs, but the mapping also hands over the first input and
// the parents, so these references must be dropped here.
extern "C" HRESULT JMGetMirrorPatternTransforms(IUnknown* pattern, int n, VARIANT* out) {
    SAFEARRAY* array = TransformArrayOf(out, n);
    if (!pattern || !array || n != kMirrorTransformCount) return E_FAIL;
    IUnknown* first = nullptr;
    IJPlane* rawPlane = nullptr;
    IUnknown** parents = nullptr;
    int count = 0, value = 0;
    if (FAILED(JMMirrorPatternMapParentsToInputs(pattern, &first, &rawPlane, &count, &parents, &value))) return E_FAIL;
    ComPtr<IUnknown> heldFirst;
    heldFirst.Attach(first);
    ComPtr<IJPlane> plane;
    plane.Attach(rawPlane);
    // The entries are released before the array is freed. Freeing is right for an empty list as
    // well, because free accepts null.
    for (int i = 0; i < count; ++i) parents[i]->Release();
    std::free(parents);
    OccurrenceGrid grid;
    if (!plane || FAILED(ReadOccurrenceGrid(pattern, grid))) return E_FAIL;
    if (FAILED(PutIdentity(array, 0))) return E_FAIL;
    // A missing mirrored occurrence is a valid state: element 1 becomes VT_NULL and the plane's
    // transform is not computed.
    if (!grid.At(kMirrorOccurrence)) return PutTransform(array, kMirrorOccurrence, nullptr);
    GTransform mirror{};
    if (FAILED(JMCreateMirrorOccuranceTransform(plane.Get(), &mirror))) return E_FAIL;
    return PutTransform(array, kMirrorOccurrence, &mirror);
}

// Works in two passes. The first collects the offsets and finds the reference cell, the second
// writes the transforms, so a profile that cannot be read leaves the output array untouched.
extern "C" HRESULT JMGetUserDefinedPatternTransforms(IUnknown* pattern, int n, VARIANT* out) {
    SAFEARRAY* array = TransformArrayOf(out, n);
    if (!pattern || !array) return E_FAIL;
    OccurrenceGrid grid;
    if (FAILED(ReadOccurrenceGrid(pattern, grid)) || n != grid.CellCount()) return E_FAIL;
    // Each present occurrence's offset, from its first related profile.
    std::vector<tagGVector> offsets(static_cast<std::size_t>(n), tagGVector{0, 0, 0});
    int reference = -1;
    for (int c = 0; c < n; ++c) {
        IUnknown* occurrence = grid.At(c);
        if (!occurrence) continue;
        std::vector<ComPtr<IUnknown>> profiles;
        pf::CollectRelatedObjects(occurrence, IJProfile::iid, kUserDefinedProfileRoom, profiles);
        if (profiles.empty() || FAILED(GetUserDefinedOccurrenceOffset(profiles[0].Get(), &offsets[c]))) return E_FAIL;
        // The first present cell becomes the reference, which need not be cell 0. In the second
        // pass a present cell implies that a reference was found, so the index is not negative
        // there.
        if (reference < 0) reference = c;
    }
    for (int c = 0; c < n; ++c) {
        HRESULT hr = S_OK;
        if (!grid.At(c)) {
            hr = PutTransform(array, c, nullptr);
        } else {
            const tagGVector& v = offsets[static_cast<std::size_t>(c)];
            const tagGVector& base = offsets[static_cast<std::size_t>(reference)];
            // The transforms are pure translations. If cell 0 is absent and cells 1 and 2 have
            // offsets (5, 0, 0) and (8, 2, 0), the elements are VT_NULL, a zero translation and a
            // translation of (3, 2, 0).
            GTransform t = McMakeIdentityTransform();
            t.translation = tagGVector{v.x - base.x, v.y - base.y, v.z - base.z};
            hr = PutTransform(array, c, &t);
        }
        if (FAILED(hr)) return E_FAIL;
    }
    return S_OK;
}

// ---- occurrences and member parts ---------------------------------------------------------------

extern "C" HRESULT JMGetMirrorAndUSDPatternOccurrenceIndex(IUnknown* pattern, IUnknown* part, IEnumUnknown* parents,
                                                          int* index) {
    // Returns S_FALSE, with index unwritten, when the part belongs to no occurrence. Callers that
    // test with SUCCEEDED alone would miss that case.
    if (!pattern || !part || !index) return E_INVALIDARG;
    std::vector<ComPtr<IUnknown>> parts;
    if (parents) {
        if (FAILED(ParentMemberParts(parents, parts))) return E_FAIL;
        if (HoldsPart(parts, part)) {
            *index = 0;
            return S_OK;
        }
    }
    OccurrenceGrid grid;
    if (FAILED(ReadOccurrenceGrid(pattern, grid))) return E_FAIL;
    // With parents given, cell 0 stands for them and has already been searched, so the walk starts
    // at 1. Without them cell 0 is examined like the others.
    for (int c = parents ? 1 : 0; c < grid.CellCount(); ++c) {
        IUnknown* occurrence = grid.At(c);
        if (!occurrence) continue;
        if (FAILED(MemberPartsOf(occurrence, parts))) return E_FAIL;
        if (HoldsPart(parts, part)) {
            *index = c;
            return S_OK;
        }
    }
    return S_FALSE;
}

extern "C" HRESULT JMGetRectAndCircularPatternOccurrenceIndex(IUnknown* pattern, IUnknown* part,
                                                             IEnumUnknown* parents, IUnknown* patternObject,
                                                             int* index) {
    // Unlike the mirror query, this one requires the parents and the pattern object, since the
    // parent's cell may lie anywhere in the table.
    if (!pattern || !part || !parents || !patternObject || !index) return E_INVALIDARG;
    std::vector<bool> parentRecord;
    std::vector<ComPtr<IUnknown>> parts;
    OccurrenceGrid grid;
    if (FAILED(ParentRecords(patternObject, parentRecord)) || FAILED(ParentMemberParts(parents, parts)) ||
        FAILED(ReadOccurrenceGrid(pattern, grid)))
        return E_FAIL;
    const bool ofParent = HoldsPart(parts, part);
    const bool parentFirst = grid.kind == kOccurrenceTableParentFirst;
    for (int c = 0; c < grid.CellCount(); ++c) {
        // Unless the table puts the parent first, record and cell share one index, so a cell
        // beyond the list is an error. It is raised when the walk gets there: with 3 records and 4
        // cells, a part in cell 1 is still found, while a part found nowhere gives E_FAIL instead
        // of S_FALSE.
        if (!parentFirst && c >= static_cast<int>(parentRecord.size())) return E_FAIL;
        if (ofParent) {
            // A part of the parent is located by position alone, and the occurrences' own parts
            // are not searched. If no record stands for the parent, the walk ends in S_FALSE.
            if (parentFirst ? c == 0 : static_cast<bool>(parentRecord[static_cast<std::size_t>(c)])) {
                *index = c;
                return S_OK;
            }
            continue;
        }
        IUnknown* occurrence = grid.At(c);
        if (!occurrence) continue;
        if (FAILED(MemberPartsOf(occurrence, parts))) return E_FAIL;
        if (HoldsPart(parts, part)) {
            *index = c;
            return S_OK;
        }
    }
    return S_FALSE;
}

extern "C" HRESULT JMGetMirrorAndUSDPatternOccurrence(IUnknown* pattern, IEnumUnknown* parents, int index,
                                                     IUnknown*** parts, unsigned* count) {
    if (!pattern || !parts || !count) return E_INVALIDARG;
    *parts = nullptr;
    *count = 0;
    std::vector<ComPtr<IUnknown>> found;
    // This is the reverse of the index query: 0 means the parents when they are given, and
    // otherwise the table's cell 0.
    if (index == 0 && parents) {
        if (FAILED(ParentMemberParts(parents, found))) return E_FAIL;
        return HandOutParts(found, parts, count);
    }
    OccurrenceGrid grid;
    if (FAILED(ReadOccurrenceGrid(pattern, grid))) return E_FAIL;
    // An index outside the table gives null from At, so it fails in the same way as an absent
    // occurrence.
    IUnknown* occurrence = grid.At(index);
    if (!occurrence || FAILED(MemberPartsOf(occurrence, found))) return E_FAIL;
    return HandOutParts(found, parts, count);
}

extern "C" HRESULT JMGetRectAndCircularPatternOccurrence(IUnknown* pattern, IEnumUnknown* parents,
                                                        IUnknown* patternObject, int index, IUnknown*** parts,
                                                        unsigned* count) {
    if (!pattern || !parents || !patternObject || !parts || !count) return E_INVALIDARG;
    *parts = nullptr;
    *count = 0;
    std::vector<bool> parentRecord;
    OccurrenceGrid grid;
    if (FAILED(ParentRecords(patternObject, parentRecord)) || FAILED(ReadOccurrenceGrid(pattern, grid)))
        return E_FAIL;
    // The range is that of the record list, whichever table kind applies, and it protects the
    // lookup below. An index out of range gives E_INVALIDARG, while a valid index with an absent
    // occurrence gives E_FAIL.
    if (index < 0 || index >= static_cast<int>(parentRecord.size())) return E_INVALIDARG;
    // This must follow the same rule as JMGetRectAndCircularPatternOccurrenceIndex, or an index
    // returned there would lead to other parts here.
    const bool ofParent = grid.kind == kOccurrenceTableParentFirst ? index == 0
                                                                    : static_cast<bool>(parentRecord[static_cast<std::size_t>(index)]);
    std::vector<ComPtr<IUnknown>> found;
    if (ofParent) {
        if (FAILED(ParentMemberParts(parents, found))) return E_FAIL;
    } else {
        IUnknown* occurrence = grid.At(index);
        if (!occurrence || FAILED(MemberPartsOf(occurrence, found))) return E_FAIL;
    }
    return HandOutParts(found, parts, count);
}
