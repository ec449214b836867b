# shellcheck shell=bash
# Sourced by the scripts that write measured figures into the docs: the
# build they measure, what every figure is stamped with (the commit
# measured, the machine, its load), and the swap of a table between two
# marker lines of a Markdown file.  A
# figure that carries its commit and machine cannot outlive the code it
# describes unnoticed.

# The release preset's targets named, built from this checkout: the code measured is this one.
build_release() {  # TARGET...
  cmake --preset release >/dev/null
  cmake --build --preset release --target "$@" >/dev/null
}

# The commit the program was built from; "+changes" when files that go into
# the build differ from it (the docs and these scripts do not count).
commit_measured() {
  local commit
  commit=$(git rev-parse --short=12 HEAD 2>/dev/null) || { echo "unknown"; return; }
  if [[ -n $(git status --porcelain --untracked-files=no -- . \
    ':(exclude)*.md' ':(exclude)docs' ':(exclude)bench/*.sh') ]]; then
    commit+="+changes"
  fi
  echo "$commit"
}

# The processor as lscpu names it, the cores this process may use, the architecture.
machine_measured() {
  echo "$(lscpu | sed -n 's/^Model name: *//p'), $(nproc) cores, $(uname -m)"
}

# How busy the machine was: its load average over the last minute, against
# its core count, so that a reader can tell a quiet run from a crowded one.
load_measured() {
  echo "load average $(cut -d' ' -f1 /proc/loadavg) on $(nproc) cores"
}

# The marker lines that enclose the table named `what` in a Markdown file.
begin_marker() { echo "<!-- begin: $1 -->"; }
end_marker() { echo "<!-- end: $1 -->"; }

# Stops the script before it measures anything when `file` lacks the markers.
require_markers() {  # FILE WHAT
  if ! grep -qxF "$(begin_marker "$2")" "$1" || ! grep -qxF "$(end_marker "$2")" "$1"; then
    echo "$1 lacks the lines <!-- begin: $2 --> and <!-- end: $2 -->" >&2
    exit 1
  fi
}

# Puts the contents of `table_file` between the markers, in place of what was there.
replace_between_markers() {  # FILE WHAT TABLE_FILE
  local file=$1 begin end
  begin=$(begin_marker "$2")
  end=$(end_marker "$2")
  awk -v begin="$begin" -v end="$end" -v copy="$3" '
    $0 == begin { print; while ((getline line < copy) > 0) print line; skipping = 1; next }
    $0 == end { skipping = 0 }
    !skipping { print }' "$file" >"$file.new"
  mv "$file.new" "$file"
}

# The processor as lscpu names it, with its family and model: what its
# section of docs/performance.md is called.  Each processor measured has a
# section of its own, so that measuring on one never overwrites another's.
processor_measured() {
  local field
  field() { lscpu | sed -n "s/^$1: *//p" | head -1; }
  echo "$(field 'Model name'), family $(field 'CPU family'), model $(field 'Model')"
}

# The processor's vector extensions, as the kernel's own /proc/cpuinfo names them.
vector_extensions_measured() {
  grep -m1 -E '^(flags|Features)' /proc/cpuinfo | cut -d: -f2 | tr ' ' '\n' |
    grep -E '^(ssse3|sse4_1|sse4_2|avx|avx2|fma|avx512.*|asimd|sve.*)$' | paste -sd, - | sed 's/,/, /g'
}

# The name of the markers of `what` in this processor's section.
processor_marker() {  # WHAT
  echo "$1 on $(processor_measured)"
}

# Makes sure `file` has this processor's section, a heading that names it and
# a line of its vector extensions, and in it the markers of `what`: what is
# missing goes at the end of that section, or the section at the end of the
# file.  Other processors' sections are left as they are.
ensure_processor_markers() {  # FILE WHAT
  local file=$1 heading begin end extensions
  heading="## $(processor_measured)"
  begin=$(begin_marker "$(processor_marker "$2")")
  end=$(end_marker "$(processor_marker "$2")")
  grep -qxF "$begin" "$file" && grep -qxF "$end" "$file" && return 0
  extensions=$(vector_extensions_measured)
  awk -v heading="$heading" -v begin="$begin" -v end="$end" -v extensions="$extensions" '
    in_section && /^## / && !added { print begin; print end; print ""; added = 1 }
    $0 == heading { in_section = 1 }
    { print; last = $0 }
    END {
      if (!in_section) { if (last != "") print ""; print heading; print ""; print "Vector extensions: " extensions "."; last = "x" }
      if (!added) { if (last != "") print ""; print begin; print end }
    }' "$file" >"$file.new"
  mv "$file.new" "$file"
}
