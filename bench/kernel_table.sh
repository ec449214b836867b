#!/usr/bin/env bash
# Runs the kernel benchmark (one thread, pinned to one core) and writes its
# table into docs/performance.md: points per second of the plain loop and
# of every kernel this processor runs, at each count the benchmark draws,
# each kernel's speed against the plain loop, and cycles per point (at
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
ports=build/release/bench/quorvane_vector_ports
doc=docs/performance.md
marker='kernel table written by bench/kernel_table.sh'
# The last core: the one other work on a shared machine least often lands on.
core=$(($(nproc) - 1))

kernel_library=build/release/src/libquorvane_core.a
kernel_function=count_stream_hits_with_lanes  # each target's kernel entry, in namespace N_<target>

scripts/ensure-packages jq clang llvm binutils
ensure_processor_markers "$doc" "$marker"
build_release quorvane_kernel_bench quorvane_core_clock quorvane_vector_ports

commit=$(commit_measured)
machine=$(machine_measured)
day=$(date -u +%Y-%m-%d)
load=$(load_measured)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

clock_before=$(taskset -c "$core" "$clock")
# Repetitions interleaved at random, so that a drift of the machine's speed
# spreads over every benchmark rather than falling on a few.
taskset -c "$core" "$bench" --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$scratch/bench.json"
clock_after=$(taskset -c "$core" "$clock")
# Which pipes the AVX2 round's instructions take on this core (nothing where
# there is no AVX2).
# The least of three runs of each timing: the one other work disturbed least.
for run in 1 2 3; do taskset -c "$core" "$ports"; done |
  awk -F '\t' '{ key = $1 "\t" $2; if (!(key in alone)) { order[++keys] = key; alone[key] = $3; multiply[key] = $4; four[key] = $5 }
      if ($3 < alone[key]) alone[key] = $3; if ($4 < multiply[key]) multiply[key] = $4; if ($5 < four[key]) four[key] = $5 }
    END { for (i = 1; i <= keys; ++i) printf "%s\t%s\t%s\t%s\n", order[i], alone[order[i]], multiply[order[i]], four[order[i]] }' \
  >"$scratch/ports.tsv"
ghz=$(awk -v a="$clock_before" -v b="$clock_after" 'BEGIN { printf "%.3f", (a + b) / 2 }')

# Path, count and median points per second of the benchmarks named
# PREFIX/<path>/<count>, in the order the benchmark ran them.
# The repetitions ran interleaved: the medians come in the order the benchmarks were registered.
medians() {
  jq '[.benchmarks[] | select(.aggregate_name == "median")] | sort_by(.family_index, .per_family_instance_index)' \
    "$scratch/bench.json"
}
rates_of() {  # PREFIX
  medians | jq -r --arg prefix "$1/" '.[] | select(.run_name | startswith($prefix))
    | (.run_name | split("/")) as $name | [$name[1], $name[2], .points_per_second] | @tsv'
}
rates_of stream_of_points >"$scratch/rates.tsv"
medians | jq -r '.[] | select(.run_name | test("^(generator_self_check|path_self_check|choose_sampler_path)"))
  | [.run_name, .real_time, .time_unit] | @tsv' >"$scratch/checks.tsv"
# One chunk of a huge team's streams, counted in one call: path, points a
# stream, points per second.
rates_of chunk_of_streams >"$scratch/chunks.tsv"
# The same kernels with the portable verdicts, where x86 takes its shortcut.
rates_of stream_of_points_portable_verdicts >"$scratch/portable.tsv"
[[ -s $scratch/rates.tsv ]] || { echo "the benchmark reported no stream_of_points rates" >&2; exit 1; }

# The kernel's round loop for one target, as llvm-mca reads it: among the
# kernel's entry and the functions it calls (its rounds may sit in a core it
# shares with other entries), the innermost backward jump, free of calls,
# whose body holds the most 32-bit multiplies (each vector of lanes takes two
# a round: to y's first state, to the next point).
hot_loop() {  # LIBRARY TARGET
  objdump -d --no-show-raw-insn -C "$1" 2>/dev/null |
    awk -v entry="quorvane::N_$2::$kernel_function(" '
      function hex(text,   value, i) {
        for (i = 1; i <= length(text); ++i) value = value * 16 + index("0123456789abcdef", substr(text, i, 1)) - 1
        return value
      }
      /^[0-9a-f]+ </ {
        function_name = $0; sub(/^[0-9a-f]+ </, "", function_name); sub(/>:$/, "", function_name)
        if (index(function_name, entry)) entry_name = function_name
        next
      }
      /^$/ { function_name = "" }
      function_name != "" && /^ *[0-9a-f]+:\t/ {
        split($0, part, "\t")
        address = part[1]; sub(/^ */, "", address); sub(/:$/, "", address)
        text = part[2]
        callee = text
        if (sub(/^call +[0-9a-f]+ </, "", callee)) { sub(/>$/, "", callee); calls_of[function_name] = calls_of[function_name] "\n" callee }
        sub(/ *<.*$/, "", text)
        n = ++count[function_name]; lines[function_name, n] = text; at[function_name, n] = hex(address)
      }
      END {
        if (entry_name == "") exit
        candidates[entry_name] = 1
        split(calls_of[entry_name], callees, "\n")
        for (c in callees) if (callees[c] != "" && index(callees[c], "+0x") == 0) candidates[callees[c]] = 1
        best_muls = 0
        for (f in candidates) {
          for (j = 1; j <= count[f]; ++j) {
            if (split(lines[f, j], word, " +") != 2 || word[1] !~ /^j/) continue
            destination = hex(word[2])
            if (destination >= at[f, j]) continue
            muls = 0; calls = 0
            for (i = 1; i <= j; ++i) if (at[f, i] >= destination) {
              if (lines[f, i] ~ /^v?pmul(ld|udq)/) ++muls
              if (lines[f, i] ~ /^call/) ++calls
            }
            if (calls == 0 && muls > best_muls) { best_muls = muls; best = f; first = destination; last = j }
          }
        }
        if (best_muls == 0) exit
        print "loop:"
        for (i = 1; i <= last; ++i) if (at[best, i] >= first) {
          line = lines[best, i]
          if (i == last) sub(/ +[0-9a-f]+$/, " loop", line)
          print line
        }
      }'
}

# The register width of a target's vectors, as the pipes probe names it.
width_of() {  # TARGET
  case $1 in
    AVX3*) echo zmm ;;
    AVX2) echo ymm ;;
    SSE4 | SSSE3) echo xmm ;;
  esac
}

# A round loop's vector instructions alone, timed on this core two ways: as
# the loop chains them (its scalar work left out, a memory operand read from
# a register the loop leaves free), and unchained, each reading two fixed
# registers and writing the next of twelve (mask registers: k2..k7), so that
# only the pipes bound them.  Only for the three-operand forms (AVX2,
# AVX-512): an SSE instruction reads the register it writes.  Prints
# "CHAINED UNCHAINED" cycles a pass, or nothing.
loop_alone() {  # TARGET
  local target=$1 width loop=$scratch/loop_$1.s flags=()
  width=$(width_of "$target")
  [[ -s $loop && ($width == ymm || $width == zmm) ]] || return 0
  [[ $width == zmm ]] && flags=(-mavx512f -mavx512bw -mavx512vl -mavx512dq)
  awk -v width="$width" '
    function line(text) { gsub(/%/, "%%", text); gsub(/\{/, "%{", text); gsub(/\}/, "%}", text); return "  \"" text "\\n\\t\" \\" }
    function vector(operand) { return operand ~ ("^%" width) }
    function mask(operand) { return operand ~ /^%k[0-7]/ }
    { for (i = 0; i < 32; ++i) if (index($0, "%" width i ",") || index($0, "%" width i "{") || $0 ~ ("%" width i "$")) used[i] = 1 }
    # Every vector instruction but stores (the moves between registers shape the chains).
    ($0 ~ ("%" width) || $1 ~ /^k/) && $1 != "loop:" && $1 !~ /^vzero/ && !($1 ~ /^vmov/ && $0 ~ /\)$/) {
      operands = substr($0, index($0, $1) + length($1)); sub(/^ +/, "", operands)
      # Split at the commas outside a memory operand.
      n = 0; depth = 0; operand = ""
      for (i = 1; i <= length(operands); ++i) {
        c = substr(operands, i, 1)
        if (c == "(") ++depth
        if (c == ")") --depth
        if (c == "," && depth == 0) { operand_of[++n] = operand; operand = "" } else operand = operand c
      }
      operand_of[++n] = operand
      chained_text = $1; unchained_text = $1; source = 12
      for (i = 1; i <= n; ++i) {
        o = operand_of[i]; merge = ""
        if (match(o, /\{%k[0-7]\}$/)) { merge = "{%k1}"; o = substr(o, 1, RSTART - 1) }
        kept = operand_of[i]
        if (kept ~ /\(/) kept = "FREE"
        else if (kept !~ /^(\$|%[xyz]mm|%k)/) kept = ($1 ~ /q$/ || kept ~ /^%r/) ? "%rax" : "%eax"
        chained_text = chained_text (i > 1 ? ", " : " ") kept
        if (o ~ /^\$/) unchained = o
        else if (i == n && vector(o)) unchained = "%" width (written++ % 12) merge
        else if (i == n && mask(o)) unchained = "%k" (2 + masks++ % 6)
        else if (i == n) unchained = ($1 ~ /q$/ || o ~ /^%r/) ? "%rax" : "%eax"
        else if (mask(o)) unchained = "%k1"
        else { unchained = "%" width source; source = 25 - source }
        unchained_text = unchained_text (i > 1 ? ", " : " ") unchained
      }
      chained[++count] = chained_text; unchained_of[count] = unchained_text
    }
    END {
      for (free = (width == "zmm" ? 31 : 15); free >= 0 && used[free]; --free) {}
      if (free < 0) exit 1
      print "#define QUORVANE_LOOP_CHAINED \\"
      for (i = 1; i <= count; ++i) { text = chained[i]; gsub(/FREE/, "%" width free, text); print line(text) }
      print "  \"\""
      print "#define QUORVANE_LOOP_UNCHAINED \\"
      for (i = 1; i <= count; ++i) print line(unchained_of[i])
      print "  \"\""
      printf "#define QUORVANE_LOOP_CLOBBERS \"rax\""
      for (i = 0; i < (width == "zmm" ? 32 : 16); ++i) printf ", \"xmm%d\"", i
      if (width == "zmm") for (i = 0; i < 8; ++i) printf ", \"k%d\"", i
      print ""
    }' "$loop" >"$scratch/loop_alone_$target.inc" || return 0
  c++ -O2 -std=c++20 -ffp-contract=off "${flags[@]}" \
    -DQUORVANE_LOOP_INSTRUCTIONS="\"$scratch/loop_alone_$target.inc\"" bench/vector_ports.cpp \
    -o "$scratch/loop_alone_$target" 2>/dev/null || return 0
  taskset -c "$core" "$scratch/loop_alone_$target" |
    awk -F '\t' '{ cycles[$1] = $2 } END { if (length(cycles) == 2) print cycles["chained loop"], cycles["unchained loop"] }'
}

# The points one pass of a round loop draws (the compiler may put more than
# one round in a pass): two 32-bit multiplies a vector of lanes a round (to
# y's first state, to the next point); SSSE3 has no 32-bit multiply and
# builds each from two 64-bit ones (pmuludq).  A vector's lanes are its
# register width over 32 bits.
loop_points() {  # LOOP_FILE
  awk '
    /^v?pmulld/ { native += 1 } /^v?pmuludq/ { emulated += 1 }
    /%zmm/ { width = 16 } /%ymm/ && width < 8 { width = 8 } /%xmm/ && width < 4 { width = 4 }
    END { print (native > 0 ? native / 2 : emulated / 4) * width }' "$1"
}

# A target's loop bound from the pipes timed on this core: the instructions
# any vector pipe takes, those only two take (the multiplies' pair and the
# other pair), and those that issue beside the vector pipes at their own
# rate; the bound is the most loaded of these.  Prints the paragraph, then
# the bound in cycles a pass on a line of its own.
port_bound() {  # TARGET RATE
  local target=$1 rate=$2 width loop=$scratch/loop_$1.s points
  width=$(width_of "$target")
  [[ -s $scratch/ports.tsv && -n $rate && -n $width && -s $loop ]] || return 0
  points=$(loop_points "$loop")
  awk -F '\t' -v width="$width" -v target="$target" -v points="$points" -v rate="$rate" -v ghz="$ghz" '
    NR == FNR {
      if ($1 != width) next
      alone[$2] = $3
      # Beside four ands it costs no more than alone or the four: no pipe of theirs.
      if ($5 < 1.125) { kind[$2] = "apart" }
      else if ($3 < 0.375) { kind[$2] = "any"; if (fastest == "" || $3 < fastest) fastest = $3 }
      else if ($4 > $3 + 0.375) { kind[$2] = "multiply" }
      else { kind[$2] = "other" }
      timed[++names] = $2
      next
    }
    $1 != "loop:" {
      split($0, word, " ")
      if (word[1] in kind) {
        ++count[kind[word[1]]]
        if (kind[word[1]] == "apart") { apart[word[1]] += alone[word[1]]; ++apart_count }
      } else if ($0 ~ /%[xyz]mm|%k[0-7]/ && word[1] !~ /^v?mov/) ++untimed[word[1]]
    }
    END {
      pipes = int(1 / fastest + 0.5)
      vector = count["any"] + count["multiply"] + count["other"]
      bound = vector / pipes; busiest = "the " pipes " vector pipes"
      if (count["multiply"] / 2 > bound) { bound = count["multiply"] / 2; busiest = "the multiplies'\'' pair" }
      if (count["other"] / 2 > bound) { bound = count["other"] / 2; busiest = "the other pair" }
      for (a in apart) if (apart[a] > bound) { bound = apart[a]; busiest = "`" a "`" }
      for (u in untimed) missing = missing (missing == "" ? "" : ", ") "`" u "`"
      measured = ghz * 1e9 / rate
      printf "- **%s** (%s, %d points a pass): %d vector instructions a pass (%d on the multiplies'\'' pair, %d on the other pair) and %d beside the pipes; at least %.1f cycles a pass (%s), %.3f cycles a point, against %.3f measured: the measured time is %.2f times the bound.", target, width, points, vector, count["multiply"], count["other"], apart_count, bound, busiest, bound / points, measured, measured * points / bound
      if (missing != "") printf " Not timed: %s.", missing
      printf "\n"
      print bound
    }' "$scratch/ports.tsv" "$loop"
}

# Which pipes the instructions of one width take on this core, as port_bound() reads the timings.
pipes_of_width() {  # WIDTH
  awk -F '\t' -v width="$1" '
    $1 == width {
      kind = $5 < 1.125 ? "apart" : $3 < 0.375 ? "any" : $4 > $3 + 0.375 ? "multiply" : "other"
      list[kind] = list[kind] (list[kind] == "" ? "" : ", ") "`" $2 "`"
    }
    END {
      printf "%s: any vector pipe takes %s; the multiplies'\'' pair %s; the other pair %s; beside the pipes, at its own rate: %s.\n", width, list["any"], list["multiply"], list["other"], (list["apart"] == "" ? "none" : list["apart"])
    }' "$scratch/ports.tsv"
}

# For the loop on stdin: the points one pass of it draws, llvm-mca's cycles
# a pass, the resource it loads most, and that resource's cycles a pass.
loop_cost() {  # CPU
  local loop points
  loop=$(cat)
  points=$(loop_points <(printf '%s\n' "$loop"))
  llvm-mca -mcpu="$1" -iterations=200 -resource-pressure -instruction-info=false <<<"$loop" 2>/dev/null |
    awk -v points="$points" '
      /^Iterations:/ { iterations = $2 } /^Total Cycles:/ { cycles = $3 }
      /^\[[0-9.]+\] +- / { names[++named] = $3 }
      pressure_next { for (i = 1; i <= NF; ++i) if ($i > most) { most = $i; busiest = names[i] }; pressure_next = 0 }
      /^Resource pressure per iteration:/ { getline; pressure_next = 1 }
      END { if (iterations > 0) printf "%d\t%.1f\t%s\t%.1f\n", points, cycles / iterations, busiest, most }'
}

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
    print header " × plain loop at " count_name(first) " | cycles a point |"
    print rule "---:|---:|"
    for (p = 1; p <= path_count; ++p) {
      path = paths[p]
      line = "| " path " |"
      for (i = 1; i <= count_total; ++i)
        line = line " " (((path, counts[i]) in rate) ? rate_name(rate[path, counts[i]]) : "") " |"
      speedup = ""
      if ((path, first) in rate && ("plain_loop", first) in rate)
        speedup = sprintf("%.1f", rate[path, first] / rate["plain_loop", first])
      # At the longest stream the path ran: the least set-up per point.
      longest = ""
      for (i = 1; i <= count_total; ++i) if ((path, counts[i]) in rate) longest = counts[i]
      cycles = sprintf("%.3g", ghz * 1e9 / rate[path, longest])
      print line " " speedup " | " cycles " |"
    }
  }' "$scratch/rates.tsv" >"$scratch/table.md"
{
  echo
  if [[ -s $scratch/portable.tsv ]]; then
    echo "The same kernels with the portable verdict form (points per second):" \
      "$(awk -F '\t' 'NR == FNR { own[$1, $2] = $3; next }
        { printf "%s%s at %s %.2f G/s (%.2f of its own form)", (FNR > 1 ? ", " : ""), $1, $2,
            $3 / 1e9, (own[$1, $2] > 0 ? $3 / own[$1, $2] : 0) }' "$scratch/rates.tsv" "$scratch/portable.tsv")."
    echo
  fi
  if [[ -s $scratch/chunks.tsv ]]; then
    echo "A chunk of a huge team's run as the program cuts it (whole groups of short streams, 2^18 points of long ones: \`src/work_chunks.hpp\`), counted in one call, by points a stream (points per second):" \
      "$(awk -F '\t' '$1 != "plain_loop" || $2 == 1 {
          printf "%s%s at %s %s", (printed++ > 0 ? ", " : ""), $1, $2,
            ($3 >= 1e9 ? sprintf("%.2f G/s", $3 / 1e9) : sprintf("%.0f M/s", $3 / 1e6)) }' "$scratch/chunks.tsv")."
    echo
  fi
  if [[ -s $scratch/checks.tsv ]]; then
    echo "The start-up checks, once per run:" \
      "$(awk -F '\t' '{ printf "%s`%s` %.1f %s", (NR > 1 ? ", " : ""), $1, $2, ($3 == "us" ? "µs" : $3) }' \
        "$scratch/checks.tsv")."
    echo
  fi
  echo "Measured $day at commit \`$commit\` on $machine: one thread on core $core," \
    "medians of $repetitions repetitions; the core's clock $clock_before GHz before," \
    "$clock_after GHz after (cycles a point at their mean); $load at the start."
} >>"$scratch/table.md"

# Each path's rate at its longest stream, the last the benchmark ran, and its round loop.
awk -F '\t' '!($1 in last) { order[++paths] = $1 } { last[$1] = $0 }
  END { for (i = 1; i <= paths; ++i) print last[order[i]] }' "$scratch/rates.tsv" >"$scratch/longest.tsv"
while IFS=$'\t' read -r path _ _; do
  hot_loop "$kernel_library" "$path" >"$scratch/loop_$path.s" || true
done <"$scratch/longest.tsv"

# The loops' bounds from the pipes as timed on this core.
{
  echo
  echo "Each kernel's round loop, as this build compiled it, against the fewest cycles the pipes allow, from each instruction timed on this core (\`bench/vector_ports.cpp\`: alone, beside a 32-bit multiply and beside four ands of its width); \"measured\" is the cycles a point of the first table."
  echo
  for width in $(cut -f1 "$scratch/ports.tsv" | uniq); do
    echo "- Pipes, $(pipes_of_width "$width")"
  done
  while IFS=$'\t' read -r path _ rate; do
    port_bound "$path" "$rate" >"$scratch/bound_$path.txt"
    [[ -s $scratch/bound_$path.txt ]] || continue
    head -n -1 "$scratch/bound_$path.txt" | tr -d '\n'
    alone=$(loop_alone "$path")
    if [[ -n $alone ]]; then
      awk -v chained="${alone% *}" -v unchained="${alone#* }" -v cycles="$(tail -1 "$scratch/bound_$path.txt")" 'BEGIN {
        printf " Its vector instructions alone: unchained %.1f cycles a pass (%.2f times the bound), as the loop chains them %.1f (%.2f times).", unchained, unchained / cycles, chained, chained / cycles }'
    fi
    echo
  done <"$scratch/longest.tsv"
} >>"$scratch/table.md"

# Beside them LLVM's model, only where the installed LLVM knows this core:
# a model of another processor is no bound of this one.
cpu=$(clang -### -march=native -x c /dev/null 2>&1 | sed -n 's/.*"-target-cpu" "\([^"]*\)".*/\1/p')
if [[ -n $cpu && $cpu != x86-64* && $cpu != generic ]]; then
  {
    echo
    echo "| path | points a pass of the loop | cycles a pass (model) | most loaded | bound, cycles a point | measured | bound ÷ measured |"
    echo "|---|---:|---:|---|---:|---:|---:|"
    while IFS=$'\t' read -r path _ rate; do
      cost=$(loop_cost "$cpu" <"$scratch/loop_$path.s") || true
      [[ -n $cost ]] || continue
      awk -F '\t' -v path="$path" -v rate="$rate" -v ghz="$ghz" '{
        bound = $2 / $1; measured = ghz * 1e9 / rate
        printf "| %s | %d | %.1f | %s, %.1f | %.3f | %.3f | %.2f |\n", path, $1, $2, $3, $4, bound, measured, bound / measured
      }' <<<"$cost"
    done <"$scratch/longest.tsv"
    echo
    echo "The model is LLVM's for \`$cpu\` (\`llvm-mca -mcpu=$cpu\`, $(llvm-mca --version | sed -n 's/.*LLVM version //p' | head -1)), on the same loops."
  } >>"$scratch/table.md"
else
  echo >>"$scratch/table.md"
  echo "The installed LLVM ($(llvm-mca --version | sed -n 's/.*LLVM version //p' | head -1)) names no model of this core (\`clang -march=native\` gives \`${cpu:-nothing}\`), so no model's bound is given." >>"$scratch/table.md"
fi
cat "$scratch/table.md"
replace_between_markers "$doc" "$(processor_marker "$marker")" "$scratch/table.md"
echo "wrote the kernel table in $doc"
