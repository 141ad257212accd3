// The faults a test puts into the next result body a recompute would post,
// and the state of the part a refused result must leave untouched: every
// family's table of forced failures runs its own feature over these rows.
#pragma once

#include <coreutil/errors.h>
#include <gmkernel/gm.h>
#include <gmkernel/ops_testkit.h>
#include <gtest/gtest.h>
#include <host/body_facts.h>
#include <host/host.h>
#include <tarnbrook/codes.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct ResultFaultCase {
    const char* name;
    int mode;            // GM_TEST_arm_result_fault
    const char* check;   // the check the report names
};

inline void PrintTo(const ResultFaultCase& c, std::ostream* os) { *os << c.name; }

// One row per check: a face turned over (not valid), the body moved beyond
// the model box, moved by twice its width (out of the feature's reach; only
// where the feature declares one), turned inside out (no positive volume).
inline const ResultFaultCase kResultFaultInvalid{"FaceTurnedOver", 1, "valid body"};
inline const ResultFaultCase kResultFaultBeyondModel{"BeyondTheModelBox", 2, "finite box inside the model box"};
inline const ResultFaultCase kResultFaultOutOfReach{"OutOfReach", 3, "inside the box the feature can reach"};
inline const ResultFaultCase kResultFaultInsideOut{"InsideOut", 4, "positive volume"};

// Every row, for INSTANTIATE_TEST_SUITE_P.
#define TB_ALL_RESULT_FAULTS                                                                       \
    ::testing::Values(kResultFaultInvalid, kResultFaultBeyondModel, kResultFaultOutOfReach, \
                      kResultFaultInsideOut)

inline std::string ResultFaultName(const ::testing::TestParamInfo<ResultFaultCase>& info) {
    return info.param.name;
}

// Arms the fault for the next checked result; disarms whatever is left when
// the test ends.
class ArmedResultFault {
public:
    explicit ArmedResultFault(int mode) { EXPECT_EQ(GM_TEST_arm_result_fault(mode, nullptr), GM_ERR_OK); }
    ~ArmedResultFault() { GM_TEST_arm_result_fault(0, nullptr); }
    ArmedResultFault(const ArmedResultFault&) = delete;
    ArmedResultFault& operator=(const ArmedResultFault&) = delete;
};

// What a refused result leaves as it was: the part's body, its volume, its
// faces and their tags.
struct PartState {
    int body = 0;
    double volume = 0.0;
    std::vector<int> faces;

    static PartState Of(int body) {
        PartState s;
        s.body = body;
        if (!body) return s;
        s.volume = tbhost::BodyVolume(body);
        int n = 0;
        int* faces = nullptr;
        GM_BODY_ask_faces(body, &n, &faces);
        s.faces.assign(faces, faces + n);
        GM_MEMORY_free(faces);
        std::sort(s.faces.begin(), s.faces.end());
        return s;
    }
};

inline void ExpectSamePart(const PartState& before, const PartState& after) {
    EXPECT_EQ(after.body, before.body);
    EXPECT_NEAR(after.volume, before.volume, 1e-9 * std::max(1.0, before.volume));
    EXPECT_EQ(after.faces, before.faces);
}

// Whether the log holds the result check's report naming the check (the
// figures of the body's box follow the name).
inline bool ReportsFailedCheck(const JLogCapture& log, const char* check) {
    const std::string wanted = std::string("the result body fails the check: ") + check;
    for (const JLogEntry& e : log.Entries())
        if (e.message.rfind(wanted, 0) == 0 &&
            (e.message.size() == wanted.size() || e.message.compare(wanted.size(), 2, " (") == 0))
            return true;
    return false;
}

// Runs the recompute with the row's fault armed: it fails with the feature
// error, the part is rolled back to what it was and the report names the
// check.
inline void ExpectResultRefused(const ResultFaultCase& c, int featureError, const std::function<int()>& partBody,
                                const std::function<tbhost::RecomputeResult()>& recompute) {
    const PartState before = PartState::Of(partBody());
    ASSERT_NE(before.body, 0);
    JLogCapture log;
    tbhost::RecomputeResult r;
    {
        ArmedResultFault fault(c.mode);
        r = recompute();
    }
    EXPECT_EQ(r.status, JM_E_RECOMPUTE_FAILED);
    EXPECT_EQ(r.featureError, featureError);
    EXPECT_TRUE(r.rolledBack);
    ExpectSamePart(before, PartState::Of(partBody()));
    EXPECT_TRUE(ReportsFailedCheck(log, c.check)) << c.check;
}
