// The library's ten native methods as Java calls them, the simulator that serves them,
// and the settings most cases use. Suites written against this header run wherever an
// implementation of it is linked in: the embedded JVM of common/jvm.cpp (Linux, with
// -Xcheck:jni) or the Windows suite's own JNI environment (win32/java_calls.cpp, under
// Wine). Each suite's CMake target names which one it links.
#pragma once

#include <string>
#include <vector>

#include "common/sim_binding.h"

namespace qvtest {

// Loads the built library of this build, once.
void loadBuiltLibrary();

// Java's view of the ten methods. A null vector pointer passes a null array; arrays
// are read back after the call.
std::vector<int> initCamera();
int releaseCamera();
int setUpCamera(const std::vector<int> *settings);
int runCocAsVideo();
int stopCoc();
int acquire(std::vector<short> *frame);
int acquire8(std::vector<signed char> *frame);
int acquireRgb(std::vector<int> *frame);
std::vector<int> whiteBalance(std::vector<int> *region);
std::vector<int> autoMinMax(int proportional, std::vector<int> *region);

// Settings with named defaults: video mode, no binning, factors 100, full range.
inline std::vector<int> settings(int videoMode = 1) {
  //      mode hbin vbin exposure gain video  -   r    g    b  min  max  lut  col
  return {3, 1, 1, 0, 100, videoMode, 0, 100, 100, 100, 0, 4095, 100, 100};
}

// The simulator's control calls, from the qvsim file beside the built library.
struct TestSim : SimControl {
  // The newest journal entry of `name`; fails the test when there is none.
  QvSimCall last(const std::string &name) const;
};
const TestSim &sim();

// The simulated conversion library's calls, from the file the library loads, to
// compute what a conversion must give.
const qv::ConversionApi &conversion();

}  // namespace qvtest
