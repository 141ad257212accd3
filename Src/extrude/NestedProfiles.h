// Profile loops of one feature resolved into regions with their holes.
#pragma once

#include <vector>

#include "extrude/ExCompat.h"

// One profile of a feature and what nesting made of it.
struct NestedProfileRecord {
    IUnknown* profile = nullptr;     // a reference is held
    int regionBody = 0;              // wire, then planar sheet region; 0 once merged or consumed
    std::vector<int> inside;         // records whose regions lie inside this one
    std::vector<int> containing;     // records whose regions contain this one
    void* region2d = nullptr;        // planar description; never set by the live route
    int parent = -1;                 // record this one was merged into
    std::vector<int> children;       // records merged into this one

    NestedProfileRecord() = default;
    ~NestedProfileRecord();
    NestedProfileRecord(const NestedProfileRecord&) = delete;
    NestedProfileRecord& operator=(const NestedProfileRecord&) = delete;
};

// The kernel steps of nesting, replaceable so the bookkeeping can be checked
// on its own.
class NestingOps {
public:
    virtual ~NestingOps() = default;
    // Turns a closed planar profile into its planar sheet region; the body
    // may be replaced.
    virtual void FitSheet(IUnknown* profile, int& body) = 0;
    virtual bool KeptOut(IUnknown* profile) = 0;
    virtual bool IsSheet(int body) = 0;
    // 1: b inside a; 2: a inside b; -1 neither. Returns a kernel error.
    virtual int Nestedness(int a, int b, int* out) = 0;
    // False when the two regions surely neither touch nor lie one in the
    // other, so Nestedness would answer -1 (a quick screen before it).
    virtual bool MayMeet(int, int) { return true; }
    // Imprints region j on region i and links the imprinted entities.
    virtual HRESULT Merge(int bodyI, int bodyJ) = 0;
    // Leaves the outer face of a merged region with its new holes.
    virtual HRESULT KeepOuterFace(int bodyI) = 0;
    virtual void DeleteBody(int body) = 0;
};

HRESULT ResolveNestedProfilesWith(unsigned count, NestedProfileRecord* records, bool merge, NestingOps& ops);

extern "C" {
HRESULT ResolveNestedProfiles(unsigned count, NestedProfileRecord* records, bool merge);
int FindNestednessFlagByImprint(int a, int b, int* nestedness);
int JMIsFinPartOfAHole(int fin);
}
