// The body pattern's copy of face properties inside the relationship
// engine's property bracket.
#include "pattern/BodyPatternProperties.h"

#include <coreutil/errors.h>
#include <prefsvc/prefsvc.h>
#include <relengine/re_notify.h>

namespace {

const char* const kSource = "Ptrnhelp";
const char* const kFunction = "CopyPatternFaceProperties";
constexpr int kUndoSuspendFlags = 0;

// Property notification and undo recording held back for its lifetime;
// each is given back only when it was taken.
class PropertyBracket {
public:
    PropertyBracket()
        : notify_(SUCCEEDED(ReSuspendPropertyNotify())), undo_(SUCCEEDED(ReBeginUndoSuspend(kUndoSuspendFlags))) {}
    ~PropertyBracket() {
        if (undo_) ReEndUndoSuspend(kUndoSuspendFlags);
        if (notify_) ReResumePropertyNotify();
    }
    PropertyBracket(const PropertyBracket&) = delete;
    PropertyBracket& operator=(const PropertyBracket&) = delete;

private:
    const bool notify_;
    const bool undo_;
};

}  // namespace

HRESULT CopyPatternFaceProperties(IUnknown* feature, const EntityCopyMultiMap& faceMap, IUnknown** out) {
    if (out) *out = nullptr;
    // Colours follow only when the preference says so (off when it cannot be read).
    int colours = 0;
    if (FAILED(JKelPrefsColorManager().GetCopyFaceColors(&colours))) colours = 0;
    IUnknown* record = nullptr;
    HRESULT copied = S_OK;
    {
        PropertyBracket bracket;
        copied = QXCopyCustomAndStylePropertiesMultiMap(
            colours ? kPatternPropertiesWithStyles : kPatternPropertiesCustomOnly, feature, &faceMap,
            out ? &record : nullptr);
    }
    if (FAILED(copied)) {
        if (record) record->Release();
        return HRerrEx(copied, "The face properties were not copied.", kSource, __LINE__, kFunction);
    }
    if (!record) return S_OK;
    *out = record;
    return JM_S_OCCURRENCES_CHANGED;
}
