// The private directory for diagnostic files.
//
// Diagnostics never go to fixed shared paths: each process gets its own
// directory, mode 0700, made with mkdtemp under the system's temporary
// directory, and files in it are only ever created new (never followed
// through a symbolic link, never opened when they already exist) unless
// explicitly appended to.
#pragma once

#include <com/types.h>

#include <cstdio>
#include <string>

// The directory, created on first use (once per process). Empty when it
// cannot be created.
const std::string& JDiagnosticsDirectory();

// Creates a new file `name` in the directory (O_CREAT|O_EXCL|O_NOFOLLOW, mode
// 0600) and opens it for writing. The name is a plain file name: empty names,
// names with '/', "." and ".." are refused. Null on refusal or failure
// (including an existing file or link of that name).
std::FILE* JCreateDiagnosticFile(const char* name);
// The same as a file descriptor; -1 on refusal or failure.
int JCreateDiagnosticFd(const char* name);
// Opens `name` in the directory for appending, creating it when missing,
// never through a symbolic link (for logs that grow across calls).
std::FILE* JOpenDiagnosticFileAppend(const char* name);
// Opens `name` in the directory for writing from its start (a report each
// run writes afresh), creating it when missing, never through a symbolic link.
std::FILE* JRewriteDiagnosticFile(const char* name);

// The directory's path followed by '/', written into buf (size bytes) as
// the Windows temporary-path query would; returns the length written, or the
// size needed (including the terminator) when buf is too small, or 0 when
// there is no directory.
DWORD GetTempPathA(DWORD size, char* buf);
