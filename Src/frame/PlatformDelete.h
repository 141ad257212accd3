// Face deletion and healing of the kernel layer and the feature utilities
// (FuFaceDelete, FuDeleteFaceSet, FuFaceDeleteBlends) and the face check the
// healing uses.
#pragma once

#include <featutil/fu_delete.h>
#include <gmkernel/gm_geom.h>

#include <vector>

namespace pf {

// FuFaceDelete: the faces deleted and healed with the heal action; the
// bodies after it (the body first) and the first local-check result (0:
// none handed out).
int FaceDelete(const std::vector<int>& faces, int heal, int localCheck, int flag, std::vector<int>& bodies,
               int* localResult);
int DeleteFaceSet(int body, const std::vector<int>& faces);                // FuDeleteFaceSet
int FaceDeleteBlends(const std::vector<int>& faces, double tolerance, const int options[3]);  // FuFaceDeleteBlends
// GM_FACE_check with the healing's record (version 1, one fault, every
// check): the number of faults.
int FaceCheckHealed(int face, int* faults);
// GM_FACE_check_pair with the healing's pair record (version 1, one fault):
// the number of faults of the two faces (each alone, and where they cross).
int FaceCheckHealedPair(int first, int second, int* faults);

}  // namespace pf
