// The replay reports of face offsets and hollows: a text report (".Rep"), a
// script for the kernel's test harness (".Lsp") and the body (".kxt"), all in
// the process's private diagnostics directory. The writers write whatever
// they are asked; callers check the debug flag.
#pragma once

#include <cstdio>

// The size of every report name buffer.
constexpr int kReportNameSize = 260;
// The debug flag that switches the reports on.
constexpr int kReportDebugFlag = 5;

extern "C" {
// Writes the three face-offset reports named from a and b.
void JMWriteFaceOffsetReport(int a, int b, int body, int count, const int* faces, const double* offsets,
                             double tolerance, bool faceFaceCheck);
}

// The three face-offset names (diagnostics directory, then
// "GM_FACE_offset<a>_<b>" and the suffix), each in a buffer of
// kReportNameSize; a name that would not fit is left empty. False when a
// name is left empty.
bool MakeFaceOffsetReportFileNames(int a, int b, char* rep, char* lsp, char* body);
// The hollow names: the directory, the feature's debug name, then "Hollow"
// and the suffix; the failure copy is the ".Rep" name with "FAILED" added.
bool MakeHollowReportFileNames(const char* debugName, char* rep, char* lsp, char* body, char* failed);

// Opens a report name made above (a path in the diagnostics directory) for
// writing afresh ("w") or appending ("a"); null for any other path.
std::FILE* OpenReport(const char* path, const char* mode);

// The body file and the header of both files (each handle may be null).
void WriteOffsetReportHeader(std::FILE* rep, std::FILE* lsp, const char* bodyPath, int body);
// The face-offset section of both files.
void WriteFaceOffsetReportBody(std::FILE* rep, std::FILE* lsp, int count, const int* faces, const double* offsets,
                               double tolerance, bool faceFaceCheck);
// The hollow section of both files; newer: GM_FACE_hollow_3, else _2.
void WriteHollowReportBody(std::FILE* rep, std::FILE* lsp, int count, const int* faces, const double* offsets,
                           double tolerance, bool newer);
// The symmetric note that precedes the face offset of a symmetric wall.
void WriteSymmetricNote(std::FILE* rep, bool newer);
// Appends the failure line of the kernel call to the report and its copy.
void WriteReportFailure(const char* repPath, const char* failedPath, const char* call, int error);
