// The platform facade: every call the library makes of the platform goes
// through these headers (namespace pf), one per platform library:
//
//   frame/PlatformGeometry.h   kernel geometry and local operations (GM_*
//                              with their feature utilities and records):
//                              planes, lines, surfaces and curves,
//                              intersections and curve imprints, extreme and
//                              nearest points, the taper, curve records
//   frame/PlatformKernel.h     kernel layer (GM_*): KernelArray, PartitionMark,
//                              TempEntity, entity and topology enquiries,
//                              transforms, imprints, subtract, clash, the
//                              body-boolean option record
//   frame/PlatformParts.h      part services (Fs*): feature context, the
//                              change bracket (ChangeBracket), postings, the
//                              kernel-error mapping, body checks; the core
//                              utility's reports, stopwatches and units; the
//                              preferences' file locations
//   frame/PlatformUtilities.h  feature utilities (Fu*): debug flags, named
//                              options, attribute definitions and labels,
//                              topology of a class, FuBodyBoolean
//   frame/PlatformExtend.h     the sheet extension (FuBodyExtend)
//   frame/PlatformNaming.h     naming services (Nm*): feature ids, named
//                              profile wires, result names and their check
//   frame/PlatformHost.h       host interfaces: typed inputs and values,
//                              selections, body owners, planes, lines,
//                              profiles, the output interface, the part body
//   frame/PlatformRibs.h       rays from a point to the part, the ribbon
//                              check, vertex kinds, face kinds and edge
//                              segment ids of a build without a domain
//   frame/InputGuards.h        what every input helper checks: entities of
//                              the feature's own part only, codes read from
//                              values only when they are codes
//
// Each wrapper names the platform operation it stands for and keeps its
// status: a kernel error code for kernel-style calls, an HRESULT for the
// services and the host. Arrays come back as vectors or owning types; the
// caller frees nothing. A subsystem that needs a further generic call adds
// it here, beside its kind, rather than writing an adapter of its own; what
// only one subsystem calls (e.g. the profile sweeps of extrusions) stays
// with that subsystem.
#pragma once

#include "frame/PlatformGeometry.h"
#include "frame/InputGuards.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformKernel.h"
#include "frame/PlatformNaming.h"
#include "frame/PlatformParts.h"
#include "frame/PlatformPipe.h"
#include "frame/PlatformCurves.h"
#include "frame/PlatformSheets.h"
#include "frame/PlatformUtilities.h"
#include "frame/PlatformDelete.h"
#include "frame/PlatformHollow.h"
#include "frame/PlatformExtend.h"
#include "frame/PlatformCurveRecords.h"
#include "frame/PlatformThin.h"
#include "frame/PlatformTrace.h"
#include "frame/PlatformEdgeCurves.h"
#include "frame/PlatformCurveMerge.h"
#include "frame/PlatformWrapRecords.h"
#include "frame/PlatformRibs.h"
