// The stitched surface on the recompute skeleton: the input sheets sewn into
// one body, named from the faces beside its new edges; a sew that leaves
// several bodies fails and reports the inputs that did not join the first.
#include "surface/StitchSurface.h"

#include <gmkernel/gm.h>
#include <gmkernel/gm_geom.h>
#include <gmkernel/gm_ops.h>
#include <tarnbrook/codes.h>
#include <tarnbrook/feature_errors.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"
#include "frame/TokenAttributes.h"
#include "frame/PlatformSheetBuild.h"
#include "frame/TokenList.h"

MultiStitchFeatureData& StitchRecord() {
    static MultiStitchFeatureData record;
    return record;
}

void DeletePartAttributesOfDefinition(int attdef, int part) {
    std::vector<int> attribs;
    if (pf::PartAskAllAttribs(part, attdef, attribs) != GM_ERR_OK) return;
    pf::DeleteEntities(attribs);
}

extern "C" int QXRecordMultiStitchFeatureData(bool on) {
    StitchRecord().recording = on;
    return 0;
}

extern "C" int QXGetMultiStitchFeatureData(std::vector<std::vector<int>>* lists, bool clear) {
    if (!lists) return E_POINTER;
    *lists = StitchRecord().lists;
    if (clear) std::vector<std::vector<int>>().swap(StitchRecord().lists);
    return 0;
}

namespace surface {
namespace {

constexpr const char* kStitchFunction = "JMStitchSurfaceAssocFunc";
constexpr int kStitchInputs = 8;
constexpr int kStitchInSurfaces = 2;
constexpr int kStitchInOptions = 3;
constexpr int kStitchOptionSewFlag = 0;
constexpr int kStitchOptionTolerance = 1;
// One unit in the last place above 1e-6.
const double kStitchDefaultTolerance = std::nextafter(1e-6, 1.0);
// The first int of a stitch source attribute sets it apart from a label.
constexpr int kStitchSourceMarker = INT_MAX;
// The body kind of a construction body's own sheets.
constexpr int kConstructionBodyKind = 1;

constexpr int kStitchErrorNoSurfaces = 2750;
constexpr int kStitchErrorSolidInput = 2751;
constexpr int kStitchErrorSeveralBodies = 2752;
constexpr int kStitchWarningSingleInput = 2789;
constexpr int kStitchErrorGeneralBody = 60;
constexpr int kStitchErrorFallback = 51;
// From this version the inputs themselves are sewn (before: copies).
constexpr int kStitchVersionSewInputs = 2;
constexpr int kStitchVersionGeneralCheck = 1;
// A sew tolerance given above the default may close gaps, never bridge the
// shapes themselves: it stays below this fraction of the shortest edge of the inputs and below
// this fraction of the diagonal of the box round all of them.
constexpr double kStitchToleranceOfShortestEdge = 0.1;
constexpr double kStitchToleranceOfBox = 1e-3;
// Faces of two sheets whose names the stitch made equal: each keeps the name
// id it had before, under this bind name.
constexpr const char* kStitchSourceBindFunction = "StitchSurfSourceBndFunc";

// Orientation samples: a flag bit for a face the sew reversed, and a bit
// every stored pair carries.
constexpr int kStitchSampleReversed = 1;
constexpr int kStitchSampleAlways = 1 << 28;
// Below this the sewn face's normal no longer agrees with the sheet's.
constexpr double kStitchSameSenseDot = 1e-8;

// One point of each input sheet's first face, with the face normal there,
// taken before the sew and looked at again on the sewn body.
struct StitchOrientationSample {
    int face = 0;
    tagGPosition point{};
    tagGVector normal{};
    int nameId = 0;
    int flags = kStitchSampleAlways;
};

// The normalised edge parameters tried for a sample, in order.
const std::vector<double>& StitchSampleParameters() {
    static const std::vector<double> parameters{0.0, static_cast<double>(0.2f), static_cast<double>(0.6f),
                                                static_cast<double>(0.8f), 1.0};
    return parameters;
}

// For each sheet, its first face labelled with its own tag and the first
// point of the face's boundary at which the face has a normal.
HRESULT JMRecordStitchOrientationSamples(const std::vector<int>& sheets,
                                         std::vector<StitchOrientationSample>& samples) {
    samples.clear();
    for (int sheet : sheets) {
        std::vector<int> faces;
        if (pf::AskTopolOfClass(sheet, GM_CLASS_face, faces) != GM_ERR_OK || faces.empty()) return E_FAIL;
        StitchOrientationSample sample;
        sample.face = faces.front();
        if (pf::SetLabel(sample.face, sample.face) != GM_ERR_OK) return E_FAIL;
        std::vector<int> edges;
        if (pf::AskTopolOfClass(sample.face, GM_CLASS_edge, edges) != GM_ERR_OK || edges.empty()) return E_FAIL;
        bool found = false;
        for (size_t e = 0; e < edges.size() && !found; ++e) {
            std::vector<tagGPosition> points;
            if (pf::SampleFacePoints(sample.face, edges[e], StitchSampleParameters(), points) != GM_ERR_OK)
                return E_FAIL;
            for (const tagGPosition& point : points) {
                tagGUnitVector n{};
                if (pf::FaceNormalAtPoint(sample.face, point, &n) != GM_ERR_OK) continue;
                sample.point = point;
                sample.normal = tagGVector{n.x, n.y, n.z};
                found = true;
                break;
            }
        }
        if (!found) return E_FAIL;
        // A sheet without a name yet has no id to keep its sample under.
        if (FAILED(pf::AskBodyNameId(sheet, &sample.nameId))) sample.nameId = 0;
        samples.push_back(sample);
    }
    return S_OK;
}

// Sets the reversed bit of each sample whose face the sew turned over.
HRESULT JMMarkReversedStitchSamples(int body, std::vector<StitchOrientationSample>& samples) {
    // The labelled entities of the body, read once for every sample (each
    // label asked alone would read all the part's labels again).
    std::map<int, std::vector<int>> labelled;
    std::vector<int> attribs;
    if (pf::PartAskAllAttribs(body, pf::GetAttdef(pf::Attdef::Label), attribs) != GM_ERR_OK) return E_FAIL;
    for (int a : attribs) {
        std::vector<int> values;
        int owner = 0;
        if (pf::AttribAskInts(a, 0, values) != GM_ERR_OK || values.empty()) continue;
        if (pf::AttribAskOwner(a, &owner) == GM_ERR_OK && owner) labelled[values.front()].push_back(owner);
    }
    for (StitchOrientationSample& sample : samples) {
        const auto found = labelled.find(sample.face);
        if (found == labelled.end()) continue;
        const std::vector<int>& faces = found->second;
        if (faces.size() > 1) return E_FAIL;
        tagGUnitVector n{};
        if (pf::FaceNormalAtPoint(faces.front(), sample.point, &n) != GM_ERR_OK) return E_FAIL;
        const double dot = n.x * sample.normal.x + n.y * sample.normal.y + n.z * sample.normal.z;
        if (dot < kStitchSameSenseDot) sample.flags |= kStitchSampleReversed;
    }
    return S_OK;
}

// A sewn sheet faces the way the stored pairs say its first input faced
// it: when the first sheet's stored reversed bit differs from this sew's,
// the body is turned over (a solid keeps its outward sense).
int JMOrientStitchedBody(int body, std::vector<StitchOrientationSample>& samples,
                         const std::vector<PersistentIntPair>& stored) {
    if (samples.empty()) return GM_ERR_OK;
    int type = 0;
    if (int err = pf::BodyAskType(body, &type)) return err;
    if (type == GM_BODY_type_solid) return GM_ERR_OK;
    const StitchOrientationSample& first = samples.front();
    for (const PersistentIntPair& pair : stored) {
        if (pair.first != first.nameId) continue;
        if ((pair.second & kStitchSampleReversed) == (first.flags & kStitchSampleReversed)) continue;
        if (int err = pf::BodyReverseOrientation(body)) return err;
        for (StitchOrientationSample& sample : samples) sample.flags ^= kStitchSampleReversed;
        break;
    }
    return GM_ERR_OK;
}

// Tags each face of the sheet with {marker, index}: the faces carry it
// through the sew, so each sewn body tells which inputs it holds.
int JMSetStitchSourceAttribute(int sheet, int index) {
    const int def = pf::GetAttdef(pf::Attdef::Label);
    if (def == 0) return GM_ERR_general;
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(sheet, faces)) return err;
    for (int face : faces) {
        int attrib = 0;
        if (int err = pf::AttribCreateEmpty(face, def, &attrib)) return err;
        if (int err = pf::AttribSetInts(attrib, 0, {kStitchSourceMarker, index})) return err;
    }
    return GM_ERR_OK;
}

// An empty mark on every open edge of the sheet.
int JMMarkLaminarEdges(int sheet) {
    const int def = pf::GetAttdef(pf::Attdef::Mark);
    if (def == 0) return GM_ERR_general;
    std::vector<int> edges;
    if (int err = pf::BodyFindLaminarEdges(sheet, edges)) return err;
    for (int edge : edges) {
        int attrib = 0;
        if (int err = pf::MarkEntity(edge, def, &attrib)) return err;
    }
    return GM_ERR_OK;
}

// The input indices whose faces ended in the body, ascending.
int JMCollectStitchSourceIndices(int body, std::vector<int>& indices) {
    indices.clear();
    const int def = pf::GetAttdef(pf::Attdef::Label);
    if (def == 0) return GM_ERR_general;
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(body, faces)) return err;
    std::map<int, bool> seen;
    for (int face : faces) {
        std::vector<int> attribs;
        if (int err = pf::EntityAskAttribs(face, def, attribs)) return err;
        for (int a : attribs) {
            std::vector<int> values;
            if (pf::AttribAskInts(a, 0, values) == GM_ERR_OK && values.size() == 2 &&
                values[0] == kStitchSourceMarker)
                seen[values[1]] = true;
        }
    }
    for (const auto& entry : seen) indices.push_back(entry.first);
    return GM_ERR_OK;
}

// Whether a sew tolerance is small beside the sheets: below a fraction of
// their shortest edge and of the diagonal of their box. A sheet whose
// edges or box cannot be asked is measured by what can be asked.
bool StitchToleranceFits(const std::vector<int>& sheets, double tolerance) {
    double shortest = std::numeric_limits<double>::infinity();
    double lo[3] = {shortest, shortest, shortest}, hi[3] = {-shortest, -shortest, -shortest};
    for (int sheet : sheets) {
        GM_box_t box{};
        if (pf::BodyFindBox(sheet, &box) == 0)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], box.coord[c]);
                hi[c] = std::max(hi[c], box.coord[c + 3]);
            }
        std::vector<int> edges;
        if (pf::BodyAskEdges(sheet, edges) != 0) continue;
        for (int e : edges) {
            int curve = 0;
            GM_interval_t interval{};
            double length = 0.0;
            if (pf::EdgeAskCurve(e, &curve) == 0 && curve && pf::EdgeFindInterval(e, &interval) == 0 &&
                pf::CurveLength(curve, interval, &length) == 0 && length > 0.0)
                shortest = std::min(shortest, length);
        }
    }
    if (!(tolerance < kStitchToleranceOfShortestEdge * shortest)) return false;
    if (hi[0] >= lo[0]) {
        const double diagonal = std::hypot(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
        if (!(tolerance < kStitchToleranceOfBox * diagonal)) return false;
    }
    return true;
}

class StitchSurfaceFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        static const tb::frame::RecomputeOptions options = [] {
            tb::frame::RecomputeOptions o;
            o.function = kStitchFunction;
            o.inputCount = kStitchInputs;
            o.resultKind = kResultKindConstruction;
            o.debugName = "stisurf";
            return o;
        }();
        return options;
    }
    StitchSurfaceFeature(int count, AssocArg* inputs, IUnknown* context, IUnknown* output, IUnknown** copy,
                         void* pass)
        : RecomputeFrame(Options(), count, inputs, context, output, copy, pass) {}

protected:
    HRESULT CheckInputs() override;
    HRESULT PrepareWork() override;
    HRESULT Work() override;
    HRESULT NameResult() override;
    void Cleanup(HRESULT status) override;
    void FillRecords(FeatureResultBody* records, int count) override;
    HRESULT FinalStatus(HRESULT hr) override;

private:
    HRESULT CollectSheets();
    HRESULT ReadOptions();
    HRESULT PrepareSheet(int input, int* sheet);
    HRESULT NameUnnamedEntities(int body);
    HRESULT TellSourceFacesApart(const std::vector<int>& sheets);

    std::vector<int> inputs_;   // input bodies, input order, no duplicates
    std::vector<int> nameIds_;  // their name ids (from version 2)
    std::vector<int> sewn_;     // the bodies the sew gave
    std::map<int, int> sourceNameIds_;  // sheet face -> its first name id before the stitch named it
    std::vector<StitchOrientationSample> samples_;
    std::vector<PersistentIntPair> storedPairs_;  // the feature's, as the last recompute left them
    bool sewFlag_ = false;
    double tolerance_ = kStitchDefaultTolerance;
    ComPtr<IUnknown> table_;
    FeatureErrorEntities errorEntities_;
};

HRESULT StitchSurfaceFeature::CheckInputs() {
    // The entities a previous failure reported go first.
    HRESULT hr = pf::TellFeatureErrorEntities(feature_.Get(), nullptr);
    if (FAILED(hr)) return hr;
    if (FAILED(hr = CollectSheets())) return hr;
    return ReadOptions();
}

HRESULT StitchSurfaceFeature::CollectSheets() {
    int elements = 0;
    JIDREF* list = List(kStitchInSurfaces, &elements);
    if (!list || elements <= 0) {
        featureError_ = kStitchErrorNoSurfaces;
        return E_FAIL;
    }
    auto addBody = [this](int body) {
        for (int b : inputs_)
            if (b == body) return;
        inputs_.push_back(body);
    };
    for (int i = 0; i < elements; ++i) {
        if (!list[i].object) {
            featureError_ = kFeatureErrorInput1;
            return E_FAIL;
        }
        std::vector<int> bodies;
        if (pf::IsConstructionBodyIID(list[i].iid)) {
            if (FAILED(pf::AskOwnerBodies(list[i].object, kConstructionBodyKind, bodies))) {
                featureError_ = kFeatureErrorInput1;
                return E_FAIL;
            }
        } else {
            std::vector<int> entities;
            HRESULT hr = pf::AskSelectionEntities(list[i].object, entities);
            if (FAILED(hr)) {
                featureError_ = kStitchErrorNoSurfaces;
                return E_FAIL;
            }
            for (int e : entities) {
                const int body = pf::IsOfClass(e, GM_CLASS_body) ? e : pf::GetOwningBody(e);
                if (body) bodies.push_back(body);
            }
        }
        if (bodies.empty()) {
            featureError_ = kStitchErrorNoSurfaces;
            return E_FAIL;
        }
        for (int body : bodies) {
            int type = 0;
            if (pf::BodyAskType(body, &type) != GM_ERR_OK) {
                featureError_ = kStitchErrorNoSurfaces;
                return E_FAIL;
            }
            if (type == GM_BODY_type_solid) {
                featureError_ = kStitchErrorSolidInput;
                return E_FAIL;
            }
            addBody(body);
        }
    }
    if (inputs_.empty()) {
        featureError_ = kStitchErrorNoSurfaces;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT StitchSurfaceFeature::ReadOptions() {
    int elements = 0;
    JIDREF* list = List(kStitchInOptions, &elements);
    for (int i = 0; list && i < elements; ++i) {
        if (i != kStitchOptionSewFlag && i != kStitchOptionTolerance) continue;
        double value = 0.0;
        IUnknown* typed = nullptr;
        HRESULT hr = tb::frame::QueryOwn(&list[i], &typed);
        if (SUCCEEDED(hr)) {
            hr = pf::ReadValue(typed, &value);
            typed->Release();
        }
        if (FAILED(hr)) return E_FAIL;
        if (!std::isfinite(value)) return E_FAIL;
        if (i == kStitchOptionSewFlag) {
            sewFlag_ = value != 0.0;
        } else if (value > 0.0) {
            tolerance_ = value;
        } else {
            return E_FAIL;
        }
    }
    return S_OK;
}

HRESULT StitchSurfaceFeature::PrepareWork() {
    HRESULT hr = QX_GetMonikerTableForTheGivenFeature(domain_.Get(), feature_.Get(), &table_);
    if (FAILED(hr) || !table_) {
        pf::ReportError(E_POINTER, "no moniker table", __FILE__, __LINE__, kStitchFunction);
        return E_POINTER;
    }
    hr = pf::ReadPersistentPairs(feature_.Get(), storedPairs_);
    if (FAILED(hr)) {
        pf::ReportError(hr, "no persistent pair list", __FILE__, __LINE__, kStitchFunction);
        return hr;
    }
    return S_OK;
}

// The sheet that goes into the sew, named as the feature's: the input itself
// from version 2, a copy before.
HRESULT StitchSurfaceFeature::PrepareSheet(int input, int* sheet) {
    *sheet = input;
    const auto noteSourceNames = [this](int body) {
        std::vector<int> faces;
        pf::BodyAskFaces(body, faces);
        for (int f : faces) {
            int id = pf::kNoNameId;
            if (pf::AskFirstNameId(f, &id) >= 0) sourceNameIds_[f] = id;
        }
    };
    if (version_ >= kStitchVersionSewInputs) {
        noteSourceNames(input);
        int id = 0;
        pf::AskBodyNameId(input, &id);
        nameIds_.push_back(id);
        if (FAILED(pf::PrepareBodyNames(input)) || FAILED(pf::StampNamesWithFeature(input, featureId_, 1)) ||
            FAILED(pf::NameCopiedBody(input, domain_.Get(), featureId_)) || FAILED(pf::FinishBodyNames(input))) {
            featureError_ = kFeatureErrorNaming;
            return E_FAIL;
        }
        return S_OK;
    }
    if (int err = pf::Copy(input, sheet)) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    noteSourceNames(*sheet);
    int id = featureId_;
    if (FAILED(pf::PrepareBodyNames(*sheet)) || FAILED(pf::StampNamesWithFeature(*sheet, featureId_, 1)) ||
        FAILED(pf::NameCopiedBody(*sheet, domain_.Get(), &id, 0)) || FAILED(pf::FinishBodyNames(*sheet))) {
        featureError_ = kFeatureErrorNaming;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT StitchSurfaceFeature::Work() {
    HRESULT sampled = JMRecordStitchOrientationSamples(inputs_, samples_);
    if (FAILED(sampled)) return sampled;
    std::vector<int> sheets;
    for (int input : inputs_) {
        int sheet = 0;
        HRESULT hr = PrepareSheet(input, &sheet);
        if (FAILED(hr)) return hr;
        sheets.push_back(sheet);
    }
    if (sheets.size() == 1) {
        // Nothing to sew: the sheet is the result, with a warning.
        resultBody_ = sheets.front();
        featureError_ = kStitchWarningSingleInput;
        return S_OK;
    }
    if (tolerance_ > kStitchDefaultTolerance && !StitchToleranceFits(sheets, tolerance_)) {
        featureError_ = kStitchErrorSeveralBodies;
        return E_FAIL;
    }
    if (FAILED(TellSourceFacesApart(sheets))) {
        featureError_ = kFeatureErrorNaming;
        return E_FAIL;
    }
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (int err = JMSetStitchSourceAttribute(sheets[i], (int)i)) {
            kernelStatus_ = err;
            return E_FAIL;
        }
        if (int err = JMMarkLaminarEdges(sheets[i])) {
            kernelStatus_ = err;
            return E_FAIL;
        }
    }
    if (int err = pf::SewSheets(sheets, sewFlag_, tolerance_, sewn_)) {
        pf::ReportKernelError(err, "FsSewSheets", __FILE__, __LINE__, kStitchFunction);
        featureError_ = kStitchErrorSeveralBodies;
        return E_FAIL;
    }
    if (sewn_.empty()) {
        featureError_ = kStitchErrorSeveralBodies;
        return E_FAIL;
    }
    if (sewn_.size() > 1) {
        for (size_t b = 0; b < sewn_.size(); ++b) {
            std::vector<int> indices;
            if (int err = JMCollectStitchSourceIndices(sewn_[b], indices)) {
                kernelStatus_ = err;
                return E_FAIL;
            }
            std::vector<int> bodies;
            for (int index : indices)
                if (index >= 0 && index < (int)inputs_.size()) bodies.push_back(inputs_[(size_t)index]);
            if (b > 0)
                for (int body : bodies) errorEntities_.AddEntity(body);
            if (StitchRecord().recording && !bodies.empty()) StitchRecord().lists.push_back(bodies);
        }
        featureError_ = kStitchErrorSeveralBodies;
        return E_FAIL;
    }
    resultBody_ = sewn_.front();
    int type = 0;
    if (int err = pf::BodyAskType(resultBody_, &type)) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    if (version_ >= kStitchVersionGeneralCheck && type == GM_BODY_type_general) {
        featureError_ = kStitchErrorGeneralBody;
        return E_FAIL;
    }
    HRESULT marked = JMMarkReversedStitchSamples(resultBody_, samples_);
    if (FAILED(marked)) return marked;
    if (int err = JMOrientStitchedBody(resultBody_, samples_, storedPairs_)) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    if (int err = pf::TopolDeleteRedundant(resultBody_)) {
        kernelStatus_ = err;
        return E_FAIL;
    }
    return S_OK;
}

// Sheets of different features may carry faces whose names become equal
// once the stitch makes them its own (offsets of one body's faces, each named
// by its own feature from the same token): a path to one would find them
// all. Each such face is given a name of this feature keyed by the name id
// it had before, which its source feature set and which stays the same in
// every regeneration. Faces whose names differ are left as they are.
HRESULT StitchSurfaceFeature::TellSourceFacesApart(const std::vector<int>& sheets) {
    // the path bytes of a face's names (as a string: a plain byte key) -> (sheet, face)
    std::map<std::string, std::vector<std::pair<size_t, int>>> byNames;
    for (size_t i = 0; i < sheets.size(); ++i) {
        std::vector<int> faces;
        if (pf::BodyAskFaces(sheets[i], faces) != GM_ERR_OK) return E_FAIL;
        for (int f : faces) {
            if (!pf::IsNamed(f)) continue;
            std::vector<unsigned char> names;
            if (FAILED(pf::EntityPathBytes(f, sheets[i], domain_.Get(), names))) return E_FAIL;
            byNames[std::string(names.begin(), names.end())].emplace_back(i, f);
        }
    }
    for (const auto& entry : byNames) {
        const std::vector<std::pair<size_t, int>>& faces = entry.second;
        const size_t firstSheet = faces.front().first;
        const bool acrossSheets = std::any_of(faces.begin(), faces.end(),
                                              [firstSheet](const auto& o) { return o.first != firstSheet; });
        if (!acrossSheets) continue;
        for (const auto& sheetFace : faces) {
            const int face = sheetFace.second;
            const auto source = sourceNameIds_.find(face);
            if (source == sourceNameIds_.end() || source->second == pf::kNoNameId) continue;
            TokenList ids;
            ids.AddTail(source->second);
            if (FAILED(JMCreateTokenBasedUnknownAttribute(domain_.Get(), face, featureId_, nullptr, &ids,
                                                          kStitchSourceBindFunction, false)))
                return E_FAIL;
        }
    }
    return S_OK;
}

// Each entity the sheets' names don't cover (an edge the sew made of two) is
// named from the tokens of the faces beside it.
HRESULT StitchSurfaceFeature::NameUnnamedEntities(int body) {
    std::vector<int> unnamed;
    if (FAILED(pf::CollectUnnamedEntities(body, GM_CLASS_face, unnamed)) ||
        FAILED(pf::CollectUnnamedEntities(body, GM_CLASS_edge, unnamed)))
        return E_FAIL;
    if (unnamed.empty()) return S_OK;
    TAG_LIST adjacent;
    std::vector<std::vector<int>> facesOf(unnamed.size());
    for (size_t i = 0; i < unnamed.size(); ++i) {
        if (pf::AskTopolOfClass(unnamed[i], GM_CLASS_face, facesOf[i]) != GM_ERR_OK) return E_FAIL;
        for (int f : facesOf[i]) {
            bool isUnnamed = false;
            for (int u : unnamed) isUnnamed = isUnnamed || u == f;
            if (!isUnnamed) adjacent.Add(f);
        }
    }
    HRESULT hr = S_OK;
    if (adjacent.ValidCount() > 0 &&
        FAILED(JMMonikerTableUpdateAndAttributeEntities(table_.Get(), feature_.Get(), domain_.Get(), &adjacent)))
        hr = E_FAIL;
    for (size_t i = 0; SUCCEEDED(hr) && i < unnamed.size(); ++i) {
        TokenList tokens;
        for (int f : facesOf[i]) {
            int token = 0;
            // A face without a token gives no value of its own.
            if (JMAttributeHasTokenAttribute(f, &token, nullptr) == 0) tokens.AddTail(token);
        }
        const bool isEdge = pf::IsOfClass(unnamed[i], GM_CLASS_edge);
        if (tokens.IsEmpty() ||
            FAILED(QXCreateSurfByBoundaryTokenAttribute(domain_.Get(), unnamed[i], featureId_, &tokens, isEdge)))
            hr = E_FAIL;
    }
    JMDeleteTemporaryAttributeTokens(body);
    return hr;
}

HRESULT StitchSurfaceFeature::NameResult() {
    if (FAILED(NameUnnamedEntities(resultBody_)) ||
        FAILED(pf::NameResultBody(domain_.Get(), resultBody_, featureId_))) {
        featureError_ = kFeatureErrorNaming;
        return E_FAIL;
    }
    // The samples' pairs stand for this sew at the next recompute.
    std::vector<PersistentIntPair> pairs;
    for (const StitchOrientationSample& sample : samples_) pairs.push_back({sample.nameId, sample.flags});
    HRESULT hr = pf::WritePersistentPairs(feature_.Get(), pairs);
    if (FAILED(hr)) pf::ReportError(hr, "persistent pairs not written", __FILE__, __LINE__, kStitchFunction);
    return hr;
}

void StitchSurfaceFeature::Cleanup(HRESULT status) {
    // The labels and marks set for the sew leave with it.
    const int labels = pf::GetAttdef(pf::Attdef::Label);
    const int marks = pf::GetAttdef(pf::Attdef::Mark);
    std::vector<int> bodies = sewn_;
    if (resultBody_ && sewn_.empty()) bodies.push_back(resultBody_);
    for (int body : bodies) {
        if (!pf::IsEntity(body)) continue;
        if (labels) DeletePartAttributesOfDefinition(labels, body);
        if (marks) DeletePartAttributesOfDefinition(marks, body);
    }
    // Copies were sewn (early versions): the sample labels come off the inputs.
    if (version_ < kStitchVersionSewInputs)
        for (size_t i = 0; i < samples_.size() && i < inputs_.size(); ++i)
            if (pf::IsEntity(inputs_[i])) pf::AskLabelledEntity(inputs_[i], samples_[i].face);
    if (FAILED(status) && featureError_ == 0 && kernelStatus_ == 0) featureError_ = kStitchErrorFallback;
}

void StitchSurfaceFeature::FillRecords(FeatureResultBody* records, int count) {
    RecomputeFrame::FillRecords(records, count);
    if (count < 1 || version_ < kStitchVersionSewInputs || nameIds_.empty()) return;
    // The input bodies' name ids, in input order.
    records[0].intData = new std::int32_t[nameIds_.size()];
    for (size_t i = 0; i < nameIds_.size(); ++i) records[0].intData[i] = nameIds_[i];
    records[0].intSize = records[0].intCapacity = (std::int32_t)nameIds_.size();
}

HRESULT StitchSurfaceFeature::FinalStatus(HRESULT hr) {
    if (FAILED(hr) && errorEntities_.hasEntities) pf::TellFeatureErrorEntities(feature_.Get(), &errorEntities_);
    return RecomputeFrame::FinalStatus(hr);
}

}  // namespace
}  // namespace surface

extern "C" HRESULT JMStitchSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                            IUnknown** propertyCopy, void* passThrough) {
    // The record of the last multi-body stitch goes first, whatever follows.
    std::vector<std::vector<int>>().swap(StitchRecord().lists);
    surface::StitchSurfaceFeature feature(count, inputs, context, output, propertyCopy, passThrough);
    return feature.Run();
}
