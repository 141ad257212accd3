// The derived curve's diagnostic dump ("DerivedCurveInfo.txt" in the private
// diagnostics directory, under debug flag 23): every edge sequence edge by
// edge with the angles where edges meet, and the merged curves.
#include <gmkernel/gm.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "curve/DerivedCurve.h"
#include "frame/PlatformGeometry.h"
#include "frame/PlatformKernel.h"
#include "frame/PlatformParts.h"
#include "frame/PlatformUtilities.h"

namespace curve {

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Serves both as the length of a gap between points and as the test for a zero tangent; the
// three-argument hypot does not overflow in the squares.
double Norm(const GM_vector_t& v) { return std::hypot(v.coord[0], v.coord[1], v.coord[2]); }

// The angle between two tangents, 0 to pi: atan2 of the cross product's
// length and the dot product, so that opposed tangents read pi.
double AngleBetween(const GM_vector_t& a, const GM_vector_t& b) {
    // Neither vector needs unit length, since the cross product's length and the dot product both
    // scale with the two lengths. For (2,0,0) and (0,3,0), cz is 6 and dot is 0, which gives pi/2.
    // A zero vector gives atan2(0, 0), which is 0.
    const double cx = a.coord[1] * b.coord[2] - a.coord[2] * b.coord[1];
    const double cy = a.coord[2] * b.coord[0] - a.coord[0] * b.coord[2];
    const double cz = a.coord[0] * b.coord[1] - a.coord[1] * b.coord[0];
    const double dot = a.coord[0] * b.coord[0] + a.coord[1] * b.coord[1] + a.coord[2] * b.coord[2];
    return std::atan2(std::hypot(cx, cy, cz), dot);
}

void WriteAngle(std::FILE* f, const GM_vector_t& a, const GM_vector_t& b) {
    const double angle = AngleBetween(a, b);
    std::fprintf(f, "\tangle between is %18.12f radians, %18.12f degrees", angle, angle * kDegreesPerRadian);
    // Parallel alone would also accept opposed tangents, whose angle is near pi, hence the further
    // test against pi/2. A zero tangent reads as angle 0, so the lengths are tested first to keep
    // it from passing as continuous.
    GM_logical_t parallel = 0;
    // G1 only where the tangents run the same way.
    if (Norm(a) > 0 && Norm(b) > 0 && GM_VECTOR_is_parallel(a, b, &parallel) == GM_ERR_OK && parallel &&
        angle < std::numbers::pi / 2)
        std::fputs(" g1 continuous", f);
    std::fputs("\n", f);
}

// Used for points and tangents alike. The label is right-aligned in 12 columns and cut at 12
// characters, so a longer one would lose its tail.
void WritePosition(std::FILE* f, const char* label, const GM_vector_t& v) {
    std::fprintf(f, "\t%12.12s (%18.12f, %18.12f, %18.12f)\n", label, v.coord[0], v.coord[1], v.coord[2]);
}

}  // namespace

// Null means there is nothing to write, and callers must accept it. A file that is handed out
// belongs to the caller, who closes it.
std::FILE* OpenDerivedCurveDump(bool truncate) {
    if (!pf::DebugFlag(kDerivedCurveDumpFlag)) return nullptr;
    return truncate ? pf::RewriteDiagnosticFile(kDerivedCurveDumpFile) : pf::AppendDiagnosticFile(kDerivedCurveDumpFile);
}

// Writes to a file the caller has opened and leaves it open. Each edge's end and end tangent are
// carried to the next edge to be compared with its start, and the last end is finally held against
// the first start to tell closed from open.
void DumpEdgeSequence(std::FILE* f, int number, const EdgeSequence& sequence, double tolerance) {
    if (!f) return;
    std::fprintf(f, "Edge Sequence: %d\n", number);
    bool havePrevious = false, haveFirst = false;
    GM_vector_t previousEnd{}, previousTangent{}, firstStart{}, firstTangent{};
    double meet = tolerance;
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        const int edge = sequence[i];
        int id = 0;
        // A failed identifier costs only this line; the edge is still measured below.
        if (int err = pf::AskIdentifier(edge, &id)) std::fprintf(f, "\tError %d when calling GM_ENTITY_ask_identifier\n", err);
        else std::fprintf(f, "\tEdgeId: %d\n", id);
        // Refreshed for each edge, so a loose vertex widens the test: with a tolerance of 1e-6 and
        // a vertex precision of 1e-4, a gap of 5e-5 still counts as meeting. The closing test
        // after the loop uses the last edge's value.
        GetEdgeVertexTolerance(edge, tolerance, &meet);
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices(edge, v) == 0 && !v[0] && !v[1]) {
            std::fputs("edge is a ring edge - no vertices\n", f);
            // Without an end point to carry on, the next edge must not be compared with the one
            // before this.
            havePrevious = false;
            continue;
        }
        GM_vector_t start{}, startTangent{}, end{}, endTangent{};
        if (int err = pf::EdgeFindEndTangents(edge, &start, &startTangent, &end, &endTangent)) {
            std::fprintf(f, "\tError %d when calling GM_EDGE_find_end_tangents\n", err);
            havePrevious = false;
            continue;
        }
        WritePosition(f, "start", start);
        WritePosition(f, "start tan", startTangent);
        WritePosition(f, "end", end);
        WritePosition(f, "end tan", endTangent);
        if (i > 0 && havePrevious) {
            const GM_vector_t gap{{start.coord[0] - previousEnd.coord[0], start.coord[1] - previousEnd.coord[1],
                                   start.coord[2] - previousEnd.coord[2]}};
            if (Norm(gap) <= meet) WriteAngle(f, previousTangent, startTangent);
            else std::fputs("\tUnexpected case - start does not match prior end point.\n", f);
        }
        // Only the edge at index 0 may give the closing point; a later edge's start would lie
        // inside the run.
        if (!haveFirst && i == 0) {
            firstStart = start;
            firstTangent = startTangent;
            haveFirst = true;
        }
        // Replaced only after the comparison above, which still needs the values of the edge
        // before.
        previousEnd = end;
        previousTangent = endTangent;
        havePrevious = true;
    }
    // An empty sequence leaves both points at zero and the gap at 0, so haveFirst is what keeps it
    // from reading as closed. A single edge is compared with itself and is closed when its end
    // returns to its start.
    const GM_vector_t gap{{firstStart.coord[0] - previousEnd.coord[0], firstStart.coord[1] - previousEnd.coord[1],
                           firstStart.coord[2] - previousEnd.coord[2]}};
    if (haveFirst && havePrevious && Norm(gap) <= meet) {
        std::fputs("\tEdge set is closed.\n", f);
        WriteAngle(f, previousTangent, firstTangent);
    } else {
        std::fputs("\tEdge set is open.\n", f);
    }
    std::fputs("\n", f);
}

namespace {

// Null for a value not listed, which makes the caller print the number instead.
const char* FormText(int form) {
    switch (form) {
        case 8650: return "GM_BCURVE_form_unset_c - The curve shape has not been calculated.";
        case 8651: return "GM_BCURVE_form_arbitrary_c - The curve shape is not special.";
        case 8652: return "GM_BCURVE_form_polyline_c - The curve is piecewise linear.";
        case 8653: return "GM_BCURVE_form_circular_c - The curve corresponds to a circular arc.";
        case 8654: return "GM_BCURVE_form_elliptic_c - The curve corresponds to an elliptic arc.";
        case 8655: return "GM_BCURVE_form_parabolic_c - The curve corresponds to a parabolic arc.";
        case 8656: return "GM_BCURVE_form_hyperbolic_c - The curve corresponds to a hyperbolic arc.";
        default: return nullptr;
    }
}

const char* SelfIntersectionText(int token) {
    switch (token) {
        case 8550: return "GM_self_intersect_unset_c - The curve/surface has not been tested";
        case 8551: return "GM_self_intersect_false_c - The curve/surface does not self intersect";
        case 8552: return "GM_self_intersect_true_c - The curve/surface intersects itself";
        default: return nullptr;
    }
}

}  // namespace

void WriteMergedCurveInformation(const std::vector<int>& curves) {
    // Appends, so the sequences already dumped stay ahead of the curves.
    std::FILE* f = OpenDerivedCurveDump(false);
    if (!f) return;
    std::fputs("\nMerged curve information\n", f);
    for (std::size_t i = 0; i < curves.size(); ++i) {
        int cls = 0;
        // Leaves the loop rather than the function, so that the file is still closed; the
        // remaining curves are not listed.
        if (pf::AskClass(curves[i], &cls) != 0) break;
        std::fprintf(f, "\nCurve %d Tag %d type ", static_cast<int>(i), curves[i]);
        if (cls == GM_CLASS_line) std::fputs("Line\n", f);
        else if (cls == GM_CLASS_circle) std::fputs("Circle\n", f);
        else if (cls == GM_CLASS_ellipse) std::fputs("Ellipse\n", f);
        else if (cls != GM_CLASS_bcurve) std::fprintf(f, "Unknown type %d\n", cls);
        // The rest of the entry reads B-curve data, which the other classes do not have.
        if (cls != GM_CLASS_bcurve) continue;
        std::fputs("B-Curve\n", f);
        GM_BCURVE_sf_t sf{};
        if (pf::BCurveAsk(curves[i], &sf) != 0) break;
        std::fprintf(f, "Degree %d\nNumber of vertices %d\nVertex Dimension %d\n", sf.degree, sf.n_vertices,
                     sf.vertex_dim);
        std::fprintf(f, "Rational: %s\n", sf.is_rational ? "yes" : "no");
        if (const char* form = FormText(sf.form)) std::fprintf(f, "Form: %s\nNumber of knots %d\n", form, sf.n_knots);
        else std::fprintf(f, "Form: Unknown form value = %d\nNumber of knots %d\n", sf.form, sf.n_knots);
        std::fprintf(f, "Periodic: %s\nClosed: %s\n", sf.is_periodic ? "yes" : "no", sf.is_closed ? "yes" : "no");
        if (const char* text = SelfIntersectionText(sf.self_intersecting))
            std::fprintf(f, "self-intersecting: %s\n", text);
        else
            std::fprintf(f, "self-intersecting: Unknown self intersecting value = %d\n", sf.self_intersecting);
        // The arrays filled in by the query are released here for each curve, before the next pass
        // starts with a fresh sf.
        GM_MEMORY_free(sf.vertex);
        GM_MEMORY_free(sf.knot);
        GM_MEMORY_free(sf.knot_mult);
    }
    // Both early breaks arrive here too. Closing flushes the text before a later writer opens the
    // same file to append.
    std::fclose(f);
}

}  // namespace curve
