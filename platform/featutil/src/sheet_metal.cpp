/*
 * Finds the faces that lie opposite a given face across the sheet's thickness, and keeps
 * sheet-metal data on faces as kernel attributes made of real numbers. A face matches only when
 * its side, its surface geometry and its bounding box all agree. Two attribute definitions are
 * looked up by name and created when missing: one for a bend's radius, angle and neutral factor,
 * the other for a type and two transforms. Setting data on a face replaces its attribute and hands
 * back a tag, which the later enquiries and single-value setters take and check by word count.
 */
#include <featutil/featutil.h>
#include <featutil/fu_sheet_metal.h>
#include <gmkernel/gm.h>

#include "kernel_lists.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

namespace {

// Two sheet surfaces are the thickness apart within this distance.
constexpr double kSheetGapTolerance = 1e-6;
// Normals or axes this close to (anti)parallel count as such.
constexpr double kSheetParallelTolerance = 1e-9;

// The face data: the type, then the two transforms of kTransformWords each.
constexpr int kTransformWords = 16;
// This makes 33 words: the type at 0, the first transform at 1 to 16 and the second at 17 to 32.
constexpr int kFaceDataWords = 1 + 2 * kTransformWords;

struct SheetSurface {
    int cls = 0;
    GM_vector_t origin{}, axis{};  // a plane's outward normal, a cylinder's axis
    double radius = 0.0;
};

// Only planes and cylinders are read. Any other surface, or a failed enquiry, gives false, and the
// face then matches nothing.
bool sheetSurfaceOf(int face, SheetSurface* out) {
    GM_tag_t surf = 0;
    GM_logical_t sense = 1;
    if (GM_FACE_ask_oriented_surf(face, &surf, &sense) != GM_ERR_OK || !surf) return false;
    if (GM_ENTITY_ask_class(surf, &out->cls) != GM_ERR_OK) return false;
    if (out->cls == GM_CLASS_plane) {
        GM_PLANE_sf_t sf{};
        if (GM_PLANE_ask(surf, &sf) != GM_ERR_OK) return false;
        out->origin = sf.basis_set.location;
        out->axis = sf.basis_set.axis;
        // The plane's axis is flipped for a reversed face because acrossThickness relies on
        // opposite normals. A cylinder's axis is left alone, since either direction is accepted
        // there.
        if (!sense)
            for (double& c : out->axis.coord) c = -c;
        return true;
    }
    if (out->cls == GM_CLASS_cyl) {
        GM_CYL_sf_t sf{};
        if (GM_CYL_ask(surf, &sf) != GM_ERR_OK) return false;
        out->origin = sf.basis_set.location;
        out->axis = sf.basis_set.axis;
        out->radius = sf.radius;
        return true;
    }
    return false;
}

double sheetDot(const GM_vector_t& a, const GM_vector_t& b) {
    return a.coord[0] * b.coord[0] + a.coord[1] * b.coord[1] + a.coord[2] * b.coord[2];
}
GM_vector_t sheetMinus(const GM_vector_t& a, const GM_vector_t& b) {
    return GM_vector_t{{a.coord[0] - b.coord[0], a.coord[1] - b.coord[1], a.coord[2] - b.coord[2]}};
}

// Whether b lies across the thickness t from a (see FuAskRelatedFaces).
bool acrossThickness(const SheetSurface& a, const SheetSurface& b, double t) {
    if (a.cls != b.cls) return false;
    if (a.cls == GM_CLASS_plane) {
        // The two sides face away from each other, so the normals' dot product must be -1 within
        // the tolerance. With a at z = 2 facing up, b at z = 0 facing down and t = 2, the offset
        // along a's normal is -2, and adding t gives 0.
        if (sheetDot(a.axis, b.axis) > -1.0 + kSheetParallelTolerance) return false;
        // b's plane lies behind a's at the thickness
        return std::fabs(sheetDot(sheetMinus(b.origin, a.origin), a.axis) + t) < kSheetGapTolerance;
    }
    // Cylinders must share an axis, in either direction, and differ in radius by the thickness,
    // whichever is larger: radii 5 and 3 pass for t = 2.
    if (std::fabs(std::fabs(sheetDot(a.axis, b.axis)) - 1.0) > kSheetParallelTolerance) return false;
    const GM_vector_t d = sheetMinus(b.origin, a.origin);
    const double along = sheetDot(d, a.axis);
    // The distance between the axes comes from Pythagoras, as the origins may sit at different
    // places along a common axis. Rounding can push the difference just below zero, so it is
    // clamped before the root.
    const double off = std::sqrt(std::max(0.0, sheetDot(d, d) - along * along));
    return off < kSheetGapTolerance && std::fabs(std::fabs(a.radius - b.radius) - t) < kSheetGapTolerance;
}

// The faces' boxes overlap once the gap of the thickness is allowed for.
bool boxesOverlap(int a, int b, double t) {
    GM_box_t ba{}, bb{};
    if (GM_TOPOL_find_box(a, &ba) != GM_ERR_OK || GM_TOPOL_find_box(b, &bb) != GM_ERR_OK) return false;
    // Each box holds its three minima first, then its three maxima. The surface test treats planes
    // and cylinders as unbounded, so this step is what drops a face that lies on the right surface
    // but elsewhere on the sheet.
    for (int k = 0; k < 3; ++k)
        if (ba.coord[k] > bb.coord[k + 3] + t + kSheetGapTolerance ||
            bb.coord[k] > ba.coord[k + 3] + t + kSheetGapTolerance)
            return false;
    return true;
}

// Word order is matrix 0 to 8, translation 9 to 11, scale 12, flags 13 to 15. takeTransform reads
// the same positions, so the two must change together, and stored attributes depend on the order
// too.
void putTransform(const GTransform& t, double* w) {
    for (int i = 0; i < 9; ++i) w[i] = t.matrix.m[i];
    w[9] = t.translation.x;
    w[10] = t.translation.y;
    w[11] = t.translation.z;
    w[12] = t.scale;
    for (int i = 0; i < 3; ++i) w[13 + i] = t.flags[i];
}

GTransform takeTransform(const double* w) {
    GTransform t{};
    for (int i = 0; i < 9; ++i) t.matrix.m[i] = w[i];
    t.translation = tagGVector{w[9], w[10], w[11]};
    t.scale = w[12];
    for (int i = 0; i < 3; ++i) t.flags[i] = static_cast<std::uint8_t>(w[13 + i]);
    return t;
}

int askFaceData(int attrib, std::vector<double>* words) {
    int n = 0;
    double* v = nullptr;
    if (int err = GM_ATTRIB_ask_doubles(attrib, 0, &n, &v)) return err;
    // Callers index the words without further checks, so any other length is refused here. The
    // kernel's array is freed on both paths.
    if (!v || n != kFaceDataWords) {
        if (v) GM_MEMORY_free(v);
        return GM_ERR_bad_argument;
    }
    words->assign(v, v + n);
    GM_MEMORY_free(v);
    return GM_ERR_OK;
}

// The bend data: radius, angle, neutral factor.
enum : int { kBendRadiusWord = 0, kBendAngleWord = 1, kBendFactorWord = 2, kBendDataWords = 3 };

int bendDataAttdef() {
    static std::mutex lock;
    // Finding and creating happen under one lock, so two threads in this function cannot both miss
    // the definition and create it twice.
    std::lock_guard<std::mutex> g(lock);
    GM_tag_t tag = 0;
    if (GM_ATTDEF_find("TB_SHEET_METAL_BEND", &tag) != GM_ERR_OK) return 0;
    if (tag) return tag;
    int field = GM_ATTDEF_field_real;
    GM_ATTDEF_sf_t sf{};
    sf.name = "TB_SHEET_METAL_BEND";
    sf.copy_rule = GM_ATTDEF_copy_always;
    sf.n_fields = 1;
    sf.field_types = &field;
    return GM_ATTDEF_create(&sf, &tag) == GM_ERR_OK ? tag : 0;
}

int askBendWords(int attrib, std::vector<double>* words) {
    int n = 0;
    double* v = nullptr;
    if (int err = GM_ATTRIB_ask_doubles(attrib, 0, &n, &v)) return err;
    if (!v || n != kBendDataWords) {
        if (v) GM_MEMORY_free(v);
        return GM_ERR_bad_argument;
    }
    words->assign(v, v + n);
    GM_MEMORY_free(v);
    return GM_ERR_OK;
}

// Reads all three words, changes one and stores them all, so the other two keep their values. NaN
// and infinity are refused before the attribute is read.
int setBendWord(int attrib, int word, double value) {
    if (!std::isfinite(value)) return GM_ERR_bad_argument;
    std::vector<double> w;
    if (int err = askBendWords(attrib, &w)) return err;
    w[static_cast<std::size_t>(word)] = value;
    return GM_ATTRIB_set_doubles(attrib, 0, kBendDataWords, w.data());
}

}  // namespace

extern "C" {

int FuSetBendAttrib(int face, double radius, double angle, double neutralFactor, int* attrib) {
    const int def = bendDataAttdef();
    if (!def || !std::isfinite(radius) || !std::isfinite(angle) || !std::isfinite(neutralFactor))
        return GM_ERR_bad_argument;
    int n = 0;
    // Deleting first keeps the face at one bend attribute, and tags of the earlier one stop being
    // valid. The numbers were checked above, so a non-finite value leaves the old data in place.
    if (int err = GM_ENTITY_delete_attribs(face, def, &n)) return err;
    GM_tag_t a = 0;
    if (int err = GM_ATTRIB_create_empty(face, def, &a)) return err;
    const double words[kBendDataWords] = {radius, angle, neutralFactor};
    if (int err = GM_ATTRIB_set_doubles(a, 0, kBendDataWords, words)) return err;
    if (attrib) *attrib = a;
    return GM_ERR_OK;
}

// Returns 1 when the face has bend data and 0 otherwise, the reverse of the value enquiries below,
// where 0 means success.
int FuAskBendAttrib(int face, int* attrib) {
    const int def = bendDataAttdef();
    GM_tag_t a = 0;
    if (attrib) *attrib = 0;
    if (!def || GM_ENTITY_ask_first_attrib(face, def, &a) != GM_ERR_OK || !a) return 0;
    if (attrib) *attrib = a;
    return 1;
}

int FuAskBendRadius(int attrib, double* radius) {
    std::vector<double> w;
    // The negated comparison also rejects NaN. The setters take any finite radius, so a stored 0
    // or negative one is reported as a failure here.
    if (!radius || askBendWords(attrib, &w) != GM_ERR_OK || !(w[kBendRadiusWord] > 0.0)) return 1;
    *radius = w[kBendRadiusWord];
    return 0;
}

int FuAskBendAngle(int attrib, double* angle) {
    std::vector<double> w;
    if (!angle || askBendWords(attrib, &w) != GM_ERR_OK) return 1;
    *angle = w[kBendAngleWord];
    return 0;
}

int FuAskBendNeutralFactor(int attrib, double* neutralFactor) {
    std::vector<double> w;
    if (!neutralFactor || askBendWords(attrib, &w) != GM_ERR_OK) return 1;
    *neutralFactor = w[kBendFactorWord];
    return 0;
}

int FuSetBendValue(int attrib, double radius, int) { return setBendWord(attrib, kBendRadiusWord, radius); }
int FuSetBendAngle(int attrib, double angle, int) { return setBendWord(attrib, kBendAngleWord, angle); }
int FuSetBendNeutralFactor(int attrib, double neutralFactor, int) {
    return setBendWord(attrib, kBendFactorWord, neutralFactor);
}

// Only the class of the curve is tested, so an arc counts as well as a full circle. A failed
// enquiry gives 0.
int FuIsCircularEdge(int edge) {
    GM_tag_t curve = 0;
    int cls = 0;
    return GM_EDGE_ask_curve(edge, &curve) == GM_ERR_OK && GM_ENTITY_ask_class(curve, &cls) == GM_ERR_OK &&
                   cls == GM_CLASS_circle
               ? 1
               : 0;
}

int FuAskRelatedFaces(int face, int body, TAG_LIST* related) {
    if (!related) return GM_ERR_bad_argument;
    const int side = FuAskSheetSide(face);
    const double t = FuAskSheetThickness(body);
    // A face on neither side, or a body without a positive thickness, has no related faces; that
    // is a success with nothing added.
    if ((side != 1 && side != 2) || !(t > 0.0)) return GM_ERR_OK;
    SheetSurface mine;
    if (!sheetSurfaceOf(face, &mine)) return GM_ERR_OK;
    for (int other : fu::ask(GM_BODY_ask_faces, body)) {
        // The expression 3 - side swaps the two sides, giving 2 for 1 and 1 for 2.
        if (other == face || FuAskSheetSide(other) != 3 - side) continue;
        SheetSurface theirs;
        if (sheetSurfaceOf(other, &theirs) && acrossThickness(mine, theirs, t) && boxesOverlap(face, other, t))
            related->Add(other);
    }
    return GM_ERR_OK;
}

// The result is 1 or 0, not a kernel error code; the tag itself goes out through the pointer,
// which holds 0 on failure.
int FuAskSheetMetalAttdef(int* attdef) {
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    GM_tag_t tag = 0;
    if (attdef) *attdef = 0;
    if (GM_ATTDEF_find("TB_SHEET_METAL_FACE_DATA", &tag) != GM_ERR_OK) return 0;
    if (!tag) {
        int field = GM_ATTDEF_field_real;
        GM_ATTDEF_sf_t sf{};
        sf.name = "TB_SHEET_METAL_FACE_DATA";
        sf.copy_rule = GM_ATTDEF_copy_always;
        sf.n_fields = 1;
        sf.field_types = &field;
        if (GM_ATTDEF_create(&sf, &tag) != GM_ERR_OK) return 0;
    }
    if (attdef) *attdef = tag;
    return tag != 0 ? 1 : 0;
}

int FuSetSheetMetalFaceData(int face, int type, const GTransform* first, const GTransform* second, int* attrib) {
    int def = 0;
    if (!first || !second || !FuAskSheetMetalAttdef(&def)) return GM_ERR_bad_argument;
    int n = 0;
    if (int err = GM_ENTITY_delete_attribs(face, def, &n)) return err;
    GM_tag_t a = 0;
    if (int err = GM_ATTRIB_create_empty(face, def, &a)) return err;
    double words[kFaceDataWords] = {static_cast<double>(type)};
    putTransform(*first, words + 1);
    putTransform(*second, words + 1 + kTransformWords);
    if (int err = GM_ATTRIB_set_doubles(a, 0, kFaceDataWords, words)) return err;
    if (attrib) *attrib = a;
    return GM_ERR_OK;
}

int FuAskSheetMetalAttribType(int attrib, int* type) {
    std::vector<double> w;
    if (int err = askFaceData(attrib, &w)) return err;
    if (type) *type = static_cast<int>(w[0]);
    return GM_ERR_OK;
}

int FuAskSheetMetalMatrix(int attrib, GTransform* first) {
    std::vector<double> w;
    if (int err = askFaceData(attrib, &w)) return err;
    if (first) *first = takeTransform(w.data() + 1);
    return GM_ERR_OK;
}

int FuAskSheetMetalMatrix2(int attrib, GTransform* second) {
    std::vector<double> w;
    if (int err = askFaceData(attrib, &w)) return err;
    if (second) *second = takeTransform(w.data() + 1 + kTransformWords);
    return GM_ERR_OK;
}

int FuSetSheetMetalTransform(int attrib, const GTransform* transform, int which) {
    if (!transform || (which != 0 && which != 1)) return GM_ERR_bad_argument;
    std::vector<double> w;
    if (int err = askFaceData(attrib, &w)) return err;
    // A which of 0 writes from word 1 and a which of 1 from word 17; the type and the other
    // transform are stored back as read.
    putTransform(*transform, w.data() + 1 + which * kTransformWords);
    return GM_ATTRIB_set_doubles(attrib, 0, kFaceDataWords, w.data());
}

}  // extern "C"
