// The fillet weld bead.
#include "weld/FilletWeldBead.h"

#include <gmkernel/gm.h>

#include <algorithm>
#include <utility>

#include "frame/MarkAttribute.h"
#include "frame/Platform.h"
#include "frame/PlatformWeld.h"
#include "frame/TokenAttributes.h"
#include "loft/LoftFaceMaps.h"
#include "loft/LoftQueries.h"
#include "sweep/SweepAlongWire.h"
#include "thin/ThinWallReports.h"

namespace weld {

namespace {

constexpr double kWeldOffsetTolerance = 1e-5;
constexpr int kWeldJournalFlag = 5;
// The sweep as the bead calls it: alignment, feature type and the route.
constexpr int kWeldSweepAlignment = 21560;
constexpr int kWeldSweepFeatureType = 88;
constexpr int kWeldSweepReserved18 = 1;
// The version from which open paths' end caps get bound names.
constexpr int kWeldCapNamesVersion = 1;
// Bytes of an end-cap key before the tokens.
constexpr std::size_t kEndKeyHeader = 3;
constexpr std::uint8_t kEndKeyStart = 1;
constexpr std::uint8_t kEndKeyEnd = 0;

bool ListHas(const TAG_LIST& list, int tag) {
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] == tag) return true;
    return false;
}
void AddOnce(TAG_LIST* list, int tag) {
    if (!ListHas(*list, tag)) list->Add(tag);
}
// Zero entries are dropped, so the result holds real tags only.
std::vector<int> AsVector(const TAG_LIST& list) {
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        if (list[i]) out.push_back(list[i]);
    return out;
}

// The edges of the faces, each once.
std::vector<int> EdgesOfFaces(const std::vector<int>& faces) {
    // A face whose edges cannot be asked is passed over without an error. An edge shared by two of
    // the faces is listed where it is first met.
    std::vector<int> out;
    for (int f : faces) {
        std::vector<int> edges;
        if (pf::AskTopolOfClass(f, GM_CLASS_edge, edges) != 0) continue;
        for (int e : edges)
            if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    }
    return out;
}

// The imprint mark of an entity, or 0.
int ImprintMarkOf(int entity) {
    // Just the first integer of the first attribute counts. A failed query and a missing mark both
    // give 0, so 0 cannot serve as a mark.
    const int attdef = pf::GetAttdef(pf::Attdef::Imprint);
    std::vector<int> attribs, ints;
    if (!attdef || pf::EntityAskAttribs(entity, attdef, attribs) != 0 || attribs.empty() ||
        pf::AttribAskInts(attribs[0], 0, ints) != 0 || ints.empty())
        return 0;
    return ints[0];
}

// The sweep's face map, freed when the step ends.
struct FaceMapHolder {
    // The destructor covers every return of the sweep step, including those where no map was made.
    // A copy of the holder would free the same map twice, so keep it a plain local.
    tagJMFaceToEdgeMap* map = nullptr;
    ~FaceMapHolder() { JMDeleteFaceToEdgeMap(&map); }
};

}  // namespace

// remaining doubles as the record of unvisited faces: a face leaves it on entering group, which
// ends the walk on cyclic neighbourhoods and keeps faces outside the list out. With remaining {1,
// 2, 3} and only 1 and 2 adjacent, a call for 1 leaves {3} and gives the group {1, 2}. On a
// failure both lists stay partly changed.
HRESULT JMCollectConnectedFaces(int face, std::vector<int>& remaining, std::vector<int>& group) {
    // Depth first, as a recursion over the neighbours would visit them.
    struct Level {
        std::vector<int> neighbours;
        std::size_t next = 0;
    };
    const auto take = [&](int f, std::vector<Level>& stack) -> HRESULT {
        remaining.erase(std::remove(remaining.begin(), remaining.end(), f), remaining.end());
        group.push_back(f);
        Level level;
        if (pf::AskTopolOfClass(f, GM_CLASS_face, level.neighbours) != 0) return E_FAIL;
        stack.push_back(std::move(level));
        return S_OK;
    };
    std::vector<Level> stack;
    if (FAILED(take(face, stack))) return E_FAIL;
    while (!stack.empty()) {
        Level& top = stack.back();
        if (top.next >= top.neighbours.size()) {
            stack.pop_back();
            continue;
        }
        // The index moves on and f is copied before take runs, because take may grow the stack and
        // so invalidate the reference top.
        const int f = top.neighbours[top.next++];
        if (std::find(remaining.begin(), remaining.end(), f) == remaining.end()) continue;
        if (FAILED(take(f, stack))) return E_FAIL;
    }
    return S_OK;
}

// Splits each set's faces into connected groups and makes one sheet body per group, added to the
// set's sheets. Version 0 puts no tags on the edges, so it can do without the tag definition.
HRESULT JMMakeWeldSheets(int count, WeldFaceSetInput* sets, int version) {
    const int tagAttdef = pf::GetAttdef(pf::Attdef::Tag);
    if (version != 0 && !tagAttdef) return E_FAIL;
    for (int i = 0; i < count; ++i) {
        std::vector<int> working = AsVector(sets[i].faces);
        // Each pass takes at least the front face out of working, so the loop ends.
        while (!working.empty()) {
            std::vector<int> group;
            if (FAILED(JMCollectConnectedFaces(working.front(), working, group))) return E_FAIL;
            // Each face is marked with its own tag. JMFindFilletWeldEndEntities later compares
            // such marks with the member face lists to tell which side a face belongs to.
            for (int f : group)
                if (JMSetMarkAttribute(f, f) != 0) return E_FAIL;
            std::vector<int> tagged;
            if (version != 0) {
                for (int e : EdgesOfFaces(group)) {
                    bool has = false;
                    if (pf::EntityHasAttribute(e, tagAttdef, &has) != 0) return E_FAIL;
                    // An edge that already has the attribute keeps its value and is not listed, so
                    // the removal below takes off only what was added here.
                    if (has) continue;
                    if (pf::AttribCreateInt(e, tagAttdef, e) != 0) return E_FAIL;
                    tagged.push_back(e);
                }
            }
            int sheet = 0;
            const int err = pf::KernelFaceMakeSheetBody(group, &sheet);
            // The error is looked at after this loop, so the member's edges lose their temporary
            // tags when the sheet could not be made as well.
            for (int e : tagged) pf::DeleteAttribs(e, tagAttdef);
            if (err != 0 || !sheet) return E_FAIL;
            sets[i].sheets.Add(sheet);
        }
    }
    return S_OK;
}

// Moves all faces of the sheet by one distance. Returns 0, the kernel's error, or
// kWeldOffsetNotDone when the call itself succeeded but its status says the offset was not done.
int JMOffsetSheetFaces(int sheet, double distance) {
    std::vector<int> faces;
    if (int err = pf::BodyAskFaces(sheet, faces)) return err;
    std::vector<double> distances(faces.size(), distance);
    // The report comes before the offset so that the saved body is the one the call started from.
    // The names are built from 0 and 0 each time, so with several sheets the files hold the last
    // one.
    if (pf::DebugFlag(kWeldJournalFlag))
        JMWriteFaceOffsetReport(0, 0, sheet, static_cast<int>(faces.size()), faces.data(), distances.data(),
                                kWeldOffsetTolerance, false);
    int status = 0;
    if (int err = pf::FaceOffset2(faces, distances, kWeldOffsetTolerance, &status)) return err;
    if (status != GM_replace_done && status != GM_replace_done_changed) return kWeldOffsetNotDone;
    return 0;
}

// Stops at the first sheet that fails; sheets before it stay offset, and JMWeldFilletBead deletes
// them all with the face sets.
HRESULT JMOffsetWeldSheets(int count, WeldFaceSetInput* sets, double leg, int* featureError) {
    for (int i = 0; i < count; ++i) {
        for (int s = 0; s < sets[i].sheets.Count(); ++s) {
            const int sheet = sets[i].sheets[s];
            if (!sheet) continue;
            if (JMOffsetSheetFaces(sheet, leg) != 0) {
                *featureError = kFilletErrorOffset;
                return E_FAIL;
            }
            pf::DebugCheckBody(sheet, "roundedsheet");
        }
    }
    return S_OK;
}

// Sorting and removing duplicates makes the key independent of the order in which the entities
// were found; tokens is a copy, so the caller's list keeps its order. For the start end, tokens
// {258, 5, 5} give the bytes 0, 1, 1, then 5, 0, 0, 0, then 2, 1, 0, 0.
std::vector<std::uint8_t> FilletEndFaceKey(bool start, std::vector<int> tokens) {
    std::sort(tokens.begin(), tokens.end());
    tokens.erase(std::unique(tokens.begin(), tokens.end()), tokens.end());
    std::vector<std::uint8_t> key;
    key.reserve(kEndKeyHeader + 4 * tokens.size());
    key.push_back(0);
    key.push_back(start ? kEndKeyStart : kEndKeyEnd);
    key.push_back(1);
    for (int t : tokens) {
        // Going through unsigned keeps the shifts free of sign bits, and the lowest byte comes
        // first on every machine. A token of -2 becomes FE, FF, FF, FF.
        const auto u = static_cast<std::uint32_t>(t);
        for (int b = 0; b < 4; ++b) key.push_back(static_cast<std::uint8_t>((u >> (8 * b)) & 0xFF));
    }
    return key;
}

// All faces of one end get the same key, built from the tokens of both sides. An entity without a
// token is left out; if none has one, the key is just its three header bytes. An empty face list
// succeeds without naming anything.
HRESULT JMNameFilletWeldEndFaces(const TAG_LIST& faces, int endFlag, const TAG_LIST& first, const TAG_LIST& second,
                                 IUnknown* domain, int namingId, int body) {
    std::vector<int> tokens;
    for (const TAG_LIST* list : {&first, &second})
        for (int i = 0; i < list->Count(); ++i) {
            int token = 0;
            if ((*list)[i] && JMAttributeHasTokenAttribute((*list)[i], &token, nullptr) == 0) tokens.push_back(token);
        }
    const std::vector<std::uint8_t> key = FilletEndFaceKey(endFlag == 0, tokens);
    HRESULT hr = S_OK;
    for (int i = 0; i < faces.Count(); ++i) {
        if (!faces[i]) continue;
        hr = pf::CreateBoundName(domain, faces[i], kFilletBindFunction, GUID_NULL, namingId,
                                 static_cast<int>(key.size()), key.data(), 1, body);
        if (FAILED(hr)) return hr;
    }
    return hr;
}

// Goes from the path's end vertex to its edge, from there to the two sheet faces recorded on that
// edge, and looks up which boundary edge or vertex of each face the point lies on. Mind the order:
// secondFaces comes before firstFaces although firstSide comes before secondSide, and a swap would
// compile.
HRESULT JMFindFilletWeldEndEntities(int vertex, TAG_LIST* firstSide, TAG_LIST* secondSide, const TAG_LIST& secondFaces,
                                    const TAG_LIST& firstFaces) {
    tagGPosition at{};
    if (pf::AskPointOfEntity(vertex, &at) != 0) return E_FAIL;
    std::vector<int> edges;
    std::vector<GM_logical_t> senses;
    // The end of an open path has exactly one edge. A vertex between two path edges has two and is
    // refused.
    if (pf::VertexAskOrientedEdges(vertex, edges, senses) != 0 || edges.size() != 1) return E_FAIL;
    int a = 0, b = 0;
    if (JMGetFaceTagPair(edges[0], &a, &b) != 0) return E_FAIL;
    for (int tagged : {a, b}) {
        int member = 0;
        if (JMGetMarkAttribute(tagged, &member) != 0) return E_FAIL;
        // The first list is asked first, so a member face found in both lists counts for the first
        // side. A face in neither is skipped.
        TAG_LIST* side = ListHas(firstFaces, member) ? firstSide : ListHas(secondFaces, member) ? secondSide : nullptr;
        if (!side) continue;
        std::vector<int> topols;
        if (pf::FaceContainsVectors(tagged, {at}, topols) != 0) return E_FAIL;
        const int hit = topols.empty() ? 0 : topols[0];
        // A hit on the face itself means the point lies in its interior, so there is no boundary
        // entity to list.
        if (!hit || hit == tagged) continue;
        int cls = 0;
        if (pf::AskClass(hit, &cls) != 0) return E_FAIL;
        if (cls == GM_CLASS_edge) {
            int value = 0;
            // The value stored on the sheet's edge is listed, not the sheet's edge itself; an edge
            // without a value is passed over.
            if (JMGetTagValue(&value, hit) == 0) AddOnce(side, value);
        } else if (cls == GM_CLASS_vertex) {
            std::vector<int> around;
            if (pf::VertexAskEdges(hit, around) != 0) return E_FAIL;
            for (int e : around) {
                std::vector<int> faces;
                if (pf::EdgeAskFaces(e, faces) != 0) return E_FAIL;
                // Other faces may meet at this vertex, so only edges that border the tagged face
                // count. At a plain corner this can add two edges.
                if (std::find(faces.begin(), faces.end(), tagged) == faces.end()) continue;
                int value = 0;
                if (JMGetTagValue(&value, e) == 0) AddOnce(side, value);
            }
        }
    }
    return S_OK;
}

// Relies on the imprint marks that the sweep step put on the bead's faces, so it must run after
// it. Each entity that PairFaceLists returns for the two face lists gets an empty label attribute.
// A non-zero result makes the caller drop the bead.
int JMLabelFilletWeldRootEdges(int bead) {
    const int label = pf::GetAttdef(pf::Attdef::Label);
    if (!label) return kWeldOffsetNotDone;
    std::vector<int> first, second, paired;
    if (int err = JMCollectImprintMarkOwners(bead, kImprintFirstMember, first)) return err;
    if (int err = JMCollectImprintMarkOwners(bead, kImprintSecondMember, second)) return err;
    // The marks the cap faces' edges took over from the section stay out.
    const auto facesOnly = [](std::vector<int>& list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](int e) {
                                      int cls = 0;
                                      // An entity whose class cannot be asked is dropped as well.
                                      return pf::AskClass(e, &cls) != 0 || cls != GM_CLASS_face;
                                  }),
                   list.end());
    };
    facesOnly(first);
    facesOnly(second);
    if (int err = pf::PairFaceLists(first, second, paired)) return err;
    for (int e : paired) {
        int attrib = 0;
        if (int err = pf::AttribCreateEmpty(e, label, &attrib)) return err;
    }
    return 0;
}

// Sweeps the profile along the path, hands marks and tags from profile edges to swept faces, and
// names the end caps of an open path. *bead stays 0 until all of this has succeeded; on a failure
// the swept body is deleted here.
HRESULT JMSweepFilletWeldSection(IUnknown* feature, int* profile, int path, IUnknown* domain, int namingId, int* bead,
                                 int* featureError, int version, IUnknown* table, WeldFaceSetInput& first,
                                 WeldFaceSetInput& second) {
    *bead = 0;
    FaceMapHolder map;
    std::vector<int> cleanBodies;
    HRESULT hr = S_OK;
    const int tagAttdef = pf::GetAttdef(pf::Attdef::Tag);
    int body = 0;
    const int swept = JMSweepAlongWire(domain, namingId, 0, profile, nullptr, path, 0, 0, feature,
                                       feature && domain ? 1 : 0, kWeldSweepAlignment, &body, &map.map,
                                       static_cast<unsigned>(version), kWeldSweepFeatureType, 0, 0,
                                       kWeldSweepReserved18, nullptr, nullptr, nullptr, nullptr, nullptr);
    // A missing map counts as a failed sweep, since the marks could not be handed over without it.
    // A body may exist all the same, so it is deleted.
    if (swept != 0 || !body || !map.map) {
        pf::DeleteIfAlive(body);
        *featureError = kFilletErrorSweep;
        return E_FAIL;
    }
    // The profile's marks go over to the faces swept from its edges.
    for (int i = 0; i < map.map->count; ++i) {
        const int face = map.map->faces[i];
        for (int k = 0; k < map.map->edgeCounts[i]; ++k) {
            const int edge = map.map->edges[i][k];
            if (const int mark = ImprintMarkOf(edge)) {
                // A face that already has this mark is left alone.
                if (ImprintMarkOf(face) != mark && JMSetImprintMark(face, mark) != 0) hr = E_FAIL;
            } else if (tagAttdef) {
                bool has = false;
                // The first unmarked edge wins: a face swept from unmarked edges 40 and 41 keeps
                // 40. Failing to write this tag does not fail the sweep, unlike failing to write a
                // mark.
                if (pf::EntityHasAttribute(face, tagAttdef, &has) == 0 && !has) pf::AttribCreateInt(face, tagAttdef, edge);
            }
        }
    }
    bool open = false;
    int e1 = 0, e2 = 0;
    // When the path cannot be asked, it is treated like a closed one: the caps get no bound names
    // and the step still succeeds.
    if (SUCCEEDED(hr) && version >= kWeldCapNamesVersion && pf::WireIsOpen(path, &open, &e1, &e2) == 0 && open) {
        int start = 0, end = 0;
        JMFindFilletWeldPathEnds(path, &start, &end);
        for (int which = 0; which < 2 && SUCCEEDED(hr); ++which) {
            const int vertex = which == 0 ? start : end;
            if (!vertex) continue;
            TAG_LIST firstSide, secondSide;
            // The face lists go in as second, then first, to match the parameter order.
            if (FAILED(JMFindFilletWeldEndEntities(vertex, &firstSide, &secondSide, second.faces, first.faces))) {
                hr = E_FAIL;
                break;
            }
            for (auto [list, set] : {std::pair{&firstSide, &first}, std::pair{&secondSide, &second}}) {
                if (list->IsEmpty() || !table) continue;
                int owner = 0;
                // The owner is noted before the update, so its temporary tokens are cleaned up
                // even when the update fails.
                if (pf::EdgeAskBody((*list)[0], &owner) == 0 && owner) cleanBodies.push_back(owner);
                // This must come before the naming below, which reads token attributes from the
                // entities of these same lists.
                hr = JMMonikerTableUpdateAndAttributeEntities(table, set->feature.Get(), set->domain.Get(), list);
                if (FAILED(hr)) break;
            }
            // The break above leaves only the inner loop. After a failure, this continue lets the
            // outer condition end the loop; with no entity found on either side, the caps keep the
            // names they have.
            if (FAILED(hr) || (firstSide.IsEmpty() && secondSide.IsEmpty())) continue;
            TAG_LIST caps;
            for (int c = 0; c < map.map->startCaps.Count(); ++c)
                if (which == 0) caps.Add(map.map->startCaps[c]);
            if (which == 1) {
                // A cap listed at both ends counts as a start cap, so it is not named a second
                // time with the key of the end.
                for (int i = 0; i < map.map->endCaps.Count(); ++i)
                    if (!ListHas(map.map->startCaps, map.map->endCaps[i])) caps.Add(map.map->endCaps[i]);
            }
            // Existing names are taken off before the bound name is created; this happens without
            // a domain too, and then no new name follows.
            for (int c = 0; c < caps.Count(); ++c)
                if (caps[c]) pf::RemoveNames(caps[c], 1);
            if (domain) hr = JMNameFilletWeldEndFaces(caps, which, firstSide, secondSide, domain, namingId, body);
        }
    }
    pf::DebugCheckBody(body, "filletsweep");
    // Both sides and both ends may lie on one body; sorting first lets unique reduce it to a
    // single cleanup. The cleanup stands before the failure test so that it runs either way.
    std::sort(cleanBodies.begin(), cleanBodies.end());
    cleanBodies.erase(std::unique(cleanBodies.begin(), cleanBodies.end()), cleanBodies.end());
    for (int b : cleanBodies) JMDeleteTemporaryAttributeTokens(b);
    if (FAILED(hr)) {
        pf::DeleteIfAlive(body);
        return hr;
    }
    *bead = body;
    return S_OK;
}

// Makes one bead for each non-zero path of each section. On a failure the beads finished so far
// stay in beads for the caller to delete.
HRESULT JMBuildFilletWeldBeads(WeldFaceSetInput* first, WeldFaceSetInput* second, WeldSectionList& sections,
                               IUnknown* domain, int namingId, IUnknown* feature, std::vector<int>& beads,
                               int* featureError, int version, IUnknown* table) {
    int profile = 0;
    HRESULT hr = S_OK;
    for (WeldSectionRecord& record : sections) {
        for (int p = 0; p < record.paths.Count() && SUCCEEDED(hr); ++p) {
            const int path = record.paths[p];
            if (!path) continue;
            // One variable serves all paths, so the previous profile goes before a new one is
            // made; the last one is deleted after the loops, also on a failure.
            pf::DeleteIfAlive(profile);
            profile = 0;
            if (FAILED(hr = JMMakeFilletWeldSection(path, domain, namingId, &profile, version))) break;
            int bead = 0;
            // record.first and record.second are indices into the two face set arrays.
            if (FAILED(hr = JMSweepFilletWeldSection(feature, &profile, path, domain, namingId, &bead, featureError,
                                                     version, table, first[record.first], second[record.second])))
                break;
            pf::DebugCheckBody(bead, "replacefillet");
            if (JMLabelFilletWeldRootEdges(bead) != 0) {
                // This bead is not in beads yet, so the caller's cleanup would not reach it.
                pf::DeleteIfAlive(bead);
                hr = E_FAIL;
                break;
            }
            beads.push_back(bead);
        }
        if (FAILED(hr)) break;
    }
    pf::DeleteIfAlive(profile);
    return hr;
}

}  // namespace weld

using namespace weld;

// Makes sheets from both face sets, offsets them by the legs, builds section wires, sweeps a bead
// along each path and unites the beads into one body. The order matters, since each step works on
// what the one before left in the sets or sections. members may be null, and then no part labels
// are written. *bead stays 0 on a failure, and a null required argument returns before any sheet
// is touched.
extern "C" HRESULT JMWeldFilletBead(int firstCount, WeldFaceSetInput* first, int secondCount, WeldFaceSetInput* second,
                                    const WeldLegRecord* legs, const WeldMemberPartList* members, IUnknown* feature,
                                    IUnknown* domain, int namingId, int* bead, int* featureError, int version) {
    if (!first || !second || !legs || !bead || !featureError) return E_INVALIDARG;
    *bead = 0;
    // Every body made here is deleted on a failure; the face sets' sheets go
    // with the face sets.
    std::vector<int> beads;
    WeldSectionList sections;
    // Returns the code it is given, so each error exit can clean up and return in one statement.
    // It deletes what beads holds at the time of the call, so that list must be kept up to date.
    const auto fail = [&](HRESULT hr) {
        for (int b : beads) pf::DeleteIfAlive(b);
        for (int i = 0; i < firstCount; ++i) first[i].DeleteSheets();
        for (int i = 0; i < secondCount; ++i) second[i].DeleteSheets();
        return hr;
    };
    HRESULT hr = JMMakeWeldSheets(firstCount, first, version);
    if (SUCCEEDED(hr)) hr = JMMakeWeldSheets(secondCount, second, version);
    if (FAILED(hr)) return fail(hr);
    if (FAILED(hr = JMOffsetWeldSheets(firstCount, first, legs->first, featureError)) ||
        FAILED(hr = JMOffsetWeldSheets(secondCount, second, legs->second, featureError)))
        return fail(hr);
    ComPtr<IUnknown> table;
    // Without a feature, a domain or a non-zero version the table stays null, and the sweep step
    // then skips the table update for its end entities.
    if (feature && domain && version != 0) {
        if (FAILED(hr = QX_GetMonikerTableForTheGivenFeature(domain, feature, table.ReleaseAndGetAddressOf())) ||
            !table)
            return fail(FAILED(hr) ? hr : E_FAIL);
    }
    if (FAILED(hr = JMMakeFilletWeldSectionWires(firstCount, first, secondCount, second, feature, domain, namingId,
                                                 sections, featureError, version, table.Get())))
        return fail(hr);
    if (FAILED(hr = JMBuildFilletWeldBeads(first, second, sections, domain, namingId, feature, beads, featureError,
                                           version, table.Get())))
        return fail(hr);
    // No path at all is not an error in the steps above, so it is caught here, before front() is
    // used on an empty list.
    if (beads.empty()) {
        *featureError = kFilletErrorNoPath;
        return fail(E_FAIL);
    }
    const int target = beads.front();
    // A single bead is already the result and needs no boolean. With three beads, the first is the
    // target and the other two are the tools.
    if (beads.size() > 1) {
        std::vector<int> tools(beads.begin() + 1, beads.end());
        GM_boolean_o10_t options = pf::BodyBooleanOptions(GM_boolean_unite, GM_boolean_keep_both, true, true, false);
        const pf::BooleanOutcome b = pf::BodyBoolean2Outcome(target, static_cast<int>(tools.size()), tools.data(),
                                                             options);
        // the tools the boolean took are gone; what it left stays listed
        beads.assign(1, target);
        for (int t : tools)
            if (t) beads.push_back(t);
        // Beads that do not touch stay regions of one body: the kernel
        // accepts such a unite with a warning.
        const bool done = (b.answer == 0 || b.answer == GM_ERR_bool_accepted) && b.status != GM_boolean_result_failed;
        // The first non-zero code wins: one already set, then the boolean's first report, then its
        // answer, and last the general sweep error, so a failed unite does not leave the feature
        // error at 0.
        if (!done && *featureError == 0 && b.hasReport) *featureError = pf::FeatureErrorFromKernelError(b.firstReport);
        if (!done && *featureError == 0) *featureError = pf::FeatureErrorFromKernelError(b.answer);
        if (!done) {
            if (*featureError == 0) *featureError = kFilletErrorSweep;
            return fail(E_FAIL);
        }
    }
    // The target is still in beads, so a failure to write the labels deletes the finished body as
    // well.
    if (members && FAILED(hr = JMWriteWeldMemberPartLabels(target, *members, namingId))) return fail(hr);
    // The sheets were only construction bodies, so they go on success too.
    for (int i = 0; i < firstCount; ++i) first[i].DeleteSheets();
    for (int i = 0; i < secondCount; ++i) second[i].DeleteSheets();
    *bead = target;
    return S_OK;
}
