// The feature kernel's skinning of sections along guide paths (the stand-in
// of the skinning library, built on the kernel's geometry).
//
// FkSkinBody sweeps the section records of the options (one or more, in
// order along the path, with equal curve counts; curves are edges or fins)
// along the first path record; each section stays where it lies and the
// pipe blends from one to the next. A closed skin's repeated first record
// is the first one again. A third path record, a copy of the first moved
// along the sweep's axis, gives that axis as fixed binormal (the screw
// motion along a helical path); without it a second path record is an
// auxiliary spine: the section keeps its angle to the line from the first
// path to the second. The relaxed retry sweeps in the first path's own
// (corrected Frenet) frame.
// Every face of the result is its own sheet body in the output's sheet
// list: one or more lateral faces per section curve (node kind 0, one
// reference per section record: profile set 1, record r, the curve's index;
// along a first path of several edges one more: profile set 2, record 0,
// the path edge the face runs along), the start cap (kind 1) and the end
// cap (kind 2). Open sections sweep a shell without caps, and so do closed
// ones when the options' i144 is cleared (a surface without end caps).
#pragma once

#include <tarnbrook/loft_records.h>

extern "C" {

// Skin errors beside the kernel's own (answered in *error and returned).
enum {
    FK_SKIN_ok = 0,
    FK_SKIN_bad_input = 3,      // wrong record counts, or curves that are not edges
    FK_SKIN_failed = 10,        // the relaxed skin failed too
    FK_SKIN_retry_relaxed = 99, // the strict skin failed; ask again with the relaxed options
};

// Relaxed options: i24 == 2 (and d120, the second fit tolerance, set).
int FkSkinBody(SkinOptions* options, QX_SKIN_OUT* out, int* error);
// Releases the output's sheet list and face nodes and empties the record
// (the sheet bodies stay in their partition).
void FkFreeSkinOut(QX_SKIN_OUT* out);

}  // extern "C"
