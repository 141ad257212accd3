/*
 * Keeps table points as one flat list of doubles, three per point, and keeps the path of a table's
 * source for link queries. Both kinds of object are made by a free function that registers them
 * with the document and then links them to it. Point indices start at 0, and counts are in points,
 * not doubles.
 */
#include <host/host_table.h>

namespace tbhost {

HRESULT HostTablePoints::SetPoints(const double* points, int* count) {
    if (!count || *count < 0 || (*count > 0 && !points)) return E_INVALIDARG;
    points_.assign(points, points + 3 * static_cast<std::size_t>(*count));
    // Counts successful replacements, including the first fill by AddTablePoints.
    ++replacements_;
    return S_OK;
}

HRESULT HostTablePoints::GetPoints(double* points) {
    if (!points && !points_.empty()) return E_POINTER;
    for (std::size_t i = 0; i < points_.size(); ++i) points[i] = points_[i];
    return S_OK;
}

HRESULT HostTablePoints::GetCount(int* count) {
    if (!count) return E_POINTER;
    *count = static_cast<int>(points_.size() / 3);
    return S_OK;
}

HRESULT HostTablePoints::GetPoint(int index, double* point) {
    if (!point) return E_POINTER;
    if (index < 0 || static_cast<std::size_t>(index) >= points_.size() / 3) return E_INVALIDARG;
    // Point 2 is read from elements 6, 7 and 8.
    for (int c = 0; c < 3; ++c) point[c] = points_[3 * static_cast<std::size_t>(index) + static_cast<std::size_t>(c)];
    return S_OK;
}

ComPtr<HostTablePoints> AddTablePoints(HostDocument* document, const std::vector<double>& points) {
    ComPtr<HostTablePoints> store(new HostTablePoints());
    // Values that do not fill a triple are dropped: 7 doubles give 2 points.
    int n = static_cast<int>(points.size() / 3);
    store->SetPoints(points.data(), &n);
    document->Register(store->GetUnknown(), CLSID_HostTablePoints);
    store->Link(document, store->GetUnknown());
    return store;
}

HRESULT HostTableLink::GetSource(REFIID iid, void** source) {
    if (!source) return E_POINTER;
    *source = nullptr;
    if (iid != IJOleLinkSource::iid) return E_NOINTERFACE;
    return QueryInterface(iid, source);
}

HRESULT HostTableLink::GetSourcePath(int capacity, char* path, int* length) {
    if (!length) return E_POINTER;
    *length = static_cast<int>(path_.size());
    // The length is already set, so a call with a null path can ask for the size. A 10-character
    // path needs a capacity of 11 for the closing zero.
    if (!path || capacity <= *length) return E_OUTOFMEMORY;
    path_.copy(path, path_.size());
    path[path_.size()] = '\0';
    return S_OK;
}

ComPtr<HostTableLink> AddTableLink(HostDocument* document, const std::string& path) {
    ComPtr<HostTableLink> link(new HostTableLink(path));
    document->Register(link->GetUnknown(), CLSID_HostTableLink);
    link->Link(document, link->GetUnknown());
    return link;
}

}  // namespace tbhost
