// Bring-up and release against the fake vendor libraries.
#include <gtest/gtest.h>

#include "camera/camera.h"
#include "camera/state.h"
#include "camera/status.h"
#include "fakes/fake_vendor.h"
#include "tables/tables.h"

namespace {

using Names = std::vector<std::string>;

// Fixture that reinstalls the fake vendor libraries before each test, so each test starts with an
// empty call journal and the fake's default values.
class BringUpTest : public testing::Test {
 protected:
  void SetUp() override { fake::install(); }
  // Hands bringUpCamera a zeroed array and puts its returned status into slot 0, so one comparison
  // checks the status together with the three values the call filled; any slot the call never
  // reaches stays 0.
  std::array<int, 4> bringUp() {
    std::array<int, 4> result{};
    result[0] = qv::bringUpCamera(result);
    return result;
  }
};

// Each board value is tried on a freshly installed fake. The table expects colour for board values
// 3 and 1 and not for 2.
TEST_F(BringUpTest, ReportsSizesAndColourAndKeepsLastStatus) {
  // The sentinel 1234 shows that a successful bring-up leaves lastStatus as it was.
  qv::lastStatus = 1234;
  for (auto [boardValue, isColor] : {std::pair{3, 1}, {2, 0}, {1, 1}}) {
    fake::install();
    qv::lastStatus = 1234;
    fake::vendor.boardValue = boardValue;
    EXPECT_EQ(bringUp(), (std::array<int, 4>{0, 64, 48, isColor})) << boardValue;
    EXPECT_EQ(qv::camera().isColor, isColor);
    EXPECT_EQ(qv::lastStatus, 1234);
  }
  // install() clears the journal, so only the last loop round's six calls are compared here.
  EXPECT_EQ(fake::vendor.names(), (Names{"INITBOARD", "GETSIZES", "GETBOARDVAL", "ALLOCATE_BUFFER",
                                         "MAP_BUFFER", "SETBUFFER_EVENT"}));
  EXPECT_EQ(fake::vendor.last("INITBOARD")->args[0], 0);
  EXPECT_EQ(fake::vendor.last("GETBOARDVAL")->args[1], 14);
  EXPECT_EQ(qv::camera().pictureEvent, fake::vendor.event);
  EXPECT_EQ(qv::frameBuffer, fake::vendor.buffer.data());
}

// The fake driver writes back 8000 instead of the 6144 bytes asked for, to show that mapping uses
// the size the driver left.
TEST_F(BringUpTest, AllocatesFullSizeFromMinusOneAndMapsWhatTheDriverLeft) {
  fake::vendor.allocatedSize = 8000;  // the driver may change the size
  EXPECT_EQ(bringUp()[0], 0);
  const fake::Call *allocate = fake::vendor.last("ALLOCATE_BUFFER");
  // The buffer number starts at -1, and the size asked for is the full 64 x 48 frame at 2 bytes a
  // pixel, 6144.
  EXPECT_EQ(allocate->args[1], -1);
  EXPECT_EQ(allocate->args[2], 64 * 48 * 2);
  const fake::Call *map = fake::vendor.last("MAP_BUFFER");
  EXPECT_EQ(map->args[1], 3);  // the number ALLOCATE_BUFFER wrote
  EXPECT_EQ(map->args[2], 8000);
  EXPECT_EQ(map->args[3], 0);
  EXPECT_EQ(qv::camera().bufferNumber, 3);
  EXPECT_EQ(qv::frameBufferBytes, 8000);
}

// Each step fails in turn with 7. Slot 0 carries that 7 for every step but SETBUFFER_EVENT, whose
// result is not examined. The sizes stay 64 and 48 once GETSIZES has succeeded, and the colour
// slot is never filled.
TEST_F(BringUpTest, FirstFailingCallEndsBringUpAndKeepsWhatWasFilled) {
  struct Case {
    const char *failing;
    std::array<int, 4> result;
    int callsMade;
  };
  const Case cases[] = {
      {"INITBOARD", {7, 0, 0, 0}, 1},     {"GETSIZES", {7, 0, 0, 0}, 2},
      {"GETBOARDVAL", {7, 64, 48, 0}, 3}, {"ALLOCATE_BUFFER", {7, 64, 48, 0}, 4},
      {"MAP_BUFFER", {7, 64, 48, 0}, 5},  {"SETBUFFER_EVENT", {0, 64, 48, 0}, 6},  // not examined
  };
  for (const Case &c : cases) {
    fake::install();
    fake::vendor.failWith[c.failing] = 7;
    EXPECT_EQ(bringUp(), c.result) << c.failing;
    EXPECT_EQ(static_cast<int>(fake::vendor.calls.size()), c.callsMade) << c.failing;
    // A failed bring-up makes no CLOSEBOARD or FREE_BUFFER call.
    EXPECT_EQ(fake::vendor.count("CLOSEBOARD") + fake::vendor.count("FREE_BUFFER"), 0);
  }
}

// The colour and black-and-white tables are created first so that release has them to delete. The
// failing STOP_CAMERA and UNMAP_BUFFER do not end the sequence, and the result is CLOSEBOARD's 5.
TEST(ReleaseTest, RunsEveryStepInOrderAndReturnsCloseBoard) {
  fake::install();
  std::array<int, 4> result{};
  qv::bringUpCamera(result);
  qv::updateColorLut(100, 100, 100, 4095);
  qv::updateBwLuts(0, 4095);
  // Clears the journal so that only release's calls are compared.
  fake::vendor.calls.clear();
  fake::vendor.failWith["STOP_CAMERA"] = 7;
  fake::vendor.failWith["UNMAP_BUFFER"] = 8;
  fake::vendor.failWith["CLOSEBOARD"] = 5;

  EXPECT_EQ(qv::releaseCamera(), 5);
  EXPECT_EQ(fake::vendor.names(),
            (Names{"DELETE_COLORLUT_EX", "DELETE_BWLUT_EX", "DELETE_PSEUDOLUT_EX", "STOP_CAMERA",
                   "UNMAP_BUFFER", "FREE_BUFFER", "CLOSEBOARD"}));
  // The pseudo table is deleted through its handle itself, not through the header-offset address
  // used when it is ranged.
  EXPECT_EQ(fake::vendor.last("DELETE_PSEUDOLUT_EX")->args[0],
            reinterpret_cast<std::intptr_t>(fake::pseudoHandle()));
  EXPECT_EQ(qv::lastStatus, 5);
  EXPECT_EQ(qv::colorLut, nullptr);
  EXPECT_EQ(qv::bwLut, nullptr);
  EXPECT_EQ(qv::pseudoLut, nullptr);
  EXPECT_EQ(qv::frameBuffer, nullptr);
  EXPECT_FALSE(qv::driverLoaded());
  EXPECT_FALSE(qv::conversionLoaded());
}

// With no table update before release, no DELETE_* call is made.
TEST(ReleaseTest, DeletesNoTableThatWasNeverCreated) {
  fake::install();
  EXPECT_EQ(qv::releaseCamera(), 0);
  EXPECT_EQ(fake::vendor.names(),
            (Names{"STOP_CAMERA", "UNMAP_BUFFER", "FREE_BUFFER", "CLOSEBOARD"}));
}

// After resetState nothing counts as loaded. Release then reports kStatusNotLoaded and leaves the
// sentinel 3 in lastStatus.
TEST(ReleaseTest, WithNothingLoadedCallsNothing) {
  fake::install();
  qv::resetState();
  qv::lastStatus = 3;
  EXPECT_EQ(qv::releaseCamera(), qv::kStatusNotLoaded);
  EXPECT_TRUE(fake::vendor.calls.empty());
  EXPECT_EQ(qv::lastStatus, 3);
}

// With only the driver installed, the table deletions are skipped and the four driver steps still
// run.
TEST(ReleaseTest, WithoutConversionLibraryReleasesTheDriver) {
  fake::installDriverOnly();
  EXPECT_EQ(qv::releaseCamera(), 0);
  EXPECT_EQ(fake::vendor.names(),
            (Names{"STOP_CAMERA", "UNMAP_BUFFER", "FREE_BUFFER", "CLOSEBOARD"}));
}

}  // namespace
