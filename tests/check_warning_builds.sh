#!/usr/bin/env bash
# Users' builds show warnings but never stop on one; the test builds stop.
# Each row configures the source tree as a build does, in a scratch
# directory, and reads whether its compile commands hold -Werror; the scripts
# users run must configure as their row does, and the test scripts with
# warnings as errors.
#
#   check_warning_builds.sh SOURCE_DIR CMAKE
set -euo pipefail
cd "$1"
cmake=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# -Werror alone, not -Werror=format-security, which the hardening adds.
has_werror() {  # CONFIGURE_ARGUMENT...
  local build=$scratch/build$((++configured))
  "$cmake" "$@" -B "$build" -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCHMARKS=OFF \
    -DQUORVANE_REQUIRE_TESTS=OFF >/dev/null
  grep -q -- '-Werror ' "$build/compile_commands.json" && echo yes || echo no
}
configured=0

failures=0
expect() {  # WANTED NAME CONFIGURE_ARGUMENT...
  local wanted=$1 name=$2 got
  shift 2
  got=$(has_werror "$@")
  if [[ $got != "$wanted" ]]; then
    echo "$name: warnings as errors $got, expected $wanted"
    failures=$((failures + 1))
  fi
}

#       -Werror  build                                  configured as
expect no  "the release preset"                         --preset release
expect no  "the debug preset"                           --preset debug
expect no  "CMake's default generator"                  -S .
expect yes "the asan preset"                            --preset asan
expect yes "the release preset as the test scripts set it" --preset release -DQUORVANE_WERROR=ON

# How the scripts configure: the users' as the release preset alone, the
# test scripts' release builds with warnings as errors.
for script in scripts/estimate scripts/package; do
  configures=$(grep -E '^\s*cmake --preset' "$script" | sed -E 's/^\s+//' | sort -u)
  if [[ $configures != "cmake --preset release" ]] || grep -q 'QUORVANE_WERROR=ON' "$script"; then
    echo "$script configures otherwise than the release preset alone: $configures"
    failures=$((failures + 1))
  fi
done
for script in scripts/test-all scripts/test-emulated scripts/test-makefiles; do
  if ! grep -qE -- '-DQUORVANE_WERROR=ON' "$script"; then
    echo "$script configures without warnings as errors"
    failures=$((failures + 1))
  fi
done
((failures == 0)) && echo "warnings are errors in the test builds alone"
exit $((failures > 0))
