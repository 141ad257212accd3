#include "faceedit/FaceChange.h"

#include "faceedit/PatternTransforms.h"
#include "faceedit/SheetMetalUpdates.h"

#include "frame/FrameReport.h"
#include "frame/KernelHelpers.h"
#include "frame/Platform.h"
#include "frame/TokenAttributes.h"
#include "frame/TokenList.h"

#include <tarnbrook/codes.h>

#include <algorithm>
#include <map>
#include <vector>

namespace faceedit {

namespace {

const char* const kEngine = "QX_FACE_change";
const char* const kTransformFaces = "QXTransformFaces";
const char* const kTransformBodies = "QXTransformBodies";

// The kernel tolerance of every face change.
constexpr double kChangeTolerance = 1e-5;
// A bad argument or a failed naming step of the engine.
constexpr int kEngineBadArgument = 3;
// The feature error when no changed face could be renamed.
constexpr int kNothingRenamed = 137;
// The feature error when a whole body's pattern data could not follow it.
constexpr int kFeatureErrorPatternData = 51;

bool Done(int status) { return status == 0 || status == GM_replace_done || status == GM_replace_done_changed; }

GM_FACE_change_t KernelRecord(const FaceChangeRecord& r) {
    GM_FACE_change_t k{};
    k.kind = r.kind;
    if (r.kind == kChangeOffset) k.value.distance = r.value.distance;
    else if (r.kind == kChangeTransform) k.value.transf = r.value.transform;
    k.blend = r.blend;
    return k;
}

FaceChangeRecord Record(std::int32_t kind) {
    FaceChangeRecord r{};
    r.kind = kind;
    return r;
}

// Gives the edges of the faces the feature's tokens (the feature's moniker
// table, the feature object from the domain) and notes each edge's token.
// 0, or kEngineBadArgument when a naming step failed.
int AttributeEdgeTokens(IUnknown* domain, IUnknown* feature, const std::vector<int>& faces,
                        std::map<int, int>* tokenOfEdge) {
    IUnknown* rawTable = nullptr;
    HRESULT hr = QX_GetMonikerTableForTheGivenFeature(domain, feature, &rawTable);
    ComPtr<IUnknown> table;
    table.Attach(rawTable);
    if (SUCCEEDED(hr) && !table) hr = E_POINTER;
    ComPtr<IUnknown> object;
    if (SUCCEEDED(hr)) hr = pf::ProxyOwningFeature(domain, object.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr) && !object) hr = E_POINTER;
    TAG_LIST edges;
    for (int face : faces) {
        std::vector<int> of;
        pf::AskTopolOfClass(face, GM_CLASS_edge, of);
        for (int e : of)
            if (edges.Find(e) < 0) edges.Add(e);
    }
    if (SUCCEEDED(hr)) hr = JMMonikerTableUpdateAndAttributeEntities(table.Get(), object.Get(), domain, &edges);
    if (FAILED(hr)) {
        TB_REPORT(hr, "the edges of the offset faces could not be given tokens", kEngine);
        return kEngineBadArgument;
    }
    for (int e : pf::TagsOf(edges)) {
        int token = 0;
        if (e && JMAttributeHasTokenAttribute(e, &token, nullptr) == 0) (*tokenOfEdge)[e] = token;
    }
    return 0;
}

// Names each entity an offset made (other than the offset faces) from the
// tokens of the entities it came from. 0, or kEngineBadArgument.
int NameFromOriginalTokens(IUnknown* domain, int featureId, const std::vector<pf::TrackedChange>& changes,
                           const std::map<int, int>& tokenOfEdge, const std::vector<int>& offsetFaces) {
    for (const pf::TrackedChange& c : changes) {
        TokenList tokens;
        for (int original : c.originals) {
            auto it = tokenOfEdge.find(original);
            int token = 0;
            if (it != tokenOfEdge.end()) tokens.AddTail(it->second);
            else if (pf::IsEntity(original) && JMAttributeHasTokenAttribute(original, &token, nullptr) == 0)
                tokens.AddTail(token);
        }
        if (tokens.IsEmpty()) continue;
        for (int product : c.products) {
            if (std::find(offsetFaces.begin(), offsetFaces.end(), product) != offsetFaces.end()) continue;
            if (FAILED(QXCreateSurfByBoundaryTokenAttribute(domain, product, featureId, &tokens,
                                                            c.cls == GM_CLASS_edge))) {
                TB_REPORT(E_FAIL, "an offset edge could not be named", kEngine);
                return kEngineBadArgument;
            }
        }
    }
    return 0;
}

}  // namespace

int QX_FACE_change(int body, IUnknown* domain, IUnknown* feature, int featureId, TAG_LIST* faces,
                   const FaceChangeArgs& args, int* featureError) {
    int dummyError = 0;
    if (!featureError) featureError = &dummyError;
    // The listed faces, each once, in order; every entry must be a face.
    std::vector<int> listed;
    if (faces) {
        for (int face : pf::TagsOf(*faces)) {
            if (!face) continue;  // a removed entry
            if (!pf::IsOfClass(face, GM_CLASS_face)) {
                TB_REPORT(E_INVALIDARG, "an entity to change is not a face", kEngine);
                return kEngineBadArgument;
            }
            if (std::find(listed.begin(), listed.end(), face) == listed.end()) listed.push_back(face);
        }
    }

    auto fail = [&](int code, const char* what) {
        TB_KERNEL_REPORT(code, what, kEngine);
        pf::NoteFeatureFallback(feature);
        return code;
    };

    // A sheet-metal body changes its sheet as a whole: the faces across the
    // thickness from the listed ones follow them.
    bool sheetMetal = false;
    if (args.sheetMetal) {
        int data = 0;
        if (!pf::AskSheetMetalBodyData(body, &data)) {
            TB_REPORT(E_INVALIDARG, "the body's sheet-metal data could not be read", kEngine);
            return kEngineBadArgument;
        }
        sheetMetal = data != 0;
    }
    const std::vector<int> givenBlends = args.facesAreBlends ? listed : std::vector<int>{};
    if (sheetMetal) {
        // Faces chosen on both sides: the second side follows the first.
        std::vector<int> first, second, other;
        for (int face : listed) {
            const int side = pf::AskSheetSide(face);
            (side == 1 ? first : side == 2 ? second : other).push_back(face);
        }
        if (!first.empty() && !second.empty()) {
            listed = first;
            listed.insert(listed.end(), other.begin(), other.end());
            for (int face : second) {
                if (args.transforms) args.transforms->erase(face);
                if (args.values) args.values->erase(face);
            }
        }
    }
    std::vector<int> related;
    auto isListed = [&](int face) { return std::find(listed.begin(), listed.end(), face) != listed.end(); };
    auto addRelated = [&](int face, std::vector<int>& into) {
        std::vector<int> found;
        if (int err = pf::AskRelatedFaces(face, body, found)) return err;
        for (int f : found)
            if (!isListed(f) && std::find(into.begin(), into.end(), f) == into.end()) into.push_back(f);
        return 0;
    };
    if (sheetMetal)
        for (int face : listed)
            if (int err = addRelated(face, related)) return fail(err, "the related faces could not be found");

    // The blends that depend on the faces (tangent to one of them, each with
    // its chain) are made again on the changed faces.
    std::vector<int> dependent;
    if (args.dependentBlends && !listed.empty()) {
        std::vector<int> asked = listed;
        asked.insert(asked.end(), related.begin(), related.end());
        tb::frame::KernelCallScope call("_identify_dependent_blends");
        if (int err = pf::FaceIdentifyDependentBlends(asked, dependent))
            return fail(err, "the dependent blends could not be identified");
    }
    // Blends whose radius changes stay listed faces.
    for (int blend : givenBlends) {
        dependent.erase(std::remove(dependent.begin(), dependent.end(), blend), dependent.end());
        if (!isListed(blend)) listed.push_back(blend);
    }

    // Without dependent blends an offset takes the uniform route: the faces
    // and those tied to them are offset at once, and the edges it changes
    // are named from the tokens of the edges they came from.
    std::vector<int> changing;
    FaceTransformMap transformed;
    const bool offsetRoute = args.operation == kOffsetFaces;
    if (offsetRoute && !args.dependentBlends) {
        changing = listed;
        changing.insert(changing.end(), related.begin(), related.end());
        std::map<int, int> tokenOfEdge;
        if (domain)
            if (int err = AttributeEdgeTokens(domain, feature, changing, &tokenOfEdge)) return err;
        std::vector<pf::TrackedChange> changes;
        int status = 0;
        {
            tb::frame::KernelCallScope call("_offset_faces");
            const std::vector<double> distances(changing.size(), args.value);
            if (int err = pf::FaceOffsetTracked(changing, distances, kChangeTolerance, &status, changes))
                return fail(err, "the faces could not be offset");
        }
        if (!Done(status)) return fail(status, "the offset did not complete");
        if (domain)
            if (int err = NameFromOriginalTokens(domain, featureId, changes, tokenOfEdge, changing)) return err;
    } else {
        // The records: one change for every face, or one per face of a map.
        std::vector<FaceChangeRecord> records;
        std::vector<BlendChangeParameters> blends;
        std::vector<int> recordOf(listed.size(), 0);
        if (args.transforms || args.values) {
            blends.reserve(listed.size() + 1);
            // The common record of the faces the map leaves out: for blends a
            // blend at the common radius (a transform record of no transform
            // would be refused even when no face takes it).
            if (args.facesAreBlends && !args.transforms) {
                blends.push_back({kConstantRadiusBlend, 0, args.value});
                records.push_back(Record(kChangeBlend));
                records[0].blend = &blends.back();
            } else {
                records.push_back(Record(offsetRoute ? kChangeOffset : kChangeTransform));
                if (offsetRoute) records[0].value.distance = args.value;
                else records[0].value.transform = args.transform;
            }
            for (std::size_t i = 0; i < listed.size(); ++i) {
                const int face = listed[i];
                FaceChangeRecord r{};
                if (args.transforms && args.transforms->count(face)) {
                    r = Record(kChangeTransform);
                    r.value.transform = args.transforms->at(face);
                } else if (args.values && args.values->count(face)) {
                    const double v = args.values->at(face);
                    if (args.facesAreBlends) {
                        r = Record(kChangeBlend);
                        blends.push_back({kConstantRadiusBlend, 0, v});
                        r.blend = &blends.back();
                    } else {
                        r = Record(kChangeOffset);
                        r.value.distance = v;
                    }
                } else {
                    continue;  // the common record
                }
                recordOf[i] = static_cast<int>(records.size());
                records.push_back(r);
            }
        } else if (args.facesAreBlends) {
            blends.push_back({kConstantRadiusBlend, 0, args.value});
            FaceChangeRecord r = Record(kChangeBlend);
            r.blend = &blends.back();
            records.push_back(r);
        } else if (offsetRoute) {
            FaceChangeRecord r = Record(kChangeOffset);
            r.value.distance = args.value;
            records.push_back(r);
        } else {
            FaceChangeRecord r = Record(kChangeTransform);
            r.value.transform = args.transform;
            records.push_back(r);
        }

        // The related faces follow the listed faces with their record: the
        // common one, or with per-face changes the record of the face they are
        // tied to.
        changing = listed;
        if (!args.transforms && !args.values) {
            for (int face : related) {
                changing.push_back(face);
                recordOf.push_back(0);
            }
        } else if (sheetMetal) {
            for (std::size_t i = 0; i < listed.size(); ++i) {
                if (!recordOf[i]) continue;
                std::vector<int> tied;
                if (int err = addRelated(listed[i], tied)) return fail(err, "the related faces could not be found");
                for (int face : tied) {
                    if (std::find(changing.begin(), changing.end(), face) != changing.end()) continue;
                    changing.push_back(face);
                    recordOf.push_back(recordOf[i]);
                }
            }
        }
        // The dependent blends follow the listed faces with a blend record of
        // their own (no parameters: each keeps its radius).
        if (!dependent.empty()) {
            const int blendRecord = static_cast<int>(records.size());
            records.push_back(Record(kChangeBlend));
            for (int blend : dependent) {
                changing.push_back(blend);
                recordOf.push_back(blendRecord);
            }
        }

        std::vector<GM_FACE_change_t> kernelRecords;
        for (const FaceChangeRecord& r : records) kernelRecords.push_back(KernelRecord(r));
        int status = 0;
        if (!changing.empty()) {
            tb::frame::KernelCallScope call("_change_faces");
            const int err = pf::FaceChange(changing, recordOf, kernelRecords, kChangeTolerance, &status);
            if (err) return fail(err, "the faces could not be changed");
            if (!Done(status)) return fail(status, "the face change did not complete");
        }

        // The data stored on the faces follows every face that was transformed.
        for (std::size_t i = 0; i < changing.size(); ++i) {
            const FaceChangeRecord& r = records[static_cast<std::size_t>(recordOf[i])];
            if (r.kind == kChangeTransform && !transformed.count(changing[i]))
                transformed[changing[i]] = r.value.transform;
        }
    }
    if (sheetMetal && args.updateSheetMetal)
        if (int err = QXUpdateSheetmetalTransforms(&transformed))
            return fail(err, "the sheet-metal data could not follow the faces");
    if (int err = QXUpdateHoleDataTransforms(&transformed)) return fail(err, "the hole data could not follow the faces");
    if (int err = QXUpdatePatternTransforms(&transformed, nullptr))
        return fail(err, "the pattern occurrences could not follow the faces");

    // Every changed face is renamed as a face the feature modified.
    if (args.rename) {
        int renamed = 0;
        for (int face : changing) {
            if (!pf::IsEntity(face)) continue;
            int owner = 0;
            pf::FaceAskBody(face, &owner);
            if (FAILED(pf::NameModifiedFace(domain, face, face, featureId, 1, owner))) {
                TB_REPORT(E_FAIL, "a changed face could not be renamed", kEngine);
                return kEngineBadArgument;
            }
            ++renamed;
        }
        if (renamed == 0) *featureError = kNothingRenamed;
    }
    return 0;
}

}  // namespace faceedit

using namespace faceedit;

extern "C" HRESULT QXTransformFaces(int body, IUnknown* domain, IUnknown* feature, int featureId, TAG_LIST* faces,
                                    int transform, int operation, int* featureError, int /*unused9*/,
                                    bool dependentBlends, FaceTransformMap* transforms, bool facesAreBlends,
                                    double value, bool updateSheetMetal, int /*unused15*/, bool rename,
                                    TAG_LIST* restampBodies, TAG_LIST* changedBodies, bool sheetMetal) {
    if (!pf::EntryCheck("QXTransformFaces").FacesOf(body, faces)) return pf::kForeignInput;
    int dummyError = 0;
    if (!featureError) featureError = &dummyError;
    FaceChangeArgs args;
    args.transform = transform;
    args.operation = operation;
    args.dependentBlends = dependentBlends;
    args.transforms = transforms;
    args.facesAreBlends = facesAreBlends;
    args.value = value;
    args.updateSheetMetal = updateSheetMetal;
    args.rename = rename;
    args.sheetMetal = sheetMetal;

    // The faces grouped by owning body, in the order each body first appears
    // (a copy: the caller's list is left as it was).
    std::vector<std::pair<int, std::vector<int>>> groups;
    const std::vector<int> all = faces ? pf::TagsOf(*faces) : std::vector<int>{};
    for (int face : all) {
        if (!face) continue;
        const int owner = pf::GetOwningBody(face);
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == owner; });
        if (it == groups.end()) groups.push_back({owner, {face}});
        else it->second.push_back(face);
    }
    if (groups.size() <= 1) {
        const int owner = groups.empty() ? body : groups.front().first;
        TAG_LIST list;
        for (int f : all)
            if (f) list.Add(f);
        const int err = QX_FACE_change(owner ? owner : body, domain, feature, featureId, &list, args, featureError);
        if (err) {
            TB_KERNEL_REPORT(err, "the faces could not be changed", kTransformFaces);
            *featureError = pf::FeatureErrorFromKernelError(err);
            return E_FAIL;
        }
        if (changedBodies) changedBodies->Add(owner ? owner : body);
    } else {
        for (const auto& [owner, group] : groups) {
            TAG_LIST list;
            for (int f : group) list.Add(f);
            const int err = QX_FACE_change(owner, domain, feature, featureId, &list, args, featureError);
            if (err) {
                TB_KERNEL_REPORT(err, "the faces could not be changed", kTransformFaces);
                *featureError = pf::FeatureErrorFromKernelError(err);
                return E_FAIL;
            }
            if (changedBodies) changedBodies->Add(owner);
        }
    }
    // Without renaming, the listed bodies' names are stamped with the feature.
    if (!rename && featureId != -1 && restampBodies) {
        for (int b : pf::TagsOf(*restampBodies)) {
            if (!b) continue;
            if (FAILED(pf::StampNamesWithFeature(b, featureId, 1))) {
                *featureError = kFeatureErrorNaming;
                return E_FAIL;
            }
            const int n = pf::BodyFaceCount(b);
            if (n < 0) {
                *featureError = pf::FeatureErrorFromKernelError(GM_ERR_general);
                return E_FAIL;
            }
            if (n == 0 && FAILED(pf::StampNamesWithFeature(b, featureId, 2))) {
                *featureError = kFeatureErrorNaming;
                return E_FAIL;
            }
        }
    }
    return S_OK;
}

extern "C" HRESULT QXTransformBodies(int body, IUnknown* domain, IUnknown* /*feature*/, int featureId, int transform,
                                     int /*unused6*/, int* featureError, int /*unused8*/, TAG_LIST* changedBodies,
                                     const double* tolerance) {
    if (!pf::EntryCheck("QXTransformBodies").Entities({body})) return pf::kForeignInput;
    int dummyError = 0;
    if (!featureError) featureError = &dummyError;
    const double tol = tolerance ? *tolerance : kChangeTolerance;
    int type = 0;
    if (int err = pf::BodyAskType(body, &type)) {
        TB_KERNEL_REPORT(err, "the body's type could not be asked", kTransformBodies);
        *featureError = pf::FeatureErrorFromKernelError(err);
        return 0;
    }
    int err = 0;
    {
        // a general body is moved with general topology on
        tb::frame::GeneralTopologyScope general(type == GM_BODY_type_general);
        tb::frame::KernelCallScope call("_transform_body");
        err = pf::BodyTransform(body, transform, tol);
    }
    if (err) {
        TB_KERNEL_REPORT(err, "the body could not be transformed", kTransformBodies);
        *featureError = pf::FeatureErrorFromKernelError(err);
        return 0;
    }
    if (!domain || featureId == -1) {
        if (changedBodies) changedBodies->Add(body);
        return 0;
    }
    HRESULT hr = pf::StampNamesWithFeature(body, featureId, 1);
    if (FAILED(hr)) {
        *featureError = kFeatureErrorNaming;
        return hr;
    }
    const int n = pf::BodyFaceCount(body);
    if (n < 0) {
        *featureError = pf::FeatureErrorFromKernelError(GM_ERR_general);
        return 0;
    }
    if (n == 0 && FAILED(hr = pf::StampNamesWithFeature(body, featureId, 2))) {
        *featureError = kFeatureErrorNaming;
        return hr;
    }
    if (FAILED(hr = StoredPatternOccurrences().TransformAll(body, transform))) {
        *featureError = kFeatureErrorPatternData;
        return hr;
    }
    if (int err = QXTransformSheetmetalAttributes(body, transform))
        *featureError = pf::FeatureErrorFromKernelError(err);
    if (int err = QXUpdateHoleDataTransformsOnBody(body, transform)) {
        *featureError = pf::FeatureErrorFromKernelError(err);
        return 0;
    }
    if (changedBodies) changedBodies->Add(body);
    return 0;
}
