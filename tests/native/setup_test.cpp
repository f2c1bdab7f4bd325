// Set-up, triggering and stopping against the fake vendor libraries.
#include <gtest/gtest.h>

#include <climits>

#include "camera/camera.h"
#include "camera/state.h"
#include "camera/status.h"
#include "fakes/fake_vendor.h"

namespace {

using Names = std::vector<std::string>;

// Builds the 14-element settings array. The column labels name each element: the camera mode at 0,
// the video mode at 5, the colour factors at 7 to 9, the display bounds at 10 and 11, and the two
// parameters at 12 and 13.
std::vector<std::int32_t> settings(int mode, int videoMode) {
  //                         mode  hb vb s3  s4 video     6   r   g    b   min max  lut col
  return std::vector<std::int32_t>{mode, 2,   4,   30, 5,    videoMode, 77,
                                   80,   100, 120, 10, 4000, 150,       80};
}

// Brings the camera up on a fresh fake and clears the journal, so each test sees only the calls
// made by set-up.
class SetUpTest : public testing::Test {
 protected:
  void SetUp() override {
    fake::install();
    std::array<int, 4> result{};
    ASSERT_EQ(qv::bringUpCamera(result), 0);
    fake::vendor.calls.clear();
  }
  int setUp(const std::vector<std::int32_t> &s) { return qv::setUpCamera(s.data(), s.size()); }
};

// START_CAMERA fails with 9. The tables are still ranged first, the 1200 ms pause follows, and the
// 9 is what set-up returns.
TEST_F(SetUpTest, VideoModeAppliesModeRangesTablesStartsAndPauses) {
  fake::vendor.failWith["START_CAMERA"] = 9;
  EXPECT_EQ(setUp(settings(0, 1)), 9);  // START_CAMERA's result, not acted on
  EXPECT_EQ(fake::vendor.names(),
            (Names{"STOP_CAMERA", "SETMODE", "CREATE_COLORLUT_EX", "CONVERT_SET_COL_EX",
                   "CREATE_BWLUT_EX", "CREATE_PSEUDOLUT_EX", "CONVERT_SET_EX", "CONVERT_SET_EX",
                   "START_CAMERA", "sleep"}));
  const fake::Call *mode = fake::vendor.last("SETMODE");
  // The word 0x30 is mode 0 in video mode. The other arguments take settings elements 3, 1, 2 and
  // 4 in that order (30, 2, 4, 5), followed by the fixed values 0, 12 and 0.
  EXPECT_EQ(mode->args, (std::vector<long long>{mode->args[0], 0x30, 0, 30, 2, 4, 5, 0, 12, 0}));
  EXPECT_EQ(fake::vendor.sleeps, (std::vector<int>{1200}));
  EXPECT_EQ(qv::camera().videoMode, 1);
  EXPECT_EQ(qv::red, 80);
  EXPECT_EQ(qv::green, 100);
  EXPECT_EQ(qv::blue, 120);
  EXPECT_EQ(qv::displayMin, 10);
  EXPECT_EQ(qv::displayMax, 4000);
  // Settings 150 and 80 are stored as 1.5 and 80.0, and both are passed as reals to the colour
  // ranging.
  EXPECT_DOUBLE_EQ(qv::lutParam, 1.5);
  EXPECT_DOUBLE_EQ(qv::colorParam, 80.0);
  const fake::Call *color = fake::vendor.last("CONVERT_SET_COL_EX");
  // The three bounds are the colorBounds result for factors 80, 100, 120 and maximum 4000,
  // matching the row in the pure arithmetic table.
  EXPECT_EQ(color->args, (std::vector<long long>{color->args[0], 50, 50, 50, 4094, 3276, 2730, 0}));
  EXPECT_EQ(color->reals, (std::vector<double>{1.5, 80.0}));
}

TEST_F(SetUpTest, ModeWordsReachTheDriver) {
  for (auto [mode, video, word] : {std::tuple{0, 0, 0x31}, {0, 1, 0x30}, {5, 0, 0x51}}) {
    // Re-running the fixture's SetUp brings the camera up again and clears the journal for each
    // mode.
    SetUp();
    setUp(settings(mode, video));
    EXPECT_EQ(fake::vendor.last("SETMODE")->args[1], word) << mode << "," << video;
  }
}

// In triggered mode (mode 3, video 0) the two discarded frames' statuses replace START_CAMERA's 9,
// so set-up returns 0. Each discarded frame takes two triggers, one re-queue and one 5000 ms wait.
TEST_F(SetUpTest, TriggeredModeDiscardsTwoFramesWhoseStatusMasksStart) {
  fake::vendor.failWith["START_CAMERA"] = 9;
  fake::vendor.lastWord = 1;  // both discarded frames come out incomplete
  EXPECT_EQ(setUp(settings(3, 0)), 0);
  EXPECT_EQ(fake::vendor.count("TRIGGER_CAMERA"), 4);
  EXPECT_EQ(fake::vendor.count("ADD_BUFFER_TO_LIST"), 2);
  EXPECT_EQ(fake::vendor.names().back(), "sleep");
  EXPECT_EQ(fake::vendor.waitTimeouts, (std::vector<int>{5000, 5000}));
}

TEST_F(SetUpTest, TriggeredModeReturnsTheLastRecordedStatus) {
  // The second ADD_BUFFER_TO_LIST returns 6, and that last status becomes set-up's result.
  fake::vendor.nextResults["ADD_BUFFER_TO_LIST"] = {0, 6};  // second discarded frame fails
  EXPECT_EQ(setUp(settings(3, 0)), 6);
}

// When STOP_CAMERA or SETMODE fails with 7, set-up returns and stores 7 and keeps the earlier
// video mode and the table parameters at the values the fixture started with.
TEST_F(SetUpTest, FailingStopOrSetModeKeepsTheEarlierModeAndTables) {
  for (const char *failing : {"STOP_CAMERA", "SETMODE"}) {
    SetUp();
    qv::camera().videoMode = 1;
    fake::vendor.failWith[failing] = 7;
    EXPECT_EQ(setUp(settings(3, 0)), 7) << failing;
    EXPECT_EQ(qv::lastStatus, 7);
    EXPECT_EQ(qv::camera().videoMode, 1);
    EXPECT_DOUBLE_EQ(qv::lutParam, 1.0);
    EXPECT_DOUBLE_EQ(qv::colorParam, 100.0);
    // The factors and bounds are kept before the driver is asked.
    EXPECT_EQ(qv::red, 80);
    EXPECT_EQ(qv::displayMax, 4000);
    // A failing STOP_CAMERA ends set-up before SETMODE is reached.
    EXPECT_EQ(fake::vendor.count("SETMODE"), std::string(failing) == "SETMODE" ? 1 : 0);
    EXPECT_EQ(fake::vendor.count("CREATE_BWLUT_EX") + fake::vendor.count("START_CAMERA") +
                  static_cast<int>(fake::vendor.sleeps.size()),
              0);
  }
}

struct RefusedCase {
  const char *what;
  bool null;
  std::size_t count;
  int mode;  // element 0
};

class RefusedSettingsTest : public SetUpTest, public testing::WithParamInterface<RefusedCase> {};

// A refused settings array leaves lastStatus at 5, the factors, bounds and parameters at their
// defaults, and the journal empty.
TEST_P(RefusedSettingsTest, ChangeAndCallNothing) {
  const RefusedCase &c = GetParam();
  std::vector<std::int32_t> s = settings(c.mode, 1);
  s.resize(c.count);
  qv::lastStatus = 5;
  EXPECT_EQ(qv::setUpCamera(c.null ? nullptr : s.data(), s.size()), qv::kStatusBadSettings)
      << c.what;
  EXPECT_TRUE(fake::vendor.calls.empty()) << c.what;
  EXPECT_EQ(qv::lastStatus, 5);
  EXPECT_EQ(qv::red, 0);
  EXPECT_EQ(qv::displayMax, 4095);
  EXPECT_DOUBLE_EQ(qv::lutParam, 1.0);
}

// The short case has 13 elements. The null case with a length passes 14 together with a null
// pointer. The five modes are those modeFitsWord rejects.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedSettingsTest,
    testing::Values(RefusedCase{"short", false, 13, 3}, RefusedCase{"empty", false, 0, 3},
                    RefusedCase{"null", true, 0, 3}, RefusedCase{"null with a length", true, 14, 3},
                    RefusedCase{"mode beyond the word, read as 1", false, 14, 0x10000001},
                    RefusedCase{"mode beyond the word, read as 0", false, 14, 0x10000000},
                    RefusedCase{"mode at INT_MAX", false, 14, INT_MAX},
                    RefusedCase{"negative mode", false, 14, -1},
                    RefusedCase{"mode at INT_MIN", false, 14, INT_MIN}));

// 0x0FFFFFFF is the largest mode the word holds; in video mode its word is 0xFFFFFFF0.
TEST_F(SetUpTest, LargestModeThatFitsReachesTheDriver) {
  EXPECT_EQ(setUp(settings(0x0FFFFFFF, 1)), 0);
  EXPECT_EQ(fake::vendor.last("SETMODE")->args[1], static_cast<int>(0xFFFFFFF0u));
}

// Fills all 14 elements with each extreme, with and without a valid mode 3. SETMODE is reached
// exactly when the mode fits, and otherwise the bad-settings status comes back.
TEST_F(SetUpTest, ExtremeSettingsAreSafe) {
  // Every element at the value, and every element but a valid mode at the value.
  for (int v : {INT_MIN, INT_MAX, 0, -1}) {
    for (bool validMode : {false, true}) {
      SetUp();
      std::vector<std::int32_t> s(14, v);
      if (validMode) s[0] = 3;
      const int status = setUp(s);
      const bool taken = qv::modeFitsWord(s[0]);
      EXPECT_EQ(fake::vendor.count("SETMODE"), taken ? 1 : 0) << v << (validMode ? " mode 3" : "");
      EXPECT_TRUE(taken || status == qv::kStatusBadSettings) << v;
    }
  }
}

// In video mode the call returns lastStatus (42 here) and makes no driver call. In triggered mode
// it triggers once and stores and returns that call's result.
TEST_F(SetUpTest, RunCocAsVideoTriggersOnlyInTriggeredMode) {
  qv::camera().videoMode = 1;
  qv::lastStatus = 42;
  EXPECT_EQ(qv::runCocAsVideo(), 42);
  EXPECT_TRUE(fake::vendor.calls.empty());

  qv::camera().videoMode = 0;
  fake::vendor.failWith["TRIGGER_CAMERA"] = 3;
  EXPECT_EQ(qv::runCocAsVideo(), 3);
  EXPECT_EQ(qv::lastStatus, 3);
  EXPECT_EQ(fake::vendor.names(), Names{"TRIGGER_CAMERA"});
}

// stopCoc returns STOP_CAMERA's 7 without storing it in lastStatus.
TEST_F(SetUpTest, StopCocReturnsStopAndLeavesLastStatus) {
  qv::lastStatus = 42;
  fake::vendor.failWith["STOP_CAMERA"] = 7;
  EXPECT_EQ(qv::stopCoc(), 7);
  EXPECT_EQ(qv::lastStatus, 42);
}

// With nothing loaded, all three calls return kStatusNotLoaded and red stays 0: unlike a failing
// STOP_CAMERA, the settings are not stored.
TEST(SetUpNotLoadedTest, CallsNothingAndReturnsMinus56) {
  fake::install();
  qv::resetState();
  const std::vector<std::int32_t> s = settings(3, 1);
  EXPECT_EQ(qv::setUpCamera(s.data(), s.size()), qv::kStatusNotLoaded);
  EXPECT_EQ(qv::runCocAsVideo(), qv::kStatusNotLoaded);
  EXPECT_EQ(qv::stopCoc(), qv::kStatusNotLoaded);
  EXPECT_TRUE(fake::vendor.calls.empty());
  EXPECT_EQ(qv::red, 0);
}

// With no conversion library, set-up skips every table call and still stops, sets the mode, starts
// and pauses.
TEST(SetUpWithoutConversionTest, SkipsTheTables) {
  fake::installDriverOnly();
  const std::vector<std::int32_t> s = settings(3, 1);
  EXPECT_EQ(qv::setUpCamera(s.data(), s.size()), 0);
  EXPECT_EQ(fake::vendor.names(), (Names{"STOP_CAMERA", "SETMODE", "START_CAMERA", "sleep"}));
}

}  // namespace
