// Round completion: every pending blend of the body is made in one kernel
// call; the blend faces are checked and named (names captured from the
// rounded edges move to the faces made from them, corner patches are named
// from their restored neighbours, boundary edges get token names), the
// names are verified and redundant topology next to the blends is removed.

#include "blend/BlendNaming.h"
#include "blend/Rounds.h"

#include "frame/Platform.h"
#include "frame/TokenAttributes.h"

#include <namingsvc/namingsvc.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include <map>
#include <utility>

namespace {

constexpr const char* kFile = "Jmblends";
constexpr const char* kBlendEdgeFunction = "SurfEdgeBlendFunc";
constexpr const char* kPatchFunction = "JMRoundPatchBindFunction";
// Counts the calls of JMCompleteRound across all bodies and features, so labels end in _0, _1, _2
// and two calls for one feature can be told apart.
int g_labelCounter = 0;

// Writes the low byte first and always four bytes, whatever the byte order of the machine. 576 is
// 0x240 and becomes 40 02 00 00 in hex; -1 becomes four ff bytes through the unsigned cast.
void putInt(std::vector<unsigned char>& key, int v) {
    for (int i = 0; i < 4; ++i) key.push_back(static_cast<unsigned char>((static_cast<unsigned>(v) >> (8 * i)) & 0xff));
}

// Shared last step of the three token attribute functions below. A failure is reported under the
// name of the caller passed in fn and then returned.
HRESULT bind(IUnknown* domain, int entity, int featureId, const std::vector<unsigned char>& key, const char* fn) {
    HRESULT hr = pf::CreateBoundName(domain, entity, kBlendEdgeFunction, GUID_NULL, featureId,
                                     static_cast<int>(key.size()), key.data(), 1, 0);
    if (FAILED(hr)) pf::ReportError(hr, nullptr, kFile, __LINE__, fn);
    return hr;
}

std::vector<int> faceEdges(int face) {
    std::vector<int> out;
    pf::FaceAskEdges(face, out);
    return out;
}

void l_WriteFixBlendsOptions(const GM_BODY_fix_blends_o_t& o) {
    if (RoundReportName().empty()) return;
    char line[128];
    if (o.vertex_blend) {
        AppendRoundReport("Setting vx_blend_data.vertex_blend to GM_LOGICAL_true\n");
        std::snprintf(line, sizeof line, "Setting vx_blend_data.n_vertices : %d\n", o.n_vertices);
        AppendRoundReport(line);
    } else {
        AppendRoundReport("Setting vx_blend_data.vertex_blend to GM_LOGICAL_false\n");
    }
    AppendRoundReport(o.transfer == GM_blend_transfer_topol_yes_c ? "Setting transfer to GM_blend_transfer_topol_yes_c\n"
                                                                   : "Setting transfer to GM_blend_transfer_topol_no_c\n");
    AppendRoundReport(o.update == GM_blend_edge_update_0_c   ? "Setting update to GM_blend_edge_update_0_c\n"
                      : o.update == GM_blend_edge_update_1_c ? "Setting update to GM_blend_edge_update_1_c\n"
                                                             : "Setting update to GM_blend_edge_update_default_c\n");
}

struct CapturedEdgeName {
    int edge = 0;
    pf::CapturedName name;
};

// The first record of an edge wins. -1 means the edge was not among the rounded ones, which
// JMCompleteRound takes as a patch under the new naming and as a failure under the old.
int l_FindCapturedEdge(int edge, const std::vector<CapturedEdgeName>& records) {
    for (size_t i = 0; i < records.size(); ++i)
        if (records[i].edge == edge) return static_cast<int>(i);
    return -1;
}

// What is kept of one fin of a rounded edge: the token of the edge and the sense of the fin. The
// face it belongs to is in the key of finMap.
struct FinSense {
    int token = 0;
    bool positive = false;
};

// What the completion holds until it returns.
struct Held {
    std::vector<CapturedEdgeName> captured;
    ComPtr<IUnknown> feature, table;
};

}  // namespace

// Fix-blends options by feature type and version.
GM_BODY_fix_blends_o_t RoundFixBlendsOptions(unsigned version, int type, const RoundSetbacks& setbacks, const int* fourth,
                                  bool* newNaming) {
    GM_BODY_fix_blends_o_t o = pf::FixBlendsOptions();
    o.n_setbacks = static_cast<int>(setbacks.count);
    o.setback_edges = setbacks.edges;
    o.setback_ends = setbacks.ends;
    o.setback_distances = setbacks.distances;
    // Vertex blending is on only if the fourth option is given and equals 153; a null pointer
    // turns it off.
    o.vertex_blend = fourth && *fourth == 153 ? 1 : 0;
    o.n_vertices = 0;
    // update: GM_blend_edge_update_0_c, _3_c, _4_c, _5_c below the versions of each column
    struct Gate {
        int type;
        unsigned v0, v3, v4, v5;  // 0: no such column
    };
    // The limits of a row must rise from left to right, because the first one above the version
    // decides. Type 10 gives update 0 for version 1, update 3 for 2 to 6, update 4 for 7 and 8,
    // update 5 for 9 to 11 and the default from 12 on. Type 85 has no first column, so version 0
    // gives update 3, versions 1 and 2 give update 5.
    static const Gate gates[] = {{10, 2, 7, 9, 12}, {88, 1, 4, 5, 8},  {58, 4, 8, 9, 11}, {51, 4, 8, 10, 12},
                                 {52, 4, 8, 10, 12}, {24, 2, 5, 6, 8},  {9, 2, 7, 8, 10},  {85, 0, 1, 0, 3},
                                 {119, 0, 0, 0, 3},  {114, 0, 0, 0, 2}};
    o.update = GM_blend_edge_update_default_c;
    for (const Gate& g : gates) {
        if (g.type != type) continue;
        if (g.v0 && version < g.v0) o.update = GM_blend_edge_update_0_c;
        else if (g.v3 && version < g.v3) o.update = GM_blend_edge_update_3_c;
        else if (g.v4 && version < g.v4) o.update = GM_blend_edge_update_4_c;
        else if (g.v5 && version < g.v5) o.update = GM_blend_edge_update_5_c;
        break;
    }
    // Types 85, 119 and 114 are not tested here and so get the newer token at every version.
    const bool old108 = (type == 10 && version < 6) || (type == 88 && version < 2) ||
                        ((type == 58 || type == 51 || type == 52) && version < 5) || (type == 24 && version < 3) ||
                        (type == 9 && version < 4);
    o.token_108 = old108 ? GM_blend_update_token_old_c : GM_blend_update_token_c;
    // Also decides newNaming, the opposite of this flag. It controls whether a blend face without
    // a captured source edge is named as a patch or fails the round, so a changed limit changes
    // the naming as well as the geometry.
    const bool old188 = (type == 10 && version < 13) || (type == 88 && version < 9) || (type == 58 && version < 12) ||
                        ((type == 51 || type == 52) && version < 13) || (type == 24 && version < 9) ||
                        (type == 9 && version < 11) || (type == 85 && version < 4) || (type == 119 && version < 5) ||
                        (type == 114 && version < 3);
    o.token_188 = old188 ? GM_blend_token_g_old_c : GM_blend_token_g_c;
    *newNaming = !old188;
    return o;
}

// The key is seven bytes: 1, the kind 0, the sense and four bytes of token. The kind in the second
// byte keeps the keys of the three functions apart. Earlier names of the entity are removed first.
HRESULT l_CreateTokenFinSenseAttribute(IUnknown* domain, int entity, int featureId, bool positive, int token) {
    std::vector<unsigned char> key{1, 0, static_cast<unsigned char>(positive ? 1 : 0)};
    putInt(key, token);
    pf::RemoveNames(entity, 1);
    return bind(domain, entity, featureId, key, "l_CreateTokenFinSenseAttribute");
}

// The key is 1, the kind 1, the fromSources flag and four bytes for each token in the order given,
// so two tokens make eleven bytes. Null or empty tokens leave a key of three bytes.
HRESULT l_CreateTokenBasedAttribute(IUnknown* domain, int entity, int featureId, bool fromSources,
                                    const std::vector<int>* tokens) {
    std::vector<unsigned char> key{1, 1, static_cast<unsigned char>(fromSources ? 1 : 0)};
    if (tokens)
        for (int t : *tokens) putInt(key, t);
    pf::RemoveNames(entity, 1);
    return bind(domain, entity, featureId, key, "l_CreateTokenBasedAttribute");
}

// The third byte packs both choices: 0 for u min, 1 for u max, 2 for v min and 3 for v max. Names
// already on the entity stay.
HRESULT l_CreateTokenUVMinMaxAttribute(IUnknown* domain, int entity, int featureId, bool v, bool max, int token) {
    std::vector<unsigned char> key{1, 2, static_cast<unsigned char>((v ? 2 : 0) + (max ? 1 : 0))};
    putInt(key, token);
    return bind(domain, entity, featureId, key, "l_CreateTokenUVMinMaxAttribute");
}

// Works in a fixed order: tokens, existing name faults and edge identities are gathered while the
// rounded edges still exist, then the blends are fixed, then names are given and the clean-up
// runs. After the entry check every exit goes through finish. The result may be a kernel error, a
// blend fault, a failed HRESULT as int, 5016 or 9999.
extern "C" int JMCompleteRound(IUnknown* domain, TAG_LIST* edges, int body, int featureId, int* warning,
                               RoundSetbacks setbacks, unsigned int version, int type, TAG_LIST* blendFaces,
                               int* fourthOption, int* /*unused*/) {
    if (!pf::EntryCheck("JMCompleteRound").List(edges).Entities({body})) return GM_ERR_bad_argument;
    static const char* const kFn = "JMCompleteRound";
    Held held;
    // Selects the failure text in finish, which captures it by reference and so sees the value at
    // the time of the exit.
    bool namingStarted = false;
    int result = 0;

    // Label of the kernel call.
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, "_%d", g_labelCounter++);
    const std::string label = pf::FeatureDebugName(domain, featureId) + suffix;

    bool newNaming = false;
    const GM_BODY_fix_blends_o_t options = RoundFixBlendsOptions(version, type, setbacks, fourthOption, &newNaming);
    // Without a domain or with feature id -1 the blends are still made and cleaned up, but nothing
    // is captured or named.
    const bool naming = domain && featureId != -1;

    // Writes the outcome to the round report, and for a nonzero code the failure file too, then
    // returns the code so that an exit is one statement.
    auto finish = [&](int r) {
        if (r == 0) AppendRoundReport("ROUND Succeeds\n\n");
        else {
            char line[96];
            std::snprintf(line, sizeof line,
                          namingStarted ? "ROUND Monikerisation Failed with error: %d\n\n" : "ROUND Failed with error: %d\n\n",
                          r);
            AppendRoundReport(line);
            WriteRoundFailedFile(r);
        }
        return r;
    };

    int flags = 0;
    pf::AskBodyNamingFlags(domain, body, &flags);
    // Governs the token work: moniker table, fin senses, boundary edge names and verification.
    // With it off, blend faces and patches are still named.
    const bool namingMode = (flags & NmBodyNamingModeFlag) != 0;
    if (namingMode && naming) {
        // The rounded edges get tokens of the feature's moniker table.
        HRESULT hr = pf::FeatureOfNamingId(domain, featureId, &held.feature);
        if (SUCCEEDED(hr)) hr = QX_GetMonikerTableForTheGivenFeature(domain, held.feature, &held.table);
        // Success with an empty table is turned into a failure, since the table is used here and
        // again for the boundary edges.
        if (SUCCEEDED(hr) && !held.table) hr = E_POINTER;
        // Must run before the capture loop, which reads the tokens back from the edges.
        if (SUCCEEDED(hr)) hr = JMMonikerTableUpdateAndAttributeEntities(held.table, held.feature, domain, edges);
        if (FAILED(hr)) {
            pf::ReportError(hr, nullptr, kFile, __LINE__, kFn);
            return finish(9999);  // nothing fixed: the group rolls back
        }
    }

    // Names at fault before the fix (a cut that split a face under one name):
    // the round answers only for the faults it makes.
    std::vector<int> faultsBefore;
    if (namingMode && naming && FAILED(pf::BodyNameFaults(domain, body, &faultsBefore))) return finish(9999);

    // Capture the identities of the rounded edges and the senses of their fins.
    std::map<std::pair<int, int>, FinSense> finMap;
    // Keyed by rounded edge and adjacent face, so an edge between two faces leaves two entries
    // with the same token. If both fins lie on one face, the later entry replaces the earlier.
    if (edges)
        for (int k = 0; k < edges->Count(); ++k) {
            const int edge = (*edges)[k];
            if (!edge) continue;
            // The record is kept even if the edge belongs to another body and its name stays
            // empty. A blend face that gives such an edge as its source then ends the round with
            // 9999 instead of being taken for a patch.
            CapturedEdgeName rec{edge, {}};
            if (naming && pf::GetOwningBody(edge) == body) {
                if (FAILED(rec.name.Capture(domain, edge, featureId, body))) return finish(9999);
                if (namingMode) {
                    int token = 0;
                    JMAttributeHasTokenAttribute(edge, &token, nullptr);
                    std::vector<int> fins;
                    pf::EdgeAskFins(edge, fins);
                    for (int fin : fins) {
                        int face = 0;
                        bool positive = false;
                        pf::FinAskFace(fin, &face);
                        pf::FinIsPositive(fin, &positive);
                        finMap[{edge, face}] = FinSense{token, positive};
                    }
                }
            }
            held.captured.push_back(std::move(rec));
        }

    l_WriteFixBlendsOptions(options);

    // Fix.
    pf::FixedBlends fixed;
    result = pf::BodyFixBlends(label.c_str(), body, options, &fixed);
    const int nBlends = static_cast<int>(fixed.faces.size()), fault = fixed.fault;
    const std::vector<int>& blends = fixed.faces;
    const std::vector<int>& sources = fixed.sources;
    {
        char line[128];
        if (result == 0 && fault == GM_blend_fault_none_c)
            AppendRoundReport(nBlends ? "GM_BODY_fix_blends Succeeds\n\n" : "GM_BODY_fix_blends Returned Zero blend faces\n\n");
        else {
            std::snprintf(line, sizeof line, "GM_BODY_fix_blends Failed with error: %d, Fault : %d\n\n", result, fault);
            AppendRoundReport(line);
        }
    }
    if (result) return finish(result);
    // The kernel call can succeed and still carry a fault, so both are tested. The two fault
    // entities are handed to the feature before the fault code is returned as the result.
    if (fault != GM_blend_fault_none_c) {
        ComPtr<IUnknown> feature;
        if (domain && SUCCEEDED(pf::FeatureOfNamingId(domain, featureId, &feature)))
            pf::UpdateFeatureFaceData(feature, {fixed.faultEntities[0], fixed.faultEntities[1]});
        return finish(fault);
    }
    // Zero blend faces count as a failure although the kernel reported none, so a body without
    // pending blends ends here.
    if (nBlends == 0) return finish(9999);
    namingStarted = true;

    // Filled before the naming starts, so the caller's list holds the new faces even when a naming
    // step fails.
    if (blendFaces)
        for (int f : blends) blendFaces->Add(f);
    // Free-form blend surfaces are checked; a fault is a warning.
    for (int i = 0; i < nBlends; ++i) {
        int surf = 0, cls = 0;
        // A face whose surface or class cannot be read is passed over, as are surfaces of other
        // classes.
        if (pf::FaceAskSurface(blends[i], &surf) || pf::AskClass(surf, &cls)) continue;
        if (cls != GM_CLASS_bsurf && cls != GM_CLASS_blendsf) continue;
        int nf = 0;
        if (pf::FaceCheckBlend(blends[i], &nf) == GM_ERR_OK && nf > 0 && warning) *warning = 576;
    }

    if (naming) {
        // Restored names. The pieces of an edge a cut split capture one
        // identity (the faces around them): a face whose restored name
        // another face of the body carries already takes the capture's next.
        std::vector<int> carried;
        {
            std::vector<int> bodyFaces;
            pf::BodyAskFaces(body, bodyFaces);
            for (int f : bodyFaces) {
                // Blend faces are left out because they get their names below; each one adds its
                // name to carried once it is settled.
                if (std::find(blends.begin(), blends.end(), f) != blends.end()) continue;
                std::vector<int> ints;
                if (SUCCEEDED(pf::AskEntityNameInts(f, ints))) carried.insert(carried.end(), ints.begin(), ints.end());
            }
        }
        // How many names of one capture are tried (a capture gives the next
        // name in turn: as many as there are pieces named before).
        constexpr int kNameTurns = 256;
        // One number in common with carried is enough for a clash. A face whose numbers cannot be
        // read does not clash.
        auto clashes = [&](int face) {
            std::vector<int> ints;
            pf::AskEntityNameInts(face, ints);
            for (int v : ints)
                if (std::find(carried.begin(), carried.end(), v) != carried.end()) return true;
            return false;
        };
        TAG_LIST restored, patches;
        for (int i = 0; i < nBlends; ++i) {
            // Three or more underlying faces mark a corner patch. Patches wait for the second loop
            // because their names are built from those of the restored faces, which must all be in
            // place first.
            if (fixed.underlying[(size_t)i].size() >= 3) {
                patches.Add(blends[i]);
                continue;
            }
            const int k = l_FindCapturedEdge(sources[i], held.captured);
            if (k < 0) {
                if (!newNaming) return finish(9999);
                patches.Add(blends[i]);
                continue;
            }
            int id = 0;
            pf::CapturedName& name = held.captured[(size_t)k].name;
            if (!name || name.NameId(&id) != S_OK || !id) return finish(9999);
            HRESULT hr = name.ApplyTo(blends[i], featureId);
            // The clashing name is removed before the capture applies its next one. If two pieces
            // came from one edge, the first takes the first name and adds it to carried; the
            // second gets that name, clashes, and moves on to the next. The loop stops at a free
            // name, at an error or after 256 retries.
            for (int tries = 0; SUCCEEDED(hr) && tries < kNameTurns && clashes(blends[i]); ++tries) {
                pf::RemoveNames(blends[i], 1);
                hr = name.ApplyTo(blends[i], featureId);
            }
            if (FAILED(hr)) return finish(static_cast<int>(hr));
            std::vector<int> ints;
            if (SUCCEEDED(pf::AskEntityNameInts(blends[i], ints))) carried.insert(carried.end(), ints.begin(), ints.end());
            restored.Add(blends[i]);
        }
        // Patch names.
        for (int p = 0; p < patches.Count(); ++p) {
            const int F = patches[p];
            std::vector<int> around;
            pf::AskTopolOfClass(F, GM_CLASS_face, around);
            std::vector<int> srcs;
            // Only neighbours with a restored name count as sources; a patch beside another patch
            // does not use it.
            for (int f : around)
                if (restored.Contains(f)) srcs.push_back(f);
            if (srcs.empty() && around.empty()) return finish(5016);
            // Fewer than two restored neighbours cannot tell the patch apart by their names
            // together, so it is named from a single source. A patch with no neighbouring face at
            // all has already ended the round with 5016.
            if (srcs.size() < 2) {
                HRESULT hr = pf::NameRoundFaceFromSingleSource(domain, F, featureId, body);
                if (FAILED(hr)) return finish(9999);
                continue;
            }
            // The key is a leading 1 and then the name numbers of the restored neighbours in the
            // order the kernel lists them. Two neighbours with one number each give twelve bytes.
            std::vector<unsigned char> key;
            putInt(key, 1);
            for (int s : srcs) {
                std::vector<int> ints;
                if (SUCCEEDED(pf::AskEntityNameInts(s, ints)))
                    for (int v : ints) putInt(key, v);
            }
            if (FAILED(pf::CreateBoundName(domain, F, kPatchFunction, GUID_NULL, featureId,
                                           static_cast<int>(key.size()), key.data(), 1, body)))
                return finish(9999);
        }
        if (namingMode) {
            // Boundary edges along the walls: named by the fin of the rounded edge.
            TAG_LIST finSense, unnamed;
            for (int i = 0; i < nBlends; ++i)
                for (int E : faceEdges(blends[i])) {
                    // An edge between two blend faces is reached from both. The first blend that
                    // reaches it decides, and the second visit is skipped.
                    if (finSense.Contains(E) || unnamed.Contains(E)) continue;
                    std::vector<int> faces;
                    pf::EdgeAskFaces(E, faces);
                    bool named = false;
                    if (faces.size() > 1)
                        for (int f : faces) {
                            // A hit means that f already bordered the source edge before the fix,
                            // so E runs along a wall of the blend. If edge 40 lay between faces 7
                            // and 9, the blend's edge on face 7 takes the sense stored under 40
                            // and 7. Edges with a single face, or with no hit, go to unnamed.
                            auto it = finMap.find({sources[i], f});
                            if (it == finMap.end()) continue;
                            HRESULT hr = l_CreateTokenFinSenseAttribute(domain, E, featureId, it->second.positive,
                                                                        it->second.token);
                            if (FAILED(hr)) return finish(static_cast<int>(hr));
                            finSense.Add(E);
                            named = true;
                            break;
                        }
                    if (!named) unnamed.Add(E);
                }
            // Other boundary edges: named from the tokens of their sources.
            if (!unnamed.IsEmpty()) {
                TAG_LIST blendEdges, surviving;
                for (int i = 0; i < nBlends; ++i) {
                    std::vector<int> edges;
                    pf::AskTopolOfClass(blends[i], GM_CLASS_edge, edges);
                    for (int e : edges) blendEdges.Add(e);
                }
                for (const auto& [key, sense] : finMap) {
                    // The fix may have consumed the rounded edge, so it is queried only if it
                    // still exists.
                    if (!pf::IsEntity(key.first)) continue;
                    std::vector<int> given;
                    pf::AskTopolOfClass(key.first, GM_CLASS_edge, given);
                    for (int g : given)
                        if (!blendEdges.Contains(g)) surviving.Add(g);
                }
                // The sources of each edge; their tokens come from one update
                // of the moniker table (entries are added in this order).
                struct Named {
                    int edge;
                    TAG_LIST srcs;
                    bool fromSources;
                };
                std::vector<Named> named;
                TAG_LIST allSources;
                for (int u = 0; u < unnamed.Count(); ++u) {
                    const int E = unnamed[u];
                    std::vector<int> edgesOfE;
                    pf::AskTopolOfClass(E, GM_CLASS_edge, edgesOfE);
                    TAG_LIST given, srcs;
                    for (int g : edgesOfE) given.Add(g);
                    bool fromSources = true;
                    // Sources are picked in three steps: surviving edges first, then edges already
                    // named by fin sense, and failing both all the given edges with fromSources
                    // false. If 5, 6 and 8 are given and only 6 survives, 6 is the single source.
                    // The flag goes into the key, so the last case stays distinct from the others.
                    for (int i = 0; i < given.Count(); ++i)
                        if (surviving.Contains(given[i])) srcs.Add(given[i]);
                    if (srcs.IsEmpty())
                        for (int i = 0; i < given.Count(); ++i)
                            if (finSense.Contains(given[i])) srcs.Add(given[i]);
                    if (srcs.IsEmpty()) {
                        srcs = given;
                        fromSources = false;
                    }
                    for (int i = 0; i < srcs.Count(); ++i)
                        if (srcs[i]) allSources.Add(srcs[i]);
                    named.push_back(Named{E, srcs, fromSources});
                }
                // One update covers the sources of all unnamed edges and must come before the loop
                // below, which reads the tokens from them.
                if (FAILED(JMMonikerTableUpdateAndAttributeEntities(held.table, held.feature, domain, &allSources)))
                    return finish(9999);
                for (Named& n : named) {
                    std::vector<int> tokens;
                    for (int i = 0; i < n.srcs.Count(); ++i) {
                        int token = 0;
                        // A source without a token adds nothing to the key, so the number of
                        // tokens can be smaller than the number of sources.
                        if (n.srcs[i] && JMAttributeHasTokenAttribute(n.srcs[i], &token, nullptr) == 0)
                            tokens.push_back(token);
                    }
                    if (FAILED(l_CreateTokenBasedAttribute(domain, n.edge, featureId, n.fromSources, &tokens)))
                        return finish(9999);
                }
            }
            // Verification.
            pf::NameFault nameFault = pf::NameFault::None;
            // Gets the faults found before the fix so that they are not charged to this round.
            // Either kind of remaining fault is reported with its own text and then ends the round
            // with 9999.
            if (FAILED(pf::CheckBodyNames(domain, body, &nameFault, &faultsBefore))) return finish(9999);
            if (nameFault == pf::NameFault::Shared)
                pf::ReportError(E_FAIL, "Multiple entities have the same name!", kFile, __LINE__, kFn);
            else if (nameFault == pf::NameFault::Unnamed)
                pf::ReportError(E_FAIL, "Found an unnamed entity!", kFile, __LINE__, kFn);
            if (nameFault != pf::NameFault::None) return finish(9999);  // broken names: the group rolls back
        }
    }

    // Clean-up next to the blends; errors are passed over. Only an edge
    // between faces on surfaces of one kind can be redundant: the others are
    // left without asking the kernel (each ask unifies the whole body).
    TAG_LIST boundary;
    // All boundary edges are gathered before the first deletion, because deleting topology changes
    // the edges of the faces being walked.
    for (int i = 0; i < nBlends; ++i)
        for (int E : faceEdges(blends[i])) boundary.Add(E);
    for (int k = 0; k < boundary.Count(); ++k) {
        const int E = boundary[k];
        // An earlier deletion may have taken this edge with it, so its existence is checked again
        // at each turn.
        if (!E || !pf::IsEntity(E)) continue;
        std::vector<int> faces;
        pf::EdgeAskFaces(E, faces);
        int kinds[2] = {0, 0};
        for (size_t f = 0; f < faces.size() && f < 2; ++f) {
            int surf = 0;
            if (pf::FaceAskSurface(faces[f], &surf) == GM_ERR_OK) pf::AskClass(surf, &kinds[f]);
        }
        // Compares surface classes only: an edge between a plane and a cylinder is skipped, one
        // between two planes goes to the kernel, which decides. An edge without exactly two faces,
        // or whose first class could not be read, is passed to the kernel as well.
        if (faces.size() == 2 && kinds[0] && kinds[0] != kinds[1]) continue;
        pf::TopolDeleteRedundant(E);
    }
    return finish(0);
}
