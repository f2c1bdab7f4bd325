// common/java_calls.h on Windows: the ten methods through the harness's own JNI
// environment on the DLL loaded once from the build (see harness.h), so that the JVM
// suite's bring-up and camera cases and the fault-injection matrix run here as well.
// Every call checks that each Get of array elements is matched by its Release with
// mode 0.
#include "common/java_calls.h"

#include "win32/harness.h"

namespace qvtest {

void loadBuiltLibrary() { wintest::java(); }
std::vector<int> initCamera() { return wintest::java().initCamera(); }
int releaseCamera() { return wintest::java().releaseCamera(); }
int setUpCamera(const std::vector<int> *s) { return wintest::java().setUpCamera(s); }
int runCocAsVideo() { return wintest::java().runCocAsVideo(); }
int stopCoc() { return wintest::java().stopCoc(); }
int acquire(std::vector<short> *frame) { return wintest::java().acquire(frame); }
int acquire8(std::vector<signed char> *frame) { return wintest::java().acquire8(frame); }
int acquireRgb(std::vector<int> *frame) { return wintest::java().acquireRgb(frame); }
std::vector<int> whiteBalance(std::vector<int> *region) {
  return wintest::java().whiteBalance(region);
}
std::vector<int> autoMinMax(int proportional, std::vector<int> *region) {
  return wintest::java().autoMinMax(proportional, region);
}

}  // namespace qvtest
