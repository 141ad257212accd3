// The host's point store of a curve by table.
#pragma once

#include <host/host.h>
#include <tarnbrook/curve_interfaces.h>

#include <string>
#include <utility>
#include <vector>

namespace tbhost {

// Points of three doubles; counts its replacements.
class HostTablePoints final : public ComObject<HostTablePoints, IJTablePoints>, public HostLink {
public:
    HRESULT SetPoints(const double* points, int* count) override;
    HRESULT GetPoints(double* points) override;
    HRESULT GetCount(int* count) override;
    HRESULT GetPoint(int index, double* point) override;
    const std::vector<double>& Points() const { return points_; }
    int Replacements() const { return replacements_; }

private:
    std::vector<double> points_;
    int replacements_ = 0;
};

// A link to a data file: answers IJOleLink, whose source (IJOleLinkSource)
// names the file.
class HostTableLink final : public ComObject<HostTableLink, IJOleLink, IJOleLinkSource>, public HostLink {
public:
    explicit HostTableLink(std::string path) : path_(std::move(path)) {}
    HRESULT GetSource(REFIID iid, void** source) override;
    HRESULT GetSourcePath(int capacity, char* path, int* length) override;
    void SetPath(std::string path) { path_ = std::move(path); }

private:
    std::string path_;
};

inline constexpr CLSID CLSID_HostTablePoints = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e451");
inline constexpr CLSID CLSID_HostTableLink = MakeGuid("6b1f7c10-2d0a-4e55-9a01-54b7a0c1e454");

// A point store of the document holding the points (x, y, z each).
ComPtr<HostTablePoints> AddTablePoints(HostDocument* document, const std::vector<double>& points);
// A link of the document to the file at path.
ComPtr<HostTableLink> AddTableLink(HostDocument* document, const std::string& path);

}  // namespace tbhost
