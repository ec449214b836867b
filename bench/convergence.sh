#!/usr/bin/env bash
# How close the estimate comes to pi as the sample count grows: runs the
# program from 10^2 to 2^31 - 1 samples (four counts a decade) on a few team
# sizes, and writes what it printed, the error |pi_est - pi| and the standard
# deviation the count predicts to docs/convergence.tsv, a log-log plot of them
# to docs/convergence.png, and the README's accuracy table.
#
# Each point is a hit with probability p = pi/4, so hits/N has standard
# deviation sqrt(p (1 - p) / N) and the estimate 4 sqrt(p (1 - p) / N), about
# 1.64 / sqrt(N).  The error is taken from the printed hits (4 hits / npoints
# at full precision), since the printed pi_est is rounded to six decimals.
# The runs are reproducible, so the figures change only when the code's
# output does; the stamp says which commit printed them.  Rebuilds the
# release preset first.  Needs gnuplot (Debian: gnuplot-nox).
#
#   bench/convergence.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/stamp.sh

binary=build/release/src/quorvane
team_sizes=(1 4 64)
colours=("#c0392b" "#27863c" "#7b3fa0")  # one a team size, told apart in print
table_counts=(100 10000 1000000 100000000 2147483647)
data=docs/convergence.tsv
plot=docs/convergence.png
readme=README.md
marker='table written by bench/convergence.sh'

scripts/ensure-packages gnuplot-nox
require_markers "$readme" "$marker"
build_release quorvane

commit=$(commit_measured)
day=$(date -u +%Y-%m-%d)

# 10^2, 10^2.25, ... up to 10^9.25, then the largest count the program takes.
sample_counts() {
  awk 'BEGIN { for (k = 8; k <= 37; ++k) printf "%.0f\n", 10 ^ (k / 4); print 2147483647 }'
}

# One row per run: the count, the team, the three printed figures, the error
# and sigma.
{
  echo "# quorvane <num_samples> <threads>, $day, commit $commit"
  printf 'npoints\tthreads\thits\tpi_est\terror\tsigma\n'
  for team in "${team_sizes[@]}"; do
    while read -r count; do
      "$binary" "$count" "$team" | awk -v team="$team" '
        BEGIN { pi = atan2(0, -1); p = pi / 4 }
        /^npoints:/ { npoints = $2 }
        /^hits:/ { hits = $2 }
        /^pi_est:/ { printed = $2 }
        END {
          error = 4 * hits / npoints - pi
          printf "%d\t%d\t%d\t%s\t%.6e\t%.6e\n", npoints, team, hits, printed,
            error < 0 ? -error : error, 4 * sqrt(p * (1 - p) / npoints)
        }'
    done < <(sample_counts)
    printf '\n\n'  # one gnuplot data block per team size
  done
} >"$data"

smallest_error=$(awk -F '\t' 'NR > 2 && NF == 6 { print $5 }' "$data" | sort -g | head -1)
gnuplot <<PLOT
set terminal pngcairo size 800,520 noenhanced
set output "$plot"
set title "|pi_est - pi| against the sample count, commit $commit"
set xlabel "samples (num_samples)"
set ylabel "|pi_est - pi|"
set logscale xy
set format x "10^%T"
set format y "10^%T"
set xrange [80:3e9]
set yrange [$smallest_error / 3:3]
set grid
set key right top opaque box
set datafile separator "\t"
sigma(n) = 4 * sqrt(pi / 4 * (1 - pi / 4) / n)
set samples 400
plot sigma(x) * 2 with filledcurves y1=1e-12 fillstyle solid 1.0 linecolor rgb "#dde8f4" title "below 2 sigma: 95 % of independent runs", \
     sigma(x) with lines linewidth 2 linecolor rgb "#2060a0" title "sigma = 4 sqrt(p(1-p)/N), about 1.64/sqrt(N)", \
$(for index in "${!team_sizes[@]}"; do
  printf '     "%s" index %d using 1:5 with linespoints linecolor rgb "%s" pointtype %d title "%s thread%s", \\\n' \
    "$data" "$index" "${colours[index]}" "$((index * 2 + 5))" "${team_sizes[index]}" \
    "$([[ ${team_sizes[index]} == 1 ]] || echo s)"
done)
     NaN notitle
PLOT

# The README's accuracy table: sigma and 2 sigma at a few counts, and the
# error of a run at each on every team size.
readme_table=$(mktemp)
trap 'rm -f "$readme_table"' EXIT
{
  printf '| samples | σ | 95 %% of independent runs within |'
  for index in "${!team_sizes[@]}"; do
    team=${team_sizes[index]}
    printf ' %s %s thread%s |' "$( ((index == 0)) && echo "error of a run on" || echo on)" \
      "$team" "$([[ $team == 1 ]] || echo s)"
  done
  printf '\n|---:|---:|---:|'
  printf -- '---:|%.0s' "${team_sizes[@]}"
  echo
  for count in "${table_counts[@]}"; do
    awk -F '\t' -v count="$count" -v teams="${team_sizes[*]}" '
      # Two significant digits, written out in decimals.
      function two_digits(value) { return sprintf("%.*f", 1 - int(log(value) / log(10) + 100) + 100, value) }
      function power_name(n) {
        if (n == 2147483647) return "2^31 − 1"
        return sprintf("10^%d", int(log(n) / log(10) + 0.5))
      }
      BEGIN { split(teams, wanted, " ") }
      NR > 2 && NF == 6 && $1 == count { sigma = $6; error[$2] = $5 }
      END {
        printf "| %s | %s | ±%s |", power_name(count), two_digits(sigma), two_digits(2 * sigma)
        for (i = 1; i in wanted; ++i) printf " %.6f |", error[wanted[i]]
        print ""
      }' "$data"
  done
  echo
  echo "Written $day by \`bench/convergence.sh\` from the output of commit \`$commit\`."
} >"$readme_table"
replace_between_markers "$readme" "$marker" "$readme_table"
echo "wrote $data, $plot and the accuracy table in $readme"
