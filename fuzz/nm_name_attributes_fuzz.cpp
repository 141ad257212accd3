// Name attributes as a part file may carry them: arbitrary field values on
// the naming service's own attribute definitions, on a face of a block. The
// names read from them give ids, and a path whose bytes load back.
#include <namingsvc/namingsvc.h>

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Puts up to four name attributes with drawn field values on one face of a block, asks the naming
// service for the ids and a path, and loads the path's bytes again. Setup holds the two attribute
// definitions, which Defs looks up once per process and every run reuses. The block belongs to a
// single run and is deleted at its end.
struct Setup {
    GM_tag_t bound = 0, generated = 0;
};

const Setup& Defs() {
    static const Setup s = [] {
        Setup d;
        GM_tag_t block = 0;
        if (GM_TEST_make_block(1, 1, 1, &block) != GM_ERR_OK) std::abort();
        int n = 0;
        GM_tag_t* faces = nullptr;
        GM_BODY_ask_faces(block, &n, &faces);
        const unsigned char key[] = {1};
        // naming a face defines the service's attribute definitions
        if (FAILED(NmCreateBoundName(nullptr, faces[0], "F", GUID_NULL, 1, 1, key, 1, block))) std::abort();
        GM_MEMORY_free(faces);
        // The block was needed only to bring the definitions about; their tags are used by later
        // runs after it is gone.
        GM_ENTITY_delete(1, &block);
        GM_ATTDEF_find("TB_BOUND_NAME", &d.bound);
        GM_ATTDEF_find("TB_NAME", &d.generated);
        if (!d.bound || !d.generated) std::abort();
        return d;
    }();
    return s;
}

std::vector<int> Ints(FuzzedDataProvider& in, std::size_t most) {
    std::vector<int> v(in.ConsumeIntegralInRange<std::size_t>(0, most));
    // The narrow range covers 0 to 255 and one step beyond at either end, where a byte range check
    // changes its answer; the other choice is any int.
    for (int& x : v) x = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-1, 256) : in.ConsumeIntegral<int>();
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Setup& d = Defs();
    FuzzedDataProvider in(data, size);
    GM_tag_t block = 0;
    if (GM_TEST_make_block(1, 1, 1, &block) != GM_ERR_OK) std::abort();
    int n = 0;
    GM_tag_t* faces = nullptr;
    GM_BODY_ask_faces(block, &n, &faces);
    const GM_tag_t face = faces[1];
    GM_MEMORY_free(faces);
    // At least one is asked for, but the loop also stops when the input is used up, so empty input
    // leaves the face without attributes.
    for (int k = in.ConsumeIntegralInRange<int>(1, 4); k > 0 && in.remaining_bytes(); --k) {
        GM_tag_t a = 0;
        if (in.ConsumeBool()) {
            if (GM_ATTRIB_create_empty(face, d.generated, &a) != GM_ERR_OK) std::abort();
            const std::vector<int> v = Ints(in, 6);
            GM_ATTRIB_set_ints(a, 0, static_cast<int>(v.size()), v.data());
        } else {
            if (GM_ATTRIB_create_empty(face, d.bound, &a) != GM_ERR_OK) std::abort();
            const std::vector<int> id = Ints(in, 2);
            // Handed on through c_str(), so a zero byte inside the drawn text ends the name early.
            const std::string fn = in.ConsumeRandomLengthString(300);
            // The long form tries keys of up to 5000 integers; the short form leaves input for
            // further attributes.
            const std::vector<int> key = in.ConsumeBool() ? Ints(in, 5000) : Ints(in, 8);
            GM_ATTRIB_set_ints(a, 0, static_cast<int>(id.size()), id.data());
            GM_ATTRIB_set_string(a, 1, fn.c_str());
            GM_ATTRIB_set_ints(a, 2, static_cast<int>(key.size()), key.data());
        }
    }
    // The value -1 exposes a call that reports success without setting the count.
    int count = -1;
    if (NmAskNameIds(face, nullptr, 0, 0, nullptr, &count) != 0 || count < 0) std::abort();
    NmPath* path = nullptr;
    if (SUCCEEDED(NmCreateEntityPath(face, block, nullptr, &path, nullptr, 1)) && path) {
        int length = 0;
        unsigned char* bytes = nullptr;
        if (FAILED(NmGetPathBytes(path, &length, &bytes))) std::abort();
        NmPath* loaded = nullptr;
        // Failing to build a path is allowed, but once built, its bytes must be accepted by the
        // loader.
        if (FAILED(NmLoadPath(length, bytes, nullptr, &loaded, 0, 0))) std::abort();
        NmFreePath(loaded);
        NmFreePathBytes(bytes);
        NmFreePath(path);
    }
    GM_ENTITY_delete(1, &block);
    return 0;
}
