#!/usr/bin/env python3
"""Writes docs/performance.md from one run of the benchmark programs.

    python3 scripts/perf-doc.py BUILD_DIR [--out docs/performance.md] [--long]

BUILD_DIR is a build configured with -DTB_BENCH=ON (scripts/build.sh build
-DTB_BENCH=ON builds them). Every bench_* program runs once, each benchmark
in the same process as its raw OCCT counterpart, and the tables set the
library's figure beside the raw one. Without --long the manual sizes
(N = 300 and 1,000) are left out. The machine and the date head the page.
Whatever follows the line KEEP_MARK in the page as it was (figures measured
by hand) is kept at its end.
"""

import argparse
import datetime
import json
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
    ("hole", "BM_CounterboreHoleFeature", "BM_CounterboreHoleDirect",
     "counterbore hole on a plate with N holes (raw: built and cut)"),
    ("hole", "BM_CounterboreHoleFeature", "BM_CounterboreHoleDirectChecked",
     "counterbore hole on a plate with N holes (raw: built, cut and checked)"),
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
    ("point_curve", "BM_ContourCurveRecompute", "BM_RawContourOnCylinder",
     "contour through three points of a cylinder (raw: projection and split of a sheet copy)"),
]

SUFFIX = re.compile(r"/(iterations|min_time|repeats|process_time|real_time|manual_time)(:[^/]*)?")
KEEP_MARK = "<!-- Written by hand below this line; kept when the page is written again. -->"
LONG = re.compile(r"/(300|1000)(/|$)")


def split(name):
    name = SUFFIX.sub("", name)
    base, _, args = name.partition("/")
    return base, ("/" + args) if args else ""


def run(program, long_runs):
    listed = subprocess.run([program, "--benchmark_list_tests"], capture_output=True, text=True, check=True)
    names = [n for n in listed.stdout.split() if long_runs or not LONG.search(n)]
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


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("build")
    ap.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "docs", "performance.md"))
    ap.add_argument("--long", action="store_true", help="include the manual sizes (N = 300, 1,000)")
    args = ap.parse_args()

    bindir = os.path.join(args.build, "bin")
    programs = sorted(p for p in os.listdir(bindir) if p.startswith("bench_"))
    if not programs:
        sys.exit(f"no bench_* programs in {bindir}: configure with -DTB_BENCH=ON and build")
    load_before = machine()[2]
    results = {}
    for p in programs:
        print(f"running {p}", file=sys.stderr)
        results[p[len("bench_"):].removesuffix("_bench")] = run(os.path.join(bindir, p), args.long)
    cpu_name, cores, load_after = machine()

    lines = [
        "# Performance",
        "",
        "Written by `scripts/perf-doc.py` from one run of the benchmark programs in `bench/`",
        "(`-DTB_BENCH=ON`); run it again to bring the tables up to date. Each library figure stands beside",
        "the same work done directly in Open CASCADE in the same process. CPU time per iteration.",
        "",
        f"- Date: {datetime.date.today().isoformat()}",
        f"- Machine: {cpu_name}, {cores} cores, {platform.system()} {platform.release()}",
        f"- Load average: {load_before:.1f} before, {load_after:.1f} after the run (figures move with load)",
        f"- Build: `{os.path.basename(os.path.abspath(args.build))}`, {build_type(args.build)} configuration",
        "",
        "## Side by side with raw OCCT",
        "",
        "| what | benchmark | args | library | raw OCCT | ratio |",
        "|---|---|---|---|---|---|",
    ]
    used = set()
    for program, lib, raw, what in PAIRS:
        runs = results.get(program, [])
        by = {}
        for b in runs:
            base, a = split(b["name"])
            by.setdefault(base, {})[a] = b
        if lib not in by:
            continue
        raws = by.get(raw, {})
        for a, b in sorted(by[lib].items(), key=lambda kv: [int(x) if x.isdigit() else 0
                                                             for x in kv[0].split("/")[1:]]):
            r = raws.get(a) or raws.get("")
            used.add((program, b["name"]))
            if r is None:
                lines.append(f"| {what} | `{lib}` | {a[1:] or '–'} | {fmt(cpu(b))} | – | – |")
                continue
            used.add((program, r["name"]))
            ratio = cpu(b) / cpu(r) if cpu(r) > 0 else float("nan")
            lines.append(f"| {what} | `{lib}` | {a[1:] or '–'} | {fmt(cpu(b))} | {fmt(cpu(r))} | {ratio:.3g}× |")

    lines += ["", "## Other figures", "",
              "Benchmarks without a raw counterpart, and those that report their own ratio or memory as",
              "counters (the regeneration beside raw OCCT in turns, its memory).", "",
              "| program | benchmark | CPU | counters |", "|---|---|---|---|"]
    for program in sorted(results):
        for b in results[program]:
            if (program, b["name"]) in used:
                continue
            skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
                    "real_time", "cpu_time", "time_unit", "family_index", "per_family_instance_index",
                    "aggregate_name", "aggregate_unit", "label"}
            counters = ", ".join(f"{k} {v:.4g}" for k, v in b.items()
                                 if k not in skip and isinstance(v, (int, float)))
            lines.append(f"| {program} | `{SUFFIX.sub('', b['name'])}` | {fmt(cpu(b))} | {counters or '–'} |")
    lines.append("")
    kept = ""
    if os.path.exists(args.out):
        with open(args.out) as f:
            old = f.read()
        if KEEP_MARK in old:
            kept = old[old.index(KEEP_MARK) + len(KEEP_MARK):]
    lines += [KEEP_MARK]
    with open(args.out, "w") as f:
        f.write("\n".join(lines) + (kept if kept else "\n"))
    print(f"wrote {os.path.normpath(args.out)}", file=sys.stderr)


if __name__ == "__main__":
    main()
