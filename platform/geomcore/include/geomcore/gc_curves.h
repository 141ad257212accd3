// Geometry library: line and arc records and the operations on them that
// dimensions and pivot curves use. Statuses as in geomcore.h.
#pragma once

#include <geomcore/geomcore.h>

// A bounded line: point, unit direction and the parameter interval along it
// (the point at parameter t is point + t * direction).
struct GcLineRecord {
    tagGPosition point;
    tagGUnitVector direction;
    double start;
    double end;
};
static_assert(sizeof(GcLineRecord) == 64);

// A circular (ratio 1) or elliptic arc: centre, unit normal of its plane,
// unit direction of angle 0, radius along that direction, the ratio of the
// other radius to it, and the angular interval (counter-clockwise about the
// normal).
struct GcArcRecord {
    tagGPosition center;
    tagGUnitVector normal;
    tagGUnitVector xDirection;
    double radius;
    double ratio;
    double startAngle;
    double endAngle;
};

// A profile's geometry as the host hands it (HostProfileGeometry).
struct HostProfileGeometry;

// The arc about the axis through `center` along `normal`, from `from` to
// `to` (both projected into the plane of the arc): its zero direction points
// at `from`, its radius is the distance of `from` from the axis, its angles
// run from 0 to the angle of `to`. DEGENERATE for a null normal or a point on
// the axis.
int GcMakeArc(const tagGPosition& center, const tagGUnitVector& normal, const tagGPosition& from,
              const tagGPosition& to, GcArcRecord* arc);
// The whole arc of a circle (ratio 1) or an ellipse (ratio = minor / major
// radius) given by its centre, normal, major direction and major radius.
int GcMakeArcFromConic(const tagGPosition& center, const tagGUnitVector& normal, const tagGUnitVector& xDirection,
                       double radius, double ratio, GcArcRecord* arc);
// The angle (in [0, 2 pi)) of a point about the arc's axis, measured from
// its zero direction counter-clockwise about its normal. DEGENERATE for a
// point on the axis.
// The section of a tube of radius r about the axis through center: the arc
// of radius r about center in the plane normal to axis, from the point p1
// (moved into that plane, at distance r) to center + r * unit(q - center).
// *status 0 on success; non-zero (GC_STATUS_BAD_ARGUMENT, _DEGENERATE) for
// r <= 0, a null axis or points that give no plane.
void GcMakeTubeProfile(const tagGPosition& p1, const tagGPosition& q, double r, const tagGUnitVector& axis,
                       const tagGPosition& center, GcArcRecord* arc, int* status);
int GcArcParamOfPoint(const GcArcRecord& arc, const tagGPosition& point, double* angle);
// Moves a line record by a transform (point and direction; the interval
// keeps its values, scaled by the transform's scale).
int GcTransformCurve(const GTransform& transform, GcLineRecord* line);
// The dimension leg length of a profile: the largest side of the box round
// the profile's elements (start, end and, for arcs, the circle's extremes).
// BAD_ARGUMENT for a profile without elements.
int GcOp204(const HostProfileGeometry* profile, double* length);

// ---- geometry records held by a handle -------------------------------------------

// Types of the records a GcGeometryHandle holds.
enum : unsigned char {
    GcRecordLine = 3,      // GcLineRecord
    GcRecordSegment = 4,   // GcSegmentRecord (subtype GcSegmentTwoPoints)
    GcRecordArc = 15,      // GcArcRecord
    GcRecordBCurve = 20,   // GcBCurveRecord
};
enum : unsigned char { GcSegmentTwoPoints = 3 };

struct GcGeometryHandle {
    void* record;           // allocated with malloc (a B-curve: one block)
    unsigned char type;     // GcRecord*
    unsigned char subtype;
};

struct GcSegmentRecord {
    tagGPosition start;
    tagGPosition end;
};

// A B-spline curve: poles (x, y, z, weight), the full knot vector and the
// parameter interval of the record. The arrays live in the same malloc
// block as the record.
struct GcBCurveRecord {
    int degree;
    int nPoles;
    int nKnots;             // nPoles + degree + 1
    int rational;
    double* poles;          // 4 * nPoles
    double* knots;          // nKnots, non-decreasing
    double start;
    double end;
};

// A new B-curve record (one malloc block) with room for its arrays; null
// when the sizes are out of range.
GcBCurveRecord* GcAllocBCurveRecord(int degree, int nPoles);
// The point of a record at the middle of its parameter range (a line: of
// its interval; a segment: its midpoint; an arc: its middle angle; a
// B-curve: de Boor's evaluation). BAD_ARGUMENT for an unknown type.
int GcOp213(const GcGeometryHandle& curve, tagGPosition* point);
// The point of a B-curve record at parameter t (clamped to its knots).
int GcEvalBCurve(const GcBCurveRecord& curve, double t, tagGPosition* point);
// ---- splines of the spline library ------------------------------------------------

// A spline of the spline library: order (degree + 1), control point count and
// the control data, four doubles (x, y, z, weight) per control point, in
// one malloc block with the record.
struct S2Spline {
    int order;
    int count;
    double* data;
};
// The spline of a B-curve record (GcRecordBCurve); *spline is null on
// failure. GC_STATUS_BAD_ARGUMENT for another record type or a null handle.
int GcCurveToSpline2(const GcGeometryHandle* curve, S2Spline** spline);
// Whether the spline is a straight line: non-zero when every control point
// lies within tolerance of the line through the first and the last one (a
// spline whose ends coincide is not straight). *status: GC_STATUS_OK, or
// GC_STATUS_BAD_ARGUMENT for data that is not a spline (then 0).
short S2Op116(int order, int count, const double* data, double tolerance, int* status);
// Frees a spline of GcCurveToSpline2 (null is ignored).
void S2FreeSpline(S2Spline* spline);

// The least-squares plane of curve records (lines, segments, arcs,
// B-curves), fitted through points spread evenly over each record's
// parameter range: *origin their centroid, *normal as the point fit gives
// it. *fitClass (when given) is 1 when every point lies within
// distanceTolerance of the plane, else 2. DEGENERATE when the points span
// less than fitTolerance across their line (a single straight record) or
// are not finite; BAD_ARGUMENT for no records or an unknown record type.
// Returns the status (also written to *status).
int GcFitPlane(int count, const GcGeometryHandle* curves, double fitTolerance, double distanceTolerance,
               tagGPosition* origin, tagGUnitVector* normal, int* fitClass, int* status);

// Releasing a handle's record: GcFreeObject (geomcore/gc_objects.h).

// ---- segments ------------------------------------------------------------------------
// The segment record from a to b (GcRecordSegment, subtype GcSegmentTwoPoints).
// DEGENERATE when the two points coincide (the record is still written).
int GcLineFromPoints(const tagGPosition& a, const tagGPosition& b, GcSegmentRecord* segment);
// Whether two segments cross: *intersect 1 when they have a common point
// within the distance tolerance (touching ends included), else 0. Segments
// on parallel lines cross only where they overlap. BAD_ARGUMENT for a null
// output.
int GcIntersectLines(const GcSegmentRecord& a, const GcSegmentRecord& b, int* intersect);

// ---- measures, intersections and projections of records ------------------------------
// Parameters of the records: a line runs over [start, end] (the point at t is
// point + t direction), a segment over [0, 1] from start to end, an arc over
// [startAngle, endAngle], a B-curve over [start, end].

// The arc length of a record over its parameter range, and the parameter
// the length is measured from (the start of the range) in *start.
// BAD_ARGUMENT for an unknown record or null outputs.
int GcCurveLength(const GcGeometryHandle& curve, double* start, double* length);
// The point of a record at parameter t (lines and arcs also beyond their
// range; a B-curve is clamped to its knots). BAD_ARGUMENT for an unknown
// record, a null output or a t that is not finite.
int GcCurvePointAt(const GcGeometryHandle& curve, double t, tagGPosition* point);

// One intersection of two records: the parameters on each and the point
// (on the first record).
struct GcCurveIntersection {
    double t1;
    double t2;
    tagGPosition point;
};
// The points where two records meet within the tolerance, inside both
// parameter ranges, in the order of the first record's parameter: lines
// and segments with each other and with arcs in closed form, the rest by
// subdivision and Newton refinement. Records that overlap along a stretch
// report no intersection there. *count receives the number found; at most
// `capacity` of them are written to out (out may be null when capacity is
// 0). BAD_ARGUMENT for unknown records, null outputs or a tolerance that is
// not positive.
int GcIntersectCurves(const GcGeometryHandle& a, const GcGeometryHandle& b, double tolerance, int capacity,
                      GcCurveIntersection* out, int* count);

// The orthogonal projection of a record onto the plane through origin with
// the given normal, as a new record in *projected (free it with
// GcFreeObject): a line or segment stays one, an arc becomes the arc
// of the projected ellipse (with the same points at the shifted angles), a
// B-curve has its poles projected (weights kept). An arc seen edge-on
// becomes the line record over the stretch it covers. DEGENERATE when the
// record collapses to a point (shorter than tolerance across the plane),
// BAD_ARGUMENT for unknown records, a null normal or a tolerance that is
// not positive; *projected is cleared first.
int GcProjectCurveToPlane(const GcGeometryHandle& curve, const tagGPosition& origin, const tagGUnitVector& normal,
                          double tolerance, GcGeometryHandle* projected);
