// The persistent stream and object keys.
#include <relengine/relengine.h>

#include <cstring>
#include <new>

// Saving appends at the end of bytes and leaves position alone; loading copies from position and
// advances it. When both flags are set, saving wins.
extern "C" HRESULT ReStreamTransfer(ReStream* stream, std::uint32_t size, void* data) {
    if (!stream) return E_POINTER;
    // Comes before the data and mode checks, so an empty transfer succeeds even with null data.
    if (size == 0) return S_OK;
    if (!data) return E_POINTER;
    if (stream->flags & ReStreamSave) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        stream->bytes.insert(stream->bytes.end(), p, p + size);
        return S_OK;
    }
    if (stream->flags & ReStreamLoad) {
        // The position is tested first so that the unsigned subtraction cannot wrap. With 10 bytes
        // and position 8, a read of 4 finds 2 left and fails, with position still 8.
        if (stream->position > stream->bytes.size() || stream->bytes.size() - stream->position < size)
            return E_FAIL;
        std::memcpy(data, stream->bytes.data() + stream->position, size);
        stream->position += size;
        return S_OK;
    }
    return E_UNEXPECTED;
}

extern "C" HRESULT ReStreamConvert(ReStream* stream, REFCLSID classId, int*, int*) {
    if (!stream) return E_POINTER;
    if (!(stream->flags & (ReStreamSave | ReStreamLoad | ReStreamSkip))) return E_UNEXPECTED;
    stream->convertedClass = classId;
    return S_OK;
}

namespace {

void putU32(ReArchive* a, std::uint32_t v) {
    // Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
    // getU32 must mirror this.
    std::uint8_t b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    a->bytes.insert(a->bytes.end(), b, b + 4);
}

bool getU32(ReArchive* a, std::uint32_t* v) {
    std::uint8_t b[4];
    if (FAILED(ReStreamTransfer(a, 4, b))) return false;
    *v = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    return true;
}

// Leads every saved key; loading accepts no other value, so changing it makes keys already saved
// unreadable.
constexpr std::uint32_t kKeyFormat = 1;

}  // namespace

extern "C" HRESULT ReObjectKeyCreate(ReObjectKey** key) {
    if (!key) return E_POINTER;
    *key = new (std::nothrow) ReObjectKey{0, 0};
    return *key ? S_OK : E_OUTOFMEMORY;
}

extern "C" void ReObjectKeyDestroy(ReObjectKey* key) { delete key; }

extern "C" int ReObjectKeyIsSet(const ReObjectKey* key) {
    // One non-zero id is enough: document 0 with object 5 counts as set.
    return key && (key->documentId != 0 || key->objectId != 0) ? 1 : 0;
}

extern "C" int ReObjectKeyEquals(const ReObjectKey* a, const ReObjectKey* b) {
    // A null key equals nothing, not even another null.
    if (!a || !b) return 0;
    return a->documentId == b->documentId && a->objectId == b->objectId ? 1 : 0;
}

extern "C" HRESULT ReObjectKeySave(const ReObjectKey* key, ReArchive* archive, int) {
    if (!key || !archive) return E_POINTER;
    if (!(archive->flags & ReStreamSave)) return E_UNEXPECTED;
    putU32(archive, kKeyFormat);
    putU32(archive, static_cast<std::uint32_t>(key->documentId));
    putU32(archive, static_cast<std::uint32_t>(key->objectId));
    return S_OK;
}

extern "C" HRESULT ReObjectKeyLoad(ReObjectKey* key, ReArchive* archive, int) {
    if (!key || !archive) return E_POINTER;
    if (!(archive->flags & ReStreamLoad)) return E_UNEXPECTED;
    // Read into locals first, so a failed load leaves the key untouched, though the archive's
    // position may have moved.
    std::uint32_t format = 0, doc = 0, obj = 0;
    if (!getU32(archive, &format) || format != kKeyFormat) return E_FAIL;
    if (!getU32(archive, &doc) || !getU32(archive, &obj)) return E_FAIL;
    key->documentId = static_cast<std::int32_t>(doc);
    key->objectId = static_cast<std::int32_t>(obj);
    return S_OK;
}
