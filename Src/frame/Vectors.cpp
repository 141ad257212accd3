/*
 * Fills identity matrices and transforms, and converts between a GTransform and the kernel's
 * 16-double matrix by swapping rows and columns. The makers write through the caller's pointer and
 * return that same pointer.
 */
#include "frame/Vectors.h"

namespace tb::frame {

GMatrix3x3* MakeIdentityMatrix3x3(GMatrix3x3* r) {
    // Indexes 0, 4 and 8 are the diagonal.
    for (int i = 0; i < 9; ++i) r->m[i] = (i % 4 == 0) ? 1.0 : 0.0;
    return r;
}

GMatrix3x3* BuildIdentityMatrix3x3(GMatrix3x3* r) {
    const tagGVector zero = McMakeVector(0, 0, 0);
    *r = McMakeMatrix3x3(zero, zero, zero, 1);
    return r;
}

GTransform* MakeIdentityTransform(GTransform* r) {
    GMatrix3x3 unit;
    BuildIdentityMatrix3x3(&unit);
    // The maker takes a scale of 0 as "no scaling": the result is the identity.
    *r = McMakeTransform(unit, McMakeVector(0, 0, 0), 0.0, 0, 0, 0);
    return r;
}

}  // namespace tb::frame

extern "C" GTransform* JMMakeIdentityTransform(GTransform* r) {
    tb::frame::MakeIdentityMatrix3x3(&r->matrix);
    r->translation.x = r->translation.y = r->translation.z = 0.0;
    r->scale = 1.0;
    r->flags[0] = r->flags[1] = r->flags[2] = 0;
    return r;
}

extern "C" int JMTransformFromMatrix(const double* m, GTransform* t) {
    tagG4x4 g;
    // Kernel elements 3, 7 and 11, the translation, land in elements 12, 13 and 14 of g.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) g.m[4 * i + j] = m[4 * j + i];
    return McTransformFromMatrix(t, g);
}

extern "C" void JMMatrixFromTransform(const GTransform* t, double* m) {
    const tagG4x4 g = McMatrixFromTransform(*t);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[4 * j + i] = g.m[4 * i + j];
}
