// The component-object layer: status codes, identifiers, IUnknown and its
// helpers, strings, tagged values and safe arrays, streams, persistence, the
// class factory and automation.
#pragma once

#include <com/types.h>
#include <com/hresult.h>
#include <com/guid.h>
#include <com/unknown.h>
#include <com/bstr.h>
#include <com/variant.h>
#include <com/stream.h>
#include <com/persist.h>
#include <com/dispatch.h>
