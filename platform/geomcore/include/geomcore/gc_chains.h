// Geometry library: parameters, derivatives, reversal, boxes and chains of
// curve records (lines, segments, arcs, B-curves; see gc_curves.h for their
// parameter ranges), and the plane test of a 120-byte surface record.
// Statuses as in geomcore.h.
#pragma once

#include <geomcore/gc_curves.h>

// ---- single records ----------------------------------------------------------------------

// The parameter range of a record.
int GcCurveRange(const GcGeometryHandle& curve, double* start, double* end);
// The parameter at a fraction of the record's range (0 its start, 1 its
// end; fractions outside [0, 1] run on past the ends).
int GcCurvePointAtFraction(const GcGeometryHandle& curve, double fraction, double* t);
// The point and the first derivative at parameter t (either output may be
// null). B-curves are differentiated by central differences of de Boor's
// points, one-sided at the ends of the range.
int GcCurveEvaluate(const GcGeometryHandle& curve, double t, tagGPosition* point, tagGVector* derivative);
// The parameter of the record's point nearest to `point`, within its range.
int GcCurveParamOfPointOn(const GcGeometryHandle& curve, const tagGPosition& point, double* t);
// The points at the start and at the end of the record's range.
int GcCurveEndPoints(const GcGeometryHandle& curve, tagGPosition* start, tagGPosition* end);
// A copy of the record in *copy (free it with GcFreeObject).
int GcCopyCurve(const GcGeometryHandle& curve, GcGeometryHandle* copy);
// The record reversed in place: the same points run the other way (a
// line's direction and an arc's normal negated, a segment's ends swapped, a
// B-curve's poles reversed and knots mirrored); the range is mirrored too.
int GcReverseCurveRecord(GcGeometryHandle* curve);
// A reversed copy of the record in *reversed.
int GcReverseCurve(const GcGeometryHandle& curve, GcGeometryHandle* reversed);
// The box round the record over its range: lines and segments by their
// ends, arcs exact, B-curves by their poles.
int GcCurveBox(const GcGeometryHandle& curve, tagGBox* box);
// The parameter step that moves the record's point by fitTolerance at most:
// fitTolerance over the least speed found over the range. DEGENERATE when
// the record stands still somewhere.
int GcCurveParameterTolerance(const GcGeometryHandle& curve, double fitTolerance, double* tolerance);

// ---- chains -----------------------------------------------------------------------------

// Type codes of a chain's handle.
enum : unsigned char {
    GcChainSingleCurve = 1,  // a chain of one record
    GcChainOfCurves = 2,     // two or more records
};
// Closure byte of a chain record.
enum : unsigned char {
    GcChainOpen = 0,
    GcChainClosed = 2,
};

// One member of a chain: the index of its record in the chained array and
// whether it runs along the chain (1) or against it (0).
struct GcChainMember {
    int index;
    int sense;
};
// What a chain handle's record holds: its members in chain order and the
// chain's start and end points.
struct GcChainData {
    tagGPosition start;
    tagGPosition end;
    int count;
    GcChainMember members[1];  // count of them (one malloc block)
};
// A chain: its handle (record: GcChainData, type: GcChain*) and closure byte.
struct GcChainRecord {
    GcGeometryHandle chain;
    unsigned char closure;
};

// Joins the records end to end (ends within the tolerance, either sense)
// into chains, in the order of their first records: a chain grows at its
// end and then at its start from the records left over. *nChains receives
// the number of chains; at most `capacity` records are written. A chain
// whose end meets its start is closed. BAD_ARGUMENT for no records, unknown
// records, null outputs or a tolerance that is not positive.
int GcChainCurves(int count, const GcGeometryHandle* curves, double tolerance, int capacity, GcChainRecord* chains,
                  int* nChains);
// The start and end points of a chain (either output may be null).
int GcChainEndPoints(const GcChainRecord& chain, tagGPosition* start, tagGPosition* end);
// Frees the chain records' data and clears their handles.
void GcFreeChains(int count, GcChainRecord* chains);

// ---- surfaces ---------------------------------------------------------------------------

// Whether a 120-byte surface record (origin, unit normal and unit x
// direction, three triples of doubles, then data carried along) holds a
// plane: both directions of unit length and square to each other within
// 1e-9. An all-zero record is no plane. BAD_ARGUMENT for a null record or
// output or numbers that are not finite.
int GcSurfaceIsPlane(const void* record, int* isPlane);
