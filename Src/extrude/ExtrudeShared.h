// What the extrusion road shares with the features of other subsystems that
// build on it (ribs, webs, vents, bosses): the reader of a feature's end
// treatment list and the clean-up of the temporary attributes of a build.
#pragma once

#include <com/com.h>
#include <tarnbrook/host_interfaces.h>

#include "extrude/ExtrudeRecords.h"

extern "C" {
// Reads a treatment list (element 0 the type, then the draft's or the
// crown's values) into the record, which the caller starts unset.
HRESULT GetTreatmentValues(int count, JIDREF* refs, TreatmentValues* out);
// Deletes the temporary attributes of a build from the body (0 always).
int DeleteAMRMTemporaryAttributes(int body);
}

namespace tbx {

// How a treatment list is read: the reports' function, source file and
// lines; a draft-only reader leaves the crown's fields unread and unset (no
// default for the crown's second code).
struct TreatmentListReader {
    const char* function = "GetTreatmentValues";
    const char* source = nullptr;  // null: the extrusion road's own
    int queryLine = 115;
    int readLine = 118;
    bool draftOnly = false;
};
HRESULT ReadTreatmentValues(int count, JIDREF* refs, TreatmentValues* out, const TreatmentListReader& reader);

}  // namespace tbx
