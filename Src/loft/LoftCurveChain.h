// The curves of a loft section in loop order, as the section's plane, rays
// and projections use them: each curve is the kernel curve of one edge over
// the part of it the edge bounds, in the direction the loop runs, with the
// conic record of a circle or ellipse.
#pragma once

#include <mathcore/mathcore.h>

#include <vector>

// Chain classes.
enum : int {
    kChainPlanar = 1,     // the curves lie in one plane
    kChainLinear = 2,     // the curves lie on one line (no plane of their own)
    kChainNonPlanar = 3,  // neither
};

struct LoftChainCurve {
    int curve = 0;              // kernel curve (owned by its edge)
    int edge = 0;               // the edge
    double start = 0, end = 0;  // the edge's interval on it
    bool reversed = false;      // the loop runs against the curve
    bool conic = false;         // a circle or an ellipse
    double ratio = 1.0;         // of a conic: minor / major radius (1 a circle)
    tagGUnitVector major{};     // of a conic: its major axis
};

struct LoftCurveChain {
    std::vector<LoftChainCurve> curves;
    int chainClass = 0;
    // Points spread along the curves in loop order (16 per curve, and the
    // chain's last end).
    std::vector<tagGPosition> Samples() const;
};

// The class of a chain of sampled points: planar, linear or neither, within
// the tolerance.
int LoftClassifyPoints(const std::vector<tagGPosition>& points, double tolerance);
