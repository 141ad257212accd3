// Links libtarnbrook.so directly and finds one of its recompute functions.
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/records.h>

#include <cstdio>

extern "C" HRESULT JMProtrusionFunction(int count, AssocArg* args, IUnknown* context, IJAssocOutput* output,
                                        IUnknown** propertyCopy, void* passThrough);

int main() {
    void* f = reinterpret_cast<void*>(&JMProtrusionFunction);
    std::printf("JMProtrusionFunction at %p\n", f);
    return f ? 0 : 1;
}
