// The inputs a body pattern's parents map to, read from the relation that
// computes the pattern.
#include <host/hole_data.h>
#include <host/host_pattern.h>
#include <gtest/gtest.h>

#include <vector>

#include "pattern/CopyPatternQueries.h"

using namespace tbhost;

namespace {

// Each case gives the pattern one relation through ComputedBy and then asks
// JMBodyPatternMapParentsToInputs for its inputs. Argument 1 answers as the first output and
// argument 2 as the second; argument 0 is null throughout and does not stop the answer.
struct BodyPatternMapTest : ::testing::Test {
    ComPtr<HostCopyPatternNode> pattern = ComMake<HostCopyPatternNode>("BodyPattern");
    ComPtr<HostCopyPatternNode> body = ComMake<HostCopyPatternNode>("Body");
    ComPtr<HostCopyPatternNode> layout = ComMake<HostCopyPatternNode>("Layout");
    IUnknown* MapUnknown(const ComPtr<HostCopyPatternNode>& f) const { return static_cast<IJFeature*>(f.Get()); }
    void ComputedBy(const std::vector<IUnknown*>& arguments) {
        auto relation = ComMake<HostRelation>("JMBodyPatternFunction", arguments);
        // Replaces whatever relation was there, so the pattern has exactly one. The local pointer
        // ends with this function, and the entry in relations keeps the object alive.
        pattern->relations.assign(1, ComPtr<IUnknown>(static_cast<IJRelationArguments*>(relation.Get())));
    }
};

TEST_F(BodyPatternMapTest, ArgumentsOneAndTwoComeBack) {
    ComputedBy({nullptr, MapUnknown(body), MapUnknown(layout)});
    IUnknown* first = nullptr;
    IUnknown* second = nullptr;
    ASSERT_EQ(JMBodyPatternMapParentsToInputs(MapUnknown(pattern), &first, &second), S_OK);
    // Compared by COM identity, because pointers to different interfaces of one object need not be
    // equal.
    EXPECT_EQ(ComIdentity(first), ComIdentity(MapUnknown(body)));
    EXPECT_EQ(ComIdentity(second), ComIdentity(MapUnknown(layout)));
    // Read while the returned reference is still held, so releasing it must lower the count by
    // exactly one.
    const ULONG held = body->RefCount();
    first->Release();
    second->Release();
    EXPECT_EQ(body->RefCount(), held - 1);  // one reference handed out, none leaked

    // the second input only when asked
    ASSERT_EQ(JMBodyPatternMapParentsToInputs(MapUnknown(pattern), &first, nullptr), S_OK);
    EXPECT_EQ(ComIdentity(first), ComIdentity(MapUnknown(body)));
    first->Release();
}

TEST_F(BodyPatternMapTest, RelationsThatCannotAnswerFail) {
    struct Row {
        const char* what;
        std::vector<IUnknown*> arguments;
        bool related;
    };
    const std::vector<Row> rows = {
        {"second input absent", {nullptr, nullptr, nullptr}, true},
        {"only two arguments", {nullptr, nullptr}, true},
        {"no relation computes the pattern", {}, false},
    };
    for (const Row& row : rows) {
        pattern->relations.clear();
        if (row.related) {
            std::vector<IUnknown*> arguments = row.arguments;
            // The body fills argument 1 in both related rows, so the failure comes from argument 2
            // being null or beyond the end.
            if (arguments.size() > 1) arguments[1] = MapUnknown(body);
            ComputedBy(arguments);
        }
        // Counted after ComputedBy, so a reference held by the relation is already included and
        // only one left over by the failed call would show.
        const ULONG held = body->RefCount();
        IUnknown* first = nullptr;
        IUnknown* second = nullptr;
        EXPECT_EQ(JMBodyPatternMapParentsToInputs(MapUnknown(pattern), &first, &second), E_FAIL) << row.what;
        EXPECT_EQ(first, nullptr) << row.what;
        EXPECT_EQ(second, nullptr) << row.what;
        EXPECT_EQ(body->RefCount(), held) << row.what;
    }
    IUnknown* first = nullptr;
    // A null pattern or a null first output is an argument error, unlike the E_FAIL of a relation
    // that cannot answer.
    EXPECT_EQ(JMBodyPatternMapParentsToInputs(nullptr, &first, nullptr), E_INVALIDARG);
    EXPECT_EQ(JMBodyPatternMapParentsToInputs(MapUnknown(pattern), nullptr, nullptr), E_INVALIDARG);
}

}  // namespace
