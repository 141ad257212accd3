/*
 * Puts a new surface or a sheet under faces of a body and renames the faces that changed.
 * JMFaceReplaceSurface2 drives the work: it checks the input, has a surface and a sense chosen for
 * each face unless a sheet is given, calls the replacement and passes the faces still alive to
 * NmNameModifiedFace. The sense comes from a line shot along the old normal, which is compared
 * with the normal of the replacing geometry. Several steps depend on the caller's version number,
 * so a change for one version has to stay behind its own test.
 */
#include "frame/FaceReplace.h"

#include "frame/FrameReport.h"
#include "frame/GeometryQueries.h"
#include "frame/PlatformKernel.h"
#include "frame/KernelHelpers.h"
#include "frame/RawVector.h"

#include <featutil/featutil.h>
#include <featutil/fu_heavy.h>
#include <gmkernel/gm.h>
#include <namingsvc/namingsvc.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kInvalidInput = 120;
constexpr int kUnsupported = 9999;

using pf::KernelArray;

using pf::TempEntity;

// The record handed to the face replacement, in the kernel's field order.
struct FaceReplaceOptions {
    int version = 6;
    int faceFaceCheck = 18341;
    // nEdges is the length of each of the three arrays, and entry i of each describes the same
    // edge. The record only borrows them, so they have to outlive the call that reads it.
    int nEdges = 0;
    GM_tag_t* edges = nullptr;
    GM_tag_t* curves = nullptr;
    double* precisions = nullptr;
    int token1 = 22660;
    int zeros[10] = {};
    int token2 = 22300;
    int token3 = 22651;
    int token4 = 22731;
    int token5 = 23280;
    int tail[2] = {};
};

struct SheetReplaceOptions {
    int version = 2;
    double tolerance = 1e-6;
    int faceFaceCheck = 18341;
    int token = 23350;
    int zeros[3] = {};
};

// Gives the surface's own normal, without regard to the sense of a face lying on it. n is written
// only when the evaluation succeeds.
int Normal(int surface, double u, double v, double* n) {
    GM_vector_t p{}, nn{};
    int err = GM_SURF_eval_with_normal(surface, GM_uv_t{{u, v}}, 0, 0, 0, &p, &nn);
    if (err == GM_ERR_OK) {
        n[0] = nn.coord[0];
        n[1] = nn.coord[1];
        n[2] = nn.coord[2];
    }
    return err;
}

}  // namespace

tagGPosition* BuildMathPosition(tagGPosition* out, const double* v) {
    *out = McMakePosition(v[0], v[1], v[2]);
    return out;
}
tagGUnitVector* BuildMathUnitVector(tagGUnitVector* out, const double* v) {
    *out = McMakeUnitVector(v[0], v[1], v[2]);
    return out;
}
tagGVector* BuildMathVector(tagGVector* out, const double* v) {
    *out = McMakeVector(v[0], v[1], v[2]);
    return out;
}

// The comparison is strict, so the first of equal magnitudes stays: {-3, 0.5, -0.5} gives 1. The
// test best < 0 comes first and lets value 0 in without reading values[-1].
int JMIndexOfSmallestAbsoluteValue(int n, const double* values) {
    int best = -1;
    for (int i = 0; i < n; ++i)
        if (best < 0 || std::fabs(values[i]) < std::fabs(values[best])) best = i;
    return best;
}

int JMAverageSurfaceNormal(const double* uvbox, int surface, double* out) {
    // Start from the null vector: a failed evaluation leaves no stale value
    // for the caller to act on.
    out[0] = out[1] = out[2] = 0.0;
    double sum[3] = {0, 0, 0};
    for (int i = 0; i <= 4; ++i)
        for (int j = 0; j <= 4; ++j) {
            double n[3];
            // uvbox is laid out as low u, low v, high u, high v. For u from 2 to 6 the samples are
            // 2, 3, 4, 5 and 6, so both borders take part.
            const double u = uvbox[0] + i / 4.0 * (uvbox[2] - uvbox[0]);
            const double v = uvbox[1] + j / 4.0 * (uvbox[3] - uvbox[1]);
            if (Normal(surface, u, v, n) != GM_ERR_OK) return 0;
            for (int k = 0; k < 3; ++k) sum[k] += n[k];
        }
    GM_vector_t unit{};
    if (GM_VECTOR_normalise(GM_vector_t{{sum[0], sum[1], sum[2]}}, &unit) == GM_ERR_OK)
        for (int k = 0; k < 3; ++k) out[k] = unit.coord[k];
    return 0;
}

// Takes the surface normal at the face point nearest to position and turns it by the sense OUTSUR
// reports. A null position means the middle of the face's uv box. out keeps its old value on an
// error, and also when the face has no surface, where the result is still GM_ERR_OK.
int JMGetFaceNormalAtPosition(int face, const double* position, tagGUnitVector* out) {
    GM_tag_t surf = 0;
    int err = GM_FACE_ask_surf(face, &surf);
    if (err != GM_ERR_OK) return err;
    if (!surf) return GM_ERR_OK;
    GM_vector_t at{};
    if (position) {
        at = GM_vector_t{{position[0], position[1], position[2]}};
    } else {
        // For a box of {0, 0, 2, 4} the evaluation is at u = 1, v = 2. That point may lie in a
        // hole of the face; the range query below then moves to the nearest point on the face.
        GM_uvbox_t box{};
        err = GM_FACE_find_uvbox(face, &box);
        if (err != GM_ERR_OK) return err;
        GM_vector_t n{};
        err = GM_SURF_eval_with_normal(surf, GM_uv_t{{(box.param[0] + box.param[2]) / 2, (box.param[1] + box.param[3]) / 2}},
                                       0, 0, 0, &at, &n);
        if (err != GM_ERR_OK) return err;
    }
    GM_range_o_t o{};
    o.o_t_version = 1;
    o.bound_1 = GM_RANGE_bound_none;
    int result = 0;
    GM_range_t r{};
    err = GM_TOPOL_range_vector(face, at, &o, &result, &r);
    if (err != GM_ERR_OK) return err;
    double n[3];
    err = Normal(surf, r.end[0].parameters[0], r.end[0].parameters[1], n);
    if (err != GM_ERR_OK) return err;
    int cls = 0, nValues = 0, nInts = 0, sense = 1, ifail = 0;
    double values[11];
    int ints[4];
    OUTSUR(&surf, &cls, values, &nValues, &nInts, ints, &sense, &ifail);
    if (ifail != 0) return ifail;
    if (sense != 1) tb::frame::NegateVector(n, n);
    out->x = n[0];
    out->y = n[1];
    out->z = n[2];
    return GM_ERR_OK;
}

int JMGetFaceNormalAtPosition(int face, const tagGPosition* position, tagGUnitVector* out) {
    // The cast picks the overload taking doubles; a bare nullptr would fit both overloads and not
    // compile.
    if (!position) return JMGetFaceNormalAtPosition(face, static_cast<const double*>(nullptr), out);
    const double p[3] = {position->x, position->y, position->z};
    return JMGetFaceNormalAtPosition(face, p, out);
}

// Both normals compared here belong to bare surfaces: n at the middle of the face's uv box, h on
// the replacing geometry. If they oppose each other the new sense is the reverse of the old one,
// otherwise the old one is kept. sense and surface are written only at the end, so they stay as
// they were on an error or when either side has no surface.
int JMGetReplaceSurfaceAndSense(int face, int replacing, char* sense, int* surface, bool averageNormals) {
    static const char* const kFn = "JMGetReplaceSurfaceAndSense";
    GM_tag_t surf = 0;
    GM_logical_t faceSense = 1;
    int err = GM_FACE_ask_oriented_surf(face, &surf, &faceSense);
    if (err != GM_ERR_OK) return err;
    if (!surf) return GM_ERR_OK;
    GM_uvbox_t box{};
    err = GM_FACE_find_uvbox(face, &box);
    if (err != GM_ERR_OK) return err;
    GM_vector_t p{}, nv{};
    err = GM_SURF_eval_with_normal(surf, GM_uv_t{{(box.param[0] + box.param[2]) / 2, (box.param[1] + box.param[3]) / 2}},
                                   0, 0, 0, &p, &nv);
    if (err != GM_ERR_OK) return err;
    double n[3] = {nv.coord[0], nv.coord[1], nv.coord[2]};
    int cls = 0;
    err = GM_ENTITY_ask_class(surf, &cls);
    if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
    // The average is taken only for classes outside the range from plane to torus. A null average
    // means it could not be formed, and the midpoint normal stays.
    if (averageNormals && (cls < GM_CLASS_plane || cls > GM_CLASS_torus)) {
        double avg[3];
        JMAverageSurfaceNormal(box.param, surf, avg);
        if (tb::frame::VectorLength(avg) > 0) {
            n[0] = avg[0];
            n[1] = avg[1];
            n[2] = avg[2];
        }
    }
    tb::frame::UnitizeVector(n);
    TempEntity line;
    GM_LINE_sf_t lsf{};
    lsf.basis_set.location = p;
    // The line runs along the face's oriented normal, while n itself stays the surface normal,
    // since faceSense is worked into the result at the end.
    const double k = faceSense ? 1.0 : -1.0;
    lsf.basis_set.axis = GM_vector_t{{k * n[0], k * n[1], k * n[2]}};
    err = GM_LINE_create(&lsf, line.Out());
    if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
    GM_interval_t iv{};
    err = GM_CURVE_ask_interval(line.Tag(), &iv);
    if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);

    int rcls = 0;
    err = GM_ENTITY_ask_class(replacing, &rcls);
    if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
    GM_intersect_o_t io{1, 0};
    double h[3] = {0, 0, 0};
    int replacingSurface = 0;
    if (rcls == GM_CLASS_plane) {
        replacingSurface = replacing;
        int nHits = 0;
        KernelArray hits;
        err = GM_SURF_intersect_curve(replacing, line.Tag(), iv, &io, &nHits, hits.As<GM_intersection_t>());
        if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
        if (nHits > 0) {
            const GM_intersection_t& x = hits.Get<GM_intersection_t>()[0];
            err = Normal(replacing, x.uv.param[0], x.uv.param[1], h);
            if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
        } else {
            // The line misses the plane when it runs parallel to it. The plane's axis is its
            // normal everywhere, so no hit point is needed.
            GM_PLANE_sf_t psf{};
            err = GM_PLANE_ask(replacing, &psf);
            if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
            for (int i = 0; i < 3; ++i) h[i] = psf.basis_set.axis.coord[i];
        }
    } else if (rcls == GM_CLASS_face || rcls == GM_CLASS_body) {
        GM_tag_t w = replacing;
        if (rcls == GM_CLASS_body) {
            err = GM_BODY_ask_first_face(replacing, &w);
            if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
        }
        GM_tag_t s = 0;
        err = GM_FACE_ask_surf(w, &s);
        if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
        if (!s) return GM_ERR_OK;
        replacingSurface = s;
        int nHits = 0;
        KernelArray hits;
        err = GM_FACE_intersect_curve(w, line.Tag(), iv, &io, &nHits, hits.As<GM_intersection_t>());
        if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
        bool found = false;
        if (nHits > 0) {
            std::vector<double> params(static_cast<std::size_t>(nHits));
            for (int i = 0; i < nHits; ++i) params[i] = hits.Get<GM_intersection_t>()[i].parameter[0];
            // The line starts at the old face, so the parameter of smallest magnitude is the
            // nearest hit in either direction: of 7 and -2 it is -2.
            const GM_intersection_t& x = hits.Get<GM_intersection_t>()[JMIndexOfSmallestAbsoluteValue(nHits, params.data())];
            err = Normal(s, x.uv.param[0], x.uv.param[1], h);
            if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
            found = true;
        } else {
            // The line missed the trimmed face, so its whole surface is tried, and hits count only
            // within the face's box widened by 1e-8. When several lie inside, the last one sets h.
            int nSurf = 0;
            KernelArray shits;
            err = GM_SURF_intersect_curve(s, line.Tag(), iv, &io, &nSurf, shits.As<GM_intersection_t>());
            if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
            GM_box_t wb{};
            err = GM_TOPOL_find_box(w, &wb);
            if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
            for (int i = 0; i < nSurf; ++i) {
                const GM_intersection_t& x = shits.Get<GM_intersection_t>()[i];
                bool inside = true;
                for (int c = 0; c < 3; ++c)
                    inside = inside && x.vector.coord[c] >= wb.coord[c] - 1e-8 && x.vector.coord[c] <= wb.coord[c + 3] + 1e-8;
                if (!inside) continue;
                err = Normal(s, x.uv.param[0], x.uv.param[1], h);
                if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
                found = true;
            }
        }
        if (!found) {
            GM_uvbox_t wbox{};
            err = GM_FACE_find_uvbox(w, &wbox);
            if (err == GM_ERR_OK)
                err = Normal(s, (wbox.param[0] + wbox.param[2]) / 2, (wbox.param[1] + wbox.param[3]) / 2, h);
            if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
        }
    } else {
        return kUnsupported;
    }
    // With faceSense 1, n = (0, 0, 1) and h = (0, 0, -1) the product is -1, so sense becomes 0 and
    // the reversed new normal again points along +z. Perpendicular normals fall inside the 1e-11
    // margin and keep faceSense.
    tb::frame::UnitizeVector(h);
    *sense = static_cast<char>(tb::frame::DotProduct(n, h) < -1e-11 ? !faceSense : faceSense);
    *surface = replacingSurface;
    return GM_ERR_OK;
}

// Two faces of the same body need no line: the replacing face's surface and sense are taken over
// together. If the bodies differ or cannot be found, the general method decides.
extern "C" int JMGetReplaceSurfaceAndSense2(int face, int replacing, char* sense, int* surface, bool averageNormals) {
    if (tb::frame::IsEntityOfClass(replacing, GM_CLASS_face)) {
        GM_tag_t b1 = 0, b2 = 0;
        if (GM_FACE_ask_body(face, &b1) == GM_ERR_OK && GM_FACE_ask_body(replacing, &b2) == GM_ERR_OK && b1 && b1 == b2) {
            GM_tag_t s = 0;
            GM_logical_t sn = 1;
            int err = GM_FACE_ask_oriented_surf(replacing, &s, &sn);
            if (err != GM_ERR_OK) return err;
            if (!s) return GM_ERR_OK;
            *sense = static_cast<char>(sn);
            *surface = s;
            return GM_ERR_OK;
        }
    }
    return JMGetReplaceSurfaceAndSense(face, replacing, sense, surface, averageNormals);
}

// Version 5, as an example, goes through JMGetReplaceSurfaceAndSense2 without averaged normals,
// sets token2 to 22302, keeps token4 at 22731, works to 1e-8, and names the listed faces plus the
// tracked ones. The result may be a kernel code, a replacement status, a failed HRESULT or one of
// the two constants above, so test it against GM_ERR_OK only.
int JMFaceReplaceSurface2(IUnknown* domain, int body, int featureId, TAG_LIST* faces, TAG_LIST* replacing,
                          int* sheetBody, unsigned version, int* done) {
    static const char* const kFn = "JMFaceReplaceSurface2";
    // done is cleared only when the replacement call itself succeeds but reports a status other
    // than done. After the other failures it still reads 1, so callers must look at the result as
    // well.
    if (done) *done = 1;
    const bool average = version >= 6;
    const int sheet = sheetBody ? *sheetBody : 0;
    if (!faces || faces->Count() == 0) return kInvalidInput;
    if (!sheet && (!replacing || replacing->Count() == 0)) return kInvalidInput;

    int sheetFaces = 0;
    int first = 0;
    if (sheet) {
        KernelArray f;
        int err = GM_BODY_ask_faces(sheet, &sheetFaces, f.As<GM_tag_t>());
        if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
    } else {
        first = (*replacing)[0];
        if (first == 0 || first == -1) return kInvalidInput;
        for (int i = 1; i < replacing->Count(); ++i) {
            // Comparing with the first surface is enough, because only the first is handed on.
            GM_logical_t same = 0;
            if (GM_GEOM_is_coincident(first, (*replacing)[i], &same) != GM_ERR_OK || !same) return kInvalidInput;
        }
    }

    const int n = faces->Count();
    std::vector<int> list(static_cast<std::size_t>(n));
    std::vector<int> surfaces(static_cast<std::size_t>(n), 0);
    std::vector<char> senses(static_cast<std::size_t>(n), 1);
    for (int i = 0; i < n; ++i) {
        list[i] = (*faces)[i];
        if (list[i] == 0 || list[i] == -1) return kInvalidInput;
        if (!sheet) {
            int err = version < 3 ? JMGetReplaceSurfaceAndSense(list[i], first, &senses[i], &surfaces[i], average)
                                  : JMGetReplaceSurfaceAndSense2(list[i], first, &senses[i], &surfaces[i], average);
            if (err != GM_ERR_OK) return err;
        }
    }
    // The faces that may change: the faces themselves, and before version 4
    // also their neighbours.
    TAG_LIST affected;
    for (int f : list) affected.Add(f);
    if (version < 4)
        for (int f : list) FuAskTopolOfClass(f, GM_CLASS_face, &affected);

    GM_track_r_t tracking{};
    GM_replace_r_t results{};
    int err = GM_ERR_OK;
    // Declared out here because o carries raw pointers into them up to the FuFaceReplaceSurfs3
    // call, past the end of the block that fills them.
    KernelArray edgeArr, curveArr, precArr;
    if (!sheet) {
        FaceReplaceOptions o;
        if (FuAskNamedOption("DOME_SHAPE", 0, 0) == 1) {
            TAG_LIST edges;
            FuAskTopolOfClass(list[0], GM_CLASS_edge, &edges);
            const int ne = edges.Count();
            if (ne > 0) {
                err = edgeArr.Alloc(sizeof(GM_tag_t) * ne);
                if (err == GM_ERR_OK) err = curveArr.Alloc(sizeof(GM_tag_t) * ne);
                if (err == GM_ERR_OK) err = precArr.Alloc(sizeof(double) * ne);
                if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
                if (!edgeArr || !curveArr || !precArr) return kUnsupported;
                for (int i = 0; i < ne; ++i) {
                    edgeArr.Get<GM_tag_t>()[i] = edges[i];
                    int curve = 0;
                    err = QX_EDGE_ask_curve(edges[i], &curve, nullptr);
                    if (err == GM_ERR_OK) err = GM_EDGE_ask_precision(edges[i], &precArr.Get<double>()[i]);
                    if (err != GM_ERR_OK) return TB_KERNEL_REPORT(err, nullptr, kFn);
                    curveArr.Get<GM_tag_t>()[i] = curve;
                }
                o.nEdges = ne;
                o.edges = edgeArr.Get<GM_tag_t>();
                o.curves = curveArr.Get<GM_tag_t>();
                o.precisions = precArr.Get<double>();
            }
        }
        if (version >= 5) o.token2 = 22302;
        if (version < 5) o.token4 = 22730;
        const double tolerance = version >= 7 ? 1e-6 : 1e-8;
        err = FuFaceReplaceSurfs3(n, list.data(), surfaces.data(), senses.data(), tolerance, &o, &tracking, &results);
    } else {
        SheetReplaceOptions o;
        err = FuFaceReplaceWithSheet(n, list.data(), sheet, &o, &tracking, &results);
    }
    // Declared after the calls that fill tracking, so each return from here on releases it, the
    // error returns included.
    struct TrackFree {
        GM_track_r_t* t;
        ~TrackFree() { GM_track_r_f(t); }
    } freeTracking{&tracking};
    if (err != GM_ERR_OK) return err;
    if (results.status != GM_replace_done && results.status != GM_replace_done_changed) {
        if (done) *done = 0;
        return results.status;
    }

    for (int i = 0; i < affected.Count(); ++i) {
        int f = affected[i];
        // The replacement may have consumed a face or a neighbour, and a dead tag must not be
        // named.
        if (!pf::IsEntity(f)) continue;
        HRESULT hr = NmNameModifiedFace(domain, f, f, featureId, 1, body);
        if (FAILED(hr)) return hr;
    }
    if (version >= 4) {
        for (int k = 0; k < tracking.n_entries; ++k) {
            const GM_track_entry_t& t = tracking.entries[k];
            if (t.cls != GM_CLASS_face) continue;
            for (int j = 0; j < t.n_products; ++j) {
                int f = t.products[j];
                if (!f || affected.Find(f) >= 0 || !pf::IsEntity(f)) continue;
                HRESULT hr = NmNameModifiedFace(domain, f, f, featureId, 1, body);
                if (FAILED(hr)) return TB_REPORT(hr, "renaming a changed face", kFn);
            }
        }
    }
    return GM_ERR_OK;
}
