// Part services over an assembly: the bodies of a member part handed to a
// weld part, the member's roadmap, and the assembly data that tells where a
// member occurs (Vesmar, QXPartData).
#pragma once

#include <com/com.h>
#include <mathcore/mathcore.h>
#include <relengine/relengine.h>

struct IJAssemblyContext;

extern "C" {

// A copy of the member's body (of bodyObject's when it answers the member
// bodies itself) in the partition. *body 0 on failure (nothing left).
HRESULT FsCopyMemberPartBody(IUnknown* member, IUnknown* bodyObject, int partition, int* body);
// A copy of the member's further body (S_FALSE with 0 when it has none),
// made for the caller in the member's partition: moving it takes nothing
// from the member.
HRESULT FsGetMemberPartBody(IUnknown* member, int* body);
// Copies of the member's further bodies, in an array freed with delete[]
// (null with count 0 when there are none).
HRESULT FsGetMemberPartBodies(IUnknown* member, int** bodies, int* count);

// The member's roadmap: the key the assembly names it by.
HRESULT OhGetMemberRoadmap(IUnknown* member, ReObjectKey* roadmap);
// Tells the assembly that a context object is about to be used (the
// notifications are counted).
HRESULT JNotifyIDS(int reserved, IUnknown* context, int what, int reserved2);
int JNotifyIDSCount();

}  // extern "C"

// The part data of a member: its body.
class QXPartData {
public:
    explicit QXPartData(int body) : body_(body) {}
    // The member's kernel body (what and the reserved values are the
    // host's: 13, 0, 0).
    HRESULT GetBody(int what, int reserved, int* body, int reserved2) const;

private:
    int body_;
};

// The assembly data of one member: set its context (the context object and
// the member's roadmap), then ask where it occurs and for its part data.
class Vesmar {
public:
    Vesmar();
    ~Vesmar();
    Vesmar(const Vesmar&) = delete;
    Vesmar& operator=(const Vesmar&) = delete;

    HRESULT SetContext(IUnknown* context, const ReObjectKey* roadmap);
    HRESULT GetOccurrenceMatrix(tagG4x4* matrix);
    // S_FALSE with null when the member has no part data; the caller owns
    // the part data (delete).
    HRESULT GetPartData(int kind, QXPartData** data);

private:
    IJAssemblyContext* context_ = nullptr;
    ReObjectKey roadmap_{};
};
