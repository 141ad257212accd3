// The geometry library's wrap of planar curve records (sg_wrap.h).
#include <stgutil/sg_wrap.h>

#include <gmkernel/gm.h>
#include <gmkernel/gm_wrap.h>
#include <mathcore/mathcore.h>
#include <stgutil/stgutil.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// A plane target must face the sketch, a cylinder's axis lie along it, to
// this much of the cosine between the directions.
constexpr double kParallel = 1e-9;
// A record stands for a line or a circle when no point of it lies further
// off than this (metres: rounding of exact conversions, far below any
// modelling tolerance).
constexpr double kExactTolerance = 1e-10;
// A B-spline record of degree 1 both ways whose poles lie this close to one
// plane is taken as that plane.
constexpr double kFlatTolerance = 1e-10;

tagGPosition pos(const GM_vector_t& v) { return tagGPosition{v.coord[0], v.coord[1], v.coord[2]}; }
tagGUnitVector dir(const GM_vector_t& v) { return tagGUnitVector{v.coord[0], v.coord[1], v.coord[2]}; }
GM_vector_t vec(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }

// Tests all nine numbers of the frame for NaN and infinity. Unit length and right angles are not
// tested, though the cosine tests in GcWrapOp620 rely on unit axes.
bool finiteFrame(const GM_axis2_t& a) {
    for (const GM_vector_t* v : {&a.location, &a.axis, &a.ref_direction})
        for (double c : v->coord)
            if (!std::isfinite(c)) return false;
    return true;
}

double dot(const GM_vector_t& a, const tagGUnitVector& b) {
    return a.coord[0] * b.x + a.coord[1] * b.y + a.coord[2] * b.z;
}

// Null can mean that there was nothing to copy or that memory ran out. copyRecord takes both as
// failure for an array the record must have, so a source without poles or knots also yields false.
void* copyArray(const void* from, size_t bytes) {
    if (!from || bytes == 0) return nullptr;
    void* to = GfAlloc(bytes);
    if (to) std::memcpy(to, from, bytes);
    return to;
}

// A deep copy of a spline-library record; false when out of memory.
bool copyRecord(const SgCurveData& from, SgCurveData* to) {
    *to = from;
    // After the struct assignment the array pointers still alias the source's. All four have to be
    // replaced before GcFreeCurveData may run on the copy, or it would free arrays that belong to
    // the source.
    to->poles = static_cast<double*>(copyArray(from.poles, 3 * sizeof(double) * static_cast<size_t>(from.n_poles)));
    to->weights = from.rational ? static_cast<double*>(copyArray(from.weights, sizeof(double) * static_cast<size_t>(from.n_poles)))
                                : nullptr;
    to->knots = static_cast<double*>(copyArray(from.knots, sizeof(double) * static_cast<size_t>(from.n_knots)));
    to->mults = static_cast<int*>(copyArray(from.mults, sizeof(int) * static_cast<size_t>(from.n_knots)));
    if (!to->poles || (from.rational && !to->weights) || !to->knots || !to->mults) {
        GcFreeCurveData(to);
        return false;
    }
    return true;
}

// The plane of a flat B-spline record (degree 1 both ways, every pole on
// one plane): its first pole, the normal of its first corner and the
// direction of its first row; false for any other record.
bool flatRecordPlane(const GcBSurfaceRecord& r, GM_axis2_t* plane) {
    if (r.uDegree != 1 || r.vDegree != 1 || r.nU < 2 || r.nV < 2 || !r.poles) return false;
    const auto pole = [&r](int i, int j) {
        // Poles lie four doubles apart with v running fastest, and the first three are read as the
        // point. With nV = 3, pole (1, 2) starts at double 4 * (1 * 3 + 2) = 20.
        const double* p = r.poles + 4 * (static_cast<std::ptrdiff_t>(i) * r.nV + j);
        return GM_vector_t{{p[0], p[1], p[2]}};
    };
    const GM_vector_t o = pole(0, 0), pu = pole(r.nU - 1, 0), pv = pole(0, r.nV - 1);
    const double du[3] = {pu.coord[0] - o.coord[0], pu.coord[1] - o.coord[1], pu.coord[2] - o.coord[2]};
    const double dv[3] = {pv.coord[0] - o.coord[0], pv.coord[1] - o.coord[1], pv.coord[2] - o.coord[2]};
    // The normal comes from the vectors to the far corners of the first row and column, not to the
    // neighbouring poles. For du = (2,0,0) and dv = (0,3,0) it is (0,0,6), which scales to the z
    // axis.
    double n[3] = {du[1] * dv[2] - du[2] * dv[1], du[2] * dv[0] - du[0] * dv[2], du[0] * dv[1] - du[1] * dv[0]};
    const double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double lu = std::sqrt(du[0] * du[0] + du[1] * du[1] + du[2] * du[2]);
    // Corners on one line give no normal. The negated comparisons also turn away NaN, and the
    // finite test an overflowed length.
    if (!(nn > 0) || !(lu > 0) || !std::isfinite(nn)) return false;
    for (double& c : n) c /= nn;
    for (int i = 0; i < r.nU; ++i)
        for (int j = 0; j < r.nV; ++j) {
            const GM_vector_t p = pole(i, j);
            const double off = (p.coord[0] - o.coord[0]) * n[0] + (p.coord[1] - o.coord[1]) * n[1] +
                               (p.coord[2] - o.coord[2]) * n[2];
            // The normal has unit length here, so off is a true distance. Three corners fix the
            // plane, so the remaining poles, inner ones included, still have to be checked against
            // it.
            if (!(std::fabs(off) <= kFlatTolerance)) return false;
        }
    *plane = GM_axis2_t{o, vec(n[0], n[1], n[2]), vec(du[0] / lu, du[1] / lu, du[2] / lu)};
    return true;
}

// The kernel's wrap of a curve record through the wrap data, as a B-curve
// record of the spline library (type SG_CURVE_bspline, clamped).
int wrapRecord(const GcGeometryHandle& curve, const GcWrapData& data, SgCurveData* wrapped) {
    // A tag stays 0 until its entity exists. The loop at the end relies on this to delete whatever
    // was made, on success and failure alike.
    int source = 0, onSurface = 0, bcurve = 0;
    double range[2] = {0, 0};
    int st = SgKernelCurveFromRecord(&curve, &source, range);
    GM_interval_t sourceInterval{{range[0], range[1]}};
    // A record of a line or an arc is wrapped as that line or circle (the
    // wrap keeps such curves exact: a line along a cylinder's axis stays a
    // line, one across it becomes a circle).
    int exact = 0;
    // An empty or reversed range skips this step, because SgExactCurveOfBCurve answers it with an
    // error. sourceInterval serves as input and output: the callee copies both ends before
    // writing, and leaves it alone when it finds no exact curve.
    if (st == GM_ERR_OK && range[1] > range[0])
        st = SgExactCurveOfBCurve(source, &sourceInterval, kExactTolerance, &exact, &sourceInterval);
    // The exact curve takes over the source tag, so the B-curve has to be deleted before its tag
    // is overwritten.
    if (exact) {
        GM_ENTITY_delete(1, &source);
        source = exact;
    }
    int wrapStatus = GC_STATUS_OK;
    GM_interval_t wrappedInterval{};
    if (st == GM_ERR_OK)
        st = GM_SURF_wrap_planar_curve(data.surface, &data.plane, source, sourceInterval, data.fitTolerance,
                                       &onSurface, &wrappedInterval, &wrapStatus);
    // The kernel call can succeed while the wrap itself reports a failure. That status then
    // replaces st, so the caller may receive either a kernel error or a wrap status.
    if (st == GM_ERR_OK && wrapStatus != GM_WRAP_status_ok) st = wrapStatus;
    GM_logical_t madeExactly = 0;
    if (st == GM_ERR_OK)
        st = GM_CURVE_make_bcurve(onSurface, wrappedInterval, nullptr, data.fitTolerance, &bcurve, &madeExactly);
    if (st == GM_ERR_OK) st = SgCurveRecordFromBCurve(bcurve, wrapped);
    // GcWrapOp92 reports this type as GC_WRAPPED_spline, which is what makes GcWrapOp552 convert
    // the record to the clamped form.
    if (st == GM_ERR_OK) wrapped->type = SG_CURVE_bspline;
    for (int* t : {&bcurve, &onSurface, &source})
        if (*t) GM_ENTITY_delete(1, t);
    return st;
}

}  // namespace

extern "C" {

// Accepts faces on planes, cylinders and cones and refuses other surfaces. On success the handle
// owns a block that SgFreeSurfaceRecord releases; on failure it is left empty. A handle that still
// owns a record must be freed first, since it is overwritten.
int SgSurfaceRecordFromPeriodicFace(int face, double tolerance, GcGeometryHandle* record) {
    if (!record) return GM_ERR_bad_argument;
    *record = GcGeometryHandle{nullptr, 0, 0};
    if (!std::isfinite(tolerance) || !(tolerance > 0)) return GM_ERR_bad_argument;
    int surf = 0, cls = 0;
    if (int err = GM_FACE_ask_surf(face, &surf)) return err;
    if (int err = GM_ENTITY_ask_class(surf, &cls)) return err;
    // Everything is gathered in this local record before the block is allocated, so the early
    // returns have nothing to free.
    GcAnalyticSurfaceRecord r{};
    GM_axis2_t frame{};
    if (cls == GM_CLASS_plane) {
        GM_PLANE_sf_t sf{};
        if (int err = GM_PLANE_ask(surf, &sf)) return err;
        r.kind = GC_SURFACE_plane, frame = sf.basis_set;
    } else if (cls == GM_CLASS_cyl) {
        GM_CYL_sf_t sf{};
        if (int err = GM_CYL_ask(surf, &sf)) return err;
        r.kind = GC_SURFACE_cylinder, frame = sf.basis_set, r.radius = sf.radius;
    } else if (cls == GM_CLASS_cone) {
        GM_CONE_sf_t sf{};
        if (int err = GM_CONE_ask(surf, &sf)) return err;
        r.kind = GC_SURFACE_cone, frame = sf.basis_set, r.radius = sf.radius;
        // The angle is rebuilt from its sine and cosine, 0.5 and 0.866 giving about pi / 6.
        // GcWrapOp620 takes the sine and cosine of it again to make the cone.
        r.halfAngle = std::atan2(sf.sin_half_angle, sf.cos_half_angle);
    } else {
        return GM_ERR_bad_argument;
    }
    r.origin = pos(frame.location), r.axis = dir(frame.axis), r.xDirection = dir(frame.ref_direction);
    GM_uvbox_t box{};
    if (int err = GM_FACE_find_uvbox(face, &box)) return err;
    std::memcpy(r.box, box.param, sizeof r.box);
    // This block comes from malloc and must go back through std::free, as SgFreeSurfaceRecord does
    // for analytic records; it must not be mixed with GfAlloc memory.
    void* block = std::malloc(sizeof r);
    if (!block) return GM_ERR_general;
    std::memcpy(block, &r, sizeof r);
    *record = GcGeometryHandle{block, GcRecordAnalyticSurface, 0};
    return GM_ERR_OK;
}

// The type decides which allocator gets the memory back. An empty handle returns GC_STATUS_OK, so
// freeing an analytic record twice through the same handle does nothing the second time.
int SgFreeSurfaceRecord(GcGeometryHandle* record) {
    if (!record) return GC_STATUS_BAD_ARGUMENT;
    if (!record->record) return GC_STATUS_OK;
    if (record->type == GcRecordBSurface) return GcFreeSurface(record);
    if (record->type != GcRecordAnalyticSurface) return GC_STATUS_BAD_ARGUMENT;
    std::free(record->record);
    *record = GcGeometryHandle{nullptr, 0, 0};
    return GC_STATUS_OK;
}

// Fills the wrap data with the sketch plane, the tolerance, the target's kind and a kernel
// surface, which the data owns until GcFreeWrapData. A plane has to be parallel to the sketch and
// a cylinder's axis has to lie along it, while a cone is taken at any angle. spline is filled for
// a B-spline target and stays null for an analytic one.
void GcWrapOp620(const GcGeometryHandle* target, const GM_axis2_t* sketchPlane, GcWrapData* data,
                 GcBSurfaceRecord** spline, int* status) {
    int st = GC_STATUS_BAD_ARGUMENT;
    if (spline) *spline = nullptr;
    if (data) *data = GcWrapData{};
    if (target && target->record && sketchPlane && data && spline && finiteFrame(*sketchPlane)) {
        data->plane = *sketchPlane;
        data->fitTolerance = McGetFitTolerance();
        data->kind = target->type;
        if (target->type == GcRecordBSurface) {
            const auto& r = *static_cast<const GcBSurfaceRecord*>(target->record);
            GM_axis2_t flat{};
            if (flatRecordPlane(r, &flat)) {
                // A flat record (a plane face's B-spline form) is wrapped onto
                // as its plane, which must face the sketch.
                const GM_PLANE_sf_t sf{flat};
                // The absolute value accepts a plane facing either way. A cosine within 1e-9 of 1
                // still allows a tilt of about 4.5e-5 radians, far looser than the cylinder test,
                // where 1e-9 is nearly the angle itself.
                const double facing = std::fabs(dot(sketchPlane->axis, dir(flat.axis)));
                st = facing < 1 - kParallel ? static_cast<int>(GC_WRAP_not_developed)
                                            : GM_PLANE_create(&sf, &data->surface);
            } else {
                st = SgMakeKernelSurface(target, &data->surface);
            }
            // The caller gets a copy of the B-spline record even when the surface made is its
            // plane. data->kind stays GcRecordBSurface as well, so flat records also go through
            // GcWrapOp622.
            if (st == GM_ERR_OK) st = GcCopySplineSurface(&r, spline);
        } else if (target->type == GcRecordAnalyticSurface) {
            const auto& r = *static_cast<const GcAnalyticSurfaceRecord*>(target->record);
            const GM_axis2_t frame{vec(r.origin.x, r.origin.y, r.origin.z), vec(r.axis.x, r.axis.y, r.axis.z),
                                   vec(r.xDirection.x, r.xDirection.y, r.xDirection.z)};
            const double across = std::fabs(dot(sketchPlane->axis, r.axis));
            switch (r.kind) {
            case GC_SURFACE_plane: {
                const GM_PLANE_sf_t sf{frame};
                st = across < 1 - kParallel ? static_cast<int>(GC_WRAP_not_developed) : GM_PLANE_create(&sf, &data->surface);
                break;
            }
            case GC_SURFACE_cylinder: {
                const GM_CYL_sf_t sf{frame, r.radius};
                // The axis must be at right angles to the sketch normal, so here the cosine has to
                // be near 0, where the plane case wants it near 1.
                st = across > kParallel ? static_cast<int>(GC_WRAP_not_developed) : GM_CYL_create(&sf, &data->surface);
                break;
            }
            case GC_SURFACE_cone: {
                const GM_CONE_sf_t sf{frame, r.radius, std::sin(r.halfAngle), std::cos(r.halfAngle)};
                st = GM_CONE_create(&sf, &data->surface);
                break;
            }
            default: st = GC_STATUS_BAD_ARGUMENT;
            }
        }
        // Undoes a half-built result, for example when the surface was made but the record could
        // not be copied. The data goes back to empty, plane and tolerance included.
        if (st != GC_STATUS_OK) {
            GcFreeWrapData(data);
            GcFreeSurfaceData(*spline);
            *spline = nullptr;
        }
    }
    if (status) *status = st;
}

// Wraps one curve for an analytic target. Of the target just the type is checked; the geometry
// wrapped onto is data->surface. The output is zeroed without being freed, so a record used before
// must be released first.
void GcWrapOp621(const GcGeometryHandle* target, const GcGeometryHandle* curve, const GcWrapData* data,
                 SgCurveData* wrapped, int* status) {
    int st = GC_STATUS_BAD_ARGUMENT;
    if (wrapped) std::memset(wrapped, 0, sizeof *wrapped);
    if (target && target->type == GcRecordAnalyticSurface && curve && data && data->surface && wrapped &&
        data->kind == GcRecordAnalyticSurface)
        st = wrapRecord(*curve, *data, wrapped);
    if (status) *status = st;
}

// The B-spline counterpart of GcWrapOp621. spline needs to be non-null but is not read: the
// surface made by GcWrapOp620 is the one that gets the curve.
void GcWrapOp622(const GcBSurfaceRecord* spline, const GcGeometryHandle* curve, const GcWrapData* data,
                 SgCurveData* wrapped, int* status) {
    int st = GC_STATUS_BAD_ARGUMENT;
    if (wrapped) std::memset(wrapped, 0, sizeof *wrapped);
    if (spline && curve && data && data->surface && wrapped && data->kind == GcRecordBSurface)
        st = wrapRecord(*curve, *data, wrapped);
    if (status) *status = st;
}

int GcWrapOp92(const SgCurveData* wrapped, int* kind) {
    if (!wrapped || !kind || !wrapped->poles || wrapped->n_poles < 2) return GC_STATUS_BAD_ARGUMENT;
    if (wrapped->type == SG_CURVE_bspline) *kind = GC_WRAPPED_spline;
    else if (wrapped->type == SG_CURVE_clamped_bspline) *kind = GC_WRAPPED_clamped;
    else return GC_STATUS_BAD_ARGUMENT;
    return GC_STATUS_OK;
}

// When the record is already clamped the status is OK, converted stays 0 and record stays zeroed,
// so the caller goes on using wrapped. With converted at 1, record holds a new copy that the
// caller must free.
void GcWrapOp552(const SgCurveData* wrapped, int clamp, double tolerance, int* converted, SgCurveData* record,
                 int* status) {
    int st = GC_STATUS_BAD_ARGUMENT;
    if (record) std::memset(record, 0, sizeof *record);
    if (converted) *converted = 0;
    int kind = 0;
    if (wrapped && clamp == 1 && std::isfinite(tolerance) && tolerance > 0 && converted && record &&
        GcWrapOp92(wrapped, &kind) == GC_STATUS_OK) {
        st = GC_STATUS_OK;
        if (kind == GC_WRAPPED_spline) {
            // The conversion changes its argument in place, so it runs on a deep copy and leaves
            // wrapped as it was.
            if (!copyRecord(*wrapped, record)) st = GC_WRAP_no_memory;
            else if ((st = GcCurveRecordConvert(record, SG_CURVE_clamped_bspline)) != GC_STATUS_OK) GcFreeCurveData(record);
            else *converted = 1;
        }
    }
    if (status) *status = st;
}

// Clearing the data also zeroes the surface tag, so a second call deletes nothing.
void GcFreeWrapData(GcWrapData* data) {
    if (!data) return;
    if (data->surface) GM_ENTITY_delete(1, &data->surface);
    *data = GcWrapData{};
}

}  // extern "C"
