// Occurrences of feature-copy patterns made through the copy engine: the
// parent members copied (with what they refer to), the copies handed to the
// pattern as one occurrence (the copy itself or a group of copies), and the
// copies discarded after a failure.
#pragma once

#include <com/com.h>
#include <tarnbrook/copy_engine.h>
#include <tarnbrook/property_proxies.h>

#include <vector>

// Creation flags.
enum : unsigned {
    kOccurrenceKeepsOriginals = 0x1,  // each copy joins the group with its original member
    kOccurrenceAlwaysGroup = 0x2,     // a group even for a single member
    kOccurrenceReuseByName = 0x4,     // re-creation finds old copies by their name key
    kOccurrenceFixupTransform = 0x8,  // the naming fix-up runs with the occurrence transform
    kOccurrenceMirrorFixup = 0x10,    // the naming fix-up mirrors
};

// Whether the object holds occurrences of its own (a pattern or an
// occurrence group): a feature that answers the feature context. The copies
// of features are features too, so the context tells a group from a copy.
bool IsOccurrenceHolder(IUnknown* object);

// Copies the n members into one new occurrence of the pattern in cell (row,
// column). The batch handle (*batch, 0 before the first run) is the caller's
// to end. On success *occurrence holds the occurrence and, when asked,
// *copier the copy map; on failure every copy made is discarded (collector,
// or deleted when there is none). E_INVALIDARG for missing arguments,
// E_NOTIMPL for members of another document than the pattern's.
HRESULT JMCreateOccurance(unsigned flags, unsigned n, IUnknown** members, IUnknown* pattern, unsigned short row,
                          unsigned short column, int* batch, IUnknown* collector, IUnknown** occurrence,
                          IUnknown** copier, const std::vector<IUnknown*>* excluded);

// Rebuilds an existing occurrence in place: the old copies stand as the
// copies of the members (with kOccurrenceReuseByName, the group's copy filed
// under "OccFor<member's naming id>"; otherwise the old copies in order, as
// many as there are members, else E_FAIL), so they keep their identity and
// naming ids. A group stays the occurrence. Old copies no member re-used go
// to the collector. Excluded and extra objects are left out of the copy.
// E_NOTIMPL for members of another document (nothing touched). On failure
// the new copies are discarded and a group gets its old copies back.
// memberProperties (one list per member, or null): the members' property
// stores, each paired with the store at the same place of the member's old
// copy, so the copy keeps its stores.
HRESULT JMReCreateOccurance(unsigned flags, unsigned n, IUnknown** members, IUnknown* pattern, IUnknown* existing,
                            unsigned short row, unsigned short column, int* batch, IUnknown* collector,
                            IUnknown** occurrence, IUnknown** copier, const std::vector<IUnknown*>* excluded,
                            const std::vector<IUnknown*>* extra,
                            const PropertyObjectList* memberProperties = nullptr);

// The naming ids of the profiles related to the members (in member order)
// and, at the same positions, of their copies in the copier's map. A
// related profile without a copy is E_FAIL; profiles that carry no naming
// id name no topology and are left out.
HRESULT CollectProfileNamingIds(unsigned n, IUnknown** members, IUnknown* copier, std::vector<int>& originals,
                                std::vector<int>& copies);

// One run of the copy engine over the entries in engine mode 6; the mode it
// found is set again afterwards.
HRESULT RunCopyEngine(const std::vector<IUnknown*>& entries, IUnknown* copier, int* batch, int reserved);

// Every copy of the map that is not its original and belongs to a document
// goes to the collector (or is deleted; then pending updates are flushed).
HRESULT DiscardCopies(IUnknown* copier, IUnknown* collector);

// Gives an unwanted object to the collector, or deletes it without one.
HRESULT DisposeObject(IUnknown* object, IUnknown* collector);
