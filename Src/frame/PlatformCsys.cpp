/*
 * Wraps coordinate-system services of the host and transform calls of the kernel, converting
 * between the math library's points and vectors and the kernel's GM_vector_t on the way in and
 * out. Object getters hand their results over in ComPtr holders, kernel calls return the kernel's
 * error code. To walk a document's coordinate systems, CsysCollectionCount comes first: it yields
 * the collection that CsysCollectionItem then indexes.
 */
#include "frame/PlatformCsys.h"

#include <featsvc/featsvc.h>
#include <featutil/featutil.h>
#include <namingsvc/namingsvc.h>
#include <relengine/relengine.h>
#include <tarnbrook/curve_interfaces.h>

#include "frame/ComServer.h"
#include "frame/PlatformKernel.h"

namespace pf {

namespace {
constexpr int kDocumentNamingMode = 1;
constexpr int kEigenOrder = 3;
constexpr int kEigenMode = 2;
GM_vector_t ToKernelVector(double x, double y, double z) { return GM_vector_t{{x, y, z}}; }
}  // namespace

int GetCsysAttdef(CsysAttdef which) {
    switch (which) {
        case CsysAttdef::PlaneLabel: return FuAskCsysPlaneAttdef();
        case CsysAttdef::AxisLabel: return FuAskCsysAxisAttdef();
        case CsysAttdef::Placement: return FuAskCsysAttdef();
    }
    return 0;
}

HRESULT InitDocumentNaming(IUnknown* domain) { return NmInitDocumentNaming(domain, kDocumentNamingMode); }

double CsysDisplaySize(IUnknown* domain) {
    ComPtr<IUnknown> document;
    // A success code with a null document also ends here, so the size call below has an object to
    // work on.
    if (FAILED(DynImport_JMGetDocument(domain, IID_IUnknown, document.AsOut())) ||
        !document)
        return 0.0;
    double size = 0.0;
    // Compared with S_OK and not tested with FAILED, so another success code such as S_FALSE also
    // counts as no size.
    if (FsGetCsysDisplaySize(document.Get(), &size) != S_OK) return 0.0;
    return size;
}

HRESULT ResetCsysFeature(IUnknown* feature) { return FsResetCsysFeature(feature); }

HRESULT AskDocumentState(IUnknown* object, int* state) {
    *state = 0;
    ComPtr<IJDocument> document;
    HRESULT hr = DynImport_JMGetDocument(object, IJDocument::iid, document.AsOut());
    if (FAILED(hr)) return hr;
    if (!document) return E_NOINTERFACE;
    return document->GetDocumentState(state);
}

HRESULT GetVariableTable(IUnknown* expressionObject, ComPtr<IJVariableTable>& table) {
    table.Reset();
    IUnknown* found = nullptr;
    const HRESULT hr = ExGetVariableTable(expressionObject, &found);
    if (FAILED(hr)) return hr;
    if (!found) return E_NOINTERFACE;
    // The cast changes the static type without a QueryInterface, so it relies on
    // ExGetVariableTable handing out an IJVariableTable. Attach then takes over that reference.
    table.Attach(static_cast<IJVariableTable*>(found));
    return S_OK;
}
HRESULT SetCsysParameters(const double matrix[16], void* context) { return FuSetCsysParameters(matrix, context); }
int MarkCsysEntity(int entity) { return FuMarkEntity(entity); }

int TopolEntitiesWithAttdef(int body, int cls, int attdef, std::vector<int>& entities) {
    entities.clear();
    int n = 0;
    KernelArray array;
    const int err = GM_TOPOL_ask_entities_by_attdef(body, cls, 1, attdef, &n, array.As<int>());
    return TagsOf(err, n, array, entities);
}

int TopolEntitiesWithAttdefArray(int body, int cls, int attdef, int* count, int** entities) {
    return GM_TOPOL_ask_entities_by_attdef(body, cls, 1, attdef, count, entities);
}

int TopolCountEntitiesWithoutAttdef(int body, int cls, int attdef, int* count) {
    *count = 0;
    // The null array asks for the count alone, so there is no kernel memory to free afterwards.
    return GM_TOPOL_ask_entities_by_attdef(body, cls, 0, attdef, count, nullptr);
}

int TransformCompose(int first, int second, int* transform) { return GM_TRANSF_transform(first, second, transform); }

int VectorTransform(const tagGPosition& p, int transform, tagGPosition* out) {
    GM_vector_t moved{};
    const int err = GM_VECTOR_transform(ToKernelVector(p.x, p.y, p.z), transform, &moved);
    // Written on success alone, so after a kernel error the caller still has its earlier value.
    // The input was copied into a kernel vector first, so out may point at p itself.
    if (err == GM_ERR_OK) *out = {moved.coord[0], moved.coord[1], moved.coord[2]};
    return err;
}

int VectorPerpendicular(const tagGVector& a, const tagGVector& b, tagGVector* out) {
    GM_vector_t n{};
    const int err = GM_VECTOR_perpendicular(ToKernelVector(a.x, a.y, a.z), ToKernelVector(b.x, b.y, b.z), &n);
    if (err == GM_ERR_OK) *out = {n.coord[0], n.coord[1], n.coord[2]};
    return err;
}

int TransformCreateTranslation(const tagGVector& v, int* transform) {
    return GM_TRANSF_create_translation(ToKernelVector(v.x, v.y, v.z), transform);
}

int TransformCreateRotation(const tagGPosition& p, const tagGVector& axis, double angle, int* transform) {
    return GM_TRANSF_create_rotation(ToKernelVector(p.x, p.y, p.z), ToKernelVector(axis.x, axis.y, axis.z), angle,
                                     transform);
}

int MakeRotationFromAxes(const tagGPosition& o1, const tagGUnitVector& a1, const tagGUnitVector& b1,
                         const tagGPosition& o2, const tagGUnitVector& a2, const tagGUnitVector& b2, GTransform* out) {
    // Starts at a failure value, so a status the call leaves unwritten is not taken for success.
    int status = -1;
    McMakeRotationFromAxes(o1, a1, b1, o2, a2, b2, out, &status);
    return status;
}

void MatrixToEulerAngles(const GTransform& t, double* a, double* b, double* c) {
    McMatrixToEulerAngles(t, a, b, c, nullptr);
}

int SymmetricEigen3(const double matrix[9], double values[3], double vectors[9]) {
    int status = -1;
    S2SymmetricEigen(kEigenOrder, kEigenOrder, matrix, kEigenMode, values, vectors, &status);
    return status;
}

HRESULT CsysCollectionCount(IUnknown* document, ComPtr<IUnknown>& collection, int* count) {
    *count = 0;
    ComPtr<IJCoordinateSystemCollection> items;
    HRESULT hr = JMGetCoordinateSystemsFromPartOrAssemblyDocument(document, IJCoordinateSystemCollection::iid,
                                                                  items.AsOut());
    if (FAILED(hr)) return hr;
    if (!items) return E_POINTER;
    hr = items->GetCount(count);
    if (FAILED(hr)) return hr;
    // Handed over last, once the count has succeeded; on an earlier return the caller's pointer
    // keeps what it held.
    collection = items;
    return hr;
}

HRESULT CsysCollectionItem(IUnknown* collection, int index, ComPtr<IUnknown>& item) {
    ComPtr<IJCoordinateSystemCollection> items;
    // CsysCollectionCount gives the collection out as a plain IUnknown, so the typed interface has
    // to be asked for again here.
    HRESULT hr = collection->QueryInterface(IJCoordinateSystemCollection::iid, items.AsOut());
    if (FAILED(hr)) return hr;
    VARIANT at{};
    // vt must name the member that is filled, as lVal is the value of a VT_I4 variant. With
    // one-based indexes a count of 3 is walked as 1, 2, 3.
    at.vt = VT_I4;
    at.lVal = index;
    IUnknown* got = nullptr;
    hr = items->Item(at, &got);
    if (FAILED(hr)) return hr;
    if (!got) return E_POINTER;
    // item takes over the reference that Item added; on the failure paths above it is left as it
    // was, not cleared.
    item.Attach(got);
    return hr;
}

HRESULT NotifyChanged(IUnknown* object, REFIID iid) { return ReNotifyChanged(object, iid); }

HRESULT OwningDocumentUnknown(IUnknown* object, ComPtr<IUnknown>& document) {
    IJDocumentManager* manager = nullptr;
    HRESULT hr = ReGetOwningDocument(object, &manager);
    if (FAILED(hr)) return hr;
    if (!manager) return E_POINTER;
    IUnknown* identity = nullptr;
    // COM gives one object the same pointer for each IUnknown query, so results can be compared to
    // tell whether two objects share a document.
    hr = manager->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    // Released before hr is tested, so the manager's reference is dropped on both paths; identity
    // carries its own reference from QueryInterface.
    manager->Release();
    if (FAILED(hr)) return hr;
    document.Attach(identity);
    return hr;
}

int LoadLocaleString(unsigned id, GUserText* text) {
    HINSTANCE instance = nullptr;
    const int found = JMGetResourceInstance(&instance);
    if (!found) return found;
    return text->LoadStringResource(id, instance);
}

}  // namespace pf
