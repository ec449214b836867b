#!/usr/bin/env bash
# How the errors of runs that differ only in their team size spread: runs the
# program on every team from 1 to 300 at a few sample counts and writes to
# the README, for each count, the share of those runs beyond 2 sigma and
# their mean error, beside what as many independent runs would give, and a
# sentence a count that says, from those figures, how the two compare.
#
# Thread t draws from the stream seeded t * 123456789 whatever the team, so
# teams T and T + 1 share most of their points and their errors move
# together: the runs are not independent, and their spread need not be the
# binomial one.  Independent runs would have 4.55 % beyond 2 sigma (the
# normal tail), and a mean error within 2 sigma / sqrt(300) of 0 in 95 % of
# such sets.  The runs are reproducible, so the figures change only when
# the code's output does; the stamp says which commit printed them.
# Rebuilds the release preset first.
#
#   bench/team_spread.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/stamp.sh

binary=build/release/src/quorvane
counts=(10000 1000000)
largest_team=300
readme=README.md
marker='table written by bench/team_spread.sh'

require_markers "$readme" "$marker"
build_release quorvane

commit=$(commit_measured)
day=$(date -u +%Y-%m-%d)

readme_table=$(mktemp)
sentences=$(mktemp)
trap 'rm -f "$readme_table" "$sentences"' EXIT
{
  echo "| samples | σ | teams 1–$largest_team beyond 2σ | independent runs beyond 2σ |" \
    "mean error over the teams | independent runs' mean error within (95 %) |"
  echo '|---:|---:|---:|---:|---:|---:|'
  for count in "${counts[@]}"; do
    for ((team = 1; team <= largest_team; ++team)); do
      "$binary" "$count" "$team"
    done | awk -v count="$count" -v runs="$largest_team" -v sentences="$sentences" '
      BEGIN { pi = atan2(0, -1); p = pi / 4; sigma = 4 * sqrt(p * (1 - p) / count) }
      # The error from the printed hits at full precision, as 4 hits / npoints - pi.
      /^hits:/ {
        error = 4 * $2 / count - pi
        total += error
        beyond += (error > 2 * sigma || error < -2 * sigma) ? 1 : 0
      }
      function two_digits(value) { return sprintf("%.*f", 1 - int(log(value) / log(10) + 100) + 100, value) }
      # How the teams compare with independent runs, in words the figures decide.
      function share_words(percent) {
        return percent > 4.55 ? "more" : percent < 4.55 ? "fewer" : "as many"
      }
      END {
        mean = total / runs
        mean_range = 2 * sigma / sqrt(runs)
        printf "| 10^%d | %s | %.1f %% | 4.6 %% | %+.4f | ±%s |\n", int(log(count) / log(10) + 0.5),
          two_digits(sigma), 100 * beyond / runs, mean, two_digits(mean_range)
        printf "At 10^%d samples %s of the teams%s runs lie beyond 2σ than independent runs would, " \
          "and their mean error lies %s the range that holds 95 %% of independent runs%s means.\n",
          int(log(count) / log(10) + 0.5), share_words(100 * beyond / runs), "\047",
          (mean > mean_range || mean < -mean_range) ? "outside" : "within", "\047" >> sentences
      }'
  done
  echo
  cat "$sentences"
  echo
  echo "Written $day by \`bench/team_spread.sh\` from the output of commit \`$commit\`."
} >"$readme_table"
replace_between_markers "$readme" "$marker" "$readme_table"
echo "wrote the team-size table in $readme"
