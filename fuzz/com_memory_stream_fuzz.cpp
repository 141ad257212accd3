// The in-memory stream that persistence reads from: the input gives the
// stream's initial bytes and a script of reads, seeks and small writes. A
// plain model of the stream checks every answer.
#include <com/stream.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

// Drives the stream and a byte vector side by side: each turn of the loop draws one operation,
// applies it to both and aborts on the first difference in result code, count, position or bytes.
// The expected state is model and pos, and a step changes them only once the stream's result code
// has matched. When the input runs out, the whole content is compared once more, which catches
// damage that no read happened to touch.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<BYTE> model = in.ConsumeBytes<BYTE>(in.ConsumeIntegralInRange<std::size_t>(0, 4096));
    // Independent of the size: a seek or a truncation may leave it beyond the end of model.
    std::uint64_t pos = 0;
    ComPtr<IStream> s = CreateMemoryStream(model);
    if (!s) std::abort();
    constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::uint64_t kGrowLimit = 1u << 16;  // the script never grows the stream further
    std::vector<BYTE> buf;
    while (in.remaining_bytes() > 0) {
        switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: {  // read
            const ULONG cb = in.ConsumeIntegralInRange<ULONG>(0, 8192);
            buf.assign(cb, 0xAB);
            // A nonsense start value shows whether Read sets the count even when it delivers
            // nothing.
            ULONG got = 12345;
            const HRESULT hr = s->Read(buf.data(), cb, &got);
            // Comparing first keeps the unsigned subtraction from wrapping when pos is past the
            // end. With 10 bytes, pos 7 and cb 5, avail and want are 3 and the answer must be
            // S_FALSE.
            const std::uint64_t avail = pos < model.size() ? model.size() - pos : 0;
            const ULONG want = static_cast<ULONG>(std::min<std::uint64_t>(avail, cb));
            if (got != want || hr != (want == cb ? S_OK : S_FALSE)) std::abort();
            if (want && std::memcmp(buf.data(), model.data() + pos, want) != 0) std::abort();
            pos += want;
            break;
        }
        case 1: {  // seek anywhere, however far
            const auto move = in.ConsumeIntegral<LONGLONG>();
            const DWORD origin = in.ConsumeIntegralInRange<DWORD>(0, 3);
            ULONGLONG at = 0;
            const HRESULT hr = s->Seek(move, origin, &at);
            if (origin == 3) {
                if (hr != STG_E_INVALIDFUNCTION) std::abort();
                break;
            }
            const long double base = origin == 0 ? 0.0L : origin == 1 ? pos : model.size();
            // Floating point keeps a move near either end of the 64-bit range from overflowing the
            // sum. With 10 bytes, origin 2 and move -12 the target is -2, which must be refused
            // and leaves pos alone.
            const long double target = base + static_cast<long double>(move);
            const bool ok = target >= 0 && target <= static_cast<long double>(kMax);
            if (ok != (hr == S_OK)) std::abort();
            if (ok) {
                pos = static_cast<std::uint64_t>(target);
                if (at != pos) std::abort();
            }
            break;
        }
        case 2: {  // small write near the data
            const std::vector<BYTE> w = in.ConsumeBytes<BYTE>(in.ConsumeIntegralInRange<std::size_t>(0, 64));
            if (w.empty() || pos + w.size() > kGrowLimit) break;
            ULONG wrote = 0;
            if (s->Write(w.data(), static_cast<ULONG>(w.size()), &wrote) != S_OK || wrote != w.size()) std::abort();
            // A write past the end leaves a gap of zeros: 4 bytes, pos 10 and 3 new bytes give
            // size 13, with bytes 4 to 9 zero.
            if (pos + w.size() > model.size()) model.resize(pos + w.size(), 0);
            std::copy(w.begin(), w.end(), model.begin() + static_cast<std::ptrdiff_t>(pos));
            pos += w.size();
            break;
        }
        default: {  // truncate or grow a little
            const auto n = in.ConsumeIntegralInRange<std::uint64_t>(0, kGrowLimit);
            if (s->SetSize(n) != S_OK) std::abort();
            model.resize(n, 0);
            break;
        }
        }
    }
    if (MemoryStreamContents(s.Get()) != model) std::abort();
    return 0;
}
