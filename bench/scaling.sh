#!/usr/bin/env bash
# Times the whole program on 2^31 - 1 points at 1, 2, 4, ... threads up to
# every core, and writes the table (time, speedup, efficiency), a plot of it
# and the README's copy of the table.  Every figure carries the commit it
# measured and the machine it ran on, so that none outlives the code it
# describes unnoticed.  It rebuilds the release preset first: the program
# timed is this checkout's.  Needs gnuplot (Debian: gnuplot-nox).
#
#   bench/scaling.sh [runs per team size]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
binary=build/release/src/quorvane
points=2147483647
cores=$(nproc)
table=docs/scaling.tsv
plot=docs/scaling.png
readme=README.md
readme_begin='<!-- begin: table written by bench/scaling.sh -->'
readme_end='<!-- end: table written by bench/scaling.sh -->'

scripts/ensure-packages gnuplot-nox
grep -qxF "$readme_begin" "$readme" && grep -qxF "$readme_end" "$readme" ||
  { echo "$readme lacks the lines that enclose the scaling table" >&2; exit 1; }

cmake --preset release >/dev/null
cmake --build --preset release --target quorvane >/dev/null

# The commit the program was built from; "+changes" when files that go into
# it differ from that commit (the files this script writes do not count).
commit_measured() {
  local commit
  commit=$(git rev-parse --short=12 HEAD 2>/dev/null) || { echo "unknown"; return; }
  if [[ -n $(git status --porcelain --untracked-files=no -- . \
    ":(exclude)$table" ":(exclude)$plot" ":(exclude)$readme") ]]; then
    commit+="+changes"
  fi
  echo "$commit"
}

commit=$(commit_measured)
machine="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'), $cores cores, $(uname -m)"
day=$(date -u +%Y-%m-%d)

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
set title "quorvane $points points, commit $commit, $day\n$machine"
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

# The README's copy, in place of the one between the two marker lines.
readme_table=$(mktemp)
trap 'rm -f "$readme_table" "$readme.new"' EXIT
{
  echo "| threads | seconds | speedup | efficiency |"
  echo "|---|---|---|---|"
  awk -F '\t' 'NR > 2 { printf "| %s | %s | %s | %s |\n", $1, $2, $3, $4 }' "$table"
  echo
  echo "Measured $day at commit \`$commit\` on $machine, fastest of $runs runs."
} >"$readme_table"
awk -v begin="$readme_begin" -v end="$readme_end" -v copy="$readme_table" '
  $0 == begin { print; while ((getline line < copy) > 0) print line; skipping = 1; next }
  $0 == end { skipping = 0 }
  !skipping { print }' "$readme" >"$readme.new"
mv "$readme.new" "$readme"
echo "wrote $table, $plot and the table in $readme"
