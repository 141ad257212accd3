/*
 * Adapts kernel and feature-utility calls to vectors, bools and plain ints, keeping no state
 * between calls. Where a bool or a tag is derived from a kernel answer, an error turns it into
 * false or 0.
 */
#include "frame/PlatformThin.h"

#include "frame/PlatformHost.h"
#include "frame/PlatformKernel.h"

#include <featsvc/fs_fold.h>
#include <featutil/featutil.h>
#include <gmkernel/gm.h>
#include <gmkernel/gm_solid_faces.h>

namespace pf {

int GetThinAttdef(ThinAttdef which) {
    // The lookups' own answers are not looked at, so this 0 is what tells the caller that a
    // definition is missing.
    int def = 0;
    switch (which) {
        case ThinAttdef::Offset: FuAskThinOffsetAttdef(&def); break;
        case ThinAttdef::Code: FuAskThinCodeAttdef(&def); break;
        case ThinAttdef::ThickFace: FuAskThinFlagAttdefA(&def); break;
        case ThinAttdef::Neighbour: FuAskThinFlagAttdefB(&def); break;
        case ThinAttdef::Cap: FuAskThinFlagAttdefC(&def); break;
    }
    return def;
}

}  // namespace pf

namespace pf {

int FaceMakeSolidBodies(const std::vector<int>& faces, int heal, bool localCheck, std::vector<int>& bodies,
                        int* localResult) {
    int n = 0;
    KernelArray made;
    *localResult = 0;
    return TagsOf(GM_FACE_make_solid_bodies(static_cast<int>(faces.size()), faces.data(), heal, localCheck ? 1 : 0,
                                            &n, made.As<int>(), localResult),
                  n, made, bodies);
}

int FaceHollowPlain(const std::vector<int>& faces, const std::vector<double>& offsets, double tolerance,
                    std::vector<int>& made) {
    // Sized before the length check, so made has one zero per face even when the call is refused.
    // The kernel writes straight into this storage, which must already hold faces.size() entries.
    made.assign(faces.size(), 0);
    if (offsets.size() != faces.size()) return GM_ERR_bad_argument;
    return GM_FACE_hollow(static_cast<int>(faces.size()), faces.data(), offsets.data(), tolerance, nullptr,
                          made.data());
}

int EdgeIsSmooth(int edge, double angularTolerance, bool* smooth) {
    GM_logical_t s = 0;
    const int err = GM_EDGE_is_smooth(edge, angularTolerance, &s);
    *smooth = err == GM_ERR_OK && s;
    return err;
}

void FoldKernelError(HRESULT* status, int* featureError, int result) { FsFoldKernelError(status, featureError, result); }

int PartitionAskPmark(int partition, int* mark, bool* atMark) {
    GM_tag_t m = 0;
    GM_logical_t at = 0;
    // The answers go into locals first, so an error yields mark 0 and atMark false whatever the
    // kernel wrote.
    const int err = GM_PARTITION_ask_pmark(partition, &m, &at);
    *mark = err ? 0 : m;
    *atMark = !err && at;
    return err;
}

HRESULT WriteFeatureVersion(IUnknown* feature, int version) {
    ComPtr<IJFeatureVersion> fv;
    // A feature without IJFeatureVersion gives back the query's failure and nothing is written.
    HRESULT hr = QueryAs(feature, &fv);
    return FAILED(hr) ? hr : fv->SetVersion(version);
}

int FaceMakeSheetBodyLumps(const std::vector<int>& faces, int* body) {
    return GM_FACE_make_sheet_body_lumps(static_cast<int>(faces.size()), faces.data(), body);
}

}  // namespace pf
