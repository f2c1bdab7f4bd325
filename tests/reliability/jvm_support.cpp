/*
 * Helpers that drive the library through the JVM on the simulator and read its state back.
 * configure loads the library and sets up the pattern camera; the readers learn stored values
 * without a frame: lastStatus through RunCOCAsVIDEO in video mode, storedBounds and storedFactors
 * by passing a null array. expectRecovers chains release, bring-up, set-up and one acquisition,
 * and needs the video-mode settings so that lastStatus works afterwards.
 */
#include "reliability/jvm_support.h"

#include <algorithm>

namespace reliability {

void configure(int color, bool invalidEvent) {
  loadBuiltLibrary();
  sim().patternCamera(kWidth, kHeight);
  sim().setInt("color", color);
  sim().setInt("invalid_event", invalidEvent ? 1 : 0);
}

void scriptFrames(std::vector<QvSimStep> steps) {
  sim().script(steps.data(), static_cast<int>(steps.size()), 0);
}

int lastStatus() {
  sim().journalClear();
  const int status = runCocAsVideo();
  // In video mode RunCOCAsVIDEO only returns the stored status; any journal entry means the camera
  // was not in video mode.
  EXPECT_EQ(sim().journalCount(), 0) << "RunCOCAsVIDEO reached the driver: not in video mode";
  return status;
}

Ints storedBounds() { return autoMinMax(0, nullptr); }

Ints storedFactors() {
  // A null region yields the stored factors plus kWhiteBalanceFailed as fourth value; that marker
  // is dropped, leaving three factors.
  Ints factors = whiteBalance(nullptr);
  EXPECT_EQ(factors.size(), 4u);
  if (factors.size() == 4) {
    EXPECT_EQ(factors[3], kWhiteBalanceFailed);
    factors.pop_back();
  }
  return factors;
}

void expectPatternFrame(const std::vector<short> &frame) {
  ASSERT_EQ(frame.size(), static_cast<std::size_t>(kPixels));
  // 5 * f = first (mod 4096), and 5 * 3277 = 1 (mod 4096).
  const int frameNumber = ((frame[0] & 0xFFF) * 3277) % 4096;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      ASSERT_EQ(frame[static_cast<std::size_t>(y * kWidth + x)],
                sim().patternValue(x, y, kWidth, frameNumber))
          << "pixel " << x << "," << y;
}

void expectRecovers(int color) {
  SCOPED_TRACE("recovery: release, init, set-up, acquire");
  // Faults are cleared first, so a fault left set by a failed case cannot break the recovery.
  sim().clearFaults();
  releaseCamera();
  ASSERT_EQ(initCamera(), (Ints{0, kWidth, kHeight, color}));
  Ints s = scriptedSettings(1);
  ASSERT_EQ(setUpCamera(&s), 0);
  scriptOneFrame();
  // The fill of -1 lets the pattern check catch any pixel that was not written.
  std::vector<short> raw(kPixels, -1);
  ASSERT_EQ(acquire(&raw), 0);
  expectPatternFrame(raw);
  EXPECT_EQ(lastStatus(), 0);
}

Names namesOf(const std::vector<QvSimCall> &calls) {
  Names names;
  for (const QvSimCall &call : calls) names.emplace_back(call.name);
  return names;
}

int countOf(const std::vector<QvSimCall> &calls, const std::string &name) {
  return static_cast<int>(std::count_if(calls.begin(), calls.end(),
                                        [&](const QvSimCall &c) { return name == c.name; }));
}

constexpr int kLongExposureMs = 60000;

Ints scriptedSettings(int videoMode) {
  //      mode hbin vbin exposure         gain video     -  r    g    b    min max   lut  col
  return {3, 1, 1, kLongExposureMs, 100, videoMode, 0, 100, 100, 100, 0, 4095, 100, 100};
}

// The factors, bounds and table values differ from scriptedSettings, so a check can tell whether a
// set-up stored them.
Ints distinctSettings(int videoMode) {
  //      mode hbin vbin exposure         gain video     -  r   g    b    min  max   lut  col
  return {3, 1, 1, kLongExposureMs, 100, videoMode, 0, 80, 100, 120, 100, 3000, 150, 80};
}

}  // namespace reliability
