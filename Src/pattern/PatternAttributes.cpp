// Pattern attributes: writing what a pattern's occurrences made and how the
// pattern was laid out onto the bodies, reading it back, and moving the
// stored occurrence matrices.
#include "pattern/PatternAttributes.h"

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "frame/PlatformCopyPattern.h"
#include "frame/PlatformPattern.h"
#include "pattern/OccurrenceTransforms.h"
#include "pattern/PatternMatrixCode.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace {

// The host's feature types whose parents get no occurrence-0 record.
constexpr int kFeatureTypeNoParentsA = 120;
// Compared with the type of the outermost pattern feature, not with that of the occurrence being
// recorded.
constexpr int kFeatureTypeNoParentsB = 121;
// Owning features are followed this deep at most (a host that relates a
// feature to itself must not loop).
constexpr int kOwnerChainLimit = 64;
// A matrix is stored row by row, element (i, j) at 4 * i + j.
constexpr int kPatternRowVectorSize = 16;
// Version, pattern id, occurrence index, in that order.
constexpr int kOccurrenceHeaderInts = 3;
// Version and pattern id, then the kDataRecordInts values handed to readers: 2 + 7 = 9. The three
// numbers must change together, since the reader copies seven ints starting at index 2.
constexpr int kDataHeaderInts = 9;
constexpr int kDataRecordInts = 7;
// The reader accepts the spacing field when it holds exactly this many values; otherwise it
// reports no spacings.
constexpr int kSpacingCount = 2;
constexpr int kLayoutRectangular = 1;
constexpr int kLayoutCircular = 2;

// Copies the bits instead of converting the value, so a code with its top bit set survives the
// signed attribute field: 0x80000000 is stored as -2147483648, and CodeFromStoredInt gives
// 0x80000000 back.
std::int32_t CodeAsStoredInt(std::uint32_t code) {
    std::int32_t v = 0;
    std::memcpy(&v, &code, sizeof v);
    return v;
}

std::uint32_t CodeFromStoredInt(int v) {
    std::uint32_t code = 0;
    std::memcpy(&code, &v, sizeof code);
    return code;
}

// Accepts GM_ERR_OK too and turns it into S_OK without a report, so a method can end with it
// whether or not its last kernel call succeeded.
HRESULT KernelFailure(const char* where, int err) {
    if (err != GM_ERR_OK) TB_KERNEL_REPORT(err, "kernel call failed", where);
    return err == GM_ERR_OK ? S_OK : E_FAIL;
}

// The body an entity belongs to: a body itself, a group's body, a piece of
// topology's owning body; 0 for none.
int PatternOwningBody(int entity) {
    // Callers get 0 both for an entity whose class or group owner cannot be read and for one
    // without a body; they cannot tell the two apart.
    int cls = 0;
    if (pf::AskClass(entity, &cls) != GM_ERR_OK) return 0;
    if (cls == GM_CLASS_body) return entity;
    if (cls == GM_CLASS_group) {
        int body = 0;
        return pf::GroupAskOwner(entity, &body) == GM_ERR_OK ? body : 0;
    }
    return pf::GetOwningBody(entity);
}

// The matrix of one occurrence as 16 stored values.
struct RowMatrix {
    // Points are row vectors, so a translation sits in the bottom row, m[12] to m[14].
    double m[kPatternRowVectorSize];
};

// M then T in the row-vector form: p' = p M T.
RowMatrix ComposeRowMatrices(const RowMatrix& first, const RowMatrix& second) {
    // The order matters. With M a translation by (1, 0, 0) and T a quarter turn taking X to Y, M T
    // has the bottom row (0, 1, 0, 1): the occurrence's offset is turned along with it. T M would
    // leave the offset at (1, 0, 0).
    RowMatrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += first.m[4 * i + k] * second.m[4 * k + j];
            r.m[4 * i + j] = sum;
        }
    return r;
}

// The stored codes and free values of one data attribute, decoded.
struct StoredMatrices {
    // Parallel to matrices: entry i of both belongs to occurrence i. The code is kept beside the
    // decoded matrix so that a move can recognise an occurrence that has no matrix.
    std::vector<std::uint32_t> codes;
    std::vector<RowMatrix> matrices;
};

// The free values of the whole list lie in one array without separators. They can be assigned to
// matrices only by decoding the codes in order from the first, so one occurrence cannot be decoded
// on its own.
HRESULT DecodeStoredMatrices(const std::vector<int>& codes, const std::vector<double>& values,
                             StoredMatrices* out) {
    out->codes.clear();
    out->matrices.clear();
    // Shared by the whole loop: a decode starts where the previous one stopped. If the first code
    // uses three values and the second two, the second reads from index 3 and the third from index
    // 5.
    int position = 0;
    for (int stored : codes) {
        RowMatrix m{};
        const std::uint32_t code = CodeFromStoredInt(stored);
        const HRESULT hr = DecodePatternMatrix(code, values.empty() ? nullptr : values.data(),
                                               static_cast<int>(values.size()), &position, m.m);
        // The occurrences decoded before the failure stay in out; QXGetPatternDataFromAttribute
        // still passes them on along with the error.
        if (FAILED(hr)) return hr;
        out->codes.push_back(code);
        out->matrices.push_back(m);
    }
    return S_OK;
}

// Field 0 of an attribute, checked for the format version.
HRESULT ReadHeader(int attribute, std::vector<int>* header, const char* where) {
    const int err = pf::AttribAskInts(attribute, kPatternFieldHeader, *header);
    if (err != GM_ERR_OK) return KernelFailure(where, err);
    // An empty header gets through with S_OK, so a caller has to test for emptiness or length
    // before it indexes the header.
    if (!header->empty() && (*header)[0] != kPatternAttributeVersion) return E_UNEXPECTED;
    return S_OK;
}

// Moves the matrices of one data attribute: occurrence i by moves(i)
// (0: unchanged). Occurrences stored without a matrix (code 0) stay so.
template <class MoveOf>
HRESULT MoveStoredMatrices(int attribute, const MoveOf& moveOf, const char* where) {
    // Decodes the full list, moves the chosen matrices in memory and encodes the list again.
    // Nothing is written until the decode has succeeded, so a malformed attribute is left as it
    // was.
    std::vector<int> header, codes;
    std::vector<double> values;
    HRESULT hr = ReadHeader(attribute, &header, where);
    if (FAILED(hr)) return hr;
    // Also catches the empty header that ReadHeader lets through.
    if (header.size() < kDataHeaderInts) return E_UNEXPECTED;
    int err = pf::AttribAskInts(attribute, kPatternFieldCodes, codes);
    if (err == GM_ERR_OK) err = pf::AttribAskDoubles(attribute, kPatternFieldFreeValues, values);
    if (err != GM_ERR_OK) return KernelFailure(where, err);
    // A pattern stored with no occurrences has nothing to move, and its attribute is not
    // rewritten.
    if (codes.empty()) return S_OK;
    StoredMatrices stored;
    if (FAILED(hr = DecodeStoredMatrices(codes, values, &stored))) return hr;
    std::vector<int> newCodes;
    std::vector<double> newValues;
    for (std::size_t i = 0; i < stored.matrices.size(); ++i) {
        RowMatrix m = stored.matrices[i];
        // moveOf is not asked about an occurrence without a matrix: composing a move with it would
        // turn the marker for no matrix into something that looks like a placement.
        const RowMatrix* move = stored.codes[i] == kPatternElementZero ? nullptr : moveOf(static_cast<int>(i));
        // The stored matrix comes first and the move second, so the move acts on the already
        // placed occurrence, in the coordinates of the part.
        if (move) m = ComposeRowMatrices(m, *move);
        // Unmoved matrices are encoded again as well, because newValues is built from the start
        // and a moved matrix may need a different number of free values than before, which shifts
        // the values of those after it.
        newCodes.push_back(CodeAsStoredInt(EncodePatternMatrix(m.m, newValues)));
    }
    // Codes and free values describe each other, so both fields are replaced; new codes read
    // against old values would decode to wrong matrices.
    err = pf::AttribSetInts(attribute, kPatternFieldCodes, newCodes);
    if (err == GM_ERR_OK) err = pf::AttribSetDoubles(attribute, kPatternFieldFreeValues, newValues);
    return KernelFailure(where, err);
}

// A transform of 0 counts as unreadable here. Callers that take 0 to mean no move must skip it
// before calling.
bool KernelMatrixOf(int kernelTransform, RowMatrix* out) {
    return kernelTransform != 0 && PatternMatrixFromKernelTransform(kernelTransform, out->m) == 1;
}

// What the data writer reads from the pattern once and keeps across bodies.
struct PatternDataBuffers {
    // Set while header, spacings, codes and values hold the pattern's data, so further bodies in
    // the same call reuse them.
    bool computed = false;
    // Set once this call has created a data attribute on some body, and not reset for later
    // bodies. The parents' records depend on it.
    bool created = false;
    PatternDataHeader header{};
    double spacings[kSpacingCount] = {0.0, 0.0};
    // One code per occurrence, in occurrence order; values holds their free values end to end.
    std::vector<int> codes;
    std::vector<double> values;
};

// Fills the buffers from the host's pattern feature without touching a body. The counts and
// spacings come from JMGetPatternParameters for the rectangular and circular kinds, and the
// matrices from the feature itself.
HRESULT ReadPatternData(IUnknown* pattern, IJPatternFeature* feature, int patternId, PatternDataBuffers* b) {
    PatternDataHeader& h = b->header;
    h.version = kPatternAttributeVersion;
    h.patternId = patternId;
    int count = 0, second = 0;
    if (FAILED(feature->GetPatternKind(&h.kind)) || FAILED(feature->GetParentCount(&h.parentCount)) ||
        FAILED(feature->GetOccurrenceCount(&count, &second)) || count < 0)
        return E_FAIL;
    h.occurrenceCount = count;
    h.occurrenceSecond = second;
    VARIANT matrices;
    VariantInit(&matrices);
    HRESULT hr = feature->GetOccurrenceMatrices(&matrices);
    // Placed before the first return after the matrices are fetched, so the array is released on
    // the failure paths below as well as on success.
    struct ClearOnExit {
        VARIANT* v;
        ~ClearOnExit() { VariantClear(v); }
    } clear{&matrices};
    if (FAILED(hr)) return hr;
    // The outer array must hold VARIANTs; the loop below expects an inner array with the matrix
    // values in each of them.
    if (!(matrices.vt & VT_ARRAY) || (matrices.vt & ~VT_ARRAY) != VT_VARIANT || !matrices.parray) return E_FAIL;
    if (FAILED(feature->GetPatternOption(&h.option))) return E_FAIL;
    switch (h.kind) {
    case kPatternKindMirror:
    case kPatternKindUserDefined:
    case kPatternKindUserDefinedAlt:
        // These kinds have no row or column layout to ask for, so zero counts and spacings are
        // stored.
        h.count1 = h.count2 = 0;
        b->spacings[0] = b->spacings[1] = 0.0;
        break;
    case kPatternKindRectangular:
    case kPatternKindCircular:
    case kPatternKindRectangularAlt:
        hr = JMGetPatternParameters(pattern, &h.count1, &h.count2, &b->spacings[0], &b->spacings[1]);
        if (FAILED(hr)) return hr;
        break;
    default:
        return E_FAIL;
    }
    // The starting bounds describe an empty array: if the upper bound cannot be read, hi stays -1
    // and no matrix is taken.
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(matrices.parray, 1, &lo);
    SafeArrayGetUBound(matrices.parray, 1, &hi);
    // Sized by the occurrence count, not by the array, with each slot first marked as having no
    // matrix. With count 5 and array bounds 1 to 3, elements 1, 2 and 3 fill slots 0, 1 and 2, and
    // slots 3 and 4 keep the mark.
    b->codes.assign(static_cast<std::size_t>(count), CodeAsStoredInt(kPatternElementZero));
    b->values.clear();
    for (int i = 0; i < count && lo + i <= hi; ++i) {
        VARIANT element;
        VariantInit(&element);
        // The array need not start at 0, so the element index is offset by the lower bound while
        // the slot index stays the occurrence number.
        const LONG at = lo + i;
        if (SUCCEEDED(SafeArrayGetElement(matrices.parray, &at, &element)) && (element.vt & VT_ARRAY)) {
            double m[kPatternRowVectorSize];
            // An element that cannot be read as a matrix is no error: its slot keeps the mark and
            // no free values are appended, so the later occurrences keep their numbers and their
            // values.
            if (SUCCEEDED(pf::PatternMatrixValues(&element, m)))
                b->codes[static_cast<std::size_t>(i)] = CodeAsStoredInt(EncodePatternMatrix(m, b->values));
        }
        VariantClear(&element);
    }
    return S_OK;
}

// Writes the data attribute of the pattern on the body unless it has one.
HRESULT QXApplyPatternAttributeOnBody(int body, IUnknown* pattern, IJPatternFeature* feature, int patternId,
                                      PatternDataBuffers* b) {
    // Looks first for a data attribute with this pattern id, which makes a repeated call on the
    // same body harmless. The pattern is read when the first body without one turns up.
    static const char* const where = "QXApplyPatternAttributeOnBody";
    const int attdef = pf::PatternDataAttdef();
    std::vector<int> existing;
    int err = pf::EntityAskAttribs(body, attdef, existing);
    if (err != GM_ERR_OK) return KernelFailure(where, err);
    for (int a : existing) {
        // An attribute whose header cannot be read counts as belonging to another pattern and does
        // not stop the search.
        std::vector<int> header;
        if (pf::AttribAskInts(a, kPatternFieldHeader, header) == GM_ERR_OK && header.size() >= 2 &&
            header.size() <= kDataHeaderInts && header[1] == patternId)
            return S_OK;
    }
    if (!b->computed) {
        // Reading goes through the host and gives the same result for each body of the call, so it
        // is done once; the flag is taken back if the read fails.
        b->computed = true;
        const HRESULT hr = ReadPatternData(pattern, feature, patternId, b);
        if (FAILED(hr)) {
            b->computed = false;
            return hr;
        }
    }
    int attribute = 0;
    err = pf::AttribCreateEmpty(body, attdef, &attribute);
    if (err != GM_ERR_OK) return KernelFailure(where, err);
    b->created = true;
    // The header struct is copied as raw ints. It must therefore consist of ints in the stored
    // order and be no larger than kDataHeaderInts of them.
    std::vector<int> header(kDataHeaderInts);
    std::memcpy(header.data(), &b->header, sizeof b->header);
    err = pf::AttribSetInts(attribute, kPatternFieldHeader, header);
    if (err == GM_ERR_OK)
        err = pf::AttribSetDoubles(attribute, kPatternFieldSpacings, {b->spacings[0], b->spacings[1]});
    if (err == GM_ERR_OK) err = pf::AttribSetInts(attribute, kPatternFieldCodes, b->codes);
    // The creator field is not written here. Until QXAddCreatorIdToPatternAttributes appends to
    // it, the key of the attribute is the pattern id alone.
    if (err == GM_ERR_OK) err = pf::AttribSetDoubles(attribute, kPatternFieldFreeValues, b->values);
    return KernelFailure(where, err);
}

// The creator ids of every attribute of one definition on the part, each
// with the id appended.
HRESULT AppendCreatorId(int part, int attdef, int creatorId, const char* where) {
    // Appending changes the key that ReadPatternKey builds, so records read earlier from these
    // attributes no longer match them. An id already present is appended again, not filtered out.
    std::vector<int> attribs;
    int err = pf::PartAskAllAttribs(part, attdef, attribs);
    if (err != GM_ERR_OK) return KernelFailure(where, err);
    for (int a : attribs) {
        std::vector<int> header, creators;
        HRESULT hr = ReadHeader(a, &header, where);
        if (FAILED(hr)) return hr;
        if (header.empty()) return E_UNEXPECTED;
        err = pf::AttribAskInts(a, kPatternFieldCreators, creators);
        if (err == GM_ERR_OK) {
            creators.push_back(creatorId);
            err = pf::AttribSetInts(a, kPatternFieldCreators, creators);
        }
        if (err != GM_ERR_OK) return KernelFailure(where, err);
    }
    return S_OK;
}

// The key of an attribute: field 0 [1], then field 1.
HRESULT ReadPatternKey(int attribute, std::vector<int>* header, std::vector<int>* key, int minimumInts,
                       const char* where) {
    // Joins the pattern id and the creator ids in stored order: pattern id 12 with creators 40 and
    // 41 gives the key {12, 40, 41}. Occurrence and data attributes use the same form, which is
    // how an occurrence finds its pattern's data.
    key->clear();
    HRESULT hr = ReadHeader(attribute, header, where);
    if (FAILED(hr)) return hr;
    std::vector<int> creators;
    const int err = pf::AttribAskInts(attribute, kPatternFieldCreators, creators);
    if (err != GM_ERR_OK) return KernelFailure(where, err);
    // An attribute without a header yields an empty key and S_OK; the caller decides whether that
    // is an error.
    if (header->empty()) return S_OK;
    // The minimum protects the callers' fixed indexes: 3 ints for the occurrence index at [2], 9
    // for the seven values that start at [2].
    if (static_cast<int>(header->size()) < minimumInts) return E_UNEXPECTED;
    key->push_back((*header)[1]);
    key->insert(key->end(), creators.begin(), creators.end());
    return S_OK;
}

// The entities of the group owning an occurrence attribute.
HRESULT AddGroupEntitiesOf(int attribute, TAG_LIST* out, const char* where) {
    int owner = 0, cls = 0;
    int err = pf::AttribAskOwner(attribute, &owner);
    if (err == GM_ERR_OK) err = pf::AskClass(owner, &cls);
    if (err != GM_ERR_OK) return KernelFailure(where, err);
    // An attribute that is not on a group contributes no entities, and that is not an error.
    if (cls != GM_CLASS_group) return S_OK;
    std::vector<int> members;
    err = pf::GroupAskEntities(owner, members);
    if (err != GM_ERR_OK) return KernelFailure(where, err);
    for (int m : members) out->Add(m);
    return S_OK;
}

}  // namespace

bool operator==(const PatternOccurrenceRecord& a, const PatternOccurrenceRecord& b) {
    // Index and key decide equality, the same two fields that operator< orders by, so the two
    // operators agree on which records are the same.
    return a.index == b.index && a.key == b.key;
}

// Orders by key length, then key, then index: {9} comes before {3, 7}, and {3, 7} before {3, 8}.
// Records with equal keys end up side by side, which QXUpdateAllPatternOccurrences needs for its
// grouping.
bool operator<(const PatternOccurrenceRecord& a, const PatternOccurrenceRecord& b) {
    if (a.key.size() != b.key.size()) return a.key.size() < b.key.size();
    if (a.key != b.key) return a.key < b.key;
    return a.index < b.index;
}

extern "C" HRESULT QXCreatePatternAttributesForFeatures() { return E_NOTIMPL; }

// Climbs from the object to the feature that contains it until one has no container, and asks that
// last one for the interface. An object without a container is asked itself. On success the caller
// owns the returned reference.
extern "C" HRESULT QXGetOutermostInterface(IUnknown* object, REFIID iid, void** out) {
    if (!out) return E_FAIL;
    *out = nullptr;
    if (!object) return E_POINTER;
    ComPtr<IUnknown> current(object);
    // The first pass looks at the object itself, so up to 63 owners above it can be climbed; a
    // longer chain or a loop ends in E_FAIL.
    for (int depth = 0; depth < kOwnerChainLimit; ++depth) {
        IUnknown* owner = nullptr;
        const HRESULT hr = pf::AskContainerFeature(current.Get(), &owner);
        ComPtr<IUnknown> held;
        // Takes over the reference the call returned, so it is released on each way out of the
        // loop body.
        held.Attach(owner);
        // A failed lookup ends the climb just as a missing container does.
        if (hr != S_OK || !held) {
            const HRESULT q = current->QueryInterface(iid, out);
            if (FAILED(q)) TB_REPORT(q, "the object does not answer the interface", "QXGetOutermostInterface");
            return q;
        }
        current = held;
    }
    return E_FAIL;
}

HRESULT QXApplyPatternOccurrenceAttributeCreatedEntities(int body, const std::vector<int>& named, int patternId,
                                                         int occurrenceIndex) {
    // Keeps one group per pattern id and occurrence index on a body, with the occurrence attribute
    // on the group. The first call creates both, and later calls with the same pair add their
    // entities to the group.
    static const char* const where = "QXApplyPatternOccurrenceAttributeCreatedEntities";
    // A group holds faces, edges and vertices: the body's own name stays out.
    std::vector<int> entities;
    for (int e : named) {
        int cls = 0;
        // A name that no longer leads to a readable entity is passed over, so the rest can still
        // be recorded.
        if (pf::AskClass(e, &cls) != GM_ERR_OK) continue;
        if (cls == GM_CLASS_face || cls == GM_CLASS_edge || cls == GM_CLASS_vertex) entities.push_back(e);
    }
    const int attdef = pf::PatternOccurrenceAttdef();
    std::vector<int> attribs, matches;
    int err = pf::PartAskAllAttribs(body, attdef, attribs);
    if (err != GM_ERR_OK) return KernelFailure(where, err);
    for (int a : attribs) {
        std::vector<int> header;
        if (pf::AttribAskInts(a, kPatternFieldHeader, header) != GM_ERR_OK) continue;
        // The creator ids are not compared, so a group is found again even after ids have been
        // appended to its attribute.
        if (header.size() == kOccurrenceHeaderInts && header[1] == patternId && header[2] == occurrenceIndex)
            matches.push_back(a);
    }
    // Nothing made on this body: nothing to record (a group needs members).
    if (entities.empty()) return S_OK;
    if (matches.empty()) {
        int group = 0, attribute = 0;
        err = pf::GroupCreate(entities, &group);
        if (err == GM_ERR_OK) err = pf::AttribCreateEmpty(group, attdef, &attribute);
        if (err == GM_ERR_OK) {
            const PatternOccurrenceHeader h{kPatternAttributeVersion, patternId, occurrenceIndex};
            err = pf::AttribSetInts(attribute, kPatternFieldHeader, {h.version, h.patternId, h.occurrenceIndex});
        }
        // A group whose attribute could not be created or filled would mean nothing to the
        // readers, so it is removed again.
        if (err != GM_ERR_OK && group) pf::Delete(group);
        return KernelFailure(where, err);
    }
    // With several matching groups there is no single one to extend, so the entities are not added
    // to either.
    if (matches.size() > 1) return S_OK;
    int owner = 0, cls = 0;
    err = pf::AttribAskOwner(matches[0], &owner);
    if (err == GM_ERR_OK) err = pf::AskClass(owner, &cls);
    if (err == GM_ERR_OK && cls == GM_CLASS_group) err = pf::GroupAddEntities(owner, entities);
    return KernelFailure(where, err);
}

extern "C" HRESULT QXCreatePatternAttributesForFeature(IUnknown* feature, int bodyCount, const int* bodies) {
    if (!pf::EntryCheck("QXCreatePatternAttributesForFeature").Entities(bodies, bodyCount)) return pf::kForeignInput;
    static const char* const where = "QXCreatePatternAttributesForFeature";
    if (!feature || bodyCount < 0 || (bodyCount > 0 && !bodies)) return E_INVALIDARG;
    // Without both attribute definitions nothing can be recorded, and the feature itself must not
    // fail because of that.
    if (!pf::PatternOccurrenceAttdef() || !pf::PatternDataAttdef()) return S_OK;

    ComPtr<IUnknown> pattern;
    IUnknown* ownerRaw = nullptr;
    pf::AskContainerFeature(feature, &ownerRaw);
    ComPtr<IUnknown> owner;
    owner.Attach(ownerRaw);
    int type = 0;
    // A feature inside another one is an occurrence, and its pattern is the outermost container. A
    // feature without a container is taken as the pattern itself.
    if (owner) {
        IJFeature* outer = nullptr;
        if (FAILED(QXGetOutermostInterface(owner.Get(), IJFeature::iid, reinterpret_cast<void**>(&outer))) || !outer) {
            pf::GetFeatureType(owner.Get(), &type);
            return S_OK;
        }
        pattern.Attach(outer);
    } else {
        pattern = ComPtr<IUnknown>(feature);
    }
    pf::GetFeatureType(pattern.Get(), &type);
    ComPtr<IJPatternFeature> patternFeature = ComQuery<IJPatternFeature>(pattern.Get());
    // Features that are not patterns come through here too; they succeed without a record.
    if (!patternFeature) return S_OK;
    int patternId = 0, kind = 0, parentCount = 0, occurrenceIndex = 0, occurrenceFeatureId = 0;
    HRESULT hr = pf::GetFeatureId(pattern.Get(), &patternId);
    if (SUCCEEDED(hr)) hr = patternFeature->GetPatternKind(&kind);
    if (SUCCEEDED(hr)) hr = patternFeature->GetParentCount(&parentCount);
    if (SUCCEEDED(hr)) hr = patternFeature->GetOccurrenceIndex(feature, &occurrenceIndex);
    // The two ids differ in use: patternId labels the records, while occurrenceFeatureId finds the
    // entities this occurrence made on the body.
    if (SUCCEEDED(hr)) hr = pf::GetFeatureId(feature, &occurrenceFeatureId);
    if (FAILED(hr)) {
        TB_REPORT(hr, "pattern attribute step failed", where);
        return hr;
    }

    // Lives across the body loop, so the pattern is read at most once successfully however many
    // bodies follow.
    PatternDataBuffers buffers;
    bool parentsCollected = false;
    std::vector<ComPtr<IUnknown>> memberParts;
    for (int k = 0; k < bodyCount; ++k) {
        const int body = bodies[k];
        std::vector<int> entities;
        hr = pf::AskEntitiesOfFeature(body, occurrenceFeatureId, entities);
        // The occurrence is recorded before the pattern data, and also on bodies that already have
        // the data attribute.
        if (SUCCEEDED(hr)) hr = QXApplyPatternOccurrenceAttributeCreatedEntities(body, entities, patternId,
                                                                                 occurrenceIndex);
        if (SUCCEEDED(hr)) hr = QXApplyPatternAttributeOnBody(body, pattern.Get(), patternFeature.Get(), patternId,
                                                              &buffers);
        if (FAILED(hr)) break;
        // Parents are recorded when this call has created a data attribute, that is, when the
        // pattern was new to a body, and not again for each later occurrence. User-defined kinds
        // and the two excluded feature types are left out.
        const bool parentsWanted = buffers.created && kind != kPatternKindUserDefined &&
                                   kind != kPatternKindUserDefinedAlt && type != kFeatureTypeNoParentsA &&
                                   type != kFeatureTypeNoParentsB && !parentsCollected && parentCount > 0;
        if (!parentsWanted) continue;
        SAFEARRAY* array = nullptr;
        // Parents that cannot be listed are skipped without failing the call; parentsCollected
        // stays false, so the next body tries again.
        if (patternFeature->GetParents(&array) != S_OK || !array) {
            if (array) SafeArrayDestroy(array);
            continue;
        }
        std::vector<ComPtr<IUnknown>> parents;
        hr = pf::SafeArrayObjects(array, parents);
        SafeArrayDestroy(array);
        if (FAILED(hr)) break;
        // The list may be longer than the pattern's own parent count; the surplus entries at its
        // end are dropped.
        if (static_cast<int>(parents.size()) > parentCount) parents.resize(static_cast<std::size_t>(parentCount));
        parentsCollected = true;
        for (const ComPtr<IUnknown>& parent : parents) {
            hr = pf::AppendMemberParts(parent.Get(), memberParts);
            if (FAILED(hr)) break;
        }
        // The parents share occurrence index 0. The first member with entities on the body creates
        // the group, and the following members are added to it by the same call.
        for (std::size_t m = 0; SUCCEEDED(hr) && m < memberParts.size(); ++m) {
            int memberId = 0;
            std::vector<int> memberEntities;
            hr = pf::GetFeatureId(memberParts[m].Get(), &memberId);
            if (SUCCEEDED(hr)) hr = pf::AskEntitiesOfFeature(body, memberId, memberEntities);
            if (SUCCEEDED(hr))
                hr = QXApplyPatternOccurrenceAttributeCreatedEntities(body, memberEntities, patternId, 0);
        }
        if (FAILED(hr)) break;
    }
    if (FAILED(hr)) TB_REPORT(hr, "pattern attribute step failed", where);
    return hr;
}

extern "C" HRESULT QXAddCreatorIdToPatternAttributes(int part, int creatorId) {
    if (!pf::EntryCheck("QXAddCreatorIdToPatternAttributes").Entities({part})) return pf::kForeignInput;
    static const char* const where = "QXAddCreatorIdToPatternAttributes";
    // Both kinds of attribute need the new id. If one kind lacked it, the key read from an
    // occurrence would no longer equal the key of its pattern's data.
    HRESULT hr = AppendCreatorId(part, pf::PatternOccurrenceAttdef(), creatorId, where);
    if (SUCCEEDED(hr)) hr = AppendCreatorId(part, pf::PatternDataAttdef(), creatorId, where);
    if (FAILED(hr)) TB_REPORT(hr, "pattern attribute step failed", where);
    return hr;
}

extern "C" HRESULT QXCleanPatternAttributesFromBody(int part) {
    if (!pf::EntryCheck("QXCleanPatternAttributesFromBody").Entities({part})) return pf::kForeignInput;
    static const char* const where = "QXCleanPatternAttributesFromBody";
    int err = pf::PartDeleteAttribs(part, pf::PatternDataAttdef());
    if (err == GM_ERR_OK) err = pf::PartDeleteAttribs(part, pf::PatternOccurrenceAttdef());
    return KernelFailure(where, err);
}

// ---- readers ----

extern "C" HRESULT QXGetPatternOccurrenceFromAttribute(int attribute, PatternOccurrenceRecord* out) {
    // The record is reset first, so after a failure or for an attribute without a header the
    // caller holds an empty record, not old contents. The latter case returns S_OK.
    if (!out) return E_POINTER;
    *out = PatternOccurrenceRecord{};
    std::vector<int> header, key;
    const HRESULT hr = ReadPatternKey(attribute, &header, &key, kOccurrenceHeaderInts,
                                      "QXGetPatternOccurrenceFromAttribute");
    if (FAILED(hr) || header.empty()) return hr;
    out->key = std::move(key);
    out->index = header[2];
    return S_OK;
}

HRESULT BuildPatternDataKeyFromPatternDataAttribute(int attribute, std::vector<int>* key) {
    if (!key) return E_POINTER;
    std::vector<int> header;
    return ReadPatternKey(attribute, &header, key, kDataHeaderInts, "BuildPatternDataKeyFromPatternDataAttribute");
}

extern "C" HRESULT QXIsEntityPartOfPattern(int entity, bool* result) {
    if (!result) return E_FAIL;
    *result = false;
    // Membership is tested through the groups that hold the entity: one group with an occurrence
    // attribute is enough, and the loop stops there. On an error the result stays false.
    std::vector<int> groups;
    int err = pf::EntityAskGroups(entity, groups);
    for (std::size_t i = 0; err == GM_ERR_OK && i < groups.size() && !*result; ++i) {
        std::vector<int> attribs;
        err = pf::EntityAskAttribs(groups[i], pf::PatternOccurrenceAttdef(), attribs);
        *result = err == GM_ERR_OK && !attribs.empty();
    }
    return KernelFailure("QXIsEntityPartOfPattern", err);
}

extern "C" HRESULT QXGetPatternOccurrenceFromEntity(int entity, std::vector<PatternOccurrenceRecord>* out) {
    static const char* const where = "QXGetPatternOccurrenceFromEntity";
    if (!out) return E_FAIL;
    int cls = 0;
    int err = pf::AskClass(entity, &cls);
    if (err != GM_ERR_OK) return KernelFailure(where, err);
    // Any other entity is replaced by the groups that contain it. Those are of class group, so the
    // recursion goes one level deep. Records are appended to out, and one entity can yield
    // several.
    if (cls != GM_CLASS_group) {
        std::vector<int> groups;
        err = pf::EntityAskGroups(entity, groups);
        if (err != GM_ERR_OK) return KernelFailure(where, err);
        for (int g : groups)
            if (HRESULT hr = QXGetPatternOccurrenceFromEntity(g, out); FAILED(hr)) return hr;
        return S_OK;
    }
    std::vector<int> attribs;
    err = pf::EntityAskAttribs(entity, pf::PatternOccurrenceAttdef(), attribs);
    if (err != GM_ERR_OK) return KernelFailure(where, err);
    for (int a : attribs) {
        PatternOccurrenceRecord record;
        const HRESULT hr = QXGetPatternOccurrenceFromAttribute(a, &record);
        if (FAILED(hr)) {
            TB_REPORT(hr, "pattern attribute step failed", where);
            return hr;
        }
        out->push_back(std::move(record));
    }
    return S_OK;
}

HRESULT FindPatternOccurrenceAttributesMatchingOccurrence(int entity, const PatternOccurrenceRecord& occurrence,
                                                          bool matchIndex, std::vector<int>* attributes) {
    static const char* const where = "FindPatternOccurrenceAttributesMatchingOccurrence";
    if (!attributes) return E_POINTER;
    // Without the index the search is for the whole pattern, whose other occurrences lie in groups
    // this entity does not belong to, so it widens to the entity's body.
    if (!matchIndex) {
        entity = PatternOwningBody(entity);
        if (!entity) return E_FAIL;
    }
    int cls = 0;
    int err = pf::AskClass(entity, &cls);
    std::vector<int> groups;
    if (err == GM_ERR_OK) {
        // A body offers its groups, a group stands for itself, and other entities offer the groups
        // they are in.
        if (cls == GM_CLASS_body) err = pf::PartAskGroups(entity, groups);
        else if (cls == GM_CLASS_group) groups.push_back(entity);
        else err = pf::EntityAskGroups(entity, groups);
    }
    if (err != GM_ERR_OK) return KernelFailure(where, err);
    for (int g : groups) {
        std::vector<int> attribs;
        err = pf::EntityAskAttribs(g, pf::PatternOccurrenceAttdef(), attribs);
        if (err != GM_ERR_OK) return KernelFailure(where, err);
        for (int a : attribs) {
            PatternOccurrenceRecord record;
            const HRESULT hr = QXGetPatternOccurrenceFromAttribute(a, &record);
            if (FAILED(hr)) return hr;
            // Keys are compared whole, creator ids included, so an occurrence record read before
            // an id was appended finds nothing. Matches are appended; the list is not cleared
            // first.
            if (record.key == occurrence.key && (!matchIndex || record.index == occurrence.index))
                attributes->push_back(a);
        }
    }
    return S_OK;
}

extern "C" HRESULT QXGetPatternOccurrenceEntitiesFromEntity(int entity, const PatternOccurrenceRecord* occurrence,
                                                            TAG_LIST* out) {
    static const char* const where = "QXGetPatternOccurrenceEntitiesFromEntity";
    if (!occurrence || !out) return E_POINTER;
    std::vector<int> matches;
    HRESULT hr = FindPatternOccurrenceAttributesMatchingOccurrence(entity, *occurrence, true, &matches);
    if (FAILED(hr)) return hr;
    // One occurrence is expected to have one group; several matches are ambiguous and fail before
    // out is cleared.
    if (matches.size() > 1) return E_FAIL;
    out->Clear();
    return matches.empty() ? S_OK : AddGroupEntitiesOf(matches[0], out, where);
}

extern "C" HRESULT QXGetPatternEntitiesFromEntity(int entity, const PatternOccurrenceRecord* occurrence,
                                                  TAG_LIST* out) {
    static const char* const where = "QXGetPatternEntitiesFromEntity";
    if (!occurrence || !out) return E_POINTER;
    std::vector<int> matches;
    HRESULT hr = FindPatternOccurrenceAttributesMatchingOccurrence(entity, *occurrence, false, &matches);
    if (FAILED(hr)) return hr;
    // Gathers the groups of the pattern's occurrences found on the body, index 0 with the parents
    // included. Entities are added to what out already holds.
    for (int a : matches)
        if (FAILED(hr = AddGroupEntitiesOf(a, out, where))) return hr;
    return S_OK;
}

HRESULT FindPatternDataAttributesMatchingOccurrence(int entity, const std::vector<int>& key, int* attribute) {
    static const char* const where = "FindPatternDataAttributesMatchingOccurrence";
    if (!attribute) return E_POINTER;
    const int body = PatternOwningBody(entity);
    if (!body) return E_FAIL;
    std::vector<int> attribs;
    const int err = pf::EntityAskAttribs(body, pf::PatternDataAttdef(), attribs);
    if (err != GM_ERR_OK) return KernelFailure(where, err);
    // When no key matches, the result is S_OK with *attribute untouched, so the caller must set it
    // to 0 beforehand to recognise that case.
    for (int a : attribs) {
        std::vector<int> candidate;
        // An unreadable attribute may belong to another pattern, so it does not stop the search
        // for this one.
        if (FAILED(BuildPatternDataKeyFromPatternDataAttribute(a, &candidate))) continue;
        if (candidate == key) {
            *attribute = a;
            return S_OK;
        }
    }
    return S_OK;
}

extern "C" HRESULT QXGetPatternDataFromAttribute(int attribute, PatternDataRecord* out) {
    static const char* const where = "QXGetPatternDataFromAttribute";
    if (!out) return E_POINTER;
    *out = PatternDataRecord{};
    std::vector<int> header, key, codes;
    std::vector<double> spacings, values;
    HRESULT hr = ReadPatternKey(attribute, &header, &key, kDataHeaderInts, where);
    if (FAILED(hr)) return hr;
    int err = pf::AttribAskInts(attribute, kPatternFieldCodes, codes);
    if (err == GM_ERR_OK) err = pf::AttribAskDoubles(attribute, kPatternFieldSpacings, spacings);
    if (err == GM_ERR_OK) err = pf::AttribAskDoubles(attribute, kPatternFieldFreeValues, values);
    if (err != GM_ERR_OK) return KernelFailure(where, err);
    // ReadPatternKey accepts a missing header, but here the copy below needs its nine ints.
    if (header.empty()) return E_UNEXPECTED;
    out->key = std::move(key);
    std::copy(header.begin() + 2, header.begin() + 2 + kDataRecordInts, out->values);
    if (spacings.size() == kSpacingCount) {
        out->hasSpacings = true;
        out->spacings[0] = spacings[0];
        out->spacings[1] = spacings[1];
    }
    StoredMatrices stored;
    hr = DecodeStoredMatrices(codes, values, &stored);
    // One transform is added per decoded code, including occurrences without a matrix, so
    // transforms[i] belongs to occurrence i. After a failed decode the ones before the failure are
    // still delivered, together with the error.
    for (const RowMatrix& m : stored.matrices) {
        tagG4x4 g{};
        std::copy(m.m, m.m + kPatternRowVectorSize, g.m);
        GTransform t{};
        McTransformFromMatrix(&t, g);
        out->transforms.push_back(t);
    }
    if (FAILED(hr)) TB_REPORT(hr, "pattern attribute step failed", where);
    return hr;
}

extern "C" HRESULT QXGetPatternDataFromOccurrence(int entity, const std::vector<int>* key, PatternDataRecord* out) {
    if (!key || !out) return E_POINTER;
    int attribute = 0;
    const HRESULT hr = FindPatternDataAttributesMatchingOccurrence(entity, *key, &attribute);
    // A pattern without a matching data attribute is no error: S_OK comes back and out is left as
    // it was.
    if (FAILED(hr) || !attribute) return hr;
    return QXGetPatternDataFromAttribute(attribute, out);
}

extern "C" HRESULT QXGetPatternDataFromEntity(int entity, std::vector<PatternDataRecord>* out) {
    static const char* const where = "QXGetPatternDataFromEntity";
    if (!out) return E_POINTER;
    std::vector<PatternOccurrenceRecord> occurrences;
    HRESULT hr = QXGetPatternOccurrenceFromEntity(entity, &occurrences);
    for (std::size_t i = 0; SUCCEEDED(hr) && i < occurrences.size(); ++i) {
        // A fresh record per occurrence. If no data attribute matches, the empty record is
        // appended as well, so the new records stay in step with the occurrences found. Two
        // occurrences of one pattern give its data twice.
        PatternDataRecord record;
        hr = QXGetPatternDataFromOccurrence(entity, &occurrences[i].key, &record);
        if (SUCCEEDED(hr)) out->push_back(std::move(record));
    }
    if (FAILED(hr)) TB_REPORT(hr, "pattern attribute step failed", where);
    return hr;
}

// ---- updates ----

extern "C" HRESULT QXTransformPatternAttributes(int part, int kernelTransform) {
    if (!pf::EntryCheck("QXTransformPatternAttributes").Entities({part})) return pf::kForeignInput;
    static const char* const where = "QXTransformPatternAttributes";
    // Used when the part itself moves: the same transform is applied after each stored matrix in
    // the data attributes. Occurrence attributes hold no matrices and are not touched.
    RowMatrix move{};
    // A transform of 0 is an error here, unlike in QXUpdateOccurrences, where it means no move.
    if (!KernelMatrixOf(kernelTransform, &move)) return E_FAIL;
    std::vector<int> attribs;
    const int err = pf::PartAskAllAttribs(part, pf::PatternDataAttdef(), attribs);
    if (err != GM_ERR_OK) return KernelFailure(where, err);
    for (int a : attribs) {
        const HRESULT hr = MoveStoredMatrices(a, [&](int) { return &move; }, where);
        if (FAILED(hr)) {
            TB_REPORT(hr, "pattern attribute step failed", where);
            return hr;
        }
    }
    return S_OK;
}

extern "C" HRESULT QXUpdateOccurrences(int part, const std::vector<int>* key, const std::map<int, int>* updates) {
    if (!pf::EntryCheck("QXUpdateOccurrences").Entities({part})) return pf::kForeignInput;
    static const char* const where = "QXUpdateOccurrences";
    if (!key || !updates) return E_POINTER;
    // The transforms are read before any attribute is changed, so an unreadable one fails the call
    // with the part's records intact.
    std::map<int, RowMatrix> moves;
    for (const auto& [index, transform] : *updates) {
        RowMatrix m{};
        if (transform == 0) continue;
        if (!KernelMatrixOf(transform, &m)) return E_FAIL;
        moves[index] = m;
    }
    std::vector<int> attribs;
    const int err = pf::PartAskAllAttribs(part, pf::PatternDataAttdef(), attribs);
    if (err != GM_ERR_OK) return KernelFailure(where, err);
    for (int a : attribs) {
        std::vector<int> candidate;
        HRESULT hr = BuildPatternDataKeyFromPatternDataAttribute(a, &candidate);
        if (FAILED(hr)) return hr;
        // The same pattern can have a data attribute on more than one body of the part, so the
        // loop goes on after a match.
        if (candidate != *key) continue;
        hr = MoveStoredMatrices(
            a,
            [&](int i) -> const RowMatrix* {
                // The lookup runs from the stored occurrences to the moves: an index in updates
                // that the attribute does not have is ignored, and an occurrence without an entry
                // keeps its matrix.
                auto it = moves.find(i);
                return it == moves.end() ? nullptr : &it->second;
            },
            where);
        if (FAILED(hr)) {
            TB_REPORT(hr, "pattern attribute step failed", where);
            return hr;
        }
    }
    return S_OK;
}

extern "C" HRESULT QXUpdateAllPatternOccurrences(int part, const PatternOccurrenceUpdates* updates) {
    if (!pf::EntryCheck("QXUpdateAllPatternOccurrences").Entities({part})) return pf::kForeignInput;
    if (!updates) return E_POINTER;
    // One failing pattern does not keep the others from being updated; the first failure is what
    // the caller gets.
    HRESULT first = S_OK;
    auto it = updates->begin();
    while (it != updates->end()) {
        const std::vector<int>& key = it->first.key;
        std::map<int, int> collected;
        // Collects a run of neighbouring entries with one key, so it relies on the order that
        // operator< gives. Entries {5} index 1, {5} index 2 and {7} index 1 lead to two calls, the
        // first with two moves. The inner loop advances the outer iterator.
        for (; it != updates->end() && it->first.key == key; ++it)
            if (it->second != 0) collected[it->first.index] = it->second;
        // If the run held nothing but zero transforms, there is no move to make and the part is
        // not searched.
        if (collected.empty()) continue;
        const HRESULT hr = QXUpdateOccurrences(part, &key, &collected);
        if (FAILED(hr) && SUCCEEDED(first)) first = hr;
    }
    return first;
}

// ---- the pattern's parameters ----

extern "C" HRESULT JMGetPatternParameters(IUnknown* patternFeature, int* count1, int* count2, double* spacing1,
                                          double* spacing2) {
    // Tries the planar parameters first and the spatial ones second. The results are collected in
    // locals and handed over at the end, so a failure leaves the caller's variables unchanged.
    ComPtr<IUnknown> parameters;
    int kind = 0;
    if (FAILED(pf::PatternParameterObject(patternFeature, parameters, &kind)) || !parameters) return E_FAIL;
    int c1 = 0, c2 = 0;
    // Stay 0 where the layout has no such value: the second spacing of a circular layout, and both
    // spacings of a spatial pattern.
    double s1 = 0.0, s2 = 0.0;
    if (ComPtr<IJPatternParameters> planar = ComQuery<IJPatternParameters>(parameters.Get())) {
        ComPtr<IJPatternLayout> layout = ComQuery<IJPatternLayout>(planar.Get());
        int layoutKind = 0;
        if (FAILED(planar->GetCounts(&c1, &c2)) || !layout || FAILED(layout->GetLayoutKind(&layoutKind)))
            return E_FAIL;
        if (layoutKind == kLayoutRectangular) {
            ComPtr<IJRectangularLayout> rectangular = ComQuery<IJRectangularLayout>(layout.Get());
            if (!rectangular || FAILED(rectangular->GetSpacings(&s1, &s2))) return E_FAIL;
        } else if (layoutKind == kLayoutCircular) {
            ComPtr<IJCircularLayout> circular = ComQuery<IJCircularLayout>(layout.Get());
            if (!circular || FAILED(circular->GetSpacing(&s1))) return E_FAIL;
        } else {
            return E_FAIL;
        }
    } else if (ComPtr<IJPatternTransforms> spatial = ComQuery<IJPatternTransforms>(parameters.Get())) {
        if (FAILED(spatial->GetCounts(&c1, &c2))) return E_FAIL;
    } else {
        return E_FAIL;
    }
    // A caller may pass null for a value it does not need.
    if (count1) *count1 = c1;
    if (count2) *count2 = c2;
    if (spacing1) *spacing1 = s1;
    if (spacing2) *spacing2 = s2;
    return S_OK;
}
