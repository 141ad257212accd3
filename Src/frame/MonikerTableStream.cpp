/*
 * Reads and writes a moniker table as a flat byte sequence: version, next token, key, entry count,
 * then the entries. Load and save go through one channel whose Transfer moves bytes in the
 * direction the channel was built for, so both must visit the fields in the same order. Loading
 * treats counts and lengths as unproven until checked, and builds a separate image that replaces
 * the caller's only on full success. The memory channel at the end implements the same interface
 * over a byte buffer, with keys held as byte vectors.
 */
#include "frame/MonikerTableStream.h"

#include <cstring>
#include <new>
#include <set>

namespace tb::frame {

namespace {

// The low byte goes first whatever the host's byte order, so 258 is stored as 02 01 00 00.
// Shifting the unsigned copy keeps negative values well defined: -1 becomes four FF bytes.
void PutInt32(unsigned char* b, std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    b[0] = static_cast<unsigned char>(u);
    b[1] = static_cast<unsigned char>(u >> 8);
    b[2] = static_cast<unsigned char>(u >> 16);
    b[3] = static_cast<unsigned char>(u >> 24);
}

std::int32_t GetInt32(const unsigned char* b) {
    std::uint32_t u = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                      std::uint32_t(b[3]) << 24;
    return static_cast<std::int32_t>(u);
}

HRESULT WriteInt32(MonikerStreamChannel& ch, std::int32_t v) {
    unsigned char b[4] = {};
    PutInt32(b, v);
    return ch.Transfer(b, 4);
}

HRESULT ReadInt32(MonikerStreamChannel& ch, std::int32_t& v) {
    unsigned char b[4] = {};
    HRESULT hr = ch.Transfer(b, 4);
    if (FAILED(hr)) return hr;
    v = GetInt32(b);
    return S_OK;
}

// True when `need` more bytes can still be in the stream.
bool CanHold(const MonikerStreamChannel& ch, std::uint64_t need) {
    // A negative remainder means the channel cannot tell; the check then passes and a short stream
    // shows up only when Transfer fails.
    std::int64_t left = ch.Remaining();
    return left < 0 || need <= static_cast<std::uint64_t>(left);
}

}  // namespace

HRESULT LoadMonikerTable(MonikerStreamChannel& ch, MonikerTableImage& out) {
    MonikerTableImage img;
    std::int32_t count = 0;
    HRESULT hr = ReadInt32(ch, img.version);
    if (SUCCEEDED(hr)) hr = ReadInt32(ch, img.nextToken);
    if (FAILED(hr)) return E_FAIL;
    if (static_cast<std::uint32_t>(img.version) > kMaxMonikerTableVersion) return E_FAIL;
    const bool hasDomainIds = static_cast<std::uint32_t>(img.version) > 1;
    // Smallest possible entry: token and length take 8 bytes, and the domain id, stored from
    // version 2 on, adds 4.
    const std::uint32_t minEntry = hasDomainIds ? 12 : 8;

    hr = ch.LoadKey(&img.key);
    if (FAILED(hr)) {
        // A channel may fail after setting the key, so a key left behind is released here.
        if (img.key) ch.FreeKey(img.key);
        return hr == E_OUTOFMEMORY ? hr : E_FAIL;
    }
    // From here on the image owns a loaded key, which every early return must give back through
    // the channel.
    auto fail = [&](HRESULT why) {
        ch.FreeKey(img.key);
        return why;
    };

    if (FAILED(ReadInt32(ch, count)) || count < 0) return fail(E_FAIL);
    // Rejects an impossible count before the loop: 3 entries at version 2 need at least 36 bytes.
    // The 64-bit product cannot overflow.
    if (!CanHold(ch, std::uint64_t(count) * minEntry)) return fail(E_FAIL);

    std::set<std::int32_t> tokens;
    try {
        // No reservation from the count: each entry is read before it is kept.
        for (std::int32_t i = 0; i < count; ++i) {
            MonikerImageEntry e;
            std::int32_t length = 0;
            if (FAILED(ReadInt32(ch, e.token)) || FAILED(ReadInt32(ch, length))) return fail(E_FAIL);
            if (length < 0 || static_cast<std::uint32_t>(length) > kMaxMonikerBytes) return fail(E_FAIL);
            // Checked before the resize, so a false length cannot force a large allocation when
            // the channel knows its remaining size.
            if (!CanHold(ch, std::uint64_t(length) + (hasDomainIds ? 4 : 0))) return fail(E_FAIL);
            if (!tokens.insert(e.token).second) return fail(E_FAIL);
            e.bytes.resize(static_cast<std::size_t>(length));
            if (length > 0 && FAILED(ch.Transfer(e.bytes.data(), static_cast<std::uint32_t>(length))))
                return fail(E_FAIL);
            if (hasDomainIds && FAILED(ReadInt32(ch, e.domainId))) return fail(E_FAIL);
            img.entries.push_back(std::move(e));
        }
    } catch (const std::bad_alloc&) {
        return fail(E_OUTOFMEMORY);
    }
    // Tokens are handed out from the next token upwards: a next token that
    // does not lie above every stored one would give two entries one token.
    if (!tokens.empty() && img.nextToken <= *tokens.rbegin()) return fail(E_FAIL);

    // The old key is freed only now, so a failed load leaves the caller's image untouched. It must
    // be one this channel can free.
    if (out.key) ch.FreeKey(out.key);
    out = std::move(img);
    return S_OK;
}

HRESULT SaveMonikerTable(MonikerStreamChannel& ch, std::int32_t version, std::int32_t nextToken,
                         const void* key, const std::vector<MonikerEntryView>& entries) {
    HRESULT hr = WriteInt32(ch, version);
    if (SUCCEEDED(hr)) hr = WriteInt32(ch, nextToken);
    if (SUCCEEDED(hr)) hr = ch.SaveKey(key);
    if (SUCCEEDED(hr)) hr = WriteInt32(ch, static_cast<std::int32_t>(entries.size()));
    const bool hasDomainIds = static_cast<std::uint32_t>(version) > 1;
    for (const MonikerEntryView& e : entries) {
        // The first failure stops the writing; bytes already transferred stay in the channel.
        if (FAILED(hr)) break;
        hr = WriteInt32(ch, e.token);
        if (SUCCEEDED(hr)) hr = WriteInt32(ch, e.length);
        if (SUCCEEDED(hr) && e.length > 0)
            hr = ch.Transfer(const_cast<unsigned char*>(e.bytes), static_cast<std::uint32_t>(e.length));
        if (SUCCEEDED(hr) && hasDomainIds) hr = WriteInt32(ch, e.domainId);
    }
    return hr;
}

// ---------------------------------------------------------------------------

MonikerMemoryChannel::MonikerMemoryChannel(const unsigned char* data, std::size_t size)
    : loading_(true), in_(data), size_(size) {}

MonikerMemoryChannel::MonikerMemoryChannel() : loading_(false) {}

HRESULT MonikerMemoryChannel::Transfer(void* data, std::uint32_t size) {
    if (!loading_) {
        auto* p = static_cast<const unsigned char*>(data);
        out_.insert(out_.end(), p, p + size);
        return S_OK;
    }
    // Since pos_ never exceeds size_, the subtraction cannot wrap, whereas pos_ + size could. A
    // refused read consumes nothing.
    if (size > size_ - pos_) return E_FAIL;
    if (size) std::memcpy(data, in_ + pos_, size);
    pos_ += size;
    return S_OK;
}

std::int64_t MonikerMemoryChannel::Remaining() const {
    return loading_ ? static_cast<std::int64_t>(size_ - pos_) : -1;
}

namespace {
using MemKey = std::vector<unsigned char>;
}

void* MonikerMemoryChannel::MakeKey(const std::vector<unsigned char>& bytes) {
    return new MemKey(bytes);
}

// A null key reads as empty, so SaveKey writes length 0 for it, which LoadKey turns into a
// non-null key without bytes.
const std::vector<unsigned char>& MonikerMemoryChannel::KeyBytes(const void* key) {
    static const std::vector<unsigned char> none;
    return key ? *static_cast<const MemKey*>(key) : none;
}

HRESULT MonikerMemoryChannel::SaveKey(const void* key) {
    const auto& b = KeyBytes(key);
    unsigned char n[4] = {};
    PutInt32(n, static_cast<std::int32_t>(b.size()));
    out_.insert(out_.end(), n, n + 4);
    out_.insert(out_.end(), b.begin(), b.end());
    return S_OK;
}

HRESULT MonikerMemoryChannel::LoadKey(void** key) {
    *key = nullptr;
    unsigned char n[4] = {};
    if (FAILED(Transfer(n, 4))) return E_FAIL;
    std::int32_t len = GetInt32(n);
    if (len < 0 || static_cast<std::size_t>(len) > size_ - pos_) return E_FAIL;
    auto* k = new (std::nothrow) MemKey(in_ + pos_, in_ + pos_ + len);
    if (!k) return E_OUTOFMEMORY;
    pos_ += static_cast<std::size_t>(len);
    *key = k;
    return S_OK;
}

void MonikerMemoryChannel::FreeKey(void* key) { delete static_cast<MemKey*>(key); }

}  // namespace tb::frame
