// The union of a rib's solid tool with the part: the tool imprinted on the
// part, the face sets where the two meet identified, those of the rib's own
// walls (KEEP) chosen, and only their regions united by the local face
// boolean; a finite web without extension falls back to the whole tool. And
// the clean-up of the builder's temporary attributes.
#include "plastic/RibBuilder.h"
#include "plastic/RibUnion.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <vector>

#include "extrude/ExPlatform.h"
#include "frame/Platform.h"

namespace {

constexpr double kRibMatchTolerance = 1e-5;

// A failed query counts as the attribute being absent, and so does a zero definition, so callers
// that must tell an undefined attribute from an absent one test the definition themselves.
bool HasAttribute(int entity, int attdef) {
    bool has = false;
    return attdef && pf::EntityHasAttribute(entity, attdef, &has) == 0 && has;
}

bool Contains(const std::vector<int>& list, int v) { return std::find(list.begin(), list.end(), v) != list.end(); }

// Pairs are taken by index, edges first and then vertices, and each run stops at the shorter of
// its two lists: three target edges against two tool edges give two records.
void FillRibMatches(const xp::TrackPairs& pairs, std::vector<BooleanMatchRecord>& out) {
    out.clear();
    for (size_t k = 0; k < pairs.targetEdges.size() && k < pairs.toolEdges.size(); ++k)
        out.push_back({1, pairs.targetEdges[k], pairs.toolEdges[k], GM_boolean_match_style, kRibMatchTolerance});
    for (size_t k = 0; k < pairs.targetVertices.size() && k < pairs.toolVertices.size(); ++k)
        out.push_back({1, pairs.targetVertices[k], pairs.toolVertices[k], GM_boolean_match_style, kRibMatchTolerance});
}

}  // namespace

// The return value says whether the search could run, and the answer is in *found. An undefined
// Mark attribute or a failed edge query returns 0, while a face list with no marked edge returns 1
// with *found false.
int AnyEdgeMarked(const std::vector<int>& faces, bool* found) {
    *found = false;
    const int mark = pf::GetAttdef(pf::Attdef::Mark);
    if (!mark) return 0;
    for (int f : faces) {
        std::vector<int> edges;
        if (pf::FaceAskEdges(f, edges)) return 0;
        for (int e : edges)
            if (HasAttribute(e, mark)) {
                *found = true;
                return 1;
            }
    }
    return 1;
}

// Keeps the order of the input. The output is cleared before the input is read, so the two must
// not be the same vector.
int FilterByAttribute(const std::vector<int>& list, bool wanted, int attdef, std::vector<int>& out) {
    out.clear();
    if (!attdef) return 0;
    for (int e : list)
        if (HasAttribute(e, attdef) == wanted) out.push_back(e);
    return 1;
}

// A set normally qualifies by holding a KEEP face of its own. For a web without extension it also
// qualifies by sharing a face with the second group's KEEP faces: set {4, 7} with secondGroupKeep
// {7} touches.
int FaceSetTouchesProfile(const std::vector<int>& set, const std::vector<int>& secondGroupKeep, bool* touches) {
    const RibBuilderState& s = RibState();
    std::vector<int> keepFaces;
    if (!FilterByAttribute(set, true, pf::GetAttdef(pf::Attdef::Keep), keepFaces)) return 0;
    *touches = !keepFaces.empty();
    if (!*touches && s.mode == kRibModeWeb && !s.extend)
        *touches = std::any_of(secondGroupKeep.begin(), secondGroupKeep.end(),
                               [&](int f) { return Contains(set, f); });
    return 1;
}

// Returns 0 only when a query fails; a set that is turned down returns 1 with *chosen false, so
// the caller can go on to the next set.
int SelectToolFaceSet(const std::vector<int>& set, const std::vector<int>& secondGroupKeep, bool* chosen) {
    *chosen = false;
    const RibBuilderState& s = RibState();
    bool touches = false;
    if (!FaceSetTouchesProfile(set, secondGroupKeep, &touches)) return 0;
    if (!touches) return 1;
    const int temp = pf::GetAttdef(pf::Attdef::TempFace);
    if (!temp) return 0;
    // One TempFace face rules out the whole set, even if it also holds KEEP faces.
    if (std::any_of(set.begin(), set.end(), [&](int f) { return HasAttribute(f, temp); })) return 1;
    if (!s.extend) {
        *chosen = true;
        return 1;
    }
    // With extension, a KEEP face is not enough: at least one edge of the set's KEEP faces must
    // carry Mark.
    std::vector<int> keepFaces;
    if (!FilterByAttribute(set, true, pf::GetAttdef(pf::Attdef::Keep), keepFaces)) return 0;
    bool marked = false;
    if (!AnyEdgeMarked(keepFaces, &marked)) return 0;
    *chosen = marked;
    return 1;
}

// Appends to both output vectors without clearing them, so the caller passes them empty. After a
// return of 0 they may hold the sets chosen before the failure.
int SelectToolFaceSets(const std::vector<std::vector<int>>& first, const std::vector<std::vector<int>>& second,
                       std::vector<int>& faces, std::vector<int>& firstFaces) {
    const RibBuilderState& s = RibState();
    std::vector<int> secondGroupKeep;
    // The second group's KEEP faces are gathered only for the case in which FaceSetTouchesProfile
    // reads them; otherwise the list stays empty.
    if (s.mode == kRibModeWeb && !s.extend) {
        std::vector<int> all;
        for (const auto& set : second) all.insert(all.end(), set.begin(), set.end());
        if (!FilterByAttribute(all, true, pf::GetAttdef(pf::Attdef::Keep), secondGroupKeep)) return 0;
    }
    for (const auto& set : first) {
        bool chosen = false;
        if (!SelectToolFaceSet(set, secondGroupKeep, &chosen)) return 0;
        // The empty test protects front() below.
        if (!chosen || set.empty()) continue;
        faces.insert(faces.end(), set.begin(), set.end());
        firstFaces.push_back(set.front());
    }
    return 1;
}

// Returns 1 on success, unlike the pf and xp calls, which report an error as nonzero. Only the
// first face of each chosen set is passed, as the selector of the region to include.
int UniteFaceSets(const xp::TrackPairs& pairs, int body, int tool, const std::vector<int>& firstFaces) {
    std::vector<int> targetFaces, toolFaces;
    if (pf::BodyAskFaces(body, targetFaces) || pf::BodyAskFaces(tool, toolFaces)) return 0;
    std::vector<BooleanMatchRecord> matches;
    FillRibMatches(pairs, matches);
    xp::FaceBooleanOptions options;
    options.function = GM_boolean_unite;
    options.selectedFaces = firstFaces;
    options.selection = GM_boolean_select_include;
    options.matches = &matches;
    options.commonEdgePairs = static_cast<int>(matches.size());
    options.notSheetMetal = true;
    options.newRoute = true;
    int status = 0;
    std::vector<int> reports, results;
    const int err = xp::FaceBoolean(targetFaces, toolFaces, options, &status, &reports, results);
    // Anything but a single resulting body counts as failure, even when the kernel reports no
    // error.
    if (err || status == GM_boolean_result_failed || results.size() != 1) return 0;
    pf::DebugCheckBodyUnused(body, "output");
    return 1;
}

int UniteRibToolWithBody(int partBody, int* tool, int version) {
    RibBuilderState& s = RibState();
    const bool finiteWebAsIs = s.mode == kRibModeWeb && s.finite && !s.extend;
    pf::PartitionMark mark;
    // The mark has to be made before the imprint, which changes the part. It exists only for a
    // finite web without extension and a version above 1, and its presence later decides whether
    // the whole-tool union may be tried.
    if (finiteWebAsIs && version > 1) {
        int partition = 0;
        if (pf::AskPartition(partBody, &partition) || mark.Make(partition)) return 0;
    }
    xp::TrackPairs pairs;
    bool accepted = false;
    const int imprinted = xp::ImprintBodiesTracked(partBody, *tool, &pairs, &accepted);
    // An imprint error ends the build unless it was flagged as accepted; an accepted one goes on
    // to the test below and is reported as the tool having no face set.
    if (imprinted && !accepted) return 0;
    xp::BooleanResults results;
    // A tool that meets the part nowhere has no face set.
    if (accepted || (pairs.targetEdges.empty() && pairs.targetVertices.empty())) {
        s.failureStage = kRibStageNoFaceSet;
        return 0;
    }
    if (xp::ImprintToolEdges(partBody, *tool, pairs, GM_boolean_unite, &results)) return 0;
    if (results.first.empty()) {
        s.failureStage = kRibStageNoFaceSet;
        return 0;
    }
    std::vector<int> faces, firstFaces;
    // Here every nonempty set of the first group is taken, with no look at KEEP, TempFace or Mark.
    // The other cases go through SelectToolFaceSets.
    if (finiteWebAsIs) {
        for (const auto& g : results.first) {
            if (g.faces.empty()) continue;
            faces.insert(faces.end(), g.faces.begin(), g.faces.end());
            firstFaces.push_back(g.faces.front());
        }
    } else {
        std::vector<std::vector<int>> first, second;
        for (const auto& g : results.first) first.push_back(g.faces);
        for (const auto& g : results.second) second.push_back(g.faces);
        if (!SelectToolFaceSets(first, second, faces, firstFaces)) return 0;
    }
    if (firstFaces.empty()) {
        s.failureStage = kRibStageNoRegion;
        return 0;
    }
    // This must come after the selection, which reads these attributes, and before the union,
    // which would otherwise work on a tool still carrying them.
    if (!DeleteRibTemporaryAttributes(*tool)) return 0;
    if (UniteFaceSets(pairs, partBody, *tool, firstFaces)) {
        *tool = 0;  // consumed by the union
        return 1;
    }
    // Without a mark there is no state to return to, so the failed local union is the final
    // result.
    if (!mark.Tag()) return 0;
    // The local union failed: back to before the imprint, and the whole tool
    // united with the part.
    if (mark.Goto()) return 0;
    // The first deletion came after the mark, so going back to the mark undoes it and the
    // attributes have to be deleted again.
    if (!DeleteRibTemporaryAttributes(*tool)) return 0;
    GM_boolean_o10_t options = pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, true, true, false);
    int tools[1] = {*tool};
    std::vector<int> out;
    if (pf::BodyBoolean(partBody, 1, tools, options, out) || out.size() != 1) return 0;
    *tool = 0;
    pf::DebugCheckBodyUnused(partBody, "output");
    return 1;
}

// Owners are added to whatever the vector already holds, each once, so an entity with two
// attributes of the definition is listed and cleared a single time. With deleteThem set, entries
// the caller passed in are cleared too. Any failure empties the vector.
int CollectAttributeOwners(std::vector<int>& owners, int attdef, int body, bool deleteThem) {
    std::vector<int> attribs;
    if (!attdef || pf::PartAskAllAttribs(body, attdef, attribs)) {
        owners.clear();
        return 0;
    }
    for (int a : attribs) {
        int owner = 0;
        if (pf::AttribAskOwner(a, &owner)) {
            owners.clear();
            return 0;
        }
        if (!Contains(owners, owner)) owners.push_back(owner);
    }
    // Deletion starts only after all owners are known, so the attribute tags being walked above
    // are still valid when their owners are asked.
    if (deleteThem)
        for (int owner : owners) {
            int deleted = 0;
            if (pf::EntityDeleteAttribs(owner, attdef, &deleted)) {
                owners.clear();
                return 0;
            }
        }
    return 1;
}

int DeleteAllAttributesOfDefinition(int attdef, int body) {
    std::vector<int> owners;
    return CollectAttributeOwners(owners, attdef, body, true);
}

// Stops at the first definition that is missing or cannot be deleted, so after a return of 0 the
// earlier ones in the table are already gone from the body. A body that merely carries none of
// them is not treated as an error here.
int DeleteRibTemporaryAttributes(int body) {
    using pf::Attdef;
    static const Attdef kTemporary[] = {Attdef::Keep, Attdef::TempFace, Attdef::Mark, Attdef::Start,
                                        Attdef::End,  Attdef::Left,     Attdef::Right};
    for (Attdef a : kTemporary) {
        const int def = pf::GetAttdef(a);
        if (!def || !DeleteAllAttributesOfDefinition(def, body)) return 0;
    }
    return 1;
}
