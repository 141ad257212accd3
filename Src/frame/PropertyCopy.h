// Copying of custom properties and styles (for example face colours) from
// the entities a feature copied to their copies: the property items that
// refer to copied entities get references to the copies too, and the items
// changed are gathered in a property-copy record handed back to the host.
#pragma once

#include <com/com.h>
#include <entlist/taglist.h>
#include <tarnbrook/host_interfaces.h>

#include <cstdint>
#include <map>

using EntityCopyMap = std::map<std::int32_t, std::int32_t>;
using EntityCopyMultiMap = std::multimap<std::int32_t, std::int32_t>;

// Mode bits: 1 items that are not styles, 2 style items, 4 also the items
// whose attribute 2 is set. out (optional) receives the property-copy
// record when it holds at least one item.
HRESULT QXCopyCustomAndStyleProperties(int mode, IUnknown* feature, const EntityCopyMap* oldToNew, IUnknown** out);
HRESULT QXCopyCustomAndStylePropertiesMultiMap(int mode, IUnknown* feature, const EntityCopyMultiMap* oldToNew,
                                               IUnknown** out);

// A proxy of the copy (copies) of one old entity; null when there is none
// or it is excluded.
HRESULT CreateNewEntityProxy(IJProxyFactory* factory, const EntityCopyMap& map, int oldEntity, TAG_LIST* exclude,
                             IUnknown** proxy);
HRESULT CreateNewEntityProxy(IJProxyFactory* factory, const EntityCopyMultiMap& map, int oldEntity,
                             TAG_LIST* exclude, IUnknown** proxy);
