// The lip and groove body creation: one lip piece per path edge, the pieces
// merged into one tool on the end faces they share, the tool united with
// (a lip) or subtracted from (a groove) the part body, first locally on the
// faces the pieces recorded as lying on the part, else on the whole bodies.
// Under the debug flags the inputs are journalled and the local boolean
// reported in the private diagnostics directory.
#include "plastic/LipFeature.h"

#include <gmkernel/gm.h>
#include <gmkernel/gm_ops.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/Platform.h"
#include "frame/PlatformFaceBoolean.h"
#include "frame/PlatformPattern.h"
#include "frame/PlatformTimers.h"
#include "plastic/Lip.h"
#include "plastic/LipFace.h"
#include "plastic/LipGeometry.h"

namespace plastic {

namespace {

// The tolerance of every match entry handed to the booleans.
constexpr double kLipMatchTolerance = 1e-4;
// Geometry closer than this counts as touching in the booleans.
constexpr double kLipBooleanTolerance = 1e-5;
constexpr int kMatchEntryVersion = 1;
constexpr int kMatchListVersion = 3;
constexpr int kBodyBooleanVersion = 10;
constexpr int kFaceBooleanVersion = 14;

std::atomic<int> lipJournalCounter{0};
std::atomic<int> grooveJournalCounter{0};

// What tells a lip from a groove in the body creation.
struct LipKind {
    bool lip;
    const char* function;      // timer sections
    const char* journalName;   // journal file stem
    const char* journalTitle;  // first journal line
    const char* journalBody;   // the body line's stem
    const char* base;          // debug body names
    const char* volume;
    const char* result;
    int booleanFunction;
    std::atomic<int>* counter;
};
const LipKind kLip{true,    "JMCreateLip", "lip",         "Lip",          "LIP", "LipBase", "LipVolume%d",
                   "LipResult", GM_boolean_unite, &lipJournalCounter};
const LipKind kGroove{false,       "JMCreateGroove", "groove",       "Groove",          "GROOVE",
                      "GrooveBase", "GrooveVolume%d", "GrooveResult", GM_boolean_subtract, &grooveJournalCounter};

GM_boolean_o10_t WholeBodyOptions(int function, GM_boolean_match_topol_t* matches) {
    GM_boolean_o10_t o{};
    o.o_t_version = kBodyBooleanVersion;
    o.function = function;
    o.reserved_int = 0;
    o.topology_match = matches;
    o.check_result = 1;
    o.flag_b = 0;
    o.flag_c = 0;
    o.side = GM_boolean_keep_both;
    o.selective = 1;
    o.separate_pieces = 0;
    o.token_b = GM_boolean_token_b;
    o.tolerance = kLipBooleanTolerance;
    o.tolerance_b = 0.0;
    const int tokens[6] = {GM_option_token_a, GM_option_token_a, GM_option_token_c,
                           GM_option_token_c, GM_option_token_d, GM_option_token_e};
    std::copy(tokens, tokens + 6, o.tokens);
    return o;
}

GM_boolean_o14_t LocalOptions(int function, GM_boolean_match_topol_t* matches, char checkResult) {
    GM_boolean_o14_t o{};
    o.o_t_version = kFaceBooleanVersion;
    o.function = function;
    o.reserved_int = 0;
    o.matched_region = nullptr;
    o.topology_match = matches;
    o.flags[0] = 0;
    o.flags[1] = 0;
    o.flags[2] = 0;
    o.flags[3] = 1;
    o.side = GM_boolean_keep_both;
    o.check_result = checkResult;
    o.flag_b = 0;
    o.token_b = GM_boolean_token_b;
    o.tolerance = kLipBooleanTolerance;
    o.tolerance_b = 0.0;
    const int tokens[5] = {GM_option_token_a, GM_option_token_a, GM_option_token_c, GM_option_token_c,
                           GM_option_token_d};
    std::copy(tokens, tokens + 5, o.tokens);
    o.token_c = GM_option_token_e;
    return o;
}

GM_boolean_match_t MatchEntry(const LipMatch& m) {
    GM_boolean_match_t e{};
    e.o_t_version = kMatchEntryVersion;
    e.target = m.entity;
    e.tool = m.matched;
    e.match_type = m.type;
    e.tolerance = kLipMatchTolerance;
    return e;
}

GM_boolean_match_topol_t MatchList(std::vector<GM_boolean_match_t>& entries) {
    GM_boolean_match_topol_t list{};
    list.o_t_version = kMatchListVersion;
    list.n_matches = static_cast<int>(entries.size());
    list.matches = entries.data();
    list.flag = 0;
    list.tolerance = 0.0;
    list.relax = GM_boolean_relax_off;
    return list;
}

bool IsFace(int entity) { return pf::IsOfClass(entity, GM_CLASS_face); }
bool IsEdge(int entity) { return pf::IsOfClass(entity, GM_CLASS_edge); }

int Identifier(int entity) {
    int id = 0;
    pf::AskIdentifier(entity, &id);
    return id;
}

// The face pairs of the matches sorted by the body of the matched face:
// the first body's faces into first, the second's into second (each with
// its partner in the other array). Edge matches are skipped. 3 when a
// matched face lies in neither body.
int SortFacePairs(const std::vector<LipMatch>& matches, int firstBody, int secondBody, std::vector<int>* first,
                  std::vector<int>* second) {
    for (const LipMatch& m : matches) {
        if (!IsFace(m.entity) || !IsFace(m.matched)) continue;
        int body = 0;
        if (int err = pf::FaceAskBody(m.matched, &body)) return err;
        if (body == firstBody) {
            first->push_back(m.matched);
            second->push_back(m.entity);
        } else if (body == secondBody) {
            first->push_back(m.entity);
            second->push_back(m.matched);
        } else {
            return kLipImpossible;
        }
    }
    return 0;
}

// The test-case journal of one call: the body and the working path.
void WriteJournal(const LipKind& kind, int body, const LipPathArrays& path) {
    const int n = kind.counter->fetch_add(1);
    const std::string stem = kind.journalName + std::to_string(n);
    if (std::FILE* f = pf::CreateDiagnosticFile(stem.c_str())) {
        std::fclose(f);
        (void)pf::TransmitDiagnosticBody(body, stem);
    }
    std::FILE* f = pf::CreateDiagnosticFile((stem + ".in").c_str());
    if (!f) return;
    std::fprintf(f, "%s\n", kind.journalTitle);
    std::fprintf(f, "BaseBody BODIES\\%s%d.kxt\n", kind.journalBody, n);
    std::fprintf(f, "nEdges %d\n", static_cast<int>(path.edges.size()));
    for (std::size_t i = 0; i < path.edges.size(); ++i) {
        std::fprintf(f, "LipnGrvEdge %d\n", Identifier(path.edges[i]));
        std::fprintf(f, "SideFace %d\n", Identifier(path.companions[i]));
        std::fprintf(f, "Width %.16f\n", path.values1[i]);
        std::fprintf(f, "Height %.16f\n", path.values2[i]);
    }
    std::fclose(f);
}

// The lip report of the local boolean (the file is written afresh).
std::FILE* WriteReport(int tool, int body, const std::vector<int>& targetFaces, const std::vector<int>& toolFaces,
                       const std::vector<LipMatch>& matches) {
    pf::DebugCheckBodyUnused(tool, "LipTool");
    pf::DebugCheckBodyUnused(body, "LipBlank");
    std::FILE* f = pf::RewriteDiagnosticFile("Lip.Rep");
    if (!f) return nullptr;
    std::fprintf(f, "nBlankFaces : %d\n", static_cast<int>(targetFaces.size()));
    for (std::size_t i = 0; i < targetFaces.size(); ++i)
        std::fprintf(f, "\t Face[%d] : %d\n", static_cast<int>(i), Identifier(targetFaces[i]));
    std::fprintf(f, "nToolFaces : %d\n", static_cast<int>(toolFaces.size()));
    for (std::size_t i = 0; i < toolFaces.size(); ++i)
        std::fprintf(f, "\t Face[%d] : %d\n", static_cast<int>(i), Identifier(toolFaces[i]));
    std::fprintf(f, "Number of Matching Regions : %d\n", static_cast<int>(matches.size()));
    for (const LipMatch& m : matches) {
        std::fprintf(f, "\n\t Tool Entity : (%s) %d\n", IsEdge(m.entity) ? "Edge" : "Face", Identifier(m.entity));
        std::fprintf(f, "\t Blank Entity : (%s) %d\n", IsEdge(m.matched) ? "Edge" : "Face", Identifier(m.matched));
        switch (m.type) {
        case GM_boolean_match_same: std::fprintf(f, "\t MatchType : Exact\n"); break;
        case GM_boolean_match_same_repeated: std::fprintf(f, "\t MatchType : Contains\n"); break;
        case GM_boolean_match_coincident: std::fprintf(f, "\t MatchType : Overlap\n"); break;
        case GM_boolean_match_style: std::fprintf(f, "\t MatchType : Imprinted\n"); break;
        default: break;
        }
    }
    return f;
}

int MergeVolume(int tool, int volume, std::multimap<int, int>* products);
void RenameMatchedFaces(int body, const std::multimap<int, int>& products);

// What is left of the pieces' lip attributes once the tool is part of the
// body (matches into faces the merges or the boolean replaced): they end
// with the call.
void DeleteLipAttributes(int body) {
    const int attdef = pf::GetAttdef(pf::Attdef::Lip);
    std::vector<int> found;
    if (!attdef || pf::PartAskAllAttribs(body, attdef, found)) return;
    for (int a : found) (void)pf::AttribDelete(a);
}

// The kernel session's continuity and self-intersection checks as the call
// found them, put back when it ends; off for its length unless the debug
// flag keeps them on.
class SessionChecks {
public:
    SessionChecks() {
        haveContinuity_ = pf::SessionAskCheckContinuity(&continuity_) == 0;
        haveSelfInt_ = pf::SessionAskCheckSelfInt(&selfInt_) == 0;
        if (!pf::DebugFlag(kLipDebugSessionChecks)) {
            (void)pf::SessionSetCheckContinuity(false);
            (void)pf::SessionSetCheckSelfInt(false);
        }
    }
    ~SessionChecks() {
        if (haveContinuity_) (void)pf::SessionSetCheckContinuity(continuity_);
        if (haveSelfInt_) (void)pf::SessionSetCheckSelfInt(selfInt_);
    }
    SessionChecks(const SessionChecks&) = delete;
    SessionChecks& operator=(const SessionChecks&) = delete;

private:
    bool continuity_ = false, selfInt_ = false;
    bool haveContinuity_ = false, haveSelfInt_ = false;
};

// Everything one call holds, released on every exit: the pieces, the
// volumes and the tool not consumed, the start mark (gone back to when the
// call failed), the session checks as they were.
class LipBuild {
public:
    LipBuild(const LipKind& kind, int body) : checks_(), kind_(kind), body_(body) {}
    ~LipBuild() {
        lips_.clear();
        for (int v : volumes_) pf::DeleteIfAlive(v);
        pf::DeleteIfAlive(tool_);
        if (failed_ && start_) start_.Goto();
    }
    LipBuild(const LipBuild&) = delete;
    LipBuild& operator=(const LipBuild&) = delete;

    int Run(IUnknown* domain, unsigned long namingId, int count, const int* edges, const int* sideFaces,
            const double* widths, const double* heights, JMBooleanFeatureStopWatch* watch) {
        failed_ = true;
        const int err = Build(domain, namingId, count, edges, sideFaces, widths, heights, watch);
        failed_ = err != 0;
        return err;
    }

private:
    int Build(IUnknown* domain, unsigned long namingId, int count, const int* edges, const int* sideFaces,
              const double* widths, const double* heights, JMBooleanFeatureStopWatch* watch);
    int MakePieces(IUnknown* domain, unsigned long namingId, int* localAllowed);
    int MergePieces();
    int Combine(int localAllowed);
    int WholeBody(GM_boolean_match_topol_t* matches);

    // First made, last gone: the checks are put back after everything else.
    SessionChecks checks_;
    const LipKind& kind_;
    const int body_;
    int partition_ = 0;
    pf::PartitionMark start_;
    bool failed_ = true;
    LipPathArrays path_;
    std::vector<std::unique_ptr<JMLip>> lips_;
    std::vector<int> volumes_;
    int tool_ = 0;
    // The path was one closed edge, split in two.
    bool ring_ = false;
};

int LipBuild::Build(IUnknown* domain, unsigned long namingId, int count, const int* edges, const int* sideFaces,
                    const double* widths, const double* heights, JMBooleanFeatureStopWatch* watch) {
    if (!body_ || count <= 0 || !edges || !sideFaces || !widths || !heights) return kLipImpossible;
    if (!pf::EntryCheck(kind_.function).Entities({body_}).Entities(edges, count).FacesOf(body_, sideFaces, count))
        return kLipImpossible;
    if (int err = pf::AskPartition(body_, &partition_)) return err;
    // Every change from here on is undone when the call fails.
    if (int err = start_.Make(partition_)) return err;
    if (watch) watch->StartToolTiming();
    LipPathArrays in;
    in.edges.assign(edges, edges + count);
    in.companions.assign(sideFaces, sideFaces + count);
    in.values1.assign(widths, widths + count);
    in.values2.assign(heights, heights + count);
    if (int err = JMImprintLipPathPoints(in, &path_)) return err;
    ring_ = path_.edges.size() != in.edges.size();
    if (pf::DebugFlag(kLipDebugJournal)) WriteJournal(kind_, body_, path_);
    // The widths and heights follow their edges into chain order.
    const int m = static_cast<int>(path_.edges.size());
    int closed = 0;
    std::vector<int> order;
    if (int err = JMOrderLipPathEdges(m, path_.edges.data(), path_.companions.data(), &closed, &order)) return err;
    if (static_cast<int>(order.size()) == m) {
        std::vector<double> w(static_cast<std::size_t>(m)), h(static_cast<std::size_t>(m));
        for (int i = 0; i < m; ++i) {
            w[static_cast<std::size_t>(i)] = path_.values1[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
            h[static_cast<std::size_t>(i)] = path_.values2[static_cast<std::size_t>(order[static_cast<std::size_t>(i)])];
        }
        path_.values1 = w;
        path_.values2 = h;
    }
    int localAllowed = 1;
    if (int err = MakePieces(domain, namingId, &localAllowed)) return err;
    if (int err = MergePieces()) return err;
    if (watch) {
        watch->StopToolTiming();
        watch->StartBooleanTiming();
    }
    if (tool_)
        if (int err = Combine(localAllowed)) return err;
    DeleteLipAttributes(body_);
    if (watch) watch->StopBooleanTiming();
    pf::DebugCheckBodyUnused(body_, kind_.result);
    return 0;
}

int LipBuild::MakePieces(IUnknown* domain, unsigned long namingId, int* localAllowed) {
    const int m = static_cast<int>(path_.edges.size());
    int* pathEdges = path_.edges.data();
    int* pathSides = path_.companions.data();
    int geometryFlag = 0;
    for (int i = 0; i < m; ++i)
        if (JMCheckLipFaceEdgeGeometry(pathSides[i], pathEdges[i]) == 0) {
            geometryFlag = 1;
            break;
        }
    for (int i = 0; i < m; ++i) {
        std::vector<int> faces;
        if (int err = pf::EdgeAskFaces(pathEdges[i], faces)) return err;
        if (faces.size() != 2) return kLipImpossible;
        const bool first = faces[0] == pathSides[i], second = faces[1] == pathSides[i];
        if (first == second) return kLipImpossible;
        const int adjacent = first ? faces[1] : faces[0];
        const double height = kind_.lip ? path_.values2[static_cast<std::size_t>(i)]
                                        : -path_.values2[static_cast<std::size_t>(i)];
        lips_.push_back(std::make_unique<JMLip>(pathEdges[i], pathSides[i], adjacent,
                                                path_.values1[static_cast<std::size_t>(i)], height, m, pathEdges,
                                                pathSides, geometryFlag));
        if (!lips_.back()->Valid()) return lips_.back()->Error() ? lips_.back()->Error() : kLipImpossible;
        lips_.back()->SetNamingContext(domain, namingId, body_);
        if (ring_) lips_.back()->SetSplitPiece(i + 1);
    }
    // Each piece linked to its neighbours at its edge's vertices.
    for (int i = 0; i < m; ++i) {
        int v[2] = {0, 0};
        if (int err = pf::EdgeAskVertices(pathEdges[i], v)) return err;
        bool startDone = v[0] == v[1], endDone = startDone;
        for (int j = 0; j < m && !(startDone && endDone); ++j) {
            if (j == i) continue;
            int w[2] = {0, 0};
            if (int err = pf::EdgeAskVertices(pathEdges[j], w)) return err;
            if (!startDone && (v[0] == w[0] || v[0] == w[1])) {
                (void)lips_[static_cast<std::size_t>(i)]->SetPreviousLip(lips_[static_cast<std::size_t>(j)].get());
                startDone = true;
            }
            if (!endDone && (v[1] == w[0] || v[1] == w[1])) {
                (void)lips_[static_cast<std::size_t>(i)]->SetNextLip(lips_[static_cast<std::size_t>(j)].get());
                endDone = true;
            }
        }
    }
    volumes_.assign(static_cast<std::size_t>(m), 0);
    {
        pf::TimerSection timer("GetLipBody", kind_.function);
        int endFlag = 0;
        for (int i = 0; i < m; ++i) {
            int capCorner = 0, sideCorner = 0;
            if (int err = lips_[static_cast<std::size_t>(i)]->GetLipBody(&volumes_[static_cast<std::size_t>(i)],
                                                                           &capCorner, &sideCorner, &endFlag))
                return err;
            if (capCorner || sideCorner || endFlag) *localAllowed = 0;
        }
    }
    pf::DebugCheckBodyUnused(body_, kind_.base);
    for (int i = 0; i < m; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, kind_.volume, i);
        pf::DebugCheckBodyUnused(volumes_[static_cast<std::size_t>(i)], name);
    }
    return 0;
}

int LipBuild::MergePieces() {
    if (volumes_.empty()) return 0;
    tool_ = volumes_[0];
    volumes_[0] = 0;
    for (std::size_t i = 1; i < volumes_.size(); ++i) {
        std::multimap<int, int> products;
        {
            pf::TimerSection timer("JMMergeToolBodies", kind_.function);
            if (ring_) {
                // The halves of a ring united exactly: glued within the
                // matches' tolerance, a wall closer to the axis than that
                // would close up.
                std::vector<int> results;
                GM_boolean_o10_t options = WholeBodyOptions(GM_boolean_unite, nullptr);
                if (int err = pf::BodyBoolean(tool_, 1, &volumes_[i], options, results)) return err;
                pf::DeleteIfAlive(volumes_[i]);
            } else if (int err = MergeVolume(tool_, volumes_[i], &products)) {
                return err;
            }
        }
        volumes_[i] = 0;
        // The pieces still to come find the merged faces under their new tags.
        for (std::size_t j = i + 1; j < volumes_.size(); ++j) RenameMatchedFaces(volumes_[j], products);
    }
    return 0;
}

int LipBuild::Combine(int localAllowed) {
    std::vector<LipMatch> matches;
    if (int err = JMCollectLipMatches({tool_}, kLipScopePart, &matches)) return err;
    std::vector<GM_boolean_match_t> entries;
    std::vector<int> targetFaces, toolFaces;
    for (const LipMatch& m : matches) entries.push_back(MatchEntry(m));
    if (int err = SortFacePairs(matches, body_, tool_, &targetFaces, &toolFaces)) return err;
    GM_boolean_match_topol_t list = MatchList(entries);
    GM_boolean_match_topol_t* listPtr = entries.empty() ? nullptr : &list;
    // The halves of a split ring meet where the seam of the face beside
    // them runs; glued within the matches' tolerance, the tool's edge there
    // collapses into that seam. A ring is combined exactly, on the whole
    // bodies.
    if (ring_) {
        listPtr = nullptr;
        localAllowed = 0;
    }

    // The partition as it stands before the first boolean: every failed
    // attempt goes back to it, so no attempt starts on a half-changed body.
    pf::PartitionMark mark;
    if (int err = mark.Make(partition_)) return err;
    if (!targetFaces.empty() && !toolFaces.empty() && localAllowed) {
        JMRemoveDuplicateTags(&targetFaces);
        JMRemoveDuplicateTags(&toolFaces);
        std::FILE* report = nullptr;
        if (kind_.lip && pf::DebugFlag(kLipDebugReport))
            report = WriteReport(tool_, body_, targetFaces, toolFaces, matches);
        const GM_boolean_o14_t options = LocalOptions(kind_.booleanFunction, listPtr, 1);
        std::vector<int> results;
        int err = 0;
        {
            pf::TimerSection timer("LocalBooleanTime", kind_.function);
            err = pf::FaceBoolean(targetFaces, toolFaces, options, results);
        }
        if (report) {
            std::fprintf(report, "Boolean Returned with Code : %d\n", err);
            std::fclose(report);
        }
        if (err == 0 && !results.empty()) {
            // The tool's faces now belong to the part; what is left of it goes.
            pf::DeleteIfAlive(tool_);
            tool_ = 0;
            return 0;
        }
        // A groove whose local boolean failed outright ends here; one that
        // changed nothing is tried on the whole bodies as a lip is.
        if (int back = mark.Goto()) return back;
        if (!kind_.lip && err != 0 && err != GM_ERR_bool_accepted) return err;
    }
    if (int err = WholeBody(listPtr)) {
        if (int back = mark.Goto()) return back;
        return err;
    }
    return 0;
}

int LipBuild::WholeBody(GM_boolean_match_topol_t* matches) {
    // A lip that met nothing still stands beside the part; a groove that cut
    // nothing did not do what it was asked.
    const auto done = [&](int err) { return err == 0 || (kind_.lip && err == GM_ERR_bool_accepted); };
    pf::PartitionMark mark;
    if (int err = mark.Make(partition_)) return err;
    // A tool the boolean took in is gone; one it left beside the part goes.
    const int tool = tool_;
    struct ToolGone {
        const int& live;
        int tag;
        ~ToolGone() {
            if (!live) pf::DeleteIfAlive(tag);
        }
    } gone{tool_, tool};
    GM_boolean_o10_t options = WholeBodyOptions(kind_.booleanFunction, matches);
    std::vector<int> results;
    int err = 0;
    {
        pf::TimerSection timer("BooleanTime", kind_.function);
        err = pf::BodyBoolean(body_, 1, &tool_, options, results);
    }
    if (done(err)) return 0;
    if (int back = mark.Goto()) return back;
    options.topology_match = nullptr;
    results.clear();
    {
        pf::TimerSection timer("BooleanTime", kind_.function);
        err = pf::BodyBoolean(body_, 1, &tool_, options, results);
    }
    if (err == 0) return 0;
    return err;
}

int CreateLipOrGroove(const LipKind& kind, IUnknown* domain, unsigned long namingId, int count, const int* edges,
                      const int* sideFaces, const double* widths, const double* heights, int target,
                      JMBooleanFeatureStopWatch* watch) {
    LipBuild build(kind, target);
    return build.Run(domain, namingId, count, edges, sideFaces, widths, heights, watch);
}

// The edges of the set at the vertex.
int SetEdgesAtVertex(int vertex, const std::vector<int>& set, std::vector<int>* out) {
    std::vector<int> at;
    if (int err = pf::VertexAskOrientedEdges(vertex, at)) return err;
    if (at.size() < 2) return kLipImpossible;
    out->clear();
    for (int e : at)
        if (std::find(set.begin(), set.end(), e) != set.end()) out->push_back(e);
    return 0;
}

}  // namespace

int JMOrderLipPathEdges(int n, int* edges, int* sideFaces, int* closed, std::vector<int>* order) {
    if (order) order->clear();
    if (n < 2 || !edges || !sideFaces) {
        if (order && n == 1) order->push_back(0);
        return 0;
    }
    const std::vector<int> set(edges, edges + n);
    int startVertex = 0;
    int isClosed = 1;
    for (int i = 0; i < n && isClosed; ++i) {
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices(edges[i], v) || !v[0] || !v[1]) return kLipImpossible;
        for (int k = 0; k < 2; ++k) {
            std::vector<int> at;
            if (int err = SetEdgesAtVertex(v[k], set, &at)) return err;
            const bool other = std::any_of(at.begin(), at.end(), [&](int e) { return e != edges[i]; });
            if (!other) {
                startVertex = v[k];
                isClosed = 0;
                break;
            }
        }
    }
    if (isClosed) {
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices(edges[0], v) || !v[0]) return kLipImpossible;
        startVertex = v[0];
    }
    std::vector<int> placedEdges, placedSides, placedIndex;
    int vertex = startVertex;
    int last = 0;
    for (int step = 0; step < n; ++step) {
        std::vector<int> at;
        if (int err = SetEdgesAtVertex(vertex, set, &at)) return err;
        int next = 0;
        for (int e : at)
            if (e != last) {
                next = e;
                break;
            }
        if (!next) return kLipImpossible;
        const auto it = std::find(set.begin(), set.end(), next);
        if (it == set.end()) return kLipImpossible;
        const int index = static_cast<int>(it - set.begin());
        int v[2] = {0, 0};
        if (pf::EdgeAskVertices(next, v)) return kLipImpossible;
        if (vertex != v[0] && vertex != v[1]) return kLipImpossible;
        placedEdges.push_back(next);
        placedSides.push_back(sideFaces[index]);
        placedIndex.push_back(index);
        vertex = vertex == v[0] ? v[1] : v[0];
        last = next;
    }
    std::copy(placedEdges.begin(), placedEdges.end(), edges);
    std::copy(placedSides.begin(), placedSides.end(), sideFaces);
    if (closed) *closed = isClosed;
    if (order) *order = placedIndex;
    return 0;
}

int JMCollectLipMatches(const std::vector<int>& bodies, int scope, std::vector<LipMatch>* matches) {
    matches->clear();
    int total = 0;
    for (int b : bodies) total += JMCountPartLipAttributes(b);
    if (total == 0) return 0;
    for (int b : bodies) {
        std::vector<int> faces, edges;
        if (int err = pf::BodyAskFaces(b, faces)) return err;
        if (int err = pf::BodyAskEdges(b, edges)) return err;
        for (int pass = 0; pass < 2; ++pass) {
            const bool onFaces = pass == 0;
            for (int entity : onFaces ? faces : edges) {
                std::vector<int> attributes;
                int count = 0;
                int* array = nullptr;
                if (int err = JMAskLipAttributes(entity, &count, &array)) return err;
                attributes.assign(array, array + count);
                pf::MemoryFree(array);
                for (int a : attributes) {
                    int matched = 0, token = 0, attrScope = 0;
                    if (JMReadLipAttribute(a, &matched, &token, &attrScope) || attrScope != scope) continue;
                    if (scope != kLipScopePart) {
                        int owner = 0;
                        if (onFaces) {
                            if (int err = pf::FaceAskBody(matched, &owner)) return err;
                        } else if (pf::EdgeAskBody(matched, &owner)) {
                            continue;
                        }
                        if (std::find(bodies.begin(), bodies.end(), owner) == bodies.end()) continue;
                    }
                    matches->push_back(LipMatch{entity, matched, token});
                    if (int err = pf::AttribDelete(a)) return err;
                }
            }
        }
    }
    return 0;
}

namespace {

// The faces a merge gave a new tag (the volume's, now the tool's) named
// afresh in the lip attributes of the body that point at them.
void RenameMatchedFaces(int body, const std::multimap<int, int>& products) {
    if (products.empty()) return;
    std::vector<int> faces;
    if (pf::BodyAskFaces(body, faces)) return;
    for (int f : faces) {
        int count = 0;
        int* array = nullptr;
        if (JMAskLipAttributes(f, &count, &array)) continue;
        const std::vector<int> attributes(array, array + count);
        pf::MemoryFree(array);
        for (int a : attributes) {
            int matched = 0, token = 0, scope = 0;
            if (JMReadLipAttribute(a, &matched, &token, &scope)) continue;
            const auto it = products.find(matched);
            if (it != products.end()) (void)pf::AttribSetInts(a, 0, {it->second});
        }
    }
}

// The merge, with the faces it gave new tags.
int MergeVolume(int tool, int volume, std::multimap<int, int>* products) {
    std::vector<LipMatch> matches;
    if (int err = JMCollectLipMatches({tool, volume}, kLipScopeTool, &matches)) return err;
    std::vector<GM_boolean_match_t> entries;
    std::vector<int> toolFaces, volumeFaces;
    for (const LipMatch& m : matches)
        if (IsFace(m.entity) && IsFace(m.matched)) entries.push_back(MatchEntry(m));
    if (int err = SortFacePairs(matches, tool, volume, &toolFaces, &volumeFaces)) return err;
    if (toolFaces.empty() || volumeFaces.empty()) return kLipImpossible;
    GM_boolean_match_topol_t list = MatchList(entries);
    const GM_boolean_o14_t options = LocalOptions(GM_boolean_unite, &list, 0);
    std::multimap<int, int> made;
    const int err = pf::FaceBoolean2Tracked(toolFaces, volumeFaces, options, made);
    if (err != 0) return err;
    pf::DeleteIfAlive(volume);
    if (products) *products = made;
    return 0;
}

}  // namespace

int JMMergeToolBodies(int tool, int volume) { return MergeVolume(tool, volume, nullptr); }

void JMRemoveDuplicateTags(std::vector<int>* tags) {
    std::vector<int> kept;
    for (int t : *tags)
        if (std::find(kept.begin(), kept.end(), t) == kept.end()) kept.push_back(t);
    *tags = kept;
}


}  // namespace plastic

extern "C" int JMCreateLip(IUnknown* domain, unsigned long namingId, int count, const int* edges,
                           const int* sideFaces, const double* widths, const double* heights, int target,
                           JMBooleanFeatureStopWatch* watch) {
    return plastic::CreateLipOrGroove(plastic::kLip, domain, namingId, count, edges, sideFaces, widths, heights,
                                      target, watch);
}

extern "C" int JMCreateGroove(IUnknown* domain, unsigned long namingId, int count, const int* edges,
                              const int* sideFaces, const double* widths, const double* heights, int target,
                              JMBooleanFeatureStopWatch* watch) {
    return plastic::CreateLipOrGroove(plastic::kGroove, domain, namingId, count, edges, sideFaces, widths, heights,
                                      target, watch);
}
