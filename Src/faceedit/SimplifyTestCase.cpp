// Test-case input of the delete features: under the test-case debug flag,
// a text file describing what was asked (the faces, the regions' boundary
// and seed, or the holes' type and threshold) and the body it was asked of,
// both in the private diagnostics directory. Writing never fails a
// recompute: every failure only means no test case.
#include <tarnbrook/simplify.h>

#include <entlist/taglist.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame/Platform.h"
#include "loft/LoftTestCase.h"

namespace {

constexpr int kSimplifyTestCaseDebugFlag = 5;
constexpr std::size_t kSimplifyCaseNameRoom = 260;
constexpr char kSimplifyCaseExtension[] = ".in";
constexpr char kSimplifyBodyExtension[] = ".KXT";

const char* SimplifyCasePrefix(int kind) {
    switch (kind) {
        case kSimplifyCaseDeleteFaces: return "SMPDF";
        case kSimplifyCaseDeleteRegions: return "SMPDR";
        case kSimplifyCaseDeleteHoles: return "SMPDH";
        default: return nullptr;
    }
}

const char* SimplifyHoleTypeText(int holeType) {
    switch (holeType) {
        case 0: return "feature_holes_only\n";
        case 1: return "nonfeature_holes_only\n";
        default: return "all_holes\n";
    }
}

// A list of entities by kernel identifier; an identifier that cannot be had
// ends the list.
void WriteSimplifyCaseList(std::FILE* f, const TAG_LIST* list, bool edges) {
    const std::vector<int> tags = list ? pf::TagsOf(*list) : std::vector<int>{};
    std::fprintf(f, edges ? "number_of_edges: %d\n" : "\nnumber_of_faces: %d\n", static_cast<int>(tags.size()));
    for (int tag : tags) {
        int id = 0;
        if (pf::AskIdentifier(tag, &id) != 0) break;
        std::fprintf(f, edges ? "egde_identifier: %d\n" : "face_identifier: %d\n", id);
    }
}

}  // namespace

extern "C" int JMWriteSimplifyATPInput(int kind, int body, TAG_LIST* entities, TAG_LIST* seeds, int holeType,
                                       double threshold) {
    if (!pf::DebugFlag(kSimplifyTestCaseDebugFlag)) return 0;
    const char* prefix = SimplifyCasePrefix(kind);
    if (!prefix) return 0;
    char name[kSimplifyCaseNameRoom] = {};
    // reserves <name>.in in the diagnostics directory
    if (!QX_ATP_GetUniqueFilename(nullptr, prefix, name)) return 0;
    const std::string directory = pf::DiagnosticsDirectory();
    if (directory.empty()) return 0;
    const std::string bodyFile = std::string(name) + kSimplifyBodyExtension;
    const std::string bodyPath = directory + "/" + bodyFile;
    std::FILE* f = pf::AppendDiagnosticFile((std::string(name) + kSimplifyCaseExtension).c_str());
    if (!f) return 0;
    std::fprintf(f, "[DATA]\n");
    std::fprintf(f, "base_body: %s\n", bodyPath.c_str());
    if (kind == kSimplifyCaseDeleteFaces) {
        std::fprintf(f, "Delete_Faces\n");
        WriteSimplifyCaseList(f, entities, false);
    } else if (kind == kSimplifyCaseDeleteRegions) {
        std::fprintf(f, "Delete_Regions\n");
        WriteSimplifyCaseList(f, entities, true);
        WriteSimplifyCaseList(f, seeds, false);
    } else {
        std::fprintf(f, "Delete_Holes\n");
        std::fprintf(f, "HoleTypeToDelete: %s", SimplifyHoleTypeText(holeType));
        std::fprintf(f, "threshold_dia: %5.12f\n", threshold);
    }
    std::fprintf(f, "\n\n[COMMENTS]\n");
    std::fprintf(f, "You can put in comments about the file here.\n");
    const std::string line = std::string("0,GMK-Based,KAVRIN,") + name + ".in,SimplifyDriver," + name + ".in," + name +
                             ".out," + name + ".rst," + name + ".log";
    std::fprintf(f, "\n\nPaste the following line into the Part.CSV file: \n%s\n", line.c_str());
    std::fclose(f);
    // the body file is created new, never through a link, before the body
    // goes into it
    std::FILE* reserved = pf::CreateDiagnosticFile(bodyFile.c_str());
    if (!reserved) return 0;
    std::fclose(reserved);
    return pf::TransmitBody(body, bodyPath) == 0 ? 1 : 0;
}

extern "C" int CompareEdgeParameters(const void* a, const void* b) {
    const double pa = static_cast<const EdgeParameter*>(a)->parameter;
    const double pb = static_cast<const EdgeParameter*>(b)->parameter;
    if (pa < pb) return -1;
    if (pa > pb) return 1;
    return 0;
}
