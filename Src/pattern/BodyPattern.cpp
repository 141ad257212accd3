// The body pattern recompute function and the copying and uniting of the
// whole body.
#include "pattern/BodyPattern.h"
#include "pattern/BodyPatternProperties.h"

#include <coreutil/errors.h>
#include <featsvc/featsvc.h>
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/pattern_records.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformPattern.h"
#include "frame/RecomputeFrame.h"
#include "pattern/OccurrenceTransforms.h"
#include "pattern/PatternAttributes.h"
#include "hole/HoleAttribute.h"
#include "pattern/PatternHoleAttributes.h"

namespace {

const char* const kSource = "Jmbodyfn";
const char* const kFunction = "JMBodyPatternFunction";
constexpr int kInputCount = 7;
constexpr int kFeatureErrorNoPattern = 825;
constexpr double kCopyTolerance = 1e-8;
const char* const kCopyQualifier = "PatternBody";
const char* const kOptimizedUnionName = "bodypattern";


const tb::frame::RecomputeOptions& BodyPatternOptions() {
    static const tb::frame::RecomputeOptions options = [] {
        tb::frame::RecomputeOptions o;
        o.function = kFunction;
        o.inputCount = kInputCount;
        o.postOnCountMismatch = false;
        o.countMismatchStatus = E_INVALIDARG;
        o.requireInput1 = true;
        o.input0QueryError = kFeatureErrorInput0;
        o.input1QueryError = kFeatureErrorInput1;
        o.resultKind = 0;  // the part body, modified
        o.recordNamingId = false;
        o.debugName = "bodypattern";
        return o;
    }();
    return options;
}

// Input 1 the part body's owner (referenced as IJBodyOwner), input 2 the
// pattern object: planar occurrences, spatial occurrences or a mirror plane.
class BodyPattern : public tb::frame::RecomputeFrame {
public:
    using RecomputeFrame::RecomputeFrame;

protected:
    HRESULT CheckInputs() override {
        watch_.SetFeature(featureTyped_.Get());
        if (Input1Ref()->iid != IJBodyOwner::iid) {
            wrongOwnerIid_ = true;
            featureError_ = kFeatureErrorInput1;
            return HRerrEx(E_INVALIDARG, "Input 1 is not referenced as a body owner.", kSource, __LINE__, kFunction);
        }
        JIDREF* pattern = Input(2);
        if (!pattern || !pattern->object) {
            featureError_ = kFeatureErrorNoPattern;
            return E_FAIL;
        }
        return S_OK;
    }
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    HRESULT FinalStatus(HRESULT hr) override;

private:
    // A pattern input that gives no occurrences: reported at the line.
    HRESULT NoPattern(const char* message, int line) {
        featureError_ = kFeatureErrorNoPattern;
        return HRerrEx(E_FAIL, message, kSource, line, kFunction);
    }
    bool wrongOwnerIid_ = false;
    JMBooleanFeatureStopWatch watch_;
    OwnedOccurrences occurrences_;
    bool planar_ = false;
    GTransform mirror_{};
    bool isMirror_ = false;
    int target_ = 0;
    EntityCopyMultiMap faceMap_;
};

HRESULT BodyPattern::PrepareWork() {
    IUnknown* pattern = Input(2)->object;
    if (ComPtr<IJPatternParameters> planar = ComQuery<IJPatternParameters>(pattern)) {
        planar_ = true;
        if (FAILED(planar->GetPlanarOccurrences(&occurrences_.list, 0)) || occurrences_.list.count < 1)
            return NoPattern("The pattern has no occurrences.", __LINE__);
    } else if (ComPtr<IJPatternTransforms> spatial = ComQuery<IJPatternTransforms>(pattern)) {
        if (FAILED(spatial->GetSpatialOccurrences(&occurrences_.list, 0)) || occurrences_.list.count < 1)
            return NoPattern("The pattern has no occurrences.", __LINE__);
    } else if (ComPtr<IJPlane> plane = ComQuery<IJPlane>(pattern)) {
        isMirror_ = true;
        if (FAILED(JMCreateMirrorOccuranceTransform(plane.Get(), &mirror_)))
            return NoPattern("The mirror plane gives no transform.", __LINE__);
    } else {
        return NoPattern("Input 2 is no pattern and no plane.", __LINE__);
    }

    // Exactly one body: a part with none or several gives no usable target.
    std::vector<int> bodies;
    const HRESULT asked = pf::AskOwnerBodies(input1Typed_.Get(), HostBodiesTarget, bodies);
    if (FAILED(asked) || bodies.size() != 1 || !bodies[0]) {
        featureError_ = kFeatureErrorInput1;
        return E_FAIL;
    }
    target_ = bodies[0];
    return S_OK;
}

HRESULT BodyPattern::Work() {
    OwnedTransforms t;
    int err = 0;
    if (isMirror_) {
        err = pf::MemoryAlloc(sizeof(int), reinterpret_cast<void**>(&t.transforms));
        if (!err) err = pf::MemoryAlloc(sizeof(int), reinterpret_cast<void**>(&t.indices));
        if (!err) {
            t.transforms[0] = 0;
            err = KernelTransformFromGTransform(&mirror_, &t.transforms[0]);
            if (!err) {
                t.indices[0] = kMirrorOccurrenceIndex;
                t.count = 1;
            }
        }
    } else if (planar_) {
        err = JMGetKernelTransformsForPlanarOccurrences(&occurrences_.list, Input(2)->object, &t.count,
                                                        &t.transforms, &t.indices);
    } else {
        err = JMGetKernelTransformsForSpatialOccurrences(&occurrences_.list, Input(2)->object, &t.count,
                                                         &t.transforms, &t.indices);
    }
    if (err) {
        kernelStatus_ = err;
        return E_FAIL;
    }

    // The copies stay in the box of the body and its moved copies.
    tb::frame::DeclareReach(target_);
    int target = target_;
    err = JMWholeBodyPattern(domain_.Get(), featureId_, t.count, t.transforms, t.indices, &target, &featureError_,
                             BodyPatternMapsFaces(version_) ? &faceMap_ : nullptr, &watch_);
    if (err) {
        if (featureError_ == 0) featureError_ = FsFeatureErrorFromKernelError(err);
        return E_FAIL;
    }
    watch_.LogTimes();
    resultBody_ = target;
    return S_OK;
}

HRESULT BodyPattern::FinalStatus(HRESULT hr) {
    if (wrongOwnerIid_) return E_INVALIDARG;
    if (SUCCEEDED(hr) && BodyPatternMapsFaces(version_) && !faceMap_.empty()) {
        // Custom properties and styles of the faces go to their copies; a
        // failed copy is reported and leaves the geometry standing.
        const HRESULT copied = CopyPatternFaceProperties(feature_.Get(), faceMap_, propertyCopy_);
        if (copied == JM_S_OCCURRENCES_CHANGED) hr = copied;
    }
    return RecomputeFrame::FinalStatus(hr);
}

// Geometry closer than this counts as meeting in the clash test, the
// coincidence test and the unions of the optimized route.
constexpr double kOptimizedBooleanTolerance = 1e-5;

// The version-14 record of the local union of one touching copy.
GM_boolean_o14_t LocalUniteOptions() {
    GM_boolean_o14_t o{};
    o.o_t_version = 14;
    o.function = GM_boolean_unite;
    o.flags[3] = 1;
    o.side = GM_boolean_keep_both;
    o.check_result = 1;
    o.token_b = GM_boolean_token_b_tracked;
    o.tolerance = kOptimizedBooleanTolerance;
    const int tokens[5] = {GM_option_token_a, GM_option_token_a, GM_option_token_c, GM_option_token_c,
                           GM_option_token_d};
    std::copy(std::begin(tokens), std::end(tokens), std::begin(o.tokens));
    o.token_c = GM_option_token_e;
    return o;
}

// Whether a crossing clash joins entities of classes that bound area: a
// vertex with a vertex, an edge with an edge or a face, a face with an edge
// or a face.
bool CrossingPairCounts(int targetClass, int toolClass) {
    if (targetClass == GM_CLASS_vertex) return toolClass == GM_CLASS_vertex;
    if (targetClass == GM_CLASS_edge || targetClass == GM_CLASS_face)
        return toolClass == GM_CLASS_edge || toolClass == GM_CLASS_face;
    return false;
}

// The faces of a face, edge or vertex (the face itself; those around the
// others), added once each to the list.
int AddFacesAroundEntity(int entity, std::vector<int>& faces) {
    int cls = 0;
    int err = pf::AskClass(entity, &cls);
    if (err) return err;
    std::vector<int> around;
    if (cls == GM_CLASS_face) around.push_back(entity);
    else if (cls == GM_CLASS_edge) err = pf::EdgeAskFaces(entity, around);
    else if (cls == GM_CLASS_vertex) err = pf::VertexAskFaces(entity, around);
    if (err) return err;
    for (int f : around)
        if (std::find(faces.begin(), faces.end(), f) == faces.end()) faces.push_back(f);
    return 0;
}

// The faces of the target and of the tool where they really meet: crossing
// and edge or vertex contacts between area-bounding entities, and faces
// that lie on one surface and share area.
int MeetingFacesOfTool(int target, int tool, std::vector<int>& targetFaces, std::vector<int>& toolFaces) {
    targetFaces.clear();
    toolFaces.clear();
    std::vector<GM_CLASH_entity_t> clashes;
    int err = pf::BodyClashEntities(target, tool, kOptimizedBooleanTolerance, clashes);
    if (err) return err;
    for (const GM_CLASH_entity_t& c : clashes) {
        if (c.type == 0) continue;
        int targetClass = 0, toolClass = 0;
        if ((err = pf::AskClass(c.target_entity, &targetClass)) != 0) return err;
        if ((err = pf::AskClass(c.tool_entity, &toolClass)) != 0) return err;
        bool kept = false;
        if (c.type == GM_CLASH_faces_cross || c.type == GM_CLASH_on_face || c.type == GM_CLASH_vertices_meet ||
            c.type == GM_CLASH_on_edge) {
            kept = CrossingPairCounts(targetClass, toolClass);
        } else if (targetClass == GM_CLASS_face && toolClass == GM_CLASS_face) {
            int coincidence = 0;
            if ((err = pf::FaceIsCoincident(c.target_entity, c.tool_entity, kOptimizedBooleanTolerance,
                                            &coincidence)) != 0)
                return err;
            kept = coincidence == GM_FACE_coincident_same || coincidence == GM_FACE_coincident_opposite;
        }
        if (!kept) continue;
        if ((err = AddFacesAroundEntity(c.target_entity, targetFaces)) != 0) return err;
        if ((err = AddFacesAroundEntity(c.tool_entity, toolFaces)) != 0) return err;
    }
    return 0;
}

void MergeFaceProducts(const std::multimap<int, int>& step, std::multimap<int, int>* all) {
    if (all) all->insert(step.begin(), step.end());
}

}  // namespace

int QXOptimizedBoolean(int target, const std::vector<int>& tools, bool* fallBack, const char* debugName,
                       std::multimap<int, int>* faceProducts) {
    const char* const function = debugName ? debugName : "QXOptimizedBoolean";
    if (!fallBack) return FsFeatureErrorFromKernelError(GM_ERR_bad_argument);
    std::vector<int> regions;
    int err = pf::AskTopolOfClass(target, GM_CLASS_region, regions);
    if (err) return FsFeatureErrorFromKernelError(GMerr(err, "FuAskTopolOfClass", kSource, __LINE__, function));
    // Lumps go into the first void region (the one outside the solid).
    int voidRegion = 0;
    for (int region : regions) {
        bool solid = true;
        if (pf::RegionIsSolid(region, &solid) == 0 && !solid) {
            voidRegion = region;
            break;
        }
    }
    if (!voidRegion) return 0;
    // Copies that meet nothing of the target join it without a boolean.
    std::vector<int> touching;
    for (int tool : tools) {
        std::vector<GM_CLASH_entity_t> clashes;
        err = pf::BodyClashEntities(target, tool, kOptimizedBooleanTolerance, clashes);
        if (err) return FsFeatureErrorFromKernelError(GMerr(err, "_topol_clash", kSource, __LINE__, function));
        if (!clashes.empty() && clashes.front().type != 0) {
            touching.push_back(tool);
            continue;
        }
        err = pf::RegionCombineBodies(voidRegion, tool);
        if (err)
            return FsFeatureErrorFromKernelError(GMerr(err, "GM_REGION_combine_bodies", kSource, __LINE__, function));
    }
    *fallBack = false;
    // Each touching copy is united on the faces where it meets the target;
    // one meeting nowhere on faces (inside the target, or around it) by the
    // union of the whole bodies.
    const GM_boolean_o14_t local = LocalUniteOptions();
    const GM_boolean_o10_t whole = pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, true, true, false);
    for (int tool : touching) {
        std::vector<int> targetFaces, toolFaces;
        err = MeetingFacesOfTool(target, tool, targetFaces, toolFaces);
        if (err) return FsFeatureErrorFromKernelError(GMerr(err, "_topol_clash", kSource, __LINE__, function));
        std::multimap<int, int> products;
        if (!targetFaces.empty() && !toolFaces.empty()) {
            err = pf::FaceBoolean2Tracked(targetFaces, toolFaces, local, products);
            if (err == GM_ERR_bool_accepted) err = 0;
            if (err) return FsFeatureErrorFromKernelError(GMerr(err, "_face_boolean_2", kSource, __LINE__, function));
        } else {
            int one = tool;
            err = pf::BodyBoolean2Tracked(target, 1, &one, whole, products);
            if (err == GM_ERR_bool_accepted) err = 0;
            if (err) return FsFeatureErrorFromKernelError(GMerr(err, "_body_boolean_2", kSource, __LINE__, function));
        }
        MergeFaceProducts(products, faceProducts);
    }
    return 0;
}

bool BodyPatternMapsFaces(int version) { return version != 0; }

bool BodyPatternTakesOptimizedUnion(bool withFaceMap, size_t faceTotal) {
    return withFaceMap && faceTotal > kOptimizedUnionFaceTotal;
}

int JMWholeBodyPattern(IUnknown* domain, int featureId, int count, const int* transforms,
                       const int* occurrenceIndices, int* target, int* featureError, EntityCopyMultiMap* faceMap,
                       JMBooleanFeatureStopWatch* watch) {
    const char* const function = "JMWholeBodyPattern";
    if (!target || !*target || count < 0 || (count > 0 && (!transforms || !occurrenceIndices)))
        return GM_ERR_bad_argument;
    std::vector<int> copies;
    size_t faceTotal = 0;
    auto drop = [&copies](int status) {
        for (int c : copies) pf::DeleteIfAlive(c);
        return status;
    };
    if (watch) watch->StartToolTiming();
    std::vector<int> targetFaces;
    if (faceMap) {
        const int err = pf::BodyAskFaces(*target, targetFaces);
        if (err) return GMerr(err, "GM_BODY_ask_faces", kSource, __LINE__, function);
    }
    // The target is checked once before it is copied: the kernel knows its
    // copies moved rigidly to be valid as well and checks only those it
    // cannot vouch for (mirror images).
    if (count > 0 && pf::CheckPatternBody(*target) < 0) return kBodyPatternCopyInvalid;
    for (int b = 0; b < count; ++b) {
        int copy = 0;
        int err = pf::Copy(*target, &copy);
        if (err) return drop(GMerr(err, "GM_ENTITY_copy", kSource, __LINE__, function));
        copies.push_back(copy);
        // The copy records no pattern of its own: the target's stay with the target.
        if (FAILED(QXCleanPatternAttributesFromBody(copy))) return drop(kBodyPatternCopyInvalid);
        // Faces of the copy in the order of the target's (the copy keeps it).
        std::vector<int> copyFaces;
        if (faceMap) {
            err = pf::BodyAskFaces(copy, copyFaces);
            if (err) return drop(GMerr(err, "GM_BODY_ask_faces", kSource, __LINE__, function));
        }
        bool refused = false;
        err = pf::PatternBodyTransform(copy, transforms[b], kCopyTolerance, &refused);
        if (err) GMerr(err, "_body_transform", kSource, __LINE__, function);
        if (err || refused) return drop(kBodyPatternTransformFailed);
        // The result may take the moved copy's box.
        tb::frame::DeclareReach(copy);
        faceTotal += targetFaces.size();
        if (faceMap && copyFaces.size() == targetFaces.size())
            for (size_t i = 0; i < targetFaces.size(); ++i) faceMap->emplace(targetFaces[i], copyFaces[i]);
        if (FAILED(pf::NameBodyCopy(domain, copy, featureId, *target, kCopyQualifier, occurrenceIndices[b])))
            return drop(kBodyPatternCopyInvalid);
        if (pf::CheckPatternTools({copy}, transforms[b]) < 0) return drop(kBodyPatternCopyInvalid);
        if (FAILED(TransformCopiedHoleAttributes(&copy, transforms[b]))) return drop(kBodyPatternCopyInvalid);
        QXTestThreadInfoRetrieval(copy);
    }
    if (watch) {
        watch->StopToolTiming();
        watch->StartBooleanTiming();
    }
    if (!copies.empty()) {
        std::multimap<int, int> products;
        bool fallBack = true;
        // Many faces in all: copies clear of the body skip the boolean and
        // touching ones are united where they meet it.
        if (BodyPatternTakesOptimizedUnion(faceMap != nullptr, faceTotal)) {
            const int code = QXOptimizedBoolean(*target, copies, &fallBack, kOptimizedUnionName, &products);
            if (code) {
                HRerrEx(E_FAIL, "The optimized union of the copies failed.", kSource, __LINE__, function);
                if (featureError) *featureError = code;
                return drop(code);
            }
        }
        if (fallBack) {
            const GM_boolean_o10_t options =
                pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, true, true, false);
            int err = pf::BodyBoolean2Tracked(*target, int(copies.size()), copies.data(), options, products);
            if (err == GM_ERR_bool_accepted) err = 0;
            if (err) {
                GMerr(err, "_boolean", kSource, __LINE__, function);
                return drop(err);
            }
        }
        copies.clear();  // consumed by the union
        if (!pf::IsEntity(*target)) {
            if (featureError) *featureError = FsFeatureErrorFromKernelError(1);
            return kBodyPatternCopyInvalid;
        }
        if (faceMap) {
            // The copies' faces became faces of the united body.
            // Unions one after another may replace a face again: the
            // products are followed to the faces that live on.
            EntityCopyMultiMap united;
            for (const auto& [source, copyFace] : *faceMap) {
                std::vector<int> work{copyFace};
                std::set<int> seen;
                while (!work.empty()) {
                    const int face = work.back();
                    work.pop_back();
                    if (!seen.insert(face).second) continue;
                    auto range = products.equal_range(face);
                    if (range.first == range.second) {
                        if (pf::IsEntity(face)) united.emplace(source, face);
                        continue;
                    }
                    for (auto it = range.first; it != range.second; ++it)
                        if (it->second == face) {
                            if (pf::IsEntity(face)) united.emplace(source, face);
                        } else {
                            work.push_back(it->second);
                        }
                }
            }
            faceMap->swap(united);
            MapCopiedHoleFaces(*faceMap, count);
        }
    }
    if (watch) watch->StopBooleanTiming();
    if (pf::CheckPatternBody(*target) < 0) return kBodyPatternCopyInvalid;
    return 0;
}

extern "C" HRESULT JMBodyPatternFunction(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output,
                                         IUnknown** propertyCopy, void* spare) {
    BodyPattern feature(BodyPatternOptions(), count, args, context, output, propertyCopy, spare);
    return feature.Run();
}
