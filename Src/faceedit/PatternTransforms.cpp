/*
 * Decides, from a map of moved faces to their transforms, which pattern occurrences are still
 * rigid copies and has their stored transforms rewritten. Moved faces are gathered per occurrence,
 * the first one's transform is taken as the occurrence's, and any disagreement or any face left
 * behind turns it to 0. All pattern data is read and written through a source object, by default
 * one shared instance over the attributes on the bodies. Nothing is written until the whole map
 * has been gone through.
 */
#include "faceedit/PatternTransforms.h"

#include "frame/FrameReport.h"
#include "frame/Platform.h"

#include <algorithm>
#include <set>

namespace faceedit {
namespace {

const char* const kPatternUpdate = "QXUpdatePatternTransforms";

// The occurrence groups and pattern data attributes on the part's bodies.
class PatternAttributeOccurrences final : public PatternOccurrenceSource {
public:
    HRESULT IsPartOfPattern(int entity, bool* result) override { return QXIsEntityPartOfPattern(entity, result); }
    HRESULT OccurrencesOf(int entity, std::vector<PatternOccurrence>* out) override {
        out->clear();
        return QXGetPatternOccurrenceFromEntity(entity, out);
    }
    HRESULT EntitiesOf(int entity, const PatternOccurrence& occurrence, std::vector<int>* out) override {
        out->clear();
        TAG_LIST entities;
        const HRESULT hr = QXGetPatternOccurrenceEntitiesFromEntity(entity, &occurrence, &entities);
        // The list is copied out only on success, so a failure leaves out empty.
        if (SUCCEEDED(hr)) *out = pf::TagsOf(entities);
        return hr;
    }
    HRESULT UpdateOccurrences(int body, const PatternOccurrenceUpdates& updates) override {
        return QXUpdateAllPatternOccurrences(body, &updates);
    }
    HRESULT TransformAll(int body, int transform) override { return QXTransformPatternAttributes(body, transform); }
};

// What one occurrence's moved faces tell.
struct OccurrenceMove {
    std::set<int> movedFaces;
    std::set<int> groupFaces;
};

}  // namespace

PatternOccurrenceSource& StoredPatternOccurrences() {
    static PatternAttributeOccurrences stored;
    return stored;
}

int QXUpdatePatternTransforms(const FaceTransformMap* transforms, bool* changed, PatternOccurrenceSource* source) {
    bool dummy = false;
    // The flag is only ever set to true here, so the caller must clear it beforehand.
    if (!changed) changed = &dummy;
    if (!source) source = &StoredPatternOccurrences();
    if (!transforms) return 0;
    PatternOccurrenceUpdates updates;
    std::map<PatternOccurrence, OccurrenceMove> moves;
    int body = 0;
    for (const auto& [face, transform] : *transforms) {
        if (!transform || !pf::IsEntity(face)) continue;
        GTransform t{};
        if (int err = pf::TransformAsk(transform, &t)) {
            TB_KERNEL_REPORT(err, "the transform could not be read", kPatternUpdate);
            return err;
        }
        // A skipped face does not count as moved, so one face with the identity is enough to end
        // the rigid copy of an occurrence whose other faces moved.
        if (McTransformIsIdentity(t)) continue;
        bool patterned = false;
        if (FAILED(source->IsPartOfPattern(face, &patterned)) || !patterned) continue;
        std::vector<PatternOccurrence> occurrences;
        if (FAILED(source->OccurrencesOf(face, &occurrences))) continue;
        std::sort(occurrences.begin(), occurrences.end());
        occurrences.erase(std::unique(occurrences.begin(), occurrences.end()), occurrences.end());
        for (const PatternOccurrence& occurrence : occurrences) {
            int owner = 0;
            pf::FaceAskBody(face, &owner);
            if (!body) body = owner;
            if (owner != body) {
                TB_REPORT(E_FAIL, "the moved faces of a pattern belong to several bodies", kPatternUpdate);
                return kPatternFacesOfSeveralBodies;
            }
            auto [it, fresh] = moves.try_emplace(occurrence);
            it->second.movedFaces.insert(face);
            // Transforms are compared by tag, not by matrix. Once 0 is stored it stays, since a
            // later face's transform is nonzero and so differs from it.
            auto [u, first] = updates.try_emplace(occurrence, transform);
            if (!first && u->second != transform) {
                u->second = 0;  // moved apart: no rigid copy any more
                *changed = true;
            }
            if (fresh) {
                // The occurrence's group names its edges and vertices too;
                // only its faces can be among the moved ones.
                std::vector<int> entities;
                // Asked once per occurrence. If it fails, groupFaces stays empty, cannot equal the
                // moved faces, and the occurrence loses its transform.
                if (SUCCEEDED(source->EntitiesOf(face, occurrence, &entities)))
                    for (int e : entities)
                        if (pf::IsOfClass(e, GM_CLASS_face)) it->second.groupFaces.insert(e);
            }
        }
    }
    // An occurrence whose faces did not all move is no rigid copy any more.
    for (const auto& [occurrence, move] : moves) {
        // If faces 11 and 12 moved out of a group of 11, 12 and 13, the sets differ and the
        // transform becomes 0.
        if (move.movedFaces == move.groupFaces) continue;
        updates[occurrence] = 0;
        *changed = true;
    }
    if (!updates.empty()) source->UpdateOccurrences(body, updates);
    return 0;
}

}  // namespace faceedit
