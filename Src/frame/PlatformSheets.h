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
// FsSewSheets (count, sheets, sew flag, 1, tolerance, out, 0): one body per
// sewn piece, the first sheet's first; the sheets are consumed. The kernel
// error.
int SewSheets(const std::vector<int>& sheets, bool sewFlag, double tolerance, std::vector<int>& bodies);
// GM_BODY_offset with checking on: every face moved along its normal, each
// image checked against its source; the body unchanged on failure.
int BodyOffsetChecked(int body, double distance, double tolerance);

}  // namespace pf
