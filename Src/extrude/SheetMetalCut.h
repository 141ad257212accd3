// The sheet-metal cut: an extruded tool cut square to the sheet of a
// sheet-metal part (see SheetMetalCut.cpp).
#pragma once

#include <com/com.h>

#include <vector>

namespace tbx {

// sheetMetalOption value of the mid-surface variant.
inline constexpr int kSheetMetalMidSurface = 182;

// Cuts the target sheet-metal body square to its sheet where the tool
// crosses it: closed profiles (SheetMetalCutTool) and open profiles
// (SheetMetalCutToolOpen). Kernel error code, 0 on success, 3 for the cut's
// own failures; *result gets 204 when the tool leaves nothing to cut.
// *rollbackMark: in, the caller's mark or 0; out, the mark made before the
// last boolean (the caller owns it). The tool is not consumed.
int SheetMetalCutTool(int target, int tool, int profileCopy, int profileSide, int extentCode, int toNext,
                      double thickness, int sheetMetalOption, IUnknown* domain, int featureId, int* result,
                      int* rollbackMark, unsigned version);
int SheetMetalCutToolOpen(int target, int tool, int profileCopy, int profileSide, int extentCode, int toNext,
                          double thickness, int sheetMetalOption, IUnknown* domain, int featureId, int* result,
                          int* rollbackMark, unsigned version);

// The sheet-metal cut of a cutout whose tool is built: the mapping of 3 for
// a part without sheet-metal data; otherwise the cut by the closed or open
// tool, which is deleted afterwards (*tool = 0). The result the cut set, else
// its mapped kernel error, and 216 when the cut took the whole target.
int CutSheetMetalPart(int* target, int* tool, int profileCopy, bool isOpen, int profileSide, int extentCode,
                      int toNext, int sheetMetalOption, IUnknown* domain, int featureId, int* rollbackMark,
                      unsigned version);

// Pieces nearest to the profile paired with partners one thickness away
// (see SheetMetalCut.cpp); pieces dropped are deleted.
int KeepNearestPiecePairs(double thickness, int profileCopy, std::vector<int>& pieces);

}  // namespace tbx
