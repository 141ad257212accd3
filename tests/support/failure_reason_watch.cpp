// Every test program fails the test during which a recompute failed without
// a feature error: the frame reports that as an assertion (its text begins
// with kFailureWithoutReason) before it posts the family's invalid-input code.
// The program links this file whole (tb_test asks for the symbol below), so
// the watch is listening before the first test starts.
#include "failure_reason_watch.h"

#include <coreutil/errors.h>
#include <gtest/gtest.h>
#include <tarnbrook/codes.h>

#include <memory>
#include <string>

namespace {

int g_expected = 0;

class FailureReasonWatch : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        g_expected = 0;
        capture_ = std::make_unique<JLogCapture>();
    }
    // Listeners end in reverse order: this runs before the result is printed,
    // while the test is still the one failures are recorded for.
    void OnTestEnd(const ::testing::TestInfo&) override {
        if (!capture_) return;
        const std::string prefix = kFailureWithoutReason;
        int seen = 0;
        for (const JLogEntry& e : capture_->Entries())
            if (e.kind == JLogKind::Assert && e.message.compare(0, prefix.size(), prefix) == 0 && ++seen > g_expected)
                ADD_FAILURE() << e.message << " (" << e.file << ":" << e.line
                              << "): every refusal posts a feature error";
        capture_.reset();
    }

private:
    std::unique_ptr<JLogCapture> capture_;
};

const bool kWatching = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FailureReasonWatch);
    return true;
}();

}  // namespace

void ExpectFailuresWithoutReason(int count) { g_expected = count; }

// The symbol tb_test asks the link for, which pulls this file in.
extern "C" bool tb_failure_reason_watch() { return kWatching; }
