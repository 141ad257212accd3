// Attribute definitions of coordinate-system bodies and the frame kept while
// an axis is read.
#include <featutil/featutil.h>

#include <gmkernel/gm.h>

#include <cstring>
#include <mutex>

namespace {

constexpr int kCsysMatrixSize = 16;

// The definition of that name with one field of the type, made on first use.
int CsysAttdefNamed(const char* name, int fieldType) {
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    GM_tag_t tag = 0;
    if (GM_ATTDEF_find(name, &tag) != GM_ERR_OK) return 0;
    if (tag == 0) {
        GM_ATTDEF_sf_t sf{};
        sf.name = name;
        sf.copy_rule = GM_ATTDEF_copy_always;
        sf.n_fields = 1;
        sf.field_types = &fieldType;
        if (GM_ATTDEF_create(&sf, &tag) != GM_ERR_OK) return 0;
    }
    return tag;
}

}  // namespace

int FuAskCsysPlaneAttdef(void) { return CsysAttdefNamed("TB_CSYS_PLANE", GM_ATTDEF_field_int); }
int FuAskCsysAxisAttdef(void) { return CsysAttdefNamed("TB_CSYS_AXIS", GM_ATTDEF_field_int); }
int FuAskCsysAttdef(void) { return CsysAttdefNamed("TB_CSYS_PLACEMENT", GM_ATTDEF_field_real); }

HRESULT FuSetCsysParameters(const double* matrix, void* context) {
    if (!matrix) return E_INVALIDARG;
    if (context) {
        auto* kept = static_cast<FuCsysContext*>(context);
        std::memcpy(kept->matrix, matrix, sizeof(double) * kCsysMatrixSize);
        kept->set = 1;
    }
    return S_OK;
}
