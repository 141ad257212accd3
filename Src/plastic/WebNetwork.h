// The web network's readers: the draft of the webs and the order the
// profiles are built in.
#pragma once

#include <com/com.h>
#include <tarnbrook/host_interfaces.h>

#include "extrude/ExtrudeRecords.h"

// The treatment list of a web network: only a draft is read (type 173, its
// angle and direction code); a crown's values are left unset.
HRESULT GetWebTreatmentValues(int count, JIDREF* refs, TreatmentValues* out);
// The profiles in build order (references for the caller): closed profiles
// first, then every open profile after the profiles its ends lie on;
// profiles that end on each other in input order. E_FAIL (out cleared) when
// a profile cannot be read.
HRESULT JMOrderWebProfiles(int count, IUnknown** profiles, IJProfile** out);
