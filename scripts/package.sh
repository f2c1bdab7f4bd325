#!/usr/bin/env bash
# Packages for users. Source this file (it sources what it uses), then:
#   cmd_package   builds linux-x86_64, windows-i686 and windows-x86_64 in Release builds
#                 of their own (build-package, build-package-win32, build-package-win64)
#                 and has CPack write QuorvaneNative-PLATFORM.zip and .tar.gz into dist/
# What a package holds, and its INSTALL.txt, are the install rules of
# cmake/packaging.cmake. Without MinGW-w64 the Windows packages are skipped with a
# message.

# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# shellcheck source=scripts/windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"

# package_platform BUILD_DIR [cmake options...]: configures and builds a Release build
# without tests, then packs it into dist/ and prints the packages' paths.
package_platform() {
  local dir=$1
  shift
  JAVA_HOME=$(java_home) cmake -S "$top" -B "$top/$dir" -DCMAKE_BUILD_TYPE=Release \
    -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF "$@" >/dev/null || return 1
  cmake --build "$top/$dir" -j "$jobs" >/dev/null || return 1
  mkdir -p "$top/dist"
  local log="$top/$dir/cpack.log"
  if ! cpack --config "$top/$dir/CPackConfig.cmake" -B "$top/dist" >"$log" 2>&1; then
    cat "$log" >&2
    echo "package: CPack failed for $dir (log above, also in $log)" >&2
    return 1
  fi
  # CPack's own working folder is not a package.
  rm -rf "$top/dist/_CPack_Packages"
  sed -n 's|^CPack: - package: \(.*\) generated\.$|\1|p' "$log" | while read -r file; do
    echo "package: ${file#"$top"/}"
  done
}

cmd_package() {
  ensure_packages "${build_packages[@]}"
  echo "== package for linux-x86_64"
  package_platform build-package || return 1
  if ! windows_install compilers; then
    echo "== Windows packages skipped: MinGW-w64 is not installed (see above)"
    return 0
  fi
  local arch
  for arch in i686 x86_64; do
    echo "== package for windows-$arch"
    package_platform "build-package-$(windows_build_dir "$arch" | sed 's/^build-//')" \
      -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-mingw-$arch.cmake" || return 1
  done
}
