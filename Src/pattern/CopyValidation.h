// The clean-up after a copy run of occurrences: copies of document-level
// objects refused with a message, unused copied styles and copies that hang
// off nothing else copied removed, copied coordinate systems hidden and taken
// out of the document collections the copy put them in; and copied objects
// cut loose from the relations that computed them.
#pragma once

#include <com/com.h>
#include <tarnbrook/copy_engine.h>

#include <cstdint>
#include <vector>

// One argument a relation refers to: the object (held), the interface id
// and the flags it is referred to by.
struct RelationArgument {
    ComPtr<IUnknown> object;
    IID iid;
    std::uint32_t flags;
};
// The arguments of a relation that have an object, in order. E_NOINTERFACE
// for an object that keeps no argument references, E_FAIL when they cannot
// be listed.
HRESULT ListRelationArguments(IUnknown* relation, std::vector<RelationArgument>& arguments);

// One pass over the copier's pairs. 0 when every copy passed; E_INVALIDARG
// for a null copier; E_FAIL when a copy was refused, a check could not be
// made or the walk broke (the walk goes on after a failed check).
HRESULT ValidateCopies(IJObjectCopier* copier, IUnknown* collector);

// 1 for an ordinary copy; for a style the status of its use query (a style
// no one uses is disposed of); E_FAIL for a refused class (its message is
// reported) or a copy whose class cannot be told; E_INVALIDARG for null.
HRESULT PatternCopyValidationCheck(IUnknown* copy, IUnknown* collector);

// 0 for the classes whose copies are never removed as dangling, 1 for any
// other; E_FAIL when the class cannot be told; E_INVALIDARG for a null
// argument.
HRESULT ExemptFromRemoval(IUnknown* copy, IUnknown* original, IJObjectCopier* copier);

// 1 when the copy hangs off nothing else that was copied (remove it), 0 to
// keep it, or a negative status.
HRESULT IsDanglingCopy(IUnknown* original, IUnknown* copy, IJObjectCopier* copier);

// 1 when an object related to `object` (other than itself and `excluded`)
// has a copy distinct from itself, 0 when none has, or a negative status.
HRESULT HasCopiedNeighbour(IUnknown* object, IUnknown* excluded, IJObjectCopier* copier);

// Disposes of a copy unless it holds style data. Always 0.
HRESULT RemoveClone(IUnknown* copy, IUnknown* collector);

// Cuts a copied object loose: the objects only its relations used are
// disposed of (never the object itself, hole data, body features, smart
// boss data, kept objects, reference planes of no owner or topology
// proxies, which go to *proxies when given), argument records marked 0x10
// keep only their first word, and the relations are removed when asked.
HRESULT DisconnectCopiedObject(IUnknown* object, IUnknown* collector, int removeRelations,
                               const std::vector<IUnknown*>* keep, std::vector<ComPtr<IUnknown>>* proxies);

// The same for a copied profile: its coordinate-system option cleared, its
// own elements, body features, proxies and objects kept on disconnect left.
HRESULT DisconnectCopiedProfile(IUnknown* object, IUnknown* collector, int removeRelations,
                                const std::vector<IUnknown*>* keep);

// Nonzero when the plane belongs to one of the owners of reference planes.
int IsOwnedReferencePlane(IUnknown* plane);
