#!/usr/bin/env bash
# Times whole runs of the program as a user meets them, from outside the
# process, each against an anchor timed in the same rounds: the plain rand_r
# loop as a C program of its own (plain_loop.c), a C++ program that only runs
# one OpenMP region (one_region.cpp, the floor of a C++ program's start-up),
# and the program itself on the machine's processors, for the large teams.
# Each round runs both commands of a row under hyperfine; a row's ratio is
# the median of its rounds' ratios of medians, so a drift of the shared
# machine's speed between rounds does not bias it.  Writes the table, stamped
# with the commit, the machine and the date, into docs/performance.md between
# the marker lines.  It rebuilds the release preset first: the program timed
# is this checkout's.  About four minutes at the default of 5 rounds.
#
#   bench/process_bench.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "usage: bench/process_bench.sh [rounds]" >&2; exit 2; }
program=build/release/src/quorvane
plain=build/release/bench/quorvane_plain_loop
floor=build/release/bench/quorvane_one_region
cores=$(nproc)
doc=docs/performance.md
begin='<!-- begin: table written by bench/process_bench.sh -->'
end='<!-- end: table written by bench/process_bench.sh -->'

scripts/ensure-packages hyperfine cmake ninja-build g++ gcc libbenchmark-dev libhwy-dev
if [[ ! -f $doc ]]; then
  printf '# Performance\n\n%s\n%s\n' "$begin" "$end" >"$doc"
fi
grep -qxF "$begin" "$doc" && grep -qxF "$end" "$doc" ||
  { echo "$doc lacks the lines that enclose the process table" >&2; exit 1; }

cmake --preset release -DQUORVANE_BUILD_BENCHMARKS=ON >/dev/null
cmake --build --preset release --target quorvane quorvane_plain_loop quorvane_one_region >/dev/null

# The commit the program was built from; "+changes" when files that go into
# it differ from that commit (the file this script writes does not count).
commit_measured() {
  local commit
  commit=$(git rev-parse --short=12 HEAD 2>/dev/null) || { echo "unknown"; return; }
  if [[ -n $(git status --porcelain --untracked-files=no -- . ":(exclude)$doc") ]]; then
    commit+="+changes"
  fi
  echo "$commit"
}

commit=$(commit_measured)
model=$(lscpu | sed -n 's/^Model name: *//p' | head -1)
machine="$model, $cores cores, $(uname -m)"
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

# One row: RUNS runs of each command per round; prints the row of the table.
pair() {  # LABEL RUNS COMMAND ANCHOR ANCHOR_LABEL
  local label=$1 runs=$2 command=$3 anchor=$4 anchor_label=$5 round warmup=1
  ((runs == 1)) && warmup=0  # a run long enough to be timed once is its own warm-up
  : >"$work/rounds"
  for ((round = 0; round < rounds; ++round)); do
    hyperfine -N --style none --warmup "$warmup" --runs "$runs" \
      --export-csv "$work/round.csv" "$command" "$anchor" >/dev/null 2>"$work/hyperfine.err" ||
      { cat "$work/hyperfine.err" >&2; exit 1; }
    # Columns: command, mean, stddev, median, ...; row 2 is the command, 3 the anchor.
    awk -F, 'NR == 2 { a = $4 } NR == 3 { b = $4 } END { printf "%.9f %.9f %.9f\n", a, b, a / b }' \
      "$work/round.csv" >>"$work/rounds"
  done
  sort -n -k3 "$work/rounds" | awk -v label="$label" -v anchor="$anchor_label" '
    { a[NR] = $1; b[NR] = $2; r[NR] = $3 }
    function median(v, n,   s, i, j, t) {
      for (i = 1; i <= n; ++i) s[i] = v[i]
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (s[j] < s[i]) { t = s[i]; s[i] = s[j]; s[j] = t }
      return n % 2 ? s[(n + 1) / 2] : (s[n / 2] + s[n / 2 + 1]) / 2
    }
    END {
      printf "| `%s` | %.4g ms | %s | %.4g ms | **%.3g×** (%.3g–%.3g) |\n", label,
        median(a, NR) * 1e3, anchor, median(b, NR) * 1e3, median(r, NR), r[1], r[NR]
    }'
}

big=2147483647
same_output "$program 1000 4" "$plain 1000 4"
same_output "$program 143165576 1" "$plain 143165576 1"
rows=$(
  pair "quorvane 1 1" 20 "$program 1 1" "$plain 1 1" "plain loop \`1 1\`"
  pair "quorvane 1 1" 20 "$program 1 1" "$floor 1" "one OpenMP region in C++"
  pair "one_region 1" 20 "$floor 1" "$plain 1 1" "plain loop \`1 1\`"
  pair "quorvane 1000 4" 20 "$program 1000 4" "$plain 1000 4" "plain loop \`1000 4\`"
  pair "quorvane 143165576 1" 3 "$program 143165576 1" "$plain 143165576 1" "plain loop \`143165576 1\`"
  pair "quorvane $big $cores" 1 "$program $big $cores" "$plain $big $cores" "plain loop \`$big $cores\`"
  pair "quorvane $big 1" 1 "$program $big 1" "$program $big $cores" "\`quorvane $big $cores\`"
  for team in 30000 21474836 67108864 "$big"; do
    pair "quorvane $big $team" 1 "$program $big $team" "$program $big $cores" "\`quorvane $big $cores\`"
  done
)

table="$work/table"
{
  echo "Whole processes, timed from outside with hyperfine: $rounds rounds of each row, each"
  echo "round both commands (20 runs each below 0.1 s, 3 at \`143165576 1\`, else 1); the"
  echo "times are medians, the ratio the median of the rounds' ratios (their range in brackets)."
  echo "Commit $commit, $machine, $day."
  echo
  echo "| run | time | against | its time | ratio |"
  echo "|---|---|---|---|---|"
  echo "$rows"
} >"$table"
cat "$table"

awk -v begin="$begin" -v end="$end" -v table="$table" '
  $0 == begin { print; while ((getline line < table) > 0) print line; skipping = 1; next }
  $0 == end { skipping = 0 }
  !skipping { print }
' "$doc" >"$work/doc" && cat "$work/doc" >"$doc"
