#!/usr/bin/env bash
# ./quorvane test and its stages. Source this file (it sources what it uses), then:
#   cmd_test [STAGE...]   runs the named stages, or every stage, each timed, and ends
#                         with a summary; non-zero when a stage failed
# The stages split the CTest run of the build folder by label, so that together they
# run every test of it once:
#   native        label native, without those also labelled reliability or fuzz
#   sim           label sim
#   jvm           label jvm, without those also labelled java or imagej
#   java          label java
#   reliability   label reliability
#   python        label python
#   imagej        label imagej
#   fuzz          label fuzz, then the short timed fuzz run (scripts/fuzz.sh)
# and three stages of their own:
#   format        every C++ file as clang-format makes it (scripts/format.sh)
#   asan          labels native, sim and reliability again, in build-asan, under
#                 AddressSanitizer and UndefinedBehaviorSanitizer (of the suites in a
#                 JVM, the reliability ones)
#   windows       both Windows builds and their suites under Wine (scripts/windows.sh)
# A full run also runs any test of the build folder that carries none of those labels,
# and says so, so that no test is left out.

# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# shellcheck source=scripts/format.sh
source "$(dirname "${BASH_SOURCE[0]}")/format.sh"
# shellcheck source=scripts/fuzz.sh
source "$(dirname "${BASH_SOURCE[0]}")/fuzz.sh"
# shellcheck source=scripts/windows.sh
source "$(dirname "${BASH_SOURCE[0]}")/windows.sh"

# Every stage in the order of a full run: the quick ones first.
test_stages=(format native sim jvm java reliability python imagej fuzz asan windows)
# One line per stage for ./quorvane help.
test_stage_help() {
  cat <<'EOF'
  format        every C++ file as clang-format 14 makes it (./quorvane format fixes them)
  native        the library's logic against in-process fakes
  sim           the simulator's own libraries
  jvm           the built library inside a JVM run with -Xcheck:jni
  java          the Java tests: the API, demo and viewer
  reliability   fault-injection matrix, bad input, absurd sizes, leak cycles
  python        the Python package's tests (pytest in a JVM run with -Xcheck:jni)
  imagej        the ImageJ plugin driven by macros in ImageJ under Xvfb, and its JUnit cases
  fuzz          fixed fuzz runs, then a short timed run of every fuzz target
  asan          native, sim and reliability again under AddressSanitizer and UBSan
  windows       both Windows DLLs cross-built and their suites run under Wine
EOF
}

# The CTest labels the build folder's stages take, as one anchored regex.
test_stage_labels='^(native|sim|jvm|java|reliability|python|imagej|fuzz)$'

# ctest_run DIR [ctest options...]: runs tests in a build folder.
ctest_run() {
  local dir=$1
  shift
  # Most JVM tests spend their time in the camera's pauses and waits, not on the CPU.
  (cd "$top/$dir" && ctest --output-on-failure -j "$((jobs * 2))" "$@")
}

# ctest_count DIR [ctest options...]: how many tests the selection holds.
ctest_count() {
  local dir=$1
  shift
  (cd "$top/$dir" && ctest -N "$@" | sed -n 's/^Total Tests: *//p')
}

# ctest_stage NAME [ctest options...]: runs a selection of the build folder, or says
# there is nothing to run.
ctest_stage() {
  local name=$1 count
  shift
  count=$(ctest_count build "$@")
  if [ "${count:-0}" = 0 ]; then
    echo "$name: no tests"
    return 0
  fi
  ctest_run build "$@"
}

stage_format() { format_check; }
stage_native() { ctest_stage native -L '^native$' -LE '^(reliability|fuzz)$'; }
stage_sim() { ctest_stage sim -L '^sim$'; }
stage_jvm() { ctest_stage jvm -L '^jvm$' -LE '^(java|imagej)$'; }
stage_java() { ctest_stage java -L '^java$'; }
stage_reliability() { ctest_stage reliability -L '^reliability$'; }
stage_python() { ctest_stage python -L '^python$'; }
stage_imagej() { ctest_stage imagej -L '^imagej$'; }
stage_fuzz() {
  ctest_stage fuzz -L '^fuzz$' || return 1
  echo "== short fuzz run"
  run_fuzzers "$top/build" 60
}
stage_asan() {
  echo "== build under AddressSanitizer and UndefinedBehaviorSanitizer"
  configure_and_build build-asan -DQV_SANITIZE=ON || return 1
  ASAN_OPTIONS=detect_leaks=1 ctest_run build-asan -L '^(native|sim|reliability)$'
}
stage_windows() { cmd_test_windows; }
# Tests of the build folder outside every stage's labels (a full run only).
stage_other() {
  local count
  count=$(ctest_count build -LE "$test_stage_labels")
  if [ "${count:-0}" = 0 ]; then
    echo "other: none"
    return 0
  fi
  echo "other: $count test(s) carry none of the stages' labels; run here"
  ctest_run build -LE "$test_stage_labels"
}

# Seconds as "1 min 05 s" or "7 s".
test_duration() {
  local s=$1
  if [ "$s" -ge 60 ]; then printf '%d min %02d s' $((s / 60)) $((s % 60)); else printf '%d s' "$s"; fi
}

cmd_test() {
  local stages=("$@") stage known known_stage
  if [ ${#stages[@]} -eq 0 ]; then
    stages=(format native sim jvm java reliability python imagej other fuzz asan windows)
  fi
  for stage in "${stages[@]}"; do
    known=0
    for known_stage in "${test_stages[@]}"; do [ "$stage" = "$known_stage" ] && known=1; done
    if [ "$known" = 0 ] && ! { [ "$stage" = other ] && [ $# -eq 0 ]; }; then
      echo "quorvane: unknown test stage '$stage'; the stages are: ${test_stages[*]}" >&2
      return 2
    fi
  done

  # Packages and the one build the selected stages need.
  local packages=() needs_build=0
  for stage in "${stages[@]}"; do
    case "$stage" in
      format) packages+=("${format_packages[@]}") ;;
      windows) packages+=("${build_packages[@]}") ;;
      asan) packages+=("${build_packages[@]}" "${test_packages[@]}") ;;
      python)
        needs_build=1
        packages+=("${build_packages[@]}" "${python_packages[@]}" "${python_test_packages[@]}")
        ;;
      *)
        needs_build=1
        packages+=("${build_packages[@]}" "${test_packages[@]}" "${viewer_packages[@]}"
          "${screenshot_packages[@]}" "${imagej_packages[@]}")
        ;;
    esac
  done
  ensure_packages "${packages[@]}"

  local names=() outcomes=() times=() start status failed=0
  if [ "$needs_build" = 1 ]; then
    echo "== build"
    start=$SECONDS
    if ! configure_and_build build; then
      echo "== build failed after $(test_duration $((SECONDS - start))): no stage run" >&2
      return 1
    fi
    names+=(build)
    outcomes+=(built)
    times+=($((SECONDS - start)))
  fi

  for stage in "${stages[@]}"; do
    echo "== $stage"
    start=$SECONDS
    status=0
    "stage_$stage" || status=$?
    names+=("$stage")
    times+=($((SECONDS - start)))
    if [ "$status" = 0 ]; then
      outcomes+=(passed)
    else
      outcomes+=(FAILED)
      failed=1
    fi
    echo "-- $stage: ${outcomes[-1]} in $(test_duration "${times[-1]}")"
  done

  local i total=0
  echo "== summary"
  for i in "${!names[@]}"; do
    printf '  %-12s %-7s %s\n' "${names[$i]}" "${outcomes[$i]}" "$(test_duration "${times[$i]}")"
    total=$((total + times[i]))
  done
  printf '  %-12s %-7s %s\n' total "$([ "$failed" = 0 ] && echo passed || echo FAILED)" \
    "$(test_duration "$total")"
  return "$failed"
}
