// The JVM suite's harness on Linux: the built library in the one embedded JVM of
// common/jvm.h, started with -Xcheck:jni, serving the Java-style calls of
// common/java_calls.h; the simulator from the same folder; child processes for cases
// that need a freshly loaded library, in folders of common/folder.h.
#pragma once

#include <string>
#include <vector>

#include "common/folder.h"
#include "common/java_calls.h"

namespace jvmtest {

using namespace qvtest;

// Folder of the built library and simulator, and of the vendor library variants that
// each lack one entry point (no-NAME/libpccam.so or libpcocnv.so).
std::string outDir();
fs::path variantDir();

// All four files a working installation has.
inline const std::vector<std::string> kAllFiles{"libQuorvaneNative.so", "libpccam.so",
                                                "libpcocnv.so", "libqvsim.so"};

struct ChildResult {
  int exitCode;
  std::string output;
};
// Runs this test program as a child that loads <directory>/libQuorvaneNative.so into
// its own JVM, calls InitCamera and ReleaseCamera, and prints what it saw. extraEnv
// entries are NAME=VALUE.
ChildResult runChild(const std::string &directory, const std::vector<std::string> &extraEnv = {});
// The child's side; returns the process exit code.
int childMain(const char *directory);

}  // namespace jvmtest
