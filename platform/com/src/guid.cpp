/*
 * Formats identifiers as text and compares objects by the pointer they answer for IUnknown, since
 * one object can expose several interface pointers with different addresses.
 */
#include <com/guid.h>
#include <com/unknown.h>

#include <cstdio>

std::string GuidToString(const GUID& g) {
    // The text is 38 characters with braces, plus the terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), static_cast<unsigned>(g.Data2),
                  static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

bool ComSameObject(IUnknown* a, IUnknown* b) {
    if (!a || !b) return a == b;
    IUnknown* ua = nullptr;
    IUnknown* ub = nullptr;
    bool same = false;
    if (SUCCEEDED(a->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ua))) &&
        SUCCEEDED(b->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&ub))))
        same = ua == ub;
    // Both references are held until after the comparison, and either may be set even when the
    // other query failed.
    if (ua) ua->Release();
    if (ub) ub->Release();
    return same;
}

IUnknown* ComIdentity(IUnknown* object) {
    if (!object) return nullptr;
    IUnknown* id = nullptr;
    if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&id))) || !id) return object;
    // The returned pointer stays valid only while the caller keeps the object alive.
    id->Release();
    return id;
}
