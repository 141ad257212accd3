// The round pipeline: stale blends removed, setbacks and variable-radius
// points gathered, edges split into connected groups, each group blended
// and completed under its own rollback mark, and the outcome turned into a
// status, a feature error and a warning.

#include "blend/Rounds.h"

#include "frame/DebugReport.h"
#include "frame/FrameReport.h"
#include "frame/Platform.h"

#include <atomic>
#include <cstdio>
#include <string>

namespace {

// Rounds the edges of several sets group by group, so that one failed group can be undone without
// losing the others. JMApiRound puts a temporary attribute on the edges, and the marks still
// present are its work list: a group takes its edges' marks off, and the list is rebuilt from the
// bodies after each pass. The setters define blends on the edges, JMCompleteRound carries them
// out, and a non-zero group code rolls the partition back to that group's mark. Trouble beyond a
// single group goes through endEarly, which still leads to the common outcome and report steps.
std::atomic<int> g_reportCounter{0};

// A failed query gives 0, which callers compare with a class token, so an entity that cannot be
// read is skipped as an edge.
int classOf(int entity) {
    int cls = 0;
    return pf::AskClass(entity, &cls) == GM_ERR_OK ? cls : 0;
}

// Callers must look at both *err and the list: the grouping loop takes an error or an empty list
// as a broken group.
std::vector<int> vertexEdges(int vertex, int* err) {
    std::vector<int> out;
    *err = pf::VertexAskOrientedEdges(vertex, out);
    return out;
}

// Removes the temporary marks of the round on every exit.
struct MarkGuard {
    // While this is 0 the destructor does nothing, so the guard can exist before the attribute
    // definition is known.
    int attdef = 0;
    // Borrowed: the list must outlive the guard. It holds the edges ever marked, not the shrinking
    // work list, so edges left over by an early end are covered too.
    TAG_LIST* allMarked = nullptr;
    ~MarkGuard() {
        if (!attdef || !allMarked) return;
        for (int k = 0; k < allMarked->Count(); ++k)
            if ((*allMarked)[k]) pf::DeleteAttribs((*allMarked)[k], attdef);
    }
};

bool marked(int edge, int attdef) {
    bool has = false;
    pf::EntityHasAttribute(edge, attdef, &has);
    return has;
}
void unmark(int edge, int attdef) { pf::DeleteAttribs(edge, attdef); }

const char* smoothLine(int v) {
    switch (v) {
    case GM_blend_ov_smooth_no_c: return "  RoundOptions.ov_smooth = GM_blend_ov_smooth_no_c\n";
    case GM_blend_ov_smooth_diff_c: return "  RoundOptions.ov_smooth = GM_blend_ov_smooth_diff_c\n";
    case GM_blend_ov_smooth_any_c: return "  RoundOptions.ov_smooth = GM_blend_ov_smooth_any_c\n";
    }
    return nullptr;
}

// The first five option lines are fixed text, not read from the record. They agree with what
// InitRoundOptions sets and must be changed together with it.
void writeReportTail(const RoundOptions& o, const std::vector<SetbackEntry>& setbacks) {
    if (RoundReportName().empty()) return;
    AppendRoundReport("OPTIONS : \n");
    AppendRoundReport("  RoundOptions.propagate = GM_blend_propagate_no_c\n");
    AppendRoundReport("  RoundOptions.vary = GM_blend_vary_linear_c\n");
    AppendRoundReport("  RoundOptions.render_rib = GM_blend_render_rib_no_c\n");
    AppendRoundReport("  RoundOptions.draw_fix = GM_LOGICAL_true\n");
    AppendRoundReport("  RoundOptions.ov_notch = GM_blend_ov_notch_yes_c\n");
    // The line for an option value the report has no name for.
    const auto unknown = [](const char* what) {
        std::string line = "UNKNOWN TYPE for ";
        line += what;
        line += ". Report to Quarrix - Rounds and blends team. \n";
        return line;
    };
    if (const char* l = smoothLine(o.ov_smooth)) AppendRoundReport(l);
    else AppendRoundReport(unknown("smooth"));
    if (o.ov_cliff == GM_blend_ov_cliff_no_c) AppendRoundReport("  RoundOptions.ov_cliff = GM_blend_ov_cliff_no_c\n");
    else if (o.ov_cliff == GM_blend_ov_cliff_any_c) AppendRoundReport("  RoundOptions.ov_cliff = GM_blend_ov_cliff_any_c\n");
    else AppendRoundReport(unknown("cliff"));
    if (o.ov_cliff_end == GM_blend_ov_cliff_end_no_c) AppendRoundReport("  RoundOptions.ov_cliff_end = GM_blend_ov_cliff_end_no_c\n");
    else if (o.ov_cliff_end == GM_blend_ov_cliff_end_yes_c) AppendRoundReport("  RoundOptions.ov_cliff_end = GM_blend_ov_cliff_end_yes_c\n");
    else AppendRoundReport(unknown("end-cliff"));
    AppendRoundReport("NOTE : In case of ConstantRounds START and END Radii are equal.\n");
    AppendRoundReport("\n\n");
    if (setbacks.empty()) {
        AppendRoundReport("NO SETBACKS\n");
        return;
    }
    char line[160];
    AppendRoundReport("SETBACK DATA :\n");
    std::snprintf(line, sizeof line, "        Number of Setback Edges : %d\n", static_cast<int>(setbacks.size()));
    AppendRoundReport(line);
    const char* dashes = "        -----------------------------------\n";
    AppendRoundReport(dashes);
    AppendRoundReport("           edge    which_end    distance\n");
    AppendRoundReport(dashes);
    for (const SetbackEntry& e : setbacks) {
        // The -1 is what gets printed when the kernel gives no identifier.
        int id = -1;
        pf::AskIdentifier(e.edge, &id);
        std::snprintf(line, sizeof line, "           %d    %d    %.16f\n", id, e.end, e.distance);
        AppendRoundReport(line);
    }
    AppendRoundReport(dashes);
}

// A vertex in the list is not an edge to report: it is held back and named on its own line as the
// place of the start radius. With several vertices the last one is named.
void reportEdges(const char* head, TAG_LIST* list) {
    if (RoundReportName().empty()) return;
    std::string text = head;
    int vertex = 0;
    for (int k = 0; k < list->Count(); ++k) {
        const int e = (*list)[k];
        if (!e) continue;
        if (classOf(e) == GM_CLASS_vertex) {
            vertex = e;
            continue;
        }
        int id = -1;
        pf::AskIdentifier(e, &id);
        text += ' ';
        text += std::to_string(id);
    }
    text += "\n";
    if (vertex) {
        int id = -1;
        pf::AskIdentifier(vertex, &id);
        text += "VERTEX ID at which START RADIUS is used : " + std::string(" ") + std::to_string(id) + " \n";
    }
    AppendRoundReport(text);
}

void reportRadii(double start, double end) {
    if (RoundReportName().empty()) return;
    char line[96];
    std::snprintf(line, sizeof line, "START RADIUS : %.16f\n", start);
    AppendRoundReport(line);
    // Equal radii print the start line alone, which the note in the report tail explains to its
    // reader.
    if (end != start) {
        std::snprintf(line, sizeof line, "END RADIUS   : %.16f\n\n", end);
        AppendRoundReport(line);
    }
}

}  // namespace

extern "C" HRESULT JMApiRound(IUnknown* domain, int nSets, TAG_LIST* sets, double* kinds, double* radii, int nPoints,
                              tagGPosition* points, int nPointRadii, double* pointRadii, RoundOptions* options,
                              int body, int* featureError, int* warning, int featureId, unsigned int version,
                              int type, int nLists, TAG_LIST* lists, int nSetbackValues, double* setbackValues,
                              TAG_LIST* excluded, TAG_LIST* blendFaces, int* fourthOption, int* optionWord,
                              int* lastMark) {
    static const char* const kFn = "JMApiRound";
    // The first error stays: a later, more general one does not replace the cause recorded by an
    // earlier step.
    auto setError = [&](int e) {
        if (featureError && *featureError == 0) *featureError = e;
    };
    if (!sets || !kinds || !radii || !body || !options || !featureError || !warning) {
        setError(pf::FeatureErrorFromKernelError(1));
        return E_FAIL;
    }
    if (nSets < 0 || nPoints < 0 || nPointRadii < 0 || nLists < 0 || nSetbackValues < 0) {
        setError(pf::FeatureErrorFromKernelError(1));
        return E_FAIL;
    }

    // Every set, list and excluded entity lies in the partition the round works in.
    {
        pf::EntryCheck own(kFn);
        own.Entities({body});
        for (int i = 0; i < nSets; ++i) own.List(&sets[i]);
        for (int i = 0; lists && i < nLists; ++i) own.List(&lists[i]);
        own.List(excluded);
        if (!own) {
            setError(pf::FeatureErrorFromKernelError(GM_ERR_bad_argument));
            return pf::kForeignInput;
        }
    }

    // 1. Gates.
    const bool mapErrors = !((version < 6 && type == 10) || (version < 3 && type == 88) ||
                             (version < 6 && (type == 58 || type == 51 || type == 52)) || (version < 4 && type == 24) ||
                             (version < 5 && type == 9));
    // Gates keep the outcome of older features as it was when they recompute. A type 10 round at
    // version 10 that leaves edges unrounded stays silent; from version 11 on it gets warning 579.
    // Types not listed have the behaviour at every version.
    const bool unroundedWarning =
        !((version < 11 && type == 10) || (version < 6 && type == 88) || (version < 10 && type == 58) ||
          (version < 11 && (type == 51 || type == 52)) || (version < 7 && type == 24) || (version < 9 && type == 9) ||
          (version == 0 && type == 114) || (version < 2 && type == 119));
    const char newMethod = version >= 8 && type == 10 ? 1 : 0;
    const std::string label = pf::FeatureDebugName(domain, featureId);

    // 2. Stale blends on the bodies of the sets.
    TAG_LIST bodies;
    for (int i = 0; i < nSets; ++i)
        for (int k = 0; k < sets[i].Count(); ++k)
            if (sets[i][k])
                if (int b = pf::GetOwningBody(sets[i][k])) bodies.Add(b);
    for (int b = 0; b < bodies.Count(); ++b) {
        // Blends are removed from all edges of the body, also from those in no set. This happens
        // before the first partition mark, so rolling back a group does not bring them back.
        std::vector<int> edges;
        pf::AskTopolOfClass(bodies[b], GM_CLASS_edge, edges);
        for (int e : edges) {
            int t = GM_blend_type_none_c;
            if (pf::EdgeAskBlend(e, &t) == GM_ERR_OK && t != GM_blend_type_none_c) pf::EdgeRemoveBlend(e);
        }
    }

    // 3. Setbacks.
    std::vector<SetbackEntry> table;
    if (nLists != 0 && nSetbackValues != 0) {
        // A failure can return directly here because no edge is marked yet and no partition mark
        // exists.
        HRESULT hr = BuildSetbackTable(nSets, sets, radii, nLists, lists, nSetbackValues, setbackValues, excluded,
                                       &table, featureError);
        if (FAILED(hr)) return E_FAIL;
    }

    // 4. Report header (debug flag 5), in the private diagnostics directory,
    // with the bodies of the sets sent beside it.
    const BlendReportFile reportFile("Rnd", "ROUND", "ROUND", pf::TagsOf(bodies), g_reportCounter);
    RoundReportScope report(reportFile.Name());
    int exitCode = 0;
    bool endedEarly = false;
    // This only records the code and stops the loops through endedEarly. It does not return, so
    // the partition mark is still handed over or deleted, the error mapped and the report
    // finished.
    auto endEarly = [&](int code) {
        exitCode = code;
        endedEarly = true;
    };

    // 5. Marks.
    const int markDef = pf::GetAttdef(pf::Attdef::Mark);
    // allMarked has to be declared before the guard: locals are destroyed in reverse order, and
    // the guard's destructor still reads the list.
    TAG_LIST markedList, allMarked, variableEdges;
    MarkGuard guard{0, &allMarked};
    if (!markDef) {
        endEarly(9999);
    } else {
        // The guard is armed before the first edge is marked, so a failure halfway through the
        // sets still removes the marks already placed.
        guard.attdef = markDef;
        for (int i = 0; i < nSets && !endedEarly; ++i)
            for (int k = 0; k < sets[i].Count() && !endedEarly; ++k) {
                const int e = sets[i][k];
                if (!e || classOf(e) != GM_CLASS_edge) continue;
                int attrib = 0;
                const int st = pf::MarkEntity(e, markDef, &attrib);
                if (st != GM_ERR_OK && st != GM_ATTRIB_status_passed_over) {
                    endEarly(st);
                    break;
                }
                markedList.Add(e);
                allMarked.Add(e);
                if (kinds[i] == 2.0) variableEdges.Add(e);
            }
    }

    // 6. Variable-radius points.
    std::vector<VariableRadiusPoint> records;
    // Points and radii are paired by index, so they are placed only when their counts agree.
    // Otherwise records stays empty, and the choice of blend below depends on the same counts.
    if (!endedEarly && !variableEdges.IsEmpty() && nPoints != 0 && nPoints == nPointRadii) {
        if (!points || !pointRadii) {
            endEarly(9999);
        } else {
            records.resize(static_cast<size_t>(nPoints));
            if (int err = PlaceVariableRadiusPoints(&variableEdges, nPoints, points, pointRadii, records.data(), 1))
                endEarly(err);
            // A point warns when it found no edge or lies more than 1e-5 from it: 2e-5 gives 578,
            // exactly 1e-5 does not. A warning already set is kept.
            for (const VariableRadiusPoint& r : records)
                if (r.valid && (r.edge == 0 || r.distance > 1e-5) && *warning == 0) *warning = 578;
        }
    }

    // 7-8. Groups.
    int partition = 0;
    if (!endedEarly && pf::AskPartition(body, &partition) != GM_ERR_OK) endEarly(9999);
    int mark = 0, groups = 0, failed = 0, storedError = 0, blendedCount = 0;
    // Counted now because the loop uses up markedList. The outcome compares it with blendedCount:
    // with 5 marked edges, 4 blended ones and no failed group, newer features get warning 579.
    const int total = markedList.ValidCount();
    RoundSetbacks view;
    std::vector<int> sbEdges;
    std::vector<char> sbEnds;
    std::vector<double> sbDist;
    // The view holds bare pointers into these three parallel arrays, so they must not grow or go
    // out of scope while groups are being completed.
    for (const SetbackEntry& e : table) {
        sbEdges.push_back(e.edge);
        sbEnds.push_back(e.end);
        sbDist.push_back(e.distance);
    }
    view.count = static_cast<std::uint32_t>(table.size());
    view.edges = sbEdges.data();
    view.ends = sbEnds.data();
    view.distances = sbDist.data();
    while (!endedEarly && !markedList.IsEmpty()) {
        markedList.Reset();
        const int first = markedList.Next();
        int newMark = 0;
        // The mark is made before the group's attributes are taken off, so a rollback restores
        // them as well as the geometry.
        if (int err = pf::PartitionMakePmark(partition, &newMark)) {
            endEarly(err);
            break;
        }
        // The older mark goes only once the new one exists, and from then on the earlier groups
        // can no longer be rolled back here. If the deletion fails, mark still names the new one,
        // so the outcome step can release it.
        if (mark && pf::PmarkDelete(mark) != GM_ERR_OK) {
            mark = newMark;
            endEarly(9999);
            break;
        }
        mark = newMark;
        // The group: edges connected through marked edges.
        TAG_LIST group;
        group.Add(first);
        unmark(first, markDef);
        bool broken = false;
        // The list grows while it is walked, which spreads the group from vertex to vertex. Taking
        // the mark off as an edge joins stops it from joining twice. With a chain a-b-c and a
        // separate edge d, the first pass groups a, b and c, the next one d.
        for (int g = 0; g < group.Count() && !broken; ++g) {
            int v[2] = {0, 0};
            if (pf::EdgeAskVertices(group[g], v) != GM_ERR_OK) {
                broken = true;
                break;
            }
            for (int vx : v) {
                // A closed edge without vertices has no neighbours to offer and can form a group
                // of its own.
                if (!vx) continue;
                int err = 0;
                std::vector<int> at = vertexEdges(vx, &err);
                if (err || at.empty()) {
                    broken = true;
                    break;
                }
                for (int e : at)
                    if (marked(e, markDef)) {
                        unmark(e, markDef);
                        group.Add(e);
                    }
            }
        }
        if (broken) {
            endEarly(9999);
            break;
        }
        // Blend settings.
        TAG_LIST blended, given;
        int groupCode = 0, lastSettingCode = 0;
        bool groupFailed = false;
        for (int g = 0; g < group.Count() && !groupFailed; ++g) {
            const int E = group[g];
            for (int i = 0; i < nSets && !groupFailed; ++i) {
                if (sets[i].IsEmpty() || !sets[i].Contains(E)) continue;
                if (kinds[i] == 1.0) {
                    TAG_LIST one;
                    one.Add(E);
                    reportEdges("EDGE IDS : ", &one);
                    reportRadii(radii[i], radii[i]);
                    // A non-zero code here does not fail the group by itself. It is remembered and
                    // becomes the exit code if the group ends up without a single owning body.
                    lastSettingCode = l_SetConstantBlendOnEdges(ConstantBlendArgs{label, &one, radii[i], &blended, options});
                    given.Add(E);
                } else if (kinds[i] == 2.0 && !blended.Contains(E)) {
                    // One variable setting covers many edges at once, so the later ones are
                    // already in blended and do not come here again.
                    TAG_LIST setEdges, setVertices;
                    // Two-radius blending needs no points, exactly one end radius per set, and a
                    // set that splits into edges and vertices. radii[i] is then the start radius
                    // and pointRadii[i] the end radius.
                    const bool twoRadius = nPoints == 0 && nPointRadii == nSets &&
                                           SplitEdgesAndVertices(&sets[i], &setEdges, &setVertices) == 1;
                    int r = 0;
                    TAG_LIST handed;
                    if (twoRadius) {
                        reportEdges("EDGE IDS : ", &sets[i]);
                        reportRadii(radii[i], pointRadii[i]);
                        handed = setEdges;
                        r = l_SetTwoRadiusVariableBlend(TwoRadiusBlendArgs{label, &setEdges, &setVertices, radii[i],
                                                                           pointRadii[i], &blended, options, warning});
                    } else if (nPoints == nPointRadii) {
                        // A constant radius takes precedence over a variable one. In a group a, b,
                        // c with b also in a set of kind 1, only a and c are handed over, even
                        // when they come from different variable sets.
                        for (int h = 0; h < group.Count(); ++h) {
                            bool constant = false;
                            for (int j = 0; j < nSets; ++j)
                                if (kinds[j] == 1.0 && !sets[j].IsEmpty() && sets[j].Contains(group[h])) constant = true;
                            if (!constant) handed.Add(group[h]);
                        }
                        reportEdges("Variable Round EDGE IDS : ", &handed);
                        r = l_SetVariableBlendOnEdges(VariableBlendArgs{label, &handed, nPoints, records.data(),
                                                                        &blended, options, warning, &newMethod});
                    } else {
                        continue;
                    }
                    lastSettingCode = r;
                    given.AddList(handed);
                    // Unlike a constant setting, a failed variable setting fails the whole group
                    // and skips its completion.
                    if (r) {
                        blended.AddList(handed);
                        groupCode = r;
                        groupFailed = true;
                    }
                }
            }
        }
        // What the kernel reports as blended counts, not what was asked.
        blendedCount += blended.ValidCount();
        if (!groupFailed) {
            // One body must own every blended edge.
            TAG_LIST owners;
            for (int k = 0; k < blended.Count(); ++k)
                if (blended[k])
                    if (int b = pf::GetOwningBody(blended[k])) owners.Add(b);
            // Zero owners means that nothing was blended. This ends the whole round and not just
            // the group, and the exit code falls back to 1 when the last setter reported no error.
            if (owners.ValidCount() != 1) {
                TB_REPORT(E_FAIL, nullptr, kFn);
                pf::GotoPmark(mark);  // no definition is left behind
                endEarly(lastSettingCode);
                if (exitCode == 0) exitCode = 1;
                break;
            }
            // The body comes from the blended edges and not from the body argument, because the
            // sets may lie on several bodies.
            owners.Reset();
            groupCode = JMCompleteRound(domain, &blended, owners.Next(), featureId, warning, view, version, type,
                                        blendFaces, fourthOption, optionWord);
        }
        if (groupCode) {
            pf::GotoPmark(mark);
            // Only the first failing group's code is kept, for the case that no group succeeds.
            if (mapErrors && storedError == 0) storedError = pf::FeatureErrorFromKernelError(groupCode);
            ++failed;
            // The rollback has put back the marks that grouping took off. Without removing them
            // again the rebuilt list would offer the same failing edges forever.
            for (int k = 0; k < given.Count(); ++k)
                if (given[k]) unmark(given[k], markDef);
            for (int k = 0; k < blended.Count(); ++k)
                if (blended[k]) unmark(blended[k], markDef);
        }
        // Rebuild the marked list from the marks that are left.
        markedList.Destroy();
        // Completing a round can remove or replace edges, so the old list may name entities that
        // are gone. Only the attributes still on the bodies count, and one found on an entity that
        // was not marked at the start is deleted instead of being rounded.
        for (int b = 0; b < bodies.Count(); ++b) {
            std::vector<int> attribs;
            if (pf::PartAskAllAttribs(bodies[b], markDef, attribs) != GM_ERR_OK) {
                endEarly(9999);
                break;
            }
            for (int a : attribs) {
                int owner = 0;
                if (pf::AttribAskOwner(a, &owner) != GM_ERR_OK) continue;
                if (allMarked.Contains(owner)) markedList.Add(owner);
                else unmark(owner, markDef);
            }
        }
        // Failed groups are counted here too, so groups > failed means that at least one
        // succeeded.
        ++groups;
    }

    // 9. Outcome.
    HRESULT result = S_OK;
    // With lastMark the caller takes over the partition mark and has to delete it; otherwise it is
    // released here. It is 0 when no group was started.
    if (lastMark) *lastMark = mark;
    else if (mark) pf::PmarkDelete(mark);
    if (!endedEarly && total == 0) {
        // No edge in any set: a round of nothing is no success.
        result = E_FAIL;
        setError(pf::FeatureErrorFromKernelError(GM_blend_fault_no_edge_c));
    } else if (!endedEarly) {
        // Partial success stays S_OK: with 3 groups and 1 failed, the other two remain and warning
        // 579 says so.
        if (failed > 0 && groups > failed) {
            if (*warning == 0) *warning = 579;
        } else if (failed > 0 && groups == failed && *warning != 0) {
            result = E_FAIL;
            // With every group failed, 577 is no longer just a warning and turns into feature
            // error 524; other warnings stay beside the failure.
            if (*warning == 577) {
                setError(524);
                *warning = 0;
            }
        } else if (mapErrors && failed > 0 && failed == groups) {
            // Features below the version gate do not come here: with all groups failed and no
            // warning set, their result stays S_OK. 51 stands in when the kernel code mapped to no
            // feature error.
            result = E_FAIL;
            setError(storedError ? storedError : 51);
        } else if (unroundedWarning && blendedCount < total && *warning == 0) {
            *warning = 579;
        }
    }
    if (endedEarly) {
        if (exitCode != 0) {
            char line[96];
            std::snprintf(line, sizeof line, "\n\nROUND FAILED with ERROR : %d\n", exitCode);
            AppendRoundReport(line);
            WriteRoundFailedFile(exitCode);
        }
        if (exitCode == 0) exitCode = 1;
        setError(pf::FeatureErrorFromKernelError(exitCode));
        result = E_FAIL;
    }
    // The tail closes the report for success and failure alike; only the returns before the report
    // was opened skip it.
    writeReportTail(*options, table);
    return result;
}
