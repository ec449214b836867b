#!/usr/bin/env bash
# The default build must run on any x86-64 processor: only Highway's
# per-target code (the quorvane::N_<TARGET>:: and hwy::N_<TARGET>:: namespaces)
# may hold instructions beyond baseline x86-64, and each target only those of
# its own instruction set.  Inline functions and templates shared with other
# files must not, or the linker could pick such a copy for a processor
# without it.  Nowhere may a fused multiply-add appear: it would round the
# exact circle test differently.
#
#   check_target_isolation.sh FILE...   (object files, and the linked program)
set -euo pipefail

listing=$(for file in "$@"; do objdump -d -C --no-show-raw-insn "$file"; done)

# One line per instruction: the set it needs, the function that holds it.
# tzcnt is left out: compilers emit `rep bsf`, which objdump shows as tzcnt
# and which older processors run as bsf.
classified=$(awk '
  /^[0-9a-f]+ <.*>:$/ { name = substr($0, index($0, "<") + 1); sub(/>:$/, "", name); next }
  NF < 2 { next }
  {
    op = $2
    if (op ~ /^v?f(n)?m(add|sub)/) set = "fma"
    else if (op ~ /^v/ && $0 ~ /%zmm|%k[0-7]/) set = "avx512"
    else if (op ~ /^v/) set = "avx"
    else if (op ~ /^(lzcnt|andn|bextr|blsi|blsmsk|blsr|bzhi|pdep|pext|rorx|sarx|shlx|shrx|mulx|movbe|adcx|adox)[bwlq]?$/) set = "avx"
    else if (op ~ /^(blendv?p[sd]|dpp[sd]|extractps|insertps|movntdqa|mpsadbw|packusdw|pblendvb|pblendw|pcmpeqq|pcmpgtq|pextr[bdq]|phminposuw|pinsr[bdq]|pmax(sb|sd|ud|uw)|pmin(sb|sd|ud|uw)|pmov[sz]x[bwd][wdq]|pmuldq|pmulld|ptest|round[ps][sd]|pcmp[ei]str[im]|crc32[bwlq]?|popcnt[wlq]?)$/) set = "sse4"
    else if (op ~ /^(pabs[bwd]|palignr|ph(add|sub)(w|d|sw)|pmaddubsw|pmulhrsw|pshufb|psign[bwd]|addsubp[sd]|h(add|sub)p[sd]|lddqu|mov(ddup|shdup|sldup)|fisttp[slq]*)$/) set = "ssse3"
    else next
    print set "\t" name
  }' <<<"$listing" | sort -u)

# The instruction sets each namespace may use, by the families Highway names
# its targets in, so that targets newer releases add (AVX3_ZEN4, AVX3_SPR,
# AVX10_2, ...) are judged without a list to keep up.  SSE2, SCALAR, EMU128
# and any family not named here are baseline x86-64.
allowed_sets() {
  case $1 in
    *::N_AVX3::* | *::N_AVX3_*::* | *::N_AVX10::* | *::N_AVX10_*::*) echo "ssse3 sse4 avx avx512" ;;
    *::N_AVX2::*) echo "ssse3 sse4 avx" ;;
    *::N_SSE4::*) echo "ssse3 sse4" ;;
    *::N_SSSE3::*) echo "ssse3" ;;
    *) echo "" ;;
  esac
}

status=0
while IFS=$'\t' read -r set name; do
  [[ -z $set ]] && continue
  if [[ " $(allowed_sets "$name") " != *" $set "* ]]; then
    echo "$set instructions outside their target's code: $name"
    status=1
  fi
done <<<"$classified"

# The check must see the code it guards: the kernel of every target whose
# namespace appears, and at least those of the targets every Highway release
# this project builds with compiles for x86-64.
mapfile -t targets < <(
  { printf '%s\n' SSSE3 SSE4 AVX2 AVX3; grep -oP 'quorvane::N_\K[A-Z0-9_]+(?=::)' <<<"$listing"; } |
    sort -u)
for target in "${targets[@]}"; do
  if ! grep -q "::N_$target::count_runs_hits_with_lanes" <<<"$listing"; then
    echo "no $target kernel in the files given"
    status=1
  fi
done
if ! grep -qP '^avx\t.*::N_AVX2::' <<<"$classified"; then
  echo "the AVX2 kernel holds no AVX instructions: the check cannot see them"
  status=1
fi

((status == 0)) && echo "instructions beyond baseline x86-64 only in their targets' code ($# files)"
exit "$status"
