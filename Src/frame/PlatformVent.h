// Platform calls of openings cut through a wall under a boundary: the part's
// faces copied as sheets with their sources, curves imprinted along a
// direction, and the face sets a ring of edges encloses.
#pragma once

#include <com/com.h>
#include <geomcore/gc_objects.h>
#include <gmkernel/gm.h>

#include <utility>
#include <vector>

struct ReObjectKey;

namespace pf {

// GM_FACE_make_sheet_bodies (disjoint sets allowed, with tracking): the sheet
// bodies, and for every face copied once the pair {source face, its copy}.
int FacesMakeSheetBodiesTracked(const std::vector<int>& faces, std::vector<int>& sheets,
                                std::vector<std::pair<int, int>>& copies);
// GM_BODY_imprint_cus_vec under the option record {2, 22811, 22780}: each
// curve over its interval projected both ways along the direction onto the
// body and imprinted; per curve the entities made.
int BodyImprintCurvesAlongVector(int body, const std::vector<int>& curves, const std::vector<GM_interval_t>& intervals,
                                 const GM_vector_t& direction, double tolerance, std::vector<std::vector<int>>& made);
// FuJournalVentCurve: the imprint's inputs under the option record above
// (debug flag 17).
void JournalVentCurves(int body, const std::vector<int>& curves, const GM_vector_t& direction, double tolerance,
                       const char* name);
// GM_BODY_find_facesets {1, 15906, include faces}: the face sets of the body
// bounded by the edges that hold one of the include faces.
int BodyFindFaceSets(int body, const std::vector<int>& edges, const std::vector<int>& include,
                     std::vector<std::vector<int>>& sets);
// GM_TOPOL_clash (option record version 2): the type of every clash of a
// with b (none: empty).
int TopolClashTypes(int a, int b, std::vector<int>& types);

// GM_FACE_ask_shells, GM_SHELL_ask_oriented_faces: the faces of the face's
// first shell.
int FaceShellFaces(int face, std::vector<int>& faces);

inline constexpr int kVentSettingCut = 3;
inline constexpr int kVentSettingRound = 10;
// FsQueryCoolVentSetting: the version a vent of non-zero version hands to
// its cut (type code 3) or to its round (10).
HRESULT QueryCoolVentSetting(int typeCode, int* value);

// FsQueryCoolVentValue: the boundary a vent's boundary selection outlines, as
// one chain of curve records, held until the holder goes.
class VentBoundaryCurve {
public:
    VentBoundaryCurve() = default;
    VentBoundaryCurve(const VentBoundaryCurve&) = delete;
    VentBoundaryCurve& operator=(const VentBoundaryCurve&) = delete;
    ~VentBoundaryCurve();
    HRESULT Query(IUnknown* element);
    unsigned char Kind() const { return curve_.kind; }
    const CoolVentBoundaryCurve& Curve() const { return curve_; }

private:
    CoolVentBoundaryCurve curve_{nullptr, 0, GcVentCurveNone};
};

// NmClassifyVentFace: the kind of a face among the faces of the feature
// filed under the key (NmVentFace*: 3 a side face swept from a boundary edge).
inline constexpr int kVentFaceSide = 3;
HRESULT ClassifyVentFace(int face, const ReObjectKey* key, IUnknown* domain, int* kind);

}  // namespace pf
