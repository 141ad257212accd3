/*
 * Checks the COM layer through its observable effects: status bits, identifiers, reference counts,
 * and who owns strings, variants, arrays and streams. Thing, an object with two interfaces, serves
 * as the probe: its RefCount shows who holds a reference at a given step, and g_live shows whether
 * it was destroyed. The expected counts build on one another within a test, so adding, dropping or
 * moving a query, copy or release shifts the numbers after it. The stream tests work the same way
 * with the position, which carries over from one call to the next.
 */
#include <com/com.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct IFoo : IUnknown {
    static constexpr IID iid = MakeGuid("11111111-2222-3333-4444-555555555555");
    virtual int Foo() = 0;
};
struct IBar : IUnknown {
    static constexpr IID iid = MakeGuid("aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee");
    virtual int Bar() = 0;
};

// Number of Things alive: the constructor adds one and the destructor takes one away. A test that
// leaks a reference leaves it above zero, which would upset later checks in the same process.
int g_live = 0;

// Both interfaces derive from IUnknown separately, so a Thing holds two IUnknown bases and a plain
// conversion to IUnknown* would be ambiguous. That is why the tests below cast to IFoo* first.
class Thing final : public ComObject<Thing, IFoo, IBar> {
public:
    Thing() { ++g_live; }
    ~Thing() override { --g_live; }
    int Foo() override { return 1; }
    int Bar() override { return 2; }
};

// The codes are compared as unsigned bit patterns, since HRESULT is signed and the failures are
// negative. Success depends on the top bit and not on being zero: 0x00040210 succeeds, 0x80040212
// fails.
TEST(ComStatus, ValuesAndSuccessTest) {
    struct Case { HRESULT hr; std::uint32_t bits; bool ok; };
    const Case cases[] = {
        {S_OK, 0, true},
        {S_FALSE, 1, true},
        {E_INVALIDARG, 0x80070057u, false},
        {E_POINTER, 0x80004003u, false},
        {E_OUTOFMEMORY, 0x8007000Eu, false},
        {E_UNEXPECTED, 0x8000FFFFu, false},
        {E_NOTIMPL, 0x80004001u, false},
        {E_FAIL, 0x80004005u, false},
        {E_NOINTERFACE, 0x80004002u, false},
        {JM_E_RECOMPUTE_FAILED, 0x80040212u, false},
        {JM_S_OCCURRENCES_CHANGED, 0x00040210u, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<std::uint32_t>(c.hr), c.bits);
        EXPECT_EQ(SUCCEEDED(c.hr), c.ok) << std::hex << c.bits;
        EXPECT_EQ(FAILED(c.hr), !c.ok) << std::hex << c.bits;
    }
}

TEST(ComGuid, ParseCompareAndFormat) {
    constexpr GUID g = MakeGuid("01234567-89ab-cdef-0123-456789abcdef");
    EXPECT_EQ(g.Data1, 0x01234567u);
    EXPECT_EQ(g.Data2, 0x89abu);
    EXPECT_EQ(g.Data3, 0xcdefu);
    EXPECT_EQ(g.Data4[0], 0x01);
    // Data4 holds the last two groups in the order they are written, so 01 comes first and ef
    // last.
    EXPECT_EQ(g.Data4[7], 0xef);
    // The text form has braces and capital letters even though the input had neither.
    EXPECT_EQ(GuidToString(g), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
    GUID h = g;
    EXPECT_TRUE(h == g);
    // Changes only the lowest bit of the last byte, ef to ee, so equality has to look at all 16
    // bytes. The order check accepts either direction, as long as unequal values are ordered.
    h.Data4[7] ^= 1;
    EXPECT_FALSE(h == g);
    EXPECT_TRUE(g < h || h < g);
    EXPECT_TRUE(GUID_NULL == GUID{});
    EXPECT_EQ(GuidToString(IID_IUnknown), "{00000000-0000-0000-C000-000000000046}");
}

TEST(ComObject, QueryInterfaceRulesAndLifetime) {
    {
        ComPtr<Thing> t = ComMake<Thing>();
        ASSERT_TRUE(t);
        EXPECT_EQ(t->RefCount(), 1u);

        // Each successful query adds a reference to the one object.
        IFoo* foo = nullptr;
        ASSERT_EQ(t->QueryInterface(IFoo::iid, reinterpret_cast<void**>(&foo)), S_OK);
        EXPECT_EQ(t->RefCount(), 2u);
        EXPECT_EQ(foo->Foo(), 1);
        IBar* bar = nullptr;
        ASSERT_EQ(foo->QueryInterface(IBar::iid, reinterpret_cast<void**>(&bar)), S_OK);
        EXPECT_EQ(bar->Bar(), 2);
        EXPECT_EQ(t->RefCount(), 3u);

        // IUnknown is the same pointer whichever interface is asked.
        IUnknown* u1 = nullptr;
        IUnknown* u2 = nullptr;
        ASSERT_EQ(foo->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u1)), S_OK);
        ASSERT_EQ(bar->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u2)), S_OK);
        EXPECT_EQ(u1, u2);
        EXPECT_TRUE(ComSameObject(foo, bar));
        // The identity keeps no reference; null stays null.
        EXPECT_EQ(ComIdentity(bar), u1);
        // t, foo, bar, u1 and u2 hold one reference each. ComSameObject and both ComIdentity calls
        // left the count as it was.
        EXPECT_EQ(t->RefCount(), 5u);
        EXPECT_EQ(ComIdentity(nullptr), nullptr);
        u1->Release();
        u2->Release();

        // An unknown IID fails and nulls the out-pointer without a reference.
        void* other = reinterpret_cast<void*>(0x1);
        // The out-pointer starts as a non-null value, so the null check below shows that the
        // failed query wrote to it.
        EXPECT_EQ(foo->QueryInterface(MakeGuid("99999999-9999-9999-9999-999999999999"), &other),
                  E_NOINTERFACE);
        EXPECT_EQ(other, nullptr);
        EXPECT_EQ(foo->QueryInterface(IFoo::iid, nullptr), E_POINTER);
        EXPECT_EQ(t->RefCount(), 3u);

        // Release returns the count that remains: 3 becomes 2, then 1, which is the reference of
        // t.
        EXPECT_EQ(bar->Release(), 2u);
        EXPECT_EQ(foo->Release(), 1u);
        EXPECT_EQ(g_live, 1);

        // Smart pointer copies, moves and queries.
        ComPtr<IUnknown> asUnk(t->GetUnknown());
        EXPECT_EQ(t->RefCount(), 2u);
        ComPtr<IBar> b = ComQuery<IBar>(asUnk);
        EXPECT_EQ(t->RefCount(), 3u);
        // A move hands the reference over, so the count stays at 3 and b ends up empty.
        ComPtr<IBar> moved = std::move(b);
        EXPECT_FALSE(b);
        EXPECT_EQ(t->RefCount(), 3u);
        // Thing has no IStream, and the failed query shows as an empty pointer.
        EXPECT_FALSE(ComQuery<IStream>(asUnk));
    }
    // The smart pointers went out of scope with the block, and the last release destroyed the
    // object.
    EXPECT_EQ(g_live, 0);
}

TEST(ComBstr, RoundTripsKeepLengthAndNul) {
    // The explicit length 3 used below keeps the part after the inner zero; a string built from
    // the pointer alone would stop after "a".
    const char16_t withNul[] = {u'a', 0, u'b'};
    struct Case { std::u16string text; };
    const Case cases[] = {{u""}, {u"x"}, {u"h\u00e9llo \U0001F600"}, {std::u16string(withNul, 3)}};
    for (const auto& c : cases) {
        BSTR b = SysAllocStringLen(c.text.data(), static_cast<UINT>(c.text.size()));
        ASSERT_NE(b, nullptr);
        // Lengths count UTF-16 units, not characters: the third case has 6 units before the emoji
        // and 2 for its surrogate pair, so 8 units and 16 bytes.
        EXPECT_EQ(SysStringLen(b), c.text.size());
        EXPECT_EQ(SysStringByteLen(b), 2 * c.text.size());
        EXPECT_EQ(std::u16string(b, SysStringLen(b)), c.text);
        EXPECT_EQ(b[c.text.size()], u'\0');  // always terminated
        // The four bytes just before the text hold its length in bytes, without the terminator.
        std::uint32_t prefix;
        std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
        EXPECT_EQ(prefix, 2 * c.text.size());
        EXPECT_EQ(Utf8ToUtf16(BstrToUtf8(b)), c.text);
        SysFreeString(b);
    }
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    BSTR s = SysAllocString(u"abc");
    EXPECT_EQ(SysStringLen(s), 3u);
    SysFreeString(s);

    ComBstr u = ComBstr::FromUtf8("gr\xc3\xbc\xc3\x9f");
    // Six UTF-8 bytes become four units, because the last two letters take two bytes each.
    EXPECT_EQ(u.Length(), 4u);
    EXPECT_EQ(u.ToUtf8(), "gr\xc3\xbc\xc3\x9f");
    // A byte that cannot start a UTF-8 sequence becomes the replacement character instead of
    // failing.
    EXPECT_EQ(Utf8ToUtf16("\xff"), u"\ufffd");
}

TEST(ComVariant, CopyAndClearOwnership) {
    ComPtr<Thing> t = ComMake<Thing>();
    VARIANT a;
    VariantInit(&a);
    EXPECT_EQ(a.vt, VT_EMPTY);
    a.vt = VT_UNKNOWN;
    a.punkVal = static_cast<IFoo*>(t.Get());
    // VariantClear releases what the variant holds, so the variant needs a reference of its own.
    // The count goes 1, 2 here, then 3 after the copy.
    a.punkVal->AddRef();
    VARIANT b;
    VariantInit(&b);
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_EQ(t->RefCount(), 3u);
    EXPECT_EQ(VariantClear(&a), S_OK);
    EXPECT_EQ(a.vt, VT_EMPTY);
    EXPECT_EQ(t->RefCount(), 2u);

    // Copying over a value releases what it held.
    VARIANT s;
    VariantInit(&s);
    s.vt = VT_BSTR;
    s.bstrVal = SysAllocString(u"text");
    ASSERT_EQ(VariantCopy(&b, &s), S_OK);
    EXPECT_EQ(t->RefCount(), 1u);
    // The copy has its own string, so both variants are cleared without freeing one string twice.
    EXPECT_NE(b.bstrVal, s.bstrVal);
    EXPECT_EQ(std::u16string(b.bstrVal), u"text");
    VariantClear(&b);
    VariantClear(&s);
}

TEST(ComSafeArray, VectorOfUnknownsAndVariants) {
    ComPtr<Thing> t = ComMake<Thing>();
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UNKNOWN, 0, 3);
    ASSERT_NE(psa, nullptr);
    LONG lo = -1, hi = -1;
    EXPECT_EQ(SafeArrayGetLBound(psa, 1, &lo), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(psa, 1, &hi), S_OK);
    EXPECT_EQ(lo, 0);
    // The upper bound is inclusive: lower bound 0 and 3 elements give 2.
    EXPECT_EQ(hi, 2);
    LONG i = 1;
    IUnknown* unk = static_cast<IFoo*>(t.Get());
    ASSERT_EQ(SafeArrayPutElement(psa, &i, unk), S_OK);
    // The array takes its own reference on storing, and reading an element adds another that the
    // caller must release.
    EXPECT_EQ(t->RefCount(), 2u);
    IUnknown* got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(psa, &i, &got), S_OK);
    EXPECT_EQ(got, unk);
    EXPECT_EQ(t->RefCount(), 3u);
    got->Release();
    i = 0;
    ASSERT_EQ(SafeArrayGetElement(psa, &i, &got), S_OK);
    // A slot that was not filled reads back as null, with success.
    EXPECT_EQ(got, nullptr);
    // -1 and 3 are the nearest indices outside 0..2.
    for (LONG bad : {-1, 3}) EXPECT_EQ(SafeArrayPutElement(psa, &bad, unk), DISP_E_BADINDEX);

    // A variant holding the array owns it; copies are deep.
    VARIANT v, w;
    VariantInit(&v);
    VariantInit(&w);
    v.vt = VT_ARRAY | VT_UNKNOWN;
    // From here v owns the array, so clearing v frees it and psa must not be destroyed separately.
    v.parray = psa;
    ASSERT_EQ(VariantCopy(&w, &v), S_OK);
    EXPECT_NE(w.parray, v.parray);
    // t, the original array and the copied array each hold one reference; the two clears bring it
    // back to 1.
    EXPECT_EQ(t->RefCount(), 3u);
    VariantClear(&v);
    VariantClear(&w);
    EXPECT_EQ(t->RefCount(), 1u);

    // Variants and numbers, with a non-zero lower bound.
    SAFEARRAY* pv = SafeArrayCreateVector(VT_VARIANT, 1, 2);
    VARIANT d;
    VariantInit(&d);
    d.vt = VT_R8;
    d.dblVal = 2.5;
    // With lower bound 1 and two elements the valid indices are 1 and 2.
    LONG one = 1, two = 2;
    ASSERT_EQ(SafeArrayPutElement(pv, &one, &d), S_OK);
    VARIANT out;
    VariantInit(&out);
    ASSERT_EQ(SafeArrayGetElement(pv, &one, &out), S_OK);
    EXPECT_EQ(out.vt, VT_R8);
    EXPECT_EQ(out.dblVal, 2.5);
    ASSERT_EQ(SafeArrayGetElement(pv, &two, &out), S_OK);
    // The second element was not set, so reading it replaces the 2.5 left in out with an empty
    // variant.
    EXPECT_EQ(out.vt, VT_EMPTY);
    EXPECT_EQ(SafeArrayDestroy(pv), S_OK);
    EXPECT_EQ(SafeArrayCreateVector(VT_TYPEMASK, 0, 1), nullptr);
}

TEST(ComStream, MemoryStreamReadWriteSeek) {
    ComPtr<IStream> s = CreateMemoryStream();
    ULONG n = 0;
    ASSERT_EQ(s->Write("abcdef", 6, &n), S_OK);
    EXPECT_EQ(n, 6u);
    ULONGLONG pos = 99;
    ASSERT_EQ(s->Seek(2, STREAM_SEEK_SET, &pos), S_OK);
    EXPECT_EQ(pos, 2u);
    char buf[8] = {};
    EXPECT_EQ(s->Read(buf, 3, &n), S_OK);
    EXPECT_EQ(std::string(buf, n), "cde");
    // Short read at the end.
    EXPECT_EQ(s->Read(buf, 8, &n), S_FALSE);
    // The read before stopped at position 5, so only "f" was left. S_FALSE marks a read shorter
    // than asked, including one of zero bytes at the end.
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(s->Read(buf, 8, &n), S_FALSE);
    EXPECT_EQ(n, 0u);
    // Overwrite in the middle, then append past the end from SEEK_END.
    ASSERT_EQ(s->Seek(-4, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos, 2u);
    // Writes over "cd" at position 2, giving "abXYef". The count pointer may be null.
    ASSERT_EQ(s->Write("XY", 2, nullptr), S_OK);
    ASSERT_EQ(s->Seek(2, STREAM_SEEK_END, &pos), S_OK);
    // The position is 6 + 2 = 8, two bytes past the end. The write fills bytes 6 and 7 with zeros
    // and leaves size and position at 9.
    ASSERT_EQ(s->Write("Z", 1, nullptr), S_OK);
    std::vector<BYTE> want = {'a', 'b', 'X', 'Y', 'e', 'f', 0, 0, 'Z'};
    EXPECT_EQ(MemoryStreamContents(s), want);
    // Invalid seeks leave the position alone.
    EXPECT_EQ(s->Seek(-100, STREAM_SEEK_CUR, &pos), E_INVALIDARG);
    EXPECT_EQ(s->Seek(0, 7, &pos), STG_E_INVALIDFUNCTION);
    // Moving by 0 from the current position is how the position is read back.
    ASSERT_EQ(s->Seek(0, STREAM_SEEK_CUR, &pos), S_OK);
    EXPECT_EQ(pos, 9u);
    ASSERT_EQ(s->SetSize(3), S_OK);
    EXPECT_EQ(MemoryStreamContents(s).size(), 3u);
}

// Zero-byte reads into no buffer, anywhere in or past the data: nothing is
// copied and the position stays.
TEST(ComStream, MemoryStreamEmptyReadsTouchNothing) {
    ComPtr<IStream> s = CreateMemoryStream({'a', 'b', 'c'});
    const struct {
        LONGLONG at;
        // With three bytes of data, the four places are positions 0, 1, 3 and 8.
        DWORD origin;
    } places[] = {{0, STREAM_SEEK_SET}, {1, STREAM_SEEK_SET}, {0, STREAM_SEEK_END}, {5, STREAM_SEEK_END}};
    for (const auto& p : places) {
        ULONGLONG pos = 0, after = 0;
        ASSERT_EQ(s->Seek(p.at, p.origin, &pos), S_OK);
        // Starts non-zero, so the check shows that the read stored its count.
        ULONG n = 7;
        EXPECT_EQ(s->Read(nullptr, 0, &n), S_OK);
        EXPECT_EQ(n, 0u);
        ASSERT_EQ(s->Seek(0, STREAM_SEEK_CUR, &after), S_OK);
        EXPECT_EQ(after, pos);
    }
    // The position is still 8, past the data, yet a null buffer with a non-zero size is refused.
    EXPECT_EQ(s->Read(nullptr, 1, nullptr), E_POINTER);
    EXPECT_EQ(MemoryStreamContents(s), (std::vector<BYTE>{'a', 'b', 'c'}));
}

}  // namespace
