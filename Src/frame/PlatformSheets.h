// Platform facade: sheet bodies of faces (feature utilities) and their
// clean-up (part services).
#pragma once

#include <vector>

namespace pf {

// FuFaceMakeSheetBodies: one sheet of copies per connected set of the faces,
// under the kernel-call label; the kernel error.
int FaceMakeSheetBodies(const char* label, const std::vector<int>& faces, std::vector<int>& sheets);
// FsProcessSheetBody: the sheet without its redundant topology; *changed
// (may be null) tells whether anything went. The kernel error.
int ProcessSheetBody(int sheet, bool* changed);

}  // namespace pf
