// The in-process COM server (one class: the moniker table), the library's
// load and unload work, and the process-wide settings read at load.
#include "frame/ComServer.h"

#include "frame/FrameReport.h"
#include "frame/MonikerTable.h"

#include <coreutil/classfactory.h>
#include <coreutil/errors.h>
#include <coreutil/library.h>
#include <coreutil/regdebug.h>
#include <coreutil/usertext.h>
#include <featsvc/featsvc.h>

#include <new>
#include <string>

using namespace tb::frame;

// ---------------------------------------------------------------------------
// Class factory.

template <>
HRESULT ClassFactory<JMonikerTable>::OnCreateInstance(IUnknown* outer, void** out) {
    static const char* const kFn = "ClassFactory<class JMonikerTable>::OnCreateInstance";
    if (!out) return TB_REPORT(E_INVALIDARG, nullptr, kFn);
    *out = nullptr;
    auto* table = new (std::nothrow) JMonikerTable(outer);
    if (!table) return TB_REPORT(E_OUTOFMEMORY, nullptr, kFn);
    IUnknown* own = table->GetOwnUnknown();
    own->AddRef();
    HRESULT hr = own->QueryInterface(IID_IUnknown, out);
    own->Release();
    if (FAILED(hr)) return TB_REPORT(hr, nullptr, kFn);
    return S_OK;
}

extern "C" HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    if (!out) return E_POINTER;
    *out = nullptr;
    if (clsid != CLSID_JMonikerTable) return E_FAIL;
    auto* factory = new (std::nothrow) ClassFactory<JMonikerTable>(&IncrementLockCount, &DecrementLockCount, 1, 0, 0);
    if (!factory) return E_OUTOFMEMORY;
    factory->AddRef();
    *out = static_cast<IClassFactory*>(factory);
    return S_OK;
}

extern "C" HRESULT DllCanUnloadNow() { return (ObjectCount() > 0 || LockCount() > 0) ? S_FALSE : S_OK; }

// ---------------------------------------------------------------------------
// Process-wide settings and load / unload.

namespace {

HINSTANCE g_resourceInstance = nullptr;
bool g_initialised = false;

// Read once, the first time anybody asks (static initialisation order of
// the sweep code does not matter then).
bool ReadSweepScaleAndTwist() {
    bool on = JCheckRegDebugEntryDWORD("SWEEP_WITH_SCALE_AND_TWIST", 0, 0, 0, 0) != 0;
    if (on) OutputDebugStringA("SWEEP_WITH_SCALE_AND_TWIST is set: sweeps apply scale and twist laws");
    return on;
}

}  // namespace

namespace tb::frame {

bool SweepWithScaleAndTwist() {
    static const bool on = ReadSweepScaleAndTwist();
    return on;
}

void LibraryInit() {
    if (g_initialised) return;
    g_initialised = true;
    g_resourceInstance = AttachLocaleResDLL(nullptr, "RSCDLL.drx", 3, 0, 1);
    (void)SweepWithScaleAndTwist();
}

void LibraryFini() {
    if (!g_initialised) return;
    g_initialised = false;
    if (g_resourceInstance) JFreeLibrary(g_resourceInstance);
    g_resourceInstance = nullptr;
}

}  // namespace tb::frame

// The flag byte the sweep code reads (the same value for both sweeps).
extern "C" {
unsigned char SWEEP_WITH_SCALE_AND_TWIST = 0;
}

namespace {
__attribute__((constructor)) void OnLibraryLoad() {
    tb::frame::LibraryInit();
    SWEEP_WITH_SCALE_AND_TWIST = tb::frame::SweepWithScaleAndTwist() ? 1 : 0;
}
__attribute__((destructor)) void OnLibraryUnload() { tb::frame::LibraryFini(); }
}  // namespace

extern "C" int JMGetResourceInstance(HINSTANCE* out) {
    if (!out || !g_resourceInstance) return 0;
    *out = g_resourceInstance;
    return 1;
}

// The part services' document query. The part-services library is linked
// directly, so the binding is fixed at load and never searched for.
extern "C" HRESULT DynImport_JMGetDocument(IUnknown* object, REFIID iid, void** out) {
    return JMGetDocument(object, iid, out);
}
