# shellcheck shell=bash
# Sourced by the stages that work in a minimal Debian root of their own
# (scripts/test-debian13, scripts/test-source-package): making one with
# debootstrap, mounting the kernel's trees into it, and undoing both on exit,
# however the stage ends.  A stage calls remove_roots_on_exit DIRECTORY once,
# with the directory that holds its roots.

root_mounts=()

# Unmounts every mount of mount_system(), the last first, then removes
# DIRECTORY; never through a mount that would not go, which would be this
# machine's /dev.
remove_roots() {  # DIRECTORY
  local index
  for ((index = ${#root_mounts[@]} - 1; index >= 0; index--)); do
    umount -R "${root_mounts[index]}" 2>/dev/null || umount -R -l "${root_mounts[index]}" || true
  done
  if grep -qF " $1/" /proc/mounts; then
    echo "left $1 in place: something is still mounted below it"
  else
    rm -rf --one-file-system "$1"
  fi
}

remove_roots_on_exit() {  # DIRECTORY
  # shellcheck disable=SC2064  # the directory is fixed now
  trap "remove_roots '$1'" EXIT
}

# A minimal root of SUITE in ROOT, from the Debian archive this machine's apt
# uses; on failure the tail of debootstrap's log, and status 1.
make_root() {  # SUITE ROOT
  local archive log
  archive=$(scripts/debian-archive)
  if [[ -z $archive ]]; then
    echo "no Debian archive for this release's main suite in /etc/apt/sources.list{,.d}"
    return 1
  fi
  local include=()
  [[ $archive == https:* ]] && include=(--include=ca-certificates)
  log=$(mktemp)
  if ! debootstrap --variant=minbase "${include[@]}" "$1" "$2" "$archive" >"$log" 2>&1; then
    tail -n 20 "$log"
    rm -f "$log"
    return 1
  fi
  rm -f "$log"
  # A root's / must be open to the users its programs run as (apt's _apt,
  # man's man, an unprivileged build), whoever made the directory.
  chmod 0755 "$2"
}

# The kernel's trees the builds and tests in ROOT read.
mount_system() {  # ROOT
  mount -t proc proc "$1/proc"
  root_mounts+=("$1/proc")
  mount -t sysfs -o ro sysfs "$1/sys"
  root_mounts+=("$1/sys")
  mount --rbind /dev "$1/dev"
  # A slave copy, or unmounting it would unmount this machine's /dev/pts and
  # /dev/shm too; until then remove_roots() leaves it, and the root, alone.
  mount --make-rslave "$1/dev"
  root_mounts+=("$1/dev")
}
