/*
 * Keeps a doubly linked list of 32-bit values on nodes carved out of malloc'd blocks, and turns
 * such lists into key bytes. Removed nodes go onto a free chain that NewNode draws from before it
 * allocates, and blocks are released only together, in RemoveAll. The key builders walk a list
 * from head to tail, so the order of the values is part of the key.
 */
#include "frame/TokenList.h"

#include <cstdlib>
#include <new>

namespace {
// A block: link to the previous block, then blockSize nodes.
struct TokenBlock {
    TokenBlock* next;
};
// The nodes start right behind the block header; the static_assert in NewNode keeps that address
// aligned for them.
TokenListNode* BlockNodes(TokenBlock* b) { return reinterpret_cast<TokenListNode*>(b + 1); }
}  // namespace

TokenList::TokenList(int blockSize)
    : m_pNodeHead(nullptr), m_pNodeTail(nullptr), m_nCount(0), m_pNodeFree(nullptr), m_pBlocks(nullptr),
      m_nBlockSize(blockSize > 0 ? blockSize : 10) {}

TokenList::~TokenList() { RemoveAll(); }

void TokenList::RemoveAll() {
    auto* b = static_cast<TokenBlock*>(m_pBlocks);
    while (b) {
        TokenBlock* n = b->next;
        std::free(b);
        b = n;
    }
    m_pBlocks = nullptr;
    m_pNodeHead = m_pNodeTail = m_pNodeFree = nullptr;
    m_nCount = 0;
}

TokenListNode* TokenList::NewNode(TokenListNode* prev, TokenListNode* next) {
    if (!m_pNodeFree) {
        static_assert(sizeof(TokenBlock) % alignof(TokenListNode) == 0);
        auto* b = static_cast<TokenBlock*>(
            std::malloc(sizeof(TokenBlock) + sizeof(TokenListNode) * static_cast<std::size_t>(m_nBlockSize)));
        if (!b) throw std::bad_alloc();
        b->next = static_cast<TokenBlock*>(m_pBlocks);
        m_pBlocks = b;
        TokenListNode* nodes = BlockNodes(b);
        // Filling from the last index down leaves node 0 at the head of the free chain, so a fresh
        // block is handed out in address order.
        for (int i = m_nBlockSize - 1; i >= 0; --i) {
            nodes[i].pNext = m_pNodeFree;
            m_pNodeFree = &nodes[i];
        }
    }
    TokenListNode* node = m_pNodeFree;
    m_pNodeFree = node->pNext;
    node->pPrev = prev;
    node->pNext = next;
    node->value = 0;
    if (prev) prev->pNext = node; else m_pNodeHead = node;
    if (next) next->pPrev = node; else m_pNodeTail = node;
    ++m_nCount;
    return node;
}

TokenListNode* TokenList::AddTail(std::int32_t value) {
    TokenListNode* n = NewNode(m_pNodeTail, nullptr);
    n->value = value;
    return n;
}

TokenListNode* TokenList::Find(std::int32_t value, TokenListNode* after) const {
    for (TokenListNode* n = after ? after->pNext : m_pNodeHead; n; n = n->pNext)
        if (n->value == value) return n;
    return nullptr;
}

void TokenList::RemoveNode(TokenListNode* node) {
    if (!node) return;
    if (node->pPrev) node->pPrev->pNext = node->pNext; else m_pNodeHead = node->pNext;
    if (node->pNext) node->pNext->pPrev = node->pPrev; else m_pNodeTail = node->pPrev;
    // From here pNext leads into the free chain, so a walk has to fetch its next position before
    // it removes the current node.
    node->pNext = m_pNodeFree;
    m_pNodeFree = node;
    // Removing the last node frees the blocks too, so no node pointer of this list may be used
    // once the count reaches 0.
    if (--m_nCount == 0) RemoveAll();
}

std::int32_t TokenList::GetNext(TokenListNode*& pos) const {
    std::int32_t v = pos->value;
    pos = pos->pNext;
    return v;
}

namespace tb::frame {

namespace {
void PutElement(std::vector<unsigned char>& key, unsigned char tag, std::int32_t value) {
    auto u = static_cast<std::uint32_t>(value);
    key.push_back(tag);
    // Low byte first on any host: 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i) key.push_back(static_cast<unsigned char>(u >> (8 * i)));
}
}  // namespace

std::vector<unsigned char> BuildTokenKey(const TokenList* tokens, const TokenList* ids) {
    std::vector<unsigned char> key{kTokenKeyLead};
    if (tokens)
        for (const TokenListNode* n = tokens->m_pNodeHead; n; n = n->pNext) PutElement(key, kTokenKeyToken, n->value);
    if (ids)
        for (const TokenListNode* n = ids->m_pNodeHead; n; n = n->pNext) PutElement(key, kTokenKeyNameId, n->value);
    return key;
}

std::vector<unsigned char> BuildSurfByBoundaryKey(bool isEdge, const TokenList& tokens) {
    std::vector<unsigned char> key{kTokenKeyLead};
    // With isEdge and the single token 7 the key is 01, 02 FF FF FF FF, 02 07 00 00 00.
    PutElement(key, kTokenKeyToken, isEdge ? -1 : -2);
    for (const TokenListNode* n = tokens.m_pNodeHead; n; n = n->pNext) PutElement(key, kTokenKeyToken, n->value);
    return key;
}

}  // namespace tb::frame
