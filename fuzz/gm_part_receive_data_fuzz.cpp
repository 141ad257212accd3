// The data section of a received part (attributes with their definitions,
// reversed edges, the identifiers of the topology) read onto a fixed block. Only our own section is fed
// arbitrary bytes: the shape text of a part file goes to OCCT's BRep reader,
// which is not hardened against damaged input (damaged geometry references
// make it dereference null handles), so the harness holds the shape fixed and
// fuzzes what our reader parses. A section is either refused with the block
// left untouched, or attached.
#include "transmit.h"

#include <gmkernel/gm.h>
#include <gmkernel/testkit.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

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

// The identifiers of the block's faces, edges and vertices, in kernel order.
std::vector<int> identifiers(GM_tag_t body) {
    std::vector<int> ids;
    for (auto ask : {GM_BODY_ask_faces, GM_BODY_ask_edges, GM_BODY_ask_vertices}) {
        int n = 0;
        GM_tag_t* tags = nullptr;
        if (ask(body, &n, &tags) != GM_ERR_OK) std::abort();
        for (int i = 0; i < n; ++i) {
            int id = 0;
            if (GM_ENTITY_ask_identifier(tags[i], &id) != GM_ERR_OK) std::abort();
            ids.push_back(id);
        }
        GM_MEMORY_free(tags);
    }
    return ids;
}

// Identifiers that are positive and unique in the body.
bool unique(std::vector<int> ids) {
    std::sort(ids.begin(), ids.end());
    return (ids.empty() || ids.front() > 0) && std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    GM_tag_t block = 0;
    if (GM_TEST_make_block(1, 2, 3, &block) != GM_ERR_OK) std::abort();
    const std::vector<int> before = identifiers(block);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (gmk::receiveBodyData(in, block) != GM_ERR_OK) {
        if (!untouched(block) || identifiers(block) != before) std::abort();
    } else if (!unique(identifiers(block))) {
        std::abort();
    }
    GM_ENTITY_delete(1, &block);
    return 0;
}
