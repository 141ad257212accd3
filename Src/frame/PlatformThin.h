// The thin feature's platform calls: its attribute definitions
// (FuAskThinOffsetAttdef, FuAskThinCodeAttdef, FuAskThinFlagAttdefA..C), the
// kernel's solid from faces (GM_FACE_make_solid_bodies), its plain face
// hollow (GM_FACE_hollow) and edge smoothness (GM_EDGE_is_smooth).
#pragma once

#include <com/com.h>

#include <vector>

namespace pf {

enum class ThinAttdef { Offset, Code, ThickFace, Neighbour, Cap };
int GetThinAttdef(ThinAttdef which);  // 0 when the definition is missing

// GM_FACE_make_solid_bodies(count, faces, heal, local check): the bodies made
// and the local check's result (0, or GM_make_solid_unclosed when a loop
// could not be closed).
int FaceMakeSolidBodies(const std::vector<int>& faces, int heal, bool localCheck, std::vector<int>& bodies,
                        int* localResult);
// GM_FACE_hollow(count, faces, offsets, tolerance, 0, made): per listed face
// the face the hollow made from it, or 0.
int FaceHollowPlain(const std::vector<int>& faces, const std::vector<double>& offsets, double tolerance,
                    std::vector<int>& made);
// GM_EDGE_is_smooth: whether the faces' normals agree along the edge within
// the angular tolerance.
int EdgeIsSmooth(int edge, double angularTolerance, bool* smooth);
// FsFoldKernelError: a non-zero result fails the status and, when no feature
// error is set, sets the mapping of the result.
void FoldKernelError(HRESULT* status, int* featureError, int result);
// GM_PARTITION_ask_pmark: the partition's latest mark (0: none) and whether
// nothing changed since.
int PartitionAskPmark(int partition, int* mark, bool* atMark);
// IJFeatureVersion op 3.
HRESULT WriteFeatureVersion(IUnknown* feature, int version);
// GM_FACE_make_sheet_body_lumps: one sheet of copies of one body's faces,
// one lump per connected set (the cap sheets of caps that do not touch).
int FaceMakeSheetBodyLumps(const std::vector<int>& faces, int* body);

}  // namespace pf
