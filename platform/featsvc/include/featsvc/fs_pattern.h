// Part services for patterns: the layout object of a pattern, one
// occurrence matrix of the host's array, the member parts of a pattern's
// parent features, the preparation of member arrays, the end of a pattern's
// update, the occurrence test of a compute context and the relation that
// computes an object.
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>

struct IEnumUnknown;

extern "C" {

// The layout object of a pattern feature (answering IJPatternParameters or
// IJPatternTransforms; a reference added) and the host's kind value.
HRESULT FsGetPatternParameters(IUnknown* patternFeature, IUnknown** parameters, int* kind);
// The 16 values of one element of a pattern's occurrence matrices (an
// array of 16 finite doubles); E_INVALIDARG for anything else.
HRESULT FsGetPatternInfo(const VARIANT* element, double values[16]);

// The member parts of a feature: the members of a group (a feature whose
// context enumerates members), else the feature itself. *parts receives a
// new array (freed with JMFreeAllMParts) of *count objects, each with a
// reference. E_POINTER for null arguments; E_FAIL for a group without members.
HRESULT JMGetAllMParts(IUnknown* feature, IUnknown*** parts, int* count);
// Releases the parts and frees the array; nothing for a null array.
void JMFreeAllMParts(IUnknown** parts, int count);

// Checks the members handed to a pattern: the count, or -1 for a null array,
// a non-positive count or a null member.
int FsPrepareObjectArray(IUnknown** objects, int count);

// Closes the update of a pattern's occurrences (its PrepareUpdate (0)).
HRESULT FsFinishPatternUpdate(IUnknown* pattern);

// Points the topology proxies an occurrence's copy run made at the
// occurrence's own topology: in every copied proxy held by a naming path
// (IJProxyPath), the names of part i (naming id parentIds[i]) become the
// names of part i's copy, and those of profile naming id profileIds[k]
// become profileCopyIds[k]'s. Proxies naming nothing of the parts stay as
// they are. *check receives 1 when the occurrence is a group (its copies'
// classes are to be checked), else 0. The part, base owner, previous
// occurrence and fix-up object give the context of the call and may be null.
// E_POINTER / E_INVALIDARG for missing or inconsistent arguments, E_FAIL
// when a part has no copy or a path cannot be rewritten (proxies rewritten
// before stay rewritten: the caller discards the occurrence).
HRESULT FsFixupOccurrenceProxies(IUnknown* part, IUnknown* baseOwner, const int* parentIds, const int* profileIds,
                                 const int* profileCopyIds, int profileIdCount, IUnknown* previous, int n,
                                 IUnknown** parts, IUnknown* occurrence, IUnknown* copier, IUnknown* fixup,
                                 int* check);

// Nonzero when the reference is an occurrence of a pattern that the compute
// context is regenerating; 0 otherwise (also for a null or foreign context).
int FsTestPatternMember(IUnknown* reference, IUnknown* context, int reserved);

// The first relation that computes the object (a reference is added), from
// its relation store. E_POINTER for null arguments; E_FAIL when the object
// keeps no relation.
HRESULT FsGetComputingRelation(IUnknown* object, IUnknown** relation, int reserved);

// The relation that computes a pattern feature (a reference is added) and
// the pattern's mapping value (0: the relation's arguments in their stored
// order). Fails as FsGetComputingRelation does.
HRESULT FsMapPatternParentsToInputs(IUnknown* pattern, IUnknown** relation, int* value);

// The enumerator of a feature's property-copy proxies (its
// IJPropertyProxies; iid and the three words are reserved: the property-copy
// record's iid, 0, 0, 1). E_POINTER for null arguments; E_NOINTERFACE when
// the feature keeps none.
HRESULT FsGetFeaturePropertyObject(IUnknown* feature, const IID* iid, IEnumUnknown** proxies, int reserved1,
                                   int reserved2, int reserved3);

// Tells the object of an event about itself (its IJObjectEvents). S_FALSE
// when the object does not listen; E_POINTER for a null object or name.
HRESULT FsNotifyObjectEvent(IUnknown* object, int eventId, int flags, const char* name);

// The layout a smart pattern's relation holds: argument 2 is the layout
// object (IJPatternParameters with its counts, IJPatternLayout, the layout's
// spacing interface and the profile plane as IJPlane), argument 3 (circular
// layouts) the circle or arc whose axis the occurrences turn about, and
// argument 4 the list of parents.
struct FsRectangularPatternInputs {
    IUnknown* plane;        // the profile plane (IJPlane; a reference for the caller)
    double spacing1;        // between rows, along the plane's X
    double spacing2;        // between columns, along its Y
    int count1;             // rows
    int count2;             // columns
    double angle;           // turn of the rows about the plane's normal (radians)
    int hasPreTransform;    // nonzero: preTransform moves the plane first
    GTransform preTransform;
};
struct FsCircularPatternInputs {
    IUnknown* plane;    // the profile plane (IJPlane; a reference for the caller)
    IUnknown* circle;   // the circle or arc (IJCircle; a reference for the caller)
    double angle;       // the layout's step between rows (radians)
    double spacing2;    // between columns
    int count1;         // occurrences about the axis
    int count2;         // columns
};
// A rectangular layout (IJPatternLayout kind 1): the host's layouts keep no
// turn and no pre-transform (angle 0, none). E_POINTER for null arguments;
// E_FAIL when the relation cannot be read, has no layout of this kind in
// argument 2, or its counts are not positive or spacings not finite.
// Nothing is written on failure.
HRESULT JMRectPatternMapParentsToInputs(IUnknown* pattern, FsRectangularPatternInputs* inputs);
// A circular layout (kind 2) and the circle of argument 3 (E_FAIL without one).
HRESULT JMCircPatternMapParentsToInputs(IUnknown* pattern, FsCircularPatternInputs* inputs);

}  // extern "C"
