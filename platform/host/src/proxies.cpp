// Proxy services of the host objects: the object behind a selection or the
// part (IJTopoProxyResolver) and the points of a selection (IJPointProxy)
// with their geometry (IJProxyGeometry).
#include <host/host.h>

#include <featsvc/fs_helpers.h>
#include <gmkernel/gm.h>

#include <cstdlib>
#include <cstring>

namespace tbhost {

namespace {

// One point or curve object of a proxy; its geometry is that object.
class HostProxyPoint final : public ComObject<HostProxyPoint, IJProxyGeometry> {
public:
    explicit HostProxyPoint(const HostGeometryObject& object) : object_(object) {}
    // Gives a fresh copy of the stored object in a calloc block that is not kept here, so the
    // caller has to release it with free. The two last arguments have no influence.
    HRESULT GetGeometry(int* count, HostGeometryObject** objects, int, int) override {
        if (!count || !objects) return E_POINTER;
        *count = 0;
        *objects = static_cast<HostGeometryObject*>(std::calloc(1, sizeof(HostGeometryObject)));
        if (!*objects) return E_OUTOFMEMORY;
        **objects = object_;
        *count = 1;
        return S_OK;
    }

private:
    HostGeometryObject object_;
};

HostGeometryObject pointObject(const tagGPosition& at) {
    HostGeometryObject o{};
    o.type = HostGeometryPoint;
    o.position[0] = at.x;
    o.position[1] = at.y;
    o.position[2] = at.z;
    return o;
}

// The curve object of a closed edge (both ends one vertex, or none): its
// curve and where the curve's interval on the edge starts. False for any
// other entity.
bool ringCurveObject(int entity, HostGeometryObject* object) {
    int cls = 0;
    GM_tag_t vertices[2] = {0, 0};
    GM_tag_t curve = 0;
    GM_interval_t interval{};
    GM_vector_t start{};
    // The tests run in order, since each later query needs the edge class or the curve found
    // before it. Vertices {7, 7} or {0, 0} pass as closed, while {7, 9} is an open edge and fails.
    // With 0 derivatives the evaluation yields the point alone, so one vector is enough.
    if (GM_ENTITY_ask_class(entity, &cls) != GM_ERR_OK || cls != GM_CLASS_edge ||
        GM_EDGE_ask_vertices(entity, vertices) != GM_ERR_OK || (vertices[0] && vertices[0] != vertices[1]) ||
        GM_EDGE_ask_curve(entity, &curve) != GM_ERR_OK || !curve ||
        GM_EDGE_find_interval(entity, &interval) != GM_ERR_OK ||
        GM_CURVE_eval(curve, interval.value[0], 0, &start) != GM_ERR_OK)
        return false;
    HostGeometryCurveObject c{};
    c.type = HostGeometryCurve;
    c.curve = curve;
    for (int k = 0; k < 3; ++k) c.start[k] = start.coord[k];
    // The curve record travels in the storage of a HostGeometryObject, so it must not grow larger
    // than that type. A reader tells the two apart by the type value.
    std::memcpy(object, &c, sizeof c);
    return true;
}

// The result is written even when there is no object: the caller then sees null together with
// E_FAIL. Otherwise it receives a reference of its own.
HRESULT handOut(IUnknown* object, IUnknown** out) {
    if (!out) return E_POINTER;
    *out = object;
    if (!object) return E_FAIL;
    object->AddRef();
    return S_OK;
}

}  // namespace

// ---- resolvers --------------------------------------------------------------------------

HRESULT HostSelection::GetCurrentObject(int, IUnknown** object) { return handOut(owner_.Get(), object); }

HRESULT HostPart::GetCurrentObject(int, IUnknown** object) { return handOut(current_.Get(), object); }

void HostPart::SetCurrentObject(IUnknown* object) { current_ = ComPtr<IUnknown>(object); }

// ---- points of a selection ------------------------------------------------------------------

HRESULT HostSelection::Reset() {
    // Reset does more than rewind: it reads the selected entities again, so the points follow the
    // selection as it is at this moment. Next and Skip call it by themselves on first use and
    // afterwards keep to the stored list.
    points_.clear();
    pointAt_ = 0;
    pointsRead_ = true;
    TAG_LIST entities;
    HRESULT hr = GetEntities(&entities, nullptr, 0);
    if (FAILED(hr)) return hr;
    for (int i = 0; i < entities.Count(); ++i) {
        tagGPosition at{};
        HostGeometryObject ring{};
        // Vertices and point entities give a point, a closed edge its curve;
        // other entities nothing.
        if (FsAskPointOfEntity(entities[i], &at) == GM_ERR_OK)
            points_.push_back(pointObject(at));
        else if (ringCurveObject(entities[i], &ring))
            points_.push_back(ring);
    }
    return S_OK;
}

HRESULT HostSelection::Next(ULONG count, IUnknown** objects, ULONG* fetched) {
    // Zeroed first, so that the error returns below also report nothing fetched.
    if (fetched) *fetched = 0;
    if (!objects) return E_POINTER;
    // Without fetched, a caller asking for several could not tell how many it got when the list
    // runs short.
    if (count > 1 && !fetched) return E_INVALIDARG;
    if (!pointsRead_) {
        HRESULT hr = Reset();
        if (FAILED(hr)) return hr;
    }
    ULONG given = 0;
    while (given < count && pointAt_ < points_.size()) {
        ComPtr<HostProxyPoint> p = ComMake<HostProxyPoint>(points_[pointAt_]);
        // The position moves on after a proxy has been handed out, so a point whose proxy could
        // not be made is still next in line. The call then returns S_FALSE with those given so
        // far.
        if (!p) break;
        // Detach gives up the reference held by p, which would otherwise destroy the proxy at the
        // end of this pass; the caller takes it over.
        objects[given++] = p.Detach()->GetUnknown();
        ++pointAt_;
    }
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
}

HRESULT HostSelection::Skip(ULONG count) {
    if (!pointsRead_) {
        HRESULT hr = Reset();
        if (FAILED(hr)) return hr;
    }
    // Comparing with what is left keeps the position within the list. With 5 points and the
    // position at 3, Skip(4) stops at 5 with S_FALSE, while Skip(2) also reaches 5 but returns
    // S_OK.
    const std::size_t left = points_.size() - pointAt_;
    pointAt_ += count < left ? count : left;
    return count <= left ? S_OK : S_FALSE;
}

// ---- circle and point geometry of a selection ----------------------------------------------

namespace {

// Further selected entities are ignored by the geometry queries that use this. A result of 0
// stands for an empty selection as well as for a failed read.
int firstSelected(HostSelection* selection) {
    TAG_LIST entities;
    if (FAILED(selection->GetEntities(&entities, nullptr, 0)) || entities.Count() < 1) return 0;
    return entities[0];
}

// The circle of a cylindrical face's surface or of a circular edge's curve.
bool circleOfEntity(int entity, GM_axis2_t* basis, double* radius) {
    int cls = 0;
    if (GM_ENTITY_ask_class(entity, &cls) != GM_ERR_OK) return false;
    if (cls == GM_CLASS_face) {
        GM_tag_t surface = 0;
        GM_logical_t sense = 1;
        int surfaceClass = 0;
        GM_CYL_sf_t cyl{};
        // The sense is fetched along with the surface but not used: the axis is that of the
        // cylinder itself, whichever way the face is oriented.
        if (GM_FACE_ask_oriented_surf(entity, &surface, &sense) != GM_ERR_OK ||
            GM_ENTITY_ask_class(surface, &surfaceClass) != GM_ERR_OK || surfaceClass != GM_CLASS_cyl ||
            GM_CYL_ask(surface, &cyl) != GM_ERR_OK)
            return false;
        *basis = cyl.basis_set;
        *radius = cyl.radius;
        return true;
    }
    if (cls == GM_CLASS_edge) {
        GM_tag_t curve = 0;
        int curveClass = 0;
        GM_CIRCLE_sf_t circle{};
        // The class of the curve decides, not the extent of the edge, so an arc qualifies just
        // like a full circle.
        if (GM_EDGE_ask_geometry(entity, 0, &curve, &curveClass, nullptr, nullptr, nullptr) != GM_ERR_OK ||
            curveClass != GM_CLASS_circle || GM_CIRCLE_ask(curve, &circle) != GM_ERR_OK)
            return false;
        *basis = circle.basis_set;
        *radius = circle.radius;
        return true;
    }
    return false;
}

}  // namespace

// Having no circle is a normal answer here, flag 0 with S_OK, whereas GetGeometry returns E_FAIL
// for the same selection.
HRESULT HostSelection::GetCircleFlag(int* flag) {
    if (!flag) return E_POINTER;
    GM_axis2_t basis{};
    double radius = 0.0;
    *flag = circleOfEntity(firstSelected(this), &basis, &radius) ? 1 : 0;
    return S_OK;
}

HRESULT HostSelection::GetGeometry(HostCircleRecord** circle) {
    if (!circle) return E_POINTER;
    *circle = nullptr;
    GM_axis2_t basis{};
    double radius = 0.0;
    if (!circleOfEntity(firstSelected(this), &basis, &radius)) return E_FAIL;
    // The record passes to the caller, who has to release it with free. Zeroed memory keeps the
    // fields not set below at 0.
    auto* record = static_cast<HostCircleRecord*>(std::calloc(1, sizeof(HostCircleRecord)));
    if (!record) return E_OUTOFMEMORY;
    for (int k = 0; k < 3; ++k) {
        record->centre[k] = basis.location.coord[k];
        record->axis[k] = basis.axis.coord[k];
        record->xDirection[k] = basis.ref_direction.coord[k];
    }
    record->radius = radius;
    record->type = HostCircleFull;
    *circle = record;
    return S_OK;
}

// The position depends on the entity: a vertex gives its own point, a circular edge the centre,
// another edge the point at its middle parameter. Faces and other classes fail.
HRESULT HostSelection::GetPointGeometry(tagGPosition* position) {
    if (!position) return E_POINTER;
    const int entity = firstSelected(this);
    int cls = 0;
    if (!entity || GM_ENTITY_ask_class(entity, &cls) != GM_ERR_OK) return E_FAIL;
    if (cls == GM_CLASS_vertex) return FsAskPointOfEntity(entity, position) == GM_ERR_OK ? S_OK : E_FAIL;
    if (cls != GM_CLASS_edge) return E_FAIL;
    GM_axis2_t basis{};
    double radius = 0.0;
    // This must come before the general curve case, which would give a point on the circle instead
    // of its centre.
    if (circleOfEntity(entity, &basis, &radius)) {
        *position = tagGPosition{basis.location.coord[0], basis.location.coord[1], basis.location.coord[2]};
        return S_OK;
    }
    GM_tag_t curve = 0;
    GM_interval_t interval{};
    GM_vector_t middle{};
    // An interval from 0.02 to 0.06 is evaluated at 0.04. That is the middle by parameter, which
    // need not be the middle by length on a general curve.
    if (GM_EDGE_ask_geometry(entity, 1, &curve, nullptr, nullptr, &interval, nullptr) != GM_ERR_OK || !curve ||
        GM_CURVE_eval(curve, 0.5 * (interval.value[0] + interval.value[1]), 0, &middle) != GM_ERR_OK)
        return E_FAIL;
    *position = tagGPosition{middle.coord[0], middle.coord[1], middle.coord[2]};
    return S_OK;
}

// Stricter than GetPointGeometry: anything but a vertex fails, edges included.
HRESULT HostSelection::GetPosition(tagGPosition* position) {
    if (!position) return E_POINTER;
    const int entity = firstSelected(this);
    int cls = 0;
    if (!entity || GM_ENTITY_ask_class(entity, &cls) != GM_ERR_OK || cls != GM_CLASS_vertex) return E_FAIL;
    return FsAskPointOfEntity(entity, position) == GM_ERR_OK ? S_OK : E_FAIL;
}

}  // namespace tbhost
