#!/usr/bin/env bash
# Times the whole program on 2^31 - 1 points at 1, 2, 4, ... threads up to
# every core, and writes the table (time, speedup, efficiency) and a plot of
# it into docs/.  Needs the release build and gnuplot (Debian: gnuplot-nox).
#
#   bench/scaling.sh [path/to/quorvane] [runs per team size]
set -euo pipefail
cd "$(dirname "$0")/.."

binary=${1:-build/release/src/quorvane}
runs=${2:-5}
points=2147483647
cores=$(nproc)
table=docs/scaling.tsv
plot=docs/scaling.png

[[ -x $binary ]] || { echo "no program at $binary: build the release preset first" >&2; exit 1; }

team_sizes=()
for ((team = 1; team < cores; team *= 2)); do team_sizes+=("$team"); done
team_sizes+=("$cores")

# The fastest of several runs: the least disturbed by whatever else runs.
best_seconds() {
  local team=$1 best="" start end seconds
  for ((run = 0; run < runs; ++run)); do
    start=$(date +%s%N)
    "$binary" "$points" "$team" >/dev/null
    end=$(date +%s%N)
    seconds=$(awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }')
    if [[ -z $best ]] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best=$seconds
    fi
  done
  echo "$best"
}

machine="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $cores cores"
{
  echo "# quorvane $points <threads>, fastest of $runs runs; $machine"
  printf 'threads\tseconds\tspeedup\tefficiency\n'
  single=""
  for team in "${team_sizes[@]}"; do
    seconds=$(best_seconds "$team")
    single=${single:-$seconds}
    awk -v t="$team" -v s="$seconds" -v one="$single" \
      'BEGIN { printf "%d\t%.4f\t%.2f\t%.2f\n", t, s, one / s, one / s / t }'
  done
} >"$table"
cat "$table"

gnuplot <<PLOT
set terminal pngcairo size 800,500 noenhanced
set output "$plot"
set title "quorvane $points points: $machine"
set xlabel "threads"
set ylabel "speedup over one thread"
set y2label "seconds"
set ytics nomirror
set y2tics
set key left top
set grid
set datafile separator "\t"
plot "$table" using 1:3 skip 2 with linespoints title "speedup", \
     "$table" using 1:1 skip 2 with lines dashtype 2 title "ideal", \
     "$table" using 1:2 skip 2 axes x1y2 with linespoints title "seconds"
PLOT
echo "wrote $table and $plot"
