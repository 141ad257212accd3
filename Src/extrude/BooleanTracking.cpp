// Boolean tracking and result-face selection of the extrusion booleans: the
// face boolean with its version gates and failure reading, the match records
// of an imprint, the face choices of the extents, marking, containment of a
// tool against the target, and the face-set journal.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "extrude/ExMath.h"
#include "extrude/EndTreatments.h"
#include "extrude/ExtrudeInternal.h"
#include "extrude/TestCaseJournal.h"

namespace tbx {

namespace {

// Volumes that differ by less than this share of the larger (at least one
// unit) are the same: a boolean that changed nothing.
constexpr double kSameVolume = 1e-9;

bool Has(const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); }

// A query that fails counts the same as an absent attribute, and an empty list gives false.
// Callers that must tell a failed query from a missing mark have to ask the attribute themselves.
bool AnyHas(const std::vector<int>& faces, int def) {
    for (int f : faces) {
        bool h = false;
        if (pf::EntityHasAttribute(f, def, &h) == 0 && h) return true;
    }
    return false;
}
// The two version numbers are lower bounds, each tested with >= in BooleanWithTracking: one
// switches on the new route, the other the reading of the failure reports.
struct VersionGate {
    int type;
    unsigned newRoute;
    unsigned analysis;
};
// A type 3 at version 8 takes the new route (8 >= 7) but without analysis (8 < 11); at version 11
// it gets both. A type that is not listed here gets neither.
constexpr VersionGate kFaceBooleanGates[] = {
    {1, 8, 11}, {3, 7, 11}, {55, 4, 7}, {5, 3, 5}, {2, 4, 6}, {4, 3, 5}, {51, 9, 13}, {52, 9, 13},
};

}  // namespace

// The specific not-connected error is given only when analysis is on and each report says exactly
// that. No reports, no analysis or any other code among the reports gives the general failure.
int ReadFaceBooleanReports(const std::vector<int>& reports, bool analyse) {
    if (!analyse || reports.empty()) return GM_boolean_result_failed;
    if (reports.size() == 1) return reports[0] == GM_boolean_report_not_connected ? int(GM_ERR_not_connected) : int(GM_boolean_result_failed);
    // Only the number of distinct codes matters. Two not-connected reports make one key and give
    // the specific error; one more report with a different code makes two keys and gives the
    // general failure.
    std::map<int, int> perCode;
    for (int c : reports) ++perCode[c];
    return perCode.size() == 1 && perCode.begin()->first == GM_boolean_report_not_connected ? int(GM_ERR_not_connected) : int(GM_boolean_result_failed);
}

// The lists are paired by index, entry k of the target with entry k of the tool, and the shorter
// list sets the end, so a surplus entry gets no record. Edge records come before vertex records,
// and old contents of the output are dropped.
void FillBooleanMatchRecords(const xp::TrackPairs& pairs, std::vector<BooleanMatchRecord>& out) {
    out.clear();
    for (size_t k = 0; k < pairs.targetEdges.size() && k < pairs.toolEdges.size(); ++k)
        out.push_back({1, pairs.targetEdges[k], pairs.toolEdges[k], GM_boolean_match_style, 1e-8});
    for (size_t k = 0; k < pairs.targetVertices.size() && k < pairs.toolVertices.size(); ++k)
        out.push_back({1, pairs.targetVertices[k], pairs.toolVertices[k], GM_boolean_match_style, 1e-8});
}

// The tool is asked only if the target's faces could be listed, so after an error the tool list
// may still hold what the caller passed in.
int AskBooleanFaces(int target, int tool, std::vector<int>& targetFaces, std::vector<int>& toolFaces) {
    int err = pf::BodyAskFaces(target, targetFaces);
    if (!err) err = pf::BodyAskFaces(tool, toolFaces);
    return err;
}

// The options keep a pointer to the caller's match vector, not a copy. That vector must outlive
// each boolean run with these options, and must not be refilled or moved in between.
int PrepareTrackedBoolean(int tool, const xp::TrackPairs& pairs, xp::FaceBooleanOptions& options,
                          std::vector<BooleanMatchRecord>& matches) {
    FillBooleanMatchRecords(pairs, matches);
    options.matches = &matches;
    options.commonEdgePairs = int(pairs.targetEdges.size());
    return xp::BodyPostProcess(tool);
}

// Looks up the gates for the current type and version, runs the face boolean and, on the new route
// only, turns its status into an error code. A status of failed or warning overrides the error the
// boolean itself returned.
int BooleanWithTracking(const std::vector<int>& targetFaces, const std::vector<int>& toolFaces,
                        xp::FaceBooleanOptions& options, std::vector<int>& results) {
    int type = 0, version = 0;
    pf::AskVersionPair(&type, &version);
    bool newRoute = false, analyse = false;
    for (const auto& g : kFaceBooleanGates)
        if (g.type == type) {
            newRoute = static_cast<unsigned>(version) >= g.newRoute;
            analyse = static_cast<unsigned>(version) >= g.analysis;
        }
    options.newRoute = newRoute;
    int status = 0;
    std::vector<int> reports;
    int err = xp::FaceBoolean(targetFaces, toolFaces, options, &status, &reports, results);
    // On the old route neither status nor reports are read, and the error goes back as it came.
    if (!newRoute) return err;
    // A warning is handed back as an error code of its own while the result faces stay filled in,
    // so a nonzero return does not always mean that there is no result.
    if (status == GM_boolean_result_warning) return GM_ERR_bool_accepted;
    if (status == GM_boolean_result_failed) {
        // Cleared so that a caller who ignores the error finds no faces of a failed boolean.
        results.clear();
        return ReadFaceBooleanReports(reports, analyse);
    }
    return err;
}

// Lists the faces of both bodies anew and then repeats the boolean, so the caller's vectors
// afterwards describe the retry and not the first attempt. The options are reused as they are, so
// the match records they point to must still be alive.
int RetryBooleanWithTracking(int target, int tool, std::vector<int>& targetFaces, std::vector<int>& toolFaces,
                             xp::FaceBooleanOptions& options, std::vector<int>& results) {
    targetFaces.clear();
    toolFaces.clear();
    pf::BodyAskFaces(target, targetFaces);
    pf::BodyAskFaces(tool, toolFaces);
    results.clear();
    return BooleanWithTracking(targetFaces, toolFaces, options, results);
}

int AllRegionsMarked(const xp::BooleanResults& results, int* ok) {
    *ok = 1;
    // By now the answer is already 1, and it stays so when a definition is missing (return 99) or
    // when there are no groups. The return value has to be checked before the answer is used. A
    // group passes if one of its faces carries either attribute.
    int keep = pf::GetAttdef(pf::Attdef::Keep), temp = pf::GetAttdef(pf::Attdef::TempFace);
    if (!keep || !temp) return 99;
    for (const auto& g : results.first)
        if (!AnyHas(g.faces, keep) && !AnyHas(g.faces, temp)) {
            *ok = 0;
            break;
        }
    return 0;
}

// Gathers the faces of kept groups as seeds, then picks from the first groups those faces that are
// seeds themselves or border on a suitable one. Whether a neighbour is suitable depends on
// protrusion or cut.
int SelectToNextFaces(const xp::BooleanResults& results, bool protrusion, std::vector<int>& out,
                      int* featureError) {
    out.clear();
    *featureError = 0;
    if (results.first.empty()) return 0;
    int keep = pf::GetAttdef(pf::Attdef::Keep), temp = pf::GetAttdef(pf::Attdef::TempFace);
    if (!keep || !temp) return 99;
    std::vector<int> listA, listB;
    // Remembers a kept group separately from the output, because such a group may also carry the
    // temporary mark and then add no face at all.
    bool keptGroup = false;
    for (const auto& g : results.first)
        if (AnyHas(g.faces, keep)) {
            keptGroup = true;
            listA.insert(listA.end(), g.faces.begin(), g.faces.end());
        }
    for (const auto& g : results.third)
        if (AnyHas(g.faces, keep)) {
            // For a cut the kept third groups join the same list as the kept first groups. For a
            // protrusion they stay apart, because there a neighbour in them must pass a further
            // test.
            auto& l = protrusion ? listB : listA;
            l.insert(l.end(), g.faces.begin(), g.faces.end());
        }
    for (const auto& g : results.first) {
        // The temporary mark wins over the keep mark: one such face takes the whole group out,
        // even if its faces are in listA.
        if (AnyHas(g.faces, temp)) continue;
        for (int f : g.faces) {
            if (Has(listA, f)) {
                out.push_back(f);
                continue;
            }
            std::vector<int> around;
            // A face without neighbours is treated as an error here, not as a face that is simply
            // not chosen, and the faces gathered so far are dropped.
            if (pf::AskTopolOfClass(f, GM_CLASS_face, around) != 0 || around.empty()) {
                out.clear();
                return E_FAIL;
            }
            for (int g2 : around) {
                bool take = false;
                if (!protrusion) take = Has(listA, g2);
                else if (Has(listB, g2)) {
                    // Being in a kept group is not enough for a protrusion; the neighbour must
                    // carry the attribute itself. With third group {20, 21} and keep on 20 only,
                    // an unmarked face next to 20 is chosen and one next to 21 is not.
                    bool h = false;
                    take = pf::EntityHasAttribute(g2, keep, &h) == 0 && h;
                }
                if (take) {
                    out.push_back(f);
                    // One suitable neighbour is enough, and stopping here keeps the face from
                    // being added twice.
                    break;
                }
            }
        }
    }
    // The function still returns 0 in this case; the empty choice is reported only through the
    // feature error.
    if (!keptGroup && out.empty()) *featureError = kFeNothingChosen;
    return 0;
}

// Which of the recorded groups are nearest to the reference plane: the forced
// groups when there are any, else every group within 1e-8 of the best
// distance.
std::vector<int> ChooseNearestGroups(const std::vector<double>& distances, const std::vector<int>& forced) {
    std::vector<int> chosen;
    bool anyForced = false;
    for (size_t k = 0; k < forced.size(); ++k)
        if (forced[k]) {
            anyForced = true;
            chosen.push_back(int(k));
        }
    if (anyForced) return chosen;
    // The returned numbers are positions in the distance list. Distances 2.0, 2.000000005 and 3.0
    // give positions 0 and 1, since the second is within 1e-8 of the best. If no distance was
    // measured, all are DBL_MAX, the differences are zero and every position is chosen.
    double best = DBL_MAX;
    for (double d : distances) best = std::min(best, d);
    for (size_t k = 0; k < distances.size(); ++k)
        if (std::fabs(distances[k] - best) <= 1e-8) chosen.push_back(int(k));
    return chosen;
}

namespace {

// Measures how far the new edges of each candidate group lie from the plane of the kept marked
// face, lets ChooseNearestGroups decide, and returns one face for each chosen group. The entries
// of groups are indices into results.first, and forced runs parallel to groups.
int SelectNearestFaceGroups(const std::vector<int>& marked, const std::vector<int>& groups,
                            const std::vector<int>& forced, const xp::BooleanResults& results,
                            std::vector<int>& out) {
    out.clear();
    if (groups.empty()) return 0;
    int keep = pf::GetAttdef(pf::Attdef::Keep);
    if (!keep) return 99;
    // A forced group settles the choice without distances, so the plane and edge queries are
    // skipped, and with them their failures.
    bool anyForced = std::find(forced.begin(), forced.end(), 1) != forced.end();
    std::vector<double> dist(groups.size(), DBL_MAX);
    if (!anyForced) {
        ExtentProfilePlane plane{};
        bool havePlane = false;
        // The first marked face that also carries the keep attribute supplies the reference plane.
        // If that face is not planar the selection fails; no further face is tried.
        for (int f : marked) {
            bool h = false;
            if (pf::EntityHasAttribute(f, keep, &h) == 0 && h) {
                bool planar = false, reversed = false;
                pf::FacePlane facePlane;
                if (pf::FaceAskPlane(f, &planar, &facePlane, &reversed) != 0 || !planar) return 9999;
                plane = xp::ProfilePlaneOf(facePlane);
                havePlane = true;
                break;
            }
        }
        // Without a reference plane all distances stay at DBL_MAX and tie, so every candidate
        // group is chosen.
        if (havePlane) {
            for (size_t k = 0; k < groups.size(); ++k) {
                for (int f : results.first[size_t(groups[k])].faces) {
                    std::vector<int> edges;
                    if (pf::AskTopolOfClass(f, GM_CLASS_edge, edges) != 0 || edges.empty()) return 9999;
                    for (int e : edges) {
                        // Only edges the boolean created count. A group without any keeps DBL_MAX
                        // and loses to each group that was measured.
                        if (!Has(results.newEdges, e)) continue;
                        std::vector<tagGPosition> pts;
                        if (pf::EdgeVertexPoints(e, pts) != 0) return 9999;
                        for (const auto& p : pts) {
                            // The offset from the plane's origin projected on its normal, without
                            // sign, so both sides count alike. With origin (0, 0, 0) and normal
                            // (0, 0, 1), the point (3, 4, 5) gives 5. Only end points are
                            // measured, not the course of a curved edge between them.
                            double d = std::fabs((p.x - plane.origin.x) * plane.normal.x +
                                                 (p.y - plane.origin.y) * plane.normal.y +
                                                 (p.z - plane.origin.z) * plane.normal.z);
                            dist[k] = std::min(dist[k], d);
                        }
                    }
                }
            }
        }
    }
    // Two index steps: k is a position in groups, and groups[k] is the position in results.first.
    for (int k : ChooseNearestGroups(dist, forced)) {
        const auto& faces = results.first[size_t(groups[size_t(k)])].faces;
        if (!faces.empty()) out.push_back(faces[0]);
    }
    return 0;
}

}  // namespace

// Chooses groups that hold a marked face or border on one. For most extents each chosen group
// gives its first face directly; for the to-next extent the chosen groups are only candidates, and
// SelectNearestFaceGroups narrows them down.
int SelectExtentFaces(const xp::BooleanResults& results, int extentCode, bool keepForces, std::vector<int>& out,
                      bool singleFaceKeep) {
    out.clear();
    if (results.first.empty()) return 0;
    int keep = pf::GetAttdef(pf::Attdef::Keep), mark = pf::GetAttdef(pf::Attdef::Mark);
    if (!keep || !mark) return 99;
    std::vector<int> marked;
    for (const auto& g : results.first)
        for (int f : g.faces) {
            bool h = false;
            if (pf::EntityHasAttribute(f, mark, &h) == 0 && h) marked.push_back(f);
        }
    // The third groups are searched only if no face of the first groups is marked; marks from the
    // two sets are never mixed.
    if (marked.empty())
        for (const auto& g : results.third)
            for (int f : g.faces) {
                bool h = false;
                if (pf::EntityHasAttribute(f, mark, &h) == 0 && h) marked.push_back(f);
            }
    std::vector<int> groups, forced;
    for (size_t j = 0; j < results.first.size(); ++j) {
        const auto& faces = results.first[j].faces;
        // -1 means not chosen, 1 chosen through the group's own faces or a keep attribute, 0
        // chosen only through a marked neighbour. The to-next extent passes 1 on as forced, so a 0
        // group counts there only when there is no 1.
        int chosen = -1;
        if (keepForces && AnyHas(faces, keep)) chosen = 1;
        std::vector<int> neighbours;
        if (chosen < 0) {
            for (int f : faces) {
                if (Has(marked, f)) {
                    chosen = 1;
                    break;
                }
                std::vector<int> around;
                pf::AskTopolOfClass(f, GM_CLASS_face, around);
                // Covers a lone face with exactly one neighbouring face: a keep attribute on that
                // neighbour chooses the group as firmly as a mark on the face itself.
                if (singleFaceKeep && faces.size() == 1 && around.size() == 1) {
                    bool h = false;
                    if (pf::EntityHasAttribute(around[0], keep, &h) == 0 && h) {
                        chosen = 1;
                        break;
                    }
                }
                // Neighbours are gathered over the whole group and examined only after the loop,
                // so a direct hit on a later face still takes precedence over a marked neighbour
                // of an earlier one.
                for (int a : around)
                    if (!Has(neighbours, a)) neighbours.push_back(a);
            }
        }
        if (chosen < 0) {
            for (int a : neighbours)
                if (Has(marked, a)) {
                    chosen = 0;
                    break;
                }
            if (chosen < 0 && (extentCode == 13 || extentCode == 15 || extentCode == 16) && AnyHas(faces, mark))
                chosen = 0;
        }
        if (chosen < 0) continue;
        if (extentCode == kExtentToNext) {
            // Both lists grow together to stay parallel. If group 0 only borders on a mark and
            // group 2 holds one, they become {0, 2} and {0, 1}, and only the first face of group 2
            // is returned.
            groups.push_back(int(j));
            forced.push_back(chosen);
        } else if (!faces.empty()) {
            out.push_back(faces[0]);
        }
    }
    if (extentCode == kExtentToNext) return SelectNearestFaceGroups(marked, groups, forced, results, out);
    return 0;
}

// ---- open profiles ------------------------------------------------------------------

int SelectProtrusionFaces(const xp::BooleanResults& results, int extentCode, bool keepForces,
                          std::vector<int>& out) {
    out.clear();
    // Unlike SelectExtentFaces, this choice returns all faces of a chosen group, and it looks at
    // the group's own attributes only, never at neighbours. An extent code that is not handled
    // below chooses nothing.
    int keep = pf::GetAttdef(pf::Attdef::Keep), mark = pf::GetAttdef(pf::Attdef::Mark),
        temp = pf::GetAttdef(pf::Attdef::TempFace);
    if (!keep || !mark || !temp) return 99;
    for (const auto& g : results.first) {
        // A single temporary face excludes its whole group, whatever other attributes it has.
        if (AnyHas(g.faces, temp)) continue;
        bool chosen = false;
        if (extentCode == kExtentFinite || extentCode == kExtentFromTo || extentCode == kExtentThroughAll) {
            chosen = AnyHas(g.faces, mark);
        } else if (extentCode == kExtentToNext) {
            if (AnyHas(g.faces, keep)) {
                // For to-next, a group with a keep attribute needs no mark when keepForces is set;
                // otherwise the mark decides, as for the other extents.
                chosen = keepForces || AnyHas(g.faces, mark);
            } else if (keepForces) {
                chosen = !g.faces.empty();
                // AnyHas has read a failed query as no, so the attribute is asked again face by
                // face. A failure now ends the selection with empty output, and a face without the
                // attribute rules the group out.
                for (int f : g.faces) {
                    bool h = false;
                    int err = pf::EntityHasAttribute(f, keep, &h);
                    if (err) {
                        out.clear();
                        return err;
                    }
                    if (!h) {
                        chosen = false;
                        break;
                    }
                }
            } else {
                chosen = AnyHas(g.faces, mark);
            }
        }
        if (chosen) out.insert(out.end(), g.faces.begin(), g.faces.end());
    }
    return 0;
}

// sideFaces[k] is the face that belongs to sourceEdges[k], and entries beyond the shorter list are
// ignored. A profile edge without a matching entry is passed over without an error. Marks set
// before a failure remain.
int MarkSideFacesOfProfileEdges(const std::vector<int>& edges, const std::vector<int>& sideFaces,
                                const std::vector<int>& sourceEdges) {
    int mark = pf::GetAttdef(pf::Attdef::Mark);
    if (!mark) return 99;
    const size_t m = std::min(sideFaces.size(), sourceEdges.size());
    for (int e : edges) {
        for (size_t k = 0; k < m; ++k) {
            if (sourceEdges[k] != e) continue;
            int at = 0;
            int err = pf::MarkEntity(sideFaces[k], mark, &at);
            if (err) return err;
            // Only the first match is marked: with source edges {7, 8, 7} and profile edge 7, side
            // face 0 gets the mark and side face 2 does not.
            break;
        }
    }
    return 0;
}

int CollectMarkedEdges(int body, int capacity, std::vector<int>& edges) {
    edges.clear();
    int mark = pf::GetAttdef(pf::Attdef::Mark);
    if (!mark) return 99;
    std::vector<int> all;
    int err = pf::BodyAskEdges(body, all);
    if (err) return err;
    for (int e : all) {
        bool h = false;
        err = pf::EntityHasAttribute(e, mark, &h);
        if (err) return err;
        if (!h) continue;
        // The limit is tested only when a further marked edge turns up, so exactly capacity edges
        // are fine. With capacity 2 and three marked edges the result is 948, and the list holds
        // the first two.
        if (int(edges.size()) >= capacity) return 948;
        edges.push_back(e);
    }
    return 0;
}

// Stops at the first edge that carries the attribute. On an error the answer is false, so the
// return value must be looked at first.
int FaceHasAttributedEdge(int face, int attdef, bool* out) {
    *out = false;
    std::vector<int> edges;
    int err = pf::FaceAskEdges(face, edges);
    if (err) return err;
    for (int e : edges) {
        bool h = false;
        err = pf::EntityHasAttribute(e, attdef, &h);
        if (err) return err;
        if (h) {
            *out = true;
            return 0;
        }
    }
    return 0;
}

// Represents each edge by its midpoint and looks for the first planar face, with normal parallel
// to the direction, that contains all of these points. Finding none is no error: the return is 0
// and found stays false.
int FindPlanarFaceContainingEdges(int body, const std::vector<int>& edges, const tagGUnitVector& direction,
                                  bool* found, int* face) {
    *found = false;
    *face = 0;
    std::vector<tagGPosition> points;
    for (int e : edges) {
        double p[3];
        int err = pf::EdgeMidPoint(e, p);
        if (err) return err;
        points.push_back({p[0], p[1], p[2]});
    }
    std::vector<int> faces;
    int err = pf::BodyAskFaces(body, faces);
    if (err) return err;
    for (int f : faces) {
        bool planar = false, reversed = false;
        pf::FacePlane plane;
        err = pf::FaceAskPlane(f, &planar, &plane, &reversed);
        if (err) return err;
        if (!planar || !McVectorIsParallel(tagGVector{plane.normal.x, plane.normal.y, plane.normal.z},
                                           tagGVector{direction.x, direction.y, direction.z}))
            continue;
        std::vector<int> at;
        err = pf::FaceContainsVectors(f, points, at);
        if (err) return err;
        // A zero entry stands for a point that is not on the face, so one zero rejects the face
        // and the search goes on.
        if (std::all_of(at.begin(), at.end(), [](int t) { return t != 0; })) {
            *found = true;
            *face = f;
            return 0;
        }
    }
    return 0;
}

// Cuts the sheet's faces along the tool face, then turns each face with a marked edge into a sheet
// of the feature and removes the others. The edges must have been marked before this call, since
// the marks alone decide what stays.
int ImprintAndKeepMarkedFaces(int sheet, int toolFace, IUnknown* domain, int featureId) {
    const int mark = pf::GetAttdef(pf::Attdef::Mark);
    if (!mark) return 99;
    std::vector<int> faces;
    int err = pf::BodyAskFaces(sheet, faces);
    if (err) return err;
    err = pf::FaceImprintFaces(faces, {toolFace});
    if (err) return err;
    // The list is read again because an imprint can split faces; the earlier list would miss the
    // new ones.
    err = pf::BodyAskFaces(sheet, faces);
    if (err) return err;
    for (int f : faces) {
        bool marked = false;
        err = FaceHasAttributedEdge(f, mark, &marked);
        if (!err) err = marked ? pf::ReplaceFaceBySheet(f, featureId, domain) : pf::FaceDeleteFromSheet(f);
        if (err) return err;
    }
    return 0;
}

// Splits the faces along the axis line and then sorts them by their marked edges. A face goes if
// all its marked edges lie on the axis, and is kept as a sheet of the feature if at least one does
// not.
int KeepFacesBoundedByAxis(int sheet, const tagGPosition& axisPoint, const tagGUnitVector& axisDirection,
                           IUnknown* domain, int featureId) {
    const int mark = pf::GetAttdef(pf::Attdef::Mark);
    if (!mark) return 99;
    std::vector<int> faces;
    int err = pf::BodyAskFaces(sheet, faces);
    if (err) return err;
    // An imprint consumes its line: each face gets a line of its own, and a
    // line no imprint used is deleted.
    for (int f : faces) {
        pf::TempEntity line;
        double interval[2];
        err = pf::MakeLineCurve(axisPoint, axisDirection, line.Out(), interval);
        if (err) return err;
        std::vector<int> newEdges;
        if (pf::FaceImprintCurve(f, line.Tag(), GM_interval_t{{interval[0], interval[1]}}, newEdges) == 0)
            line.Release();
    }
    // As the imprints can have divided faces, the sorting below needs a fresh list.
    err = pf::BodyAskFaces(sheet, faces);
    if (err) return err;
    for (int f : faces) {
        std::vector<int> edges;
        err = pf::FaceAskEdges(f, edges);
        if (err) return err;
        // Starts as true, so a face without any marked edge is removed as well.
        bool onAxis = true;
        for (int e : edges) {
            bool marked = false;
            err = pf::EntityHasAttribute(e, mark, &marked);
            if (err) return err;
            if (!marked) continue;
            int curve = 0, cls = 0;
            err = pf::EdgeAskGeometry(e, false, &curve, &cls);
            if (err) return err;
            std::vector<tagGPosition> ends;
            err = pf::EdgeVertexPoints(e, ends);
            if (err) return err;
            // A marked edge that is not a straight line with two end points cannot count as lying
            // on the axis.
            bool ok = cls == GM_CLASS_line && ends.size() == 2;
            for (const auto& p : ends) {
                if (!ok) break;
                tagGVector v{p.x - axisPoint.x, p.y - axisPoint.y, p.z - axisPoint.z};
                // An end at the axis point itself is accepted first, because its offset has no
                // length and so no direction to compare. For an axis through the origin along z,
                // the ends (0, 0, 0) and (0, 0, 5) pass while (1, 0, 5) fails.
                ok = McPositionEquals(p, axisPoint) ||
                     McUnitVectorIsParallel(McMakeUnitVector(v.x, v.y, v.z), axisDirection);
            }
            if (!ok) {
                onAxis = false;
                break;
            }
        }
        err = onAxis ? pf::FaceDeleteFromSheet(f) : pf::ReplaceFaceBySheet(f, featureId, domain);
        if (err) return err;
    }
    return 0;
}

// Stops at the first failure. The attribute of the failing edge is deleted if one was made, but
// the edges marked before it keep theirs.
int MarkEdges(const std::vector<int>& edges, int attdef) {
    for (int e : edges) {
        int at = 0;
        int err = pf::MarkEntity(e, attdef, &at);
        if (err) {
            if (at) pf::Delete(at);
            return err;
        }
    }
    return 0;
}

// Fills the list with all edges of the profile body and marks them. Every error leaves as a
// feature error code, and a missing definition is reported through kernel code 948 rather than the
// 99 used by the neighbouring functions.
int MarkProfileEdges(int profileBody, std::vector<int>& edges) {
    int err = pf::BodyAskEdges(profileBody, edges);
    if (err) return pf::FeatureErrorFromKernelError(err);
    const int mark = pf::GetAttdef(pf::Attdef::Mark);
    if (!mark) return pf::FeatureErrorFromKernelError(948);
    err = MarkEdges(edges, mark);
    return err ? pf::FeatureErrorFromKernelError(err) : 0;
}

// Succeeds when the feature's entities, their classes and the edges of their faces can all be
// read; 19 means that the entities themselves could not be listed.
int CheckFeatureEdges(int body, int featureId) {
    std::vector<int> ents;
    if (FAILED(pf::AskEntitiesOfFeature(body, featureId, ents))) return 19;
    std::vector<int> edges;
    for (int e : ents) {
        int cls = 0;
        int err = pf::AskClass(e, &cls);
        if (err) return err;
        if (cls == GM_CLASS_face) {
            std::vector<int> fe;
            err = pf::FaceAskEdges(e, fe);
            if (err) return err;
            for (int x : fe)
                if (!Has(edges, x)) edges.push_back(x);
        } else if (!Has(edges, e)) {
            edges.push_back(e);
        }
    }
    return 0;
}

int CleanTrackedSheetMetalBodies(const xp::TrackPairs& pairs) {
    for (const auto* list : {&pairs.targetEdges, &pairs.toolEdges})
        for (int e : *list) {
            int v = 0;
            // The tag is checked first because an earlier deletion in this loop can have removed
            // an edge that is still in the lists. Edges with an unreadable or nonzero flag are
            // left alone.
            if (!pf::IsEntity(e) || !pf::AskEntityIntFlag(e, &v) || v != 0) continue;
            int err = pf::TopolDeleteRedundant(e);
            if (err) return err;
        }
    return 0;
}

// Carries the flag from each target edge to its partner at the same index in the tool list. A flag
// that cannot be read counts as not set.
int FixTrackedSheetMetalEntities(const xp::TrackPairs& pairs) {
    for (size_t k = 0; k < pairs.targetEdges.size() && k < pairs.toolEdges.size(); ++k) {
        int v = 0;
        if (pf::AskEntityIntFlag(pairs.targetEdges[k], &v) && v != 0) {
            int err = pf::ApplyEntityFlag(pairs.toolEdges[k]);
            if (err) return err;
        }
    }
    return 0;
}

// Containment of a tool against the target, judged at one point of the first
// face of each solid region of the target.
int SubtractSeparating(int* target, int* tool, int* featureError) {
    int err = xp::BooleanBodies(tool, target, kBoolSubtract, nullptr);
    if (err) return pf::FeatureErrorFromKernelError(err);
    // The cut has succeeded at this point, so the separation is only a note beside the return
    // value 0, and a caller that passes no pointer does not learn of it.
    if (featureError) *featureError = kFeSeparated;
    return 0;
}

// Decides a cut from the containment class alone: 0 means the tool swallows the target, 1 that it
// misses it, and 2 that the regions differ, which is the one case where the subtraction is run. A
// failed classification (3) returns 0 with both bodies untouched.
int CutMeetingNoEdge(int* target, int* tool, int* featureError) {
    bool several = false;
    const int cls = ClassifyBodyContainment(*tool, *target, &several);
    if (cls == 0) return kFeRemovedAll;
    if (cls == 1) return kFeToolMissesCut;
    if (cls == 2 && several) return SubtractSeparating(target, tool, featureError);
    return 0;
}

// Returns a feature error only when the clash tests show that the boolean would have no effect. A
// zero also covers bodies that are not solid and tests that failed, so it does not prove that
// something will change.
int ClosedToolChangesNothing(int tool, int target, bool isProtrusion) {
    int type = 0, toolType = 0;
    if (pf::BodyAskType(target, &type) != 0 || type != GM_BODY_type_solid) return 0;
    if (pf::BodyAskType(tool, &toolType) != 0 || toolType != GM_BODY_type_solid) return 0;
    // Boxes apart, or a ball about the tool's centre inside or outside the
    // part, answer as the whole clash test would; it runs where they cannot.
    int verdict = GM_TOPOL_clash_verdict_undecided;
    if (pf::TopolDecideClash(tool, target, &verdict) != 0) verdict = GM_TOPOL_clash_verdict_undecided;
    // Bodies apart mean a cut that removes nothing, while a protrusion still adds its material.
    if (verdict == GM_TOPOL_clash_verdict_apart) return isProtrusion ? 0 : kFeToolMissesCut;
    if (isProtrusion && verdict == GM_TOPOL_clash_verdict_sticks_out) return 0;
    if (!isProtrusion && verdict == GM_TOPOL_clash_verdict_shared) return 0;
    bool clash = false;
    int clashType = 0;
    if (pf::TopolClash(tool, target, &clash, &clashType) != 0) return 0;
    // A protrusion is without effect only when one body contains the other according to the test;
    // partial overlap still adds volume.
    if (isProtrusion) return clash && clashType == GM_TOPOL_clash_containment ? kFeToolMissesProtrusion : 0;
    // A cut needs common volume. Any other kind of clash does not count, so a tool reported that
    // way is said to miss.
    const bool sharesVolume =
        clash && (clashType == GM_TOPOL_clash_interference || clashType == GM_TOPOL_clash_containment);
    return sharesVolume ? 0 : kFeToolMissesCut;
}

// -1.0 stands for no usable volume, either because the body is not solid or because a query
// failed. VolumeUnchanged relies on this being negative.
double SolidVolume(int body) {
    int type = 0;
    double amount = -1.0;
    if (pf::BodyAskType(body, &type) != 0 || type != GM_BODY_type_solid) return -1.0;
    if (pf::TopolEvalAmount(body, 0.0, &amount) != 0) return -1.0;
    return amount;
}

// Needs the volume taken by SolidVolume before the boolean ran. If either volume is unavailable,
// no error is raised.
int VolumeUnchanged(double before, int target, bool isProtrusion) {
    if (before < 0.0) return 0;
    const double after = SolidVolume(target);
    // The limit grows with the volume but never falls below 1e-9. From 5000 it is 5e-6, so a
    // change of 1e-6 counts as none; from 0.01 it is 1e-9.
    if (after < 0.0 || std::fabs(after - before) > kSameVolume * std::max(1.0, before)) return 0;
    return isProtrusion ? kFeToolMissesProtrusion : kFeToolMissesCut;
}

// Returns 0 for inside the tool, 1 for outside, 2 for regions that differ and 3 when a query
// fails. Each solid region is judged by a single face point, so this is a sample and not a full
// clash test.
int ClassifyBodyContainment(int tool, int target, bool* severalRegions) {
    *severalRegions = false;
    std::vector<int> regions;
    if (pf::BodyAskRegions(target, regions) != 0) return 3;
    int kept = 0, last = 0, solidCount = 0;
    bool mixed = false, agree = false;
    for (int r : regions) {
        bool solid = false;
        if (pf::RegionIsSolid(r, &solid) != 0) return 3;
        if (!solid) continue;
        ++solidCount;
        int face = 0;
        double p[3];
        int token = 0;
        if (pf::RegionAskFirstShellFirstFace(r, &face) != 0 || pf::FaceMidPoint(face, p) != 0 ||
            pf::BodyContainsPoint(tool, p, &token) != 0)
            return 3;
        last = token;
        // The first solid region only sets the reference that later regions are compared with.
        if (!kept) {
            kept = token;
            continue;
        }
        // Outside, outside sets agree and ends as 1. Outside, inside sets mixed and ends as 2.
        // Leaving at the first difference is enough, since at least two solid regions have been
        // counted by then.
        if (kept == GM_CLASSIFY_outside) {
            if (token != kept) {
                mixed = true;
                break;
            }
            agree = true;
        } else if (kept == GM_CLASSIFY_inside) {
            if (token != kept) {
                mixed = true;
                break;
            }
            agree = false;
            kept = token;
        }
    }
    *severalRegions = solidCount > 1;
    if ((last == GM_CLASSIFY_outside && solidCount == 1) || (agree && !mixed)) return 1;
    if (last == GM_CLASSIFY_inside && solidCount == 1) return 0;
    // Two regions that are both inside leave agree false and mixed false, which gives 0. Outside,
    // outside, inside has agree and mixed both true and falls through to the final 2.
    if (!agree) return mixed ? 2 : 0;
    return 2;
}

// The tag list is a local that ends with this call, while the plane, value and frame pointers are
// passed on unchanged and remain the caller's.
int AddTreatment(int toolBody, const std::vector<int>& sideFaces, ExtentProfilePlane* plane, int side,
                 TreatmentValues* start, TreatmentValues* end, ExtentProfileFrame* frame) {
    TAG_LIST list;
    for (int f : sideFaces) list.Add(f);
    return QXAddTreatment(toolBody, &list, plane, side, start, end, frame);
}

void JournalBodyFaceSets(int target, int tool, const xp::TrackPairs& pairs, int function, int fence,
                         int checkManifold) {
    static int counter = 0;
    // The number is taken before the file is opened, so a failed open leaves a gap in the
    // numbering. The text file and the two body names share it, which is how they are matched up
    // later.
    int n = counter++;
    std::string name = "BodyFsets" + std::to_string(n) + ".txt";
    std::FILE* f = OpenDiagnosticFile(name);
    if (!f) return;
    std::fprintf(f, "AMRM Features\n\n");
    std::fprintf(f, "Function Called : GM_BODY_identify_facesets\n\n");
    std::fprintf(f, "Function Input  : \n");
    std::string tname = "BodyFset" + std::to_string(n) + "_Target";
    std::fprintf(f, "\t Target body File name :  %s.(kxt or kxt_txt)\n", tname.c_str());
    pf::DebugCheckBody(target, tname.c_str());
    std::string oname = "BodyFset" + std::to_string(n) + "_Tool";
    std::fprintf(f, "\t Tool body File name :  %s.(kxt or kxt_txt)\n", oname.c_str());
    pf::DebugCheckBody(tool, oname.c_str());
    // Writes identifiers instead of tags, on one line for each list.
    auto ids = [&](const char* label, const std::vector<int>& ents) {
        std::fprintf(f, "%s", label);
        for (int e : ents) {
            int id = 0;
            pf::AskIdentifier(e, &id);
            std::fprintf(f, "%d ", id);
        }
        std::fprintf(f, "\n");
    };
    std::fprintf(f, "\t No of Common edges :  %d\n", int(pairs.targetEdges.size()));
    ids("\t Target Edge ids :  ", pairs.targetEdges);
    ids("\t Tool Edge ids :  ", pairs.toolEdges);
    std::fprintf(f, "\t No of Common vertices :  %d\n", int(pairs.targetVertices.size()));
    ids("\t Target Vertex ids :  ", pairs.targetVertices);
    ids("\t Tool Vertex ids :  ", pairs.toolVertices);
    std::fprintf(f, "\t Options :\n");
    std::fprintf(f, "\t Options.function : %d\n", function);
    std::fprintf(f, "\t Options.fence : %d\n", fence);
    // Only the low byte is printed, so a value of 257 appears as 1.
    std::fprintf(f, "\t Options.check_manifold : %d\n\n", checkManifold & 0xff);
    std::fprintf(f, "The common edges and vertices are the result from GM_BODY_imprint_body function.\n\n");
    std::fclose(f);
}

}  // namespace tbx

// Returns one block of 3 * n doubles, with x, y and z of edge i starting at index 3 * i; for two
// edges the second point is at 3 to 5. The block passes to the caller, who has to release it. For
// n of zero or less the pointer is null and the result is 0.
extern "C" int QX_FindEdgeMidPoints(int n, const int* edges, double** points) {
    *points = nullptr;
    if (n <= 0) return 0;
    void* block = nullptr;
    int err = pf::MemoryAlloc(sizeof(double) * 3 * size_t(n), &block);
    if (err) return err;
    double* p = static_cast<double*>(block);
    *points = p;
    for (int i = 0; i < n; ++i) {
        err = pf::EdgeMidPoint(edges[i], p + 3 * i);
        // The block has already been handed over, so the caller holds it after this error too,
        // with only the points before the failing edge filled in.
        if (err) return err;
    }
    return 0;
}

// Bridges a plain C callback to AddTreatment: the context must point to a TreatmentCallbackData
// that is alive during the call. Missing context or faces count as nothing to do and give 0. The
// faces are copied, so the caller's array is not changed.
extern "C" int TreatmentCallback(void* context, int body, int n, int* faces) {
    auto* data = static_cast<TreatmentCallbackData*>(context);
    if (!data || n == 0 || !faces) return 0;
    std::vector<int> list(faces, faces + n);
    return tbx::AddTreatment(body, list, data->plane, data->side, data->start, data->end, data->frame);
}
