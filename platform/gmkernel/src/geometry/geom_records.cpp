// Analytic geometry records: points, lines, circles, ellipses, planes,
// cylinders, cones, spheres, tori, transforms, and small vector tests.
#include "gmkernel/gm_loft.h"
#include "geom_util.h"
#include "numbers.h"
#include "point_bodies.h"

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <Geom_Circle.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <gp_Ax3.hxx>

#include <cmath>
#include <cstddef>

using namespace gmk;
using namespace gmk::geo;

// Moves geometry between plain records and OCCT objects held behind integer tags. A create call
// checks the numbers of the record, builds the OCCT object and passes the new tag through created,
// which stores it for the caller and gives the return code. An ask call goes the other way: it
// resolves the tag, for curves and surfaces through curveAs or surfaceAs, and copies the fields
// out. The vector calls work on plain values, apart from GM_VECTOR_transform, which looks up a
// transform. The asserts stop the build when a record's layout changes.
static_assert(sizeof(GM_CURVE_param_sf_t) == 32);
static_assert(sizeof(GM_range_o_t) == 152);
static_assert(sizeof(GM_range_local_o_t) == 32);
static_assert(sizeof(GM_CURVE_make_wire_body_o_t) == 24);
// The size alone would not notice two fields changing places, so the offsets are fixed too. The
// bounds start 48 bytes apart, and report takes the last 8 of the 152 bytes.
static_assert(offsetof(GM_range_o_t, bound_1) == 48 && offsetof(GM_range_o_t, bound_2) == 96 &&
              offsetof(GM_range_o_t, report) == 144);
static_assert(offsetof(GM_range_local_o_t, report) == 16);
static_assert(offsetof(GM_CURVE_param_sf_t, low_bound) == 16 && offsetof(GM_CURVE_param_sf_t, periodic) == 24);

namespace {

// Rows of a rigid linear part are orthogonal and of one length within this
// (relative to the scale).
constexpr double kRigidTolerance = 1e-9;

// Gives the surface behind a tag as class T. The outcome is in err: when it is not zero the
// returned handle is null, so callers test err before they use the handle.
template <class T>
Handle(T) surfaceAs(int tag, int& err) {
    Handle(Geom_Surface) s;
    err = surfaceOf(tag, s);
    if (err) return Handle(T)();
    // A trimmed surface answers as the surface under it, so a trimmed cylinder is still a cylinder
    // here. The limits of the trim are dropped, and the records describe the untrimmed surface.
    while (s->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface)))
        s = Handle(Geom_RectangularTrimmedSurface)::DownCast(s)->BasisSurface();
    // DownCast gives a null handle for another class instead of raising, which is how a valid tag
    // of the wrong kind is told apart from a bad tag.
    Handle(T) r = Handle(T)::DownCast(s);
    if (r.IsNull()) err = GM_ERR_wrong_class;
    return r;
}

// The curve counterpart of surfaceAs, with the same contract for err and the returned handle.
template <class T>
Handle(T) curveAs(int tag, int& err) {
    Handle(Geom_Curve) c;
    err = curveOf(tag, c);
    if (err) return Handle(T)();
    // An arc held as a trimmed circle is reported as the whole circle, without its end parameters.
    while (c->IsKind(STANDARD_TYPE(Geom_TrimmedCurve)))
        c = Handle(Geom_TrimmedCurve)::DownCast(c)->BasisCurve();
    Handle(T) r = Handle(T)::DownCast(c);
    if (r.IsNull()) err = GM_ERR_wrong_class;
    return r;
}

// The frame of an elementary surface as a basis set whose axis is the
// direction of the surface (its frame may be left-handed after a reversal;
// the axis stays the geometric axis).
GM_axis2_t basisOf(const gp_Ax3& a) {
    // The record has no place for a y direction, so the handedness of the frame is not carried
    // over. GM_PLANE_ask therefore works out its axis from x and y instead of calling this.
    GM_axis2_t b;
    b.location = toGM(a.Location());
    b.axis = toGM(a.Direction().XYZ());
    b.ref_direction = toGM(a.XDirection().XYZ());
    return b;
}

}  // namespace

extern "C" {

int GM_POINT_ask(int point, GM_POINT_sf_t* sf) {
    GM_GUARD_BEGIN
    if (!sf) return GM_ERR_bad_argument;
    gp_Pnt p;
    // The code from pointOf is passed on unchanged, and sf is not written unless the tag resolved.
    // The other ask calls keep the same order.
    if (int err = pointOf(point, p)) return err;
    sf->position = toGM(p);
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_POINT_create(const GM_POINT_sf_t* sf, int* point) {
    GM_GUARD_BEGIN
    if (!sf || !point || !num::position(sf->position)) return GM_ERR_bad_argument;
    return created(newPoint(toPnt(sf->position)), point);
    GM_GUARD_END
}

// The body is a single vertex at the point's position, and the link between point and body is
// noted afterwards.
int GM_POINT_make_minimum_body(int point, int* body) {
    GM_GUARD_BEGIN
    if (!body) return GM_ERR_bad_argument;
    gp_Pnt p;
    if (int err = pointOf(point, p)) return err;
    const int err = created(newBody(BRepBuilderAPI_MakeVertex(p).Vertex()), body);
    // This has to follow created, which fills *body, and is skipped on failure because there is
    // then no new body to link.
    if (!err) gmkNotePointBody(point, *body);
    return err;
    GM_GUARD_END
}

// Makes a body of one vertex at the origin. The outcome goes to ifail, so without ifail nothing is
// done at all, and without body the error is already set when the call returns.
void CRMINO(int* body, int* ifail) {
    if (!ifail) return;
    *ifail = GM_ERR_bad_argument;
    if (!body) return;
    *body = 0;
    // A void function has no return code for an exception to become, so everything thrown is
    // caught here and reported as a general error.
    try {
        *ifail = created(newBody(BRepBuilderAPI_MakeVertex(gp_Pnt(0.0, 0.0, 0.0)).Vertex()), body);
    } catch (...) {
        *ifail = GM_ERR_general;
    }
}

// Makes a solid sphere body. It follows CRMINO in reporting: ifail starts as a bad argument and
// *body as zero, so each early return below leaves a complete answer.
void CRSPSO(const double* centre, const double* radius, int* body, int* ifail) {
    if (!ifail) return;
    *ifail = GM_ERR_bad_argument;
    if (!body) return;
    *body = 0;
    if (!centre || !radius || !num::size(*radius)) return;
    // The three loose doubles are gathered into a vector so that the same position test as for the
    // records can be applied before OCCT sees them.
    GM_vector_t c{};
    for (int i = 0; i < 3; ++i) c.coord[i] = centre[i];
    if (!num::position(c)) return;
    try {
        BRepPrimAPI_MakeSphere sphere(toPnt(c), *radius);
        *ifail = created(newBody(sphere.Solid()), body);
    } catch (...) {
        *ifail = GM_ERR_general;
    }
}

int GM_LINE_ask(int line, GM_LINE_sf_t* sf) {
    GM_GUARD_BEGIN
    if (!sf) return GM_ERR_bad_argument;
    int err = 0;
    Handle(Geom_Line) l = curveAs<Geom_Line>(line, err);
    if (err) return err;
    // For a trimmed line this is the origin of the line underneath, where its parameter is zero,
    // and not the start of the trimmed piece.
    sf->basis_set.location = toGM(l->Position().Location());
    sf->basis_set.axis = toGM(l->Position().Direction().XYZ());
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_LINE_create(const GM_LINE_sf_t* sf, int* line) {
    GM_GUARD_BEGIN
    if (!sf || !line || !num::axis(sf->basis_set)) return GM_ERR_bad_argument;
    // gp_Dir holds a unit vector, so the parameter of the new line measures distance from its
    // location.
    gp_Dir d;
    if (!toDir(sf->basis_set.axis, d)) return GM_ERR_bad_argument;
    return created(newCurve(new Geom_Line(toPnt(sf->basis_set.location), d)), line);
    GM_GUARD_END
}

int GM_CIRCLE_ask(int circle, GM_CIRCLE_sf_t* sf) {
    GM_GUARD_BEGIN
    if (!sf) return GM_ERR_bad_argument;
    int err = 0;
    Handle(Geom_Circle) c = curveAs<Geom_Circle>(circle, err);
    if (err) return err;
    // The x direction of the frame is where the circle's parameter is zero, so the basis set fixes
    // the start of the parameter as well as the centre and plane.
    sf->basis_set = fromAx2(c->Position());
    sf->radius = c->Radius();
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_CIRCLE_create(const GM_CIRCLE_sf_t* sf, int* circle) {
    GM_GUARD_BEGIN
    if (!sf || !circle || !num::basis(sf->basis_set) || !num::size(sf->radius)) return GM_ERR_bad_argument;
    gp_Ax2 ax;
    // Unlike GM_PLANE_create, no substitute is chosen when the two directions make no frame: the
    // reference direction decides where the parameter starts on the circle.
    if (!toAx2(sf->basis_set, ax)) return GM_ERR_bad_argument;
    return created(newCurve(new Geom_Circle(ax, sf->radius)), circle);
    GM_GUARD_END
}

int GM_ELLIPSE_ask(int ellipse, GM_ELLIPSE_sf_t* sf) {
    GM_GUARD_BEGIN
    if (!sf) return GM_ERR_bad_argument;
    int err = 0;
    Handle(Geom_Ellipse) c = curveAs<Geom_Ellipse>(ellipse, err);
    if (err) return err;
    sf->basis_set = fromAx2(c->Position());
    // R1 is always the larger radius on the way out. An ellipse created with R1 = 2 and R2 = 5
    // reads back as 5 and 2, with the reference direction a quarter turn further on.
    sf->R1 = c->MajorRadius();
    sf->R2 = c->MinorRadius();
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_ELLIPSE_create(const GM_ELLIPSE_sf_t* sf, int* ellipse) {
    GM_GUARD_BEGIN
    if (!sf || !ellipse || !num::basis(sf->basis_set) || !num::size(sf->R1) || !num::size(sf->R2))
        return GM_ERR_bad_argument;
    gp_Ax2 ax;
    if (!toAx2(sf->basis_set, ax)) return GM_ERR_bad_argument;
    // OCCT wants the major radius along the reference direction; a record
    // with R2 > R1 turns the frame by a quarter turn and keeps the shape.
    if (sf->R1 >= sf->R2) return created(newCurve(new Geom_Ellipse(ax, sf->R1, sf->R2)), ellipse);
    // With axis z, reference x, R1 = 2 and R2 = 5, the new frame has its x direction along y, so 5
    // lies along y and 2 along x as the record asked. Parameter 0 moves from (2, 0) to (0, 5).
    gp_Ax2 turned(ax.Location(), ax.Direction(), ax.YDirection());
    return created(newCurve(new Geom_Ellipse(turned, sf->R2, sf->R1)), ellipse);
    GM_GUARD_END
}

int GM_PLANE_ask(int plane, GM_PLANE_sf_t* sf) {
    GM_GUARD_BEGIN
    if (!sf) return GM_ERR_bad_argument;
    int err = 0;
    Handle(Geom_Plane) p = surfaceAs<Geom_Plane>(plane, err);
    if (err) return err;
    // The axis is the plane's normal as evaluated (x direction x y direction).
    const gp_Ax3& a = p->Position();
    sf->basis_set.location = toGM(a.Location());
    // In a left-handed frame this is the opposite of Direction(). With x turned to (-1, 0, 0) and
    // y still (0, 1, 0), the product is (0, 0, -1) while Direction() stays (0, 0, 1).
    sf->basis_set.axis = toGM(a.XDirection().Crossed(a.YDirection()).XYZ());
    sf->basis_set.ref_direction = toGM(a.XDirection().XYZ());
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_PLANE_create(const GM_PLANE_sf_t* sf, int* plane) {
    GM_GUARD_BEGIN
    if (!sf || !plane || !num::basis(sf->basis_set)) return GM_ERR_bad_argument;
    gp_Ax2 ax;
    if (!toAx2(sf->basis_set, ax)) {
        // A reference direction parallel to the axis (or null) still gives a
        // plane: any direction in the plane serves.
        gp_Dir n;
        // toAx2 also fails when the axis itself is unusable, and for that there is no fallback,
        // since the plane would have no normal.
        if (!toDir(sf->basis_set.axis, n)) return GM_ERR_bad_argument;
        // This constructor picks an x direction of its own, square to the normal. Asking the plane
        // afterwards returns that direction and not the one in the record.
        ax = gp_Ax2(toPnt(sf->basis_set.location), n);
    }
    return created(newSurface(new Geom_Plane(gp_Ax3(ax))), plane);
    GM_GUARD_END
}

int GM_CYL_ask(int cyl, GM_CYL_sf_t* sf) {
    GM_GUARD_BEGIN
    if (!sf) return GM_ERR_bad_argument;
    int err = 0;
    Handle(Geom_CylindricalSurface) c = surfaceAs<Geom_CylindricalSurface>(cyl, err);
    if (err) return err;
    sf->basis_set = basisOf(c->Position());
    sf->radius = c->Radius();
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_CYL_create(const GM_CYL_sf_t* sf, int* cyl) {
    GM_GUARD_BEGIN
    if (!sf || !cyl || !num::basis(sf->basis_set) || !num::size(sf->radius)) return GM_ERR_bad_argument;
    gp_Ax2 ax;
    if (!toAx2(sf->basis_set, ax)) return GM_ERR_bad_argument;
    // A frame made from gp_Ax2 is right-handed, so the evaluated normal of the new cylinder points
    // away from its axis.
    return created(newSurface(new Geom_CylindricalSurface(gp_Ax3(ax), sf->radius)), cyl);
    GM_GUARD_END
}

// The radius is the one at the location of the basis set and may be zero, which puts the apex
// there. That is why it is tested as a length and then for sign, and not as a size.
int GM_CONE_create(const GM_CONE_sf_t* sf, int* cone) {
    GM_GUARD_BEGIN
    if (!sf || !cone || !num::basis(sf->basis_set) || !num::length(sf->radius) || !num::finite(sf->sin_half_angle) ||
        !num::finite(sf->cos_half_angle))
        return GM_ERR_bad_argument;
    gp_Ax2 ax;
    // Only the ratio and signs of the two values count, so they need not be normalised: (1, 1) and
    // (0.5, 0.5) both give a quarter of pi.
    double angle = std::atan2(sf->sin_half_angle, sf->cos_half_angle);
    // An angle near zero would be a cylinder and one near a right angle a plane, so both are
    // refused. A negative cosine falls out as well: sine 0.6 with cosine -0.8 gives about 2.5,
    // above pi / 2. The negated comparisons also refuse a NaN.
    if (!toAx2(sf->basis_set, ax) || !(sf->radius >= 0) || !(std::fabs(angle) > 1e-12) ||
        !(std::fabs(angle) < M_PI / 2 - 1e-12))
        return GM_ERR_bad_argument;
    return created(newSurface(new Geom_ConicalSurface(gp_Ax3(ax), angle, sf->radius)), cone);
    GM_GUARD_END
}

int GM_CONE_ask(int cone, GM_CONE_sf_t* sf) {
    GM_GUARD_BEGIN
    if (!sf) return GM_ERR_bad_argument;
    int err = 0;
    Handle(Geom_ConicalSurface) c = surfaceAs<Geom_ConicalSurface>(cone, err);
    if (err) return err;
    sf->basis_set = basisOf(c->Position());
    sf->radius = c->RefRadius();
    // Both values come from the stored angle, so they belong to a unit pair even if the record
    // that made the cone did not.
    sf->sin_half_angle = std::sin(c->SemiAngle());
    sf->cos_half_angle = std::cos(c->SemiAngle());
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_SPHERE_ask(int sphere, GM_SPHERE_sf_t* sf) {
    GM_GUARD_BEGIN
    if (!sf) return GM_ERR_bad_argument;
    int err = 0;
    Handle(Geom_SphericalSurface) s = surfaceAs<Geom_SphericalSurface>(sphere, err);
    if (err) return err;
    sf->basis_set = basisOf(s->Position());
    sf->radius = s->Radius();
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_TORUS_ask(int torus, GM_TORUS_sf_t* sf) {
    GM_GUARD_BEGIN
    if (!sf) return GM_ERR_bad_argument;
    int err = 0;
    Handle(Geom_ToroidalSurface) t = surfaceAs<Geom_ToroidalSurface>(torus, err);
    if (err) return err;
    sf->basis_set = basisOf(t->Position());
    sf->major_radius = t->MajorRadius();
    sf->minor_radius = t->MinorRadius();
    return GM_ERR_OK;
    GM_GUARD_END
}

// ---- transforms -------------------------------------------------------------------

int GM_TRANSF_ask(int transf, GM_TRANSF_sf_t* sf) {
    GM_GUARD_BEGIN
    if (!sf) return GM_ERR_bad_argument;
    gp_Trsf t;
    if (int err = transfOf(transf, t)) return err;
    // gp_Trsf counts rows and columns from 1, and Value includes the scale factor. Column 3 of the
    // record receives the translation.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) sf->matrix[r][c] = t.Value(r + 1, c + 1);
    // gp_Trsf stores three rows only, so the last row is written out as the constant 0, 0, 0, 1.
    sf->matrix[3][0] = sf->matrix[3][1] = sf->matrix[3][2] = 0.0;
    sf->matrix[3][3] = 1.0;
    return GM_ERR_OK;
    GM_GUARD_END
}

// Accepts a matrix that acts on column vectors, with the translation in the last column. The tests
// run from cheap to structural, and all must pass before OCCT gets the values.
int GM_TRANSF_create(const GM_TRANSF_sf_t* sf, int* transf) {
    GM_GUARD_BEGIN
    if (!sf || !transf) return GM_ERR_bad_argument;
    const double(*m)[4] = sf->matrix;
    // Finite values come first because a NaN would slip through the later tests of the form
    // "greater than the tolerance".
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!num::finite(m[r][c])) return GM_ERR_bad_argument;
    for (int r = 0; r < 3; ++r)
        if (!num::length(m[r][3])) return GM_ERR_bad_argument;
    // The last row must be 0, 0, 0, 1. A projective part or an overall factor in the corner cannot
    // be stored in gp_Trsf and would otherwise be lost silently.
    if (std::fabs(m[3][0]) > 1e-12 || std::fabs(m[3][1]) > 1e-12 || std::fabs(m[3][2]) > 1e-12 ||
        std::fabs(m[3][3] - 1.0) > 1e-12)
        return GM_ERR_bad_argument;
    // A rotation or mirror with an equal scale only: the rows of the linear
    // part are orthogonal and of one length (OCCT's SetValues takes any
    // invertible matrix, and its shapes would not follow a shear).
    double rowLength[3];
    for (int r = 0; r < 3; ++r) rowLength[r] = std::sqrt(m[r][0] * m[r][0] + m[r][1] * m[r][1] + m[r][2] * m[r][2]);
    const double scale = rowLength[0];
    // Without this an all-zero matrix would pass the loop below, since both tolerances shrink to
    // zero with the scale and 0 > 0 is false.
    if (!(scale > 0.0)) return GM_ERR_bad_argument;
    for (int r = 0; r < 3; ++r) {
        // The first row sets the scale, and the difference allowed grows with it: at scale 1000 it
        // is 1e-6. A diagonal of 1, 1, 2 fails here, while 1, 1, -1 passes as a mirror.
        if (std::fabs(rowLength[r] - scale) > kRigidTolerance * scale) return GM_ERR_bad_argument;
        // Starting at r + 1 visits each pair of rows once: 0 with 1, 0 with 2, and 1 with 2.
        for (int q = r + 1; q < 3; ++q) {
            const double dot = m[r][0] * m[q][0] + m[r][1] * m[q][1] + m[r][2] * m[q][2];
            // The dot product of two rows grows with the square of the scale, so the tolerance
            // does too.
            if (std::fabs(dot) > kRigidTolerance * scale * scale) return GM_ERR_bad_argument;
        }
    }
    gp_Trsf t;
    // SetValues raises on a singular matrix; that becomes an error.
    t.SetValues(m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3], m[2][0], m[2][1],
                m[2][2], m[2][3]);
    return created(newTransf(t), transf);
    GM_GUARD_END
}

int GM_TRANSF_create_translation(GM_vector_t translation, int* transf) {
    GM_GUARD_BEGIN
    if (!transf || !num::displacement(translation)) return GM_ERR_bad_argument;
    gp_Trsf t;
    t.SetTranslation(toVec(translation));
    return created(newTransf(t), transf);
    GM_GUARD_END
}

int GM_TRANSF_create_rotation(GM_vector_t position, GM_vector_t axis, double angle, int* transf) {
    GM_GUARD_BEGIN
    if (!transf || !num::position(position) || !num::direction(axis) || !num::angle(angle))
        return GM_ERR_bad_argument;
    gp_Dir d;
    if (!toDir(axis, d)) return GM_ERR_bad_argument;
    gp_Trsf t;
    // The angle is in radians and follows the right-hand rule about the axis through position.
    t.SetRotation(gp_Ax1(toPnt(position), d), angle);
    return created(newTransf(t), transf);
    GM_GUARD_END
}

// ---- vectors ----------------------------------------------------------------------

int GM_VECTOR_is_parallel(GM_vector_t vector_1, GM_vector_t vector_2, GM_logical_t* is_parallel) {
    GM_GUARD_BEGIN
    if (!is_parallel) return GM_ERR_bad_argument;
    *is_parallel = 0;
    if (!num::finite(vector_1) || !num::finite(vector_2)) return GM_ERR_bad_argument;
    gp_Vec a = toVec(vector_1), b = toVec(vector_2);
    // The cross product is divided by both lengths, so the size of the vectors does not matter.
    // Opposite vectors count as parallel: (1, 0, 0) and (-2, 0, 0) have a zero cross product.
    double la = a.Magnitude(), lb = b.Magnitude();
    // A null vector has no direction, so it is an error and not a plain "no". The test also keeps
    // the division below from dividing by zero.
    if (la <= gp::Resolution() || lb <= gp::Resolution()) return GM_ERR_bad_argument;
    // The sine of the angle between them, against the angular precision.
    *is_parallel = a.Crossed(b).Magnitude() / (la * lb) <= GM_ANGULAR_PRECISION ? 1 : 0;
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_VECTOR_is_equal(GM_vector_t vector_1, GM_vector_t vector_2, GM_logical_t* is_equal) {
    GM_GUARD_BEGIN
    if (!is_equal) return GM_ERR_bad_argument;
    *is_equal = 0;
    // Equality is judged by the distance between the two end points, not coordinate by coordinate.
    // It is not transitive: a may equal b and b equal c while a and c lie too far apart.
    if (!num::position(vector_1) || !num::position(vector_2)) return GM_ERR_bad_argument;
    *is_equal = toPnt(vector_1).Distance(toPnt(vector_2)) <= GM_SESSION_PRECISION ? 1 : 0;
    return GM_ERR_OK;
    GM_GUARD_END
}

// Combines two transforms into a new one that applies transf_1 and then transf_2. If the first
// moves by (1, 0, 0) and the second turns a quarter about z, the origin goes to (1, 0, 0) and then
// to (0, 1, 0).
int GM_TRANSF_transform(int transf_1, int transf_2, int* transf) {
    GM_GUARD_BEGIN
    if (!transf) return GM_ERR_bad_argument;
    gp_Trsf first, second;
    if (int err = transfOf(transf_1, first)) return err;
    if (int err = transfOf(transf_2, second)) return err;
    // gp_Trsf::Multiplied(b) applies b first.
    return created(newTransf(second.Multiplied(first)), transf);
    GM_GUARD_END
}

int GM_VECTOR_transform(GM_vector_t vector, int transf, GM_vector_t* out) {
    GM_GUARD_BEGIN
    if (!out || !num::position(vector)) return GM_ERR_bad_argument;
    gp_Trsf t;
    if (int err = transfOf(transf, t)) return err;
    // The vector is treated as a position, so the translation of the transform applies. A gp_Vec
    // would only be turned and scaled.
    const gp_Pnt p = toPnt(vector).Transformed(t);
    const GM_vector_t moved = toGM(p);
    // The result is tested before it is stored, so *out keeps its old value on every error.
    if (!num::finite(moved)) return GM_ERR_bad_argument;
    *out = moved;
    return GM_ERR_OK;
    GM_GUARD_END
}

// Gives the unit vector along a x b. The order matters: exchanging a and b turns the result round.
int GM_VECTOR_perpendicular(GM_vector_t a, GM_vector_t b, GM_vector_t* out) {
    GM_GUARD_BEGIN
    if (!out || !num::direction(a) || !num::direction(b)) return GM_ERR_bad_argument;
    const gp_Vec va = toVec(a), vb = toVec(b);
    const double la = va.Magnitude(), lb = vb.Magnitude();
    // Finite coordinates can still overflow when squared, which makes the length infinite, so the
    // lengths are tested as well.
    if (!(la > gp::Resolution()) || !(lb > gp::Resolution()) || !std::isfinite(la) || !std::isfinite(lb))
        return GM_ERR_bad_argument;
    // Dividing by the lengths first makes the length of n the sine of the angle, which the next
    // test compares with the angular precision. Parallel and opposite inputs have no single
    // perpendicular and end as an error.
    const gp_Vec n = (va / la).Crossed(vb / lb);
    if (n.Magnitude() <= GM_ANGULAR_PRECISION) return GM_ERR_bad_argument;
    *out = toGM(n.Normalized());
    return GM_ERR_OK;
    GM_GUARD_END
}

int GM_VECTOR_normalise(GM_vector_t vector, GM_vector_t* unit) {
    GM_GUARD_BEGIN
    if (!unit || !num::direction(vector)) return GM_ERR_bad_argument;
    gp_Dir d;
    if (!toDir(vector, d)) return GM_ERR_bad_argument;
    *unit = toGM(d.XYZ());
    return GM_ERR_OK;
    GM_GUARD_END
}

}  // extern "C"
