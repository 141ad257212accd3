// The host's hole-data object: keeps every value it is given, records the
// operations called on it (by name, in order) for tests, and resolves its
// thread through the library's exported lookup by designation.
#pragma once

#include <host/host.h>
#include <tarnbrook/hole_records.h>
#include <tarnbrook/host_interfaces.h>

#include <cfloat>
#include <string>
#include <vector>

namespace tbhost {

// A relation computing an object: its compute function's name and its
// arguments (single references, held).
class HostRelation final : public ComObject<HostRelation, IJRelationArguments> {
public:
    // The vector is passed by const reference, so the relation keeps its own list and the caller's
    // one may go away afterwards. The pointers in it are held as references until the relation
    // lets them go.
    HostRelation(std::string function, const std::vector<IUnknown*>& arguments);
    ~HostRelation() override;
    // GetArguments and SetArguments take their length from the caller, so this count is how a
    // caller sizes the array for the present list.
    HRESULT GetCount(int* count) override;
    HRESULT GetArguments(int count, AssocArg* arguments) override;
    HRESULT SetArguments(int count, const AssocArg* arguments) override;
    HRESULT GetFunctionName(char** name) override;

private:
    std::string function_;
    // These are raw pointers, unlike the ComPtr vectors of the other classes here, so nothing
    // releases them by itself. Code that changes the list has to keep AddRef and Release in
    // balance.
    std::vector<IUnknown*> arguments_;
};

// A context with members: a profile's element groups and their elements.
class HostContext final : public ComObject<HostContext, IJFeatureContext> {
public:
    // Filled directly by whoever builds the context. ComPtr holds a reference to each member for
    // as long as it stays in the vector.
    std::vector<ComPtr<IUnknown>> members;
    // This and EnumProperties refuse the call without touching their arguments, so a caller has to
    // look at the result before using any output. Enumerate is the one query that this class
    // implements.
    HRESULT GetObjectKey(IUnknown*, ReObjectKey*) override { return E_NOTIMPL; }
    HRESULT EnumProperties(IEnumUnknown**) override { return E_NOTIMPL; }
    HRESULT Enumerate(IEnumUnknown** out) override;
};

// A hole circle of a profile.
class HostProfileCircle final : public ComObject<HostProfileCircle, IJProfileCircle> {
public:
    // Public, so a test can fill or read the five numbers without going through the interface.
    // Both interface methods pass the record as a whole; the array size in their parameters is not
    // checked by the compiler.
    double record[5] = {0, 0, 0, 0, 0};
    HRESULT GetCircleRecord(double out[5]) override;
    HRESULT SetCircleRecord(const double in[5]) override;
};

// One COM object answers for both the hole values and the relations that compute them. The
// one-line setters and getters go through the private set and get templates, which log the call
// and then move the value. Tests may also use the public members directly, and that leaves no
// trace in the call log.
class HostHoleData final : public ComObject<HostHoleData, IJHoleData, IJRelationStore> {
public:
    // The relations that compute the data (IJRelationStore).
    std::vector<ComPtr<IUnknown>> relations;
    HRESULT EnumerateRelations(IEnumUnknown** out) override;
    // Plain storage with no checks. Numbers are kept exactly as given, and nothing here brings one
    // field into line with another, such as the counterbore depth with the hole depth.
    struct Values {
        int holeType = 0, depthDimensionKind = 0, treatment = 0, holeOption = 0;
        double holeDiameter = 0, counterboreDiameter = 0, counterboreDepth = 0, countersinkAngle = 0;
        double countersinkDiameter = 0, secondDepth = 0, holeDepth = 0;
        // It has no initializer here, so what it holds before SetThreadData depends on the
        // definition of HoleThreadData.
        HoleThreadData thread;
        int taperMethod = 0;
        double taperValue = 0, bottomAngle = 0;
        // Starts at 1, unlike the other integers here, which start at 0.
        int unitSystem = 1;
        int bottomDepthReference = 0, taperReferenceEnd = 0, counterboreDepthReference = 0;
        // These two start at DBL_MAX, not 0, so an unset dimension can be told from one set to
        // zero. Code that calculates with them has to test for that first: doubling DBL_MAX
        // already gives infinity.
        double taperDimensionA = DBL_MAX, taperDimensionB = DBL_MAX;
    };
    // Tests can prepare or inspect the state here without adding entries to calls.
    Values values;
    // Grows by one name for each call through set or get, reads included, and repeated calls are
    // kept. A test that compares the whole list therefore depends on the exact order and number of
    // calls.
    std::vector<std::string> calls;

    // SetHoleType(2) appends its name to calls, stores 2 and returns S_OK. The setters built this
    // way accept any number, so a test can feed values a real host would not offer. The name is
    // typed by hand and has to match the method, since tests look for it.
    HRESULT SetHoleType(int v) override { return set("SetHoleType", values.holeType, v); }
    HRESULT SetDepthDimensionKind(int v) override { return set("SetDepthDimensionKind", values.depthDimensionKind, v); }
    HRESULT SetHoleTreatment(int v) override { return set("SetHoleTreatment", values.treatment, v); }
    HRESULT SetHoleOption(int v) override { return set("SetHoleOption", values.holeOption, v); }
    HRESULT SetHoleDiameter(double v) override { return set("SetHoleDiameter", values.holeDiameter, v); }
    HRESULT SetCounterboreDiameter(double v) override { return set("SetCounterboreDiameter", values.counterboreDiameter, v); }
    HRESULT SetCounterboreDepth(double v) override { return set("SetCounterboreDepth", values.counterboreDepth, v); }
    HRESULT SetCountersinkAngle(double v) override { return set("SetCountersinkAngle", values.countersinkAngle, v); }
    HRESULT SetCountersinkDiameter(double v) override { return set("SetCountersinkDiameter", values.countersinkDiameter, v); }
    HRESULT SetSecondDepth(double v) override { return set("SetSecondDepth", values.secondDepth, v); }
    HRESULT SetHoleDepth(double v) override { return set("SetHoleDepth", values.holeDepth, v); }
    // The value comes by pointer, so this setter cannot use the set template as the others do and
    // has its own body.
    HRESULT SetThreadData(const HoleThreadData* v) override;
    HRESULT SetTaperMethod(int v) override { return set("SetTaperMethod", values.taperMethod, v); }
    HRESULT SetTaperValue(double v) override { return set("SetTaperValue", values.taperValue, v); }
    HRESULT SetBottomAngle(double v) override { return set("SetBottomAngle", values.bottomAngle, v); }
    HRESULT SetUnitSystem(int v) override { return set("SetUnitSystem", values.unitSystem, v); }
    HRESULT SetBottomDepthReference(int v) override { return set("SetBottomDepthReference", values.bottomDepthReference, v); }
    HRESULT SetTaperReferenceEnd(int v) override { return set("SetTaperReferenceEnd", values.taperReferenceEnd, v); }
    HRESULT SetCounterboreDepthReference(int v) override {
        return set("SetCounterboreDepthReference", values.counterboreDepthReference, v);
    }
    HRESULT SetTaperDimensionA(double v) override { return set("SetTaperDimensionA", values.taperDimensionA, v); }
    HRESULT SetTaperDimensionB(double v) override { return set("SetTaperDimensionB", values.taperDimensionB, v); }
    // With holeType at 2, GetHoleType appends its name to calls, writes 2 to v and returns S_OK.
    // With a null v the name is still logged and the result is E_POINTER.
    HRESULT GetHoleType(int* v) override { return get("GetHoleType", values.holeType, v); }
    HRESULT GetDepthDimensionKind(int* v) override { return get("GetDepthDimensionKind", values.depthDimensionKind, v); }
    HRESULT GetHoleTreatment(int* v) override { return get("GetHoleTreatment", values.treatment, v); }
    HRESULT GetHoleOption(int* v) override { return get("GetHoleOption", values.holeOption, v); }
    HRESULT GetHoleDiameter(double* v) override { return get("GetHoleDiameter", values.holeDiameter, v); }
    HRESULT GetCounterboreDiameter(double* v) override { return get("GetCounterboreDiameter", values.counterboreDiameter, v); }
    HRESULT GetCounterboreDepth(double* v) override { return get("GetCounterboreDepth", values.counterboreDepth, v); }
    HRESULT GetCountersinkAngle(double* v) override { return get("GetCountersinkAngle", values.countersinkAngle, v); }
    HRESULT GetCountersinkDiameter(double* v) override { return get("GetCountersinkDiameter", values.countersinkDiameter, v); }
    HRESULT GetSecondDepth(double* v) override { return get("GetSecondDepth", values.secondDepth, v); }
    HRESULT GetHoleDepth(double* v) override { return get("GetHoleDepth", values.holeDepth, v); }
    HRESULT GetThreadData(HoleThreadData* v) override;
    HRESULT GetTaperMethod(int* v) override { return get("GetTaperMethod", values.taperMethod, v); }
    HRESULT GetTaperValue(double* v) override { return get("GetTaperValue", values.taperValue, v); }
    HRESULT GetBottomAngle(double* v) override { return get("GetBottomAngle", values.bottomAngle, v); }
    HRESULT GetUnitSystem(int* v) override { return get("GetUnitSystem", values.unitSystem, v); }
    HRESULT GetBottomDepthReference(int* v) override { return get("GetBottomDepthReference", values.bottomDepthReference, v); }
    HRESULT GetTaperReferenceEnd(int* v) override { return get("GetTaperReferenceEnd", values.taperReferenceEnd, v); }
    HRESULT GetCounterboreDepthReference(int* v) override {
        return get("GetCounterboreDepthReference", values.counterboreDepthReference, v);
    }
    HRESULT GetTaperDimensionB(double* v) override { return get("GetTaperDimensionB", values.taperDimensionB, v); }
    HRESULT GetTaperDimensionA(double* v) override { return get("GetTaperDimensionA", values.taperDimensionA, v); }
    HRESULT ResolveThreadData(int side, double pitchDiameter) override;

private:
    // T is deduced from both field and value, so the two must have the same type: passing a double
    // for an int field does not compile, and no silent conversion can slip in. The stored value is
    // overwritten even when it is equal, and the call is logged either way.
    template <class T>
    HRESULT set(const char* name, T& field, T value) {
        calls.emplace_back(name);
        field = value;
        return S_OK;
    }
    template <class T>
    HRESULT get(const char* name, const T& field, T* out) {
        // Logged before the null test, so a failed read also appears in the list.
        calls.emplace_back(name);
        if (!out) return E_POINTER;
        *out = field;
        return S_OK;
    }
};

// Registers the hole-data class (CLSID_JMHoleData) once per process; every
// document's creation calls it.
void RegisterHoleDataClass();

}  // namespace tbhost
