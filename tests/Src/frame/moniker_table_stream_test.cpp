// The moniker-table stream codec: exact bytes, and hostile input.
#include "frame/MonikerTableStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace tb::frame;

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the low byte first, so 3 becomes 03 00 00 00. Going through the unsigned type keeps the
// shifts well defined for negative values: -1 becomes FF FF FF FF.
void Int(Bytes& b, std::int32_t v) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>(u >> (8 * i)));
}
void Raw(Bytes& b, std::initializer_list<unsigned char> v) { b.insert(b.end(), v); }

// Version 1: no domain ids. Key of the memory channel: int32 length + bytes.
Bytes HandWrittenV1() {
    Bytes b;
    Int(b, 1);            // version
    Int(b, 3);            // next token
    Int(b, 2); Raw(b, {0xAA, 0xBB});  // key
    Int(b, 2);            // count
    Int(b, 1); Int(b, 3); Raw(b, {'a', 'b', 'c'});
    Int(b, 2); Int(b, 0);
    return b;
}

// Each entry ends with a domain id, which version 1 does not store. The tokens run 7 then 5, so a
// codec that sorted its entries would fail the byte comparison.
Bytes HandWrittenV3() {
    Bytes b;
    Int(b, 3);
    Int(b, 8);
    Int(b, 0);            // empty key
    Int(b, 2);
    Int(b, 7); Int(b, 2); Raw(b, {0x10, 0x20}); Int(b, 41);
    Int(b, 5); Int(b, 1); Raw(b, {0xFF}); Int(b, 0);
    return b;
}

// Loads in the constructor body, once both the image and the channel exist. The key must go back
// through the channel's FreeKey, so the channel lives as long as the image.
struct Loaded {
    HRESULT hr;
    MonikerTableImage img;
    MonikerMemoryChannel ch;
    explicit Loaded(const Bytes& b) : ch(b.data(), b.size()) { hr = LoadMonikerTable(ch, img); }
    ~Loaded() { ch.FreeKey(img.key); }
};

// The views point into the image's own byte vectors, so the image must stay unchanged until the
// save returns. Passing its version on makes a version 1 table save without domain ids.
Bytes Resave(const MonikerTableImage& img) {
    std::vector<MonikerEntryView> v;
    for (const auto& e : img.entries)
        v.push_back({e.token, static_cast<std::int32_t>(e.bytes.size()), e.bytes.data(), e.domainId});
    MonikerMemoryChannel out;
    EXPECT_EQ(SaveMonikerTable(out, img.version, img.nextToken, img.key, v), S_OK);
    return out.Bytes();
}

}  // namespace

TEST(MonikerTableStream, VersionOneLoadsWithoutDomainIdsAndSavesBackExactly) {
    Bytes b = HandWrittenV1();
    Loaded l(b);
    ASSERT_EQ(l.hr, S_OK);
    EXPECT_EQ(l.img.version, 1);
    EXPECT_EQ(l.img.nextToken, 3);
    EXPECT_EQ(MonikerMemoryChannel::KeyBytes(l.img.key), (Bytes{0xAA, 0xBB}));
    ASSERT_EQ(l.img.entries.size(), 2u);
    EXPECT_EQ(l.img.entries[0].token, 1);
    EXPECT_EQ(l.img.entries[0].bytes, (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(l.img.entries[0].domainId, 0);
    EXPECT_EQ(l.img.entries[1].token, 2);
    EXPECT_TRUE(l.img.entries[1].bytes.empty());
    EXPECT_EQ(Resave(l.img), b);
}

TEST(MonikerTableStream, VersionThreeCarriesDomainIdsAndSavesBackExactly) {
    Bytes b = HandWrittenV3();
    Loaded l(b);
    ASSERT_EQ(l.hr, S_OK);
    ASSERT_EQ(l.img.entries.size(), 2u);
    EXPECT_EQ(l.img.entries[0].token, 7);
    EXPECT_EQ(l.img.entries[0].domainId, 41);
    EXPECT_EQ(l.img.entries[1].token, 5);
    EXPECT_EQ(l.img.entries[1].bytes, (Bytes{0xFF}));
    EXPECT_EQ(Resave(l.img), b);
}

TEST(MonikerTableStream, EmptyTableIsVersionTokenKeyAndZeroCount) {
    MonikerMemoryChannel out;
    // A null key is written as length 0, which makes the whole table four int32 values, 16 bytes.
    ASSERT_EQ(SaveMonikerTable(out, 3, 1, nullptr, {}), S_OK);
    Bytes want;
    Int(want, 3); Int(want, 1); Int(want, 0); Int(want, 0);
    EXPECT_EQ(out.Bytes(), want);
}

TEST(MonikerTableStream, CorruptStreamsAreRejectedWithNothingLoaded) {
    // Just one entry of 12 bytes follows, whatever the count says; a count of 2 runs out of data
    // at the second entry.
    auto withCount = [](std::int32_t count) {
        Bytes b; Int(b, 3); Int(b, 2); Int(b, 0); Int(b, count);
        Int(b, 1); Int(b, 0); Int(b, 0);
        return b;
    };
    // Three bytes and a domain id follow the length, 7 bytes in all, so a length of 9 reaches 2
    // bytes past the end.
    auto withLength = [](std::int32_t len) {
        Bytes b; Int(b, 3); Int(b, 2); Int(b, 0); Int(b, 1);
        Int(b, 1); Int(b, len); Raw(b, {1, 2, 3}); Int(b, 0);
        return b;
    };
    Bytes v3 = HandWrittenV3();
    struct Case { const char* what; Bytes bytes; } cases[] = {
        {"empty", {}},
        {"version only", Bytes(v3.begin(), v3.begin() + 4)},
        {"cut inside an entry", Bytes(v3.begin(), v3.end() - 3)},
        {"cut inside the key", [] { Bytes b; Int(b, 3); Int(b, 1); Int(b, 100); return b; }()},
        {"version 4", [&] { Bytes b = v3; b[0] = 4; return b; }()},
        {"negative version", [&] { Bytes b = v3; b[3] = 0x80; return b; }()},
        {"huge count", withCount(0x7FFFFFFF)},
        {"negative count", withCount(-1)},
        {"count one too many", withCount(2)},
        {"huge length", withLength(0x7FFFFFF0)},
        {"negative length", withLength(-3)},
        {"length past the end", withLength(9)},
        {"duplicate token", [] {
             // Next token 5 is above both stored tokens, so the repeated 4 is the one thing wrong
             // here.
             Bytes b; Int(b, 1); Int(b, 5); Int(b, 0); Int(b, 2);
             Int(b, 4); Int(b, 0); Int(b, 4); Int(b, 0);
             return b; }()},
        {"next token not above the stored ones", [] {
             // Next token 4 equals a stored token; it must be strictly greater, or the next entry
             // added would repeat a token.
             Bytes b; Int(b, 1); Int(b, 4); Int(b, 0); Int(b, 1); Int(b, 4); Int(b, 0);
             return b; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MonikerMemoryChannel ch(c.bytes.data(), c.bytes.size());
        MonikerTableImage img;
        // 99 marks the image beforehand: a failed load must leave it as it was, not reset it.
        img.nextToken = 99;
        EXPECT_EQ(LoadMonikerTable(ch, img), E_FAIL);
        EXPECT_EQ(img.nextToken, 99);
        EXPECT_EQ(img.key, nullptr);
        EXPECT_TRUE(img.entries.empty());
    }
}
