// A face's area, centre and moments, and its share of a solid's, by Green's
// theorem along its boundary (see face_mass.h).
//
// Over a face's domain D in its parameters (u, v), with f(u, v) the
// integrand times the surface element (the length of the surface normal
// |S_u x S_v| for a face's own figures, the normal S_u x S_v itself for a
// solid's),
//   integral over D of f du dv = loop integral over the boundary of F dv,
//   F(u, v) = integral of f(s, v) ds from u0 to u,
// the boundary run with the face on its left (the face taken forward). The
// inner integral runs along the parameter with fewer smooth pieces (the
// other form being minus the loop integral of the inner integral over v,
// times du), from the low end of the face's parameter box, so that it stays
// on the face's part of the surface. Both levels are adaptive 7-15 point
// Gauss-Kronrod integrations, started on the smooth pieces of the surface
// and of the boundary curves and halved where the error estimate asks.
#include "face_mass.h"

#include <BRepAdaptor_Curve.hxx>
#include <BRepBndLib.hxx>
#include <BRepAdaptor_Curve2d.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <gp_Mat.hxx>
#include <gp_Pln.hxx>
#include <gp_Pnt2d.hxx>
#include <gp_Vec2d.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

namespace gmk {

namespace {

// The integrands: 1, x, y, z, xx, yy, zz, xy, xz, yz (coordinates from a
// point near the face), each times the surface element.
constexpr int kAllComponents = 10;
// The power of length each integrand carries beyond the area's.
constexpr int kLengthPower[kAllComponents] = {0, 1, 1, 1, 2, 2, 2, 2, 2, 2};
// After them, the weight the errors are judged against: the surface
// element (a volume's share: times the face's size, over 3), never
// negative, so that a face whose share nearly cancels (a face through the
// common point) is not integrated to its rounding noise.
constexpr int kWeight = kAllComponents;
using Values = std::array<double, kAllComponents + 1>;

// Moments integrated about `centre` (of positions less the centre) taken
// to the origin: the first moments gain the amount times the centre, the
// second ones the parallel-axis terms. The amount and the weight stay.
Values movedToOrigin(const Values& m, const gp_Pnt& centre) {
    const double cx = centre.X(), cy = centre.Y(), cz = centre.Z();
    Values o = m;
    o[1] = m[1] + cx * m[0];
    o[2] = m[2] + cy * m[0];
    o[3] = m[3] + cz * m[0];
    o[4] = m[4] + 2.0 * cx * m[1] + cx * cx * m[0];
    o[5] = m[5] + 2.0 * cy * m[2] + cy * cy * m[0];
    o[6] = m[6] + 2.0 * cz * m[3] + cz * cz * m[0];
    o[7] = m[7] + cx * m[2] + cy * m[1] + cx * cy * m[0];
    o[8] = m[8] + cx * m[3] + cz * m[1] + cx * cz * m[0];
    o[9] = m[9] + cy * m[3] + cz * m[2] + cy * cz * m[0];
    return o;
}

// Gauss-Kronrod 15-point nodes on [-1, 1] (the positive half, from the
// outermost), their weights, and the embedded 7-point Gauss weights (of the
// odd-numbered nodes).
constexpr double kNode[8] = {0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
                             0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
                             0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
                             0.207784955007898467600689403773245, 0.0};
constexpr double kKronrodWeight[8] = {0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
                                      0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
                                      0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
                                      0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
constexpr double kGaussWeight[4] = {0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
                                    0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

// Halvings of a starting piece at most (a piece then is 2^-40 of it).
constexpr int kMaxDepth = 40;
// The inner integrals are asked a tenth of the loop's error: theirs enters
// the loop's integrand.
constexpr double kInnerShare = 0.1;

// One 7-15 point estimate over a piece: the Kronrod sums, their error
// estimate (QUADPACK's: the Kronrod-Gauss difference scaled by how smooth
// the integrand looks), and the integral of the weight's magnitude.
struct Piece {
    Values sum{};
    Values error{};
    double magnitude = 0.0;
};

template <class F>
Piece kronrod(F& f, double a, double b, int n) {
    const double half = 0.5 * (b - a), mid = 0.5 * (a + b);
    Values at[15];
    at[7] = f(mid);
    for (int j = 0; j < 7; ++j) {
        at[j] = f(mid - half * kNode[j]);
        at[14 - j] = f(mid + half * kNode[j]);
    }
    Piece p;
    double weight = kKronrodWeight[7] * at[7][kWeight];
    for (int j = 0; j < 7; ++j) weight += kKronrodWeight[j] * (at[j][kWeight] + at[14 - j][kWeight]);
    p.magnitude = weight * std::abs(half);
    p.sum[kWeight] = weight * half;
    for (int c = 0; c < n; ++c) {
        double k = kKronrodWeight[7] * at[7][c];
        double g = kGaussWeight[3] * at[7][c];
        for (int j = 0; j < 7; ++j) {
            const double pair = at[j][c] + at[14 - j][c];
            k += kKronrodWeight[j] * pair;
            if (j % 2 == 1) g += kGaussWeight[j / 2] * pair;
        }
        const double mean = 0.5 * k;
        double spread = kKronrodWeight[7] * std::abs(at[7][c] - mean);
        for (int j = 0; j < 7; ++j)
            spread += kKronrodWeight[j] * (std::abs(at[j][c] - mean) + std::abs(at[14 - j][c] - mean));
        spread *= std::abs(half);
        double err = std::abs((k - g) * half);
        if (spread != 0.0 && err != 0.0) err = spread * std::min(1.0, std::pow(200.0 * err / spread, 1.5));
        p.sum[c] = k * half;
        p.error[c] = err;
    }
    return p;
}

// The adaptive integration of one starting piece. A piece is kept when the
// error of each integrand is within eps times (the magnitude of the weight
// over the piece, plus the piece's share of its magnitude over
// the whole integral), times the integrand's length scale.
struct Adaptive {
    int n = 1;
    double eps = 0.0;
    double share = 0.0;  // eps times the whole's magnitude, per unit of parameter
    Values scale{};      // length ** power

    template <class F>
    void run(F& f, double a, double b, const Piece& p, int depth, Values& total) {
        bool ok = true;
        for (int c = 0; c < n && ok; ++c)
            ok = p.error[c] <= (eps * p.magnitude + share * std::abs(b - a)) * scale[c];
        if (ok || depth >= kMaxDepth) {
            for (int c = 0; c < n; ++c) total[c] += p.sum[c];
            total[kWeight] += p.sum[kWeight];
            return;
        }
        const double m = 0.5 * (a + b);
        run(f, a, m, kronrod(f, a, m, n), depth + 1, total);
        run(f, m, b, kronrod(f, m, b, n), depth + 1, total);
    }
};

// The breaks between a parameter range's smooth pieces strictly inside (lo, hi).
void breaksWithin(const std::vector<double>& breaks, double lo, double hi, std::vector<double>& out) {
    out.clear();
    out.push_back(lo);
    const double gap = 1e-12 * std::max(1.0, std::abs(hi - lo));
    for (auto t = std::upper_bound(breaks.begin(), breaks.end(), lo); t != breaks.end() && *t < hi - gap; ++t)
        if (*t > out.back() + gap) out.push_back(*t);
    out.push_back(hi);
}

class FaceIntegral {
public:
    // A face's surface integrals (about a point of its own), or its share
    // of the volume integrals of the solid it bounds (about the point the
    // solid's faces share, common).
    FaceIntegral(const TopoDS_Face& face, int n, const gp_XYZ* common)
        : surface_(face, Standard_False), n_(n), volume_(common != nullptr) {
        BRepTools::UVBounds(face, u0_, u1_, v0_, v1_);
        const int nu = surface_.NbUIntervals(GeomAbs_C2), nv = surface_.NbVIntervals(GeomAbs_C2);
        innerU_ = nu <= nv;
        TColStd_Array1OfReal knots(1, (innerU_ ? nu : nv) + 1);
        if (innerU_)
            surface_.UIntervals(knots, GeomAbs_C2);
        else
            surface_.VIntervals(knots, GeomAbs_C2);
        for (int i = knots.Lower(); i <= knots.Upper(); ++i) innerBreaks_.push_back(knots(i));
        std::sort(innerBreaks_.begin(), innerBreaks_.end());
        // (the other parameter's knots: where the loop's integrand may turn
        // or jump, as the inner integral's integrand does there)
        TColStd_Array1OfReal other(1, (innerU_ ? nv : nu) + 1);
        if (innerU_)
            surface_.VIntervals(other, GeomAbs_C2);
        else
            surface_.UIntervals(other, GeomAbs_C2);
        for (int i = other.Lower() + 1; i < other.Upper(); ++i) outerBreaks_.push_back(other(i));
        std::sort(outerBreaks_.begin(), outerBreaks_.end());
        innerPeriod_ = periodOf(innerU_);
        outerPeriod_ = periodOf(!innerU_);
        from_ = innerU_ ? u0_ : v0_;
        // Moments are taken about a point on the face's part of the surface
        // and moved to the origin at the end; their error is judged against
        // the part's size.
        gp_Pnt grid[9];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                grid[3 * i + j] = surface_.Value(u0_ + 0.5 * i * (u1_ - u0_), v0_ + 0.5 * j * (v1_ - v0_));
        centre_ = common ? *common : grid[4].XYZ();
        double size = 0.0;
        for (const gp_Pnt& p : grid) size = std::max(size, (p.XYZ() - centre_).Modulus());
        size = std::max(size, 1e-9);
        size_ = size;
        for (int c = 0; c < kAllComponents; ++c) scale_[c] = std::pow(size, kLengthPower[c]);
    }

    // The loop's integrand along a boundary curve, the curve run forward
    // (sign +1) or backward (-1): the inner integral at the curve's point
    // times the rate of the other parameter.
    auto loop(BRepAdaptor_Curve2d& curve, double sign) {
        return [this, &curve, sign](double t) {
            gp_Pnt2d p;
            gp_Vec2d d;
            curve.D1(t, p, d);
            const double rate = innerU_ ? d.Y() : -d.X();
            Values out{};
            if (rate == 0.0) return out;
            const Values inner = innerIntegral(innerU_ ? p.Y() : p.X(), innerU_ ? p.X() : p.Y());
            for (int c = 0; c < n_; ++c) out[c] = sign * rate * inner[c];
            out[kWeight] = std::abs(rate * inner[kWeight]);
            return out;
        };
    }

    // The integrals over the face, about the origin; false when an edge has
    // no curve in the face's parameters.
    bool integrate(const TopoDS_Face& forward, Values& total) {
        struct Start {
            std::size_t curve;
            double a, b;
            Piece piece;
        };
        std::deque<BRepAdaptor_Curve2d> curves;
        std::vector<bool> reversed;
        for (TopExp_Explorer x(forward, TopAbs_EDGE); x.More(); x.Next()) {
            const TopoDS_Edge& edge = TopoDS::Edge(x.Current());
            // (an edge inside the face or outside it bounds nothing)
            if (edge.Orientation() != TopAbs_FORWARD && edge.Orientation() != TopAbs_REVERSED) continue;
            double a = 0.0, b = 0.0;
            if (BRep_Tool::CurveOnSurface(edge, forward, a, b).IsNull()) return false;
            curves.emplace_back(edge, forward);
            reversed.push_back(edge.Orientation() == TopAbs_REVERSED);
        }
        // The starting pieces: each boundary curve's smooth pieces.
        std::vector<Start> starts;
        std::vector<double> breaks, pieces;
        double magnitude = 0.0, length = 0.0;
        for (std::size_t i = 0; i < curves.size(); ++i) {
            BRepAdaptor_Curve2d& curve = curves[i];
            const double a = curve.FirstParameter(), b = curve.LastParameter();
            if (!(b > a)) continue;
            const int nb = curve.NbIntervals(GeomAbs_C2);
            TColStd_Array1OfReal knots(1, nb + 1);
            curve.Intervals(knots, GeomAbs_C2);
            breaks.assign(knots.begin(), knots.end());
            std::sort(breaks.begin(), breaks.end());
            addCrossings(curve, a, b, breaks);
            std::sort(breaks.begin(), breaks.end());
            breaksWithin(breaks, a, b, pieces);
            const double sign = reversed[i] ? -1.0 : 1.0;
            auto f = loop(curve, sign);
            for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
                starts.push_back({i, pieces[k], pieces[k + 1], kronrod(f, pieces[k], pieces[k + 1], n_)});
                magnitude += starts.back().piece.magnitude;
                length += pieces[k + 1] - pieces[k];
            }
        }
        Values sum{};
        Adaptive loopIntegral;
        loopIntegral.n = n_;
        loopIntegral.eps = kMassRelativeError * 0.1;
        loopIntegral.share = length > 0.0 ? loopIntegral.eps * magnitude / length : 0.0;
        loopIntegral.scale = scale_;
        for (const Start& s : starts) {
            auto f = loop(curves[s.curve], reversed[s.curve] ? -1.0 : 1.0);
            loopIntegral.run(f, s.a, s.b, s.piece, 0, sum);
        }
        // (a loop run the other way round gives a surface's figures negated)
        if (!volume_ && sum[0] < 0.0)
            for (double& x : sum) x = -x;
        total = about(sum);
        return true;
    }

private:
    // The period of the surface in u (or v), 0 when not periodic.
    double periodOf(bool u) const {
        if (u) return surface_.IsUPeriodic() ? surface_.UPeriod() : 0.0;
        return surface_.IsVPeriodic() ? surface_.VPeriod() : 0.0;
    }

    // The knots shifted by whole periods into [lo, hi], sorted.
    static void shifted(const std::vector<double>& knots, double period, double lo, double hi,
                        std::vector<double>& out) {
        out.clear();
        for (double k : knots) {
            const double first = k + std::ceil((lo - k) / period) * period;
            for (double x = first; x <= hi; x += period) out.push_back(x);
        }
        std::sort(out.begin(), out.end());
    }

    // Adds to breaks the parameters where a boundary curve crosses the
    // surface's knots in the outer parameter: found between samples of the
    // curve, then by bisection.
    void addCrossings(const BRepAdaptor_Curve2d& curve, double a, double b, std::vector<double>& breaks) const {
        if (outerBreaks_.empty()) return;
        constexpr int kSamples = 64;
        constexpr int kBisections = 60;
        auto outer = [&](double t) {
            const gp_Pnt2d p = curve.Value(t);
            return innerU_ ? p.Y() : p.X();
        };
        double t0 = a, w0 = outer(a);
        for (int i = 1; i <= kSamples; ++i) {
            const double t1 = a + (b - a) * i / kSamples, w1 = outer(t1);
            const double lo = std::min(w0, w1), hi = std::max(w0, w1);
            if (hi > lo) {
                if (outerPeriod_ > 0.0)
                    shifted(outerBreaks_, outerPeriod_, lo, hi, crossing_);
                else
                    crossing_ = outerBreaks_;
                for (double k : crossing_) {
                    if (!(k > lo && k < hi)) continue;
                    double x0 = t0, x1 = t1;
                    const bool rising = w1 > w0;
                    for (int j = 0; j < kBisections && x1 - x0 > 0.0; ++j) {
                        const double m = 0.5 * (x0 + x1);
                        if ((outer(m) < k) == rising)
                            x0 = m;
                        else
                            x1 = m;
                    }
                    breaks.push_back(0.5 * (x0 + x1));
                }
            }
            t0 = t1;
            w0 = w1;
        }
    }

    // The integrands at (inner parameter s, outer parameter w).
    Values integrand(double s, double w) const {
        gp_Pnt p;
        gp_Vec du, dv;
        if (innerU_)
            surface_.D1(s, w, p, du, dv);
        else
            surface_.D1(w, s, p, du, dv);
        Values out{};
        if (volume_) {
            // By the divergence theorem, over the faces of a closed shell
            // (nw the normal times the surface element, d the point from the
            // common point): the volume d.nw / 3, the first moments
            // x^2/2 nw_x and alike, the second x^3/3 nw_x and alike, the
            // products x^2 y/2 nw_x, x^2 z/2 nw_x, y^2 z/2 nw_y.
            const gp_XYZ nw = du.Crossed(dv).XYZ(), d = p.XYZ() - centre_;
            out[0] = d.Dot(nw) / 3.0;
            out[kWeight] = nw.Modulus() * size_ / 3.0;
            if (n_ > 1) {
                const double xx = d.X() * d.X(), yy = d.Y() * d.Y(), zz = d.Z() * d.Z();
                out[1] = 0.5 * xx * nw.X();
                out[2] = 0.5 * yy * nw.Y();
                out[3] = 0.5 * zz * nw.Z();
                out[4] = xx * d.X() * nw.X() / 3.0;
                out[5] = yy * d.Y() * nw.Y() / 3.0;
                out[6] = zz * d.Z() * nw.Z() / 3.0;
                out[7] = 0.5 * xx * d.Y() * nw.X();
                out[8] = 0.5 * xx * d.Z() * nw.X();
                out[9] = 0.5 * yy * d.Z() * nw.Y();
            }
            return out;
        }
        const double g = du.Crossed(dv).Magnitude();
        out[0] = out[kWeight] = g;
        if (n_ > 1) {
            const gp_XYZ d = p.XYZ() - centre_;
            out[1] = g * d.X();
            out[2] = g * d.Y();
            out[3] = g * d.Z();
            out[4] = out[1] * d.X();
            out[5] = out[2] * d.Y();
            out[6] = out[3] * d.Z();
            out[7] = out[1] * d.Y();
            out[8] = out[1] * d.Z();
            out[9] = out[2] * d.Z();
        }
        return out;
    }

    // The integral over the inner parameter from the face's low end to s,
    // at outer parameter w.
    Values innerIntegral(double w, double s) {
        Values total{};
        if (s == from_) return total;
        const double lo = std::min(s, from_), hi = std::max(s, from_);
        if (innerPeriod_ > 0.0) {
            shifted(innerBreaks_, innerPeriod_, lo, hi, periodic_);
            breaksWithin(periodic_, lo, hi, pieces_);
        } else {
            breaksWithin(innerBreaks_, lo, hi, pieces_);
        }
        auto f = [this, w](double x) { return integrand(x, w); };
        Adaptive inner;
        inner.n = n_;
        inner.eps = kMassRelativeError * 0.1 * kInnerShare;
        inner.scale = scale_;
        // Pieces of no magnitude (the surface element vanishing over them)
        // are kept at the error of rounding.
        std::vector<Piece> first;
        first.reserve(pieces_.size());
        double magnitude = 0.0;
        for (std::size_t k = 0; k + 1 < pieces_.size(); ++k) {
            first.push_back(kronrod(f, pieces_[k], pieces_[k + 1], n_));
            magnitude += first.back().magnitude;
        }
        inner.share = inner.eps * magnitude / (hi - lo);
        for (std::size_t k = 0; k + 1 < pieces_.size(); ++k) inner.run(f, pieces_[k], pieces_[k + 1], first[k], 0, total);
        if (s < from_)
            for (double& x : total) x = -x;
        return total;
    }

    // The integrals moved from the face's own point to the origin.
    Values about(const Values& m) const { return n_ == 1 ? m : movedToOrigin(m, centre_); }

    BRepAdaptor_Surface surface_;
    int n_;
    bool volume_;
    double u0_ = 0.0, u1_ = 0.0, v0_ = 0.0, v1_ = 0.0;
    bool innerU_ = true;
    double from_ = 0.0;
    std::vector<double> innerBreaks_, outerBreaks_;
    double innerPeriod_ = 0.0, outerPeriod_ = 0.0;
    std::vector<double> periodic_;
    mutable std::vector<double> crossing_;
    std::vector<double> pieces_;
    gp_XYZ centre_;
    double size_ = 0.0;
    Values scale_{};
};

// The figures as OCCT's property record holds them: the mass, the centre,
// and the matrix of inertia about the record's location (the origin).
class Figures : public GProp_GProps {
public:
    explicit Figures(const Values& m) {
        dim = m[0];
        if (dim != 0.0) g = gp_Pnt(m[1] / dim, m[2] / dim, m[3] / dim);
        const double xx = m[4], yy = m[5], zz = m[6], xy = m[7], xz = m[8], yz = m[9];
        inertia = gp_Mat(gp_XYZ(yy + zz, -xy, -xz), gp_XYZ(-xy, xx + zz, -yz), gp_XYZ(-xz, -yz, xx + yy));
    }
};

// A curve's length, centre and moments: the integrands of a face's own
// figures along the curve, its element the length of its tangent.
Values curveIntegrals(const BRepAdaptor_Curve& curve) {
    const double a = curve.FirstParameter(), b = curve.LastParameter();
    Values total{};
    if (!(b > a)) return total;
    const gp_XYZ centre = curve.Value(0.5 * (a + b)).XYZ();
    double size = 0.0;
    for (int i = 0; i <= 8; ++i) size = std::max(size, (curve.Value(a + i * (b - a) / 8).XYZ() - centre).Modulus());
    size = std::max(size, 1e-9);
    auto f = [&curve, &centre](double t) {
        gp_Pnt p;
        gp_Vec d;
        curve.D1(t, p, d);
        const double g = d.Magnitude();
        const gp_XYZ x = p.XYZ() - centre;
        Values out{};
        out[0] = out[kWeight] = g;
        out[1] = g * x.X();
        out[2] = g * x.Y();
        out[3] = g * x.Z();
        out[4] = out[1] * x.X();
        out[5] = out[2] * x.Y();
        out[6] = out[3] * x.Z();
        out[7] = out[1] * x.Y();
        out[8] = out[1] * x.Z();
        out[9] = out[2] * x.Z();
        return out;
    };
    const int nb = curve.NbIntervals(GeomAbs_C2);
    TColStd_Array1OfReal knots(1, nb + 1);
    curve.Intervals(knots, GeomAbs_C2);
    std::vector<double> breaks(knots.begin(), knots.end()), pieces;
    std::sort(breaks.begin(), breaks.end());
    breaksWithin(breaks, a, b, pieces);
    std::vector<Piece> first;
    double magnitude = 0.0;
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
        first.push_back(kronrod(f, pieces[k], pieces[k + 1], kAllComponents));
        magnitude += first.back().magnitude;
    }
    Adaptive integral;
    integral.n = kAllComponents;
    integral.eps = kMassRelativeError * 0.1;
    integral.share = integral.eps * magnitude / (b - a);
    for (int c = 0; c < kAllComponents; ++c) integral.scale[c] = std::pow(size, kLengthPower[c]);
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k) integral.run(f, pieces[k], pieces[k + 1], first[k], 0, total);
    return movedToOrigin(total, centre);
}

bool planeWithStraightEdges(const TopoDS_Face& face) {
    if (BRepAdaptor_Surface(face, Standard_False).GetType() != GeomAbs_Plane) return false;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
        if (!BRep_Tool::Degenerated(edge) && BRepAdaptor_Curve(edge).GetType() != GeomAbs_Line) return false;
    }
    return true;
}

}  // namespace

bool addFaceSurfaceProps(const TopoDS_Face& face, GProp_GProps& props, FaceMoments what) {
    const TopoDS_Face forward = TopoDS::Face(face.Oriented(TopAbs_FORWARD));
    const int n = what == FaceMoments::All ? kAllComponents : 1;
    FaceIntegral integral(forward, n, nullptr);
    Values m{};
    if (!integral.integrate(forward, m)) return false;
    if (n == 1) {
        // (the area alone: the centre and moments left at nought)
        Values area{};
        area[0] = m[0];
        props.Add(Figures(area));
    } else {
        props.Add(Figures(m));
    }
    return true;
}

bool planesWithStraightEdges(const TopoDS_Shape& s) {
    for (TopExp_Explorer f(s, TopAbs_FACE); f.More(); f.Next())
        if (BRepAdaptor_Surface(TopoDS::Face(f.Current()), Standard_False).GetType() != GeomAbs_Plane) return false;
    for (TopExp_Explorer e(s, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
        if (BRep_Tool::Degenerated(edge)) continue;
        if (BRepAdaptor_Curve(edge).GetType() != GeomAbs_Line) return false;
    }
    return true;
}

void addShapeSurfaceProps(const TopoDS_Shape& s, GProp_GProps& props, FaceMoments what) {
    for (TopExp_Explorer f(s, TopAbs_FACE); f.More(); f.Next()) {
        const TopoDS_Face& face = TopoDS::Face(f.Current());
        GProp_GProps piece;
        if (planeWithStraightEdges(face))
            BRepGProp::SurfaceProperties(face, piece);
        else if (!addFaceSurfaceProps(face, piece, what))
            BRepGProp::SurfaceProperties(face, piece, kMassRelativeError);
        props.Add(piece);
    }
}

void addShapeVolumeProps(const TopoDS_Shape& s, GProp_GProps& props, FaceMoments what) {
    GProp_GProps piece;
    if (planesWithStraightEdges(s)) {
        BRepGProp::VolumeProperties(s, piece);
        props.Add(piece);
        return;
    }
    // Every face's share about one point near the shape (the integrands
    // grow with the distance from it: far from the origin they would carry
    // large terms that cancel).
    Bnd_Box box;
    BRepBndLib::Add(s, box, false);
    if (box.IsVoid()) return;
    const gp_XYZ common = 0.5 * (box.CornerMin().XYZ() + box.CornerMax().XYZ());
    const int n = what == FaceMoments::All ? kAllComponents : 1;
    Values sum{};
    for (TopExp_Explorer f(s, TopAbs_FACE); f.More(); f.Next()) {
        const TopoDS_Face& face = TopoDS::Face(f.Current());
        const TopAbs_Orientation o = face.Orientation();
        if (o != TopAbs_FORWARD && o != TopAbs_REVERSED) continue;
        const double sign = o == TopAbs_REVERSED ? -1.0 : 1.0;
        if (n == 1 && planeWithStraightEdges(face)) {
            // (the volume alone, a plane face bounded by straight edges: the
            // cone from the common point, a third of the plane's distance
            // along the surface normal times the area, exact)
            const gp_Pln plane = BRepAdaptor_Surface(face, Standard_False).Plane();
            const gp_XYZ normal = plane.Position().XDirection().XYZ().Crossed(plane.Position().YDirection().XYZ());
            GProp_GProps area;
            BRepGProp::SurfaceProperties(face, area);
            sum[0] += sign * normal.Dot(plane.Location().XYZ() - common) * area.Mass() / 3.0;
            continue;
        }
        const TopoDS_Face forward = TopoDS::Face(face.Oriented(TopAbs_FORWARD));
        FaceIntegral integral(forward, n, &common);
        Values m{};
        if (!integral.integrate(forward, m)) {
            // (a face without curves in its parameters: OCCT's Gauss-Kronrod
            // integration of the whole shape)
            const bool all = what == FaceMoments::All;
            BRepGProp::VolumePropertiesGK(s, piece, kMassRelativeError, Standard_False, Standard_True, all, all);
            props.Add(piece);
            return;
        }
        for (int c = 0; c < n; ++c) sum[c] += sign * m[c];
    }
    if (n == 1) {
        Values volume{};
        volume[0] = sum[0];
        props.Add(Figures(volume));
    } else {
        props.Add(Figures(sum));
    }
}

}  // namespace gmk

namespace gmk {

void addShapeLinearProps(const TopoDS_Shape& s, GProp_GProps& props) {
    for (TopExp_Explorer e(s, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
        if (BRep_Tool::Degenerated(edge) || !BRep_Tool::IsGeometric(edge)) continue;
        const BRepAdaptor_Curve curve(edge);
        GProp_GProps piece;
        if (curve.GetType() == GeomAbs_Line || curve.GetType() == GeomAbs_Circle)
            BRepGProp::LinearProperties(edge, piece);
        else
            piece = Figures(curveIntegrals(curve));
        props.Add(piece);
    }
}

}  // namespace gmk
