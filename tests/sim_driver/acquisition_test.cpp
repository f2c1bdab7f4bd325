// The simulated camera's timeline: video and triggered frames, queue order, partial
// buffers, fast mode and scripted acquisitions. Pattern frames make every pixel
// predictable: the k-th frame written since qvsim_reset has number frameNumber(k).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "harness.h"

namespace simtest {
namespace {

using qv::platform::WaitResult;

using AcquisitionTest = SimDriverTest;

class VideoTest : public SimDriverTest, public ::testing::WithParamInterface<int> {};

TEST_P(VideoTest, FramesFillQueuedBuffersInOrderWithConsecutiveNumbers) {
  open();
  setMode(kVideo, GetParam());
  const MappedBuffer a = buffer(), b = buffer();
  ASSERT_EQ(0, add(a));
  ASSERT_EQ(0, add(b));
  ASSERT_EQ(0, START_CAMERA(board_));
  ASSERT_TRUE(signalled(a.event));
  ASSERT_TRUE(signalled(b.event));
  EXPECT_EQ(2u, status(a));
  EXPECT_EQ(2u, status(b));
  EXPECT_EQ(patternFrame(kWidth, kHeight, frameNumber(0)), pixels(a, kWidth * kHeight));
  EXPECT_EQ(patternFrame(kWidth, kHeight, frameNumber(1)), pixels(b, kWidth * kHeight));

  ASSERT_EQ(0, add(a));
  ASSERT_TRUE(signalled(a.event));
  EXPECT_EQ(patternFrame(kWidth, kHeight, frameNumber(2)), pixels(a, kWidth * kHeight));
}

INSTANTIATE_TEST_SUITE_P(Exposures, VideoTest, ::testing::Values(0, 3));

// The timeline renders the frame it expects next while it waits. Whatever it delivers
// must be the frame a script writes with the same number and mode, which is always
// rendered when written: also after the mode changed, and after a frame number was
// taken elsewhere, so that the frame rendered ahead has the wrong number.
struct AheadCase {
  const char *name;
  int pattern, color, modeWord, exposureMs;
};

class AheadTest : public SimDriverTest, public ::testing::WithParamInterface<AheadCase> {
 protected:
  static constexpr int kFrames = 7;
  static constexpr int kGainChangeBefore = 3;  // frame that has gain 200
  static constexpr int kNumberTakenBefore = 5;

  void SetUp() override {
    SimDriverTest::SetUp();
    qvsim_set_int("pattern", GetParam().pattern);
    qvsim_set_int("color", GetParam().color);
  }

  // The camera's frames, taken one by one from one buffer queued again each time.
  std::vector<std::vector<std::uint16_t>> fromTheTimeline() {
    const AheadCase &c = GetParam();
    open();
    setMode(c.modeWord, c.exposureMs);
    const MappedBuffer a = buffer();
    EXPECT_EQ(0, START_CAMERA(board_));
    std::vector<std::vector<std::uint16_t>> frames;
    for (int i = 0; i < kFrames; ++i) {
      between(i, [&] { setMode(c.modeWord, c.exposureMs, 1, 1, 200); });
      EXPECT_EQ(0, add(a));
      if (c.modeWord == kTriggered) {
        EXPECT_EQ(0, TRIGGER_CAMERA(board_));
      }
      EXPECT_TRUE(signalled(a.event)) << "frame " << i;
      frames.push_back(pixels(a, kWidth * kHeight));
    }
    return frames;
  }

  // The same frames written by a script that signals at every step.
  std::vector<std::vector<std::uint16_t>> fromAScript() {
    const AheadCase &c = GetParam();
    open();
    setMode(c.modeWord, c.exposureMs);
    const MappedBuffer b = buffer();
    const QvSimStep step{1, 2};
    qvsim_script(&step, 1, 1);
    std::vector<std::vector<std::uint16_t>> frames;
    for (int i = 0; i < kFrames; ++i) {
      between(i, [&] { setMode(c.modeWord, c.exposureMs, 1, 1, 200); });
      if (i == 0) {
        EXPECT_EQ(0, add(b));  // arms the first step
      } else {
        status(b);  // arms the next
      }
      frames.push_back(pixels(b, kWidth * kHeight));
    }
    return frames;
  }

 private:
  // Before frame i: the gain changes, or a frame number is taken.
  template <typename ChangeGain>
  void between(int i, ChangeGain changeGain) {
    if (i == kGainChangeBefore) {
      EXPECT_EQ(0, STOP_CAMERA(board_));
      changeGain();
      EXPECT_EQ(0, START_CAMERA(board_));
    }
    if (i == kNumberTakenBefore) qvsim_next_frame_number();
  }
};

TEST_P(AheadTest, FramesEqualTheFramesRenderedWhenWritten) {
  const std::vector<std::vector<std::uint16_t>> timeline = fromTheTimeline();
  ASSERT_EQ(0, CLOSEBOARD(&board_));
  SetUp();  // frame numbers start over
  const std::vector<std::vector<std::uint16_t>> scripted = fromAScript();
  ASSERT_EQ(timeline.size(), scripted.size());
  for (std::size_t i = 0; i < timeline.size(); ++i) {
    EXPECT_EQ(scripted[i], timeline[i]) << "frame " << i;
    if (i > 0) {
      EXPECT_NE(timeline[i - 1], timeline[i]) << "frame " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, AheadTest,
                         ::testing::Values(AheadCase{"SceneVideo", 0, 0, kVideo, 3},
                                           AheadCase{"ColourSceneVideo", 0, 1, kVideo, 3},
                                           AheadCase{"SceneAsFastAsPossible", 0, 0, kVideo, 0},
                                           AheadCase{"SceneTriggered", 0, 0, kTriggered, 3},
                                           AheadCase{"PatternVideo", 1, 0, kVideo, 3}),
                         [](const ::testing::TestParamInfo<AheadCase> &c) {
                           return std::string(c.param.name);
                         });

TEST_F(AcquisitionTest, AStoppedCameraDeliversNothingAndKeepsTheQueue) {
  open();
  const MappedBuffer a = buffer(), b = buffer();
  ASSERT_EQ(0, add(a));
  EXPECT_EQ(WaitResult::TimedOut, waitFor(a.event, 100));
  EXPECT_EQ(0, TRIGGER_CAMERA(board_));
  ASSERT_EQ(0, START_CAMERA(board_));
  EXPECT_EQ(0, TRIGGER_CAMERA(board_));  // video mode: no effect
  ASSERT_TRUE(signalled(a.event));

  ASSERT_EQ(0, STOP_CAMERA(board_));
  ASSERT_EQ(0, add(b));
  EXPECT_EQ(WaitResult::TimedOut, waitFor(b.event, 100));
  EXPECT_EQ(1u, status(b));
  ASSERT_EQ(0, START_CAMERA(board_));
  ASSERT_TRUE(signalled(b.event));
  EXPECT_EQ(patternFrame(kWidth, kHeight, frameNumber(1)), pixels(b, kWidth * kHeight));
}

TEST_F(AcquisitionTest, TriggeredModeTakesOneFramePerTrigger) {
  open();
  setMode(kTriggered, 0);
  const MappedBuffer a = buffer();
  ASSERT_EQ(0, START_CAMERA(board_));
  ASSERT_EQ(0, add(a));
  EXPECT_EQ(WaitResult::TimedOut, waitFor(a.event, 200));
  EXPECT_EQ(1u, status(a));
  ASSERT_EQ(0, TRIGGER_CAMERA(board_));
  ASSERT_TRUE(signalled(a.event));
  EXPECT_EQ(patternFrame(kWidth, kHeight, frameNumber(0)), pixels(a, kWidth * kHeight));
}

TEST_F(AcquisitionTest, TriggersDuringAnExposureAreIgnored) {
  open();
  setMode(kTriggered, 300);
  const MappedBuffer a = buffer(), b = buffer();
  ASSERT_EQ(0, START_CAMERA(board_));
  ASSERT_EQ(0, add(a));
  ASSERT_EQ(0, add(b));
  for (int i = 0; i < 3; ++i) ASSERT_EQ(0, TRIGGER_CAMERA(board_));
  ASSERT_TRUE(signalled(a.event));
  // Only one exposure ran: the second buffer waits for a new trigger.
  EXPECT_EQ(WaitResult::TimedOut, waitFor(b.event, 700));
  EXPECT_EQ(1u, status(b));
  ASSERT_EQ(0, TRIGGER_CAMERA(board_));
  ASSERT_TRUE(signalled(b.event));
  EXPECT_EQ(patternFrame(kWidth, kHeight, frameNumber(1)), pixels(b, kWidth * kHeight));
}

TEST_F(AcquisitionTest, TriggersDuringAnExposureDoNotRestartIt) {
  open();
  setMode(kTriggered, 300);
  const MappedBuffer a = buffer();
  ASSERT_EQ(0, START_CAMERA(board_));
  ASSERT_EQ(0, add(a));
  // Triggers keep coming faster than the exposure lasts; the first one's frame arrives.
  bool arrived = false;
  for (int i = 0; i < 100 && !arrived; ++i) {
    ASSERT_EQ(0, TRIGGER_CAMERA(board_));
    arrived = waitFor(a.event, 50) == WaitResult::Signalled;
  }
  EXPECT_TRUE(arrived);
}

TEST_F(AcquisitionTest, AFrameFillsNoMoreThanTheQueuedSize) {
  open();
  const MappedBuffer a = buffer();
  const int half = kFrameBytes / 2 + 2;  // not a whole number of rows
  ASSERT_EQ(0, START_CAMERA(board_));
  // The first frame is rendered when written, the next ones ahead of time.
  for (unsigned k = 0; k < 3; ++k) {
    std::fill(a.pixels, a.pixels + kWidth * kHeight, kSentinel);
    ASSERT_EQ(0, add(a, half));
    ASSERT_TRUE(signalled(a.event)) << "frame " << k;
    const std::vector<std::uint16_t> expected = patternFrame(kWidth, kHeight, frameNumber(k));
    const std::vector<std::uint16_t> got = pixels(a, kWidth * kHeight);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + half / 2, expected.begin())) << "frame " << k;
    EXPECT_TRUE(std::all_of(got.begin() + half / 2, got.end(),
                            [](std::uint16_t v) { return v == kSentinel; }))
        << "frame " << k;
  }
}

TEST_F(AcquisitionTest, FastModeCompletesWithoutTouchingPixels) {
  qvsim_set_int("fast", 1);
  open();
  const MappedBuffer a = buffer();
  ASSERT_EQ(0, add(a));
  ASSERT_EQ(0, START_CAMERA(board_));
  ASSERT_TRUE(signalled(a.event));
  EXPECT_EQ(2u, status(a));
  const std::vector<std::uint16_t> got = pixels(a, kWidth * kHeight);
  EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](std::uint16_t v) { return v == kSentinel; }));
  EXPECT_EQ(frameNumber(1), qvsim_next_frame_number());  // the frame still took its number
}

TEST_F(AcquisitionTest, RemovedOrFreedBuffersReceiveNothing) {
  open();
  setMode(kTriggered, 0);
  const MappedBuffer a = buffer(), b = buffer(), c = buffer();
  ASSERT_EQ(0, START_CAMERA(board_));
  ASSERT_EQ(0, add(a));
  ASSERT_EQ(0, add(b));
  ASSERT_EQ(0, add(c));
  ASSERT_EQ(0, REMOVE_BUFFER_FROM_LIST(board_, a.number));
  ASSERT_EQ(0, FREE_BUFFER(board_, b.number));
  ASSERT_EQ(0, TRIGGER_CAMERA(board_));
  ASSERT_TRUE(signalled(c.event));
  EXPECT_EQ(patternFrame(kWidth, kHeight, frameNumber(0)), pixels(c, kWidth * kHeight));
  EXPECT_EQ(0x2000u, status(a));
  EXPECT_EQ(kSentinel, a.pixels[0]);
}

TEST_F(AcquisitionTest, CallsFromAnotherThreadWhileFramesFlow) {
  open();
  setMode(kVideo, 1);
  const MappedBuffer a = buffer(), b = buffer();
  ASSERT_EQ(0, START_CAMERA(board_));
  std::atomic<bool> done{false};
  std::thread other([&] {
    int w, h, iw, ih, bits, word;
    while (!done.load()) {
      GETSIZES(board_, &w, &h, &iw, &ih, &bits);
      GETBUFFER_STATUS(board_, b.number, 0, &word, 4);
      TRIGGER_CAMERA(board_);
      ADD_BUFFER_TO_LIST(board_, b.number, b.bytes, 0, 0);
    }
  });
  for (int i = 0; i < 20; ++i) {
    ASSERT_EQ(0, add(a));
    ASSERT_TRUE(signalled(a.event));
    EXPECT_EQ(2u, status(a) & 3);
  }
  done = true;
  other.join();
}

// ---- Frame stamp -------------------------------------------------------------------

// The camera's frame counter from the first three words of a frame.
std::uint32_t stampOf(const MappedBuffer &b) {
  return (b.pixels[0] & 0xFFFu) | (b.pixels[1] & 0xFFFu) << 12 | (b.pixels[2] & 0xFFu) << 24;
}

struct StampCase {
  const char *name;
  int pattern;
  int fast;
  int modeWord;
  int exposureMs;
};

class StampTest : public SimDriverTest, public ::testing::WithParamInterface<StampCase> {};

// Every frame taken is one the sensor completed after the previous one was taken, so the
// counts follow each other; they start just below the wrap and pass it.
TEST_P(StampTest, FramesTakenOneByOneCarryConsecutiveCounts) {
  const StampCase &c = GetParam();
  qvsim_set_int("stamp", 1);
  qvsim_set_int("pattern", c.pattern);
  qvsim_set_int("fast", c.fast);
  open();
  setMode(c.modeWord, c.exposureMs);
  const MappedBuffer a = buffer();
  ASSERT_EQ(0, START_CAMERA(board_));
  for (unsigned i = 0; i < 20; ++i) {
    ASSERT_EQ(0, add(a));
    if (c.modeWord == kTriggered) {
      ASSERT_EQ(0, TRIGGER_CAMERA(board_));
    }
    ASSERT_TRUE(signalled(a.event)) << "frame " << i;
    EXPECT_EQ(kQvSimFirstFrameNumber + i, stampOf(a)) << "frame " << i;
    EXPECT_LE(a.pixels[2], 0xFF) << "frame " << i;
    const std::vector<std::uint16_t> got = pixels(a, kWidth * kHeight);
    if (c.fast) {
      EXPECT_TRUE(
          std::all_of(got.begin() + 3, got.end(), [](std::uint16_t v) { return v == kSentinel; }))
          << "frame " << i;
    } else if (c.pattern) {
      const std::vector<std::uint16_t> expected = patternFrame(kWidth, kHeight, frameNumber(i));
      EXPECT_TRUE(std::equal(got.begin() + 3, got.end(), expected.begin() + 3)) << "frame " << i;
    } else {
      EXPECT_TRUE(std::all_of(got.begin(), got.end(), [](std::uint16_t v) { return v <= 4095; }));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, StampTest,
                         ::testing::Values(StampCase{"PatternVideo", 1, 0, kVideo, 0},
                                           StampCase{"PatternTriggered", 1, 0, kTriggered, 3},
                                           StampCase{"SceneTriggered", 0, 0, kTriggered, 0},
                                           StampCase{"FastVideo", 0, 1, kVideo, 0},
                                           StampCase{"FastTriggered", 0, 1, kTriggered, 0}),
                         [](const ::testing::TestParamInfo<StampCase> &c) {
                           return std::string(c.param.name);
                         });

TEST_F(AcquisitionTest, StampsCountVideoFramesThatPassedWithNothingQueued) {
  qvsim_set_int("stamp", 1);
  open();
  setMode(kVideo, 10);
  const MappedBuffer a = buffer();
  ASSERT_EQ(0, START_CAMERA(board_));
  ASSERT_EQ(0, add(a));
  ASSERT_TRUE(signalled(a.event));
  const std::uint32_t first = stampOf(a);
  // A slow caller: some 20 frame periods pass before the buffer is queued again. The
  // sensor goes on completing frames, and the next frame's count shows they were lost.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(0, add(a));
  ASSERT_TRUE(signalled(a.event));
  EXPECT_GT(stampOf(a) - first, 2u);
  // Only the frames written took qvsim's frame numbers.
  EXPECT_EQ(frameNumber(2), qvsim_next_frame_number());
}

TEST_F(AcquisitionTest, StampStaysWithinTheQueuedSize) {
  qvsim_set_int("stamp", 1);
  open();
  setMode(kTriggered, 0);
  const MappedBuffer a = buffer();
  ASSERT_EQ(0, START_CAMERA(board_));
  for (const int bytes : {2, 4}) {
    ASSERT_EQ(0, add(a, bytes));
    ASSERT_EQ(0, TRIGGER_CAMERA(board_));
    ASSERT_TRUE(signalled(a.event));
    EXPECT_EQ(bytes == 4 ? 0xFFFu : 0xFF0u, a.pixels[bytes / 2 - 1]) << bytes << " bytes";
    EXPECT_EQ(kSentinel, a.pixels[bytes / 2]) << bytes << " bytes";
  }
}

TEST_F(AcquisitionTest, ScriptedFramesCarryStampsToo) {
  qvsim_set_int("stamp", 1);
  open();
  const MappedBuffer b = buffer();
  const QvSimStep steps[] = {{1, 2}, {0, 1}, {1, 2}};
  qvsim_script(steps, 3, 0);
  ASSERT_EQ(0, add(b));
  EXPECT_EQ(kQvSimFirstFrameNumber, stampOf(b));
  status(b);
  status(b);  // arms the third step, whose frame is the board's second
  EXPECT_EQ(kQvSimFirstFrameNumber + 1, stampOf(b));
}

// ---- Scripts ----------------------------------------------------------------------

struct ScriptCase {
  const char *name;
  std::vector<QvSimStep> steps;
  int repeatLast;
  int queries;
};

class ScriptTest : public SimDriverTest, public ::testing::WithParamInterface<ScriptCase> {};

// Before each status query the event is set exactly when that query's step signals,
// and then a new frame is in the buffer; the query reports the step's word. After the
// script the buffer's own status shows again (queued: the camera is stopped).
TEST_P(ScriptTest, StepsSignalWriteAndReport) {
  const ScriptCase &c = GetParam();
  open();
  const MappedBuffer b = buffer();
  qvsim_script(c.steps.data(), static_cast<int>(c.steps.size()), c.repeatLast);
  ASSERT_EQ(0, add(b));
  const int count = static_cast<int>(c.steps.size());
  std::vector<std::uint16_t> expected(static_cast<std::size_t>(kWidth * kHeight), kSentinel);
  unsigned frames = 0;
  for (int i = 0; i < c.queries; ++i) {
    const bool active = i < count || c.repeatLast != 0;
    const QvSimStep &step = c.steps[static_cast<std::size_t>(std::min(i, count - 1))];
    const bool signal = active && step.signal != 0;
    EXPECT_EQ(signal, waitFor(b.event, 0) == WaitResult::Signalled) << "query " << i;
    if (signal) expected = patternFrame(kWidth, kHeight, frameNumber(frames++));
    EXPECT_EQ(expected, pixels(b, kWidth * kHeight)) << "query " << i;
    EXPECT_EQ(active ? step.statusWord : 1u, status(b)) << "query " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptTest,
    ::testing::Values(ScriptCase{"OneFrame", {{1, 2}}, 0, 3},
                      ScriptCase{"TimeoutThenFrame", {{0, 1}, {1, 2}}, 0, 3},
                      ScriptCase{"OverrunTwiceThenFrame", {{0, 0x1001}, {0, 0x1001}, {1, 2}}, 0, 4},
                      ScriptCase{"SignalButNotComplete", {{1, 1}, {0, 2}}, 0, 3},
                      ScriptCase{"NeverSignals", {{0, 1}}, 1, 5},
                      ScriptCase{"FrameEveryTime", {{0, 0}, {1, 2}}, 1, 5}),
    [](const ::testing::TestParamInfo<ScriptCase> &c) { return std::string(c.param.name); });

TEST_F(AcquisitionTest, RequeueingDuringAScriptArmsNothingAgain) {
  open();
  const MappedBuffer b = buffer();
  const QvSimStep steps[] = {{0, 0x1000}, {1, 2}};
  qvsim_script(steps, 2, 0);
  ASSERT_EQ(0, add(b));
  EXPECT_EQ(0x1000u, status(b));  // arms step 1: one frame written
  ASSERT_EQ(0, REMOVE_BUFFER_FROM_LIST(board_, b.number));
  ASSERT_EQ(0, add(b));
  EXPECT_EQ(frameNumber(1), qvsim_next_frame_number());
}

TEST_F(AcquisitionTest, TheTimelineWaitsWhileAScriptRuns) {
  const struct { int modeWord, exposureMs; } modes[] = {{kVideo, 0}, {kVideo, 3}, {kTriggered, 0}};
  for (const auto &m : modes) {
    SCOPED_TRACE(testing::Message() << "mode word " << m.modeWord << ", " << m.exposureMs << " ms");
    SetUp();
    open();
    setMode(m.modeWord, m.exposureMs);
    const MappedBuffer b = buffer();
    const QvSimStep steps[] = {{0, 1}};
    qvsim_script(steps, 1, 0);
    ASSERT_EQ(0, START_CAMERA(board_));
    ASSERT_EQ(0, add(b));
    ASSERT_EQ(0, TRIGGER_CAMERA(board_));  // that frame is lost to the script
    EXPECT_EQ(WaitResult::TimedOut, waitFor(b.event, 200));
    EXPECT_EQ(kSentinel, b.pixels[0]);
    // Consuming the only step ends the script; the timeline then delivers a frame.
    EXPECT_EQ(1u, status(b));
    ASSERT_EQ(0, TRIGGER_CAMERA(board_));
    ASSERT_TRUE(signalled(b.event));
    EXPECT_EQ(patternFrame(kWidth, kHeight, frameNumber(0)), pixels(b, kWidth * kHeight));
    ASSERT_EQ(0, CLOSEBOARD(&board_));
  }
}

TEST_F(AcquisitionTest, ClearingTheScriptHandsBackToTheTimeline) {
  open();
  const MappedBuffer b = buffer();
  const QvSimStep steps[] = {{0, 1}};
  qvsim_script(steps, 1, 1);
  ASSERT_EQ(0, START_CAMERA(board_));
  ASSERT_EQ(0, add(b));
  EXPECT_EQ(WaitResult::TimedOut, waitFor(b.event, 200));
  qvsim_script(nullptr, 0, 0);
  ASSERT_TRUE(signalled(b.event));
  EXPECT_EQ(2u, status(b));
}

}  // namespace
}  // namespace simtest
