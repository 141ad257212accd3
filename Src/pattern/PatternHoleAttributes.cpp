// The hole and thread attributes of copied faces, and the seed faces of the
// older fast patterns.
//
// The kernel copies a face's hole attribute with the face, word for word:
// the copy's attribute still holds the seed's axis and names the seed's
// faces. Each copy's own attribute is rewritten here, so the hole queries of
// a copy answer the copy's place and faces while the seed keeps its own.
#include "pattern/PatternHoleAttributes.h"

#include <coreutil/errors.h>
#include <entlist/taglist.h>
#include <featutil/fu_pattern.h>
#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>

#include <algorithm>
#include <cfloat>
#include <map>
#include <new>
#include <set>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/Platform.h"
#include "hole/HoleAttribute.h"
#include "pattern/OccurrenceTransforms.h"

namespace {

constexpr int kHoleFaceLists = 4;
// Layouts up to this one keep no axis; from the next on they do.
constexpr int kHoleLayoutWithoutAxis = 1;
// The layout from which the axis lives in the attribute's axis field.
constexpr int kHoleLayoutAxisField = 3;
constexpr int kHoleAxisField = 4;
// The refurbisher marks entries given without identifiers as missing.
constexpr int kMarkMissing = 1;

// One hole attribute as read: its four face lists (faces of the body that
// owns the face read, 0 where an identifier no longer resolves), layout
// version and axis.
struct HoleAttributeRead {
    std::vector<int> faces[kHoleFaceLists];
    int version = 0;
    tagGPosition origin{DBL_MAX, DBL_MAX, DBL_MAX};
    tagGVector direction{DBL_MAX, DBL_MAX, DBL_MAX};
};

int ReadHoleAttribute(int face, int attribute, HoleAttributeRead* h) {
    int counts[kHoleFaceLists] = {};
    pf::KernelArray arrays[kHoleFaceLists];
    IUnknown* data = nullptr;
    int endFlag = 0;
    const int err = QXGetHoleInfoForGivenAttribute(
        face, attribute, &counts[0], arrays[0].As<int>(), &counts[1], arrays[1].As<int>(), &counts[2],
        arrays[2].As<int>(), &counts[3], arrays[3].As<int>(), &endFlag, &data, &h->version, &h->origin,
        &h->direction, nullptr);
    if (data) data->Release();
    if (err) return err;
    for (int k = 0; k < kHoleFaceLists; ++k) {
        const int* list = arrays[k].Get<int>();
        if (list && counts[k] > 0) h->faces[k].assign(list, list + counts[k]);
        else h->faces[k].assign(size_t(std::max(counts[k], 0)), 0);
    }
    return 0;
}

// The axis of the attribute carried by the transform (unset parts stay unset).
void MoveAxis(const GTransform& t, HoleAttributeRead* h) {
    if (!McPositionIsUnset(h->origin)) h->origin = McTransformPosition(t, h->origin);
    if (h->direction.x != DBL_MAX && h->direction.y != DBL_MAX && h->direction.z != DBL_MAX) {
        tagGUnitVector u{h->direction.x, h->direction.y, h->direction.z};
        u = McTransformUnitVector(t, u);
        h->direction = tagGVector{u.x, u.y, u.z};
    }
}

// The attribute of the face of the same kind (definition) as `like`, or 0.
int AttributeOfKind(int face, int like, int* out) {
    *out = 0;
    int kind = 0;
    if (int err = pf::AttribAskAttdef(like, &kind)) return err;
    std::vector<int> attributes;
    if (int err = GatherHoleAttributes(face, &attributes)) return err;
    for (int a : attributes) {
        int d = 0;
        if (pf::AttribAskAttdef(a, &d) == 0 && d == kind) {
            *out = a;
            break;
        }
    }
    return 0;
}

// Rewrites the copy's attribute: the moved axis and the identifier lists.
// The refurbisher moves only the axis a layout-2 attribute keeps in its
// doubles; later layouts keep it in the axis field, written here, or the
// copy would answer the seed's axis.
int RewriteCopyAttribute(int copy, int attribute, const HoleAttributeRead& moved,
                         const std::vector<int> ids[kHoleFaceLists], const char* function) {
    int err = QXRefurbishHoleAttributeOnFace(
        copy, attribute, moved.origin.x, moved.origin.y, moved.origin.z, moved.direction.x, moved.direction.y,
        moved.direction.z, int(ids[0].size()), ids[0].data(), int(ids[1].size()), ids[1].data(),
        int(ids[2].size()), ids[2].data(), int(ids[3].size()), ids[3].data(), moved.version, kMarkMissing);
    if (err) return TB_KERNEL_REPORT(err, "the copy's hole attribute could not be rewritten", function);
    if (moved.version >= kHoleLayoutAxisField && !McPositionIsUnset(moved.origin) && moved.direction.x != DBL_MAX) {
        const std::vector<GM_vector_t> axis{GM_vector_t{{moved.origin.x, moved.origin.y, moved.origin.z}},
                                            GM_vector_t{{moved.direction.x, moved.direction.y, moved.direction.z}}};
        err = pf::AttribSetVectors(attribute, kHoleAxisField, axis);
        if (err) return TB_KERNEL_REPORT(err, "the copy's hole axis could not be written", function);
    }
    return 0;
}

// The faces of the body that carry hole attributes.
int FacesWithHoleAttributes(int body, std::vector<int>* faces) {
    int count = 0;
    pf::KernelArray found;
    const int err = QXGetFacesWithHoleAttributes(body, &count, found.As<int>());
    faces->clear();
    if (!err && found) faces->assign(found.Get<int>(), found.Get<int>() + count);
    return err;
}

// The identifier of an entity, 0 when it has none.
int IdentifierOf(int entity) {
    int id = 0;
    if (!entity || pf::AskIdentifier(entity, &id) != 0) return 0;
    return id;
}

}  // namespace

int RepairCopiedHoleAttributes(int count, const int* seeds, int transformCount, const int* transforms,
                               const pf::FacePatternResult& result) {
    const char* const function = "RepairCopiedHoleAttributes";
    if ((result.overall != FuPatternAllMade && result.overall != FuPatternSomeMade) || result.entries.empty())
        return kHoleRepairNothingToDo;
    if (count < 1 || !seeds || transformCount < 1 || !transforms) return kHoleRepairNothingToDo;
    const int entries = std::min(transformCount, int(result.entries.size()));
    int first = 0;
    auto note = [&first](int err) {
        if (!first) first = err;
    };
    for (int i = 0; i < count; ++i) {
        if (!QXDoesFaceHaveHoleAttribute(seeds[i])) continue;
        TAG_LIST attributes;
        if (int err = QXGetFaceThreadAttributes(seeds[i], &attributes)) {
            note(TB_KERNEL_REPORT(err, "the seed's hole attributes could not be listed", function));
            continue;
        }
        for (int attribute : pf::TagsOf(attributes)) {
            HoleAttributeRead seed;
            if (ReadHoleAttribute(seeds[i], attribute, &seed) != 0 || seed.version <= kHoleLayoutWithoutAxis)
                continue;
            for (int j = 0; j < entries; ++j) {
                const pf::FacePatternEntry& e = result.entries[size_t(j)];
                if (e.status != FuPatternEntryMade || int(e.copies.size()) != count) continue;
                GTransform t{};
                if (!TransformFromKernelTransform(transforms[j], &t))
                    return TB_KERNEL_REPORT(GM_ERR_bad_tag, "the occurrence's transform could not be read", function);
                HoleAttributeRead moved = seed;
                MoveAxis(t, &moved);
                // Seed faces become their copies in this occurrence; other faces have none.
                std::vector<int> ids[kHoleFaceLists];
                try {
                    for (int k = 0; k < kHoleFaceLists; ++k) ids[k].assign(seed.faces[k].size(), kHoleCopyMissingFace);
                } catch (const std::bad_alloc&) {
                    return kHoleRepairNoMemory;
                }
                for (int k = 0; k < kHoleFaceLists; ++k)
                    for (size_t n = 0; n < seed.faces[k].size(); ++n) {
                        const int face = seed.faces[k][n];
                        const int* at = face ? std::find(seeds, seeds + count, face) : seeds + count;
                        if (at != seeds + count) ids[k][n] = IdentifierOf(e.copies[size_t(at - seeds)]);
                    }
                int own = 0;
                if (int err = AttributeOfKind(e.copies[size_t(i)], attribute, &own)) {
                    note(TB_KERNEL_REPORT(err, "the copy's hole attributes could not be listed", function));
                    continue;
                }
                // A copy the kernel gave none of the seed's kind gets one.
                if (!own) {
                    if (int err = pf::AttribCopy(attribute, e.copies[size_t(i)], &own)) {
                        note(TB_KERNEL_REPORT(err, "the seed's hole attribute could not be copied", function));
                        continue;
                    }
                }
                if (int err = RewriteCopyAttribute(e.copies[size_t(i)], own, moved, ids, function)) note(err);
            }
        }
    }
    return first;
}

HRESULT TransformCopiedHoleAttributes(int* body, int transform) {
    const char* const function = "TransformCopiedHoleAttributes";
    if (!body || !*body) return E_FAIL;
    std::vector<int> faces;
    if (int err = FacesWithHoleAttributes(*body, &faces)) {
        TB_KERNEL_REPORT(err, "the copy's faces could not be listed", function);
        return E_FAIL;
    }
    GTransform t{};
    const bool readable = TransformFromKernelTransform(transform, &t) != 0;
    for (int face : faces) {
        TAG_LIST attributes;
        if (int err = QXGetFaceThreadAttributes(face, &attributes)) {
            TB_KERNEL_REPORT(err, "the copy's hole attributes could not be listed", function);
            break;
        }
        for (int attribute : pf::TagsOf(attributes)) {
            HoleAttributeRead own;
            if (ReadHoleAttribute(face, attribute, &own) != 0 || own.version <= kHoleLayoutWithoutAxis || !readable)
                continue;
            MoveAxis(t, &own);
            std::vector<int> ids[kHoleFaceLists];
            for (int k = 0; k < kHoleFaceLists; ++k) ids[k].assign(own.faces[k].size(), kHoleCopyMissingFace);
            RewriteCopyAttribute(face, attribute, own, ids, function);
        }
    }
    return S_OK;
}

int MapCopiedHoleFaces(const EntityCopyMultiMap& faceMap, int copies) {
    const char* const function = "MapCopiedHoleFaces";
    // The copies of each face, occurrence by occurrence.
    std::map<int, std::vector<int>> images;
    for (const auto& [from, to] : faceMap) images[from].push_back(to);
    // Only faces of bodies that carry hole attributes at all are looked at.
    std::set<int> holed;
    std::set<int> bodies;
    for (const auto& entry : images) {
        int body = 0;
        if (pf::IsEntity(entry.first) && pf::FaceAskBody(entry.first, &body) == 0 && bodies.insert(body).second) {
            std::vector<int> faces;
            if (FacesWithHoleAttributes(body, &faces) == 0) holed.insert(faces.begin(), faces.end());
        }
    }
    auto copyIn = [&images, copies](int face, int k) {
        const auto it = images.find(face);
        return it != images.end() && int(it->second.size()) == copies ? it->second[size_t(k)] : 0;
    };
    int first = 0;
    for (const auto& [source, copiesOfSource] : images) {
        if (int(copiesOfSource.size()) != copies || !holed.count(source)) continue;
        TAG_LIST attributes;
        if (int err = QXGetFaceThreadAttributes(source, &attributes)) {
            if (!first) first = TB_KERNEL_REPORT(err, "the hole attributes could not be listed", function);
            continue;
        }
        for (int attribute : pf::TagsOf(attributes)) {
            HoleAttributeRead original;
            if (ReadHoleAttribute(source, attribute, &original) != 0 || original.version <= kHoleLayoutWithoutAxis)
                continue;
            for (int k = 0; k < copies; ++k) {
                const int copy = copiesOfSource[size_t(k)];
                int own = 0;
                HoleAttributeRead mine;
                if (AttributeOfKind(copy, attribute, &own) != 0 || !own || ReadHoleAttribute(copy, own, &mine) != 0)
                    continue;
                std::vector<int> ids[kHoleFaceLists];
                for (int l = 0; l < kHoleFaceLists; ++l)
                    for (int face : original.faces[size_t(l)]) {
                        const int image = face ? copyIn(face, k) : 0;
                        ids[l].push_back(image ? IdentifierOf(image) : kHoleCopyMissingFace);
                    }
                if (int err = RewriteCopyAttribute(copy, own, mine, ids, function))
                    if (!first) first = err;
            }
        }
    }
    return first;
}

HRESULT KeepFacesOfParents(const int* parentIds, int count, TAG_LIST* faces) {
    if (!faces || count < 0 || (count > 0 && !parentIds)) return E_INVALIDARG;
    TAG_LIST kept;
    for (int face : pf::TagsOf(*faces)) {
        std::vector<int> ids;
        if (pf::AskFeatureIds(face, ids) < 0)
            return HRerrEx(E_FAIL, "The names of a seed face could not be read.", __FILE__, __LINE__,
                           "KeepFacesOfParents");
        const bool foreign = std::any_of(ids.begin(), ids.end(), [&](int id) {
            return std::find(parentIds, parentIds + count, id) == parentIds + count;
        });
        if (!foreign) kept.Add(face);
    }
    *faces = kept;
    return S_OK;
}
