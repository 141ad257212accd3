// The offset surface: faces of a body (or a whole construction body) copied
// into a sheet and offset along their normals, and the operations the other
// construction surfaces share with it: the face offset, the tokens of the
// source faces and edges, and the naming of a sheet from those tokens.
#pragma once

#include <coreutil/usertext.h>
#include <entlist/taglist.h>
#include <namingsvc/namingsvc.h>
#include <tarnbrook/host_interfaces.h>

#include <vector>

#include "surface/StitchSurface.h"  // DeletePartAttributesOfDefinition

// One source face or edge of an offset of the oldest form: its path in the
// source body and the entity of the sheet that came from it (0 until found).
struct OffsetSurfEntityRecord {
    int source = 0;
    NmPath* path = nullptr;
    int result = 0;
    OffsetSurfEntityRecord() = default;
    OffsetSurfEntityRecord(const OffsetSurfEntityRecord&) = delete;
    OffsetSurfEntityRecord& operator=(const OffsetSurfEntityRecord&) = delete;
    ~OffsetSurfEntityRecord() {
        if (path) NmFreePath(path);
    }
};
using OffsetSurfEntityRecords = std::vector<OffsetSurfEntityRecord*>;

// One sheet of an offset surface.
struct OffsetSheetRecord {
    int sheet = 0;
    char identity[100] = {};  // "%d+%d": the feature's naming id and the source body's feature id
    int ownerId = 0;
};

// The faces (of one body, or a single body) copied into one sheet in the
// partition of partitionEntity and offset by the distance (side 1 negates
// it; kind 110 cleans a copied sheet first). records (may be null) receive
// the sheet entities carrying their face-index attributes. *mark holds the
// rollback mark of the offset, the earlier one deleted. optionDriven goes
// straight to the option-driven offset. Answers the kernel error (999 when
// the faces don't make exactly one sheet); on failure no sheet is left.
extern "C" int QX_FACE_offset(TAG_LIST* faces, double distance, int side, int kind, OffsetSurfEntityRecords* records,
                              int partitionEntity, int* sheet, int* mark, const GUserText* label, int optionDriven);
// Gives the faces (a single body: its faces) and their edges moniker-table
// entries and token attributes; 0 or E_FAIL.
extern "C" HRESULT JMTokenizeOffsetSurfEntities(TAG_LIST* entities, IUnknown* owningFeature, IUnknown* ownerDomain,
                                                IUnknown* table, int kernelFaceOrder);
// Names each face and edge of the sheet from its token ("OffSurfTokenBndFunc");
// with nameUntokenised, entities without one get -2 (faces) or -3 (edges).
// The sheet's token attributes are deleted on every exit. 0 or E_FAIL.
extern "C" HRESULT QX_BODY_CreateTokenBasedOffsetSurfaceMonikerAttributes(IUnknown* feature, IUnknown* domain,
                                                                          int featureId, int sheet,
                                                                          int nameUntokenised);
extern "C" HRESULT JMOffsetSurfaceAssocFunc(int count, AssocArg* inputs, IUnknown* context, IJAssocOutput* output,
                                            IUnknown** propertyCopy, void* passThrough);

// The version-0 records of the faces, then of their edges, each source
// tagged with its record's index.
HRESULT JMCreateOffsetSurfEntityRecords(const std::vector<int>& faces, int body, IUnknown* ownerDomain,
                                        OffsetSurfEntityRecords& records);
// Each result entity of a record gets a bound name "OffSurfBndFunc" keyed by
// the feature's key and its source's path; its face-index attributes go.
HRESULT JMBindOffsetSurfEntities(OffsetSurfEntityRecords& records, IUnknown* domain, int featureId,
                                 IUnknown* feature);
