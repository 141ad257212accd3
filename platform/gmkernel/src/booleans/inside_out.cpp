// The inside-out test of a boolean's solids, run here with the target's
// answers remembered (see inside_out.h).
#include "inside_out.h"

#include <BOPTools_AlgoTools.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cstdio>

#include "compare_switch.h"
#include "gmkernel/boolean_testkit.h"
#include "test_hooks.h"

namespace gmk::ops {

namespace {

// The targets whose answers are kept: the latest few, as the shapes known
// valid are. A feature's own steps run a few booleans of their own before
// the one on the part, so the part's answer outlives them.
constexpr size_t kAnswersKept = 8;

struct Answer {
    TopoDS_Shape solid;  // held: the answer is for this very shape
    bool insideOut = false;
};

std::vector<Answer>& answers() {
    static std::vector<Answer> kept;
    return kept;
}

// OCCT's own test, as its boolean runs it on each solid when told to check.
bool testedInsideOut(const TopoDS_Shape& solid) {
    ++insideOutCounts().tested;
    const bool insideOut = BOPTools_AlgoTools::IsInvertedSolid(TopoDS::Solid(solid)) == Standard_True;
    if (insideOut) ++insideOutCounts().insideOut;
    return insideOut;
}

bool rememberedInsideOut(const TopoDS_Shape& solid) {
    std::vector<Answer>& kept = answers();
    for (size_t i = 0; i < kept.size(); ++i) {
        if (!kept[i].solid.IsEqual(solid)) continue;
        const bool insideOut = kept[i].insideOut;
        // asked again: kept longest
        std::rotate(kept.begin() + long(i), kept.begin() + long(i) + 1, kept.end());
        ++insideOutCounts().remembered;
        if (insideOutMode() == 2 && testedInsideOut(solid) != insideOut) {
            ++insideOutCounts().differed;
            std::fprintf(stderr, "inside-out test: the remembered answer differs from the test made again\n");
        }
        return insideOut;
    }
    const bool insideOut = testedInsideOut(solid);
    if (kept.size() >= kAnswersKept) kept.erase(kept.begin());
    kept.push_back(Answer{solid, insideOut});
    return insideOut;
}

}  // namespace

int& insideOutMode() {
    static int mode = compareSwitch("TARNBROOK_INSIDE_OUT");
    return mode;
}

InsideOutCounts& insideOutCounts() {
    static InsideOutCounts counts;
    return counts;
}

bool noSolidInsideOut(const TopoDS_Shape& target, const std::vector<TopoDS_Shape>& tools) {
    if (insideOutMode() == 0) return false;
    try {
        for (TopExp_Explorer x(target, TopAbs_SOLID); x.More(); x.Next())
            if (rememberedInsideOut(x.Current())) return false;
        for (const TopoDS_Shape& tool : tools)
            for (TopExp_Explorer x(tool, TopAbs_SOLID); x.More(); x.Next())
                if (testedInsideOut(x.Current())) return false;
    } catch (const Standard_Failure&) {
        return false;  // the boolean runs its own test, as it would have
    }
    return true;
}

}  // namespace gmk::ops

int gmk::hooks::inside_out(int mode, int* previous, long* remembered, long* tested, long* inside_out,
                                  long* differed) {
    using namespace gmk::ops;
    if (previous) *previous = insideOutMode();
    if (mode == 0 || mode == 1 || mode == 2) insideOutMode() = mode;
    else if (mode != -1) return GM_ERR_bad_argument;
    if (remembered) *remembered = insideOutCounts().remembered;
    if (tested) *tested = insideOutCounts().tested;
    if (inside_out) *inside_out = insideOutCounts().insideOut;
    if (differed) *differed = insideOutCounts().differed;
    return GM_ERR_OK;
}
