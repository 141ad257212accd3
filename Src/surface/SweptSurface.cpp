// The swept construction surface. The entry reads what decides the route
// (the feature, the version, the sweep type, the end caps, the list sizes
// and whether the sections are closed) and hands the delegated routes their
// inputs before any output is recorded; the own route runs on the recompute
// frame and builds the sheet through the kernel sweep or the skin.
#include "surface/SweptSurface.h"

#include <coreutil/stopwatch.h>
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/loft_records.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "frame/FrameReport.h"
#include "frame/GeometryQueries.h"
#include "frame/InputGuards.h"
#include "frame/PickedEdgeTokens.h"
#include "frame/Platform.h"
#include "frame/PlatformSurfaces.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "loft/LoftFaceMaps.h"
#include "loft/LoftOptions.h"
#include "loft/LoftQueries.h"
#include "loft/LoftRecords.h"
#include "loft/LoftSurfaceNaming.h"
#include "loft/LoftVertexAttributes.h"
#include "loft/MultiSweep.h"
#include "sweep/MultiSectionSweep.h"
#include "sweep/SweepAlongWire.h"

namespace surface {
namespace {

constexpr char kFunction[] = "JMSweptSurfaceAssocFunc";
constexpr char kBuilder[] = "JMCreateSweptSurface";
constexpr int kInputCount = 16;

// Positions in the caller's argument array, so a value cannot change without changing what the
// callers pass. Paths, sections and loft-sweep data are read as lists, the others as single
// references.
enum SweptSurfaceInput : int {
    kInFeature = 0,
    kInBodyOwner = 1,
    kInPaths = 2,
    kInSections = 3,
    kInLoftSweepData = 4,
    kInScaleOption = 5,
    kInTwistOption = 6,
    kInSweepType = 7,
    kInPassedOn = 8,
    kInStartExtent = 9,
    kInEndExtent = 10,
    kInEndCaps = 11,
    kInDirection = 12,
};

// The limit binds the protrusion route and the own route. The kernel multi-sweep is chosen before
// the limit is tested, so from version 23 a feature with four paths goes there instead of being
// refused.
constexpr int kMaxPaths = 3;
constexpr int kLocalRecords = 32;
// The one code that means capped; another readable code at input 11 means uncapped.
constexpr int kEndCapsCode = 170;
// The own route accepts just these two codes for the start and end extents. It checks them and
// does not keep them, so they have no effect on the sheet it builds.
constexpr int kExtentCodeA = 44, kExtentCodeB = 47;
// Version gates.
constexpr unsigned kKernelMultiSweepFrom = 23;  // several sections or paths go to the kernel multi-sweep
constexpr unsigned kCapsRequiredFrom = 14;      // input 11 must be there
constexpr unsigned kCappedSeveralFrom = 15;     // closed sections with several sections or paths are capped
constexpr unsigned kSecondSkinOptionFrom = 11;  // the kernel form skins with the second option value
constexpr unsigned kPlanarCheckFrom = 11;       // a picked first section must lie in a plane
constexpr unsigned kRedundantTopologyFrom = 10;
constexpr int kSecondSkinOption = 2;
// Used in two ways: as the largest distance of a point from a plane in JMIsPointOnCSPlane, and as
// the smallest sine between two directions that still span a plane in PlaneOfVertices.
constexpr double kOnPlaneTolerance = 1e-8;
constexpr int kSecondarySolidSweep = 0;

// The accepted sweep type codes of a version.
bool AcceptedSweepType(int code, unsigned version) {
    // Normal and parallel hold for every version. The other two are accepted from version 23, but
    // CheckInputs has no sweep token for them and refuses them after all, so they are only of use
    // to the delegated multi-sweep.
    if (code == sweep::kOrientationNormal || code == sweep::kOrientationParallel) return true;
    return version >= kKernelMultiSweepFrom &&
           (code == sweep::kOrientationSingleEdges || code == sweep::kOrientationDiscrete);
}

// The section or path records of one list: 32 in place, more on the heap.
class CSRecordArray {
public:
    CSRecordArray() = default;
    // Copying is barred because data_ may point into the object's own local_ array; a copied
    // pointer would still refer to the source object.
    CSRecordArray(const CSRecordArray&) = delete;
    CSRecordArray& operator=(const CSRecordArray&) = delete;
    // Must succeed before Data is used. A count of 32 stays in local_, 33 goes to the heap. False
    // means the heap gave no memory, which ReadCSRecords turns into E_OUTOFMEMORY.
    bool Allocate(int count) {
        count_ = count;
        if (count <= kLocalRecords) {
            data_ = local_;
            return true;
        }
        heap_.reset(new (std::nothrow) LoftCSRecord[static_cast<size_t>(count)]);
        data_ = heap_.get();
        return data_ != nullptr;
    }
    LoftCSRecord* Data() { return data_; }
    int Count() const { return count_; }
    bool OnHeap() const { return heap_ != nullptr; }
    // The test of data_ lets this run when Allocate was not reached or failed: count_ may already
    // be set then while data_ is still null.
    void ResetAll() {
        for (int i = 0; i < count_ && data_; ++i) data_[i].Reset();
    }

private:
    LoftCSRecord local_[kLocalRecords];
    std::unique_ptr<LoftCSRecord[]> heap_;
    LoftCSRecord* data_ = nullptr;
    int count_ = 0;
};

// Fills the records from a list of profiles and picked edge sets; open
// comes back as the common state (mixed states give 290).
HRESULT ReadCSRecords(JIDREF* list, int count, CSRecordArray& records, bool* open, int* featureError) {
    if (!records.Allocate(count)) {
        *featureError = kSwErrorMemory;
        return E_OUTOFMEMORY;
    }
    for (int i = 0; i < count; ++i) {
        LoftCSRecord& r = records.Data()[i];
        IUnknown* object = list[i].object;
        if (!object) {
            *featureError = kSwErrorInput;
            return E_FAIL;
        }
        bool isOpen = false;
        IJProfile* profile = nullptr;
        // Each element is tried as a profile first and as a picked selection second. The kind
        // stored here decides later how wires, plane and tokens are made for the record.
        if (SUCCEEDED(pf::QueryAs(object, &profile)) && profile) {
            r.kind = kLoftCSProfile;
            r.profile = profile;
            int state = 0;
            if (FAILED(profile->GetClosure(&state))) {
                *featureError = kSwErrorInput;
                return E_FAIL;
            }
            // Only closure state 1 counts as open; another state is taken as closed.
            isOpen = state == 1;
        } else {
            IJTopoProxy* proxy = nullptr;
            if (FAILED(pf::QueryAs(object, &proxy)) || !proxy) {
                *featureError = kSwErrorInput;
                return TB_REPORT(E_FAIL, "an element is neither a profile nor a selection", kFunction);
            }
            r.kind = kLoftCSEntities;
            r.entityProxy = proxy;
            std::vector<int> entities;
            // An empty selection has to be refused here, because the owning body below is taken
            // from its first entity.
            if (FAILED(pf::AskSelectionEntities(proxy, entities)) || entities.empty()) {
                *featureError = kSwErrorInput;
                return TB_REPORT(E_FAIL, "a selection gives no entities", kFunction);
            }
            for (int e : entities) r.entities.Add(e);
            r.owningBody = pf::GetOwningBody(entities.front());
            int a = 0, b = 0;
            isOpen = JMIsEdgeListOpen(&r.entities, &a, &b) == 1;
            // The feature and domain of the pick are kept because PrepareBuild needs both to give
            // the picked entities their tokens.
            if (FAILED(proxy->GetOwningFeature(&r.entityFeature)) || !r.entityFeature) {
                *featureError = kSwErrorInput;
                return TB_REPORT(E_FAIL, "a selection's feature is unknown", kFunction);
            }
            if (FAILED(pf::GetFeatureDomain(r.entityFeature, &r.entityDomain)))
                return TB_REPORT(E_FAIL, "the domain of a selection's feature is unknown", kFunction);
        }
        // The first element sets the state and the later ones must agree with it. With open, open,
        // closed the third element ends the read with kSwErrorMixedClosure.
        if (i == 0) {
            *open = isOpen;
        } else if (isOpen != *open) {
            *featureError = kSwErrorMixedClosure;
            return TB_REPORT(E_FAIL, "open and closed elements are mixed", kFunction);
        }
    }
    return S_OK;
}

// What decides the route, read before any output is recorded.
struct RouteInputs {
    unsigned version = 0;
    int sweepType = 0;
    // The default stands when input 11 is absent, which is allowed below version 14: such old
    // features count as capped.
    bool endCaps = true;
    int pathCount = 0, sectionCount = 0, dataCount = 0;
    JIDREF *paths = nullptr, *sections = nullptr, *data = nullptr;
};

// Whether a delegated route took the feature; *status is then its answer.
// Anything the entry cannot read is left to the own route, whose frame
// posts the error.
bool Delegated(int count, AssocArg* inputs, IUnknown* output, HRESULT* status) {
    // Fetches one input by its position. The checks below return false without posting anything,
    // and CheckInputs then repeats the reading with an error for each case.
    auto in = [&](int i) { return tb::frame::SingleInput(inputs, count, i); };
    ComPtr<IUnknown> feature, input1;
    if (FAILED(tb::frame::QueryOwn(in(kInFeature), feature.ReleaseAndGetAddressOf()))) return false;
    if (in(kInBodyOwner) && FAILED(tb::frame::QueryOwn(in(kInBodyOwner), input1.ReleaseAndGetAddressOf())))
        return false;
    RouteInputs r;
    int version = 0;
    if (FAILED(pf::GetFeatureVersion(feature.Get(), &version)) || version < 0) return false;
    r.version = static_cast<unsigned>(version);
    if (FAILED(pf::ReadCodeInput(in(kInSweepType), &r.sweepType)) || !AcceptedSweepType(r.sweepType, r.version))
        return false;
    if (JIDREF* caps = in(kInEndCaps)) {
        int code = 0;
        if (FAILED(pf::ReadCodeInput(caps, &code))) return false;
        r.endCaps = code == kEndCapsCode;
    } else if (r.version >= kCapsRequiredFrom) {
        return false;
    }
    r.paths = tb::frame::ListInput(inputs, count, kInPaths, &r.pathCount);
    r.sections = tb::frame::ListInput(inputs, count, kInSections, &r.sectionCount);
    r.data = tb::frame::ListInput(inputs, count, kInLoftSweepData, &r.dataCount);
    // A missing list counts as empty, so the tests below need to look at the counts alone.
    if (!r.paths) r.pathCount = 0;
    if (!r.sections) r.sectionCount = 0;
    if (!r.data) r.dataCount = 0;
    const bool several = r.pathCount > 1 || r.sectionCount > 1;
    // This test comes before the path limit and the closure of the sections, so the kernel
    // multi-sweep also receives open sections and more than three paths. The lower route is left
    // with a single path and section from version 23 on.
    if (r.version >= kKernelMultiSweepFrom && several) {
        const HRESULT hr = JMVornakMultiSweep(in(kInFeature), in(kInBodyOwner), r.pathCount, r.paths,
                                              r.sectionCount, r.sections, r.dataCount, r.data, r.sweepType,
                                              in(kInScaleOption), in(kInTwistOption), in(kInDirection), 0,
                                              in(kInEndCaps), output);
        *status = FAILED(hr) ? JM_E_RECOMPUTE_FAILED : hr;
        // True even when the route failed: it was handed the output, so the own route must not run
        // after it. The caller sees one common failure code in place of the route's own.
        return true;
    }
    if (r.pathCount < 1 || r.pathCount > kMaxPaths || r.sectionCount < 1) return false;
    // These records serve only to learn whether the sections are closed. The delegated function
    // gets the raw lists, and the own route reads its records anew.
    CSRecordArray sections;
    bool open = true;
    int featureError = 0;
    if (FAILED(ReadCSRecords(r.sections, r.sectionCount, sections, &open, &featureError))) return false;
    // Open sections stay with the own route. For closed ones with the caps off, two sections at
    // version 14 stay there too, while at version 15 they are delegated; a single section and path
    // with the caps off stays in either version.
    if (open || !(r.endCaps || (r.version >= kCappedSeveralFrom && several))) return false;
    const HRESULT hr = JMMultiSweepProtrusionOrCutoutFunction(
        in(kInFeature), in(kInBodyOwner), r.pathCount, r.paths, r.sectionCount, r.sections, r.dataCount, r.data,
        in(kInScaleOption), in(kInTwistOption), in(kInSweepType), in(kInPassedOn), nullptr, in(kInStartExtent),
        nullptr, nullptr, in(kInEndExtent), nullptr, nullptr, GM_boolean_unite, r.endCaps ? 1 : 0, in(kInDirection),
        output);
    *status = FAILED(hr) ? JM_E_RECOMPUTE_FAILED : hr;
    return true;
}

// The debug name as one line of plain text.
std::string LogSafe(std::string name) {
    // The cast to unsigned char is needed because isprint is undefined for negative char values,
    // which bytes above 127 can give.
    for (char& c : name)
        if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
    return name;
}

// The format must hold exactly one %s, which takes the name. The name is passed as an argument and
// not as the format, so a percent sign in it is printed as it is. Without a log file nothing is
// written.
void AppendTimingLine(const char* format, const std::string& name) {
    if (std::FILE* f = pf::AppendDiagnosticFile(kSweptSurfaceTimingLog)) {
        std::fprintf(f, format, name.c_str());
        std::fclose(f);
    }
}

// Writes one interval in three units, not three parts of a sum: 2.5 seconds reads as 2 seconds or
// 2500 milliseconds or 2500000 microseconds if the watch gives whole seconds. Both callers stop
// the watch first.
void AppendTimingFigures(const char* what, const CATPStopWatch& watch) {
    if (std::FILE* f = pf::AppendDiagnosticFile(kSweptSurfaceTimingLog)) {
        std::fprintf(f, "%s Took %" PRId64 " Seconds or %" PRId64 " MilliSeconds or %" PRId64 " MicroSeconds.\n",
                     what, static_cast<int64_t>(watch.ElapsedSeconds()),
                     static_cast<int64_t>(watch.ElapsedMilliseconds()),
                     static_cast<int64_t>(watch.ElapsedMicroseconds()));
        std::fclose(f);
    }
}

constexpr char kOwnSkinLine[] = "Quarrix Sweep (Actual)";
constexpr char kKernelApiLine[] = "Vornak Sweep Api";
constexpr char kOwnApiLine[] = "Quarrix Sweep Api";

// A record's skin profile: its edges in chain order and its sense.
QX_PROFILE_CVS ProfileOf(const LoftCSRecord& r) {
    // The result borrows the record's edge array, so the record must outlive it and its edges must
    // not be replaced while the skin uses it. The record keeps its sense as 1 or 0, the skin takes
    // 1 or -1.
    QX_PROFILE_CVS p{};
    p.count = r.edgeCount;
    p.curves = r.edges;
    p.sense = r.sense ? 1 : -1;
    return p;
}

// The edges of a wire in kernel memory (as the records keep them).
int WireEdgesToRecord(LoftCSRecord& r) {
    std::vector<int> edges;
    if (int err = pf::BodyAskEdges(r.wireBody, edges)) return err;
    // A wire without edges is an error, so a record that passes here has at least one edge for the
    // skin.
    if (edges.empty()) return GM_ERR_general;
    void* block = nullptr;
    // The block comes from the kernel's allocator, not from new, so whoever frees the record's
    // edges must use the matching kernel call.
    if (pf::MemoryAlloc(sizeof(int) * edges.size(), &block) != GM_ERR_OK || !block) return GM_ERR_general;
    r.edges = static_cast<int*>(block);
    for (size_t i = 0; i < edges.size(); ++i) r.edges[i] = edges[i];
    r.edgeCount = static_cast<int>(edges.size());
    return GM_ERR_OK;
}

// Steps shared by both forms: the picked entities attributed, the section
// wires, the plane and the path wires, the skin's records.
struct SweptSurfaceBuild {
    tb::frame::PickedEdgeTokens tokens;
    // The skin options point into these two vectors. Once PrepareBuild has set the pointers
    // neither vector may grow, or the options would refer to freed memory.
    std::vector<QX_PROFILE_CVS> sectionProfiles, pathProfiles;
    SkinOptions options{};
    tagJMFaceToEdgeMap* map = nullptr;
    QX_SKIN_OUT skin{};
    // Tells the destructor that the skin output was filled and has to be freed. It stays false
    // when the skin itself fails or when the single sweep is used.
    bool skinMade = false;
    ~SweptSurfaceBuild() {
        JMDeleteFaceToEdgeMap(&map);
        if (skinMade) pf::SkinOutFree(&skin);
    }
};

// The steps depend on their order: the plane of a picked first section is read from the wire made
// in step 2, and the skin records of step 4 take the path edges that step 3 stores. The caller's
// records must stay alive as long as the build does.
HRESULT PrepareBuild(SweptSurfaceBuild& b, int pathCount, LoftCSRecord* paths, int pathsOpen, int sectionCount,
                     LoftCSRecord* sections, IUnknown* feature, IUnknown* domain, IUnknown* table, int featureId,
                     int* featureError, unsigned wireVersion, int wireType, int endCaps, unsigned version,
                     int featureType) {
    // 1. picked paths, then picked sections, carry the table's tokens
    for (LoftCSRecord* set : {paths, sections}) {
        const int n = set == paths ? pathCount : sectionCount;
        for (int i = 0; i < n; ++i) {
            LoftCSRecord& r = set[i];
            // Only picked entities get tokens here; a profile's wire is named when it is created.
            if (r.kind != kLoftCSEntities) continue;
            if (FAILED(b.tokens.Attribute(table, r.entityFeature, r.entityDomain, pf::TagsOf(r.entities)))) {
                *featureError = kSwErrorInput;
                return TB_REPORT(E_FAIL, "the picked entities could not carry their tokens", kBuilder);
            }
        }
    }
    // 2. section wires
    if (FAILED(JMCreateCSWires(static_cast<unsigned>(sectionCount), sections, feature, domain, table, featureId,
                               wireVersion, wireType, featureError, endCaps, sectionCount > 1 ? 1 : 0)))
        return E_FAIL;
    // 3. plane and path wires
    if (FAILED(JMGetCSPlane(sections, pathCount, paths, feature, domain, table, featureId, version, featureType,
                            featureError)))
        return E_FAIL;
    // 4. skin records (a closed skin repeats its first section)
    for (int i = 0; i < sectionCount; ++i) b.sectionProfiles.push_back(ProfileOf(sections[i]));
    // With closed paths three sections become four skin records, the fourth equal to the first.
    // The caller's sectionCount stays 3, so code that feeds the skin must use the count in the
    // options.
    if (!pathsOpen) b.sectionProfiles.push_back(b.sectionProfiles.front());
    for (int i = 0; i < pathCount; ++i) b.pathProfiles.push_back(ProfileOf(paths[i]));
    JMInitSkinOptions(&b.options);
    b.options.pathCount = pathCount;
    // The data pointers are taken only now, after the last push_back, because growing a vector may
    // move its contents.
    b.options.paths = b.pathProfiles.data();
    b.options.sectionCount = static_cast<int>(b.sectionProfiles.size());
    b.options.sections = b.sectionProfiles.data();
    b.options.i144 = 0;
    return S_OK;
}

// The skin and the one body made of it (the options ask for no caps: closed
// sections give an open tube).
int SkinSections(SweptSurfaceBuild& b, int* body) {
    if (int err = pf::SkinBody(&b.options, &b.skin)) return err;
    // Set before the body is made, so that the skin output is freed even if the next call fails.
    b.skinMade = true;
    // Besides the body this fills the face-to-edge map that the naming needs. The counts come from
    // the options and so include a repeated first section.
    return JMCreateLoftSweptSurfaceBody(&b.skin, b.options.sectionCount, b.options.sections, b.options.pathCount,
                                        b.options.paths, &b.map, body);
}

// Whether the two edges have the same two ends, in either order.
bool SameEnds(int a, int b) {
    // Only edges with exactly two end points can match; an edge closed on itself, or one whose
    // points cannot be read, gives false. The curve between the ends is not compared.
    std::vector<tagGPosition> p, q;
    if (pf::EdgeVertexPoints(a, p) != GM_ERR_OK || pf::EdgeVertexPoints(b, q) != GM_ERR_OK || p.size() != 2 ||
        q.size() != 2)
        return false;
    return (McPositionEquals(p[0], q[0]) && McPositionEquals(p[1], q[1])) ||
           (McPositionEquals(p[0], q[1]) && McPositionEquals(p[1], q[0]));
}

// The kernel sweep of one section along one path tracks each face to the
// path edge it runs along. The edge names need the section edge each face
// was swept from as well: it is what tells a face's start edge (the
// section edge itself) from its end edge (across the strip). That section
// edge is the one a boundary edge of the face matches end for end, the
// section lying where the sweep starts. The copy holds the sweep's entries
// with those section edges appended; the faces keep their names from the
// sweep's own map.
int MapWithSectionEdges(const tagJMFaceToEdgeMap& map, int sectionWire, tagJMFaceToEdgeMap** out) {
    *out = nullptr;
    std::vector<int> sectionEdges;
    if (int err = pf::BodyAskEdges(sectionWire, sectionEdges)) return err;
    auto* copy = new (std::nothrow) tagJMFaceToEdgeMap;
    if (!copy) return GM_ERR_general;
    // A negative count is taken as zero. The arrays get one element more than needed, so a map
    // without faces still has real arrays.
    const size_t n = static_cast<size_t>(std::max(map.count, 0));
    copy->faces = new (std::nothrow) int[n + 1]();
    copy->edgeCounts = new (std::nothrow) int[n + 1]();
    copy->edges = new (std::nothrow) int*[n + 1]();
    if (!copy->faces || !copy->edgeCounts || !copy->edges) {
        JMDeleteFaceToEdgeMap(&copy);
        return GM_ERR_general;
    }
    for (size_t i = 0; i < n; ++i) {
        // The path edges found by the sweep come first in the list, and the section edges are only
        // appended behind them.
        std::vector<int> sources(map.edges[i], map.edges[i] + map.edgeCounts[i]);
        std::vector<int> own;
        if (int err = pf::FaceAskEdges(map.faces[i], own)) {
            JMDeleteFaceToEdgeMap(&copy);
            return err;
        }
        for (int s : sectionEdges) {
            // An edge the sweep already lists is skipped, so it does not appear twice.
            if (std::find(sources.begin(), sources.end(), s) != sources.end()) continue;
            // Example: a face tracked to path edge 7 has a boundary edge with the same ends as
            // section edge 3. Its list grows from {7} to {7, 3} and its edge count becomes 2.
            if (std::any_of(own.begin(), own.end(), [&](int e) { return SameEnds(e, s); })) sources.push_back(s);
        }
        copy->edges[i] = new (std::nothrow) int[sources.size() + 1]();
        if (!copy->edges[i]) {
            JMDeleteFaceToEdgeMap(&copy);
            return GM_ERR_general;
        }
        // The count rises only once this face's edge list exists. If a later face fails, the map
        // handed to the delete call covers just the entries that were filled.
        copy->count = static_cast<int>(i) + 1;
        copy->faces[i] = map.faces[i];
        copy->edgeCounts[i] = static_cast<int>(sources.size());
        std::copy(sources.begin(), sources.end(), copy->edges[i]);
    }
    copy->startCaps = map.startCaps;
    copy->endCaps = map.endCaps;
    *out = copy;
    return GM_ERR_OK;
}

// Names the body's edges from edgeMap (the build's own map when null) and
// its faces from the build's map; deletes the body on failure.
HRESULT NameSweptBody(SweptSurfaceBuild& b, int pathCount, int sectionCount, IUnknown* feature, IUnknown* domain,
                      int featureId, unsigned version, int featureType, int* featureError, int made, int* body,
                      tagJMFaceToEdgeMap* edgeMap = nullptr) {
    if (FAILED(JMCreateMonikerAttributeForLoftSweptSurface(feature, domain, featureId, made, edgeMap ? edgeMap : b.map,
                                                           pathCount, b.pathProfiles.data(),
                                                           sectionCount == 1 ? 1 : 0, version, featureType,
                                                           nullptr)) ||
        FAILED(JMMonikerTableAttributeSecondarySolid(feature, made, b.map, kSecondarySolidSweep, 0, nullptr, 0,
                                                     nullptr, 0))) {
        // Reached when either naming call fails; the second one is not tried after the first has
        // failed. The caller's *body is left as it was, since it is written only after both
        // succeed.
        pf::DeleteIfAlive(made);
        *featureError = kSwErrorNaming;
        return TB_REPORT(E_FAIL, "the swept surface could not be named", kBuilder);
    }
    *body = made;
    return S_OK;
}

// The common way out for a failed sweep, skin or map. It takes the body made so far, which is
// still 0 if the step gave none, maps the kernel status to a feature error and returns E_FAIL
// whatever the status was.
HRESULT BuildFailed(int status, int* featureError, int made) {
    pf::DeleteIfAlive(made);
    *featureError = pf::FeatureErrorFromKernelError(status);
    TB_KERNEL_REPORT(status, "the swept surface could not be built", kBuilder);
    return E_FAIL;
}

// The swept surface on the recompute frame.
class SweptSurfaceFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kFunction;
            o.inputCount = kInputCount;
            o.input0QueryError = kSwErrorFeature;
            o.inputsAfterContext = true;  // the accepted codes depend on the version
            o.resultKind = kResultKindConstruction;
            o.validateNames = true;
            return o;
        }();
        return options;
    }
    SweptSurfaceFeature(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output, IUnknown** copy,
                        void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    // Does the same whatever status it is given: the records' references are dropped and the
    // partitions cleaned, while the result body is not touched.
    void Cleanup(HRESULT) override {
        paths_.ResetAll();
        sections_.ResetAll();
        JMCleanCSUsedPartitions(paths_.Count(), paths_.Data(), nullptr);
        JMCleanCSUsedPartitions(sections_.Count(), sections_.Data(), nullptr);
    }
    void FillRecords(FeatureResultBody* records, int count) override {
        RecomputeFrame::FillRecords(records, count);
        // Done after the base class has filled the records, so that its value is replaced. A
        // feature id of 0 is stored as -1.
        if (count > 0) records[0].SetNamingId(featureId_ ? featureId_ : -1);
    }

private:
    // Stores the feature error, reports the message and gives E_FAIL, so a caller can return the
    // result directly.
    HRESULT Fail(int error, const char* message) {
        featureError_ = error;
        return TB_REPORT(E_FAIL, message, kFunction);
    }
    HRESULT ReadStartPoints();

    CSRecordArray paths_, sections_;
    // Passed on to the build, where closed paths make the skin return to its first section.
    bool pathsOpen_ = true;
    bool endCaps_ = true;
    int sweepToken_ = 0;
    ComPtr<IUnknown> table_;
    // Stays the zero vector when input 12 is absent; PrepareWork accepts only a unit vector from a
    // line that is given.
    tagGUnitVector direction_{0, 0, 0};
    int scaleToken_ = 0, twistToken_ = 0;
};

// Repeats the checks that made Delegated decline, now with an error for each. The sections have to
// be read before the start points, because those are counted against them and stored in their
// records.
HRESULT SweptSurfaceFeature::CheckInputs() {
    const unsigned version = static_cast<unsigned>(version_);
    int sweepType = 0;
    if (FAILED(pf::ReadCodeInput(Input(kInSweepType), &sweepType)) || !AcceptedSweepType(sweepType, version))
        return Fail(kSwErrorCode, "the sweep type is missing or not accepted");
    if (JIDREF* caps = Input(kInEndCaps)) {
        int code = 0;
        if (FAILED(pf::ReadCodeInput(caps, &code))) return Fail(kSwErrorCapsUnreadable, "the end caps cannot be read");
        endCaps_ = code == kEndCapsCode;
    } else if (version >= kCapsRequiredFrom) {
        return Fail(kSwErrorCapsUnreadable, "the end caps input is missing");
    }
    int pathCount = 0, sectionCount = 0;
    JIDREF* paths = List(kInPaths, &pathCount);
    JIDREF* sections = List(kInSections, &sectionCount);
    // Tested before the check for missing lists, so too many paths give their own error even if
    // there are no sections.
    if (paths && pathCount > kMaxPaths) return Fail(kSwErrorPathCount, "more than three paths");
    if (!paths || pathCount < 1 || !sections || sectionCount < 1) return Fail(kSwErrorInput, "no paths or no sections");
    bool sectionsOpen = true;
    if (FAILED(ReadCSRecords(sections, sectionCount, sections_, &sectionsOpen, &featureError_))) return E_FAIL;
    if (FAILED(ReadCSRecords(paths, pathCount, paths_, &pathsOpen_, &featureError_))) return E_FAIL;
    if (HRESULT hr = ReadStartPoints(); FAILED(hr)) return hr;
    for (int index : {static_cast<int>(kInStartExtent), static_cast<int>(kInEndExtent)}) {
        int code = 0;
        if (FAILED(pf::ReadCodeInput(Input(index), &code))) return Fail(kSwErrorCode, "an extent code is missing");
        if (code != kExtentCodeA && code != kExtentCodeB) return Fail(kSwErrorExtentCode, "an extent code is wrong");
    }
    // Translates the input code into the kernel's alignment token. The two codes that only newer
    // versions accept have none and end here.
    if (sweepType == sweep::kOrientationNormal) {
        sweepToken_ = GM_sweep_align_normal;
    } else if (sweepType == sweep::kOrientationParallel) {
        sweepToken_ = GM_sweep_align_parallel;
    } else {
        return Fail(kSwErrorSweepType, "the sweep type has no sweep of its own");
    }
    JMCleanCSUsedPartitions(paths_.Count(), paths_.Data(), nullptr);
    JMCleanCSUsedPartitions(sections_.Count(), sections_.Data(), nullptr);
    return S_OK;
}

// The start-point entities of each section from the first loft-sweep data
// element. An empty list, or more points than sections, is refused.
HRESULT SweptSurfaceFeature::ReadStartPoints() {
    int count = 0;
    JIDREF* data = List(kInLoftSweepData, &count);
    // Only the first element of the list is used; further ones are ignored.
    if (!data || count < 1 || !data[0].object) return Fail(kSwErrorStartPoints, "no loft-sweep data");
    std::vector<IUnknown*> points;
    if (HRESULT hr = pf::AskLoftMapPoints(data[0].object, points); FAILED(hr))
        return TB_REPORT(hr, "the start points cannot be read", kFunction);
    // Drops the references to the points at each return below, including the error returns.
    struct Release {
        std::vector<IUnknown*>& p;
        ~Release() {
            for (IUnknown* o : p)
                if (o) o->Release();
        }
    } release{points};
    // Fewer points than sections are allowed: with three sections and two points the third section
    // gets no start entities. One point too many would write past the records.
    if (static_cast<int>(points.size()) > sections_.Count())
        return Fail(kSwErrorStartPoints, "more start points than sections");
    for (size_t i = 0; i < points.size(); ++i) {
        // A point belongs to the section with the same index, so an empty entry is passed over
        // without moving the later ones up.
        if (!points[i]) continue;
        IJTopoProxy* proxy = nullptr;
        // An object that is not a selection is skipped quietly, while a selection that cannot be
        // read fails the feature.
        if (FAILED(pf::QueryAs(points[i], &proxy)) || !proxy) continue;
        std::vector<int> entities;
        const HRESULT hr = pf::AskSelectionEntities(proxy, entities);
        // Released before the result is tested, so that the failing path gives up the reference
        // too.
        proxy->Release();
        if (FAILED(hr)) return Fail(kSwErrorStartPoints, "a start point cannot be read");
        for (int e : entities) sections_.Data()[i].startEntities.Add(e);
    }
    return S_OK;
}

HRESULT SweptSurfaceFeature::PrepareWork() {
    // The build uses this table to give the picked entities their tokens, so it must be there
    // before Work starts.
    if (FAILED(QX_GetMonikerTableForTheGivenFeature(domain_.Get(), feature_.Get(), table_.ReleaseAndGetAddressOf())))
        return Fail(kSwErrorInput, "the feature's moniker table is not there");
    if (JIDREF* line = Input(kInDirection)) {
        if (!line->object) return TB_REPORT(E_POINTER, "the direction line is empty", kFunction);
        tagGPosition point{};
        bool queryFailed = false;
        if (HRESULT hr = pf::ReadLine(line->object, &point, &direction_, &queryFailed); FAILED(hr))
            return TB_REPORT(hr, "the direction line cannot be read", kFunction);
        const double length =
            std::sqrt(direction_.x * direction_.x + direction_.y * direction_.y + direction_.z * direction_.z);
        // The test for finite values is needed because a NaN length would compare false and pass.
        // A length of 1.0005 is refused, since the direction is not normalised here.
        if (!std::isfinite(length) || std::fabs(length - 1.0) > 1e-6)
            return TB_REPORT(E_INVALIDARG, "the direction line has no unit direction", kFunction);
    }
    int code = 0;
    // An option that is missing or unreadable is no error; it counts as code 0.
    scaleToken_ = sweep::MultiSweepScaleToken(SUCCEEDED(pf::ReadCodeInput(Input(kInScaleOption), &code)) ? code : 0);
    // Cleared so that an unreadable twist option does not inherit the scale option's code.
    code = 0;
    twistToken_ = sweep::MultiSweepTwistToken(SUCCEEDED(pf::ReadCodeInput(Input(kInTwistOption), &code)) ? code : 0);
    return S_OK;
}

HRESULT SweptSurfaceFeature::Work() {
    int body = 0;
    // The last two arguments go in as twist, then scale, matching the second and first option
    // tokens of the build. Swapping them would still compile, as both are int pointers.
    const HRESULT hr = JMBuildSweptSurfaceBody(
        paths_.Count(), paths_.Data(), pathsOpen_ ? 1 : 0, sections_.Count(), sections_.Data(), sweepToken_,
        feature_.Get(), domain_.Get(), table_.Get(), featureId_, &featureError_, &body,
        static_cast<unsigned>(version_), kSweptSurfaceType, endCaps_ ? 1 : 0, direction_, &twistToken_, &scaleToken_);
    if (FAILED(hr) || !body) return E_FAIL;
    // A sheet that folds onto itself passes the validity check: refuse it
    // as the sweep refuses a solid that would cross itself.
    bool folded = false;
    if (int err = pf::BodyFindSelfInterference(body, &folded)) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    // Reported with the sweep's own status for self-intersection, so the user sees the same error
    // as for a solid sweep that crosses itself.
    if (folded) {
        featureError_ = pf::FeatureErrorFromKernelError(GM_sweep_status_self_intersect);
        return TB_REPORT(E_FAIL, "the swept surface crosses itself", kFunction);
    }
    // Older versions keep the redundant edges and vertices, so their features recompute to the
    // same topology as before.
    if (static_cast<unsigned>(version_) >= kRedundantTopologyFrom)
        if (int err = pf::TopolDeleteRedundant(body)) {
            featureError_ = kSwErrorNaming;
            TB_KERNEL_REPORT(err, "the redundant topology could not be removed", kFunction);
            return E_FAIL;
        }
    // Only a body that has passed the checks above becomes the result.
    resultBody_ = body;
    return S_OK;
}

}  // namespace

// The form that goes through the skin even for one section and one path. It takes the sweep token
// only to ignore it, has no direction, scale or twist, and prepares its wires with version and
// type 0.
HRESULT JMCreateSweptSurface(int pathCount, LoftCSRecord* paths, int pathsOpen, int sectionCount,
                             LoftCSRecord* sections, int, IUnknown* feature, IUnknown* domain, IUnknown* monikerTable,
                             int featureId, int* featureError, int* body, unsigned version, int featureType,
                             int endCaps) {
    SweptSurfaceBuild b;
    if (FAILED(PrepareBuild(b, pathCount, paths, pathsOpen, sectionCount, sections, feature, domain, monikerTable,
                            featureId, featureError, 0, 0, endCaps, version, featureType)))
        return E_FAIL;
    const bool timed = pf::DebugFlag(kSweptSurfaceTimingFlag);
    CATPStopWatch watch;
    watch.StartTiming();
    int made = 0;
    // The watch covers the skin and the making of the body, not the wires before or the naming
    // after. A failed skin leaves no timing line.
    if (int status = SkinSections(b, &made)) return BuildFailed(status, featureError, made);
    watch.StopTiming();
    if (timed) AppendTimingFigures(kOwnSkinLine, watch);
    return NameSweptBody(b, pathCount, sectionCount, feature, domain, featureId, version, featureType, featureError,
                         made, body);
}

}  // namespace surface

// The kernel form: one section along one path is swept, and other counts go to the skin. Sweep
// token, direction, scale and twist act only on the single sweep; the skin branch does not use
// them.
extern "C" HRESULT JMCreateSweptSurface(int pathCount, LoftCSRecord* paths, int pathsOpen, int sectionCount,
                                        LoftCSRecord* sections, int sweepToken, IUnknown* feature, IUnknown* domain,
                                        IUnknown* monikerTable, int featureId, int* featureError, int* body,
                                        unsigned version, int featureType, int endCaps, tagGUnitVector direction,
                                        int* secondOptionToken, int* firstOptionToken) {
    using namespace surface;
    SweptSurfaceBuild b;
    if (FAILED(PrepareBuild(b, pathCount, paths, pathsOpen, sectionCount, sections, feature, domain, monikerTable,
                            featureId, featureError, version, featureType, endCaps, version, featureType)))
        return E_FAIL;
    if (version >= kSecondSkinOptionFrom) b.options.i28 = kSecondSkinOption;
    int made = 0;
    // Both counts must be one. Two sections on one path, or one section on two paths, are skinned.
    if (pathCount == 1 && sectionCount == 1) {
        LoftCSRecord& section = sections[0];
        SweepProfilePlane plane{};
        if (section.planeValid) {
            plane.origin = tagGPosition{section.sectionPlane.origin[0], section.sectionPlane.origin[1],
                                        section.sectionPlane.origin[2]};
            plane.normal = tagGUnitVector{section.sectionPlane.normal[0], section.sectionPlane.normal[1],
                                          section.sectionPlane.normal[2]};
        }
        // A section without a valid plane is swept with a null plane. The sweep also fills the
        // build's own map, which the destructor of the build frees.
        const int status = JMSweepAlongWire(domain, featureId, 0, &section.wireBody, section.planeValid ? &plane : nullptr,
                                  paths[0].wireBody, 0, 0, feature, 0, sweepToken, &made, &b.map, version,
                                  featureType, 0, 0, endCaps, &direction, nullptr, nullptr, secondOptionToken,
                                  firstOptionToken);
        if (status) return BuildFailed(status, featureError, made);
        tagJMFaceToEdgeMap* edgeMap = nullptr;
        // Without a map the edge map stays null, and NameSweptBody falls back to the build's own
        // map for the edges.
        if (b.map)
            if (int err = MapWithSectionEdges(*b.map, section.wireBody, &edgeMap))
                return BuildFailed(err, featureError, made);
        const HRESULT named = NameSweptBody(b, pathCount, sectionCount, feature, domain, featureId, version,
                                            featureType, featureError, made, body, edgeMap);
        // The extended map belongs to this function and not to the build, so it is deleted here,
        // after the naming has used it and whether or not that succeeded.
        JMDeleteFaceToEdgeMap(&edgeMap);
        return named;
    }
    if (int status = SkinSections(b, &made)) return BuildFailed(status, featureError, made);
    return NameSweptBody(b, pathCount, sectionCount, feature, domain, featureId, version, featureType, featureError,
                         made, body);
}

extern "C" HRESULT JMBuildSweptSurfaceBody(int pathCount, LoftCSRecord* paths, int pathsOpen, int sectionCount,
                                           LoftCSRecord* sections, int sweepToken, IUnknown* feature,
                                           IUnknown* domain, IUnknown* monikerTable, int featureId, int* featureError,
                                           int* body, unsigned version, int featureType, int endCaps,
                                           tagGUnitVector direction, int* secondOptionToken, int* firstOptionToken) {
    using namespace surface;
    const bool timed = pf::DebugFlag(kSweptSurfaceTimingFlag);
    std::string name;
    if (timed) {
        name = LogSafe(domain ? pf::FeatureDebugName(domain, featureId) : std::string());
        AppendTimingLine(" --- FEATURE %s START ---\n", name);
    }
    const int option = pf::NamedOptionOr(kSweptSurfaceKernelOption, 1);
    // A parallel sweep takes the kernel form whatever the option says, because the other form
    // ignores the sweep token. Only a normal sweep with the option set to 0 takes the other form.
    const bool kernelForm = sweepToken == GM_sweep_align_parallel || option != 0;
    CATPStopWatch watch;
    watch.StartTiming();
    // The two functions share a name and differ in namespace and parameters; the qualifiers make
    // the choice plain, as the using directive above brings both into view.
    const HRESULT hr =
        kernelForm ? ::JMCreateSweptSurface(pathCount, paths, pathsOpen, sectionCount, sections, sweepToken, feature,
                                            domain, monikerTable, featureId, featureError, body, version, featureType,
                                            endCaps, direction, secondOptionToken, firstOptionToken)
                   : surface::JMCreateSweptSurface(pathCount, paths, pathsOpen, sectionCount, sections, sweepToken,
                                                   feature, domain, monikerTable, featureId, featureError, body,
                                                   version, featureType, endCaps);
    watch.StopTiming();
    if (timed) {
        AppendTimingFigures(option ? kKernelApiLine : kOwnApiLine, watch);
        AppendTimingLine(" ---  FEATURE %s END  ---\n\n", name);
    }
    return hr;
}

// Returns 1 or 0, and 0 for a null plane. The product with the normal is a distance only for a
// normal of unit length. For a plane through the origin with normal (0,0,1), the point (5,2,0)
// gives 0 and lies on it, while (5,2,0.001) does not.
extern "C" int JMIsPointOnCSPlane(tagGPosition point, const HostPlaneRecord* plane) {
    if (!plane) return 0;
    const tagGPosition origin{plane->origin[0], plane->origin[1], plane->origin[2]};
    if (McPositionEquals(point, origin)) return 1;
    const tagGVector d = McPositionDifference(origin, point);
    const tagGVector n{plane->normal[0], plane->normal[1], plane->normal[2]};
    return std::fabs(McDotProduct(d, n)) < surface::kOnPlaneTolerance ? 1 : 0;
}

namespace surface {
namespace {

// The plane of a picked first section from its first three vertices; false
// when they do not span one (fewer than three, or in a line).
bool PlaneOfVertices(const std::vector<int>& vertices, HostPlaneRecord* plane) {
    // Only the first three vertices are used, so the caller must know that the rest lie in the
    // same plane. When the answer is false, *plane has not been changed.
    if (vertices.size() < 3) return false;
    tagGPosition p[3]{};
    for (int i = 0; i < 3; ++i)
        if (pf::VertexPosition(vertices[static_cast<size_t>(i)], &p[i]) != GM_ERR_OK) return false;
    tagGVector u1 = McPositionDifference(p[0], p[1]), u2 = McPositionDifference(p[0], p[2]);
    const double l1 = McVectorLength(u1), l2 = McVectorLength(u2);
    // Two vertices at the same place give no direction. Written as a negated comparison, the test
    // also catches NaN.
    if (!(l1 > 0) || !(l2 > 0)) return false;
    u1 = tagGVector{u1.x / l1, u1.y / l1, u1.z / l1};
    u2 = tagGVector{u2.x / l2, u2.y / l2, u2.z / l2};
    const tagGVector c = McCrossProduct(u1, u2);
    const double lc = McVectorLength(c);
    // Both directions have unit length, so this is the sine of the angle between them. The points
    // (0,0,0), (1,0,0) and (0,2,0) give 1 and the normal (0,0,1); with (3,0,0) as the third point
    // it is 0 and there is no plane.
    if (!std::isfinite(lc) || lc < kOnPlaneTolerance) return false;  // collinear: no normal
    *plane = HostPlaneRecord{};
    const double o[3] = {p[0].x, p[0].y, p[0].z}, n[3] = {c.x / lc, c.y / lc, c.z / lc};
    for (int k = 0; k < 3; ++k) {
        plane->origin[k] = o[k];
        plane->normal[k] = n[k];
        plane->xDirection[k] = -n[k];
    }
    plane->flag0 = 0;
    return true;
}

}  // namespace
}  // namespace surface

// Does two jobs: it finds the plane of the first section, then makes each path's wire, edge list
// and sense. A picked first section must already have its wire, so the section wires come first.
extern "C" HRESULT JMGetCSPlane(LoftCSRecord* sections, int pathCount, LoftCSRecord* paths, IUnknown* feature,
                                IUnknown* domain, IUnknown*, int, unsigned version, int featureType,
                                int* featureError) {
    using namespace surface;
    static const char* const kPlaneFunction = "JMGetCSPlane";
    LoftCSRecord& first = sections[0];
    // Cleared first, so that a plane left from earlier use is not taken for this one.
    first.planeValid = 0;
    if (first.kind == kLoftCSProfile) {
        if (FAILED(pf::ReadProfilePlane(first.profile, &first.sectionPlane)))
            return TB_REPORT(E_FAIL, "the section's plane cannot be read", kPlaneFunction);
        first.planeValid = 1;
    } else if (first.kind == kLoftCSEntities) {
        bool planar = true;
        // Other feature types and versions below 11 skip this test and take the plane from three
        // vertices even if the section leaves it.
        if (featureType == kSweptSurfaceType && version >= kPlanarCheckFrom) {
            std::vector<int> edges;
            TAG_LIST list;
            if (pf::BodyAskEdges(first.wireBody, edges) == GM_ERR_OK)
                for (int e : edges) list.Add(e);
            planar = JMIsEdgeListNonPlanar(&list) == 0;
        }
        if (planar) {
            std::vector<int> vertices;
            if (int err = pf::BodyAskVertices(first.wireBody, vertices)) {
                TB_KERNEL_REPORT(err, "the section's vertices cannot be read", kPlaneFunction);
                return E_FAIL;
            }
            // A section without a plane is no failure: the flag stays 0, the sweep runs without a
            // plane, and the paths below keep their sense and edge order.
            first.planeValid = PlaneOfVertices(vertices, &first.sectionPlane) ? 1 : 0;
        }
    } else {
        return TB_REPORT(E_FAIL, "the first section is neither a profile nor a selection", kPlaneFunction);
    }
    for (int i = 0; i < pathCount; ++i) {
        LoftCSRecord& r = paths[i];
        if (r.kind == kLoftCSProfile) {
            if (FAILED(pf::CreateNamedProfileWireOfSurface(domain, r.profile, feature, &r.wireBody)) || !r.wireBody) {
                *featureError = kSwErrorPathWire;
                return TB_REPORT(E_FAIL, "the path's named wire could not be made", kPlaneFunction);
            }
        } else if (r.kind == kLoftCSEntities) {
            if (int err = pf::MinimumBodyCreate(&r.wireBody)) {
                TB_KERNEL_REPORT(err, "the path wire could not be started", kPlaneFunction);
                return E_FAIL;
            }
            for (int e : pf::TagsOf(r.entities)) {
                // Each picked edge is copied into a fresh wire and its tokens are copied after it,
                // so the names of the sheet can refer to the original edge.
                int newEdge = 0;
                if (!pf::AddEdgeToWireBody(r.wireBody, e, true, false, &newEdge) || !newEdge)
                    return TB_REPORT(E_FAIL, "a path edge could not join the wire", kPlaneFunction);
                if (JMMonikerTableCopyAttributes(e, newEdge) < 0)  // 1: the edge had no tokens
                    return TB_REPORT(E_FAIL, "a path edge's tokens could not be copied", kPlaneFunction);
            }
        } else {
            return TB_REPORT(E_FAIL, "a path is neither a profile nor a selection", kPlaneFunction);
        }
        if (int err = WireEdgesToRecord(r)) {
            TB_KERNEL_REPORT(err, "the path's edges cannot be read", kPlaneFunction);
            return E_FAIL;
        }
        // The sense is judged against the section plane, so without a plane neither the sense nor
        // the order of the edges is settled here.
        if (!first.planeValid) continue;
        int open = 0, start = 0, end = 0;
        // A closed path has no ends to compare with the plane and is left as it is.
        if (JMOpenWire(r.wireBody, &open, &start, &end) != GM_ERR_OK || !open || !start || !end) continue;
        tagGPosition a{}, b{};
        // The path should run away from the section. If its start lies on the plane the sense is
        // 1; if only its end does, the sense is 0, which ProfileOf hands to the skin as -1. If
        // neither does, the sense keeps its earlier value.
        if (pf::VertexPosition(start, &a) == GM_ERR_OK && JMIsPointOnCSPlane(a, &first.sectionPlane)) {
            r.sense = 1;
        } else if (pf::VertexPosition(end, &b) == GM_ERR_OK && JMIsPointOnCSPlane(b, &first.sectionPlane)) {
            r.sense = 0;
        }
        // The edges are chained from the start vertex whichever end lies on the plane; a reversed
        // path is expressed by its sense alone.
        if (JMOrderLoftCSEdges(start, r.edgeCount, r.edges))
            return TB_REPORT(E_FAIL, "the path's edges cannot be put in order", kPlaneFunction);
    }
    return S_OK;
}

extern "C" HRESULT JMSweptSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                           IUnknown** propertyCopy, void* passThrough) {
    using namespace surface;
    // With another count or no inputs the delegated routes are not tried, and the recompute frame
    // receives the call as it came.
    if (count == kInputCount && inputs) {
        HRESULT status = S_OK;
        if (Delegated(count, inputs, output, &status)) return status;
    }
    SweptSurfaceFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}
