// The thin feature's recompute and its staged builder: the inputs turned
// into face lists and thicknesses, the stages tried in order with the
// partition rolled back between them, the first recorded reason posted as
// the feature error; and the test-case input the builder can be rerun from.
#include "thin/ThinFeature.h"

#include <coreutil/stopwatch.h>
#include <entlist/taglist.h>
#include <gmkernel/gm.h>
#include <tarnbrook/codes.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "frame/Platform.h"
#include "frame/RecomputeFrame.h"

namespace {

// ReadInputs takes inputs 3 to 7 by position: 3 the wall thicknesses, 4 their face groups, 5 the
// optional open faces, 6 the cap thicknesses and 7 their face groups.
constexpr int kThinFeatureInputs = 11;
constexpr double kMinThickness = 1e-8;
constexpr int kBodiesOfTarget = 4;
constexpr int kTestCaseDebugFlag = 5;
constexpr int kGenericFailure = 3;
// Largest unsigned value, passed as the feature id when the recompute has no domain.
constexpr unsigned kNoFeatureId = static_cast<unsigned>(-1);

// Feature errors of the recompute.
constexpr int kErrorNoMemory = 10;
constexpr int kErrorVersionWrite = 50;
constexpr int kErrorThicknessUnread = 2560;
constexpr int kErrorThicknessTooSmall = 2561;
constexpr int kErrorGroupUnread = 2562;
constexpr int kErrorGroupFaces = 2563;
constexpr int kErrorOpenProxy = 2564;
constexpr int kErrorOpenFaces = 2565;
constexpr int kErrorCapThickness = 2566;
constexpr int kErrorCapProxy = 2568;
constexpr int kErrorCapFaces = 2569;
constexpr int kErrorGroupCounts = 2570;
constexpr int kErrorCapCounts = 2571;

// Pairs a reason code recorded by the builder's stages with the feature error posted for it.
struct FirstErrorRow {
    unsigned code;
    int featureError;
};
// The errors here lie around the input errors above: 2551 to 2559 come before them and 2572 after.
// A new row needs a number that neither set uses, or two causes would look the same to the user.
constexpr FirstErrorRow kFirstErrorRows[] = {
    {kThinErrCopySheet, 2551},   {kThinErrCapSheets, 2552},        {kThinErrSideEdges, 2553},
    {kThinErrOrientCaps, 2554},  {kThinErrTraceOrSew, 2555},       {kThinErrOffsetThick, 2556},
    {kThinErrOffsetCaps, 2557},  {kThinErrInnerLoops, 2558},       {kThinErrSideEdgeMissesCap, 2559},
    {kThinErrCapThicken, 2572},
};

// ---- test case ------------------------------------------------------------------------
constexpr char kTestCasePrefix[] = "thf";
// The highest number that the three digits of the name pattern hold without growing wider.
constexpr int kTestCaseNames = 999;
constexpr char kBodyFolder[] = "BODIES/";
constexpr char kBodyExtension[] = ".KXT";
// The test tree's input folder the name search also probes: a setting.
constexpr char kTestInputFolderVariable[] = "TARNBROOK_THIN_TEST_INPUT_DIR";
// Room for a test-case name and its terminator, shared by the search's candidate and the writer's
// buffer so that a name found by one fits the other.
constexpr std::size_t kNameRoom = 64;

// True for whatever stat can reach, a folder included. A path that cannot be examined counts as
// absent.
bool FileExists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

// "a" ... "z", then "aa", "ab", ...: the suffix of the k-th other cap body.
std::string CapBodySuffix(int k) {
    std::string s;
    // Base 26 without a zero digit: the subtraction of one after the division makes the carry
    // start again at 'a'. For k = 25 the loop gives 'z' and n becomes -1, so it stops. For k = 26
    // it gives 'a', n becomes 0, and a second pass puts another 'a' in front: "aa".
    int n = k;
    do {
        s.insert(s.begin(), static_cast<char>('a' + n % 26));
        n = n / 26 - 1;
    } while (n >= 0);
    return s;
}

// The file is reserved by name first and then written by its full path, so the handle is closed
// before the kernel opens the same file. If the reservation fails, the body is not transmitted.
bool TransmitNew(int body, const std::string& file) {
    // created new, never through a link, before the body goes into it
    std::FILE* reserved = pf::CreateDiagnosticFile(file.c_str());
    if (!reserved) return false;
    std::fclose(reserved);
    return pf::TransmitBody(body, pf::DiagnosticsDirectory() + "/" + file) == 0;
}

// Writes the kernel's identifiers of the entities rather than their tags, separated by blanks and
// ended by a newline. An empty list still gives its line.
void WriteIds(std::FILE* f, const std::vector<int>& tags) {
    for (int t : tags) {
        int id = 0;
        pf::AskIdentifier(t, &id);
        std::fprintf(f, "%d ", id);
    }
    std::fprintf(f, "\n");
}

// ---- the recompute --------------------------------------------------------------------

tb::frame::RecomputeOptions ThinFeatureOptions() {
    tb::frame::RecomputeOptions o;
    o.function = "JMThinFeatureAssocFunc";
    o.inputCount = kThinFeatureInputs;
    o.countMismatchError = 0;
    o.requireInput1 = true;
    o.resultKind = kResultKindUnset;
    o.recordNamingId = false;
    return o;
}

// The overrides pass their results on through the members: CheckInputs fills the face lists and
// thicknesses, PrepareWork the target body and stored version, Work the decision to write a
// version, and NameResult acts on it. The target is changed in place, so it is also the result.
class ThinFeature final : public tb::frame::RecomputeFrame {
public:
    static const tb::frame::RecomputeOptions& Options() {
        // Built once, on the first call, because the count-mismatch error comes from a mapping
        // function and not from a constant. Later calls share the same object.
        static tb::frame::RecomputeOptions o = [] {
            tb::frame::RecomputeOptions r = ThinFeatureOptions();
            r.countMismatchError = pf::FeatureErrorFromKernelError(kGenericFailure);
            return r;
        }();
        return o;
    }
    using RecomputeFrame::RecomputeFrame;

private:
    // Records the feature error and hands back the result code, so a check can fail in one return
    // statement.
    HRESULT Fail(int featureError, HRESULT hr = E_FAIL) {
        featureError_ = featureError;
        return hr;
    }

    HRESULT CheckInputs() override {
        // Cleared before the first input is read, so that Work cannot post a reason left by an
        // earlier recompute.
        JMResetThinFeatureFirstError();
        try {
            return ReadInputs();
        } catch (const std::bad_alloc&) {
            return Fail(kErrorNoMemory, E_OUTOFMEMORY);
        }
    }

    HRESULT ReadInputs() {
        int nThick = 0, nGroups = 0, nCapThick = 0, nCapGroups = 0;
        JIDREF* thick = List(3, &nThick);
        JIDREF* groups = List(4, &nGroups);
        JIDREF* capThick = List(6, &nCapThick);
        JIDREF* capGroups = List(7, &nCapGroups);
        // At least one thickness and one group are required, while both cap lists may be empty.
        // The counts must agree because thickness i belongs to group i.
        if (!thick || nThick < 1) return Fail(kErrorThicknessUnread);
        for (int i = 0; i < nThick; ++i)
            if (!thick[i].object) return Fail(kErrorThicknessUnread);
        if (!groups || nGroups < 1) return Fail(kErrorGroupUnread);
        for (int i = 0; i < nGroups; ++i)
            if (!groups[i].object) return Fail(kErrorGroupUnread);
        if (nThick != nGroups) return Fail(kErrorGroupCounts);
        if (nCapThick != nCapGroups) return Fail(kErrorCapCounts);

        for (int i = 0; i < nThick; ++i) {
            double t = 0.0;
            if (FAILED(pf::ReadValueInput(&thick[i], &t)) || !std::isfinite(t)) return Fail(kErrorThicknessUnread);
            // A wall below the smallest thickness is refused (a failure,
            // so the part stays as it was).
            if (!(t >= kMinThickness)) return Fail(kErrorThicknessTooSmall);
            ComPtr<IUnknown> proxy;
            if (FAILED(tb::frame::QueryOwn(&groups[i], proxy.ReleaseAndGetAddressOf())))
                return Fail(kErrorGroupUnread);
            std::vector<int> entities;
            if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities))) return Fail(kErrorGroupFaces);
            int added = 0;
            // A face already claimed by an earlier group is skipped, so the first group to name it
            // decides its thickness. With groups {10, 11} and {11, 12} the list becomes 10, 11, 12
            // and the counts 2 and 1. Counting only what was added keeps the counts in step with
            // the flat list.
            for (int e : entities)
                if (e && !thickFaces_.Contains(e)) {
                    thickFaces_.Add(e);
                    ++added;
                }
            // A group that is empty, or whose faces all belong to earlier groups, is an error: its
            // thickness would apply to nothing.
            if (added < 1) return Fail(kErrorGroupFaces);
            thicknesses_.push_back(t);
            facesPerGroup_.push_back(added);
        }
        // Optional: without this input the open-face list stays empty.
        if (JIDREF* open = Input(5)) {
            ComPtr<IUnknown> proxy;
            if (FAILED(tb::frame::QueryOwn(open, proxy.ReleaseAndGetAddressOf()))) return Fail(kErrorOpenProxy);
            std::vector<int> entities;
            if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities))) return Fail(kErrorOpenFaces);
            for (int e : entities) openFaces_.Add(e);
        }
        for (int i = 0; i < nCapGroups; ++i) {
            double c = 0.0;
            // Cap thicknesses need only be finite. Zero and negative values pass, unlike wall
            // thicknesses, which must reach the minimum.
            if (!capThick[i].object || FAILED(pf::ReadValueInput(&capThick[i], &c)) || !std::isfinite(c))
                return Fail(kErrorCapThickness);
            int count = 0;
            // A cap group without an object is accepted and counts zero faces. Its thickness is
            // still stored, so the thickness and count arrays keep equal lengths.
            if (capGroups[i].object) {
                ComPtr<IUnknown> proxy;
                if (FAILED(tb::frame::QueryOwn(&capGroups[i], proxy.ReleaseAndGetAddressOf())))
                    return Fail(kErrorCapProxy);
                std::vector<int> entities;
                if (FAILED(pf::AskSelectionEntities(proxy.Get(), entities))) return Fail(kErrorCapFaces);
                // Added without a duplicate check, so the list grows by exactly the number of
                // entities counted on the next line. Dropping repeats here would shift the faces
                // of later groups onto the wrong thickness.
                for (int e : entities) capFaces_.AddNoCheck(e);
                count = static_cast<int>(entities.size());
            }
            capThicknesses_.push_back(c);
            capFacesPerGroup_.push_back(count);
        }
        return S_OK;
    }

    HRESULT GetDomain(IUnknown** domain) override { return pf::GetFeatureDomain(feature_.Get(), domain); }

    HRESULT PrepareWork() override {
        watch_.SetFeature(featureTyped_.Get());
        int version = 0;
        if (FAILED(pf::AskFeatureVersion(feature_.Get(), &version))) return E_FAIL;
        storedVersion_ = static_cast<unsigned>(version);
        std::vector<int> bodies;
        // a target of no body or of several is no part to hollow: the
        // generic failure, not a failure without a reason
        if (FAILED(pf::AskOwnerBodies(input1Typed_.Get(), kBodiesOfTarget, bodies)) || bodies.size() != 1)
            return Fail(pf::FeatureErrorFromKernelError(kGenericFailure));
        target_ = bodies.front();
        return S_OK;
    }

    // Valid once PrepareWork has found the target; until then it is zero.
    int PartitionEntity() const override { return target_; }

    HRESULT Work() override {
        // Written before the builder runs, so the files hold the body as it came in. The outcome
        // is ignored: a failed dump does not fail the recompute.
        if (pf::DebugFlag(kTestCaseDebugFlag)) {
            ThinFeatureTestCase tc{target_,
                                   static_cast<int>(thicknesses_.size()),
                                   thicknesses_.data(),
                                   facesPerGroup_.data(),
                                   &thickFaces_,
                                   &openFaces_,
                                   static_cast<int>(capThicknesses_.size()),
                                   capThicknesses_.data(),
                                   capFacesPerGroup_.data(),
                                   &capFaces_,
                                   storedVersion_};
            WriteThinFeatureTestCase(tc);
        }
        int firstStageUsed = 0;
        const unsigned id = domain_ ? static_cast<unsigned>(featureId_) : kNoFeatureId;
        const int result = JMThinFeature(target_, static_cast<int>(thicknesses_.size()), thicknesses_.data(),
                                         facesPerGroup_.data(), &thickFaces_, &openFaces_,
                                         static_cast<int>(capThicknesses_.size()), capThicknesses_.data(),
                                         capFacesPerGroup_.data(), &capFaces_, domain_.Get(), id, storedVersion_,
                                         &firstStageUsed, &watch_);
        HRESULT hr = S_OK;
        if (result) {
            hr = E_FAIL;
            // a reason outside the table (or none) posts the generic
            // failure, not the last stage's code
            if (!ThinFeatureErrorFromFirstError(&featureError_,
                                                static_cast<unsigned>(JMGetThinFeatureFirstError())))
                featureError_ = pf::FeatureErrorFromKernelError(kGenericFailure);
            pf::FoldKernelError(&hr, &featureError_, result);
            return hr;
        }
        // Version 1 is to be stored when an unversioned feature was built by the first stage.
        // Later recomputes then read a nonzero version, and JMThinFeature no longer falls back to
        // the hollow and section stages for it.
        writeVersion_ = firstStageUsed && storedVersion_ == 0;
        resultBody_ = target_;
        return hr;
    }

    HRESULT NameResult() override {
        // Naming comes first: if it fails, the stored version stays as it was.
        if (HRESULT hr = RecomputeFrame::NameResult(); FAILED(hr)) return hr;
        if (writeVersion_ && FAILED(pf::WriteFeatureVersion(feature_.Get(), 1))) return Fail(kErrorVersionWrite);
        return S_OK;
    }

    void FillRecords(FeatureResultBody* records, int count) override {
        RecomputeFrame::FillRecords(records, count);
        // Set after the base class has filled the records, so the target replaces what it put in
        // the first one.
        if (count > 0) records[0].resultEntity = target_;
    }

    JMBooleanFeatureStopWatch watch_;
    unsigned storedVersion_ = 0;
    bool writeVersion_ = false;
    int target_ = 0;
    // Entry i of each thickness vector goes with entry i of its count vector below.
    std::vector<double> thicknesses_, capThicknesses_;
    std::vector<int> facesPerGroup_, capFacesPerGroup_;
    // Flat lists, with the groups one after another. Counts 2 and 1 mean that the first two thick
    // faces take thickness 0 and the third takes thickness 1.
    TAG_LIST thickFaces_, openFaces_, capFaces_;
};

// Back to the partition's latest mark when anything changed since.
int RollBack(int body) {
    int partition = 0, mark = 0;
    bool atMark = false;
    if (int err = pf::AskPartition(body, &partition)) return err;
    if (int err = pf::PartitionAskPmark(partition, &mark, &atMark)) return err;
    // A partition without a mark, or one still at its mark, is left alone and counts as success.
    if (mark && !atMark) return pf::GotoPmark(mark);
    return GM_ERR_OK;
}

}  // namespace

// On a code without a row the output is left untouched and false is returned, so the caller has to
// supply its own error.
bool ThinFeatureErrorFromFirstError(int* featureError, unsigned firstError) {
    for (const FirstErrorRow& row : kFirstErrorRows)
        if (row.code == firstError) {
            *featureError = row.featureError;
            return true;
        }
    return false;
}

// Tries prefix001 to prefix999 and takes the first number that is free in both places. The new,
// empty .in file stays behind as the reservation, and the caller rewrites it. A null or empty
// input folder skips the first probe.
bool MakeThinFeatureTestCaseName(const char* testInputFolder, const char* prefix, char* name, size_t size) {
    for (int i = 1; i <= kTestCaseNames; ++i) {
        char candidate[kNameRoom] = {};
        std::snprintf(candidate, sizeof candidate, "%s%03d", prefix, i);
        if (testInputFolder && *testInputFolder &&
            FileExists(std::string(testInputFolder) + "/" + candidate + ".in"))
            continue;
        // taken only when the file could be made new in the private directory
        std::FILE* f = pf::CreateDiagnosticFile((std::string(candidate) + ".in").c_str());
        if (!f) continue;
        std::fclose(f);
        if (std::strlen(candidate) + 1 > size) return false;
        std::snprintf(name, size, "%s", candidate);
        return true;
    }
    return false;
}

// The name fills four fields; the group and the log name are fixed. For "thf001" the line ends in
// "thf001.in,thf001.out,thf001.rst,ThinFeature.log". A line longer than the buffer is cut off.
void MakeThinFeatureCatalogueLine(char* line, size_t size, const char* name) {
    std::snprintf(line, size, "0,GMK-Based,%s,%s.in,ThinFeatureDriver,JMThinFeature,%s.in,%s.out,%s.rst,%s.log",
                  "THINFEAT", name, name, name, name, "ThinFeature");
}

// Writes a text input that refers to bodies by file name, and the body files beside it. The text
// gives faces by identifier, so it can be read only together with the bodies it names.
bool WriteThinFeatureTestCase(const ThinFeatureTestCase& tc) {
    const char* folder = std::getenv(kTestInputFolderVariable);
    char name[kNameRoom] = {};
    if (!MakeThinFeatureTestCaseName(folder, kTestCasePrefix, name, sizeof name)) return false;
    std::FILE* f = pf::RewriteDiagnosticFile((std::string(name) + ".in").c_str());
    if (!f) return false;
    const std::string base = std::string(name) + kBodyExtension;
    std::fprintf(f, "BaseBody  %s%s\n", kBodyFolder, base.c_str());
    std::fprintf(f, "NumThicks  %d \n", tc.thickCount);
    std::fprintf(f, "UniqThicks  ");
    for (int i = 0; i < tc.thickCount; ++i) std::fprintf(f, "%5.16f ", tc.thicknesses[i]);
    std::fprintf(f, "\nNumFacesPerThick  ");
    for (int i = 0; i < tc.thickCount; ++i) std::fprintf(f, "%d ", tc.facesPerGroup[i]);
    std::fprintf(f, "\n");
    WriteIds(f, pf::TagsOf(*tc.thickFaces));
    const std::vector<int> open = pf::TagsOf(*tc.openFaces);
    std::fprintf(f, "NumOpenFaces  %d\n", static_cast<int>(open.size()));
    if (!open.empty()) WriteIds(f, open);

    // The target takes index 0, and each further owner gets the next index when its first cap face
    // turns up. With target 100 and cap owners 100, 200, 100, 300 the indices are 0, 1, 0, 2, and
    // two other bodies are written, with suffixes "a" and "b".
    std::vector<int> bodies{tc.body};
    std::vector<int> capBodyIndex;
    // Copied by position, so that order and repeats still match the per-group counts written
    // further down.
    const std::vector<int> caps = tc.capFaces ? std::vector<int>(tc.capFaces->Data(),
                                                                 tc.capFaces->Data() + tc.capFaces->Count())
                                              : std::vector<int>{};
    for (int face : caps) {
        int owner = 0;
        pf::FaceAskBody(face, &owner);
        auto it = std::find(bodies.begin(), bodies.end(), owner);
        if (it == bodies.end()) {
            bodies.push_back(owner);
            it = bodies.end() - 1;
        }
        capBodyIndex.push_back(static_cast<int>(it - bodies.begin()));
    }
    std::fprintf(f, "NumOtherCapBodies  %d\n", static_cast<int>(bodies.size()) - 1);
    for (size_t k = 1; k < bodies.size(); ++k) {
        const std::string file = std::string(name) + CapBodySuffix(static_cast<int>(k) - 1) + kBodyExtension;
        std::fprintf(f, "CapBody %s%s\n", kBodyFolder, file.c_str());
        // A cap body that cannot be written ends the dump here, with the text file closed after
        // the lines written so far.
        if (!TransmitNew(bodies[k], file)) {
            std::fclose(f);
            return false;
        }
    }
    // The number is that of the cap groups, which is also the length of the two rows that follow,
    // and not the number of faces.
    std::fprintf(f, "NumCapFaces  %d\n", tc.capCount);
    if (tc.capCount) {
        std::fprintf(f, "UniqThicks  ");
        for (int i = 0; i < tc.capCount; ++i) std::fprintf(f, "%5.16f ", tc.capThicknesses[i]);
        std::fprintf(f, "\nNumFacesPerThick  ");
        for (int i = 0; i < tc.capCount; ++i) std::fprintf(f, "%d ", tc.capFacesPerGroup[i]);
        std::fprintf(f, "\n");
        for (size_t i = 0; i < caps.size(); ++i) {
            int id = 0;
            pf::AskIdentifier(caps[i], &id);
            std::fprintf(f, "%d(%d) ", id, capBodyIndex[i]);
        }
        std::fprintf(f, "\n");
    }
    char line[512] = {};
    MakeThinFeatureCatalogueLine(line, sizeof line, name);
    std::fprintf(f, "FeatureVersion %d \n", static_cast<int>(tc.version));
    std::fprintf(f, "\n\nNote : The number in brackets next to the face ids is the index of the cap body to which it "
                    "belongs.");
    std::fprintf(f, "\n\nPaste the following line into the Part.CSV file: \n%s\n", line);
    std::fclose(f);
    // The target goes out last, once the text is complete and closed. If this fails the function
    // returns false, but the text file remains.
    return TransmitNew(tc.body, base);
}

// Each further attempt starts from the rolled-back body, since a failed stage may have changed it.
// The result of the last attempt is returned as it is, without a rollback here.
extern "C" int JMThinFeature(int body, int thickCount, const double* thicknesses, const int* facesPerGroup,
                             const TAG_LIST* thickFaces, const TAG_LIST* openFaces, int capCount,
                             const double* capThicknesses, const int* capFacesPerGroup, const TAG_LIST* capFaces,
                             IUnknown* domain, unsigned featureId, unsigned version, int* firstStageUsed,
                             JMBooleanFeatureStopWatch* stopwatch) {
    if (!pf::EntryCheck("JMThinFeature").FacesOf(body, thickFaces).FacesOf(body, openFaces).List(capFaces))
        return GM_ERR_bad_argument;
    // Cleared early, so that a later failure or another stage's success reads as zero.
    if (firstStageUsed) *firstStageUsed = 0;
    if (!thickFaces || thickCount < 1 || !thicknesses || !facesPerGroup || capCount < 0 ||
        (capCount > 0 && (!capThicknesses || !capFacesPerGroup)))
        return GM_ERR_bad_argument;
    // An empty list takes the place of a missing open or cap list, so the stages receive
    // references in every case. It is declared first because both references may bind to it.
    const TAG_LIST none;
    const TAG_LIST& open = openFaces ? *openFaces : none;
    const TAG_LIST& caps = capFaces ? *capFaces : none;
    int err = JMThinFeatureSheetStage(body, thickCount, thicknesses, facesPerGroup, *thickFaces, open, capCount,
                                      capThicknesses, capFacesPerGroup, caps, domain, featureId, stopwatch, 1);
    if (err == GM_ERR_OK) {
        if (version == 0 && firstStageUsed) *firstStageUsed = 1;
        return GM_ERR_OK;
    }
    // A failed rollback ends the build with its own error: the next stage would otherwise start on
    // a half-changed body.
    if (int e = RollBack(body)) return e;
    // The stored version selects the fallback. A nonzero version repeats the sheet stage with its
    // last argument 0 in place of 1; version 0 goes on to the hollow stage and then the section
    // stage.
    if (version != 0)
        return JMThinFeatureSheetStage(body, thickCount, thicknesses, facesPerGroup, *thickFaces, open, capCount,
                                       capThicknesses, capFacesPerGroup, caps, domain, featureId, stopwatch, 0);
    err = JMThinFeatureHollowStage(body, thickCount, thicknesses, facesPerGroup, *thickFaces, open, capCount,
                                   capThicknesses, capFacesPerGroup, caps, domain, featureId, stopwatch);
    if (err == GM_ERR_OK) return GM_ERR_OK;
    if (int e = RollBack(body)) return e;
    return JMThinFeatureSectionStage(body, thickCount, thicknesses, facesPerGroup, *thickFaces, open, capCount,
                                     capThicknesses, capFacesPerGroup, caps, domain, featureId, stopwatch);
}

extern "C" HRESULT JMThinFeatureAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                          IUnknown** propertyCopy, void* passThrough) {
    // A new object for each call, so no face list or thickness carries over from one recompute to
    // the next.
    ThinFeature f(ThinFeature::Options(), count, inputs, context, output, propertyCopy, passThrough);
    return f.Run();
}
