// The simulated driver's board, mode and buffer calls, argument checks and faults.
#include <dirent.h>

#include <functional>
#include <string>

#include "harness.h"

namespace simtest {
namespace {

// Threads of this process, or -1 where the system does not list them.
int threadCount() {
  // On Linux each entry of /proc/self/task is one thread of this process; where the directory is
  // absent, opendir gives null and the count is -1.
  DIR *dir = opendir("/proc/self/task");
  if (dir == nullptr) return -1;
  int count = 0;
  while (dirent *entry = readdir(dir)) {
    // Skips the "." and ".." entries; each other name is one thread.
    if (entry->d_name[0] != '.') ++count;
  }
  closedir(dir);
  return count;
}

using BoardTest = SimDriverTest;

// A refused INITBOARD must not write its out-parameter, so a non-null sentinel handle is checked
// after each refusal; a null out-pointer is refused too.
TEST_F(BoardTest, OpensOnlyBoardZeroAndReportsTheSensor) {
  void *other = reinterpret_cast<void *>(0x1);
  EXPECT_NE(0, INITBOARD(1, &other));
  EXPECT_NE(0, INITBOARD(-1, &other));
  EXPECT_EQ(reinterpret_cast<void *>(0x1), other);
  EXPECT_NE(0, INITBOARD(0, nullptr));

  open();
  ASSERT_NE(nullptr, board_);
  int fw = 0, fh = 0, iw = 0, ih = 0, bits = 0;
  ASSERT_EQ(0, GETSIZES(board_, &fw, &fh, &iw, &ih, &bits));
  // With default binning the image size equals the full sensor size, and the depth is 12 bits.
  EXPECT_EQ((std::vector<int>{kWidth, kHeight, kWidth, kHeight, 12}),
            (std::vector<int>{fw, fh, iw, ih, bits}));
  // A single null out-pointer among the five is enough to refuse the whole call.
  EXPECT_NE(0, GETSIZES(board_, &fw, &fh, nullptr, &ih, &bits));

  int value = -7;
  // 13 is a selector the board does not answer, and a refused query leaves the value at -7.
  EXPECT_NE(0, GETBOARDVAL(board_, 13, &value));
  EXPECT_EQ(-7, value);
  EXPECT_NE(0, GETBOARDVAL(board_, kBoardValueColor, nullptr));
}

TEST_F(BoardTest, ColourFlagFollowsTheSetting) {
  // Each pass opens afresh so the colour setting is read at open, then closes so the next open
  // starts from a closed board.
  for (const int color : {0, 1}) {
    qvsim_set_int("color", color);
    open();
    int value = -1;
    ASSERT_EQ(0, GETBOARDVAL(board_, kBoardValueColor, &value));
    // Only bit 0 carries the flag; the other bits of the word are not checked.
    EXPECT_EQ(color, value & 1) << "color " << color;
    ASSERT_EQ(0, CLOSEBOARD(&board_));
  }
}

// The status INITBOARD returns for a refused setting, kept as int because the entry points return
// int.
constexpr int kBadSetting = static_cast<int>(0x8044100Cu);

// INITBOARD with the settings as they stand: its status, the handle it wrote (null when
// none) and what it wrote to standard error.
struct OpenOutcome {
  int status;
  void *handle;
  std::string errors;
};
// The value-initialised outcome starts with a null handle, so a refused open that leaves the
// handle unwritten still reads as null.
OpenOutcome tryOpen() {
  OpenOutcome out{};
  // The capture must be ended by GetCapturedStderr before another one starts, which this function
  // always does.
  testing::internal::CaptureStderr();
  out.status = INITBOARD(0, &out.handle);
  out.errors = testing::internal::GetCapturedStderr();
  return out;
}

struct SetCase {
  const char *key;
  int value;
  const char *range;  // "from A to B" as the message says it
};

class RefusedSettingTest : public SimDriverTest, public testing::WithParamInterface<SetCase> {};

// For key width and value 0 the expected text is "qvsim: setting width=0 (from qvsim_set_int) is
// not a whole number from 1 to 8192" plus a newline.
TEST_P(RefusedSettingTest, FailsToOpenAndNamesTheSetting) {
  const SetCase &c = GetParam();
  qvsim_set_int(c.key, c.value);
  OpenOutcome opened = tryOpen();
  EXPECT_EQ(kBadSetting, opened.status);
  EXPECT_EQ(nullptr, opened.handle);
  EXPECT_EQ("qvsim: setting " + std::string(c.key) + "=" + std::to_string(c.value) +
                " (from qvsim_set_int) is not a whole number " + c.range + "\n",
            opened.errors);
}

// Each range is probed just outside both ends where it can be; oversize accepts 0 while width and
// height need at least 1.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedSettingTest,
    testing::Values(SetCase{"width", 0, "from 1 to 8192"}, SetCase{"width", -4, "from 1 to 8192"},
                    SetCase{"width", 8193, "from 1 to 8192"},
                    SetCase{"height", 0, "from 1 to 8192"},
                    SetCase{"height", 100000, "from 1 to 8192"},
                    SetCase{"exposure_ms", -1, "from 0 to 3600000"},
                    SetCase{"exposure_ms", 3600001, "from 0 to 3600000"},
                    SetCase{"color", 2, "from 0 to 1"}, SetCase{"pattern", -1, "from 0 to 1"},
                    SetCase{"fast", 2, "from 0 to 1"}, SetCase{"invalid_event", 5, "from 0 to 1"},
                    SetCase{"stamp", 2, "from 0 to 1"}, SetCase{"oversize", -1, "from 0 to 8192"},
                    SetCase{"oversize", 8193, "from 0 to 8192"}));

// An environment variable for the length of one case; qvsim reads it again at once.
class ScopedEnv {
 public:
  // The variable must be set before qvsim_reset, which is what makes qvsim read it; only the
  // pointer to the name is kept, so it must outlive this object.
  ScopedEnv(const char *name, const char *value) : name_(name) {
    setenv(name, value, 1);
    qvsim_reset();
  }
  // Unsetting comes before the reset so the next case reads the environment without this variable.
  ~ScopedEnv() {
    unsetenv(name_);
    qvsim_reset();
  }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  const char *name_;
};

struct EnvCase {
  const char *variable;
  const char *text;
  const char *range;  // "from A to B" of a refused value; null when the value is accepted
};

class EnvSettingTest : public SimDriverTest, public testing::WithParamInterface<EnvCase> {};

// Accepted text opens with nothing on standard error; refused text fails with a message that
// quotes the variable and its raw text.
TEST_P(EnvSettingTest, OpensOnlyWithAWholeNumberInRange) {
  const EnvCase &c = GetParam();
  const ScopedEnv env(c.variable, c.text);
  OpenOutcome opened = tryOpen();
  if (c.range == nullptr) {
    EXPECT_EQ(0, opened.status);
    EXPECT_EQ("", opened.errors);
    // Handing the handle to board_ lets the fixture close it like any other open board.
    board_ = opened.handle;  // closed by the fixture
    return;
  }
  EXPECT_EQ(kBadSetting, opened.status);
  EXPECT_EQ(nullptr, opened.handle);
  EXPECT_EQ("qvsim: " + std::string(c.variable) + "=" + c.text + " is not a whole number " +
                c.range + "\n",
            opened.errors);
  // Setting the value through qvsim replaces the bad text.
  qvsim_set_int("width", 64);
  qvsim_set_int("height", 48);
  qvsim_set_int("exposure_ms", 0);
  // Every key that the table can make bad is set explicitly, so whichever variable this case left
  // in the environment is overridden before open.
  for (const char *key : {"color", "pattern", "fast", "invalid_event", "oversize", "stamp"})
    qvsim_set_int(key, 0);
  qvsim_set_int("seed", 1);
  open();
}

// " 64 " is accepted, so surrounding spaces are allowed, while "", "  ", "12abc", "64.5" and
// "0x10" are refused; 99999999999 does not fit an int and still gets the plain range message.
INSTANTIATE_TEST_SUITE_P(
    Table, EnvSettingTest,
    testing::Values(EnvCase{"QVSIM_WIDTH", "abc", "from 1 to 8192"},
                    EnvCase{"QVSIM_WIDTH", "12abc", "from 1 to 8192"},
                    EnvCase{"QVSIM_WIDTH", "", "from 1 to 8192"},
                    EnvCase{"QVSIM_WIDTH", "  ", "from 1 to 8192"},
                    EnvCase{"QVSIM_WIDTH", "64.5", "from 1 to 8192"},
                    EnvCase{"QVSIM_HEIGHT", "8193", "from 1 to 8192"},
                    EnvCase{"QVSIM_COLOR", "2", "from 0 to 1"},
                    EnvCase{"QVSIM_PATTERN", "yes", "from 0 to 1"},
                    EnvCase{"QVSIM_FAST", "0x10", "from 0 to 1"},
                    EnvCase{"QVSIM_INVALID_EVENT", "-1", "from 0 to 1"},
                    EnvCase{"QVSIM_STAMP", "2", "from 0 to 1"},
                    EnvCase{"QVSIM_EXPOSURE_MS", "3600001", "from 0 to 3600000"},
                    EnvCase{"QVSIM_EXPOSURE_MS", "99999999999", "from 0 to 3600000"},
                    EnvCase{"QVSIM_OVERSIZE", "-3", "from 0 to 8192"},
                    EnvCase{"QVSIM_SEED", "x", "from -2147483648 to 2147483647"},
                    EnvCase{"QVSIM_WIDTH", " 64 ", nullptr}, EnvCase{"QVSIM_COLOR", "1", nullptr},
                    EnvCase{"QVSIM_STAMP", "1", nullptr},
                    EnvCase{"QVSIM_EXPOSURE_MS", "3600000", nullptr},
                    EnvCase{"QVSIM_SEED", "-5", nullptr}));

// CLOSEBOARD writes null through its argument, and the old handle value is refused afterwards by
// every call tried.
TEST_F(BoardTest, CloseWritesNullAndTheHandleDiesWithIt) {
  open();
  void *kept = board_;
  ASSERT_EQ(0, CLOSEBOARD(&board_));
  EXPECT_EQ(nullptr, board_);
  int value = 0;
  EXPECT_NE(0, GETBOARDVAL(kept, kBoardValueColor, &value));
  EXPECT_NE(0, START_CAMERA(kept));
  EXPECT_NE(0, CLOSEBOARD(&kept));
  // board_ is null here, so this is a null handle; the next line passes a null pointer to the
  // handle instead.
  EXPECT_NE(0, CLOSEBOARD(&board_));  // null handle
  EXPECT_NE(0, CLOSEBOARD(nullptr));
  EXPECT_NE(0, GETBOARDVAL(nullptr, kBoardValueColor, &value));

  // A handle from before is refused even when the board is open again.
  open();
  // Each open after a close yields a new handle value, which is how a handle from before the close
  // is told apart.
  EXPECT_NE(kept, board_);
  EXPECT_NE(0, GETBOARDVAL(kept, kBoardValueColor, &value));
  EXPECT_EQ(0, GETBOARDVAL(board_, kBoardValueColor, &value));
}

// Opening while already open returns the same handle and resets its state without closing it.
TEST_F(BoardTest, OpeningAgainGivesTheSameBoardAfresh) {
  open();
  const MappedBuffer first = buffer();
  setMode(kTriggered, 7, 2, 2);
  ASSERT_EQ(0, START_CAMERA(board_));
  ASSERT_EQ(0, add(first));
  // Counted while the camera runs, so a second open that started another thread would change the
  // count.
  const int threads = threadCount();

  void *again = nullptr;
  ASSERT_EQ(0, INITBOARD(0, &again));
  EXPECT_EQ(board_, again);
  // Where threads cannot be listed, both counts are -1 and this check holds trivially.
  EXPECT_EQ(threads, threadCount());
  // Stopped, default mode, empty queue; the old buffer is still there.
  int fw, fh, iw = 0, ih = 0, bits;
  ASSERT_EQ(0, GETSIZES(board_, &fw, &fh, &iw, &ih, &bits));
  // The image width is back to kWidth although the mode before had binning 2, so the mode was
  // reset.
  EXPECT_EQ(kWidth, iw);
  // SETMODE succeeds only on a stopped camera, so success here shows the reopen stopped it.
  EXPECT_EQ(0, SETMODE(board_, kVideo, 0, 0, 1, 1, 0, 0, 12, 0));
  // The low two bits are 0 for a buffer that is not queued, so the reopen emptied the queue.
  EXPECT_EQ(0u, status(first) & 3);
  const MappedBuffer second = buffer();
  // Buffer 0 survived the reopen, so the next allocation gets number 1.
  EXPECT_EQ(1, second.number);
}

// Fifty open and close cycles; odd cycles close while frames flow, so close must end every thread
// that open or START_CAMERA began.
TEST_F(BoardTest, OpenAndCloseLeaveNoThreadBehind) {
  const int before = threadCount();
  if (before < 0) GTEST_SKIP() << "no thread list here";
  for (int i = 0; i < 50; ++i) {
    open();
    if (i % 2 == 1) {
      // Close while running, with a buffer queued and another one free.
      const MappedBuffer b = buffer();
      // Allocated and never queued, so close also meets a free buffer.
      buffer();
      setMode(kVideo, 1);
      ASSERT_EQ(0, START_CAMERA(board_));
      ASSERT_EQ(0, add(b));
    }
    ASSERT_EQ(0, CLOSEBOARD(&board_));
  }
  EXPECT_EQ(before, threadCount());
}

struct BinningCase {
  int fullW, fullH, hbin, vbin, imageW, imageH;
};

class BinningTest : public SimDriverTest, public ::testing::WithParamInterface<BinningCase> {};

// Binning divides with the remainder dropped and never below 1: 65/2 gives 32, 49/4 gives 12, and
// 3/4 still gives 1; a binning of 0 acts as 1.
TEST_P(BinningTest, ImageSizeAndFrameFollowTheBinning) {
  const BinningCase c = GetParam();
  qvsim_set_int("width", c.fullW);
  qvsim_set_int("height", c.fullH);
  open();
  setMode(kVideo, 0, c.hbin, c.vbin);
  int fw = 0, fh = 0, iw = 0, ih = 0, bits = 0;
  ASSERT_EQ(0, GETSIZES(board_, &fw, &fh, &iw, &ih, &bits));
  EXPECT_EQ(c.fullW, fw);
  EXPECT_EQ(c.fullH, fh);
  EXPECT_EQ(c.imageW, iw);
  EXPECT_EQ(c.imageH, ih);

  // The frame fills exactly the binned image, rows without padding.
  const int pixelCount = c.imageW * c.imageH;
  // Sized for the unbinned frame so every binned frame fits and the word after it can be
  // inspected.
  const MappedBuffer b = buffer(c.fullW * c.fullH * 2);
  ASSERT_EQ(0, START_CAMERA(board_));
  ASSERT_EQ(0, add(b));
  ASSERT_TRUE(signalled(b.event));
  EXPECT_EQ(patternFrame(c.imageW, c.imageH, frameNumber(0)), pixels(b, pixelCount));
  if (pixelCount < c.fullW * c.fullH) {
    // The first word after the binned image keeps the sentinel, so the frame wrote no more than
    // the image.
    EXPECT_EQ(kSentinel, b.pixels[pixelCount]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, BinningTest,
    ::testing::Values(BinningCase{64, 48, 1, 1, 64, 48}, BinningCase{64, 48, 0, 0, 64, 48},
                      BinningCase{64, 48, 2, 1, 32, 48}, BinningCase{64, 48, 4, 2, 16, 24},
                      BinningCase{65, 49, 2, 4, 32, 12}, BinningCase{3, 3, 4, 4, 1, 1}));

// Oversize widens the reported image only: the full width stays kWidth, and with binning 2 the
// width is kWidth+8 rather than half of kWidth plus 8, while the height is still binned.
TEST_F(BoardTest, OversizeReportsAnImageWiderThanTheSensor) {
  qvsim_set_int("oversize", 8);
  open();
  for (const int bin : {1, 2}) {
    setMode(kVideo, 0, bin, bin);
    int fw = 0, fh = 0, iw = 0, ih = 0, bits = 0;
    ASSERT_EQ(0, GETSIZES(board_, &fw, &fh, &iw, &ih, &bits));
    EXPECT_EQ(kWidth, fw);
    EXPECT_EQ(kWidth + 8, iw);
    EXPECT_EQ(kHeight / bin, ih);
  }
}

// SETMODE(board, modeWord, 0, exposure, hbin, vbin, gain, 0, bits, 0).
struct ModeArgs {
  // Named after argument positions; the zero fields must be 0 and bits must be 12.
  int modeWord, zero3, exposure, hbin, vbin, gain, zero8, bits, zero10;
};

// Accepted here: mode nibbles 1 to 3 with bit 0 clear or set, exposure 0 and 3600000, binning 0,
// 1, 2 and 4, and gain 0 alongside 50 to 800.
TEST_F(BoardTest, SetModeAcceptsTheDocumentedRange) {
  open();
  const ModeArgs valid[] = {
      {0x10, 0, 0, 1, 1, 100, 0, 12, 0},
      {0x21, 0, 3600000, 4, 4, 800, 0, 12, 0},
      {0x30, 0, 20, 0, 2, 0, 0, 12, 0},
      {0x31, 0, 1, 2, 0, 50, 0, 12, 0},
  };
  for (const ModeArgs &a : valid)
    EXPECT_EQ(0, SETMODE(board_, a.modeWord, a.zero3, a.exposure, a.hbin, a.vbin, a.gain, a.zero8,
                         a.bits, a.zero10))
        << std::hex << a.modeWord << std::dec << " exposure " << a.exposure;
}

// Each row changes one field of a valid mode, so a refusal points at that field.
TEST_F(BoardTest, SetModeRefusesArgumentsOutOfRange) {
  open();
  const ModeArgs invalid[] = {
      {0x00, 0, 0, 1, 1, 100, 0, 12, 0},  // mode 0
      {0x40, 0, 0, 1, 1, 100, 0, 12, 0},  // mode 4
      {-1, 0, 0, 1, 1, 100, 0, 12, 0},    // every bit set
      {0x32, 0, 0, 1, 1, 100, 0, 12, 0},  // reserved bit 1
      {0x38, 0, 0, 1, 1, 100, 0, 12, 0},  // reserved bit 3
      {0x30, 1, 0, 1, 1, 100, 0, 12, 0},  // fixed arguments
      {0x30, 0, 0, 1, 1, 100, 1, 12, 0},       {0x30, 0, 0, 1, 1, 100, 0, 12, 1},
      {0x30, 0, 0, 1, 1, 100, 0, 8, 0},  // bits per pixel
      {0x30, 0, 0, 1, 1, 100, 0, 16, 0},       {0x30, 0, -1, 1, 1, 100, 0, 12, 0},  // exposure
      {0x30, 0, 3600001, 1, 1, 100, 0, 12, 0}, {0x30, 0, 0, 3, 1, 100, 0, 12, 0},   // binning
      {0x30, 0, 0, 1, 8, 100, 0, 12, 0},       {0x30, 0, 0, -2, 1, 100, 0, 12, 0},
      {0x30, 0, 0, 1, 1, 49, 0, 12, 0},  // gain
      {0x30, 0, 0, 1, 1, 801, 0, 12, 0},       {0x30, 0, 0, 1, 1, -100, 0, 12, 0},
  };
  for (const ModeArgs &a : invalid)
    EXPECT_NE(0, SETMODE(board_, a.modeWord, a.zero3, a.exposure, a.hbin, a.vbin, a.gain, a.zero8,
                         a.bits, a.zero10))
        << std::hex << a.modeWord << std::dec << " " << a.zero3 << " " << a.exposure << " "
        << a.hbin << " " << a.vbin << " " << a.gain << " " << a.zero8 << " " << a.bits << " "
        << a.zero10;
  // The same valid mode with a null board.
  EXPECT_NE(0, SETMODE(nullptr, 0x30, 0, 0, 1, 1, 100, 0, 12, 0));
}

// Starting twice and stopping twice both succeed; SETMODE is refused only while started.
TEST_F(BoardTest, SetModeFailsWhileTheCameraRuns) {
  open();
  ASSERT_EQ(0, START_CAMERA(board_));
  ASSERT_EQ(0, START_CAMERA(board_));
  EXPECT_NE(0, SETMODE(board_, kVideo, 0, 0, 1, 1, 100, 0, 12, 0));
  ASSERT_EQ(0, STOP_CAMERA(board_));
  ASSERT_EQ(0, STOP_CAMERA(board_));
  EXPECT_EQ(0, SETMODE(board_, kVideo, 0, 0, 1, 1, 100, 0, 12, 0));
}

using BufferTest = SimDriverTest;

// Numbers are handed out from 0 to 15, each the lowest free one; an incoming number other than -1,
// a size under 1 or above 256 MiB, or a seventeenth buffer is refused, and a refusal leaves the
// number unchanged.
TEST_F(BufferTest, AllocationNumbersSizesAndLimit) {
  open();
  const struct {
    int number, size;
  } refused[] = {{-1, 0}, {-1, -8}, {-1, 256 * 1024 * 1024 + 1}, {0, 100}, {5, 100}};
  for (const auto &r : refused) {
    int number = r.number, size = r.size;
    EXPECT_NE(0, ALLOCATE_BUFFER(board_, &number, &size)) << r.number << " " << r.size;
    EXPECT_EQ(r.number, number);
  }
  int size = 16;
  EXPECT_NE(0, ALLOCATE_BUFFER(board_, nullptr, &size));

  for (int expected = 0; expected < 16; ++expected) {
    int number = -1;
    size = 16;
    ASSERT_EQ(0, ALLOCATE_BUFFER(board_, &number, &size));
    EXPECT_EQ(expected, number);
  }
  int number = -1;
  EXPECT_NE(0, ALLOCATE_BUFFER(board_, &number, &size));
  // A freed number is handed out again.
  ASSERT_EQ(0, FREE_BUFFER(board_, 5));
  ASSERT_EQ(0, ALLOCATE_BUFFER(board_, &number, &size));
  EXPECT_EQ(5, number);
}

// Map and queue need a size from 1 to the allocated size and zero in the following arguments; a
// refused map leaves the address null.
TEST_F(BufferTest, MapAndQueueStayWithinTheAllocation) {
  open();
  int number = -1, size = 1000;
  ASSERT_EQ(0, ALLOCATE_BUFFER(board_, &number, &size));
  void *address = nullptr;
  for (const int bad : {0, -1, 1001}) {
    EXPECT_NE(0, MAP_BUFFER(board_, number, bad, 0, &address)) << bad;
    EXPECT_NE(0, ADD_BUFFER_TO_LIST(board_, number, bad, 0, 0)) << bad;
  }
  EXPECT_NE(0, MAP_BUFFER(board_, number, 1000, 1, &address));
  EXPECT_NE(0, ADD_BUFFER_TO_LIST(board_, number, 1000, 1, 0));
  EXPECT_NE(0, ADD_BUFFER_TO_LIST(board_, number, 1000, 0, 1));
  EXPECT_EQ(nullptr, address);
  ASSERT_EQ(0, MAP_BUFFER(board_, number, 1000, 0, &address));
  ASSERT_NE(nullptr, address);
  // The whole allocation is real memory, zero-filled.
  const auto *bytes = static_cast<const unsigned char *>(address);
  EXPECT_EQ(0, bytes[0]);
  EXPECT_EQ(0, bytes[999]);
  // Unmapping an unmapped buffer also succeeds.
  EXPECT_EQ(0, UNMAP_BUFFER(board_, number));
  EXPECT_EQ(0, UNMAP_BUFFER(board_, number));
}

// Numbers inside 0 to 15 that were never allocated are refused like numbers outside it; after its
// free, number 0 is unknown too, so a second free fails.
TEST_F(BufferTest, UnknownBufferNumbersAreRefusedEverywhere) {
  open();
  buffer();  // number 0 exists
  int word = 0;
  void *pointer = nullptr;
  for (const int n : {-1, 1, 15, 16, 1000}) {
    EXPECT_NE(0, FREE_BUFFER(board_, n)) << n;
    EXPECT_NE(0, MAP_BUFFER(board_, n, 16, 0, &pointer)) << n;
    EXPECT_NE(0, UNMAP_BUFFER(board_, n)) << n;
    EXPECT_NE(0, ADD_BUFFER_TO_LIST(board_, n, 16, 0, 0)) << n;
    EXPECT_NE(0, REMOVE_BUFFER_FROM_LIST(board_, n)) << n;
    EXPECT_NE(0, GETBUFFER_STATUS(board_, n, 0, &word, 4)) << n;
    EXPECT_NE(0, SETBUFFER_EVENT(board_, n, &pointer)) << n;
  }
  ASSERT_EQ(0, FREE_BUFFER(board_, 0));
  EXPECT_NE(0, GETBUFFER_STATUS(board_, 0, 0, &word, 4));
  EXPECT_NE(0, FREE_BUFFER(board_, 0));
}

// Status words seen: 0 after allocation, 1 while queued, 0x2000 after removal; removing a buffer
// that is no longer queued succeeds and keeps 0x2000.
TEST_F(BufferTest, StatusWordThroughQueueAndRemove) {
  open();
  const MappedBuffer b = buffer();
  EXPECT_EQ(0u, status(b));
  ASSERT_EQ(0, add(b));
  EXPECT_EQ(1u, status(b));
  ASSERT_EQ(0, REMOVE_BUFFER_FROM_LIST(board_, b.number));
  EXPECT_EQ(0x2000u, status(b));  // must be queued again
  ASSERT_EQ(0, REMOVE_BUFFER_FROM_LIST(board_, b.number));
  EXPECT_EQ(0x2000u, status(b));

  int word = 0;
  // The status call needs exactly 4 bytes, a zero third argument and a non-null word.
  for (const int bytes : {0, 2, 8})
    EXPECT_NE(0, GETBUFFER_STATUS(board_, b.number, 0, &word, bytes)) << bytes;
  EXPECT_NE(0, GETBUFFER_STATUS(board_, b.number, 1, &word, 4));
  EXPECT_NE(0, GETBUFFER_STATUS(board_, b.number, 0, nullptr, 4));
}

// Each buffer's event is distinct, stays the same on every query, and starts unsignalled, since a
// zero-millisecond wait times out.
TEST_F(BufferTest, EachBufferHasOneUnsignalledEvent) {
  open();
  const MappedBuffer a = buffer(), b = buffer();
  ASSERT_NE(nullptr, a.event);
  EXPECT_NE(a.event, b.event);
  void *again = nullptr;
  ASSERT_EQ(0, SETBUFFER_EVENT(board_, a.number, &again));
  EXPECT_EQ(a.event, again);
  EXPECT_EQ(qv::platform::WaitResult::TimedOut, waitFor(a.event, 0));
  EXPECT_NE(0, SETBUFFER_EVENT(board_, a.number, nullptr));
}

// With invalid_event set, waiting fails instead of timing out, so completion is polled through the
// status word for at most 500 times 10 ms.
TEST_F(BufferTest, InvalidEventSettingGivesAHandleNoWaitAccepts) {
  qvsim_set_int("invalid_event", 1);
  open();
  const MappedBuffer b = buffer();
  EXPECT_EQ(qv::platform::WaitResult::Failed, waitFor(b.event, 100));
  // Frames still complete; only the event is unusable.
  ASSERT_EQ(0, START_CAMERA(board_));
  ASSERT_EQ(0, add(b));
  unsigned word = 0;
  for (int i = 0; i < 500 && (word & 3) != 2; ++i) {
    qv::platform::sleepMs(10);
    word = status(b);
  }
  EXPECT_EQ(2u, word & 3);
}

// Each entry point with sentinel out-parameters, for the fault cases.
struct EntryCall {
  const char *name;
  // The board is taken by reference so CLOSEBOARD can write through it, which the fault check then
  // shows it did not.
  std::function<int(void *&board, int buffer)> call;
};

// For every entry point an injected result of 4242 is returned as is, the handle and sentinel
// out-values stay unchanged, and exactly one journal entry records the call.
TEST_F(BoardTest, InjectedFaultsFailWithoutSideEffects) {
  open();
  const MappedBuffer b = buffer();
  int out = -5;
  void *pointer = reinterpret_cast<void *>(0x77);
  const EntryCall calls[] = {
      {"INITBOARD", [&](void *&, int) { return INITBOARD(0, &pointer); }},
      {"CLOSEBOARD", [&](void *&board, int) { return CLOSEBOARD(&board); }},
      {"GETBOARDVAL",
       [&](void *&board, int) { return GETBOARDVAL(board, kBoardValueColor, &out); }},
      {"GETSIZES",
       [&](void *&board, int) { return GETSIZES(board, &out, &out, &out, &out, &out); }},
      {"SETMODE",
       [&](void *&board, int) { return SETMODE(board, kVideo, 0, 0, 1, 1, 100, 0, 12, 0); }},
      {"START_CAMERA", [&](void *&board, int) { return START_CAMERA(board); }},
      {"STOP_CAMERA", [&](void *&board, int) { return STOP_CAMERA(board); }},
      {"TRIGGER_CAMERA", [&](void *&board, int) { return TRIGGER_CAMERA(board); }},
      {"ALLOCATE_BUFFER",
       [&](void *&board, int) {
         int size = 16;
         return ALLOCATE_BUFFER(board, &out, &size);
       }},
      {"FREE_BUFFER", [&](void *&board, int n) { return FREE_BUFFER(board, n); }},
      {"GETBUFFER_STATUS",
       [&](void *&board, int n) { return GETBUFFER_STATUS(board, n, 0, &out, 4); }},
      {"ADD_BUFFER_TO_LIST",
       [&](void *&board, int n) { return ADD_BUFFER_TO_LIST(board, n, 16, 0, 0); }},
      {"REMOVE_BUFFER_FROM_LIST",
       [&](void *&board, int n) { return REMOVE_BUFFER_FROM_LIST(board, n); }},
      {"SETBUFFER_EVENT", [&](void *&board, int n) { return SETBUFFER_EVENT(board, n, &pointer); }},
      {"MAP_BUFFER", [&](void *&board, int n) { return MAP_BUFFER(board, n, 16, 0, &pointer); }},
      {"UNMAP_BUFFER", [&](void *&board, int n) { return UNMAP_BUFFER(board, n); }},
  };
  for (const EntryCall &c : calls) {
    qvsim_journal_clear();
    // Armed for this call's name only, after the journal is cleared, so the single entry read back
    // is this call's.
    qvsim_fail(c.name, 4242, 0, 1);
    // Copied so a CLOSEBOARD that nulled the handle despite failing would be caught.
    void *const handle = board_;
    EXPECT_EQ(4242, c.call(board_, b.number)) << c.name;
    EXPECT_EQ(handle, board_) << c.name;
    EXPECT_EQ(-5, out) << c.name;
    EXPECT_EQ(reinterpret_cast<void *>(0x77), pointer) << c.name;
    QvSimCall entry{};
    ASSERT_EQ(1, qvsim_journal_count()) << c.name;
    ASSERT_EQ(1, qvsim_journal_get(0, &entry));
    EXPECT_EQ(std::string(c.name), entry.name);
    EXPECT_EQ(4242, entry.result) << c.name;
  }
  // Nothing changed: the buffer is neither freed nor queued, the camera not started.
  EXPECT_EQ(0u, status(b));
  EXPECT_EQ(0, SETMODE(board_, kVideo, 0, 0, 1, 1, 100, 0, 12, 0));
  int number = -1, size = 16;
  ASSERT_EQ(0, ALLOCATE_BUFFER(board_, &number, &size));
  // Number 1 shows the failed ALLOCATE took no number and the failed FREE left buffer 0 allocated.
  EXPECT_EQ(1, number);
}

// Each call is journalled with its name, argument count, arguments as integers (pointers by
// address) and result, refused calls included.
TEST_F(BoardTest, JournalRecordsArgumentsAndResults) {
  open();
  qvsim_journal_clear();
  int value = 0;
  ASSERT_EQ(0, GETBOARDVAL(board_, kBoardValueColor, &value));
  // 99 is a selector the board refuses; its nonzero result must appear unchanged in the second
  // entry.
  const int refused = GETBOARDVAL(board_, 99, &value);
  ASSERT_EQ(2, qvsim_journal_count());
  QvSimCall entry{};
  ASSERT_EQ(1, qvsim_journal_get(0, &entry));
  EXPECT_STREQ("GETBOARDVAL", entry.name);
  ASSERT_EQ(3, entry.argCount);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(board_), entry.arg[0]);
  EXPECT_EQ(kBoardValueColor, entry.arg[1]);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(&value), entry.arg[2]);
  EXPECT_EQ(0, entry.result);
  ASSERT_EQ(1, qvsim_journal_get(1, &entry));
  EXPECT_EQ(refused, entry.result);
}

}  // namespace
}  // namespace simtest
