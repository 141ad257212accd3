// Geometry records of kernel entities.

#include <stgutil/stgutil.h>
#include <stgutil/sg_curve.h>

#include <geomcore/gc_objects.h>

#include <gmkernel/gm_entity.h>
#include <gmkernel/gm_geom.h>
#include <gmkernel/gm_topol.h>

#include <cmath>
#include <cstdlib>
#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

namespace {

// Turns kernel edges and curves into geometry records, and records back into kernel curves. Edges
// and non-conic curves pass through a temporary kernel B-curve, which recordOfBCurve unpacks into
// a record; circles and ellipses go straight to an arc record. A chain of edges is first ordered
// and turned so that its B-curves run end to end, then combined into one curve and unpacked the
// same way. The opposite direction creates a line, circle or ellipse from the record's own
// numbers, and sends a B-curve record through the spline library's curve record.
struct BCurveData {
    GM_BCURVE_sf_t sf{};
    // Frees the arrays GM_BCURVE_ask handed out on whichever return recordOfBCurve takes. The
    // struct must not be copied, or two destructors would free the same arrays.
    ~BCurveData() {
        GM_MEMORY_free(sf.vertex);
        GM_MEMORY_free(sf.knot_mult);
        GM_MEMORY_free(sf.knot);
    }
};

// The B-curve record (GcRecordBCurve) of a kernel B-curve.
int recordOfBCurve(int bcurve, GcGeometryHandle* record) {
    BCurveData data;
    if (int err = GM_BCURVE_ask(bcurve, &data.sf)) return err;
    const GM_BCURVE_sf_t& sf = data.sf;
    // A periodic curve lacks the full end knots that the start and end lookups below rely on, and
    // vertices must be plain (3) or carry a weight (4).
    if (sf.is_periodic || (sf.vertex_dim != 3 && sf.vertex_dim != 4)) return GM_ERR_general;
    GcBCurveRecord* r = GcAllocBCurveRecord(sf.degree, sf.n_vertices);
    if (!r) return GM_ERR_general;
    int k = 0;
    // Writes each knot out as often as its multiplicity: a cubic with knots 0, 1 and
    // multiplicities 4, 4 becomes 0 0 0 0 1 1 1 1, which is 4 poles + degree 3 + 1. The bound on k
    // keeps the writes inside the record's array.
    for (int i = 0; i < sf.n_knots; ++i)
        for (int m = 0; m < sf.knot_mult[i] && k < r->nKnots; ++m) r->knots[k++] = sf.knot[i];
    if (k != r->nKnots) {
        std::free(r);
        return GM_ERR_general;
    }
    for (int i = 0; i < sf.n_vertices; ++i) {
        const double* v = sf.vertex + (std::ptrdiff_t)i * sf.vertex_dim;
        // Kernel vertices carry the weight multiplied in, while the record keeps the true point
        // beside its weight: (2, 4, 6, 2) becomes pole (1, 2, 3) with weight 2. A zero weight has
        // no finite pole, so it fails.
        const double w = sf.vertex_dim == 4 ? v[3] : 1.0;
        if (w == 0) {
            std::free(r);
            return GM_ERR_general;
        }
        r->poles[4 * i + 0] = v[0] / w;
        r->poles[4 * i + 1] = v[1] / w;
        r->poles[4 * i + 2] = v[2] / w;
        r->poles[4 * i + 3] = w;
    }
    r->rational = sf.is_rational ? 1 : 0;
    // The curve covers the knots from index degree to index nPoles. For the cubic with 4 poles
    // these are knots[3] = 0 and knots[4] = 1.
    r->start = r->knots[r->degree];
    r->end = r->knots[r->nPoles];
    *record = GcGeometryHandle{r, GcRecordBCurve, 0};
    return GM_ERR_OK;
}

// Kernel curves made for a chain, deleted on every exit.
struct Curves {
    std::vector<int> tags;
    ~Curves() {
        for (int& t : tags)
            if (t) GM_ENTITY_delete(1, &t);
    }
};

// One edge of a chain: its B-curve running the way the edge runs, and its
// two ends in that order.
struct ChainPiece {
    // Not owned by the piece: the tag belongs to a Curves list, so pieces can be copied freely.
    int bcurve = 0;
    GM_vector_t from{}, to{};
};

double Distance(const GM_vector_t& a, const GM_vector_t& b) {
    return std::sqrt((a.coord[0] - b.coord[0]) * (a.coord[0] - b.coord[0]) +
                     (a.coord[1] - b.coord[1]) * (a.coord[1] - b.coord[1]) +
                     (a.coord[2] - b.coord[2]) * (a.coord[2] - b.coord[2]));
}

// Replaces the piece's curve by a reversed one and swaps the ends with it, so from and to keep
// matching the curve. The old curve stays in made and is deleted with the rest; on failure the
// piece is unchanged.
int Reverse(ChainPiece* piece, Curves& made) {
    GM_tag_t reversed = 0;
    if (int err = GM_CURVE_make_curve_reversed(piece->bcurve, &reversed)) return err;
    made.tags.push_back(reversed);
    piece->bcurve = reversed;
    std::swap(piece->from, piece->to);
    return GM_ERR_OK;
}

int EdgePiece(int edge, double tolerance, Curves& made, ChainPiece* piece) {
    GM_tag_t curve = 0;
    GM_vector_t ends[2]{};
    GM_interval_t interval{};
    GM_logical_t sense = 1;
    if (int err = GM_EDGE_ask_geometry(edge, 1, &curve, nullptr, ends, &interval, &sense)) return err;
    if (!curve) return GM_ERR_general;
    GM_CURVE_make_bcurve_o_t opts{1, 0};
    GM_tag_t bcurve = 0;
    GM_logical_t exact = 0;
    if (int err = GM_CURVE_make_bcurve(curve, interval, &opts, tolerance, &bcurve, &exact)) return err;
    // Registered before anything else can fail, so an error in Reverse or in a later edge still
    // deletes it.
    made.tags.push_back(bcurve);
    piece->bcurve = bcurve;
    piece->from = ends[0];
    piece->to = ends[1];
    // The B-curve and the ends so far follow the curve's direction. A false sense means that the
    // edge runs against its curve, so both are flipped together.
    if (!sense) return Reverse(piece, made);
    return GM_ERR_OK;
}

}  // namespace

extern "C" {

// The edge's sense is not asked here, so the record runs in the direction of the underlying curve,
// unlike the pieces of a chain.
int SgCurveRecordFromEdge(int edge, double tolerance, GcGeometryHandle* record) {
    if (!record) return GM_ERR_bad_argument;
    *record = GcGeometryHandle{nullptr, 0, 0};
    // NaN would pass the comparison with zero, hence the separate test for a finite number.
    if (!std::isfinite(tolerance) || tolerance <= 0) return GM_ERR_bad_argument;
    GM_tag_t curve = 0;
    int err = GM_EDGE_ask_curve(edge, &curve);
    if (err) return err;
    if (!curve) return GM_ERR_general;
    GM_interval_t interval{};
    if ((err = GM_EDGE_find_interval(edge, &interval))) return err;
    GM_CURVE_make_bcurve_o_t opts{1, 0};
    GM_tag_t bcurve = 0;
    GM_logical_t exact = 0;
    if ((err = GM_CURVE_make_bcurve(curve, interval, &opts, tolerance, &bcurve, &exact))) return err;
    err = recordOfBCurve(bcurve, record);
    // The record holds its own copy of the numbers, so the temporary curve goes whether or not the
    // unpacking succeeded.
    GM_ENTITY_delete(1, &bcurve);
    return err;
}

int SgCurveRecordFromEdgeChain(int n_edges, const int* edges, double tolerance, GcGeometryHandle* record,
                               int* pieces) {
    if (!record) return GM_ERR_bad_argument;
    *record = GcGeometryHandle{nullptr, 0, 0};
    if (pieces) *pieces = 0;
    if (n_edges < 1 || !edges || !std::isfinite(tolerance) || tolerance <= 0) return GM_ERR_bad_argument;
    Curves made;
    std::vector<ChainPiece> all((size_t)n_edges);
    for (int i = 0; i < n_edges; ++i)
        if (int err = EdgePiece(edges[i], tolerance, made, &all[(size_t)i])) return err;
    // grow the first piece from the first edge at both ends; every edge left
    // over starts a piece of its own
    const double joint = std::max(tolerance, 1e-6);
    std::vector<bool> used((size_t)n_edges, false);
    std::deque<ChainPiece> first;
    int count = 0;
    for (int start = 0; start < n_edges; ++start) {
        if (used[(size_t)start]) continue;
        ++count;
        std::deque<ChainPiece> chain{all[(size_t)start]};
        used[(size_t)start] = true;
        // Passes repeat until one adds nothing, because an edge skipped early may fit later. With
        // edges A-B, C-D, B-C the first pass skips C-D and appends B-C; the second then appends
        // C-D.
        for (bool grown = true; grown;) {
            grown = false;
            for (int i = 0; i < n_edges; ++i) {
                if (used[(size_t)i]) continue;
                ChainPiece p = all[(size_t)i];
                // A chain of several pieces whose ends have met takes no more edges, even ones
                // touching the joint. A single piece is exempt, even if its own ends meet. The
                // joint distance has a floor of 1e-6, so a tolerance of 1e-8 still joins ends 5e-7
                // apart.
                const bool closed = Distance(chain.back().to, chain.front().from) <= joint && chain.size() > 1;
                if (closed) break;
                // The tail is tried before the head. An edge must start at the tail to be
                // appended; one that touches it with its far end is reversed first. The reversal
                // works on the copy p, so all keeps the original.
                if (Distance(p.from, chain.back().to) <= joint || Distance(p.to, chain.back().to) <= joint) {
                    if (Distance(p.from, chain.back().to) > joint)
                        if (int err = Reverse(&p, made)) return err;
                    chain.push_back(p);
                } else if (Distance(p.to, chain.front().from) <= joint || Distance(p.from, chain.front().from) <= joint) {
                    // At the head the rule is mirrored: the new piece has to end where the chain
                    // starts.
                    if (Distance(p.to, chain.front().from) > joint)
                        if (int err = Reverse(&p, made)) return err;
                    chain.push_front(p);
                } else {
                    continue;
                }
                used[(size_t)i] = true;
                grown = true;
            }
        }
        // Later chains are built just to be counted.
        if (count == 1) first = chain;
    }
    if (pieces) *pieces = count;
    std::vector<int> curves;
    for (const ChainPiece& p : first) curves.push_back(p.bcurve);
    // A single curve is used as it is and is already in made. Adding it again would delete it
    // twice, so just a combined curve is registered below.
    GM_tag_t joined = curves.front();
    if (curves.size() > 1) {
        if (int err = GM_BCURVE_combine((int)curves.size(), curves.data(), &joined)) return err;
        made.tags.push_back(joined);
    }
    // The record is filled before made is destroyed, so the joined curve still exists while it is
    // read.
    return recordOfBCurve(joined, record);
}

int SgFreeGeometryRecord(GcGeometryHandle* record) { return GcFreeObject(record); }

}  // extern "C"

int SgCurveRecordFromEdgeAlt(int edge, double tolerance, GcGeometryHandle* record) {
    return SgCurveRecordFromEdge(edge, tolerance, record);
}

namespace {

GM_vector_t kernelVectorOf(const tagGPosition& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
GM_vector_t kernelVectorOf(const tagGUnitVector& p) { return GM_vector_t{{p.x, p.y, p.z}}; }
tagGUnitVector unitOfKernel(const GM_vector_t& v) { return McMakeUnitVector(v.coord[0], v.coord[1], v.coord[2]); }

// The arc record of a circle or an ellipse over the interval.
int arcRecordOf(int curve, int cls, const double interval[2], GcGeometryHandle* record) {
    GM_axis2_t basis{};
    double radius = 0, ratio = 1;
    if (cls == GM_CLASS_circle) {
        GM_CIRCLE_sf_t sf{};
        if (int err = GM_CIRCLE_ask(curve, &sf)) return err;
        basis = sf.basis_set;
        radius = sf.radius;
    } else {
        GM_ELLIPSE_sf_t sf{};
        if (int err = GM_ELLIPSE_ask(curve, &sf)) return err;
        basis = sf.basis_set;
        radius = sf.R1;
        // The second radius is stored as a ratio: radii 4 and 2 give 0.5. A circle keeps the ratio
        // at exactly 1, which SgKernelCurveFromRecord later tests for.
        ratio = sf.R1 > 0 ? sf.R2 / sf.R1 : 0;
    }
    auto* arc = static_cast<GcArcRecord*>(std::calloc(1, sizeof(GcArcRecord)));
    if (!arc) return GM_ERR_general;
    arc->center = McMakePosition(basis.location.coord[0], basis.location.coord[1], basis.location.coord[2]);
    arc->normal = unitOfKernel(basis.axis);
    arc->xDirection = unitOfKernel(basis.ref_direction);
    arc->radius = radius;
    arc->ratio = ratio;
    arc->startAngle = interval[0];
    arc->endAngle = interval[1];
    *record = GcGeometryHandle{arc, GcRecordArc, 0};
    return GM_ERR_OK;
}

}  // namespace

extern "C" int SgCurveRecordFromCurveInterval(int curve, const double interval[2], double tolerance,
                                              GcGeometryHandle* record) {
    if (!record) return GM_ERR_bad_argument;
    *record = GcGeometryHandle{nullptr, 0, 0};
    // Written as a negated comparison, this refuses empty and reversed intervals alike.
    if (!interval || !std::isfinite(interval[0]) || !std::isfinite(interval[1]) || !(interval[1] > interval[0]) ||
        !std::isfinite(tolerance) || tolerance <= 0)
        return GM_ERR_bad_argument;
    int cls = 0;
    if (int err = GM_ENTITY_ask_class(curve, &cls)) return err;
    // Conics are taken over exactly, so the tolerance plays no part for them.
    if (cls == GM_CLASS_circle || cls == GM_CLASS_ellipse) return arcRecordOf(curve, cls, interval, record);
    GM_CURVE_make_bcurve_o_t opts{1, 0};
    GM_tag_t bcurve = 0;
    GM_logical_t exact = 0;
    if (int err = GM_CURVE_make_bcurve(curve, GM_interval_t{{interval[0], interval[1]}}, &opts, tolerance, &bcurve,
                                       &exact))
        return err;
    const int err = recordOfBCurve(bcurve, record);
    GM_ENTITY_delete(1, &bcurve);
    return err;
}

extern "C" int SgKernelCurveFromRecord(const GcGeometryHandle* record, int* curve, double interval[2]) {
    if (!record || !record->record || !curve || !interval) return GM_ERR_bad_argument;
    *curve = 0;
    switch (record->type) {
    case GcRecordLine: {
        const auto& l = *static_cast<const GcLineRecord*>(record->record);
        GM_LINE_sf_t sf{GM_axis1_t{kernelVectorOf(l.point), kernelVectorOf(l.direction)}};
        // The line's parameters pass through unchanged, so the new kernel line keeps the record's
        // parametrisation.
        interval[0] = l.start;
        interval[1] = l.end;
        return GM_LINE_create(&sf, curve);
    }
    case GcRecordSegment: {
        const auto& s = *static_cast<const GcSegmentRecord*>(record->record);
        const tagGVector d = McPositionDifference(s.start, s.end);
        const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // The direction is divided by the length, so coincident ends are refused, and so is a NaN
        // length. A difference of (3, 4, 0) gives length 5, direction (0.6, 0.8, 0) and interval
        // [0, 5].
        if (!(length > 0)) return GM_ERR_bad_argument;
        GM_LINE_sf_t sf{GM_axis1_t{kernelVectorOf(s.start), GM_vector_t{{d.x / length, d.y / length, d.z / length}}}};
        interval[0] = 0;
        interval[1] = length;
        return GM_LINE_create(&sf, curve);
    }
    case GcRecordArc: {
        const auto& a = *static_cast<const GcArcRecord*>(record->record);
        const GM_axis2_t basis{kernelVectorOf(a.center), kernelVectorOf(a.normal), kernelVectorOf(a.xDirection)};
        interval[0] = a.startAngle;
        interval[1] = a.endAngle;
        // An exact comparison is enough because arcRecordOf writes 1 itself for circles.
        if (a.ratio == 1.0) {
            GM_CIRCLE_sf_t sf{basis, a.radius};
            return GM_CIRCLE_create(&sf, curve);
        }
        GM_ELLIPSE_sf_t sf{basis, a.radius, a.radius * a.ratio};
        return GM_ELLIPSE_create(&sf, curve);
    }
    case GcRecordBCurve: {
        SgCurveData* data = nullptr;
        if (GcCurveRecordFromHandle(record, &data) != GC_STATUS_OK || !data) return GM_ERR_bad_argument;
        GM_interval_t iv{};
        // SgMakeKernelCurve insists on full end multiplicities, so a record with unclamped ends
        // fails here.
        const int err = SgMakeKernelCurve(data, SG_CURVE_bspline, curve, &iv);
        GcFreeRecord(data);
        if (err) return err;
        const auto& b = *static_cast<const GcBCurveRecord*>(record->record);
        // The record's own range is answered, not iv, which spans all the knots; a record may
        // cover less than that.
        interval[0] = b.start;
        interval[1] = b.end;
        return GM_ERR_OK;
    }
    default:
        return GM_ERR_bad_argument;
    }
}
