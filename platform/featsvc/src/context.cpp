// Feature domain, version, type and context; feature names, moniker tables
// and document queries.
#include <featsvc/featsvc.h>
#include <featutil/featutil.h>
#include <featutil/fu_related.h>
#include <relengine/relengine.h>
#include <tarnbrook/host_interfaces.h>
#include <tarnbrook/style_interfaces.h>

#include <string>

// Success here means a domain was handed over: a feature that answers success with a null domain
// is reported as E_FAIL, so callers need no null test after S_OK.
extern "C" HRESULT FsGetFeatureDomain(IUnknown* feature, IUnknown** domain, int) {
    if (!domain) return E_POINTER;
    *domain = nullptr;
    if (!feature) return E_POINTER;
    ComPtr<IJFeature> f = ComQuery<IJFeature>(feature);
    if (!f) return E_NOINTERFACE;
    HRESULT hr = f->GetDomain(domain);
    if (FAILED(hr)) return hr;
    return *domain ? S_OK : E_FAIL;
}

extern "C" HRESULT FsGetFeatureVersion(IUnknown* feature, int* version, int) {
    if (!version) return E_POINTER;
    *version = 0;
    if (!feature) return E_POINTER;
    // The same stored value that IJFeatureVersion operation 4 answers.
    ComPtr<IJFeatureVersion> v = ComQuery<IJFeatureVersion>(feature);
    if (!v) return E_NOINTERFACE;
    return v->GetVersion(version);
}

// The one query of a feature's type is the feature utilities'.
extern "C" HRESULT FsGetFeatureType(IUnknown* feature, int* type) { return FuAskFeatureType(feature, type); }

// Type and version are both read before anything is set, so a feature that lacks either leaves the
// current feature as it was.
extern "C" HRESULT FsEnterFeatureContext(IUnknown* feature) {
    int type = 0, version = 0;
    HRESULT hr = FsGetFeatureType(feature, &type);
    if (FAILED(hr)) return hr;
    hr = FsGetFeatureVersion(feature, &version, 0);
    if (FAILED(hr)) return hr;
    FuSetCurrentFeature(type, version);
    return S_OK;
}

// Changes nothing on the feature: the two queried interfaces are held only for the test and
// released at the end of the condition.
extern "C" HRESULT FsPrepareBodyFeature(IUnknown* feature) {
    if (!feature) return E_POINTER;
    if (!ComQuery<IJBodyFeature>(feature) || !ComQuery<IJResultBody>(feature)) return E_NOINTERFACE;
    return S_OK;
}

// Clears the current feature, but only for an object that belongs to a document; on failure the
// current feature stays set.
extern "C" HRESULT FsEnterObjectContext(IUnknown* object) {
    if (!object) return E_POINTER;
    IJDocumentManager* doc = nullptr;
    HRESULT hr = ReGetOwningDocument(object, &doc);
    if (FAILED(hr)) return hr;
    // The document was fetched only to prove that there is one, so its reference is given back at
    // once.
    doc->Release();
    FuClearCurrentFeature();
    return S_OK;
}

// A missing domain, document or feature is not an error: the name falls back to "Feature", so id
// 12 gives "Feature_12". A non-zero add appends to what name already holds, zero replaces it.
extern "C" HRESULT FsGetFeatureDebugName(IUnknown* domain, int featureId, GUserText* name, int add) {
    if (!name) return E_POINTER;
    std::string text;
    const char* featureName = nullptr;
    ComPtr<IJFeature> feature;
    if (domain) {
        IJDocumentManager* doc = nullptr;
        if (SUCCEEDED(ReGetOwningDocument(domain, &doc))) {
            IJFeature* f = nullptr;
            // The raw pointer goes straight into the ComPtr, which takes over its reference and
            // keeps the feature alive after the document is released.
            if (SUCCEEDED(doc->ObjectFromId(featureId, &IJFeature::iid, reinterpret_cast<void**>(&f))) && f)
                feature.Attach(f);
            doc->Release();
        }
    }
    // The result is not tested because a null or empty name already selects the fallback. The text
    // is copied while feature still holds the object that supplied the pointer.
    if (feature) feature->GetName(&featureName);
    text = (featureName && *featureName) ? featureName : "Feature";
    text += "_";
    text += std::to_string(featureId);
    if (add)
        name->Append(text.c_str());
    else
        *name = text.c_str();
    return S_OK;
}

// A set key takes precedence over the feature pointer. If the key cannot be resolved its error is
// returned, with no second try through feature; with neither a set key nor a usable feature the
// answer is E_INVALIDARG.
extern "C" HRESULT FsGetFeatureMonikerTable(IUnknown* feature, const ReObjectKey* key, int, IUnknown** table) {
    if (!table) return E_POINTER;
    *table = nullptr;
    ComPtr<IJFeature> f;
    if (key && ReObjectKeyIsSet(key)) {
        IJFeature* p = nullptr;
        HRESULT hr = ReObjectFromKey(key, IJFeature::iid, reinterpret_cast<void**>(&p));
        if (FAILED(hr)) return hr;
        f.Attach(p);
    } else if (feature) {
        f = ComQuery<IJFeature>(feature);
    }
    if (!f) return E_INVALIDARG;
    HRESULT hr = f->GetMonikerTable(table);
    if (FAILED(hr)) return hr;
    // S_FALSE passes a SUCCEEDED test, so callers must compare with S_OK or test the table pointer
    // before using it.
    return *table ? S_OK : S_FALSE;
}

extern "C" HRESULT FsGetDocumentVariable(IUnknown* document, const char* name, double* value) {
    if (!value) return E_POINTER;
    *value = 0.0;
    if (!document || !name) return E_POINTER;
    ComPtr<IJDocument> d = ComQuery<IJDocument>(document);
    if (!d) return E_NOINTERFACE;
    // The code is passed on untouched, including successes other than S_OK, which
    // FsGetCsysDisplaySize relies on.
    return d->GetVariable(name, value);
}

extern "C" HRESULT FsGetBooleanTargetData(IUnknown* document, int* value, int) {
    if (!value) return E_POINTER;
    *value = 0;
    if (!document) return E_POINTER;
    ComPtr<IJDocument> d = ComQuery<IJDocument>(document);
    if (!d) return E_NOINTERFACE;
    return d->GetBooleanTargetValue(value);
}

extern "C" HRESULT JMGetDocument(IUnknown* object, REFIID iid, void** document) {
    if (!document) return E_POINTER;
    *document = nullptr;
    if (!object) return E_POINTER;
    IJDocumentManager* doc = nullptr;
    HRESULT hr = ReGetOwningDocument(object, &doc);
    if (FAILED(hr)) return hr;
    // The caller's reference comes from this query; the release below drops only the one obtained
    // with the owning document.
    hr = doc->QueryInterface(iid, document);
    doc->Release();
    return hr;
}

extern "C" HRESULT FsGetCsysDisplaySize(IUnknown* document, double* size) {
    if (!size) return E_POINTER;
    *size = 0.0;
    if (!document) return E_POINTER;
    double value = 0.0;
    const HRESULT hr = FsGetDocumentVariable(document, "CoordinateSystemDisplaySize", &value);
    if (FAILED(hr)) return hr;
    // A success other than S_OK counts as no value: the size stays 0.0 and the caller gets
    // S_FALSE, whatever was written to value.
    if (hr != S_OK) return S_FALSE;
    *size = value;
    return S_OK;
}

extern "C" HRESULT FsResetCsysFeature(IUnknown* feature) { return feature ? S_OK : E_POINTER; }

extern "C" HRESULT JMGetCoordinateSystemsFromPartOrAssemblyDocument(IUnknown* document, REFIID iid,
                                                                    void** collection) {
    if (!collection) return E_POINTER;
    *collection = nullptr;
    if (!document) return E_POINTER;
    return document->QueryInterface(iid, collection);
}

extern "C" HRESULT ExGetVariableTable(IUnknown* expressionObject, IUnknown** table) {
    if (!table) return E_POINTER;
    *table = nullptr;
    if (!expressionObject) return E_POINTER;
    // The pointer arrives as void* for the IJVariableTable interface, so it must be cast back to
    // exactly that type before it becomes an IUnknown. Its reference passes to the caller.
    void* found = nullptr;
    const HRESULT hr = JMGetDocument(expressionObject, IJVariableTable::iid, &found);
    if (FAILED(hr)) return hr;
    if (!found) return E_NOINTERFACE;
    *table = static_cast<IJVariableTable*>(found);
    return S_OK;
}

extern "C" HRESULT HGetStyleManager(IUnknown* document, IJStyleManager** manager) {
    if (!manager) return E_POINTER;
    *manager = nullptr;
    if (!document) return E_POINTER;
    ComPtr<IJDocumentStyles> styles;
    HRESULT hr = document->QueryInterface(IJDocumentStyles::iid, styles.AsOut());
    // A query that succeeds but yields no pointer is turned into E_NOINTERFACE, which keeps the
    // call below from going through null.
    if (FAILED(hr) || !styles) return FAILED(hr) ? hr : E_NOINTERFACE;
    return styles->GetStyleManager(manager);
}
