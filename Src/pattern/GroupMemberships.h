// Plain groups of a part followed to the faces a pattern copies: before the
// copying every member of every plain group (a group that carries no
// pattern attribute) is labelled with its group's tag, the kernel copies
// the labels with the faces, and afterwards each group whose members were
// copied gets a new group of the copies per occurrence. The tracking labels
// never outlive the recompute.
#pragma once

#include <map>
#include <set>
#include <vector>

#include "frame/PlatformPattern.h"

// What the tracking labelled: the bodies, the plain groups whose members
// carry their tag as a label, and the label attributes of those values the
// part had before (they are not the tracking's to remove). Its labels are
// removed when it goes out of scope (RemoveLabels).
class GroupMembershipTracking {
public:
    GroupMembershipTracking() = default;
    GroupMembershipTracking(const GroupMembershipTracking&) = delete;
    GroupMembershipTracking& operator=(const GroupMembershipTracking&) = delete;
    ~GroupMembershipTracking() { RemoveLabels(); }

    // Takes the tracking labels off every tracked body (those that an
    // earlier rollback already took are simply not found). Kernel error.
    int RemoveLabels();
    const std::set<int>& Groups() const { return groups_; }
    const std::vector<int>& Bodies() const { return bodies_; }

private:
    friend int QXSetupGroupMembershipTrackingInfo(int count, const int* faces, GroupMembershipTracking* tracking);
    std::vector<int> bodies_;
    std::set<int> groups_;
    std::set<int> earlierLabels_;
};

// Labels every entity of every plain group of the seed faces' bodies with
// the group's tag (the label definition's attribute). Kernel error.
int QXSetupGroupMembershipTrackingInfo(int count, const int* faces, GroupMembershipTracking* tracking);

// For each made entry of the pattern's result: the copies, their edges and
// vertices sorted into the tracked groups by their labels, and one new
// group per tracked group that received any, recorded against the old one
// (FuSetGroupMembership). Nothing to do when the part carries no label.
// Kernel error.
int QXRefurbishGroupMemberships(int count, const int* seedFaces, const pf::FacePatternResult& result,
                                const GroupMembershipTracking& tracking);

// Adds each entity to the set of every group its label attributes name:
// only groups already keys of the map (the tracked ones), and only tags
// that are groups. Kernel error.
int RepopulateGroups(const int* entities, int count, int labelAttdef, std::map<int, std::vector<int>>& groups);
