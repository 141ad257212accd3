/*
 * Implements a byte stream over a growable vector with one shared read and write position. Read
 * and Write advance that position, Seek moves it without touching the data, and SetSize changes
 * the data without moving the position. The position may therefore lie beyond the end: reads there
 * return nothing, and a write first fills the gap with zeros.
 */
#include <com/stream.h>

#include <cstring>
#include <limits>

namespace {

class MemoryStream final : public ComObject<MemoryStream, IStream> {
public:
    explicit MemoryStream(const std::vector<BYTE>& initial) : data_(initial) {}

    HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead) *pcbRead = 0;
        if (!pv && cb) return E_POINTER;
        ULONG n = 0;
        if (pos_ < data_.size()) {
            // With 10 bytes stored and the position at 7, a request for 5 copies 3, moves to 10
            // and returns S_FALSE.
            std::size_t avail = data_.size() - static_cast<std::size_t>(pos_);
            n = static_cast<ULONG>(avail < cb ? avail : cb);
            if (n) std::memcpy(pv, data_.data() + pos_, n);  // pv may be null when cb is 0
            pos_ += n;
        }
        if (pcbRead) *pcbRead = n;
        return n == cb ? S_OK : S_FALSE;
    }

    HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten) *pcbWritten = 0;
        if (!pv && cb) return E_POINTER;
        if (cb == 0) return S_OK;
        // The sum is done in 64 bits, so a large cb cannot wrap past the size check.
        ULONGLONG end = pos_ + cb;
        if (end > kMaxSize) return E_OUTOFMEMORY;
        try {
            // Only growth resizes, so overwriting in the middle keeps the tail. If it throws,
            // neither data nor position has changed.
            if (end > data_.size()) data_.resize(static_cast<std::size_t>(end));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        std::memcpy(data_.data() + pos_, pv, cb);
        pos_ = end;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }

    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override {
        LONGLONG base = 0;
        switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(pos_); break;
        case STREAM_SEEK_END: base = static_cast<LONGLONG>(data_.size()); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        // The upper limit is tested by subtraction, because adding a huge move to base could
        // overflow.
        if ((move < 0 && base + move < 0) || (move > 0 && move > static_cast<LONGLONG>(kMaxSize) - base))
            return E_INVALIDARG;
        pos_ = static_cast<ULONGLONG>(base + move);
        if (newPosition) *newPosition = pos_;
        return S_OK;
    }

    HRESULT SetSize(ULONGLONG newSize) override {
        if (newSize > kMaxSize) return E_OUTOFMEMORY;
        try {
            data_.resize(static_cast<std::size_t>(newSize));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    const std::vector<BYTE>& Data() const { return data_; }

private:
    static constexpr ULONGLONG kMaxSize = std::numeric_limits<std::int32_t>::max();
    std::vector<BYTE> data_;
    ULONGLONG pos_ = 0;
};

}  // namespace

ComPtr<IStream> CreateMemoryStream(const std::vector<BYTE>& initial) {
    // The pointer conversion hands over the first reference without another AddRef.
    return ComMake<MemoryStream>(initial);
}

std::vector<BYTE> MemoryStreamContents(IStream* stream) {
    // The cast gives null for a null pointer or another stream class. The result is a copy of all
    // bytes, whatever the position.
    if (auto* m = dynamic_cast<MemoryStream*>(stream)) return m->Data();
    return {};
}
