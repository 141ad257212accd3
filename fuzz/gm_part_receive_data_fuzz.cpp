// The data section of a received part (attributes with their definitions,
// reversed edges) read onto a fixed block. Only our own section is fed
// arbitrary bytes: the shape text of a part file goes to OCCT's BRep reader,
// which is not hardened against damaged input (damaged geometry references
// make it dereference null handles), so the harness holds the shape fixed and
// fuzzes what our reader parses. A section is either refused with the block
// left untouched, or attached.
#include "transmit.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

int attribCount(GM_tag_t entity) {
    int n = 0;
    GM_tag_t* a = nullptr;
    if (GM_ENTITY_ask_attribs(entity, 0, &n, &a) != GM_ERR_OK) std::abort();
    GM_MEMORY_free(a);
    return n;
}

// Whether the block carries nothing: no attribute anywhere, every edge in
// its own sense.
bool untouched(GM_tag_t body) {
    if (attribCount(body)) return false;
    for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges, GM_BODY_ask_vertices}) {
        int n = 0;
        GM_tag_t* tags = nullptr;
        if (ask(body, &n, &tags) != GM_ERR_OK) std::abort();
        bool clean = true;
        for (int i = 0; i < n && clean; ++i) {
            GM_logical_t sense = 1;
            clean = attribCount(tags[i]) == 0 &&
                    (ask != GM_BODY_ask_edges || (GM_EDGE_ask_oriented_curve(tags[i], nullptr, &sense) == GM_ERR_OK &&
                                                  sense == 1));
        }
        GM_MEMORY_free(tags);
        if (!clean) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    GM_tag_t block = 0;
    if (GM_TEST_make_block(1, 2, 3, &block) != GM_ERR_OK) std::abort();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (gmk::receiveBodyData(in, block) != GM_ERR_OK && !untouched(block)) std::abort();
    GM_ENTITY_delete(1, &block);
    return 0;
}
