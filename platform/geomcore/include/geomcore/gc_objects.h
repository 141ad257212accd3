// Geometry library: releasing its objects, the end points of a profile
// element's curve and the analysis of curve records taken as one chain.
// Statuses as in geomcore.h.
#pragma once

#include <geomcore/gc_curves.h>

struct HostCurveRecord;
struct HostGeometryObject;

// ---- releasing objects -----------------------------------------------------------------

// Frees the record of a curve handle and clears the handle. A handle without
// a record is left as it is (GC_STATUS_OK); BAD_ARGUMENT for a null handle or
// a record of an unknown type (the record is then left alone).
int GcFreeObject(GcGeometryHandle* handle);
// Frees a profile's geometry record (one malloc block); null is ignored.
void GcFreeObject(HostProfileGeometry* geometry);
// Frees an array of point geometry objects a proxy handed out (one malloc
// block); null is ignored.
void GcFreePointObject(HostGeometryObject* objects);

// A cool vent's boundary as one chain of curve records: the records in chain
// order, each running along the chain, and what the chain is.
enum : unsigned char {
    GcVentCurveNone = 0,    // no curve at all
    GcVentCurveOpen = 1,    // an open chain, or curves that make several chains
    GcVentCurveClosed = 2,  // one closed chain
};
struct CoolVentBoundaryCurve {
    GcGeometryHandle* curves;  // count handles in one malloc block, each record its own
    int count;
    unsigned char kind;  // GcVentCurve*
};
// Frees the records and the handle array and clears the boundary (kind none);
// null is ignored.
void GcFreeObject(CoolVentBoundaryCurve* curve);

// ---- profile elements ------------------------------------------------------------------

// The start and end points of a profile element's curve (a line or an arc
// running from start to end). Either output may be null. BAD_ARGUMENT for an
// element of an unknown type or no output at all; DEGENERATE for points that
// are not finite (outputs untouched).
int GcCurveEndPoints(const HostCurveRecord& curve, tagGPosition* start, tagGPosition* end);

// ---- chains ------------------------------------------------------------------------------

// Classes of a chain of curves.
enum : int {
    GcChainPlanar = 1,     // the curves lie in one plane that they span
    GcChainLinear = 2,     // the curves lie on one line
    GcChainNonPlanar = 3,  // neither
};

// What GcAnalyseCurveChain finds.
struct GcCurveChainAnalysis {
    unsigned char closed;      // the last record's end meets the first record's start
    unsigned char planar;      // the curves lie in one plane (a linear chain too)
    unsigned char reserved[2];
    int chainClass;            // GcChain*
    tagGPosition planePoint;   // the mean of points spread evenly over every record
    tagGUnitVector normal;     // of a planar chain: its least-squares plane's normal, else zero
};

// Analyses `count` curve records (lines, segments, arcs, B-curves, each run
// over its parameter range, in chain order) as one chain: points are spread
// evenly over every record; the chain is linear when they all lie within
// tolerance of one line, planar when they lie within tolerance of their
// least-squares plane, else non-planar. The plane point is the mean of 16
// points per record, at the middles of 16 equal parameter steps (a
// segment's midpoint, a whole circle's centre). BAD_ARGUMENT for no records, a null output, an
// unknown record or a tolerance that is negative or not finite; DEGENERATE
// for points that are not finite. Returns the status (the analysis is
// written only on success).
int GcAnalyseCurveChain(int count, const GcGeometryHandle* curves, double tolerance, GcCurveChainAnalysis* analysis);
