#!/usr/bin/env bash
# bench_regen.sh <build-dir> [N...]: runs the regeneration and mark
# benchmarks of bench/regen_bench.cpp, each in a process of its own (memory
# figures are per process, and earlier benchmarks in one process distort
# later ones), and prints the regeneration's fitted growth exponents.
# Default N: 10 100 300; pass 1000 for the long manual run.
set -euo pipefail
dir="$1"; shift
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(10 100 300)
bin="$dir/bench/bench_regen_bench"
[ -x "$bin" ] || bin="$dir/bin/bench_regen_bench"
run() { "$bin" --benchmark_filter="$1" --benchmark_counters_tabular=true 2>&1 | grep -E '^(BM_|-|Benchmark)' | grep -v '^-' || true; }
# CPU seconds of one whole regeneration per N, for the fitted exponents.
declare -A regen
for n in "${sizes[@]}"; do
  if [ "$n" -ge 1000 ]; then export TB_BENCH_MANUAL=1; fi
  for b in BM_RawOcctPocketSequence BM_RegeneratePocketedBlock BM_RegenerationBesideRaw BM_RegenerationMemory; do
    out=$(run "^$b/$n(/|\$)")
    [ -n "$out" ] && echo "$out"
    if [ "$b" = BM_RegeneratePocketedBlock ]; then
      regen[$n]=$(echo "$out" | awk '$1 ~ /^BM_RegeneratePocketedBlock/ {
        t = $4; u = $5
        if (u == "ms") t /= 1000; else if (u == "us") t /= 1e6; else if (u == "ns") t /= 1e9
        print t; exit }')
    fi
  done
done
# Growth of the regeneration between neighbouring N and from the second N to
# the last: log(t2 / t1) / log(N2 / N1) (1 is linear in the part's size).
fit() { awk -v n1="$1" -v t1="$2" -v n2="$3" -v t2="$4" 'BEGIN { printf "%.2f", log(t2 / t1) / log(n2 / n1) }'; }
prev=""
for n in "${sizes[@]}"; do
  [ -n "${regen[$n]:-}" ] || continue
  if [ -n "$prev" ]; then
    echo "regeneration exponent $prev -> $n: $(fit "$prev" "${regen[$prev]}" "$n" "${regen[$n]}")"
  fi
  prev=$n
done
if [ ${#sizes[@]} -ge 4 ]; then
  first=${sizes[1]}; last=${sizes[$((${#sizes[@]} - 1))]}
  if [ -n "${regen[$first]:-}" ] && [ -n "${regen[$last]:-}" ]; then
    echo "regeneration exponent $first -> $last: $(fit "$first" "${regen[$first]}" "$last" "${regen[$last]}")"
  fi
fi
for b in BM_MarkChangeDelete/51 BM_MarkChangeDelete/5001 BM_MarkChangeGoBack/51 BM_MarkChangeGoBack/5001; do
  run "^$b\$"
done
