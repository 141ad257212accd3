// The platform services of coordinate systems: their attribute definitions,
// the document's display size, transform composition and the frames of
// picked axes.
#pragma once

#include <com/com.h>
#include <coreutil/usertext.h>
#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/host_interfaces.h>

#include <vector>

namespace pf {

enum class CsysAttdef { PlaneLabel, AxisLabel, Placement };
int GetCsysAttdef(CsysAttdef which);                     // FuAskCsys*Attdef; 0 when missing
HRESULT InitDocumentNaming(IUnknown* domain);            // NmInitDocumentNaming(d, 1)
// JMGetDocument (IUnknown), FsGetCsysDisplaySize: the display size, 0 when
// the document cannot be reached or has none.
double CsysDisplaySize(IUnknown* domain);
HRESULT ResetCsysFeature(IUnknown* feature);              // FsResetCsysFeature
// JMGetDocument (IJDocument), op 32: the state of the object's document.
HRESULT AskDocumentState(IUnknown* object, int* state);
// ExGetVariableTable: the variable table of an expression object's document.
HRESULT GetVariableTable(IUnknown* expressionObject, ComPtr<IJVariableTable>& table);
HRESULT SetCsysParameters(const double matrix[16], void* context);  // FuSetCsysParameters
int MarkCsysEntity(int entity);                           // FuMarkEntity
// GM_TOPOL_ask_entities_by_attdef(body, class, with the attribute): the entities.
int TopolEntitiesWithAttdef(int body, int cls, int attdef, std::vector<int>& entities);
// The same as a kernel array (freed with GM_MEMORY_free) for callers that hand it on.
int TopolEntitiesWithAttdefArray(int body, int cls, int attdef, int* count, int** entities);
// GM_TOPOL_ask_entities_by_attdef(body, class, without the attribute, no
// array): how many entities of the class lack it, with the kernel's status.
int TopolCountEntitiesWithoutAttdef(int body, int cls, int attdef, int* count);
int TransformCompose(int first, int second, int* transform);  // GM_TRANSF_transform (first, then second)
int VectorTransform(const tagGPosition& p, int transform, tagGPosition* out);  // GM_VECTOR_transform
int VectorPerpendicular(const tagGVector& a, const tagGVector& b, tagGVector* out);  // GM_VECTOR_perpendicular
int TransformCreateTranslation(const tagGVector& v, int* transform);  // GM_TRANSF_create_translation
int TransformCreateRotation(const tagGPosition& p, const tagGVector& axis, double angle, int* transform);
// McMakeRotationFromAxes; the status (negative on failure).
int MakeRotationFromAxes(const tagGPosition& o1, const tagGUnitVector& a1, const tagGUnitVector& b1,
                         const tagGPosition& o2, const tagGUnitVector& a2, const tagGUnitVector& b2, GTransform* out);
void MatrixToEulerAngles(const GTransform& t, double* a, double* b, double* c);  // McMatrixToEulerAngles
// S2SymmetricEigen(3, 3, ...): ascending values, vector k in column k.
int SymmetricEigen3(const double matrix[9], double values[3], double vectors[9]);

// ---- the document's coordinate systems: collection, display, names ----------------------
// JMGetCoordinateSystemsFromPartOrAssemblyDocument(document, IID of
// IJCoordinateSystemCollection): its count (op 5).
HRESULT CsysCollectionCount(IUnknown* document, ComPtr<IUnknown>& collection, int* count);
// Op 7 of the collection with a VT_I4 index (one-based); a reference added.
HRESULT CsysCollectionItem(IUnknown* collection, int index, ComPtr<IUnknown>& item);
HRESULT NotifyChanged(IUnknown* object, REFIID iid);  // ReNotifyChanged
// ReGetOwningDocument, queried for IUnknown.
HRESULT OwningDocumentUnknown(IUnknown* object, ComPtr<IUnknown>& document);
// GUserText::LoadStringResource from the locale resource library
// (JMGetResourceInstance); 0 when there is none or no such string.
int LoadLocaleString(unsigned id, GUserText* text);

}  // namespace pf
