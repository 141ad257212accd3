// Platform calls of the construction-surface builders: sweeps and spins that
// keep a profile wire a sheet and carry its names to the far end, and the
// patch through a closed boundary.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>

#include <string>
#include <vector>

namespace pf {

// GM_BODY_sweep_2 and GM_BODY_spin_2 of a construction surface's profile: a
// wire (closed or open) sweeps into the sheet of its laterals, a sheet into a
// solid; the far-end edges and vertices carry the profile's names. Per side
// face: the profile edge it came from and the edge at its far end (0 for a
// full turn); the caps of a swept sheet (0 when none).
struct SurfaceSweepResult {
    std::vector<int> sideFaces, sourceEdges, farEdges;
    int startCap = 0, endCap = 0;
};
int BodySweepSurface(int body, const tagGVector& path, SurfaceSweepResult& out);
int BodySpinSurface(int body, const tagGPosition& point, const tagGUnitVector& axis, double angle,
                    SurfaceSweepResult& out);
// GM_BODY_sweep_2 of a wire that stays a wire (a closed one sweeps into a
// band without caps), names not carried to the far end: the side faces and
// the profile edge of each.
int BodySweepWire(int body, const tagGVector& path, std::vector<int>& sideFaces, std::vector<int>& sourceEdges);

// GM_SURF_eval with one derivative in each parameter: the point and the
// first derivatives along u and along v.
int SurfEvalFirstDerivatives(int surface, double u, double v, tagGPosition* point, tagGVector* du, tagGVector* dv);
// GM_SURF_eval with two derivatives in each parameter: d[0] Su, d[1] Sv,
// d[2] Suu, d[3] Suv, d[4] Svv.
int SurfEvalSecondDerivatives(int surface, double u, double v, tagGPosition* point, tagGVector d[5]);

// GM_BODY_fill_boundary: a new one-face sheet through the closed loop of
// the boundary edges (of any bodies, left as they are), tangent to the
// support faces along the edges they hold. Returns a kernel error; *status
// the fill status (GM_FILL_HOLE_ok when *patch was made).
int BodyFillBoundary(const std::vector<int>& boundary, const std::vector<int>& supports, double tolerance,
                     int* status, int* patch);
// The system attribute definition that keeps an edge from being merged away
// ("TRV/TYSA_EDGE_NO_MERGE", GM_ATTDEF_find), and an empty attribute of it
// on each edge (GM_ATTRIB_create_empty). The kernel status; a missing
// definition leaves *attdef 0.
int FindEdgeNoMergeAttdef(int* attdef);
int MarkEdgesNoMerge(int attdef, const std::vector<int>& edges);

// NmAskBodyOwnerId: the naming id of the feature whose result the body is;
// E_FAIL when none.
HRESULT AskBodyOwnerId(IUnknown* domain, int body, int* id);
// The identity of a source body the surface features name their sheets
// after: the feature whose result the body is (AskBodyOwnerId); for a body
// carrying no result name, the one feature its names carry (E_FAIL when
// they carry none or several).
HRESULT AskSourceBodyFeatureId(IUnknown* domain, int body, int* id);

// FuAskNamedOption with the option's own default (the construction
// surfaces' options are on unless set otherwise).
int NamedOptionOr(const char* name, int defaultValue);
// GM_PART_transmit of several bodies (text format) into the one new file
// "<name>" of the private diagnostics directory.
int TransmitDiagnosticBodies(const std::vector<int>& bodies, const std::string& name);

// The names of a wire copy made the feature's: as pf::NameBodyCopy with the
// qualifier and index, the names stamped in wire mode
// (NmStampNamesWithFeature(c, id, 2)).
HRESULT NameWireCopy(IUnknown* domain, int copy, int featureId, const char* qualifier, int index);
// NmAddPtdAttribute(copy, source, flag): the copy linked to its source.
HRESULT LinkCopyToSource(int copy, int source, int flag);

}  // namespace pf
