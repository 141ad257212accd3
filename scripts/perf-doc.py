#!/usr/bin/env python3
"""Writes docs/performance.md from one run of the benchmark programs.

    python3 scripts/perf-doc.py BUILD_DIR [--out docs/performance.md] [--long]
    python3 scripts/perf-doc.py --from-page docs/performance.md [--out ...]
    python3 scripts/perf-doc.py BUILD_DIR --only PROGRAM... [--out ...]

BUILD_DIR is a build configured with -DTB_BENCH=ON (scripts/build.sh build
-DTB_BENCH=ON builds them). Every bench_* program runs once, each benchmark
in the same process as its raw OCCT counterpart. The page gets one table per
feature family: the case, N, the library's figure, the raw OCCT figure, their
ratio and the growth exponent of the library's figure from the N before
(t grows as N^k). Without --long the manual sizes (N = 300 and 1,000) are
left out. The machine, the date and the load head the page. Whatever follows
the line KEEP_MARK in the page as it was (notes written by hand) is kept at
its end; earlier runs live in the page's history, not on the page.

--from-page writes the page again from the figures an earlier page holds
(its run's tables, machine, date and load), without running anything.
--only runs the named programs alone and writes their figures into the
page, which keeps every other figure (the other programs' rows of the same
family too) and says which were run again when.
"""

import argparse
import datetime
import json
import math
import os
import platform
import re
import subprocess
import sys

# (program, library benchmark, raw OCCT benchmark, what is measured)
PAIRS = [
    ("gmkernel_core", "BM_BodyAskFaces", "BM_RawMapShapesFaces", "list the faces of a 1,000-face body"),
    ("gmkernel_core", "BM_FaceAskEdges", "BM_RawFirstFaceEdges", "one face's edges"),
    ("gmkernel_core", "BM_MakeAndDeleteMark", "BM_RawDeepCopyOfShape",
     "a rollback mark on a 1,000-face body (raw: a deep copy of the shape)"),
    ("ops_boolean", "BM_LayerBlockMinus100Cylinders", "BM_RawOcctBlockMinus100Cylinders",
     "block minus 100 cylinders (/1: with the result check)"),
    ("extrude", "BM_PocketFeature", "BM_PocketDirect", "one pocket feature on a block"),
    ("extrude", "BM_PocketOnBlockWithNPockets", "BM_PocketDirectOnBlockWithNPockets",
     "one more pocket on a block with N pockets"),
    ("from_to", "BM_PlaneToPlanePocket", "BM_PlaneToPlanePocketDirect", "plane-to-plane pocket"),
    ("from_to", "BM_PlaneToPlanePocketOnBlockWithNPockets", "BM_PlaneToPlanePocketDirectOnBlockWithNPockets",
     "plane-to-plane pocket on a block with N pockets"),
    ("open_profile", "BM_RibFeature", "BM_RibDirect", "rib from an open line"),
    ("smart_boss", "BM_SmartBossOperation", "BM_SmartBossDirect", "smart boss with four ribs on a moulded box"),
    ("smart_boss", "BM_SmartBossOnTrayWithN", "BM_SmartBossDirectOnTrayWithN",
     "one more smart boss on a tray with N bosses"),
    ("surface_builders", "BM_ExtrudedSurfaceFeature", "BM_RawSheetPrism",
     "extruded surface of an open polyline of N points"),
    ("surface_builders", "BM_KernelSheetSweep", "BM_RawSheetPrism",
     "the kernel's sheet sweep of N points alone (no naming)"),
    ("surface_builders", "BM_BoundedSurfacePatch", "BM_RawFilling", "patch over a twisted quadrilateral"),
    ("treatment", "BM_DraftedBossFeature", "BM_DraftedBossDirect", "boss drafted on its start side"),
    ("treatment", "BM_SheetMetalCutFeature", "BM_SheetMetalCutDirect", "sheet-metal cut on a plate with N holes"),
    ("draft", "BM_LayerTaper", "BM_RawDraftAngle", "draft of N faces"),
    ("blend", "BM_LayerRoundTwelveEdges", "BM_OcctFilletTwelveEdges", "round of twelve edges, kernel layer"),
    ("blend", "BM_RoundFeatureTwelveEdges", "BM_OcctFilletTwelveEdges", "round feature of twelve edges"),
    ("blend", "BM_LayerRoundOneEdgeOfPocketedBlock", "BM_OcctFilletOneEdgeOfPocketedBlock",
     "round of one edge on a block with N pockets"),
    ("chamfer_blend", "BM_LayerChamferFourVerticalEdges", "BM_OcctChamferFourVerticalEdges",
     "chamfer of four vertical edges, N pockets"),
    ("chamfer_blend", "BM_LayerFaceFaceBlendTopFront", "BM_OcctFilletTopFrontEdge",
     "face-face blend of top and front, N pockets"),
    ("loft", "BM_OwnSkinning", "BM_RawOcctLoft", "own skinning through n sections of k edges"),
    ("lofted_body", "BM_KernelLoft", "BM_RawThruSections", "kernel loft through n sections"),
    ("sweep", "BM_KernelProfileSweep", "BM_RawPipeShell", "profile sweep along a path of n edges"),
    ("tube", "BM_TubeFeature", "BM_RawOcctTube", "tube feature along a path of n edges"),
    ("multi_sweep", "BM_MultiSweepCutout", "BM_RawOcctPipeCut", "multi-section sweep cutout"),
    ("helix", "BM_HelicalProtrusionSpring", "BM_RawOcctSpring", "helical spring of n turns"),
    ("helix", "BM_HelicalProtrusionSpringKernelRoute", "BM_RawOcctSpring",
     "helical spring, the kernel's helical surfaces"),
    ("helix", "BM_HelicalCutoutThread", "BM_RawOcctGluedThreadCut", "thread cut into a rod"),
    ("local_boolean", "BM_PocketLocal", "BM_PocketRawOcct", "pocket on a block with N pockets, local boolean"),
    ("local_boolean", "BM_PocketWholeBody", "BM_PocketRawOcct", "pocket on a block with N pockets, whole-body boolean"),
    ("pattern", "BM_BodyPattern", "BM_BodyPatternDirectFuse", "body pattern of N blocks (raw: one fuse of the copies)"),
    ("pattern", "BM_FastPatternHoles", "BM_FastPatternRawOneCut",
     "fast pattern of N holes (raw: one cut with all N cylinders)"),
    ("lofted_feature", "BM_LoftedProtrusion", "BM_RawLoftAndUnite", "lofted protrusion on a block"),
    ("regen", "BM_RegeneratePocketedBlock", "BM_RawOcctPocketSequence",
     "whole regeneration of a block with N pockets"),
    ("regen", "BM_BuildRealSizePlate", "BM_RawOcctRealSizePlate",
     "a plate at its real size with N 4 mm pockets built whole (raw: the same cuts one after another)"),
    ("copy_pattern", "BM_SmartPatternRegeneration", "BM_SmartPatternSequentialCuts",
     "smart pattern of a circular cut regenerated, N occurrences (raw: the N cuts one after another)"),
    ("copy_pattern", "BM_SmartPatternBesideFastPattern", "BM_SmartPatternRawOneCut",
     "fast pattern of the same cut (raw: one cut of all N cylinders)"),
    ("intersection_curve", "BM_IntersectionCurvePlateWithPockets", "BM_IntersectionCurvePlateWithPocketsDirect",
     "intersection curve of a plane and a plate with N pockets"),
    ("intersection_curve", "BM_IntersectionCurvePlateWithHoles", "BM_IntersectionCurvePlateWithHolesDirect",
     "intersection curve of a plane and a plate with N round pockets"),
    ("surface", "BM_OffsetSurfacePlateWithPosts", "BM_OffsetSurfacePlateWithPostsDirect",
     "offset surface of a plate with N posts"),
    ("surface", "BM_StitchSurfacePlateWithPosts", "BM_StitchSurfacePlateWithPostsDirect",
     "stitched surface of a plate with N posts"),
    ("thin", "BM_ThinWallPlateWithPosts", "BM_ThinWallPlateWithPostsDirect", "thin wall of a plate with N posts"),
    ("thin", "BM_ThickenPlateTopWithPosts", "BM_ThickenPlateTopWithPostsDirect",
     "thickened top of a plate with N posts"),
    ("normal_to_face", "BM_NormalToFaceBossOnPlateWithPosts", "BM_NormalToFaceBossOnPlateWithPostsDirect",
     "normal-to-face boss on a plate with N posts"),
    ("normal_to_face", "BM_NormalToFaceBossOnBlock", "BM_NormalToFaceBossOnBlockDirect",
     "normal-to-face boss on a block"),
    ("parting", "BM_PartingSplitPinPlate", "BM_PartingSplitPinPlateDirect", "parting split of a plate with N pins"),
    ("parting", "BM_PartingSurfacePolygon", "BM_PartingSurfacePolygonDirect", "parting surface of an N-gon"),
    ("wrap_sketch", "BM_WrapSketch", "BM_RawWrapSegments", "sketch of N segments wrapped on a cylinder"),
    ("simplify", "BM_DeletePocketOfBlockWithNPockets", "BM_DeletePocketOfBlockWithNPocketsDirect",
     "delete a pocket's faces on a block with N pockets"),
    ("extend_replace", "BM_ReplacePlateTop", "BM_ReplacePlateTopDirect", "replace the top of a plate with N posts"),
    ("open_profile", "BM_RibOnPartWithNRibs", "BM_RibDirectOnPartWithNRibs", "rib on a part with N ribs"),
    ("hole", "BM_CounterboreHoleFeature", "BM_CounterboreHoleDirect",
     "counterbore hole on a plate with N holes (raw: built and cut)"),
    ("hole", "BM_CounterboreHoleFeature", "BM_CounterboreHoleDirectChecked",
     "counterbore hole on a plate with N holes (raw: built, cut and checked)"),
    ("hole", "BM_ThroughNextHoleFeature", "BM_ThroughNextHoleDirect",
     "simple hole through to the next face, plate with N holes (raw: the line's next face, one cut)"),
    ("hole", "BM_ThroughAllHoleFeature", "BM_ThroughNextHoleDirect",
     "the same hole through all (raw: as above)"),
    ("hole_thread", "BM_HoleFeatureFlat", "BM_HoleRawCut", "flat hole Ø10 × 15 in a block"),
    ("hole_thread", "BM_HoleFeatureTaperPipe", "BM_HoleRawCut",
     "the same hole tapped with a taper pipe thread (raw: the cut alone; the raw wall draft below)"),
    ("thread", "BM_CosmeticThreadOnPart", "",
     "M10 cosmetic thread on a boss; arg: pockets in the block (8 + 5 × arg faces)"),
    ("thread", "BM_TaperPipeThreadOnBoss", "BM_RawBossWallDraft",
     "taper pipe thread 1:16 on the boss (raw: the draft of the same face)"),
    ("face_edit", "BM_MoveTopFace", "BM_MoveTopFaceDirect", "move feature of a block's top face"),
    ("face_edit", "BM_MoveSideFaceOfBlockWithNPockets", "BM_MoveSideFaceOfBlockWithNPocketsDirect",
     "move feature of a side face, N pockets"),
    ("point_curve", "BM_CurveCreate", "BM_RawInterpolate", "spline wire through N points"),
    ("point_curve", "BM_KeypointCurveRecompute", "BM_RawInterpolate", "keypoint curve recompute through N points"),
    ("point_curve", "BM_TableCurveRecompute", "BM_RawInterpolate", "table curve recompute through N points"),
    ("point_curve", "BM_SplitCurveRecompute", "BM_RawSplitByPlanes",
     "split curve of a 101-point spline by N planes (raw: GeomAPI_IntCS and the pieces as edges)"),
    ("intersect_point", "BM_IntersectionPointsOnArc", "BM_IntersectionPointsOnArcDirect",
     "intersection points of an elliptic arc and N planes (raw: GeomAPI_IntCS, the arc cut into one wire)"),
    ("split_face", "BM_SplitFaceByPlanes", "BM_SplitFaceByPlanesDirect",
     "split face: a block's top split by N planes (raw: the sections laid on it, BRepFeat_SplitShape)"),
    ("point_curve", "BM_ContourCurveRecompute", "BM_RawContourOnCylinder",
     "contour through three points of a cylinder (raw: projection and split of a sheet copy)"),
    ("fillet_weld", "BM_FilletWeldWebs", "BM_FilletWeldWebsRaw",
     "fillet weld of both corners of N webs on a plate (raw: offsets, sections, pipes, one fuse)"),
    ("stitch_weld", "BM_StitchWeldRecompute", "BM_StitchWeldRawCut",
     "stitch weld of a 1,000 long bead, N gaps (raw: one cut of the bead by N boxes)"),
    ("groove_sew", "BM_GrooveWeldRecompute", "BM_GrooveWeldRecomputeRaw",
     "square groove weld recompute, both groove faces cut into N (raw: the bead's sides as N quads each, sewn, "
     "ends capped, made solid)"),
    ("lip", "BM_LipRecompute", "BM_LipRawOneByOneOnHostPart",
     "lip on the outer rim of a shelled N-gon, the whole recompute (raw: the N pieces fused one by one, then "
     "with the part)"),
    ("projected_curve", "BM_ProjectedCurvePolygonOnBar", "BM_ProjectedCurvePolygonOnBarDirect",
     "projected curve of an N-gon onto a half-round bar (raw: one BRepProj_Projection)"),
    ("pattern_surface", "BM_PatternSurfaceOfTop", "BM_PatternSurfaceOfTopDirect",
     "pattern surface of a block's top, N occurrences (raw: BRepBuilderAPI_Transform per copy)"),
]

# The feature family of each benchmark program, in the page's order.
FAMILIES = [
    ("Kernel layer and booleans", ["gmkernel_core", "ops_boolean", "local_boolean"]),
    ("Extrusions, drafts and treatments", ["extrude", "from_to", "open_profile", "treatment", "draft", "regen"]),
    ("Plastic-part features", ["smart_boss", "lip"]),
    ("Construction surfaces", ["surface_builders"]),
    ("Rounds, chamfers and blends", ["blend", "chamfer_blend"]),
    ("Lofts, sweeps, tubes and helices", ["loft", "lofted_body", "lofted_feature", "sweep", "tube", "multi_sweep",
                                         "helix"]),
    ("Patterns", ["pattern", "copy_pattern", "pattern_surface"]),
    ("Surfaces, thin walls and parting", ["surface", "split_face", "thin", "normal_to_face", "parting",
                                          "wrap_sketch"]),
    ("Face edits", ["face_edit", "simplify", "extend_replace"]),
    ("Holes and threads", ["hole", "hole_thread", "thread"]),
    ("Curves", ["point_curve", "intersection_curve", "intersect_point", "projected_curve"]),
    ("Welds", ["fillet_weld", "stitch_weld", "groove_sew"]),
]

SUFFIX = re.compile(r"/(iterations|min_time|repeats|process_time|real_time|manual_time)(:[^/]*)?")
KEEP_MARK = "<!-- Written by hand below this line; kept when the page is written again. -->"
LONG = re.compile(r"/(300|1000)(/|$)")
# Long sizes every run keeps: the real-size plate's N = 1,000 (its growth is the figure to watch).
ALWAYS = ("BM_BuildRealSizePlate/",)


def split(name):
    name = SUFFIX.sub("", name)
    base, _, args = name.partition("/")
    return base, ("/" + args) if args else ""


def run(program, long_runs):
    listed = subprocess.run([program, "--benchmark_list_tests"], capture_output=True, text=True, check=True)
    names = [n for n in listed.stdout.split() if long_runs or not LONG.search(n) or n.startswith(ALWAYS)]
    if not names:
        return []
    flt = "^(" + "|".join(re.escape(n) for n in names) + ")$"
    out = subprocess.run([program, "--benchmark_format=json", "--benchmark_filter=" + flt],
                         capture_output=True, text=True, check=True)
    return json.loads(out.stdout).get("benchmarks", [])


def fmt(seconds):
    if seconds >= 1:
        return f"{seconds:.3g} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.3g} ms"
    if seconds >= 1e-6:
        return f"{seconds * 1e6:.3g} µs"
    return f"{seconds * 1e9:.3g} ns"


SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def cpu(b):
    return b["cpu_time"] * SCALE[b.get("time_unit", "ns")]


def build_type(build):
    """The build's configuration as its CMake cache names it (RelWithDebInfo when unset)."""
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_BUILD_TYPE:"):
                    return line.split("=", 1)[1].strip() or "RelWithDebInfo"
    except OSError:
        pass
    return "unknown"


def machine():
    cpu_name = "unknown"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu_name = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    load = os.getloadavg()[0] if hasattr(os, "getloadavg") else float("nan")
    return cpu_name, os.cpu_count(), load


def seconds(text):
    """A figure as the page writes it ("5.24 ms") in seconds; None for "–"."""
    m = re.match(r"([0-9.e+-]+) (ns|µs|us|ms|s)$", text.strip())
    if not m:
        return None
    return float(m.group(1)) * SCALE[m.group(2).replace("µ", "u")]


def numeric(args):
    """N as a number when the arguments are one integer, else None."""
    return int(args) if args.isdigit() else None


def family_of(program):
    for name, programs in FAMILIES:
        if program in programs or program == name:
            return name
    return "Other programs"


def rows_from_run(results):
    """(program, what, benchmark, args, library s, raw s or None) per library figure, and the other figures."""
    rows, used = [], set()
    for program, lib, raw, what in PAIRS:
        by = {}
        for b in results.get(program, []):
            base, a = split(b["name"])
            by.setdefault(base, {})[a] = b
        if lib not in by:
            continue
        raws = by.get(raw, {})
        for a, b in by[lib].items():
            # (a raw counterpart run in two ways, /0 plain and /1 checked, stands
            # beside the library by its plain way)
            r = raws.get(a) or raws.get(a + "/0") or raws.get("")
            used.add((program, b["name"]))
            if r is not None:
                used.add((program, r["name"]))
            rows.append((program, what, lib, a[1:], cpu(b), cpu(r) if r is not None else None))
    skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
            "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
            "aggregate_name", "aggregate_unit", "label"}
    others = []
    for program in sorted(results):
        for b in results[program]:
            if (program, b["name"]) in used:
                continue
            counters = ", ".join(f"{k} {v:.4g}" for k, v in b.items()
                                 if k not in skip and isinstance(v, (int, float)))
            base, a = split(b["name"])
            others.append((program, base, a[1:], cpu(b), counters))
    return rows, others


LABEL = re.compile(r"^(.*) \(`(BM_[A-Za-z0-9_]+)`\)$")
FIGURE = re.compile(r"^(?:([^:]+): )?(\S+ (?:ns|µs|us|ms|s))(?: \((.*)\))?$")


def rows_from_page(text):
    """The same rows read back from a page this script wrote, and its run's header lines."""
    program_of = {(lib, what): program for program, lib, _, what in PAIRS}
    program_of_lib = {lib: program for program, lib, _, _ in PAIRS}
    run = text.split(KEEP_MARK)[0]  # the run's own tables, not the notes after them
    intro = run.split("\n## ")[0]
    head = [l for l in intro.splitlines() if l.startswith("- ")]
    rows, others, family, case = [], [], None, None
    for line in run.splitlines():
        if line.startswith("## "):
            family, case = line[3:], None
            continue
        if not line.startswith("| ") or line.startswith(("| case ", "| program ", "|---")):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if len(cells) == 6:  # what (`benchmark`) or ″ | args | library | raw | ratio | growth
            m = LABEL.match(cells[0])
            if m:
                case = m.groups()
            if case is None or seconds(cells[2]) is None:
                continue
            what, lib = case
            # a benchmark the pairs do not list keeps the family the page gave it
            program = program_of.get((lib, what)) or program_of_lib.get(lib) or family
            # the ratio and growth as written: worked out again from the rounded figures they could move
            rows.append((program, what, lib, "" if cells[1] == "–" else cells[1], seconds(cells[2]),
                         seconds(cells[3]), cells[4], cells[5]))
        elif len(cells) == 3 and cells[1].startswith("`"):  # program | `benchmark` | args: figure (counters); …
            base = cells[1].strip("`")
            for item in cells[2].split("; "):
                m = FIGURE.match(item.strip())
                if m and seconds(m.group(2)) is not None:
                    others.append((cells[0], base, m.group(1) or "", seconds(m.group(2)), m.group(3) or ""))
    return rows, others, head


def order_key(args):
    return [int(x) if x.isdigit() else 0 for x in args.split("/")] if args else []


def render(rows, others, head, kept):
    lines = [
        "# Performance",
        "",
        "Written by `scripts/perf-doc.py` from one run of the benchmark programs in `bench/`",
        "(`-DTB_BENCH=ON`); run it again to bring the tables up to date (earlier runs are in the page's",
        "history). Each library figure stands beside the same work done directly in Open CASCADE in the",
        "same process; CPU time per iteration. Growth: the exponent k of the library's time t ~ N^k from",
        "the N before.",
        "",
    ] + head + [""]
    by_family = {}
    for row in rows:
        by_family.setdefault(family_of(row[0]), []).append(row)
    order = [name for name, _ in FAMILIES] + ["Other programs"]
    for family in order:
        fam = by_family.get(family)
        if not fam:
            continue
        lines += [f"## {family}", "", "| case | N | library | raw OCCT | ratio | growth |", "|---|---|---|---|---|---|"]
        cases = []
        for row in fam:
            key = (row[1], row[2])
            if key not in cases:
                cases.append(key)
        for what, lib in cases:
            case_rows = sorted((r for r in fam if (r[1], r[2]) == (what, lib)), key=lambda r: order_key(r[3]))
            prev = None
            for i, row in enumerate(case_rows):
                args, libt, rawt = row[3:6]
                n = numeric(args)
                growth = "–"
                if prev and n and prev[0] and n > prev[0] and libt > 0 and prev[1] > 0:
                    growth = f"{math.log(libt / prev[1]) / math.log(n / prev[0]):.2f}"
                prev = (n, libt)
                ratio = f"{libt / rawt:.3g}×" if rawt else "–"
                if len(row) > 6:
                    ratio, growth = row[6], row[7]
                label = f"{what} (`{lib}`)" if i == 0 else "″"
                lines.append(f"| {label} | {args or '–'} | {fmt(libt)} | {fmt(rawt) if rawt else '–'} | {ratio} "
                             f"| {growth} |")
        lines.append("")
    if others:
        lines += ["## Figures without a raw counterpart", "",
                  "Per benchmark, CPU time at each N (arguments), with the counters some report (the",
                  "regeneration beside raw OCCT in turns, memory, shares of time).", "",
                  "| program | benchmark | figures |", "|---|---|---|"]
        grouped = {}
        for program, base, args, t, counters in others:
            grouped.setdefault((program, base), []).append((args, t, counters))
        for (program, base), items in grouped.items():
            parts = []
            for args, t, counters in sorted(items, key=lambda x: order_key(x[0])):
                part = f"{args + ': ' if args else ''}{fmt(t)}"
                parts.append(part + (f" ({counters})" if counters else ""))
            lines.append(f"| {program} | `{base}` | {'; '.join(parts)} |")
        lines.append("")
    lines.append(KEEP_MARK)
    return "\n".join(lines) + (kept if kept else "\n")


def program_of_row(line):
    """The program of a table row that names its benchmark ("… (`BM_x`) | …"), else None."""
    m = re.search(r"\(`(BM_[A-Za-z0-9_]+)`\) \|", line)
    if not m:
        return None
    for program, lib, _, _ in PAIRS:
        if lib == m.group(1):
            return program
    return None


def merge_section(old, fresh, ran):
    """A family section of the page with the rows of the programs run again taken out and the fresh
    rows put after the rows that stay."""
    kept, dropping = [], False
    for line in old:
        if line.startswith("| ") and not line.startswith(("| case ", "|---")):
            program = program_of_row(line)
            if program is not None:
                dropping = program in ran
            if dropping:
                continue
        else:
            dropping = False
        kept.append(line)
    rows = [l for l in fresh if l.startswith("| ") and not l.startswith(("| case ", "|---"))]
    last = max((i for i, l in enumerate(kept) if l.startswith("|")), default=len(kept) - 1)
    return kept[:last + 1] + rows + kept[last + 1:]


def splice(page, fresh, note, ran=()):
    """The page with the family sections of a run of some programs put in place of its own (or before
    the figures without a counterpart), every other line as it was, and the note after the header.
    A section the page has keeps the rows of the programs not run again; an earlier note of the same
    programs run again alone gives way to the new one."""
    def sections(text):
        body = text.split(KEEP_MARK)[0]
        out, name = {}, None
        for line in body.splitlines():
            if line.startswith("## "):
                name = line[3:]
                out[name] = []
            if name is not None:
                out[name].append(line)
        return out
    new = {k: v for k, v in sections(fresh).items() if k != "Figures without a raw counterpart"}
    lines = page.splitlines()
    again = note.split(" run again alone:")[0] + " run again alone:" if note else None
    out, skipping = [], False
    for line in lines:
        if again and line.startswith(again):
            continue
        if line.startswith("## ") or line == KEEP_MARK:
            skipping = False
            name = line[3:] if line.startswith("## ") else None
            if name in new:
                old = []
                for rest in lines[lines.index(line) + 1:]:
                    if rest.startswith("## ") or rest == KEEP_MARK:
                        break
                    old.append(rest)
                out += [line] + merge_section(old, new.pop(name)[1:], set(ran))
                skipping = True
                continue
            if new and (name == "Figures without a raw counterpart" or line == KEEP_MARK):
                for rest in new.values():
                    out += rest
                new = {}
        if skipping:
            continue
        out.append(line)
        if line.startswith("- Build:") and note:
            out.append(note)
            note = ""
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build", nargs="?")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "docs", "performance.md"))
    ap.add_argument("--long", action="store_true", help="include the manual sizes (N = 300, 1,000)")
    ap.add_argument("--from-page", metavar="PAGE", help="write the page again from an earlier page's figures")
    ap.add_argument("--only", nargs="+", metavar="PROGRAM",
                    help="run only these programs (bench_<PROGRAM>_bench); the page keeps its other figures")
    args = ap.parse_args()

    kept = ""
    if os.path.exists(args.out):
        with open(args.out) as f:
            old = f.read()
        if KEEP_MARK in old:
            kept = old[old.index(KEEP_MARK) + len(KEEP_MARK):]
    if args.from_page:
        with open(args.from_page) as f:
            page = f.read()
        rows, others, head = rows_from_page(page)
        if not rows:
            sys.exit(f"no benchmark rows in {args.from_page}: {args.out} left as it was")
        kept = page[page.index(KEEP_MARK) + len(KEEP_MARK):] if KEEP_MARK in page else ""
    else:
        if not args.build:
            sys.exit("give a build directory, or --from-page PAGE")
        bindir = os.path.join(args.build, "bin")
        programs = sorted(p for p in os.listdir(bindir) if p.startswith("bench_"))
        if args.only:
            programs = [p for p in programs if p[len("bench_"):].removesuffix("_bench") in args.only]
        if not programs:
            sys.exit(f"no bench_* programs in {bindir}: configure with -DTB_BENCH=ON and build")
        load_before = machine()[2]
        results = {}
        for p in programs:
            print(f"running {p}", file=sys.stderr)
            results[p[len("bench_"):].removesuffix("_bench")] = run(os.path.join(bindir, p), args.long)
        cpu_name, cores, load_after = machine()
        rows, others = rows_from_run(results)
        head = [
            f"- Date: {datetime.date.today().isoformat()}",
            f"- Machine: {cpu_name}, {cores} cores, {platform.system()} {platform.release()}",
            f"- Load average: {load_before:.1f} before, {load_after:.1f} after the run (figures move with load)",
            f"- Build: `{os.path.basename(os.path.abspath(args.build))}`, {build_type(args.build)} configuration",
        ]
        if args.only and os.path.exists(args.out):
            with open(args.out) as f:
                page = f.read()
            ran = sorted({p[len("bench_"):].removesuffix("_bench") for p in programs})
            note = (f"- {', '.join(ran)} run again alone: {head[0][2:]}; {head[2][2:].lower()}; {head[3][2:]}")
            with open(args.out, "w") as f:
                f.write(splice(page, render(rows, others, [], ""), note, ran))
            print(f"wrote {os.path.normpath(args.out)}", file=sys.stderr)
            return
    with open(args.out, "w") as f:
        f.write(render(rows, others, head, kept))
    print(f"wrote {os.path.normpath(args.out)}", file=sys.stderr)


if __name__ == "__main__":
    main()
