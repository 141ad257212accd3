// The reader that fills a curve by table's point store from its linked data
// file (CSV, or the first sheet of an XLSX workbook). The file is only read:
// nothing in it is evaluated or executed. The read points are converted
// from the table's unit into the part's, compared with the stored points,
// and written to the store; an output is recorded when they changed.
//
// Inputs: 0 the point store, 1 not read, 2 the link, 3 the unit code, 4 to
// 7 not read.
#include <featsvc/fs_object_scope.h>
#include <gmkernel/gm.h>
#include <mathcore/mathcore.h>
#include <tarnbrook/curve_interfaces.h>

#include <cmath>
#include <string>
#include <vector>

#include "curve/PointTableReader.h"
#include "curve/TableCurve.h"
#include "frame/InputGuards.h"
#include "frame/PlatformHost.h"
#include "frame/PlatformParts.h"
#include "frame/RecomputeFrame.h"

namespace curve {

namespace {

// Reads the linked table, converts it and brings the point store up to date. The work runs in two
// stages: first the whole file is read, converted and checked into a local array while a scope is
// open on the store object, then the scope closes and the array is compared with the stored
// points. A change is recorded with the host before the store is written. Since the store is
// touched only in the second stage, a bad file or cell leaves the old points as they were.
constexpr const char* kReaderFunction = "JMCurveByTableExcelAssocFunc";
constexpr const char* kReaderSource = "CrvByTbl";
constexpr int kReaderInputs = 8;
constexpr int kInStore = 0;
constexpr int kInLink = 2;
constexpr int kInUnit = 3;
// ConvertUnitToDbu's unit type of lengths.
constexpr int kLengthUnitType = 1;
constexpr int kPathCapacity = 4096;

// Returns the code it was given, so a caller can report and return in one statement. The line is
// passed in because __LINE__ used here would name this function instead of the place that failed.
HRESULT Report(HRESULT hr, const std::string& message, int line) {
    pf::ReportError(hr, message.c_str(), kReaderSource, line, kReaderFunction);
    return hr;
}

}  // namespace

// Holds the object and keeps a part-services scope open on it while alive.
class ObjectScopeGuard {
public:
    // The reference is taken before the scope is opened, so the object outlives it. A scope that
    // fails to open is not an error: open_ stays false and Close then only releases the object.
    explicit ObjectScopeGuard(IUnknown* object) : object_(object) {
        if (object_) {
            object_->AddRef();
            open_ = SUCCEEDED(FsBeginObjectScope(object_, &cookie1_, &cookie2_));
        }
    }
    ~ObjectScopeGuard() { Close(); }
    ObjectScopeGuard(const ObjectScopeGuard&) = delete;
    ObjectScopeGuard& operator=(const ObjectScopeGuard&) = delete;
    // Ends the scope while the reference is still held, then releases it. The cleared fields make
    // a second call harmless, which the destructor needs after an explicit Close.
    void Close() {
        if (open_) FsEndObjectScope(object_, &cookie1_, &cookie2_);
        open_ = false;
        if (object_) object_->Release();
        object_ = nullptr;
    }

private:
    IUnknown* object_;
    int cookie1_ = 0, cookie2_ = 0;
    bool open_ = false;
};

}  // namespace curve

extern "C" HRESULT JMCurveByTableExcelAssocFunc(int count, AssocArg* inputs, IUnknown* /*context*/,
                                                IJAssocOutput* output, IUnknown** /*copy*/, void* /*pass*/) {
    using curve::Report;
    // Checked before any input is fetched by its index.
    if (FAILED(tb::frame::CheckInputCount(count, curve::kReaderInputs, curve::kReaderFunction, __FILE__, __LINE__)))
        return E_INVALIDARG;
    JIDREF* storeRef = tb::frame::SingleInput(inputs, count, curve::kInStore);
    JIDREF* linkRef = tb::frame::SingleInput(inputs, count, curve::kInLink);
    if (!storeRef || !storeRef->object || !linkRef || !linkRef->object)
        return Report(E_POINTER, "the point store or the link is absent", __LINE__);
    JIDREF* unitRef = tb::frame::SingleInput(inputs, count, curve::kInUnit);
    if (!unitRef || !unitRef->object) return E_FAIL;
    // Only proves that the input is a value; the code itself is read from the object by ReadCode
    // below.
    ComPtr<IJValue> unitValue;
    if (HRESULT hr = pf::QueryAs(unitRef->object, &unitValue); FAILED(hr) || !unitValue)
        return Report(FAILED(hr) ? hr : E_NOINTERFACE, "the unit is no value", __LINE__);
    int unitCode = 0;
    if (FAILED(pf::ReadCode(unitRef->object, &unitCode))) return E_FAIL;

    std::vector<double> points;
    {
        // Lives until the end of this block, so every early return inside it also closes the
        // scope, and it is closed before the store is written.
        curve::ObjectScopeGuard scope(storeRef->object);
        ComPtr<IJOleLink> link;
        if (HRESULT hr = pf::QueryAs(linkRef->object, &link); FAILED(hr) || !link)
            return Report(FAILED(hr) ? hr : E_NOINTERFACE, "input 2 is no link", __LINE__);
        ComPtr<IJOleLinkSource> source;
        if (HRESULT hr = link->GetSource(IJOleLinkSource::iid, source.AsOut()); FAILED(hr) || !source)
            return Report(FAILED(hr) ? hr : E_NOINTERFACE, "the link has no source", __LINE__);
        std::string path(curve::kPathCapacity, '\0');
        int length = 0;
        if (HRESULT hr = source->GetSourcePath(curve::kPathCapacity, path.data(), &length);
            FAILED(hr) || length <= 0)
            return Report(FAILED(hr) ? hr : E_FAIL, "the link names no file", __LINE__);
        // Cuts off the unused rest of the buffer: a path of 20 characters keeps 20 of the 4096,
        // without the trailing zeros.
        path.resize(static_cast<std::size_t>(length));

        curve::PointTableRead read;
        const curve::TableReadStatus status = curve::ReadPointTableFile(path, read);
        if (status != curve::TableReadStatus::Ok) {
            std::string message = curve::TableReadStatusText(status);
            if (!read.failedCell.empty()) message += " (" + read.failedCell + ")";
            return Report(E_FAIL, message, __LINE__);
        }
        points.resize(read.points.size());
        for (std::size_t i = 0; i < read.points.size(); ++i) {
            double value = 0;
            const HRESULT hr = pf::ConvertUnitToDbu(curve::kLengthUnitType, read.points[i], &value, &unitCode);
            // The finite test is needed beside the size test, because a comparison with a value
            // that is not a number is false and would let it through. A coordinate exactly at the
            // limit is accepted.
            if (FAILED(hr) || !std::isfinite(value) || std::fabs(value) > GM_SIZE_BOX) {
                static const char* const kColumns[] = {"A", "B", "C"};
                // Turns the flat index back into a cell, with the first point in row 1: index 7
                // gives column 7 % 3 = 1, which is B, and row 7 / 3 + 1 = 3, so B3.
                const std::string cell = curve::MakeCellReference(kColumns[i % 3], static_cast<int>(i / 3) + 1);
                return Report(E_FAIL, "a coordinate lies outside the model (" + cell + ")", __LINE__);
            }
            points[i] = value;
        }
    }

    ComPtr<IJTablePoints> store;
    if (HRESULT hr = pf::QueryAs(storeRef->object, &store); FAILED(hr) || !store)
        return Report(FAILED(hr) ? hr : E_NOINTERFACE, "input 0 is no point store", __LINE__);
    const int n = static_cast<int>(points.size() / 3);
    int stored = 0;
    if (HRESULT hr = store->GetCount(&stored); FAILED(hr)) return Report(hr, "the stored points cannot be counted", __LINE__);
    // Different counts settle it without reading a stored point. The loop therefore runs only when
    // both sides have n points, and it stops at the first difference.
    bool changed = stored != n;
    for (int i = 0; !changed && i < n; ++i) {
        double p[3] = {0, 0, 0};
        if (FAILED(store->GetPoint(i, p))) {
            // A stored point that cannot be read counts as changed, so the new points replace it
            // instead of the recompute failing.
            changed = true;
            break;
        }
        const std::size_t k = 3 * static_cast<std::size_t>(i);
        changed = !McPositionEquals(tagGPosition{p[0], p[1], p[2]}, tagGPosition{points[k], points[k + 1], points[k + 2]});
    }
    if (changed) {
        // New points are never written without telling the host.
        if (!output) return Report(E_FAIL, "the points changed and there is no output to record", __LINE__);
        // Recording comes before writing, so if it fails the store still holds its old points.
        if (HRESULT hr = pf::RecordOutput(output, storeRef->object, storeRef->iid); FAILED(hr))
            return Report(E_FAIL, "the changed points cannot be recorded", __LINE__);
    }
    // Counts points, not coordinates: 12 doubles are passed as 4.
    int written = n;
    if (HRESULT hr = store->SetPoints(points.data(), &written); FAILED(hr))
        return Report(hr, "the points cannot be stored", __LINE__);
    return S_OK;
}
