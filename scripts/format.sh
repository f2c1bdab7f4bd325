#!/usr/bin/env bash
# The C++ formatting of the tree: every C++ file as clang-format 14 makes it with the
# tree's .clang-format. Source this file (it sources scripts/common.sh), then:
#   format_check   lists the files that differ from clang-format's output; non-zero
#                  when there are any (the "format" stage of ./quorvane test)
#   cmd_format     rewrites those files in place (./quorvane format)

# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# The clang-format of version 14, installed when missing.
format_tool() {
  ensure_packages "${format_packages[@]}"
  local tool
  for tool in clang-format-14 clang-format; do
    if command -v "$tool" >/dev/null && "$tool" --version | grep -q 'version 14\.'; then
      echo "$tool"
      return 0
    fi
  done
  echo "format: clang-format 14 not found (Debian package clang-format-14)" >&2
  return 1
}

# The tree's C++ files, relative to top: those git knows of (tracked or new and not
# ignored), or without git every one outside build and package folders.
format_files() {
  if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$top" ls-files --cached --others --exclude-standard -- \
      '*.cpp' '*.cc' '*.c' '*.h' '*.hpp' | while read -r f; do
      [ -f "$top/$f" ] && echo "$f"
    done
  else
    (cd "$top" && find . \( -name 'build*' -o -name dist -o -name .git \) -prune -o \
      -type f \( -name '*.cpp' -o -name '*.cc' -o -name '*.c' -o -name '*.h' -o \
      -name '*.hpp' \) -print | sed 's|^\./||' | sort)
  fi
}

# Prints the files whose formatting differs, relative to top: one run of clang-format
# over all of them. Non-zero when clang-format fails otherwise (its message on stderr).
format_differing() {
  local tool=$1 files=() output status=0 differing
  mapfile -t files < <(format_files)
  [ ${#files[@]} -eq 0 ] && return 0
  output=$(cd "$top" && "$tool" --style=file --dry-run --Werror "${files[@]}" 2>&1) || status=$?
  differing=$(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' \
    <<<"$output" | sort -u)
  if [ "$status" != 0 ] && [ -z "$differing" ]; then
    echo "$output" >&2
    echo "format: clang-format failed (status $status)" >&2
    return 1
  fi
  [ -z "$differing" ] || echo "$differing"
}

format_check() {
  local tool differing count
  tool=$(format_tool) || return 1
  differing=$(format_differing "$tool") || return 1
  if [ -n "$differing" ]; then
    count=$(wc -l <<<"$differing")
    echo "format: $count C++ file(s) differ from what clang-format makes of them:"
    sed 's/^/  /' <<<"$differing"
    echo "format: ./quorvane format rewrites them"
    return 1
  fi
  echo "format: $(format_files | wc -l) C++ files, all formatted"
}

# Rewrites the differing files. clang-format does not always reach its own fixed point
# in one pass (long macro bodies), so it is run again until nothing changes.
cmd_format() {
  local tool differing changed=()
  tool=$(format_tool) || return 1
  for _ in 1 2 3 4 5; do
    differing=$(format_differing "$tool") || return 1
    [ -z "$differing" ] && break
    mapfile -t -O "${#changed[@]}" changed <<<"$differing"
    (cd "$top" && xargs -d '\n' "$tool" --style=file -i <<<"$differing")
  done
  if [ -n "$differing" ]; then
    echo "format: clang-format keeps changing these files:" >&2
    sed 's/^/  /' <<<"$differing" >&2
    return 1
  fi
  if [ ${#changed[@]} -eq 0 ]; then
    echo "format: nothing to change"
  else
    printf '%s\n' "${changed[@]}" | sort -u | sed 's/^/format: rewrote /'
  fi
}
