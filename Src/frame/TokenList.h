// TokenList: a list of 32-bit values (moniker-table tokens, naming-service
// name ids) on pooled node blocks, and the key bytes built from such lists.
#pragma once

#include <cstdint>
#include <vector>

struct TokenListNode {
    TokenListNode* pNext;
    TokenListNode* pPrev;
    std::int32_t value;
};

class TokenList {
public:
    explicit TokenList(int blockSize = 10);
    ~TokenList();
    TokenList(const TokenList&) = delete;
    TokenList& operator=(const TokenList&) = delete;

    // Frees every node block and empties the list.
    void RemoveAll();
    // Takes a node from the free chain (a new block when the chain is
    // empty), links it between prev and next (null ends mean the list's head
    // or tail), zeroes its value and counts it.
    TokenListNode* NewNode(TokenListNode* prev, TokenListNode* next);
    // Appends a node with value 0 for the caller to fill.
    TokenListNode* NewNode() { return NewNode(m_pNodeTail, nullptr); }
    TokenListNode* AddTail(std::int32_t value);
    // First node holding value, searching after `after` (from the head when null).
    TokenListNode* Find(std::int32_t value, TokenListNode* after = nullptr) const;
    // Unlinks the node and returns it to the free chain.
    void RemoveNode(TokenListNode* node);
    int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }
    TokenListNode* GetHeadPosition() const { return m_pNodeHead; }
    // The value at pos; pos moves to the next node.
    std::int32_t GetNext(TokenListNode*& pos) const;

    TokenListNode* m_pNodeHead;
    TokenListNode* m_pNodeTail;
    int m_nCount;
    TokenListNode* m_pNodeFree;
    void* m_pBlocks;
    int m_nBlockSize;
};

namespace tb::frame {

inline constexpr unsigned char kTokenKeyLead = 0x01;
inline constexpr unsigned char kTokenKeyToken = 0x02;   // element: moniker-table token
inline constexpr unsigned char kTokenKeyNameId = 0x01;  // element: naming-service name id

// Key bytes of a token-based name: 0x01, then {0x02, int32 LE} per token and
// {0x01, int32 LE} per name id, tokens first; 1 + 5n bytes. Null lists count
// as empty.
std::vector<unsigned char> BuildTokenKey(const TokenList* tokens, const TokenList* ids);

// Key bytes of a surface made by boundary: 0x01, {0x02, -1 when `isEdge`
// else -2}, then {0x02, token} per token; 6 + 5n bytes.
std::vector<unsigned char> BuildSurfByBoundaryKey(bool isEdge, const TokenList& tokens);

}  // namespace tb::frame
