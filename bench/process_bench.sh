#!/usr/bin/env bash
# Times whole runs of the program as a user meets them, from outside the
# process, each against an anchor timed in the same rounds: the plain rand_r
# loop as a C program of its own (plain_loop.c), a C++ program that only runs
# one OpenMP region (one_region.cpp, the floor of a C++ program's start-up),
# and the program itself on the machine's processors, for the large teams.
# Each round runs both commands of a row under hyperfine; a row's ratio is
# the median of its rounds' ratios of medians, so a drift of the shared
# machine's speed between rounds does not bias it.  One row sets the program
# on every core against one one-thread process a core, each drawing its
# share, started together: the machine's own limit without balancing.  Writes
# two tables, stamped with the commit, the machine and the date, into this
# processor's section of docs/performance.md: the ratios, and each command's
# time once (the median of all its runs; the whole range on the machine's
# team sizes is the scaling table's).  It rebuilds the release preset first: the program timed
# is this checkout's.  About four minutes at the default of 5 rounds.
#
#   bench/process_bench.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/stamp.sh

rounds=${1:-5}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/process_bench.sh [rounds]" >&2; exit 2; }
program=build/release/src/quorvane
plain=build/release/bench/quorvane_plain_loop
floor=build/release/bench/quorvane_one_region
cores=$(nproc)
doc=docs/performance.md
marker='process table written by bench/process_bench.sh'

scripts/ensure-packages hyperfine jq cmake ninja-build g++ gcc libbenchmark-dev libhwy-dev
ensure_processor_markers "$doc" "$marker"

cmake --preset release -DQUORVANE_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset release --target quorvane quorvane_plain_loop quorvane_one_region >/dev/null

commit=$(commit_measured)
machine=$(machine_measured)
day=$(date -u +%Y-%m-%d)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Both commands print the same lines where the plain loop is the anchor: a
# table of two programs computing different things would compare nothing.
same_output() {
  if ! diff <($1) <($2) >/dev/null; then
    echo "'$1' and '$2' print different lines" >&2
    exit 1
  fi
}

# One row: RUNS runs of each command per round; prints the row of the
# ratios, and keeps every run's time of each command for the table of times.
pair() {  # LABEL RUNS COMMAND ANCHOR ANCHOR_LABEL
  local label=$1 runs=$2 command=$3 anchor=$4 anchor_label=$5 round warmup=1
  ((runs == 1)) && warmup=0  # a run long enough to be timed once is its own warm-up
  : >"$work/rounds"
  for ((round = 0; round < rounds; ++round)); do
    hyperfine -N --style none --warmup "$warmup" --runs "$runs" \
      --export-json "$work/round.json" "$command" "$anchor" >/dev/null 2>"$work/hyperfine.err" ||
      { cat "$work/hyperfine.err" >&2; exit 1; }
    # Each run's time under its command, the build's directories left out.
    jq -r '.results[] | .command as $command | .times[]
      | [($command | sub("^[^ ]*/"; "")), .] | @tsv' "$work/round.json" >>"$work/times.tsv"
    jq -r '[.results[0].median, .results[1].median, .results[0].median / .results[1].median] | @tsv' \
      "$work/round.json" >>"$work/rounds"
  done
  sort -g -k3 "$work/rounds" | awk -v label="$label" -v anchor="$anchor_label" '
    { r[NR] = $3 }
    END {
      median = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
      printf "| `%s` | %s | **%.3g×** (%.3g–%.3g) |\n", label, anchor, median, r[1], r[NR]
    }'
}

big=2147483647

# One process a core, each one thread drawing its share of the points (the
# first points % cores one more), pinned to its core and started together.
cat >"$work/one_process_a_core" <<SCRIPT
#!/bin/sh
for core in \$(seq 0 $((cores - 1))); do
  share=\$(( $big / $cores + (core < $big % $cores ? 1 : 0) ))
  taskset -c "\$core" "$program" "\$share" 1 >/dev/null &
done
wait
SCRIPT
chmod +x "$work/one_process_a_core"
same_output "$program 1000 4" "$plain 1000 4"
same_output "$program 143165576 1" "$plain 143165576 1"
rows=$(
  pair "quorvane 1 1" 20 "$program 1 1" "$plain 1 1" "plain loop \`1 1\`"
  pair "quorvane 1 1" 20 "$program 1 1" "$floor 1" "one OpenMP region in C++"
  pair "one_region 1" 20 "$floor 1" "$plain 1 1" "plain loop \`1 1\`"
  pair "quorvane 1000 4" 20 "$program 1000 4" "$plain 1000 4" "plain loop \`1000 4\`"
  pair "quorvane 143165576 1" 3 "$program 143165576 1" "$plain 143165576 1" "plain loop \`143165576 1\`"
  pair "quorvane $big $cores" 1 "$program $big $cores" "$plain $big $cores" "plain loop \`$big $cores\`"
  # One thread against the machine's: the scaling table's, measured there alone.
  pair "quorvane $big $cores" 1 "$program $big $cores" "$work/one_process_a_core" \
    "$cores processes \`quorvane $((big / cores)) 1\` (or one more point), one a core, started together"
  for team in 30000 21474836 67108864 "$big"; do
    pair "quorvane $big $team" 1 "$program $big $team" "$program $big $cores" "\`quorvane $big $cores\`"
  done
)

# Each command's time once: the median of all its runs in every row.
# `quorvane 2147483647 T` at the team sizes the scaling table times is left to it.
times=$(awk -F '\t' -v big="$big" -v cores="$cores" '
  { split($1, word, " ")
    if (word[1] == "quorvane" && word[2] == big && (word[3] == cores || word[3] == 1)) next
    if (!($1 in count)) order[++labels] = $1
    values[$1, ++count[$1]] = $2 }
  END {
    for (l = 1; l <= labels; ++l) {
      label = order[l]; n = count[label]
      for (i = 1; i <= n; ++i) s[i] = values[label, i]
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
      median = n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2
      printf "| `%s` | %.4g ms | %d |\n", label, median * 1e3, n
    }
  }' "$work/times.tsv")

table="$work/table"
{
  echo "Whole processes, timed from outside with hyperfine: $rounds rounds of each row, each"
  echo "round both commands (20 runs each below 0.1 s, 3 at \`143165576 1\`, else 1); a"
  echo "row's ratio is the median of its rounds' ratios of medians (their range in brackets)."
  echo "Commit $commit, $machine, $day."
  echo
  echo "| run | against | ratio |"
  echo "|---|---|---|"
  echo "$rows"
  echo
  echo "The time of each command of the rows, once: the median of all its runs (\`quorvane $big 1\` and \`quorvane $big $cores\` are timed by the scaling table)."
  echo
  echo "| command | time | runs |"
  echo "|---|---|---|"
  echo "$times"
} >"$table"
cat "$table"
replace_between_markers "$doc" "$(processor_marker "$marker")" "$table"
