// Plain groups followed to a pattern's copies through labels carrying the
// group's tag.
#include "pattern/GroupMemberships.h"

#include <gmkernel/gm.h>

#include <algorithm>

#include "frame/Platform.h"
#include "frame/PlatformCopyFollow.h"

namespace {

// A plain group: neither a pattern occurrence nor a pattern data attribute on it.
bool IsPlainGroup(int group) {
    // A definition id of zero is passed over, so when neither definition exists every group counts
    // as plain. A lookup that fails also counts as no attribute.
    for (int def : {pf::PatternOccurrenceAttdef(), pf::PatternDataAttdef()}) {
        int attrib = 0;
        if (def && pf::EntityAskFirstAttrib(group, def, &attrib) == GM_ERR_OK && attrib) return false;
    }
    return true;
}

// The label attributes of the body and its topology whose value is a
// tracked group's tag.
std::vector<int> TrackingLabels(int body, int labelAttdef, const std::set<int>& groups) {
    std::vector<int> all, out;
    pf::AskAllAttribs(body, labelAttdef, all);
    for (int a : all) {
        int v = 0;
        // Only the first integer of a label is compared. With tracked tags 40 and 57, a label
        // holding 57 is returned and one holding 12 is not.
        if (pf::AttribAskFirstInt(a, &v) == GM_ERR_OK && groups.count(v)) out.push_back(a);
    }
    return out;
}

}  // namespace

// Labels are found again by value at the time of the call, so copies of a label on a tracked body
// are found as well as those set directly. A failed deletion does not stop the other bodies; the
// first error is returned.
int GroupMembershipTracking::RemoveLabels() {
    const int labelAttdef = pf::GetAttdef(pf::Attdef::Label);
    int first = GM_ERR_OK;
    if (labelAttdef && !groups_.empty()) {
        for (int body : bodies_) {
            // A body recorded at setup may no longer exist by now.
            if (!pf::IsEntity(body)) continue;
            std::vector<int> doomed;
            for (int a : TrackingLabels(body, labelAttdef, groups_))
                if (!earlierLabels_.count(a)) doomed.push_back(a);
            const int err = pf::DeleteEntities(doomed);
            if (err && !first) first = err;
        }
    }
    // The state is emptied even after an error, so a second call, such as the destructor's, finds
    // nothing to do.
    bodies_.clear();
    groups_.clear();
    earlierLabels_.clear();
    return first;
}

// On an early error the bodies and groups recorded so far stay in the tracking object, which lets
// RemoveLabels take off what was already set.
int QXSetupGroupMembershipTrackingInfo(int count, const int* faces, GroupMembershipTracking* tracking) {
    if (!tracking || count < 0 || (count > 0 && !faces)) return GM_ERR_bad_argument;
    tracking->RemoveLabels();
    const int labelAttdef = pf::GetAttdef(pf::Attdef::Label);
    if (!labelAttdef) return GM_ERR_general;
    for (int i = 0; i < count; ++i) {
        int body = 0;
        if (int err = pf::FaceAskBody(faces[i], &body)) return err;
        // Each body must be listed once: a second pass over it would record the tracking's own
        // labels as earlier ones, and RemoveLabels would then leave them behind.
        if (std::find(tracking->bodies_.begin(), tracking->bodies_.end(), body) == tracking->bodies_.end())
            tracking->bodies_.push_back(body);
    }
    for (int body : tracking->bodies_) {
        std::vector<int> groups;
        if (int err = pf::PartAskGroups(body, groups)) return err;
        // The plain groups are collected in full first, because the earlier labels must be noted
        // before the first SetLabels on this body.
        std::set<int> plain;
        for (int g : groups)
            if (IsPlainGroup(g)) plain.insert(g);
        // Labels of these values the part had already stay where they are.
        for (int a : TrackingLabels(body, labelAttdef, plain)) tracking->earlierLabels_.insert(a);
        for (int g : plain) {
            // The tag is recorded before the labelling, so labels from a SetLabels that fails
            // midway can still be found.
            tracking->groups_.insert(g);
            std::vector<int> members;
            if (int err = pf::GroupAskEntities(g, members)) return err;
            if (int err = pf::SetLabels(g, members)) return err;
        }
    }
    return GM_ERR_OK;
}

// The map is both filter and result. With keys 40 and 57, an entity labelled 57 and 12 joins the
// list of 57 only; one labelled 40 and 57 joins both.
int RepopulateGroups(const int* entities, int count, int labelAttdef, std::map<int, std::vector<int>>& groups) {
    if (count < 0 || (count > 0 && !entities)) return GM_ERR_bad_argument;
    for (int i = 0; i < count; ++i) {
        std::vector<int> labels;
        if (int err = pf::EntityAskAttribs(entities[i], labelAttdef, labels)) return err;
        for (int a : labels) {
            int group = 0;
            if (pf::AttribAskFirstInt(a, &group) != GM_ERR_OK) continue;
            auto it = groups.find(group);
            if (it == groups.end() || !pf::IsOfClass(group, GM_CLASS_group)) continue;
            // An edge shared by two copied faces arrives once per face but is listed once.
            if (std::find(it->second.begin(), it->second.end(), entities[i]) == it->second.end())
                it->second.push_back(entities[i]);
        }
    }
    return GM_ERR_OK;
}

// Must run while the tracking still holds its groups and labels, so before RemoveLabels.
int QXRefurbishGroupMemberships(int count, const int* seedFaces, const pf::FacePatternResult& result,
                                const GroupMembershipTracking& tracking) {
    if (count < 0 || (count > 0 && !seedFaces)) return GM_ERR_bad_argument;
    const int labelAttdef = pf::GetAttdef(pf::Attdef::Label);
    if (!labelAttdef || tracking.Groups().empty()) return GM_ERR_OK;
    bool labelled = false;
    for (int i = 0; i < count && !labelled; ++i) {
        int body = 0;
        std::vector<int> attribs;
        if (pf::FaceAskBody(seedFaces[i], &body) == GM_ERR_OK &&
            pf::AskAllAttribs(body, labelAttdef, attribs) == GM_ERR_OK && !attribs.empty())
            labelled = true;
    }
    if (!labelled) return GM_ERR_OK;

    for (const pf::FacePatternEntry& entry : result.entries) {
        std::map<int, std::vector<int>> groups;
        // Indexing creates an empty list per tracked group, the keys RepopulateGroups requires.
        // The map is new for each entry, so a group copied by two entries yields two new groups.
        for (int g : tracking.Groups()) groups[g];
        for (int copy : entry.copies) {
            std::vector<int> edges, vertices;
            if (int err = pf::FaceAskEdges(copy, edges)) return err;
            if (int err = pf::FaceAskVertices(copy, vertices)) return err;
            if (int err = RepopulateGroups(&copy, 1, labelAttdef, groups)) return err;
            if (int err = RepopulateGroups(edges.data(), int(edges.size()), labelAttdef, groups)) return err;
            if (int err = RepopulateGroups(vertices.data(), int(vertices.size()), labelAttdef, groups)) return err;
        }
        for (const auto& [old, members] : groups) {
            if (members.empty()) continue;
            int made = 0;
            if (int err = pf::GroupCreate(members, &made)) return err;
            if (int err = pf::SetGroupMembership(old, made)) return err;
        }
    }
    return GM_ERR_OK;
}
