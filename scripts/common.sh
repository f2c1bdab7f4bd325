#!/usr/bin/env bash
# What every command and helper script shares: the tree's top folder, the number of
# build jobs, the Debian packages each command needs, installing them, finding the JDK
# and configuring and building a build folder. Every script in scripts/ sources this
# file itself, so they may be sourced in any order, and more than once.
#   top                         the tree's top folder (absolute)
#   jobs                        parallel build jobs (the number of CPUs)
#   missing_packages PKG...     prints the Debian packages of the list not installed
#   ensure_packages PKG...      installs the missing ones (as root) or stops with the
#                               apt-get command that would
#   java_home                   the JDK: JAVA_HOME when it holds javac, else javac's own
#   configure_and_build DIR [cmake options...]
#                               configures DIR (RelWithDebInfo; a relative DIR is under
#                               top) and builds everything

# The variables are used by the scripts that source this one.
# shellcheck disable=SC2034
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# Debian packages each command needs.
build_packages=(cmake make g++ openjdk-17-jdk-headless libgtest-dev)
test_packages=(clang libclang-rt-14-dev valgrind junit5 python3-tifffile libij-java)
# The formatting check and ./quorvane format: clang-format 14 with the tree's
# .clang-format (Debian 12's clang-format is version 14).
format_packages=(clang-format)
# The viewer's window needs the JDK's X11 part and a font; a screenshot without a display
# needs a virtual X server.
viewer_packages=(openjdk-17-jre fonts-dejavu-core)
screenshot_packages=(xvfb xauth)
# The Python package runs in Debian's Python with its JPype and NumPy; its tests use pytest
# (and tifffile, to read recordings back).
python_packages=(python3-jpype python3-numpy)
python_test_packages=(python3-pytest python3-tifffile)
# The ImageJ plugin is compiled against, and runs in, the ImageJ 1.x of the system.
imagej_packages=(libij-java)

missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

ensure_packages() {
  local missing
  missing=$(missing_packages "$@" | tr '\n' ' ')
  [ -z "${missing// /}" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "quorvane: installing $missing" >&2
    DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >&2
  else
    echo "quorvane: missing Debian packages. Install them with:" >&2
    echo "  sudo apt-get install -y $missing" >&2
    exit 1
  fi
}

java_home() {
  if [ -n "${JAVA_HOME:-}" ] && [ -x "$JAVA_HOME/bin/javac" ]; then
    echo "$JAVA_HOME"
  else
    dirname "$(dirname "$(readlink -f "$(command -v javac)")")"
  fi
}

# configure_and_build DIR [cmake options...]
configure_and_build() {
  local dir=$1
  shift
  [[ "$dir" == /* ]] || dir="$top/$dir"
  JAVA_HOME=$(java_home) cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}
