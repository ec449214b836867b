#!/usr/bin/env bash
# Times the whole program on 2^31 - 1 points at 1, 2, 4, ... threads up to
# every core, and writes the table (time, speedup, efficiency) to
# docs/scaling-family-F-model-M.tsv, a plot of it to the .png beside it (F and
# M this processor's family and model) and a copy of the table into this
# processor's section of docs/performance.md.  Every figure carries the commit it measured and
# the machine it ran on (bench/stamp.sh), so that none outlives the code it
# describes unnoticed.  It rebuilds the release preset first: the program
# timed is this checkout's.  Needs gnuplot (Debian: gnuplot-nox).
#
#   bench/scaling.sh [runs per team size]    (20 when absent)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/stamp.sh

runs=${1:-20}  # a shared machine needs many for its fastest to be undisturbed
binary=build/release/src/quorvane
points=2147483647
cores=$(nproc)
# Each processor's own files, beside its section of the docs.
files=docs/scaling-$(processor_measured | sed 's/.*, family \([0-9]*\), model \([0-9]*\)$/family-\1-model-\2/')
table=$files.tsv
plot=$files.png
doc=docs/performance.md
marker='scaling table written by bench/scaling.sh'

scripts/ensure-packages gnuplot-nox
ensure_processor_markers "$doc" "$marker"

build_release quorvane

commit=$(commit_measured)
machine=$(machine_measured)
day=$(date -u +%Y-%m-%d)
load=$(load_measured)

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

{
  echo "# quorvane $points <threads>, fastest of $runs runs, $day; $machine"
  printf 'threads\tseconds\tspeedup\tefficiency\tcommit\tmachine\n'
  single=""
  for team in "${team_sizes[@]}"; do
    seconds=$(best_seconds "$team")
    single=${single:-$seconds}
    awk -v t="$team" -v s="$seconds" -v one="$single" -v c="$commit" -v m="$machine" \
      'BEGIN { printf "%d\t%.4f\t%.2f\t%.2f\t%s\t%s\n", t, s, one / s, one / s / t, c, m }'
  done
} >"$table"
cat "$table"

gnuplot <<PLOT
set terminal pngcairo size 800,500 noenhanced
set output "$plot"
set title "quorvane $points points, commit $commit, $day\n$machine; $load"
set xlabel "threads"
set ylabel "speedup over one thread"
set y2label "seconds"
set ytics nomirror
set y2tics
set key right center
set grid
set datafile separator "\t"
plot "$table" using 1:3 skip 2 with linespoints title "speedup", \
     "$table" using 1:1 skip 2 with lines dashtype 2 title "ideal", \
     "$table" using 1:2 skip 2 axes x1y2 with linespoints title "seconds"
PLOT

# The copy in the docs, in place of the one between the two marker lines.
doc_table=$(mktemp)
trap 'rm -f "$doc_table"' EXIT
{
  echo "| threads | seconds | speedup | efficiency |"
  echo "|---|---|---|---|"
  awk -F '\t' 'NR > 2 { printf "| %s | %s | %s | %s |\n", $1, $2, $3, $4 }' "$table"
  echo
  echo "Measured $day at commit \`$commit\` on $machine, fastest of $runs runs; $load at the start."
  echo
  echo "![speedup and time by team size](${plot#docs/})"
} >"$doc_table"
replace_between_markers "$doc" "$(processor_marker "$marker")" "$doc_table"
echo "wrote $table, $plot and the table in $doc"
