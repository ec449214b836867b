#!/usr/bin/env bash
# Every Highway target's pass over a per-target header must hold a function
# in each target region it opens (HWY_BEFORE_NAMESPACE), or open none: clang
# warns of a region whose target attribute reaches no function.  Highway
# includes the per-target files from one of its own headers, so clang counts
# them as system headers and keeps that warning back on every pass but the
# first, until a release of its own treats them otherwise; here each source is
# preprocessed, the project's files marked as its own again, and compiled
# with only that warning on, as an error.
#
#   check_target_regions.sh CLANG SOURCE_DIR SOURCE [COMPILE_FLAG...]
set -euo pipefail

compiler=$1 source_dir=$2 source=$3
shift 3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

"$compiler" "$@" -E "$source" -o "$scratch/preprocessed.ii"
# A line marker's flags after the file name: 3 says a system header follows.
sed -E "s|^(# [0-9]+ \"${source_dir}/[^\"]*\")( [0-9])+\$|\\1|" "$scratch/preprocessed.ii" \
  >"$scratch/own.ii"
if ! "$compiler" "$@" -x c++-cpp-output -fsyntax-only -Wno-everything \
  -Werror=pragma-clang-attribute "$scratch/own.ii" 2>"$scratch/messages"; then
  grep -E 'error|note' "$scratch/messages" | sort -u
  echo "target regions without a function: $source"
  exit 1
fi
echo "every target region of $source holds a function"
