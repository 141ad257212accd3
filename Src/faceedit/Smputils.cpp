// Face deletion with healing under partition marks, the hole pre-pass of
// delete holes, and the queries that turn a description (boundary edges
// and a seed, a threshold diameter) into the faces to delete.
#include <tarnbrook/simplify.h>

#include <entlist/taglist.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "extrude/NestedProfiles.h"
#include "frame/Platform.h"
#include "frame/PlatformHoles.h"
#include "hole/HoleAttribute.h"

namespace {

// Feature errors and statuses of the healing pass.
constexpr int kErrorSheetBorder = 2952;   // a face to delete borders the sheet's edge
constexpr int kErrorLocalCheck = 2655;    // the heal's local check failed
constexpr int kErrorSplitBody = 2652;     // the deletion left more than one body
constexpr int kStatusSheetBorder = 999;
constexpr int kStatusRefused = 3;
// The cap-search status of an edge with more than two faces.
constexpr int kStatusCapSearchRefused = 3;

// The pass's flag of FuFaceDelete: an unchecked pass merges what the heal
// makes with its same-surface neighbours; a checked pass keeps it as made
// for the face checks.
constexpr int kUncheckedPassFlag = GM_delete_merge_made;
constexpr int kCheckedPassFlag = GM_delete_keep_made;
constexpr int kNoLocalCheck = 0;
constexpr int kLocalCheck = 1;

// A diameter d is within the threshold t when t - d > -kThresholdSlack.
constexpr double kThresholdSlack = 1e-8;

bool LocalCheckAccepted(int result) {
    return result == 0 || result == GM_delete_check_passed || result == GM_delete_check_unchecked;
}

std::vector<int> LiveTags(const TAG_LIST& list) {
    std::vector<int> out;
    for (int t : pf::TagsOf(list))
        if (t) out.push_back(t);
    return out;
}

// The faces sharing an edge with the face, each once, in edge order.
std::vector<int> FacesAroundFace(int face) {
    std::vector<int> out, edges;
    if (pf::FaceAskEdges(face, edges) != 0) return out;
    for (int e : edges) {
        std::vector<int> faces;
        if (pf::EdgeAskFaces(e, faces) != 0) continue;
        for (int f : faces)
            if (f != face && std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    }
    return out;
}

int FailWithMappedError(int* featureError, int status) {
    if (featureError) *featureError = pf::FeatureErrorFromKernelError(status);
    return status;
}

// A sheet face to delete that borders the sheet's free edge.
bool BordersSheetEdge(const std::vector<int>& faces) {
    for (int f : faces) {
        std::vector<int> edges;
        pf::FaceAskEdges(f, edges);
        for (int e : edges) {
            std::vector<int> around;
            if (pf::EdgeAskFaces(e, around) == 0 && around.size() == 1) return true;
        }
    }
    return false;
}

// Whether every entity is a face of the body (not of another body, nor of
// a body of another document's part).
bool AllFacesOfBody(int body, const std::vector<int>& faces) {
    for (int f : faces) {
        int owner = 0;
        if (!pf::IsEntity(f) || !pf::IsOfClass(f, GM_CLASS_face) || pf::FaceAskBody(f, &owner) != 0 || owner != body)
            return false;
    }
    return pf::InOwnPart(faces);
}

// One deletion of all the faces. The neighbours grow first; a wound they
// cannot close is closed in the order of the retry heals (a patch checked,
// a patch, a cap), each trial rolled back when it split the body.
int DeleteWithRetries(int partition, const std::vector<int>& faces, int flag, std::vector<int>& bodies, int* local) {
    int status = pf::FaceDelete(faces, GM_delete_heal_grow, kNoLocalCheck, flag, bodies, local);
    if (status != GM_ERR_cannot_heal) return status;
    struct Trial {
        int heal, check;
    };
    static const Trial trials[] = {{GM_delete_heal_patch, kLocalCheck},
                                   {GM_delete_heal_patch, kNoLocalCheck},
                                   {GM_delete_heal_cap, kNoLocalCheck}};
    int mark = 0;
    if (int err = pf::PartitionMakePmark(partition, &mark)) return err;
    for (const Trial& t : trials) {
        status = pf::FaceDelete(faces, t.heal, t.check, flag, bodies, local);
        const bool failed = status == GM_ERR_cannot_heal || (status == 0 && bodies.size() > 1);
        if (!failed) break;
        if (int err = pf::GotoPmark(mark)) {
            pf::PmarkDelete(mark);
            return err;
        }
        if (status == 0) status = GM_ERR_cannot_heal;
    }
    pf::PmarkDelete(mark);
    return status;
}

}  // namespace

extern "C" int JMDeleteFacesAndHealPass(int body, TAG_LIST* faceList, int* mark, int* featureError, bool checked) {
    if (!faceList || !mark) return FailWithMappedError(featureError, GM_ERR_bad_argument);
    const std::vector<int> faces = LiveTags(*faceList);
    if (faces.empty()) return FailWithMappedError(featureError, GM_ERR_bad_argument);
    if (!AllFacesOfBody(body, faces)) return FailWithMappedError(featureError, GM_ERR_bad_argument);
    int type = 0;
    if (int err = pf::BodyAskType(body, &type)) return FailWithMappedError(featureError, err);
    if (type == GM_BODY_type_sheet && BordersSheetEdge(faces)) {
        if (featureError) *featureError = kErrorSheetBorder;
        return kStatusSheetBorder;
    }
    std::vector<int> oldFaces, touched;
    if (checked) {
        if (int err = pf::BodyAskFaces(body, oldFaces)) return FailWithMappedError(featureError, err);
        for (int f : faces)
            for (int g : FacesAroundFace(f))
                if (std::find(faces.begin(), faces.end(), g) == faces.end() &&
                    std::find(touched.begin(), touched.end(), g) == touched.end())
                    touched.push_back(g);
    }
    int partition = 0;
    if (int err = pf::AskPartition(body, &partition)) return FailWithMappedError(featureError, err);
    std::vector<int> bodies;
    int local = 0;
    const int status =
        DeleteWithRetries(partition, faces, checked ? kCheckedPassFlag : kUncheckedPassFlag, bodies, &local);
    if (status) return FailWithMappedError(featureError, status);
    if (!LocalCheckAccepted(local)) {
        if (featureError) *featureError = kErrorLocalCheck;
        return kStatusRefused;
    }
    if (bodies.size() > 1) {
        if (featureError) *featureError = kErrorSplitBody;
        return kStatusRefused;
    }
    int next = 0;
    if (int err = pf::PartitionMakePmark(partition, &next)) return FailWithMappedError(featureError, err);
    if (*mark) {
        if (int err = pf::PmarkDelete(*mark)) {
            pf::PmarkDelete(next);
            return FailWithMappedError(featureError, err);
        }
    }
    *mark = next;
    if (!checked) return 0;
    // the faces around the wound and the faces the heal made must pass the
    // face check
    std::vector<int> now, made;
    if (int err = pf::BodyAskFaces(body, now)) return FailWithMappedError(featureError, err);
    for (int f : now)
        if (std::find(oldFaces.begin(), oldFaces.end(), f) == oldFaces.end()) made.push_back(f);
    touched.insert(touched.end(), made.begin(), made.end());
    for (int f : touched) {
        if (!pf::IsEntity(f) || !pf::IsOfClass(f, GM_CLASS_face)) continue;
        int faults = 0;
        if (int err = pf::FaceCheckHealed(f, &faults)) return FailWithMappedError(featureError, err);
        if (faults > 0) return FailWithMappedError(featureError, GM_ERR_cannot_heal);
    }
    // each face the heal made with each face around it, then every pair of
    // made faces once: they may meet only along the edges they share
    auto pairFails = [featureError](int a, int b, int* status) {
        int faults = 0;
        if ((*status = pf::FaceCheckHealedPair(a, b, &faults)) != 0) {
            FailWithMappedError(featureError, *status);
            return true;
        }
        if (faults > 0) {
            *status = FailWithMappedError(featureError, GM_ERR_cannot_heal);
            return true;
        }
        return false;
    };
    int pairStatus = 0;
    for (int f : made)
        for (int g : FacesAroundFace(f))
            if (pairFails(f, g, &pairStatus)) return pairStatus;
    for (std::size_t i = 0; i < made.size(); ++i)
        for (std::size_t j = i + 1; j < made.size(); ++j)
            if (pairFails(made[i], made[j], &pairStatus)) return pairStatus;
    return 0;
}

extern "C" int JMDeleteFacesAndHealWounds(int body, TAG_LIST* faces, int* mark, int* featureError, bool checked) {
    if (!mark || !faces) return FailWithMappedError(featureError, GM_ERR_bad_argument);
    // refused before any mark is made or deleted
    if (!pf::EntryCheck("JMDeleteFacesAndHealWounds").FacesOf(body, faces))
        return FailWithMappedError(featureError, GM_ERR_bad_argument);
    if (!checked) return JMDeleteFacesAndHealPass(body, faces, mark, featureError, false);
    int partition = 0, x = 0;
    if (int err = pf::AskPartition(body, &partition)) return FailWithMappedError(featureError, err);
    if (int err = pf::PartitionMakePmark(partition, &x)) return FailWithMappedError(featureError, err);
    if (*mark) {
        if (int err = pf::PmarkDelete(*mark)) {
            pf::PmarkDelete(x);
            return FailWithMappedError(featureError, err);
        }
        *mark = 0;
    }
    int scratch = 0, passMark = 0;
    if (JMDeleteFacesAndHealPass(body, faces, &passMark, &scratch, true) == 0) {
        // X is no longer needed: the pass's own mark is the caller's now
        pf::PmarkDelete(x);
        *mark = passMark;
        return 0;
    }
    if (int err = pf::GotoPmark(x)) {
        if (passMark) pf::PmarkDelete(passMark);
        *mark = x;
        return FailWithMappedError(featureError, err);
    }
    if (passMark) pf::PmarkDelete(passMark);
    *mark = x;
    return JMDeleteFacesAndHealPass(body, faces, mark, featureError, false);
}

namespace {

// A simple hole wall: a cylinder or cone with two edges, each edge used by
// an inner loop of some face.
bool IsSimpleHoleWall(int face) {
    int surface = 0, cls = 0;
    if (pf::FaceAskSurface(face, &surface) != 0 || pf::AskClass(surface, &cls) != 0) return false;
    if (cls != GM_CLASS_cyl && cls != GM_CLASS_cone) return false;
    std::vector<int> edges;
    if (pf::FaceAskEdges(face, edges) != 0 || edges.size() != 2) return false;
    for (int e : edges) {
        std::vector<int> fins;
        if (pf::EdgeAskFins(e, fins) != 0) return false;
        if (std::none_of(fins.begin(), fins.end(), [](int fin) { return JMIsFinPartOfAHole(fin) != 0; }))
            return false;
    }
    return true;
}

}  // namespace

extern "C" int JMDeleteHolesBoundByTheSameFaces(int body, TAG_LIST* faces, int* mark, int* /*unused*/) {
    if (!pf::EntryCheck("JMDeleteHolesBoundByTheSameFaces").FacesOf(body, faces)) return GM_ERR_bad_argument;
    if (!faces || !mark) return GM_ERR_bad_argument;
    std::vector<int> candidates;
    for (int f : LiveTags(*faces))
        if (IsSimpleHoleWall(f)) candidates.push_back(f);
    int partition = 0;
    if (int err = pf::AskPartition(body, &partition)) return err;
    // the caller's old mark would be lost when its variable is overwritten
    if (*mark) pf::PmarkDelete(*mark);
    *mark = 0;
    if (int err = pf::PartitionMakePmark(partition, mark)) return err;
    std::vector<int> deleted;
    while (!candidates.empty()) {
        const int d = candidates.front();
        candidates.erase(candidates.begin());
        const std::vector<int> aroundD = FacesAroundFace(d);
        std::vector<int> group{d};
        for (auto it = candidates.begin(); it != candidates.end();) {
            const std::vector<int> aroundE = FacesAroundFace(*it);
            const bool sameBounds = aroundE.size() >= 2 &&
                                    std::find(aroundD.begin(), aroundD.end(), aroundE[0]) != aroundD.end() &&
                                    std::find(aroundD.begin(), aroundD.end(), aroundE[1]) != aroundD.end();
            if (sameBounds) {
                group.push_back(*it);
                it = candidates.erase(it);
            } else {
                ++it;
            }
        }
        std::vector<int> bodies;
        int local = 0;
        const int status = pf::FaceDelete(group, GM_delete_heal_cap, kLocalCheck, kUncheckedPassFlag, bodies, &local);
        if (status || !LocalCheckAccepted(local) || bodies.size() > 1) {
            pf::GotoPmark(*mark);
            return kStatusRefused;
        }
        deleted.insert(deleted.end(), group.begin(), group.end());
    }
    for (int f : deleted) faces->Remove(f);
    return 0;
}

// ---- regions -------------------------------------------------------------------------------

namespace {

// Floods one region from the face across every edge that is not a boundary
// edge; the faces reached join visited and, in order, region.
void JMCollectRegionFaces(int face, const std::set<int>& boundary, std::set<int>& visited, std::vector<int>& region) {
    std::vector<int> work{face};
    while (!work.empty()) {
        const int f = work.back();
        work.pop_back();
        if (!visited.insert(f).second) continue;
        region.push_back(f);
        std::vector<int> edges;
        if (pf::FaceAskEdges(f, edges) != 0) continue;
        for (int e : edges) {
            if (boundary.count(e)) continue;
            std::vector<int> across;
            if (pf::EdgeAskFaces(e, across) != 0) continue;
            for (int g : across)
                if (g != f) {
                    if (!visited.count(g)) work.push_back(g);
                    break;
                }
        }
    }
}

// Floods from every face of the list into one visited set.
void JMCollectRegionsFromFaces(const std::vector<int>& faces, const std::set<int>& boundary, std::set<int>& visited,
                               std::vector<int>& collected) {
    for (int f : faces) JMCollectRegionFaces(f, boundary, visited, collected);
}

// The faces around the set that are neither in it nor excluded, each once.
std::vector<int> JMGetFacesAroundSet(const std::vector<int>& set, const std::set<int>& inSet,
                                     const std::set<int>& excluded) {
    std::vector<int> out;
    std::set<int> seen;
    for (int f : set)
        for (int g : FacesAroundFace(f))
            if (!inSet.count(g) && !excluded.count(g) && seen.insert(g).second) out.push_back(g);
    return out;
}

bool AppendFaceSet(const std::vector<int>& faces, int* count, FaceSet** sets) {
    void* block = nullptr;
    if (pf::MemoryAlloc(sizeof(int) * std::max<std::size_t>(faces.size(), 1), &block) != 0 || !block) return false;
    FaceSet* grown = static_cast<FaceSet*>(std::realloc(*sets, sizeof(FaceSet) * static_cast<std::size_t>(*count + 1)));
    if (!grown) {
        pf::MemoryFree(block);
        return false;
    }
    *sets = grown;
    int* tags = static_cast<int*>(block);
    std::copy(faces.begin(), faces.end(), tags);
    grown[*count] = FaceSet{static_cast<int>(faces.size()), tags};
    ++*count;
    return true;
}

}  // namespace

extern "C" HRESULT JMGetDeleteRegionsFaces(TAG_LIST* boundaryEdges, int seedFace, int* regionCount, FaceSet** sets) {
    if (!sets || !regionCount) return E_INVALIDARG;
    *regionCount = 0;
    // the seed is a face of the part as it is now
    if (!pf::IsEntity(seedFace) || !pf::IsOfClass(seedFace, GM_CLASS_face)) return E_INVALIDARG;
    std::set<int> boundary;
    if (boundaryEdges)
        for (int e : LiveTags(*boundaryEdges)) boundary.insert(e);
    std::set<int> deleted, kept;
    std::vector<int> deletedList, keptList;
    std::vector<int> seeds{seedFace};
    while (!seeds.empty()) {
        for (int c : seeds) {
            if (deleted.count(c) || kept.count(c)) continue;
            std::set<int> visited;
            std::vector<int> region;
            JMCollectRegionFaces(c, boundary, visited, region);
            for (int f : region) deleted.insert(f);
            deletedList.insert(deletedList.end(), region.begin(), region.end());
            if (!AppendFaceSet(region, regionCount, sets)) {
                JMDeallocateMemoryForFaceSets(*regionCount, sets);
                *regionCount = 0;
                return E_OUTOFMEMORY;
            }
        }
        // the regions next to the deleted ones are kept
        const std::vector<int> next = JMGetFacesAroundSet(deletedList, deleted, kept);
        JMCollectRegionsFromFaces(next, boundary, kept, keptList);
        seeds = JMGetFacesAroundSet(keptList, kept, deleted);
    }
    return S_OK;
}

extern "C" void JMDeallocateMemoryForFaceSets(int count, FaceSet** sets) {
    if (!sets || !*sets) return;
    for (int i = 0; i < count; ++i) {
        pf::MemoryFree((*sets)[i].faces);
        (*sets)[i].faces = nullptr;
    }
    std::free(*sets);
    *sets = nullptr;
}

// ---- small holes ------------------------------------------------------------------------

namespace {

// The diameter of a cylinder, or of a cone at the lower end of its face's
// parameter range (the upper end when the lower is its apex).
bool HoleFaceDiameter(int face, double* diameter) {
    int surface = 0, cls = 0;
    if (pf::FaceAskSurface(face, &surface) != 0 || pf::AskClass(surface, &cls) != 0) return false;
    if (cls == GM_CLASS_cyl) {
        GM_CYL_sf_t cyl{};
        if (pf::CylAskRecord(surface, &cyl) != 0) return false;
        *diameter = 2 * cyl.radius;
        return true;
    }
    if (cls != GM_CLASS_cone) return false;
    GM_CONE_sf_t cone{};
    GM_uvbox_t box{};
    if (pf::ConeAskRecord(surface, &cone) != 0 || pf::FaceFindUvbox(face, &box) != 0) return false;
    const double apexSlack = 1e-9;
    double r = cone.radius + box.param[1] * cone.sin_half_angle;
    if (std::abs(r) < apexSlack) r = cone.radius + box.param[3] * cone.sin_half_angle;
    *diameter = 2 * std::abs(r);
    return true;
}

bool JMIsFaceWithinThresholdDia(double threshold, int face) {
    double d = 0;
    return HoleFaceDiameter(face, &d) && threshold - d > -kThresholdSlack;
}

// The flat faces that close the hole of the face: across each loop whose
// edges all meet one and the same other face, that face when it is no
// cylinder or cone and its loop there is an outer or winding loop; searched
// on from each face found. 3 when an edge has more than two fins.
int JMGetHoleCapFaces(int face, std::vector<int>& caps) {
    std::vector<int> work{face};
    while (!work.empty()) {
        const int f = work.back();
        work.pop_back();
        std::vector<int> loops;
        if (int err = pf::FaceAskLoops(f, loops)) return err;
        for (int loop : loops) {
            std::vector<int> fins;
            if (int err = pf::LoopAskFins(loop, fins)) return err;
            int other = 0, otherLoop = 0;
            bool one = !fins.empty();
            for (int fin : fins) {
                int edge = 0;
                std::vector<int> edgeFins;
                if (pf::FinAskEdge(fin, &edge) != 0 || pf::EdgeAskFins(edge, edgeFins) != 0) return GM_ERR_general;
                if (edgeFins.size() > 2) return kStatusCapSearchRefused;
                int mate = 0;
                for (int g : edgeFins)
                    if (g != fin) mate = g;
                int mateLoop = 0, mateFace = 0;
                if (!mate || pf::FinAskLoop(mate, &mateLoop) != 0 || pf::LoopAskFace(mateLoop, &mateFace) != 0) {
                    one = false;
                    break;
                }
                if (!other) other = mateFace, otherLoop = mateLoop;
                if (mateFace != other) one = false;
            }
            if (!one || !other) continue;
            int surface = 0, cls = 0, loopType = 0;
            if (pf::FaceAskSurface(other, &surface) != 0 || pf::AskClass(surface, &cls) != 0) continue;
            if (cls == GM_CLASS_cyl || cls == GM_CLASS_cone) continue;
            if (pf::LoopAskType(otherLoop, &loopType) != 0) continue;
            if (loopType != GM_LOOP_type_outer && loopType != GM_LOOP_type_winding) continue;
            if (other == face || std::find(caps.begin(), caps.end(), other) != caps.end()) continue;
            caps.push_back(other);
            work.push_back(other);
        }
    }
    return 0;
}

}  // namespace

extern "C" int JMGetAllNonFeatureHolesWithinThresholdDia(double threshold, int body, IUnknown* /*context*/,
                                                         TAG_LIST* list) {
    if (!list) return GM_ERR_bad_argument;
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(body, faces)) return err;
    for (int f : faces) {
        if (list->Contains(f)) continue;
        int surface = 0, cls = 0;
        bool sameSense = true;
        if (int err = pf::FaceAskOrientedSurface(f, &surface, &sameSense)) return err;
        if (int err = pf::AskClass(surface, &cls)) return err;
        // a hole's wall faces its axis: against the surface's own normal
        if ((cls != GM_CLASS_cyl && cls != GM_CLASS_cone) || sameSense) continue;
        std::vector<int> loops;
        if (int err = pf::FaceAskLoops(f, loops)) return err;
        bool holeLoop = false;
        for (int loop : loops) {
            int type = 0;
            if (int err = pf::LoopAskType(loop, &type)) return err;
            holeLoop = holeLoop || type == GM_LOOP_type_winding || type == GM_LOOP_type_vertex;
        }
        if (!holeLoop || !JMIsFaceWithinThresholdDia(threshold, f)) continue;
        // walls of the hole feature are the feature query's
        if (QXDoesFaceHaveHoleAttribute(f)) continue;
        list->Add(f);
    }
    int result = 0;
    std::vector<int> kept;
    for (int f : LiveTags(*list)) {
        std::vector<int> caps;
        result = JMGetHoleCapFaces(f, caps);
        if (result == 0) kept.insert(kept.end(), caps.begin(), caps.end());
    }
    for (int c : kept) list->Add(c);
    return result;
}

extern "C" int JMGetAllFeatureHolesWithinThresholdDia(double threshold, int body, IUnknown* /*context*/,
                                                      TAG_LIST* list) {
    if (!list) return -1;
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(body, faces)) return -err;
    for (int f : faces) {
        std::vector<int> attributes;
        if (GatherHoleAttributes(f, &attributes) != 0) continue;
        for (int a : attributes) {
            std::vector<double> doubles;
            if (int err = pf::AttribAskDoubles(a, 2, doubles)) return -err;
            if (doubles.empty()) continue;
            const double d = doubles.front();
            if (d > 0 && threshold - d > -kThresholdSlack) {
                list->Add(f);
                break;
            }
        }
    }
    // every face of the hole goes: the flat floors that close the walls too
    std::vector<int> caps;
    for (int f : LiveTags(*list)) {
        std::vector<int> own;
        if (JMGetHoleCapFaces(f, own) == 0) caps.insert(caps.end(), own.begin(), own.end());
    }
    for (int c : caps) list->Add(c);
    return 0;
}

// ---- names of healed faces ------------------------------------------------------------

namespace {

// The bound name of a face the healing made: the same key for every such
// face (the naming service tells them apart by their neighbours).
constexpr char kCreatedFaceBindFunction[] = "SimplifyCreatedFaceBndFunc";
constexpr unsigned char kCreatedFaceKey[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
constexpr int kCreatedFaceNameFlags = 1;

}  // namespace

extern "C" HRESULT JMNameSimplifyCreatedFace(int face, IUnknown* domain, int featureId, int body) {
    if (HRESULT hr = pf::RemoveNames(face, kCreatedFaceNameFlags); FAILED(hr)) return hr;
    return pf::CreateBoundName(domain, face, kCreatedFaceBindFunction, GUID_NULL, featureId,
                               static_cast<int>(sizeof(kCreatedFaceKey)), kCreatedFaceKey, kCreatedFaceNameFlags,
                               body);
}
