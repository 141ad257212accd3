#!/usr/bin/env bash
# bench_regen.sh <build-dir> [N...]: runs the regeneration and mark
# benchmarks of bench/regen_bench.cpp, each in a process of its own (memory
# figures are per process, and earlier benchmarks in one process distort
# later ones). Default N: 10 100 300; pass 1000 for the long manual run.
set -euo pipefail
dir="$1"; shift
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(10 100 300)
bin="$dir/bench/bench_regen_bench"
[ -x "$bin" ] || bin="$dir/bin/bench_regen_bench"
run() { "$bin" --benchmark_filter="$1" --benchmark_counters_tabular=true 2>&1 | grep -E '^(BM_|-|Benchmark)' | grep -v '^-' || true; }
for n in "${sizes[@]}"; do
  if [ "$n" -ge 1000 ]; then export TB_BENCH_MANUAL=1; fi
  for b in BM_RawOcctPocketSequence BM_RegeneratePocketedBlock BM_RegenerationBesideRaw BM_RegenerationMemory; do
    run "^$b/$n(/|\$)"
  done
done
for b in BM_MarkChangeDelete/51 BM_MarkChangeDelete/5001 BM_MarkChangeGoBack/51 BM_MarkChangeGoBack/5001; do
  run "^$b\$"
done
