# Install rules and the packages for users. One folder per platform, as a ZIP and a TGZ
# archive (CPack), QuorvaneNative-PLATFORM/ holding:
#   the library                      QuorvaneNative.dll or libQuorvaneNative.so
#   Quorvane.jar, Quorvane_.java     the Java side, compiled, and the class it implements
#   any further jar of java/         the demo and viewer, where they are a jar of their own
#   python/quorvane/                 the Python package (not on Windows)
#   INSTALL.txt                      from cmake/INSTALL.txt.in, with the platform's names
#   simulator/                       the three simulated vendor libraries
#   imagej/                          the ImageJ plugin, where it is built (see below)
# Every library is stripped (CPACK_STRIP_FILES). PLATFORM is linux-x86_64, windows-i686
# or windows-x86_64 (QV_PACKAGE_PLATFORM). ./quorvane package builds all three:
#   cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_TESTS=OFF
#   cmake --build build-package && cpack --config build-package/CPackConfig.cmake -B dist
# (cmake --install build-package --prefix FOLDER lays the same files out in FOLDER.)
# Included by the top-level CMakeLists.txt after every target is made.

if(WIN32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(qv_platform windows-i686)
    set(QV_PACKAGE_JVM "a 32-bit Java VM and the 32-bit vendor DLLs")
  else()
    set(qv_platform windows-x86_64)
    set(QV_PACKAGE_JVM "a 64-bit Java VM and 64-bit vendor DLLs")
  endif()
  set(QV_PACKAGE_PATH_SEPARATOR ";")
else()
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" qv_platform)
  math(EXPR qv_bits "${CMAKE_SIZEOF_VOID_P} * 8")
  string(REPLACE "_" "-" qv_processor "${CMAKE_SYSTEM_PROCESSOR}")
  set(QV_PACKAGE_JVM
    "a ${qv_bits}-bit Java VM and the vendor libraries for ${CMAKE_SYSTEM_NAME} ${qv_processor}")
  set(QV_PACKAGE_PATH_SEPARATOR ":")
endif()
set(QV_PACKAGE_PLATFORM ${qv_platform} CACHE STRING
  "Platform in the package's name: QuorvaneNative-<platform>")

# File names as the platform gives them (no "lib" prefix on Windows: cmake/windows.cmake).
macro(qv_library_file_name variable name)
  set(${variable} ${CMAKE_SHARED_LIBRARY_PREFIX}${name}${CMAKE_SHARED_LIBRARY_SUFFIX})
endmacro()
qv_library_file_name(QV_PACKAGE_LIBRARY QuorvaneNative)
qv_library_file_name(QV_PACKAGE_DRIVER pccam)
qv_library_file_name(QV_PACKAGE_CONVERSION pcocnv)
qv_library_file_name(QV_PACKAGE_HELPER qvsim)

# Libraries go to the package's top folder (RUNTIME for DLLs, LIBRARY for shared objects);
# a DLL's import library is for linking against it and stays out.
install(TARGETS QuorvaneNative
  RUNTIME DESTINATION .
  LIBRARY DESTINATION .
  ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/java/Quorvane_.java DESTINATION .)
install_jar(quorvane_java DESTINATION .)

# Every other jar the Java side builds (the demo and viewer, where they are a jar of their
# own), found by what java/ makes rather than by name.
set(QV_PACKAGE_APPS_LINE "")
get_property(qv_java_targets DIRECTORY ${CMAKE_SOURCE_DIR}/java PROPERTY BUILDSYSTEM_TARGETS)
foreach(qv_target IN LISTS qv_java_targets)
  get_target_property(qv_jar_file ${qv_target} JAR_FILE)
  if(qv_target STREQUAL "quorvane_java" OR NOT qv_jar_file)
    continue()
  endif()
  install_jar(${qv_target} DESTINATION .)
  get_filename_component(qv_jar_file "${qv_jar_file}" NAME)
  if(qv_jar_file MATCHES "Apps")
    set(qv_jar_text "the demo and the live viewer, with Quorvane.jar")
  else()
    set(qv_jar_text "more of the Java side")
  endif()
  string(APPEND QV_PACKAGE_APPS_LINE "  ${qv_jar_file} ${qv_jar_text}\n")
endforeach()

# The Python package, on Linux, where it is tested: python/quorvane/, which finds
# Quorvane.jar and the library through QUORVANE_HOME.
set(QV_PACKAGE_PYTHON_LINE "")
set(QV_PACKAGE_PYTHON_TEXT "")
if(NOT WIN32)
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/python/quorvane DESTINATION python
    FILES_MATCHING PATTERN "*.py")
  set(QV_PACKAGE_PYTHON_LINE
    "  python/         the Python package quorvane: frames as NumPy arrays\n")
  set(QV_PACKAGE_PYTHON_TEXT [=[

From Python
  The package quorvane in python/ runs in Debian's /usr/bin/python3 with python3-jpype
  and python3-numpy. Put Quorvane.jar beside the library, set QUORVANE_HOME to that
  folder and put python/ on PYTHONPATH, for example
    QUORVANE_HOME=<that folder> PYTHONPATH=<this folder>/python /usr/bin/python3 -c \
      "import quorvane; cam = quorvane.open(); cam.set_up(); print(cam.snap().shape)"]=])
endif()

if(QV_BUILD_SIM)
  # The driver and conversion libraries find qvsim beside themselves, installed too.
  set_target_properties(pccam pcocnv PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS qvsim pccam pcocnv
    RUNTIME DESTINATION simulator
    LIBRARY DESTINATION simulator
    ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
endif()

# The ImageJ plugin, where it is built (java/imagej): imagej/ holds what goes into an
# ImageJ or Fiji plugins folder, the plugin jar and Quorvane/ with the library and the API
# jar. The simulator lies in Quorvane/simulator/, apart from where the maker's libraries go.
set(QV_PACKAGE_IMAGEJ_LINE "")
set(QV_PACKAGE_IMAGEJ_TEXT "")
if(TARGET quorvane_imagej)
  install_jar(quorvane_imagej DESTINATION imagej)
  install_jar(quorvane_java DESTINATION imagej/Quorvane)
  install(TARGETS QuorvaneNative
    RUNTIME DESTINATION imagej/Quorvane
    LIBRARY DESTINATION imagej/Quorvane
    ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
  if(QV_BUILD_SIM)
    install(TARGETS qvsim pccam pcocnv
      RUNTIME DESTINATION imagej/Quorvane/simulator
      LIBRARY DESTINATION imagej/Quorvane/simulator
      ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
  endif()
  set(QV_PACKAGE_IMAGEJ_LINE "  imagej/          the ImageJ plugin (see ImageJ and Fiji below)\n")
  string(CONCAT QV_PACKAGE_IMAGEJ_TEXT
    "\nImageJ and Fiji\n"
    "  1. Copy what imagej/ holds, Quorvane_Camera.jar and the folder Quorvane/, into the\n"
    "     plugins folder of ImageJ 1.x or Fiji.\n"
    "  2. Copy ${QV_PACKAGE_DRIVER} and ${QV_PACKAGE_CONVERSION} (and the further libraries those need)\n"
    "     into plugins/Quorvane/, beside ${QV_PACKAGE_LIBRARY}. To try it without a camera,\n"
    "     copy the three files of plugins/Quorvane/simulator/ there instead.\n"
    "  3. Restart ImageJ: the commands are under Plugins > Quorvane. The plugin looks for\n"
    "     the library in plugins/Quorvane/ first, then in the file named by the property\n"
    "     quorvane.library, then on java.library.path.\n")
endif()

set(QV_PACKAGE_TITLE "QuorvaneNative for ${QV_PACKAGE_PLATFORM}")
string(LENGTH "${QV_PACKAGE_TITLE}" qv_title_length)
string(REPEAT "=" ${qv_title_length} QV_PACKAGE_TITLE_LINE)
configure_file(${CMAKE_CURRENT_LIST_DIR}/INSTALL.txt.in ${CMAKE_BINARY_DIR}/package/INSTALL.txt
  @ONLY NEWLINE_STYLE UNIX)
install(FILES ${CMAKE_BINARY_DIR}/package/INSTALL.txt DESTINATION .)

set(CPACK_PACKAGE_NAME QuorvaneNative)
set(CPACK_PACKAGE_VENDOR QuorvaneNative)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "The native library behind the Java class Quorvane_")
set(CPACK_PACKAGE_FILE_NAME QuorvaneNative-${QV_PACKAGE_PLATFORM})
set(CPACK_GENERATOR ZIP TGZ)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
include(CPack)
