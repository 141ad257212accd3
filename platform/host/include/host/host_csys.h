// The host's coordinate-system feature: what a host feature answers (it is
// made with one and hands every other interface to it), the stored
// placement, the definition it is built from and its display flag.
#pragma once

#include <host/host.h>
#include <tarnbrook/curve_interfaces.h>

#include <string>
#include <vector>

namespace tbhost {

// Further geometry of picked objects, each handing out its record at
// operation 5: an arc record, a curve or a surface of the kernel by its tag.
class HostArcGeometry final : public ComObject<HostArcGeometry, IJArcGeometry> {
public:
    explicit HostArcGeometry(const HostArcRecord& arc) : arc_(arc) {}
    HRESULT GetArcGeometry(HostArcRecord* arc) override;

private:
    HostArcRecord arc_;
};
class HostCurveGeometry final : public ComObject<HostCurveGeometry, IJCurveGeometry> {
public:
    explicit HostCurveGeometry(int curve) : curve_(curve) {}
    // E_FAIL while no curve is held (tag 0).
    HRESULT GetCurve(int* curve) override;

private:
    int curve_;
};
class HostSurfaceGeometry final : public ComObject<HostSurfaceGeometry, IJSurfaceGeometry> {
public:
    explicit HostSurfaceGeometry(int surface) : surface_(surface) {}
    // E_FAIL while no surface is held (tag 0).
    HRESULT GetSurface(int* surface) override;

private:
    int surface_;
};

class HostCoordinateSystem final
    : public ComObject<HostCoordinateSystem, IJCoordinateSystem, IJCoordinateSystemDefinition, IJCoordinateSystems>,
      public HostLink {
public:
    struct Definition {
        double type = 0.0;
        double d = 0.0, e = 0.0, f = 0.0;  // origin (metres)
        double a = 0.0, b = 0.0, c = 0.0;  // rotation angles (radians)
        int orientationMode = 2;
        bool orientationReadable = true;
    };

    HostCoordinateSystem(ComPtr<HostFeature> feature, std::u16string name);

    // IJCoordinateSystem
    HRESULT GetTransform(GTransform* transform) override;
    HRESULT SetTransform(const GTransform* transform) override;
    // IJCoordinateSystemDefinition
    HRESULT GetName(BSTR* name) override;
    HRESULT GetKeyPoint(void*, void*, void*, void*, void*, void*, IUnknown** keyPoint) override;
    HRESULT GetCreationType(double* type) override;
    HRESULT GetPlacementValues(double* d, double* e, double* f, double* a, double* b, double* c, int) override;
    HRESULT GetReference(IUnknown** reference) override;
    HRESULT GetOrientationMode(int* mode, int) override;
    // IJCoordinateSystems
    HRESULT SetVisible(int visible) override;
    HRESULT GetVisible(int* visible) override;

    HostFeature* Feature() const { return feature_.Get(); }
    Definition& Values() { return definition_; }
    void SetKeyPoint(IUnknown* point) { keyPoint_ = ComPtr<IUnknown>(point); }
    void SetReference(IUnknown* reference) { reference_ = ComPtr<IUnknown>(reference); }
    bool HasTransform() const { return stored_; }
    const GTransform& StoredTransform() const { return transform_; }
    void ForgetTransform() { stored_ = false; }
    int Visible() const { return visible_; }

protected:
    // Every other interface is the feature's.
    HRESULT QueryOther(REFIID iid, void** ppv) override;

private:
    ComPtr<HostFeature> feature_;
    std::u16string name_;
    Definition definition_;
    ComPtr<IUnknown> keyPoint_, reference_;
    GTransform transform_{};
    bool stored_ = false;
    int visible_ = 1;
};

// The document's coordinate systems in the order they were added.
class HostCoordinateSystemCollection final
    : public ComObject<HostCoordinateSystemCollection, IJCoordinateSystemCollection> {
public:
    HRESULT GetCount(int* count) override;
    HRESULT Item(VARIANT index, IUnknown** item) override;
    void Add(IUnknown* item) { items_.emplace_back(item); }

private:
    std::vector<ComPtr<IUnknown>> items_;
};

// A coordinate-system feature of the document (a feature of type 0 made for
// it), recomputed by JMCoordinateSystemAssocFunction.
ComPtr<HostCoordinateSystem> AddCoordinateSystem(HostDocument* document, const std::u16string& name);

}  // namespace tbhost
