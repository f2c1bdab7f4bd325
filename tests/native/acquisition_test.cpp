// The acquisition loop and the three frame methods, against scripted status words and
// wait outcomes.
#include <gtest/gtest.h>

#include <numeric>

#include "camera/camera.h"
#include "camera/state.h"
#include "camera/status.h"
#include "fakes/fake_vendor.h"

namespace {

using Names = std::vector<std::string>;
using qv::platform::WaitResult;
// Short names for scripting the outcome of each fake wait.
constexpr WaitResult kSignal = WaitResult::Signalled;
constexpr WaitResult kTimeout = WaitResult::TimedOut;
constexpr WaitResult kFail = WaitResult::Failed;

// Each test starts with the fake vendor installed, the camera brought up and the call record
// cleared, so only the test's own calls are checked.
class AcquisitionTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::install();
    std::array<int, 4> result{};
    ASSERT_EQ(qv::bringUpCamera(result), 0);
    fake::vendor.calls.clear();
  }
  // The calls of one acquisition from its first queueing on, waits included.
  Names loop() const {
    Names names = fake::vendor.names();
    // Also drops the GETSIZES call that precedes the queueing; with no queueing, everything is
    // dropped.
    names.erase(names.begin(), std::find(names.begin(), names.end(), "ADD_BUFFER_TO_LIST"));
    return names;
  }
};

TEST_F(AcquisitionTest, FrameInFirstWaitTakesOneStatusQueryAndTwoTriggers) {
  for (int videoMode : {0, 1}) {
    // Cleared for each mode, so the second pass checks only its own calls.
    fake::vendor.calls.clear();
    qv::camera().videoMode = videoMode;
    EXPECT_EQ(qv::acquireFrame(), 0);
    EXPECT_EQ(fake::vendor.names(), (Names{"GETSIZES", "ADD_BUFFER_TO_LIST", "TRIGGER_CAMERA",
                                           "TRIGGER_CAMERA", "wait", "GETBUFFER_STATUS"}));
    // A triggered frame waits 5000 ms per wait and a video frame 2000 ms.
    EXPECT_EQ(fake::vendor.last("wait")->args[0], videoMode ? 2000 : 5000);
  }
  const fake::Call *add = fake::vendor.last("ADD_BUFFER_TO_LIST");
  // The buffer number is taken as recorded; the byte count is 64 × 48 pixels × 2 bytes = 6144.
  EXPECT_EQ(add->args, (std::vector<long long>{add->args[0], 3, 64 * 48 * 2, 0, 0}));
  const fake::Call *status = fake::vendor.last("GETBUFFER_STATUS");
  EXPECT_EQ(status->args[2], 0);
  EXPECT_EQ(status->args[3], 4);
  EXPECT_EQ(qv::imageWidth, 64);
  EXPECT_EQ(qv::imageHeight, 48);
  EXPECT_EQ(qv::imageBytes, 64 * 48 * 2);
}

// One scripted acquisition: the wait outcomes and status words are handed out in turn, and calls
// lists what follows the queueing and the two triggers.
struct LoopCase {
  const char *what;
  std::vector<WaitResult> waits;
  std::vector<int> words;
  int result;
  Names calls;  // from the first queueing on
  int lastStatus;
};

class AcquisitionLoopTest : public AcquisitionTest, public testing::WithParamInterface<LoopCase> {};

TEST_P(AcquisitionLoopTest, FollowsTheStatusWord) {
  const LoopCase &c = GetParam();
  fake::vendor.waits.assign(c.waits.begin(), c.waits.end());
  fake::vendor.statusWords.assign(c.words.begin(), c.words.end());
  // 99 is a value no case expects, so a case whose loop does not set lastStatus fails.
  qv::lastStatus = 99;
  EXPECT_EQ(qv::acquireFrame(), c.result) << c.what;
  Names expected{"ADD_BUFFER_TO_LIST", "TRIGGER_CAMERA", "TRIGGER_CAMERA"};
  expected.insert(expected.end(), c.calls.begin(), c.calls.end());
  EXPECT_EQ(loop(), expected) << c.what;
  EXPECT_EQ(qv::lastStatus, c.lastStatus) << c.what;
}

const Names kWaitQuery{"wait", "GETBUFFER_STATUS"};
Names repeat(const Names &names, int times) {
  Names out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), names.begin(), names.end());
  return out;
}
// Timed-out waits an acquisition makes before the bound on their total time ends it.
constexpr int kVideoWaitsBound = qv::kMaxTimedOutWaitMs / qv::kVideoWaitMs;          // 900
constexpr int kTriggeredWaitsBound = qv::kMaxTimedOutWaitMs / qv::kTriggeredWaitMs;  // 360
// Exact division means the bound is reached after a whole number of waits: 900 × 2000 ms and 360 ×
// 5000 ms both make 1,800,000 ms.
static_assert(qv::kMaxTimedOutWaitMs % qv::kVideoWaitMs == 0 &&
              qv::kMaxTimedOutWaitMs % qv::kTriggeredWaitMs == 0);
Names join(std::initializer_list<Names> parts) {
  Names out;
  for (const Names &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Per the cases, a word is complete when bits 0-1 equal 2; 1 and 3 are incomplete, and 0x2002
// after a time-out re-queues the buffer while 0x1002 on a signalled frame does not.
INSTANTIATE_TEST_SUITE_P(
    Table, AcquisitionLoopTest,
    testing::Values(
        LoopCase{"signalled but incomplete: removed, -54, lastStatus from the query",
                 {kSignal},
                 {1},
                 -54,
                 join({kWaitQuery, {"REMOVE_BUFFER_FROM_LIST"}}),
                 0},
        LoopCase{"time-out with 0x2002: re-queued, then done",
                 {kTimeout},
                 {0x2002},
                 0,
                 join({kWaitQuery, {"REMOVE_BUFFER_FROM_LIST", "ADD_BUFFER_TO_LIST"}}),
                 0},
        LoopCase{"time-out with 0: waits again without re-queueing",
                 {kTimeout, kSignal},
                 {0, 2},
                 0,
                 repeat(kWaitQuery, 2),
                 0},
        LoopCase{
            "time-out with complete word ends the loop", {kTimeout}, {0x0002}, 0, kWaitQuery, 0},
        LoopCase{
            "re-queue flag on a signalled frame is ignored", {kSignal}, {0x1002}, 0, kWaitQuery, 0},
        LoopCase{"bits 0-1 equal 3 are not complete",
                 {kSignal},
                 {3},
                 -54,
                 join({kWaitQuery, {"REMOVE_BUFFER_FROM_LIST"}}),
                 0},
        LoopCase{"failed wait ends at once through the incomplete path",
                 {kFail},
                 {0x1000},
                 -54,
                 join({kWaitQuery, {"REMOVE_BUFFER_FROM_LIST"}}),
                 0},
        LoopCase{"failed wait with a complete frame succeeds", {kFail}, {2}, 0, kWaitQuery, 0},
        LoopCase{"time-outs are bounded by their total time",
                 std::vector<WaitResult>(kTriggeredWaitsBound + 10, kTimeout),
                 {0},
                 -54,
                 join({repeat(kWaitQuery, kTriggeredWaitsBound), {"REMOVE_BUFFER_FROM_LIST"}}),
                 0}));

// Long exposures: the loop waits through timed-out waits as long as their time-outs add
// up to less than the bound, whatever their number; the fake waits return at once, so
// the bound is reached in faked time.
struct LongWaitCase {
  const char *what;
  int videoMode;
  int timeOuts;       // timed-out waits before the last one
  WaitResult last;    // outcome of the wait after them
  int completeAfter;  // status queries before the word says complete; -1: never
  int result;
  int waits;  // waits made
};

class LongWaitTest : public AcquisitionTest, public testing::WithParamInterface<LongWaitCase> {};

TEST_P(LongWaitTest, WaitsThroughTimeOutsUpToTheirTotalTime) {
  const LongWaitCase &c = GetParam();
  qv::camera().videoMode = c.videoMode;
  // The script is timeOuts time-outs followed by the one last outcome.
  fake::vendor.waits.assign(static_cast<std::size_t>(c.timeOuts), kTimeout);
  fake::vendor.waits.push_back(c.last);
  // completeAfter incomplete words (1) followed by a complete one (2); -1 leaves the script empty
  // and sets lastWord to 1 instead.
  if (c.completeAfter >= 0) {
    fake::vendor.statusWords.assign(static_cast<std::size_t>(c.completeAfter), 1);
    fake::vendor.statusWords.push_back(2);
  } else {
    fake::vendor.lastWord = 1;
  }
  EXPECT_EQ(qv::acquireFrame(), c.result) << c.what;
  const std::vector<int> &timeouts = fake::vendor.waitTimeouts;
  EXPECT_EQ(static_cast<int>(timeouts.size()), c.waits) << c.what;
  const int waitMs = c.videoMode != 0 ? qv::kVideoWaitMs : qv::kTriggeredWaitMs;
  // Every wait must have used the time-out of the case's mode.
  EXPECT_EQ(std::count(timeouts.begin(), timeouts.end(), waitMs), c.waits) << c.what;
  // The buffer is removed from the list only when the acquisition fails.
  EXPECT_EQ(fake::vendor.count("REMOVE_BUFFER_FROM_LIST"), c.result == 0 ? 0 : 1) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LongWaitTest,
    testing::Values(
        LongWaitCase{"video frame after 40 time-outs", 1, 40, kSignal, 40, 0, 41},
        LongWaitCase{"triggered frame after 40 time-outs", 0, 40, kSignal, 40, 0, 41},
        LongWaitCase{"video frame complete at the last time-out within the bound", 1,
                     kVideoWaitsBound - 1, kTimeout, kVideoWaitsBound - 1, 0, kVideoWaitsBound},
        LongWaitCase{"triggered frame complete at the last time-out within the bound", 0,
                     kTriggeredWaitsBound - 1, kTimeout, kTriggeredWaitsBound - 1, 0,
                     kTriggeredWaitsBound},
        LongWaitCase{"video frame that never completes", 1, kVideoWaitsBound + 5, kTimeout, -1, -54,
                     kVideoWaitsBound},
        LongWaitCase{"triggered frame that never completes", 0, kTriggeredWaitsBound + 5, kTimeout,
                     -1, -54, kTriggeredWaitsBound},
        LongWaitCase{"failed wait after 100 time-outs ends at once", 1, 100, kFail, -1, -54, 101}));

// The bound serves exposures of 10 minutes: video mode may need two exposures for the
// next complete frame.
constexpr int kTenMinutesMs = 10 * 60 * 1000;
// 2 × 600,000 + 2000 = 1,202,000 ms must fit the bound for video mode, and 605,000 ms for
// triggered mode.
static_assert(qv::kMaxTimedOutWaitMs >= 2 * kTenMinutesMs + qv::kVideoWaitMs);
static_assert(qv::kMaxTimedOutWaitMs >= kTenMinutesMs + qv::kTriggeredWaitMs);

TEST_F(AcquisitionTest, FailingDriverCallsEndTheLoopWithTheirStatus) {
  struct Case {
    const char *failing;
    int skip;  // successful calls of it before the failing one
    std::vector<WaitResult> waits;
    int words;
    int triggers;
  };
  // Failing the first queueing comes before any trigger, so it counts 0 triggers; the later calls
  // fail after both triggers. The last case fails the re-queueing that follows a time-out with
  // word 0x1000.
  const Case cases[] = {
      {"ADD_BUFFER_TO_LIST", 0, {}, 2, 0},
      {"GETBUFFER_STATUS", 0, {}, 2, 2},
      {"REMOVE_BUFFER_FROM_LIST", 0, {kTimeout}, 0x1000, 2},
      {"ADD_BUFFER_TO_LIST", 1, {kTimeout}, 0x1000, 2},
  };
  for (const Case &c : cases) {
    // Calling SetUp again reinstalls the fake and brings the camera up afresh for each case.
    SetUp();
    fake::vendor.waits.assign(c.waits.begin(), c.waits.end());
    fake::vendor.lastWord = c.words;
    // skip zero results let the earlier calls succeed before the failing one returns 7.
    std::deque<int> results(static_cast<std::size_t>(c.skip), 0);
    results.push_back(7);
    fake::vendor.nextResults[c.failing] = results;
    EXPECT_EQ(qv::acquireFrame(), 7) << c.failing;
    EXPECT_EQ(qv::lastStatus, 7) << c.failing;
    EXPECT_EQ(fake::vendor.count("TRIGGER_CAMERA"), c.triggers) << c.failing;
  }
}

TEST_F(AcquisitionTest, ImageLargerThanTheBufferIsNeverQueued) {
  fake::vendor.imageWidth = 65;  // 65 x 48 words do not fit 64 x 48
  // 65 × 48 = 3120 words exceed the 3072-word buffer, so the frame is refused before it is queued.
  EXPECT_EQ(qv::acquireFrame(), qv::kStatusFrameIncomplete);
  EXPECT_EQ(fake::vendor.names(), Names{"GETSIZES"});
  std::vector<std::int16_t> pixels(65 * 48, -1);
  EXPECT_EQ(qv::acquireRaw(pixels.data(), pixels.size()), qv::kStatusFrameIncomplete);
  // acquireRaw refuses the same oversized frame and leaves all 3120 elements of the array at -1.
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), -1), 65 * 48);
}

TEST_F(AcquisitionTest, FailingGetSizesKeepsTheLastImageSize) {
  ASSERT_EQ(qv::acquireFrame(), 0);
  fake::vendor.failWith["GETSIZES"] = 4;
  // The acquisition still succeeds after GETSIZES fails, using the width and height from the frame
  // before.
  EXPECT_EQ(qv::acquireFrame(), 0);
  EXPECT_EQ(qv::imageWidth, 64);
  EXPECT_EQ(qv::imageHeight, 48);
}

TEST_F(AcquisitionTest, RawFrameIsCopiedAsOneBlock) {
  // Fills the buffer with 0, 1, …, 3071 so each copied pixel can be checked against its index.
  std::iota(fake::vendor.buffer.begin(), fake::vendor.buffer.end(), std::uint16_t{0});
  std::vector<std::int16_t> pixels(64 * 48 + 1, -1);
  EXPECT_EQ(qv::acquireRaw(pixels.data(), pixels.size()), 0);
  for (std::size_t i = 0; i < 64 * 48; ++i) ASSERT_EQ(pixels[i], static_cast<std::int16_t>(i));
  // The extra element stays -1, so exactly 64 × 48 pixels were copied.
  EXPECT_EQ(pixels.back(), -1);
}

TEST_F(AcquisitionTest, ShortOrNullArraysGetNothing) {
  std::vector<std::int16_t> raw(64 * 48 - 1, -1);
  std::vector<std::int8_t> grey(64 * 48 - 1, -1);
  std::vector<std::int32_t> rgb(64 * 48 - 1, -1);
  EXPECT_EQ(qv::acquireRaw(raw.data(), raw.size()), -54);
  EXPECT_EQ(qv::acquire8(grey.data(), grey.size()), -54);
  EXPECT_EQ(qv::acquireRgb(rgb.data(), rgb.size()), -54);
  EXPECT_EQ(qv::acquireRaw(nullptr, 0), -54);
  EXPECT_EQ(qv::acquire8(nullptr, 0), -54);
  EXPECT_EQ(qv::acquireRgb(nullptr, 0), -54);
  EXPECT_EQ(std::count(raw.begin(), raw.end(), -1), 64 * 48 - 1);
  EXPECT_EQ(std::count(grey.begin(), grey.end(), -1), 64 * 48 - 1);
  EXPECT_EQ(std::count(rgb.begin(), rgb.end(), -1), 64 * 48 - 1);
  EXPECT_EQ(fake::vendor.count("CONV_BUF_12TO8_EX") + fake::vendor.count("CONV_BUF_12TOPSEUDO_EX"),
            0);
  // Each of the six calls still queued a frame before the array was refused.
  EXPECT_EQ(fake::vendor.count("ADD_BUFFER_TO_LIST"), 6);  // the frame was still taken
}

// A failing conversion returns 0 but leaves its status in lastStatus. The arguments are mode,
// width, height, the frame buffer, the destination and the table, with mode 18 for the monochrome
// pseudo-colour table and 2 for colour.
TEST_F(AcquisitionTest, ConversionsUseTheTablesAndAlwaysReturnZero) {
  std::vector<std::int8_t> grey(64 * 48);
  std::vector<std::int32_t> rgb(64 * 48);
  qv::bwLut = fake::bwHandle();
  qv::pseudoLut = fake::pseudoHandle();
  qv::colorLut = fake::colorHandle();
  struct Case {
    int isColor;
    const char *conversion;
    int mode;
    void *table;
  };
  for (const Case &c : {Case{0, "CONV_BUF_12TOPSEUDO_EX", 18, fake::pseudoHandle()},
                        Case{1, "CONV_BUF_12TOCOL_EX", 2, fake::colorHandle()}}) {
    qv::camera().isColor = c.isColor;
    fake::vendor.failWith[c.conversion] = 6;
    EXPECT_EQ(qv::acquireRgb(rgb.data(), rgb.size()), 0);
    EXPECT_EQ(qv::lastStatus, 6);
    const fake::Call *call = fake::vendor.last(c.conversion);
    ASSERT_NE(call, nullptr) << c.conversion;
    EXPECT_EQ(call->args[0], c.mode);
    EXPECT_EQ(call->args[1], 64);
    EXPECT_EQ(call->args[2], 48);
    EXPECT_EQ(call->args[3], reinterpret_cast<std::intptr_t>(qv::frameBuffer));
    EXPECT_EQ(call->args[4], reinterpret_cast<std::intptr_t>(rgb.data()));
    EXPECT_EQ(call->args[5], reinterpret_cast<std::intptr_t>(c.table));
  }
  EXPECT_EQ(qv::acquire8(grey.data(), grey.size()), 0);
  EXPECT_EQ(qv::lastStatus, 0);
  EXPECT_EQ(fake::vendor.last("CONV_BUF_12TO8_EX")->args[0], 0);
  EXPECT_EQ(fake::vendor.last("CONV_BUF_12TO8_EX")->args[5],
            reinterpret_cast<std::intptr_t>(fake::bwHandle()));
  // The converted output reached the array.
  EXPECT_EQ(grey[0], 0x55);
}

TEST_F(AcquisitionTest, FailedQueueingConvertsNothingAndLeavesItsStatus) {
  fake::vendor.failWith["ADD_BUFFER_TO_LIST"] = 7;
  std::vector<std::int8_t> grey(64 * 48);
  // A failed queueing returns -54, while lastStatus keeps the driver's 7, and nothing is triggered
  // or converted.
  EXPECT_EQ(qv::acquire8(grey.data(), grey.size()), -54);
  EXPECT_EQ(qv::lastStatus, 7);
  EXPECT_EQ(fake::vendor.count("CONV_BUF_12TO8_EX"), 0);
  EXPECT_EQ(fake::vendor.count("TRIGGER_CAMERA"), 0);
}

TEST_F(AcquisitionTest, WithoutConversionLibraryReturnsZeroAndSaysNotLoaded) {
  fake::installDriverOnly();
  std::array<int, 4> result{};
  ASSERT_EQ(qv::bringUpCamera(result), 0);
  std::vector<std::int8_t> grey(64 * 48, 1);
  std::vector<std::int32_t> rgb(64 * 48, 1);
  // Without the conversion library, the acquisition returns 0, sets lastStatus to kStatusNotLoaded
  // and leaves the arrays unchanged.
  EXPECT_EQ(qv::acquire8(grey.data(), grey.size()), 0);
  EXPECT_EQ(qv::lastStatus, qv::kStatusNotLoaded);
  EXPECT_EQ(qv::acquireRgb(rgb.data(), rgb.size()), 0);
  EXPECT_EQ(grey[0], 1);
}

TEST(AcquisitionNotLoadedTest, CallsNothingAndReturnsMinus54) {
  fake::install();
  // The reset leaves no camera brought up, so every acquisition returns -54 without calling the
  // vendor.
  qv::resetState();
  std::vector<std::int16_t> raw(4);
  EXPECT_EQ(qv::acquireRaw(raw.data(), raw.size()), -54);
  EXPECT_EQ(qv::acquire8(nullptr, 0), -54);
  EXPECT_EQ(qv::acquireRgb(nullptr, 0), -54);
  EXPECT_TRUE(fake::vendor.calls.empty());
}

}  // namespace
