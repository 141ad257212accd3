// The ordered set of loft cross sections: its indexing and the read-only
// section bodies the kernel loft and the face maps (LoftFaceMaps) read. Below
// the set's other members, which build on the face maps.
#include "loft/LoftCrossSection.h"

#include <cassert>
#include <new>
#include <vector>

#include "frame/Platform.h"

long JMLoftCrossSections::GetCount() { return count; }

JMLoftCrossSection* JMLoftCrossSections::operator[](long index) {
    if (index == -1) index = count - 1;
    assert(index >= 0 && index < count);
    if (index < 0 || index >= count || !sections) return nullptr;
    return &sections[index];
}

int* JMLoftCrossSections::GetReadOnlyCrossSections() {
    if (readOnlyBodies) return readOnlyBodies;
    readOnlyBodies = new (std::nothrow) int[(size_t)count + 1]();
    if (!readOnlyBodies) return nullptr;
    for (long i = 0; i < count; ++i) {
        const int body = sections[i].GetWorkingBody();
        pf::RemoveNamesOfClass(body, GM_CLASS_face, 1);
        std::vector<int> faces;
        if (pf::BodyAskFaces(body, faces) == GM_ERR_OK)
            for (int f : faces) {
                int surface = 0;
                if (pf::FaceAskSurface(f, &surface) != GM_ERR_OK || !surface) pf::FaceDeleteFromSheet(f);
            }
        readOnlyBodies[i] = body;
    }
    return readOnlyBodies;
}
