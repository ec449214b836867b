#!/usr/bin/env bash
# Runs the kernel benchmark (one thread, pinned to one core) and writes its
# table into docs/performance.md: points per second of the reference loop and
# of every kernel this processor runs, at each count the benchmark draws,
# each kernel's speed against the reference loop, and cycles per point (at
# the longest stream each path ran) at the core's clock, measured by bench/core_clock.cpp before and after the
# benchmark on the same core.  The table is stamped with the commit, the
# machine and the day.  Rebuilds the release preset first.  Needs jq.
#
#   bench/kernel_table.sh [repetitions]    (3 when absent; the median is quoted)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/stamp.sh

repetitions=${1:-3}
bench=build/release/bench/quorvane_kernel_bench
clock=build/release/bench/quorvane_core_clock
doc=docs/performance.md
marker='table written by bench/kernel_table.sh'
# The last core: the one other work on a shared machine least often lands on.
core=$(($(nproc) - 1))

scripts/ensure-packages jq
require_markers "$doc" "$marker"
cmake --preset release >/dev/null
cmake --build --preset release --target quorvane_kernel_bench quorvane_core_clock >/dev/null

commit=$(commit_measured)
machine=$(machine_measured)
day=$(date -u +%Y-%m-%d)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

clock_before=$(taskset -c "$core" "$clock")
taskset -c "$core" "$bench" --benchmark_repetitions="$repetitions" \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$scratch/bench.json"
clock_after=$(taskset -c "$core" "$clock")
ghz=$(awk -v a="$clock_before" -v b="$clock_after" 'BEGIN { printf "%.3f", (a + b) / 2 }')

# path, count, median points per second; in the order the benchmark ran them.
jq -r '.benchmarks[] | select(.aggregate_name == "median" and (.run_name | startswith("stream_of_points/")))
  | (.run_name | split("/")) as $name | [$name[1], $name[2], .points_per_second] | @tsv' \
  "$scratch/bench.json" >"$scratch/rates.tsv"
jq -r '.benchmarks[] | select(.aggregate_name == "median" and (.run_name | startswith("stream_of_points/") | not))
  | [.run_name, .real_time, .time_unit] | @tsv' "$scratch/bench.json" >"$scratch/checks.tsv"
[[ -s $scratch/rates.tsv ]] || { echo "the benchmark reported no stream_of_points rates" >&2; exit 1; }

awk -F '\t' -v ghz="$ghz" '
  function count_name(n,   power) {
    if (n == 2147483647) return "2^31 − 1"
    for (power = 0; 2 ^ power < n; ++power) {}
    if (2 ^ power == n) return "2^" power
    power = int(log(n) / log(10))
    return sprintf("%.2g·10^%d", n / 10 ^ power, power)
  }
  function rate_name(rate) {
    return rate >= 1e9 ? sprintf("%.2f G/s", rate / 1e9) : sprintf("%.0f M/s", rate / 1e6)
  }
  {
    if (!($1 in seen_path)) { seen_path[$1] = 1; paths[++path_count] = $1 }
    if (!($2 in seen_count)) { seen_count[$2] = 1; counts[++count_total] = $2 }
    rate[$1, $2] = $3
  }
  END {
    # The counts in increasing order, for the columns.
    for (i = 1; i <= count_total; ++i)
      for (j = i + 1; j <= count_total; ++j)
        if (counts[j] + 0 < counts[i] + 0) { swap = counts[i]; counts[i] = counts[j]; counts[j] = swap }
    first = counts[1]
    header = "| path |"
    rule = "|---|"
    for (i = 1; i <= count_total; ++i) { header = header " " count_name(counts[i]) " |"; rule = rule "---:|" }
    print header " × literal at " count_name(first) " | cycles a point |"
    print rule "---:|---:|"
    for (p = 1; p <= path_count; ++p) {
      path = paths[p]
      line = "| " path " |"
      for (i = 1; i <= count_total; ++i)
        line = line " " (((path, counts[i]) in rate) ? rate_name(rate[path, counts[i]]) : "") " |"
      speedup = ""
      if ((path, first) in rate && ("literal", first) in rate)
        speedup = sprintf("%.1f", rate[path, first] / rate["literal", first])
      # At the longest stream the path ran: the least set-up per point.
      longest = ""
      for (i = 1; i <= count_total; ++i) if ((path, counts[i]) in rate) longest = counts[i]
      cycles = sprintf("%.3g", ghz * 1e9 / rate[path, longest])
      print line " " speedup " | " cycles " |"
    }
  }' "$scratch/rates.tsv" >"$scratch/table.md"
{
  echo
  if [[ -s $scratch/checks.tsv ]]; then
    echo "The start-up checks, once per run:" \
      "$(awk -F '\t' '{ printf "%s`%s` %.1f %s", (NR > 1 ? ", " : ""), $1, $2, ($3 == "us" ? "µs" : $3) }' \
        "$scratch/checks.tsv")."
    echo
  fi
  echo "Measured $day at commit \`$commit\` on $machine: one thread on core $core," \
    "medians of $repetitions repetitions; the core's clock $clock_before GHz before," \
    "$clock_after GHz after (cycles a point at their mean)."
} >>"$scratch/table.md"
cat "$scratch/table.md"
replace_between_markers "$doc" "$marker" "$scratch/table.md"
echo "wrote the kernel table in $doc"
