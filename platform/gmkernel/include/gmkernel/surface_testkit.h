// Raw OCCT counterparts of the construction surfaces, for benchmarks: the
// work is done on the shapes of the given faces and nothing in the entity
// table changes.
#pragma once

#include <gmkernel/gm_types.h>

extern "C" {

// The faces sewn into one sheet and offset by the distance directly in OCCT
// (BRepOffsetAPI_MakeOffsetShape::PerformByJoin, skin mode, joined by
// intersection); with check set the result also goes through
// BRepCheck_Analyzer. *n_faces: the offset sheet's faces, *area its area.
int GM_TEST_raw_offset_faces(int n, const GM_tag_t* faces, double distance, GM_logical_t check, int* n_faces,
                             double* area);
// The faces sewn directly in OCCT (BRepBuilderAPI_Sewing) and the closed
// shell made a solid (BRepBuilderAPI_MakeSolid); with check set the solid
// also goes through BRepCheck_Analyzer. *n_faces and *volume of the solid.
int GM_TEST_raw_sew_faces(int n, const GM_tag_t* faces, double tolerance, GM_logical_t check, int* n_faces,
                          double* volume);
// A face of a body split by the n planes x = xs[i] directly in OCCT: each
// plane's section of the face (BRepAlgoAPI_Section) laid on it as edges
// and the body's shape split along them (BRepFeat_SplitShape). *n_faces:
// the faces of the split body.
int GM_TEST_raw_split_face_by_planes(GM_tag_t body, GM_tag_t face, int n, const double* xs, int* n_faces);
// The faces copied once per translation directly in OCCT (their shapes put
// in one compound, then BRepBuilderAPI_Transform with copying per
// occurrence). *n_faces: the copies' faces, *area their total area.
int GM_TEST_raw_translated_face_copies(int n, const GM_tag_t* faces, int n_copies, const GM_vector_t* offsets,
                                       int* n_faces, double* area);

}  // extern "C"
