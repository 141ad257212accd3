// The side faces the end treatments work on are selected by the element id
// their names carry: the face swept from element 3 is left out.
#include <gtest/gtest.h>

#include <entlist/taglist.h>
#include <featsvc/fs_extrude.h>
#include <gmkernel/gm.h>
#include <host/host.h>
#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <vector>

#include "extrude/ExtrudeInternal.h"

using namespace tbhost;

namespace {

struct Tool {
    std::vector<int> sides;  // in the order of the profile's elements
};

// A square tool swept from a profile whose elements have the given ids.
Tool SweptSquare(HostDocument* doc, const std::vector<int>& keys) {
    ComPtr<HostProfile> p = doc->AddProfile(MakePlaneRecord({0, 0, 0}, {0, 0, 1}, {1, 0, 0}));
    const tagGPosition c[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    for (int i = 0; i < 4; ++i) p->Line(c[i], c[(i + 1) % 4], keys[static_cast<size_t>(i)]);
    const int wire = p->Wire();
    EXPECT_NE(wire, 0);
    const tagGUnitVector up{0, 0, 1};
    int n = 0;
    int* sides = nullptr;
    EXPECT_EQ(FsExtrudeProfile(wire, &up, 1.0, doc->Domain(), 7, 0, nullptr, nullptr, &n, &sides, nullptr, nullptr,
                               0, 0),
              GM_ERR_OK);
    Tool t;
    t.sides.assign(sides, sides + n);
    GM_MEMORY_free(sides);
    return t;
}

std::vector<int> Selected(const std::vector<int>& faces) {
    TAG_LIST out;
    tbx::SelectTreatmentFaces(static_cast<int>(faces.size()), faces.data(), &out);
    return std::vector<int>(out.Data(), out.Data() + out.Count());
}

TEST(TreatmentFaces, TheFaceOfElementThreeIsLeftOut) {
    ComPtr<HostDocument> doc = HostDocument::Create();
    GM_PARTITION_set_current(doc->Partition());
    struct Case {
        const char* name;
        std::vector<int> keys;
        int leftOut;  // index of the side face left out, -1 for none
    };
    const Case cases[] = {
        {"elements 1 to 4", {1, 2, 3, 4}, 2},
        {"element 3 drawn first", {3, 5, 6, 7}, 0},
        {"no element 3", {4, 5, 6, 7}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tool t = SweptSquare(doc.Get(), c.keys);
        ASSERT_EQ(t.sides.size(), 4u);
        std::vector<int> expected = t.sides;
        if (c.leftOut >= 0) expected.erase(expected.begin() + c.leftOut);
        EXPECT_EQ(Selected(t.sides), expected);
    }
    // Unnamed faces (id -1) are kept.
    Tool t = SweptSquare(doc.Get(), {1, 2, 3, 4});
    for (int f : t.sides) NmRemoveNames(f, 1);
    EXPECT_EQ(Selected(t.sides), t.sides);
}

}  // namespace
