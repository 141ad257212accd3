/*
 * Checks the utility layer: error reports, settings, text and units, timers, containers, library
 * loading, diagnostic files and class factories. Two helpers carry most of it: EnvVar sets a
 * switch for the length of a scope, and JLogCapture collects what was reported meanwhile, so many
 * checks are about which entries appear and in what order. Environment, log, diagnostics directory
 * and class registry belong to the whole process, so the tests clean up what they change. In the
 * factory test the order of the calls matters, because the reference counts checked late depend on
 * the earlier steps.
 */
#include <coreutil/coreutil.h>
#include <coreutil/timer_components.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Holds an environment variable at a value, or unset when value is null, until the scope ends. The
// destructor unsets it and does not bring back an earlier value. Only the name pointer is kept, so
// the name must outlive the object; the callers pass literals.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvVar() { unsetenv(name_); }

private:
    const char* name_;
};

TEST(CoreErrors, EachReportIsOneCapturedEntry) {
    // Captures nest: a report made while both are alive lands in both, which the counts of outer
    // at the end rely on.
    JLogCapture outer;
    {
        JLogCapture cap;
        EXPECT_EQ(HRerrEx(E_INVALIDARG, "Wrong number of inputs to JMHoleFunction!", "Qxhole", 42,
                          "JMHoleFunction"),
                  E_INVALIDARG);
        EXPECT_EQ(GMerr(22, nullptr, "Qxdraft", 7, "QX_FACE_change"), 22);
        EXPECT_EQ(HRerr(E_FAIL, "plain", "f", 1), E_FAIL);
        {
            // The return value of HRassert follows the variable, false when unset and true for
            // "1", but an entry is logged either way.
            EnvVar off("TARNBROOK_DEBUG_BREAK", nullptr);
            EXPECT_FALSE(HRassert("count", "f", 2));
        }
        {
            EnvVar on("TARNBROOK_DEBUG_BREAK", "1");
            EXPECT_TRUE(HRassert("count", "f", 3));
        }
        HRDebugBreak();  // logs only; the test process survives
        OutputDebugStringA("Failed to get attribute from face");

        auto e = cap.Entries();
        // Three error reports, two asserts, one debug break and one debug string, in call order.
        // This fixes the indices used below.
        ASSERT_EQ(e.size(), 7u);
        EXPECT_EQ(e[0].kind, JLogKind::HResult);
        EXPECT_EQ(e[0].code, E_INVALIDARG);
        EXPECT_EQ(e[0].message, "Wrong number of inputs to JMHoleFunction!");
        EXPECT_EQ(e[0].file, "Qxhole");
        EXPECT_EQ(e[0].line, 42);
        EXPECT_EQ(e[0].function, "JMHoleFunction");
        EXPECT_EQ(e[1].kind, JLogKind::Kernel);
        EXPECT_EQ(e[1].code, 22);
        // A null message is stored as an empty text, and so is the function name that HRerr has no
        // parameter for.
        EXPECT_EQ(e[1].message, "");
        EXPECT_EQ(e[2].function, "");
        EXPECT_EQ(e[3].kind, JLogKind::Assert);
        EXPECT_EQ(e[5].kind, JLogKind::DebugBreak);
        EXPECT_EQ(e[6].kind, JLogKind::Debug);
        EXPECT_TRUE(cap.Contains("attribute from face"));
        cap.Clear();
        EXPECT_EQ(cap.Count(), 0u);
    }
    // Clearing the inner capture did not touch the entries of the outer one.
    EXPECT_EQ(outer.Count(), 7u);
    HRerrEx(E_FAIL, "after", "f", 1, "g");
    EXPECT_EQ(outer.Count(), 8u);
}

TEST(CoreRegistry, EntriesComeFromTheEnvironment) {
    struct Case { const char* value; DWORD want; };
    // Only a whole decimal or 0x number that fits 32 bits counts. 0x1F gives 31 and 4294967295
    // just fits, while 4294967296, "12abc", "-1", " 5" and a bare "0x" fall back to the default 7.
    const Case cases[] = {
        {nullptr, 7},     {"0", 0},           {"1", 1},        {"42", 42},
        {"0x1F", 31},     {"4294967295", 0xFFFFFFFFu},         {"4294967296", 7},
        {"", 7},          {"12abc", 7},       {"-1", 7},       {" 5", 7},
        {"0x", 7},        {"0x100000000", 7},
    };
    for (const auto& c : cases) {
        // The lookup puts TARNBROOK_ before the entry name. A new EnvVar per case keeps one value
        // from leaking into the next.
        EnvVar v("TARNBROOK_HELIX_VERSION_OVERRIDE", c.value);
        EXPECT_EQ(JCheckRegDebugEntryDWORD("HELIX_VERSION_OVERRIDE", 7), c.want) << (c.value ? c.value : "(unset)");
    }
    EnvVar v("TARNBROOK_SWEEP_WITH_SCALE_AND_TWIST", "3");
    EXPECT_EQ(JCheckRegDebugEntryDWORD("SWEEP_WITH_SCALE_AND_TWIST", 0, 0, 0, 0), 3u);
    // Names outside the documented alphabet never reach the environment.
    EXPECT_EQ(JCheckRegDebugEntryDWORD("sweep_with_scale_and_twist", 9), 9u);
    EXPECT_EQ(JCheckRegDebugEntryDWORD("A=B", 9), 9u);
    // A null name gives the default as well.
    EXPECT_EQ(JCheckRegDebugEntryDWORD(nullptr, 9), 9u);
}

TEST(CoreText, AssignConcatenateCompareTrim) {
    GUserText a("abc");
    GUserText b = a;
    // Appending to the copy must leave a unchanged, whether or not the two share storage.
    b += "def";
    EXPECT_STREQ(b.c_str(), "abcdef");
    EXPECT_STREQ(a.c_str(), "abc");
    GUserText c = a + GUserText("x");
    EXPECT_EQ(c, GUserText("abcx"));
    EXPECT_TRUE(a < c);
    EXPECT_EQ(GUserText("ABC").CompareNoCase(a), 0);
    GUserText n(nullptr);
    EXPECT_TRUE(n.IsEmpty());
    GUserText t("  \t 12 mm ");
    t.TrimLeadingWhiteSpace();
    // Only the leading blanks and tabs go; the blank at the end stays.
    EXPECT_STREQ(t.c_str(), "12 mm ");

    BSTR s = JSysAllocStringA("st\xc3\xbc");
    // The input is read as UTF-8: four bytes give three units.
    EXPECT_EQ(SysStringLen(s), 3u);
    EXPECT_EQ(s[2], u'\u00fc');
    SysFreeString(s);
    EXPECT_EQ(JSysAllocStringA(nullptr), nullptr);
}

TEST(CoreText, NumbersAndUnits) {
    // kind -1 passes no format at all, 0 asks for decimals and 1 for a fraction with denom as the
    // finest step.
    struct Case { double v; int kind; int decimals; int denom; const char* want; };
    // 1.005 gives "1.00" because the nearest double lies just below it, and the exact tie 12.5
    // goes to the even 12. A result that rounds to zero loses its minus sign. Fractions are
    // reduced, 8/16 to 1/2, and 0.01 is nearer to 0 than to 1/16.
    const Case cases[] = {
        {3, -1, 0, 0, "3"},          {2.5, -1, 0, 0, "2.5"},        {-0.0, -1, 0, 0, "0"},
        {1.005, 0, 2, 0, "1.00"},    {-0.001, 0, 2, 0, "0.00"},     {12.5, 0, 0, 0, "12"},
        {1.375, 1, 0, 8, "1 3/8"},   {0.5, 1, 0, 16, "1/2"},        {-2.25, 1, 0, 4, "-2 1/4"},
        {2.0, 1, 0, 16, "2"},        {0.01, 1, 0, 16, "0"},
    };
    for (const auto& c : cases) {
        tagUomFormat f{static_cast<std::uint8_t>(c.kind == 1), static_cast<std::uint8_t>(c.decimals),
                       static_cast<std::uint16_t>(c.denom), 0, 0, 0};
        GUserText t;
        t.FormatNumber(c.v, c.kind < 0 ? nullptr : &f);
        EXPECT_STREQ(t.c_str(), c.want) << c.v;
    }

    int inch = 64, mm = 61, bad = 60;
    double dbu = 0;
    ASSERT_EQ(ConvertUnitToDbu(1, 2.0, &dbu, &inch), S_OK);
    // An inch is 0.0254 in database units, so 2 inches give 0.0508; 5 mm give 0.005 below.
    EXPECT_DOUBLE_EQ(dbu, 0.0508);
    double back = 0;
    ASSERT_EQ(ConvertDbuToUnit(1, dbu, &back, &inch), S_OK);
    EXPECT_DOUBLE_EQ(back, 2.0);
    ASSERT_EQ(ConvertUnitToDbu(1, 5.0, &dbu, &mm), S_OK);
    EXPECT_DOUBLE_EQ(dbu, 0.005);
    // A marker value: both failing calls, one with an unknown unit and one with another first
    // argument, must leave it in place.
    dbu = -1;
    EXPECT_EQ(ConvertUnitToDbu(1, 5.0, &dbu, &bad), E_INVALIDARG);
    EXPECT_EQ(ConvertUnitToDbu(2, 5.0, &dbu, &mm), E_INVALIDARG);
    EXPECT_EQ(dbu, -1);

    tagUomFormat two{0, 2, 0, 18, 0, 0};
    GUserText out;
    ASSERT_EQ(FormatUnit(1, 0.0125, 61, &two, &out), S_OK);
    // 0.0125 is 12.5 mm, and the format asks for two decimals. Unit 0 is refused below.
    EXPECT_STREQ(out.c_str(), "12.50 mm");
    EXPECT_EQ(FormatUnit(1, 0.0125, 0, &two, &out), E_INVALIDARG);
}

TEST(CoreText, StringResourcesThroughTheLocaleLibrary) {
    HINSTANCE h = AttachLocaleResDLL(nullptr, "RSCDLL.drx", 3, 0, 1);
    ASSERT_NE(h, nullptr);
    // A name that leads to another directory is refused.
    EXPECT_EQ(AttachLocaleResDLL(nullptr, "../other.drx", 3, 0, 1), nullptr);
    GUserText t("keep");
    // An id the table does not hold leaves the text alone.
    EXPECT_EQ(t.LoadStringResource(999999, h), 0);
    EXPECT_STREQ(t.c_str(), "keep");
    EXPECT_EQ(JFreeLibrary(h), TRUE);
}

TEST(CoreStopWatch, AccumulatesAndLogsOnlyWhenSwitchedOn) {
    CATPStopWatch w;
    // A stop with no start before it must add nothing, or the total would begin with a meaningless
    // interval.
    w.StopTiming();  // without a start: nothing
    EXPECT_EQ(w.ElapsedTicks(), 0);
    w.StartTiming();
    w.StopTiming();
    LONGLONG first = w.ElapsedTicks();
    // The comparisons allow equality, because a very short interval may measure zero ticks.
    EXPECT_GE(first, 0);
    w.StartTiming();
    w.StopTiming();
    EXPECT_GE(w.ElapsedTicks(), first);
    // Both divisions are integer divisions, so milliseconds are rounded down.
    EXPECT_EQ(w.ElapsedMilliseconds(), w.ElapsedTicks() / (CATPStopWatch::m_Frequency / 1000));
    w.ResetTimer();
    EXPECT_EQ(w.ElapsedTicks(), 0);

    JLogCapture cap;
    JMBooleanFeatureStopWatch b;
    JMLocalFeatureStopWatch l;
    b.StartToolTiming();
    b.StopToolTiming();
    b.StartBooleanTiming();
    b.StopBooleanTiming();
    l.StartLocalTiming();
    l.StopLocalTiming();
    {
        EnvVar off("TARNBROOK_FEATURE_TIMING", nullptr);
        b.LogTimes();
        l.LogTimes();
        EXPECT_EQ(cap.Count(), 0u);
    }
    EnvVar on("TARNBROOK_FEATURE_TIMING", "1");
    b.LogTimes();
    static_cast<JMSingleFeatureStopWatch&>(l).LogTimes();
    auto e = cap.Entries();
    // One entry per LogTimes call: the tool and boolean times of b share the first, and l gives
    // the second.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].kind, JLogKind::Timing);
    EXPECT_NE(e[0].message.find("boolean"), std::string::npos);
}

TEST(CoreStopWatch, NamedSectionsNestAndLogOnlyWhenSwitchedOn) {
    JLogCapture cap;
    {
        EnvVar off("TARNBROOK_FEATURE_TIMING", nullptr);
        TimerComponentScope outer("Outer", "Fn");
        // Stopping a section that was not started is allowed and logs nothing, here and with
        // timing switched on.
        TimerComponentStop("Never", "Started");
    }
    EXPECT_EQ(cap.Count(), 0u);
    EnvVar on("TARNBROOK_FEATURE_TIMING", "1");
    {
        TimerComponentScope outer("Outer", "Fn");
        {
            TimerComponentScope inner("Inner", "Fn");
        }
        TimerComponentStop("Never", "Started");  // nothing
    }
    const auto e = cap.Entries();
    // The entry is written when a section stops, so the nested one comes first and the outer one
    // when its block ends.
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].kind, JLogKind::Timing);
    EXPECT_EQ(e[0].message.rfind("Inner Fn: ", 0), 0u);  // the inner section stops first
    EXPECT_EQ(e[1].message.rfind("Outer Fn: ", 0), 0u);
}

TEST(CoreCollections, PlexChainAndPointerArray) {
    JPlex* head = nullptr;
    JPlex* a = JPlex::Create(head, 10, sizeof(int) * 3);
    ASSERT_NE(a, nullptr);
    JPlex* b = JPlex::Create(head, 10, sizeof(int) * 3);
    // Create puts the new block at the front and updates head, so the chain runs b, then a.
    EXPECT_EQ(head, b);
    EXPECT_EQ(b->next, a);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b->data()) % alignof(std::max_align_t), 0u);
    // Ten elements of three ints make 30 ints, so 29 is the last index.
    static_cast<int*>(b->data())[29] = 5;  // the whole payload is usable
    EXPECT_EQ(JPlex::Create(head, 0, 4), nullptr);
    // SIZE_MAX / 2 elements of 4 bytes overflow the size computation. This must fail, like the
    // zero count above, and leave head alone.
    EXPECT_EQ(JPlex::Create(head, SIZE_MAX / 2, 4), nullptr);
    EXPECT_EQ(head, b);
    head->FreeDataChain();

    JPtrArray arr;
    int x = 0, y = 0;
    EXPECT_EQ(arr.Add(&x), 0);
    EXPECT_EQ(arr.Add(&y), 1);
    EXPECT_EQ(arr.GetAt(1), &y);
    // Index 2 is one past the end; reading outside the range gives null.
    EXPECT_EQ(arr.GetAt(2), nullptr);
    EXPECT_EQ(arr.GetAt(-1), nullptr);
    EXPECT_TRUE(arr.RemoveAt(0));
    // Removal closes the gap, so y moves from index 1 to 0.
    EXPECT_EQ(arr.GetAt(0), &y);
    // Only one element is left, and SetAt does not grow the array.
    EXPECT_FALSE(arr.SetAt(1, &x));
}

TEST(CoreLibrary, LoadsOnlyByAbsolutePath) {
    JLogCapture cap;
    EXPECT_EQ(JLoadLibrary("libm.so.6"), nullptr);
    EXPECT_EQ(JLoadLibrary("./libcoreutil.so"), nullptr);
    EXPECT_EQ(JLoadLibrary(nullptr), nullptr);
    // Each of the three refusals, the null one included, logs one entry.
    EXPECT_EQ(cap.Count(), 3u);

    // The component library, found by one of its functions.
    Dl_info info{};
    // Asks the loader which file holds SysFreeString. This yields an absolute path and a symbol
    // name known to exist, whatever the build directory is.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&SysFreeString), &info), 0);
    ASSERT_EQ(info.dli_fname[0], '/');
    HMODULE h = JLoadLibrary(info.dli_fname);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(JGetProcAddress(h, info.dli_sname), reinterpret_cast<void*>(&SysFreeString));
    EXPECT_EQ(JGetProcAddress(h, "NoSuchSymbol"), nullptr);
    EXPECT_EQ(JFreeLibrary(h), TRUE);
    // Already loaded by file name; never loads a new one.
    HMODULE loaded = JGetModuleHandle("libcoreutil.so");
    EXPECT_NE(loaded, nullptr);
    // The handle from JGetModuleHandle is given back like one from JLoadLibrary.
    JFreeLibrary(loaded);
    EXPECT_EQ(JGetModuleHandle("libnot-a-library.so"), nullptr);
}

TEST(CoreDiagnostics, PrivateDirectoryAndSafeCreation) {
    const std::string& dir = JDiagnosticsDirectory();
    ASSERT_FALSE(dir.empty());
    // The addresses are compared, so it must be the same string object and not just an equal path.
    EXPECT_EQ(&dir, &JDiagnosticsDirectory());  // once per process
    struct stat st;
    // lstat does not follow links, so a symbolic link in place of the directory would fail the
    // next check.
    ASSERT_EQ(lstat(dir.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::FILE* f = JCreateDiagnosticFile("report.txt");
    ASSERT_NE(f, nullptr);
    std::fputs("hello", f);
    std::fclose(f);
    // An existing file is never reopened or truncated.
    EXPECT_EQ(JCreateDiagnosticFile("report.txt"), nullptr);
    std::ifstream in(dir + "/report.txt");
    std::string content;
    std::getline(in, content);
    // The refused second creation left the first content intact.
    EXPECT_EQ(content, "hello");

    // A planted symbolic link is not followed, by creation or by appending.
    std::string target = dir + "/target";
    std::string link = dir + "/link.txt";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(JCreateDiagnosticFd("link.txt"), -1);
    EXPECT_EQ(JOpenDiagnosticFileAppend("link.txt"), nullptr);
    // The link points at a file that does not exist, so following it for writing would have
    // created target.
    EXPECT_FALSE(std::filesystem::exists(target));

    // A name must be a plain file name: empty, dot names and anything with a slash are refused.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc/passwd"})
        EXPECT_EQ(JCreateDiagnosticFd(bad), -1) << bad;
    EXPECT_EQ(JCreateDiagnosticFd(nullptr), -1);

    std::FILE* log = JOpenDiagnosticFileAppend("times.log");
    ASSERT_NE(log, nullptr);
    std::fputs("a", log);
    std::fclose(log);
    // The first open created the file and this one continues it, hence "ab".
    log = JOpenDiagnosticFileAppend("times.log");
    std::fputs("b", log);
    std::fclose(log);
    std::ifstream lin(dir + "/times.log");
    std::getline(lin, content);
    EXPECT_EQ(content, "ab");

    char buf[512];
    DWORD n = GetTempPathA(sizeof buf, buf);
    EXPECT_EQ(std::string(buf, n), dir + "/");
    // A buffer that is too small returns the size needed with the terminator, while success
    // returns the length without it.
    EXPECT_EQ(GetTempPathA(2, buf), n + 1);

    for (const char* f : {"report.txt", "link.txt", "times.log"}) std::filesystem::remove(dir + "/" + f);
}

struct IWidget : IUnknown {
    static constexpr IID iid = MakeGuid("12345678-1234-1234-1234-123456789abc");
};
class Widget final : public ComObject<Widget, IWidget> {};

// Balance of the two callbacks below, which the factory calls from LockServer.
int g_locks = 0;
void LockUp() { ++g_locks; }
void LockDown() { --g_locks; }

}  // namespace

// An explicit specialization has to stand in a namespace enclosing its template, so the unnamed
// namespace is closed before it and opened again after.
template <>
HRESULT ClassFactory<Widget>::OnCreateInstance(IUnknown*, void** out) {
    if (!out) return E_INVALIDARG;
    auto* w = new Widget;
    // A new object starts without a reference. This one is the creation reference, which
    // CreateInstance drops after querying for the requested interface, so the caller ends with
    // exactly one.
    w->AddRef();
    *out = w->GetUnknown();
    return S_OK;
}

namespace {

TEST(CoreClassFactory, CreatesLocksAndAnswersItsInterfaces) {
    auto* f = new ClassFactory<Widget>(LockUp, LockDown, 0, 0, 0);
    // The test's own reference, given back by the Release near the end. Without it the first
    // Release below would destroy the factory.
    f->AddRef();
    IUnknown* unk = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk)), S_OK);
    unk->Release();
    // Pointing the variable at itself gives a non-null start, so the null check shows that the
    // failed call cleared it.
    void* none = &none;
    EXPECT_EQ(f->QueryInterface(IID_IStream, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);

    IWidget* w = nullptr;
    ASSERT_EQ(f->CreateInstance(nullptr, IWidget::iid, reinterpret_cast<void**>(&w)), S_OK);
    EXPECT_EQ(static_cast<Widget*>(w)->RefCount(), 1u);  // the creation reference was dropped
    w->Release();
    void* p = &p;
    EXPECT_EQ(f->CreateInstance(nullptr, IID_IStream, &p), E_NOINTERFACE);  // object made and freed
    EXPECT_EQ(p, nullptr);
    // unk was released but still points at the living factory. It serves only as a non-null outer
    // object, which is refused.
    EXPECT_EQ(f->CreateInstance(unk, IWidget::iid, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(f->CreateInstance(nullptr, IWidget::iid, nullptr), E_POINTER);

    f->LockServer(TRUE);
    f->LockServer(TRUE);
    f->LockServer(FALSE);
    // Two locks and one unlock leave 1.
    EXPECT_EQ(g_locks, 1);
    f->LockServer(FALSE);

    // Through the class registry.
    constexpr CLSID kWidgetClass = MakeGuid("0badc0de-0000-4000-8000-000000000001");
    void* obj = &obj;
    EXPECT_EQ(JCoCreateInstance(kWidgetClass, nullptr, 1, IWidget::iid, &obj), REGDB_E_CLASSNOTREG);
    // A failed lookup nulls the result as well.
    EXPECT_EQ(obj, nullptr);
    ASSERT_EQ(JCoRegisterClassObject(kWidgetClass, f), S_OK);
    // A second registration of the same class is refused, not replaced.
    EXPECT_EQ(JCoRegisterClassObject(kWidgetClass, f), E_FAIL);
    ASSERT_EQ(JCoCreateInstance(kWidgetClass, nullptr, 1, IWidget::iid, &obj), S_OK);
    static_cast<IWidget*>(obj)->Release();
    EXPECT_EQ(f->Release(), 1u);  // the registry still holds it
    EXPECT_EQ(JCoRevokeClassObject(kWidgetClass), S_OK);  // last reference: the factory goes
    // Nothing is left to revoke, which is reported with a success code.
    EXPECT_EQ(JCoRevokeClassObject(kWidgetClass), S_FALSE);
}

}  // namespace
