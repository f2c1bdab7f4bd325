# JUnit 5 suites under CTest: Debian's junit5 package, run through its console launcher.
#
# QV_JUNIT_COMPILE_JARS: what a test jar compiles against (add to add_jar's INCLUDE_JARS).
#
# qv_junit_test(NAME <name> CLASS <class>... [JARS <jar>...] [ENVIRONMENT <VAR=value>...]
#               [JVM_OPTIONS <option>...] [WRAPPER <command>...]
#               [FAIL_REGULAR_EXPRESSION <regex>...])
#
# Adds the CTest entry java.<name>: one JVM, run with -Xcheck:jni, that runs the named
# test classes with the console launcher. Its class path holds the launcher, Quorvane.jar,
# QuorvaneApps.jar and the JARS given (add_jar targets or files; default: the Java suite's
# own qv_java_tests). The library path is the build's library folder. The entry fails on
# a failed case, on finding no case, and on any output containing "WARNING" (so on any JNI
# warning), unless FAIL_REGULAR_EXPRESSION gives a narrower pattern. It counts as skipped
# when every case it ran was aborted by an assumption (assumeTrue) and none failed.
# WRAPPER is a command that the JVM is run under, such as xvfb-run.

find_jar(QV_JUNIT_CONSOLE_JAR NAMES junit-platform-console-standalone)
find_jar(QV_JUNIT_API_JAR NAMES junit-jupiter-api)
find_jar(QV_JUNIT_PARAMS_JAR NAMES junit-jupiter-params)
find_jar(QV_APIGUARDIAN_JAR NAMES apiguardian-api)
find_jar(QV_OPENTEST4J_JAR NAMES opentest4j)
foreach(jar QV_JUNIT_CONSOLE_JAR QV_JUNIT_API_JAR QV_JUNIT_PARAMS_JAR QV_APIGUARDIAN_JAR
    QV_OPENTEST4J_JAR)
  if(NOT ${jar})
    message(FATAL_ERROR "JUnit 5 not found (${jar}): install the Debian package junit5, or"
      " configure with -DQV_BUILD_TESTS=OFF")
  endif()
endforeach()
set(QV_JUNIT_COMPILE_JARS ${QV_JUNIT_API_JAR} ${QV_JUNIT_PARAMS_JAR} ${QV_APIGUARDIAN_JAR}
  ${QV_OPENTEST4J_JAR})

function(qv_junit_test)
  cmake_parse_arguments(arg "" "NAME"
    "CLASS;JARS;ENVIRONMENT;JVM_OPTIONS;WRAPPER;FAIL_REGULAR_EXPRESSION" ${ARGN})
  if(NOT arg_NAME OR NOT arg_CLASS OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qv_junit_test(NAME <name> CLASS <class>... [JARS ...]"
      " [ENVIRONMENT ...] [JVM_OPTIONS ...] [WRAPPER ...] [FAIL_REGULAR_EXPRESSION ...]):"
      " got ${ARGV}")
  endif()
  if(NOT arg_JARS)
    set(arg_JARS qv_java_tests)
  endif()
  if(NOT arg_FAIL_REGULAR_EXPRESSION)
    set(arg_FAIL_REGULAR_EXPRESSION "WARNING")
  endif()
  set(path ${QV_JUNIT_CONSOLE_JAR} ${QV_OUT_DIR}/Quorvane.jar ${QV_OUT_DIR}/QuorvaneApps.jar)
  foreach(jar IN LISTS arg_JARS)
    if(TARGET ${jar})
      get_target_property(file ${jar} JAR_FILE)
      list(APPEND path ${file})
    else()
      list(APPEND path ${jar})
    endif()
  endforeach()
  list(JOIN path ":" class_path)
  set(selections)
  foreach(class IN LISTS arg_CLASS)
    list(APPEND selections --select-class ${class})
  endforeach()
  add_test(NAME java.${arg_NAME}
    COMMAND ${arg_WRAPPER} ${Java_JAVA_EXECUTABLE} -Xcheck:jni ${arg_JVM_OPTIONS}
      -Djava.library.path=${QV_OUT_DIR} -cp ${class_path}
      org.junit.platform.console.ConsoleLauncher --disable-banner --disable-ansi-colors
      --details=tree --fail-if-no-tests --include-engine=junit-jupiter ${selections})
  set_tests_properties(java.${arg_NAME} PROPERTIES LABELS "jvm;java"
    ENVIRONMENT "${arg_ENVIRONMENT}" TIMEOUT 600
    FAIL_REGULAR_EXPRESSION "${arg_FAIL_REGULAR_EXPRESSION}"
    SKIP_REGULAR_EXPRESSION
      "\\[ +[1-9][0-9]* tests aborted +\\]\n\\[ +0 tests successful +\\]\n\\[ +0 tests failed +\\]")
endfunction()
