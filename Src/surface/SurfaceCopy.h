// The copy surface: faces copied into construction sheets. The one-face
// copy takes the face's whole surface over its parameter box; the edges of
// that sheet lying on the box's sides carry which side they are.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <tarnbrook/host_interfaces.h>

#include <map>
#include <vector>

namespace surface {

// The copy kind that copies one face over its whole surface.
inline constexpr int kCopyOneFace = 168;
// The boundary mode that keeps the whole parameter box, holes included.
inline constexpr int kCopyWholeBox = 167;
inline constexpr int kCopyFailed = 999;

// One result body of a copy.
struct CopySurfaceResult {
    int body = 0;
    char name[100] = {};  // "%d+%d" from version 1; empty for version 0
    int ownerId = 0;
};

// Which side of its face's parameter box an edge lies on: -1 (u low),
// -2 (u high), -3 (v low), -4 (v high), 0 when it is no iso line. The edge
// must have one fin (kCopyFailed otherwise). Returns a kernel status.
int QXGetEdgeUVProperty(int edge, int face, int* value);

// The one-face copy of `face` (it must carry a token attribute): a sheet of
// the face's surface over its parameter box (the face's own box for
// analytic and swept surfaces, the surface's for others), the face's token
// on the sheet's face and each side edge's UV value as its token. The
// whole-box boundary mode keeps the box whole; other modes cut the face's
// holes out of it. The result is appended and oldToNew maps the face to the copy's
// face. Returns 0, a kernel status or kCopyFailed.
int QXCopyFaceOverSurface(int face, int boundaryMode, unsigned version, std::vector<CopySurfaceResult>* results,
                          std::map<int, int>* oldToNew);

}  // namespace surface

extern "C" HRESULT JMCopySurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                          IUnknown** propertyCopy, void* passThrough);
