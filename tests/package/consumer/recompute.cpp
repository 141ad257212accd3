// Recomputes a protrusion of a 10 x 20 profile, 5 deep, with the installed
// library, and checks that every library of the package was loaded from the
// installed tree.
#include <host/body_facts.h>
#include <host/host.h>
#include <relengine/relengine.h>

#include <link.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

using namespace tbhost;

namespace {

// Everything up to and including the last slash is kept, so "/a/lib/libtarnbrook.so" gives
// "/a/lib/". The trailing slash matters, because countFromPackage compares this with a prefix that
// ends in one too.
const std::string kLibDir = [] {
    std::string f = TB_LIBRARY_FILE;
    return f.substr(0, f.rfind('/') + 1);
}();

// Callback for dl_iterate_phdr, which stops at the first non-zero return and hands that value
// back. Returning 1 for a library from another directory therefore ends the walk and makes main
// fail, while 0 moves on to the next object.
int countFromPackage(dl_phdr_info* info, size_t, void* data) {
    const char* name = info->dlpi_name;
    const char* base = std::strrchr(name, '/');
    static const char* const libs[] = {"libtarnbrook.so", "libhost.so", "librelengine.so", "libfeatsvc.so",
                                       "libgmkernel.so", "libcom.so"};
    for (const char* lib : libs)
        if (base && std::strcmp(base + 1, lib) == 0) {
            // The two pointers form a range that ends just after the last slash, so the file name
            // is left out.
            if (std::string(name, base + 1) != kLibDir) {
                std::printf("%s is not from %s\n", name, kLibDir.c_str());
                return 1;
            }
            ++*static_cast<int*>(data);
        }
    return 0;
}

}  // namespace

int main() {
    if (FAILED(ReLoadFeatureLibrary(TB_LIBRARY_FILE))) {
        std::printf("cannot load %s\n", TB_LIBRARY_FILE);
        return 1;
    }
    ComPtr<HostDocument> doc = HostDocument::Create();
    ComPtr<HostFeature> feature = doc->AddFeature("Protrusion", 3, 8);
    ComPtr<HostProfile> profile = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    profile->Rectangle(10, 20);
    auto args = std::make_unique<ArgTable>(21);
    args->Set(0, feature->GetUnknown(), IJFeature::iid)
        .Absent(1, IJBodyOwner::iid)
        .List(2, {{static_cast<IJProfileObject*>(profile.Get()), IJProfileObject::iid}})
        .Value(3, 13)   // finite extent
        .Value(4, 2)    // to the right of the profile
        .Value(5, 1)
        .Value(6, 5.0)  // the distance
        .Value(12, 44)
        .Value(13, 44)
        .List(15, {})
        .List(16, {})
        .List(17, {})
        .List(18, {});
    feature->SetRecompute("JMProtrusionFunction", std::move(args));
    RecomputeResult r = doc->Recompute(feature.Get());
    const int body = doc->Part()->Body();
    const double volume = BodyVolume(body);
    std::printf("recompute: status 0x%08x, feature error %d, faces %d, volume %.3f\n",
                static_cast<unsigned>(r.status), r.featureError, BodyFaceCount(body), volume);

    // Count while the feature library is still loaded; after the unload below it could be gone
    // from the list.
    int fromPackage = 0;
    if (dl_iterate_phdr(countFromPackage, &fromPackage) != 0) return 1;
    std::printf("%d libraries loaded from %s\n", fromPackage, kLibDir.c_str());
    // 10 x 20 x 5 gives the volume 1000, and a box has 6 faces. The other 6 is the number of names
    // in libs.
    const bool ok = SUCCEEDED(r.status) && r.featureError == 0 && BodyFaceCount(body) == 6 &&
                    std::fabs(volume - 1000.0) < 1e-6 && fromPackage == 6;
    // Drop the references by hand. Left to their destructors, they would be released at the end of
    // main, after the library has been unloaded.
    feature = nullptr;
    profile = nullptr;
    doc = nullptr;
    ReUnloadFeatureLibrary();
    return ok ? 0 : 1;
}
