// The steps a recompute function takes when it builds nothing itself and so
// runs without partition, change bracket or posting (relays, dummy compute
// functions, patterns whose drivers do the work): the count check with the
// function's own status, its inputs and their flags, the output record of
// input 0 and the interfaces held until it returns.
#pragma once

#include <com/com.h>
#include <tarnbrook/records.h>

#include <cstdint>

#include "frame/RecomputeFrame.h"

namespace tb::frame {

class InputsOnly {
public:
    InputsOnly(const char* function, int expected, int count, AssocArg* inputs, IUnknown* output)
        : function_(function), expected_(expected), count_(count), inputs_(inputs), output_(output) {}
    InputsOnly(const InputsOnly&) = delete;
    InputsOnly& operator=(const InputsOnly&) = delete;

    // Reports "Wrong number of inputs to <function>!" (naming the caller's
    // file and line) and returns mismatchStatus when the count differs;
    // S_OK when it agrees.
    HRESULT CheckCount(HRESULT mismatchStatus, const char* callerFile = __builtin_FILE(),
                       int callerLine = __builtin_LINE()) const;

    // Input i (null when absent or beyond the count) and list input i.
    JIDREF* Input(int index) const { return SingleInput(inputs_, count_, index); }
    JIDREF* List(int index, int* elements) const { return ListInput(inputs_, count_, index, elements); }
    // Input i is present and carries any of the flag bits.
    bool HasFlags(int index, std::uint32_t bits) const;
    // The first element of list input i that carries any of the bits (null:
    // none, or an empty or absent list). Only for inputs the function reads
    // as lists: a single reference's record cannot be told from a list's.
    JIDREF* FirstElementWith(int index, std::uint32_t bits) const;

    // Input i queried under its own IID and held until this ends (null and
    // E_POINTER when absent or not answering).
    HRESULT Query(int index, IUnknown** out);

    // Records input 0, its object under its IID, on the output interface.
    // E_FAIL without input 0; a null or foreign output fails as the output
    // interface query does.
    HRESULT RecordInput0() const;

    // The status the function returns: a failure is JM_E_RECOMPUTE_FAILED.
    static HRESULT Final(HRESULT hr) { return FAILED(hr) ? JM_E_RECOMPUTE_FAILED : hr; }

    IUnknown* Output() const { return output_; }

private:
    const char* function_;
    const int expected_;
    const int count_;
    AssocArg* const inputs_;
    IUnknown* const output_;
    HeldInterfaces held_;
};

}  // namespace tb::frame
