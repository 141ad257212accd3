// Example host: loads libtarnbrook.so the way the relationship engine does
// and reports what it offers. Feature scenarios join here as they land.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int RunProtrusionScenario(const char* libraryPath);
int RunExtrudeScenario(const char* libraryPath);
int RunRevolveBooleanScenario(const char* libraryPath);
int RunSkinningScenario(const char* libraryPath);

int main(int argc, char** argv) {
    const char* path = argc > 1 ? argv[1] : TB_LIBRARY_FILE;
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    std::printf("loaded %s\n", path);
    dlclose(lib);
    int rc = RunProtrusionScenario(path);
    if (rc == 0) rc = RunExtrudeScenario(path);
    if (rc == 0) rc = RunRevolveBooleanScenario(path);
    if (rc == 0) rc = RunSkinningScenario(path);
    return rc;
}
