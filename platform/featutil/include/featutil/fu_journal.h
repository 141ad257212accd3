// Feature utilities: the kernel-call journal. With debug flag 17 each call
// appends one line to "kernel_calls.journal" in the private diagnostics
// directory: the journal entry's name, the label of the open kernel call
// (FuBeginKernelCall), the caller's name and the arguments (entity tags and
// the option record's version and function). Without the flag nothing is
// written. Names may be null.
#pragma once

extern "C" {

// Boolean of a target with one tool (pointers to the tags) under an option
// record whose first two ints are its version and function.
void FuJournalBooleanInputs(const int* target, const int* tool, const void* options, const char* name);
// The same with several tools.
void FuJournalBooleanInputsN(const int* target, int toolCount, const int* tools, const void* options,
                             const char* name);
void FuJournalBooleanResult(int status, const char* name);
// Face boolean of target faces with tool faces.
void FuJournalFaceBooleanInputs(int targetCount, const int* targets, int toolCount, const int* tools,
                                const void* options, const char* name);
void FuJournalFaceBooleanResult(int result, const char* name);
// Imprint of a tool on a target under an option record.
void FuJournalImprintInputs(int target, int tool, const void* options);
void FuJournalImprintResult(int result, int target, int tool);

// The journal file's path ("" until something was written).
const char* FuJournalPath();

}  // extern "C"
