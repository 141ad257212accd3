// Diagnostics of the extend surface's boundary route, all off by default:
// under debug flag 5 its inputs captured as a new test case (input file,
// body file and catalogue line) in the private diagnostics directory; under
// debug flag 3 its intermediate curves and surfaces handed to the body check
// under a debug name. They never change the feature's result.
#pragma once

#include <entlist/taglist.h>

namespace surface {

// The short name of a surface's kernel class ("plane", "cyl", ...; null for
// a class without one) and the class.
const char* SurfaceClassName(int surface, int* cls);
// The test case of the edges to extend by distance with the type code.
void QXGenerateATPInfoForExtendSurface(TAG_LIST* edges, double distance, int extensionType);
// A sheet of the surface over its box, or a wire of the curve over its
// interval, to the body check under the name.
void QX_SURF_save_to_file(int surface, const char* name);
void QX_CURVE_save_to_file(int curve, const char* name);

}  // namespace surface
