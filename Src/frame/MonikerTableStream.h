// Persisted form of a moniker table.
//
// Layout, little-endian, no padding:
//   int32 format version, int32 next token, domain key (the relationship
//   engine's own key format), int32 entry count, then per entry:
//   int32 token, int32 moniker length L, L moniker bytes, and an int32 domain
//   id only when the version (unsigned) is greater than 1.
//
// The codec works on a byte channel so that the same code serves the
// relationship engine's stream and in-memory buffers (tests, fuzzing).
// Loading never trusts the stream: every length is bounded by the bytes that
// remain and by kMaxMonikerBytes, the entry count by the bytes that remain,
// versions above kMaxMonikerTableVersion and duplicate tokens are rejected,
// and a failed load hands back nothing.
#pragma once

#include <com/hresult.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tb::frame {

inline constexpr std::int32_t kMonikerTableVersion = 3;     // written by a table made new
inline constexpr std::uint32_t kMaxMonikerTableVersion = 3;  // newest layout this code reads
inline constexpr std::uint32_t kMaxMonikerBytes = 1u << 20;  // one moniker, at most

// Stream flags as the relationship engine sets them.
inline constexpr std::uint32_t kStreamSave = 1;
inline constexpr std::uint32_t kStreamLoad = 2;
inline constexpr std::uint32_t kStreamSkip = 8;

// One direction of a transfer. The domain key is opaque here: the channel
// saves, loads and frees it in the relationship engine's own format.
class MonikerStreamChannel {
public:
    virtual ~MonikerStreamChannel() = default;
    virtual std::uint32_t Flags() const = 0;
    // Writes (save) or reads (load) exactly size bytes; a short read fails.
    virtual HRESULT Transfer(void* data, std::uint32_t size) = 0;
    // Bytes left to read, or -1 when the channel cannot tell.
    virtual std::int64_t Remaining() const { return -1; }
    virtual HRESULT SaveKey(const void* key) = 0;
    // Allocates a new key, loads it and hands it out (null on failure).
    virtual HRESULT LoadKey(void** key) = 0;
    virtual void FreeKey(void* key) = 0;
};

struct MonikerImageEntry {
    std::int32_t token = 0;
    std::vector<unsigned char> bytes;
    std::int32_t domainId = 0;
};

// A table as it travels: what a load produces and a save consumes.
struct MonikerTableImage {
    std::int32_t version = kMonikerTableVersion;
    std::int32_t nextToken = 1;
    void* key = nullptr;  // owned by the channel's key format; see FreeKey
    std::vector<MonikerImageEntry> entries;
};

// A view of one entry for saving, so a table need not copy its bytes.
struct MonikerEntryView {
    std::int32_t token;
    std::int32_t length;
    const unsigned char* bytes;
    std::int32_t domainId;
};

// Reads a whole table. On success `out` holds it (and owns the loaded key);
// on failure `out` is untouched, any key loaded meanwhile is freed, and the
// result is E_FAIL (malformed or short stream) or E_OUTOFMEMORY.
HRESULT LoadMonikerTable(MonikerStreamChannel& channel, MonikerTableImage& out);

// Writes a table: version, next token, key, count and the entries.
HRESULT SaveMonikerTable(MonikerStreamChannel& channel, std::int32_t version, std::int32_t nextToken,
                         const void* key, const std::vector<MonikerEntryView>& entries);

// A channel over a byte buffer (loading) or a growing byte vector (saving),
// with a key format of its own: int32 length followed by that many bytes.
// Used where no relationship-engine stream is at hand.
class MonikerMemoryChannel final : public MonikerStreamChannel {
public:
    // Loading from [data, data + size).
    MonikerMemoryChannel(const unsigned char* data, std::size_t size);
    // Saving into an internal buffer.
    MonikerMemoryChannel();

    std::uint32_t Flags() const override { return loading_ ? kStreamLoad : kStreamSave; }
    HRESULT Transfer(void* data, std::uint32_t size) override;
    std::int64_t Remaining() const override;
    HRESULT SaveKey(const void* key) override;
    HRESULT LoadKey(void** key) override;
    void FreeKey(void* key) override;

    const std::vector<unsigned char>& Bytes() const { return out_; }

    // Keys of this channel: a byte string.
    static void* MakeKey(const std::vector<unsigned char>& bytes);
    static const std::vector<unsigned char>& KeyBytes(const void* key);

private:
    bool loading_;
    const unsigned char* in_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    std::vector<unsigned char> out_;
};

}  // namespace tb::frame
