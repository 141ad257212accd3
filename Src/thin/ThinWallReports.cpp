/*
 * Writes the data of a face offset or hollow call as a readable report and a replay script, with
 * the body saved beside them. Names are built first from the diagnostics directory, and OpenReport
 * turns down a path that does not start with that directory. The header must come before the
 * sections, because it makes the script load the body as b0, which the face picks of the later
 * sections refer to. Without a diagnostics directory the names are empty, the handles are null and
 * nothing is written.
 */
#include "thin/ThinWallReports.h"

#include <gmkernel/gm.h>

#include <cstring>
#include <string>

#include "frame/Platform.h"

namespace {

constexpr const char* kRule = "    -----------------------";
// This text is also the stem of the face offset file names, so changing it renames the files.
constexpr const char* kFaceOffsetCall = "GM_FACE_offset";
constexpr const char* kHollowCall2 = "GM_FACE_hollow_2";
constexpr const char* kHollowCall3 = "GM_FACE_hollow_3";

// The diagnostics directory followed by '/' (empty when there is none).
std::string ReportDirectory() {
    // The slash belongs to the prefix: /tmp/diag/ does not match /tmp/diag2/x, and cutting
    // dir.size() characters from a path leaves just the file name.
    const std::string dir = pf::DiagnosticsDirectory();
    return dir.empty() ? std::string() : dir + "/";
}

// out must hold kReportNameSize bytes. It is emptied first, so a refused name reads as an empty
// string. The size test counts the terminator: 259 characters fit, 260 are refused, not cut short.
bool PutName(char* out, const std::string& name) {
    out[0] = '\0';
    if (name.empty() || name.size() + 1 > static_cast<size_t>(kReportNameSize)) return false;
    std::memcpy(out, name.c_str(), name.size() + 1);
    return true;
}

// The file name of a path (no directory).
const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

// Identifier of a face, `missing` when it cannot be asked.
int Identifier(int face, int missing) {
    int id = missing;
    // The fallback is set again on an error, in case the failed call wrote to id.
    if (pf::AskIdentifier(face, &id) != GM_ERR_OK) id = missing;
    return id;
}

// rep must not be null here, and both arrays need count entries; the section writers check this
// first. Sixteen decimals keep small values visible: 1e-5 prints as 0.0000100000000000.
void WriteFaceTable(std::FILE* rep, int count, const int* faces, const double* offsets, double tolerance,
                    bool faceFaceCheck, int missingId) {
    std::fprintf(rep, "Number of Faces : %d\n", count);
    std::fprintf(rep, "Faces to OffSet : \n");
    std::fprintf(rep, "%s\n", kRule);
    std::fprintf(rep, "    FaceId  |  Offset Value\n");
    std::fprintf(rep, "%s\n", kRule);
    for (int i = 0; i < count; ++i)
        std::fprintf(rep, "      %d    |    %.16f\n", Identifier(faces[i], missingId), offsets[i]);
    std::fprintf(rep, "%s\n", kRule);
    std::fprintf(rep, "Tolerance : %.16f\n", tolerance);
    std::fprintf(rep, "Face Face Check : %s\n", faceFaceCheck ? "TRUE" : "FALSE");
}

// The script's face list, value list and call; `list` names them.
void WriteScript(std::FILE* lsp, const char* comment, const char* list, const char* call, int count,
                 const int* faces, const double* offsets, double tolerance, int missingId) {
    std::fprintf(lsp, "--- make facelist ready for the call to %s\n", comment);
    // The prefix goes into both variable names, so "offset" gives offsetfacelist and
    // offsetvaluelist; the call written below must use the same prefix.
    std::fprintf(lsp, "((redefine %sfacelist face) pick_node '(", list);
    for (int i = 0; i < count; ++i) std::fprintf(lsp, "%d ", Identifier(faces[i], missingId));
    std::fprintf(lsp, ") 'b0)\n\n");
    std::fprintf(lsp, "--- make %svaluelist ready for the call to %s\n", list, comment);
    std::fprintf(lsp, "(setq %svaluelist '(", list);
    // Values pair with faces by position, so this loop must keep the order and count of the face
    // loop above.
    for (int i = 0; i < count; ++i) std::fprintf(lsp, "%.16f ", offsets[i]);
    std::fprintf(lsp, "))\n\n");
    std::fprintf(lsp, "--- now make the call to %s\n", comment);
    std::fprintf(lsp, "(setq result (%s (%sfacelist tag) %svaluelist %.16f nil))\n", call, list, list, tolerance);
    std::fprintf(lsp, "(b0 check)\n\n");
    std::fprintf(lsp, "--- col : graphics\n");
    std::fprintf(lsp, "(graphics ar)\n");
    std::fprintf(lsp, "(graphics para_hatch '(0.2 0.2); hid '(b0); ar)\n\n");
}

}  // namespace

bool MakeFaceOffsetReportFileNames(int a, int b, char* rep, char* lsp, char* body) {
    const std::string dir = ReportDirectory();
    // An empty directory gives an empty stem, which also keeps the suffixes off, so no name such
    // as ".Rep" is left over. For a = 3 and b = 7 the stem ends in GM_FACE_offset3_7.
    const std::string stem = dir.empty() ? std::string() : dir + kFaceOffsetCall + std::to_string(a) + "_" +
                                                               std::to_string(b);
    bool ok = PutName(rep, stem.empty() ? stem : stem + ".Rep");
    // ok stands last so that PutName runs even after an earlier refusal; the other way round, this
    // buffer would stay unset.
    ok = PutName(lsp, stem.empty() ? stem : stem + ".Lsp") && ok;
    return PutName(body, stem.empty() ? stem : stem + ".kxt") && ok;
}

bool MakeHollowReportFileNames(const char* debugName, char* rep, char* lsp, char* body, char* failed) {
    const std::string dir = ReportDirectory();
    const std::string stem = dir.empty() ? std::string() : dir + (debugName ? debugName : "") + "Hollow";
    bool ok = PutName(rep, stem.empty() ? stem : stem + ".Rep");
    ok = PutName(lsp, stem.empty() ? stem : stem + ".Lsp") && ok;
    ok = PutName(body, stem.empty() ? stem : stem + ".kxt") && ok;
    // This suffix is six characters longer than ".Rep", so near the size limit this name alone can
    // be refused.
    return PutName(failed, stem.empty() ? stem : stem + ".RepFAILED") && ok;
}

std::FILE* OpenReport(const char* path, const char* mode) {
    const std::string dir = ReportDirectory();
    // An empty name fails the prefix test too, so callers may pass on a refused name without
    // checking it.
    if (!path || !mode || dir.empty() || std::strncmp(path, dir.c_str(), dir.size()) != 0) return nullptr;
    // The rest must be a plain file name: the diagnostics helpers refuse
    // anything with a directory part, so a debug name can't lead elsewhere.
    const char* name = path + dir.size();
    if (std::strcmp(mode, "w") == 0) return pf::RewriteDiagnosticFile(name);
    if (std::strcmp(mode, "a") == 0) return pf::AppendDiagnosticFile(name);
    return nullptr;
}

void WriteOffsetReportHeader(std::FILE* rep, std::FILE* lsp, const char* bodyPath, int body) {
    const char* bodyName = bodyPath ? BaseName(bodyPath) : "";
    const std::string dir = ReportDirectory();
    // The body is transmitted even when both text files could not be opened.
    if (bodyPath && !dir.empty() && std::strncmp(bodyPath, dir.c_str(), dir.size()) == 0)
        pf::TransmitDiagnosticBody(body, bodyPath + dir.size());  // a failure leaves the file missing
    int major = 0, minor = 0, revision = 0;
    pf::SessionKernelVersion(&major, &minor, &revision);
    if (rep) {
        std::fprintf(rep, "QUARRIX REFERENCE NUMBER : TR\n\n");
        std::fprintf(rep, "VORNAK DLL VERSION : %d.%d.%d\n\n", major, minor, revision);
        std::fprintf(rep, "VORNAK BODY FILE NAME : %s\n\n", bodyName);
        std::fprintf(rep, "FEATURE : THINWALL/OFFSET\n\n");
    }
    if (lsp) {
        std::fprintf(lsp, "--- Readin the body to be hollowed\n");
        std::fprintf(lsp, "((redefine b0 body) receive \"%s\")\n", bodyName);
        std::fprintf(lsp, "(b0 check)\n\n");
    }
}

void WriteFaceOffsetReportBody(std::FILE* rep, std::FILE* lsp, int count, const int* faces, const double* offsets,
                               double tolerance, bool faceFaceCheck) {
    if (count > 0 && (!faces || !offsets)) return;
    // An unidentified face shows as 0 in this section, but as -1 in the hollow section.
    constexpr int kMissingId = 0;
    if (rep) {
        std::fprintf(rep, "API being used : %s\n", kFaceOffsetCall);
        WriteFaceTable(rep, count, faces, offsets, tolerance, faceFaceCheck, kMissingId);
    }
    if (lsp) WriteScript(lsp, kFaceOffsetCall, "offset", "gm_face_offset", count, faces, offsets, tolerance, kMissingId);
}

void WriteHollowReportBody(std::FILE* rep, std::FILE* lsp, int count, const int* faces, const double* offsets,
                           double tolerance, bool newer) {
    if (count > 0 && (!faces || !offsets)) return;
    constexpr int kMissingId = -1;
    if (rep) {
        std::fprintf(rep, "\n\nAPI being used : %s\n", newer ? kHollowCall3 : kHollowCall2);
        // A hollow has no face-face setting to pass on, so that line reads FALSE.
        WriteFaceTable(rep, count, faces, offsets, tolerance, false, kMissingId);
    }
    // The script's comments name the older call on both routes.
    if (lsp)
        WriteScript(lsp, kHollowCall2, "hollow", newer ? "gm_face_hollow_3" : "gm_face_hollow_2", count, faces,
                    offsets, tolerance, kMissingId);
}

void WriteSymmetricNote(std::FILE* rep, bool newer) {
    if (!rep) return;
    std::fprintf(rep, "For SYMMETRIC option we first call GM_FACE_offset\n");
    std::fprintf(rep, "and then call %s.\n\n", newer ? kHollowCall3 : kHollowCall2);
}

void WriteReportFailure(const char* repPath, const char* failedPath, const char* call, int error) {
    // Each file is opened, appended to and closed by itself, so one that cannot be opened does not
    // keep the line from the other.
    for (const char* path : {repPath, failedPath}) {
        std::FILE* f = OpenReport(path, "a");
        if (!f) continue;
        std::fprintf(f, "%s FAILED with ERROR code : %d\n", call, error);
        std::fclose(f);
    }
}

extern "C" void JMWriteFaceOffsetReport(int a, int b, int body, int count, const int* faces, const double* offsets,
                                        double tolerance, bool faceFaceCheck) {
    char rep[kReportNameSize], lsp[kReportNameSize], bodyPath[kReportNameSize];
    // The result can be ignored: a refused name makes its OpenReport return null, and just that
    // file is left out.
    MakeFaceOffsetReportFileNames(a, b, rep, lsp, bodyPath);
    std::FILE* r = OpenReport(rep, "w");
    std::FILE* l = OpenReport(lsp, "w");
    WriteOffsetReportHeader(r, l, bodyPath[0] ? bodyPath : nullptr, body);
    WriteFaceOffsetReportBody(r, l, count, faces, offsets, tolerance, faceFaceCheck);
    if (r) std::fclose(r);
    if (l) std::fclose(l);
}
