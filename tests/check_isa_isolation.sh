#!/usr/bin/env bash
# The default build must run on any x86-64 processor: only the functions of
# the AVX2 kernel may hold VEX-encoded (AVX) instructions.  Inline functions
# and templates shared with other files must not, or the linker could pick an
# AVX copy for a processor without it.
#
#   check_isa_isolation.sh FILE...   (object files, and the linked program)
set -euo pipefail

status=0
for object in "$@"; do
  allowed='^$'
  if [[ $object == *lane_kernel_avx2* || $object != *.o ]]; then
    allowed='^quorvane::(\(anonymous namespace\)::|count_hits_avx2\()'
  fi
  offenders=$(objdump -d -C --no-show-raw-insn "$object" | awk '
    /^[0-9a-f]+ <.*>:$/ { name = substr($0, index($0, "<") + 1); sub(/>:$/, "", name); next }
    $2 ~ /^v[a-z0-9]+$/ { print name }' | sort -u | grep -Ev "$allowed" || true)
  if [[ -n $offenders ]]; then
    echo "AVX instructions outside the AVX2 kernel in $object:"
    echo "$offenders"
    status=1
  fi
done
vex_functions=$(for object in "$@"; do objdump -d --no-show-raw-insn "$object"; done |
  awk '$2 ~ /^v[a-z0-9]+$/' | wc -l)
if ((vex_functions == 0)); then
  echo "no AVX instructions at all: the AVX2 kernel is missing"
  status=1
fi
((status == 0)) && echo "AVX instructions only in the AVX2 kernel ($# objects)"
exit "$status"
