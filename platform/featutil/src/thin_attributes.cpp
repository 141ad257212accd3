// The thin feature's attribute definitions: an offset (one double), a code
// (one int, several allowed on one face) and three empty flags (thick face,
// neighbour, cap). Each is made on first use and copied to copies, split
// pieces and derived faces of its owner.
#include <featutil/featutil.h>

#include <gmkernel/gm.h>

#include <mutex>

namespace {

int thinAttdef(const char* name, int fieldCount, int fieldType, int* attdef) {
    if (attdef) *attdef = 0;
    static std::mutex lock;
    std::lock_guard<std::mutex> g(lock);
    GM_tag_t tag = 0;
    if (GM_ATTDEF_find(name, &tag) != GM_ERR_OK) return 0;
    if (tag == 0) {
        GM_ATTDEF_sf_t sf{};
        sf.name = name;
        sf.copy_rule = GM_ATTDEF_copy_always;
        sf.n_fields = fieldCount;
        sf.field_types = fieldCount > 0 ? &fieldType : nullptr;
        if (GM_ATTDEF_create(&sf, &tag) != GM_ERR_OK) return 0;
    }
    if (attdef) *attdef = tag;
    return tag != 0 ? 1 : 0;
}

}  // namespace

extern "C" {

int FuAskThinOffsetAttdef(int* attdef) { return thinAttdef("TB_THIN_OFFSET", 1, GM_ATTDEF_field_real, attdef); }
int FuAskThinCodeAttdef(int* attdef) { return thinAttdef("TB_THIN_CODE", 1, GM_ATTDEF_field_int, attdef); }
int FuAskThinFlagAttdefA(int* attdef) { return thinAttdef("TB_THIN_FACE", 0, 0, attdef); }
int FuAskThinFlagAttdefB(int* attdef) { return thinAttdef("TB_THIN_NEIGHBOUR", 0, 0, attdef); }
int FuAskThinFlagAttdefC(int* attdef) { return thinAttdef("TB_THIN_CAP", 0, 0, attdef); }

}  // extern "C"
