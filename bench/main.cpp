// Benchmarks of the library's frame road inside an embedded JVM, against the simulated
// camera in its fast mode: zero exposure in video mode, so a queued buffer gets its frame
// at once, and "fast" set, so completing a frame only marks and signals it and leaves
// the buffer's pixels as they are. The figures then measure the library, not the
// rendering of the scene. Each operation runs beside its floor in the same run, with
// the repetitions of all of them interleaved at random. Google Benchmark's JSON reporter
// writes every run to results.json; bench/report.py turns that into the table and the
// chart, each operation as a ratio to its floor.
//
// The buffer holds one real frame of the simulator's structured scene throughout: it is
// rendered once with "fast" off, and written into the library's frame buffer after the
// camera is brought up again with "fast" on.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "camera/status.h"
#include "common/java_calls.h"
#include "common/jvm.h"
#include "common/sim_binding.h"
#include "platform/wait.h"
#include "tables/tables.h"

namespace qvbench {

namespace {

using qvtest::checkNoException;
using qvtest::fatal;
using qvtest::QuorvaneMethods;

// Keys of the measured operations and of their floors: each benchmark is named
// <width>x<height>/<key>; bench/report.py knows them by these keys.
namespace op {
constexpr const char *kAcquire = "acquire";
constexpr const char *kJniContractFloor = "jni_contract_floor";
constexpr const char *kSetRegionFloor = "set_region_floor";
constexpr const char *kMemcpyFrame = "memcpy_frame";
constexpr const char *kAcquire8 = "acquire8";
constexpr const char *kAcquireRgb = "acquire_rgb";
constexpr const char *kConv8 = "conv_12to8";
constexpr const char *kConvPseudo = "conv_12topseudo";
constexpr const char *kConvColour = "conv_12tocol";
constexpr const char *kOverhead = "own_overhead";
constexpr const char *kDriverSequence = "driver_sequence";
constexpr const char *kJniCall = "jni_call";
constexpr const char *kAutoMinMax = "auto_min_max";
constexpr const char *kHistogramLoop = "histogram_loop";
constexpr const char *kWhiteBalance = "white_balance";
constexpr const char *kAutoBalance = "autobalance";
constexpr const char *kSoak = "soak";
}  // namespace op

// The counter of each repetition's median iteration time, in microseconds.
constexpr const char *kIterationMedian = "iteration_median_us";

// The simulated vendor libraries as the benchmark reaches them, each taken from the
// very file the library itself loads (the same folder, so the same loaded copy). The
// floors call these directly, with no library code in between.
struct Simulator {
  qvtest::SimControl control;
  qv::DriverApi driver;
  qv::ConversionApi conversion;
};

const Simulator &simulator(const std::string &libraryDir) {
  static const Simulator instance{qvtest::loadSimControl(libraryDir + "/libqvsim.so"),
                                  qvtest::loadDriver(libraryDir + "/libpccam.so"),
                                  qvtest::loadConversion(libraryDir + "/libpcocnv.so")};
  return instance;
}

// The newest journal entry of the named call; fatal when there is none.
QvSimCall lastCall(const Simulator &sim, const char *name) {
  QvSimCall call{};
  if (!sim.control.last(name, &call))
    fatal(std::string("no ") + name + " in the simulator's journal");
  return call;
}

// Java arrays held for the whole run, as global references.
jsize javaLength(std::size_t length) {
  if (length > 0x7FFFFFFFu) fatal("array too long for Java");
  return static_cast<jsize>(length);
}

template <typename Array>
Array globalArray(JNIEnv *env, Array local, const char *what) {
  checkNoException(env, what);
  if (local == nullptr) fatal(std::string("cannot make ") + what);
  auto global = static_cast<Array>(env->NewGlobalRef(local));
  env->DeleteLocalRef(local);
  if (global == nullptr) fatal(std::string("cannot keep ") + what);
  return global;
}

jshortArray newShortArray(JNIEnv *env, std::size_t length) {
  return globalArray(env, env->NewShortArray(javaLength(length)), "a short array");
}

jbyteArray newByteArray(JNIEnv *env, std::size_t length) {
  return globalArray(env, env->NewByteArray(javaLength(length)), "a byte array");
}

jintArray newIntArray(JNIEnv *env, const std::vector<int> &values) {
  jintArray array = globalArray(env, env->NewIntArray(javaLength(values.size())), "an int array");
  env->SetIntArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
  return array;
}

jintArray newIntArray(JNIEnv *env, std::size_t length) {
  return globalArray(env, env->NewIntArray(javaLength(length)), "an int array");
}

struct Size {
  int width;
  int height;
};

struct Options {
  bool quick = false;
  std::vector<Size> sizes{{1392, 1040}, {2560, 2160}};
  int soakFrames = 10000;
  // Many short repetitions, interleaved at random: an operation's samples and its
  // floor's are spread over the same stretch of time, and so see the same conditions
  // on a machine that others share.
  int repetitions = 21;
  double minTimeSeconds = 0.03;
  std::string outDir = "bench-results";
  std::string libraryDir = QV_BENCH_LIBRARY_DIR;
};

constexpr const char *kUsage =
    "usage: qv_bench [--quick] [--sizes=WxH[,WxH...]] [--soak=N] [--repetitions=N]\n"
    "                [--min-time=SECONDS] [--out=DIR] [--library-dir=DIR] [--benchmark_...]\n"
    "  --quick        one iteration of everything at 320 x 256 and a short soak\n"
    "  --sizes        image sizes to measure (default 1392x1040,2560x2160)\n"
    "  --soak         Acquire calls in the soak at the first size (default 10000, 0: none)\n"
    "  --repetitions  repetitions of each benchmark, interleaved at random (default 21)\n"
    "  --min-time     least time of one repetition, in seconds (default 0.03)\n"
    "  --out          folder for results.json (Google Benchmark's JSON)\n"
    "  --library-dir  folder of the built library and the simulator\n"
    "Other --benchmark_... options go to Google Benchmark (e.g. --benchmark_filter=acquire).\n";

bool takeValue(const char *arg, const char *name, std::string &value) {
  const std::size_t length = std::strlen(name);
  if (std::strncmp(arg, name, length) != 0 || arg[length] != '=') return false;
  value = arg + length + 1;
  return true;
}

int positive(const std::string &text, const char *what) {
  char *end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || value < 0 || value > 100000000)
    fatal(std::string("bad ") + what + ": " + text);
  return static_cast<int>(value);
}

std::vector<Size> parseSizes(const std::string &text) {
  std::vector<Size> sizes;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    const std::string item = text.substr(start, comma - start);
    const std::size_t x = item.find('x');
    if (x == std::string::npos) fatal("bad size: " + item);
    const int width = positive(item.substr(0, x), "width");
    const int height = positive(item.substr(x + 1), "height");
    if (width < 256 || height < 256 || width > 8192 || height > 8192)
      fatal("sizes run from 256 to 8192 on each side: " + item);
    sizes.push_back({width, height});
    start = comma + 1;
  }
  return sizes;
}

// Takes the program's own options out of argv; what is left goes to Google Benchmark.
Options parseOptions(int &argc, char **argv) {
  Options o;
  bool sizesGiven = false, soakGiven = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const char *arg = argv[i];
    std::string value;
    if (std::strcmp(arg, "--quick") == 0) {
      o.quick = true;
    } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
      std::fputs(kUsage, stdout);
      std::exit(0);
    } else if (takeValue(arg, "--sizes", value)) {
      o.sizes = parseSizes(value);
      sizesGiven = true;
    } else if (takeValue(arg, "--soak", value)) {
      o.soakFrames = positive(value, "soak");
      soakGiven = true;
    } else if (takeValue(arg, "--repetitions", value)) {
      o.repetitions = std::max(1, positive(value, "repetitions"));
    } else if (takeValue(arg, "--min-time", value)) {
      o.minTimeSeconds = std::atof(value.c_str());
      if (!(o.minTimeSeconds > 0)) fatal("bad min-time: " + value);
    } else if (takeValue(arg, "--out", value)) {
      o.outDir = value;
    } else if (takeValue(arg, "--library-dir", value)) {
      o.libraryDir = value;
    } else if (std::strncmp(arg, "--benchmark_", 12) == 0) {
      argv[kept++] = argv[i];
    } else {
      std::fputs(kUsage, stderr);
      fatal(std::string("unknown option ") + arg);
    }
  }
  argc = kept;
  if (o.quick) {
    o.repetitions = 1;
    if (!sizesGiven) o.sizes = {{320, 256}};
    if (!soakGiven) o.soakFrames = 50;
  }
  return o;
}

// SetUpCamera's 14 settings: video mode, no binning, unity gain, neutral factors, the
// full display range and a linear table.
std::vector<int> cameraSettings(int exposureMs) {
  //      mode hbin vbin exposure gain video  -   r    g    b  min  max  lut  col
  return {3, 1, 1, exposureMs, 100, 1, 0, 100, 100, 100, 0, 4095, 100, 100};
}

constexpr int kBalanceSide = 256;
constexpr int kSceneExposureMs = 20;
constexpr int kWaitMs = 2000;

// Everything one image size needs: the camera brought up through the library, its
// frame buffer, a buffer of the benchmark's own on the same board for the direct
// driver calls, conversion tables ranged as the library ranges its own, and the
// Java arrays.
struct Session {
  int width = 0;
  int height = 0;
  std::size_t pixels = 0;
  std::size_t frameBytes = 0;

  void *board = nullptr;
  int libraryBuffer = -1;
  std::uint16_t *frame = nullptr;  // the library's frame buffer, as mapped by the simulator
  int ownBuffer = -1;
  void *ownEvent = nullptr;

  void *bwTable = nullptr;
  void *pseudoTable = nullptr;
  void *colourTable = nullptr;

  jshortArray shorts = nullptr;
  jshortArray one = nullptr;
  jbyteArray bytes = nullptr;
  jintArray ints = nullptr;
  jintArray fullRegion = nullptr;
  jintArray balanceRegion = nullptr;

  std::vector<std::uint16_t> copyTarget;
  std::vector<std::uint8_t> grey;
  std::vector<std::uint32_t> rgb;
  // The region as the library hands it to AUTOBALANCE: each row starts with the row
  // marker in place of its first pixel.
  std::vector<std::uint16_t> balanceWords;
};

void bringUp(const Session &s, int exposureMs) {
  const std::vector<int> init = qvtest::initCamera();
  if (init.size() != 4 || init[0] != 0)
    fatal("InitCamera failed with " + std::to_string(init.empty() ? 0 : init[0]));
  if (init[1] != s.width || init[2] != s.height || init[3] != 1)
    fatal("InitCamera reported an unexpected camera");
  const std::vector<int> settings = cameraSettings(exposureMs);
  const int status = qvtest::setUpCamera(&settings);
  if (status != 0) fatal("SetUpCamera failed with " + std::to_string(status));
}

void openSession(JNIEnv *env, const Simulator &sim, Session &s, const Size &size) {
  s.width = size.width;
  s.height = size.height;
  s.pixels = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
  s.frameBytes = s.pixels * 2;
  const QuorvaneMethods &m = qvtest::quorvane();
  s.shorts = newShortArray(env, s.pixels);

  // One frame of the structured scene, rendered by the simulator.
  sim.control.reset();
  sim.control.setInt("width", size.width);
  sim.control.setInt("height", size.height);
  sim.control.setInt("color", 1);
  sim.control.setInt("pattern", 0);
  sim.control.setInt("fast", 0);
  bringUp(s, kSceneExposureMs);
  if (env->CallStaticIntMethod(m.cls, m.acquire, s.shorts) != 0) fatal("no scene frame");
  checkNoException(env, "Acquire");
  std::vector<std::uint16_t> scene(s.pixels);
  env->GetShortArrayRegion(s.shorts, 0, static_cast<jsize>(s.pixels),
                           reinterpret_cast<jshort *>(scene.data()));
  qvtest::releaseCamera();

  // The camera again, now as fast as possible; the scene goes into its frame buffer.
  sim.control.setInt("fast", 1);
  bringUp(s, 0);
  const QvSimCall mapped = lastCall(sim, "MAP_BUFFER");
  s.board = reinterpret_cast<void *>(static_cast<std::intptr_t>(mapped.arg[0]));
  s.libraryBuffer = static_cast<int>(mapped.arg[1]);
  const int mappedBytes = static_cast<int>(mapped.arg[2]);
  if (static_cast<std::size_t>(mappedBytes) < s.frameBytes) fatal("frame buffer too small");
  void *address = nullptr;
  if (sim.driver.MAP_BUFFER(s.board, s.libraryBuffer, mappedBytes, 0, &address) != 0 ||
      address == nullptr)
    fatal("cannot map the library's frame buffer");
  s.frame = static_cast<std::uint16_t *>(address);
  std::memcpy(s.frame, scene.data(), s.frameBytes);

  int bytes = static_cast<int>(s.frameBytes);
  if (sim.driver.ALLOCATE_BUFFER(s.board, &s.ownBuffer, &bytes) != 0 ||
      sim.driver.SETBUFFER_EVENT(s.board, s.ownBuffer, &s.ownEvent) != 0)
    fatal("cannot set up the benchmark's own buffer");

  // Tables as the library creates and ranges its own after SetUpCamera with the settings
  // above: display range 0..4095, gamma 1, colour bounds 50..4095, saturation 100.
  const qv::ConversionApi &c = sim.conversion;
  s.bwTable = c.CREATE_BWLUT_EX(kLutBits, kLutLow, kLutHigh, 0);
  s.pseudoTable = c.CREATE_PSEUDOLUT_EX(kLutBits, kLutLow, kLutHigh, 0);
  s.colourTable = c.CREATE_COLORLUT_EX(kLutBits, kLutLow, kLutHigh, 0);
  if (s.bwTable == nullptr || s.pseudoTable == nullptr || s.colourTable == nullptr ||
      c.CONVERT_SET_EX(s.bwTable, 0, 4095, 0, 1.0) != 0 ||
      c.CONVERT_SET_EX(static_cast<char *>(s.pseudoTable) + kPseudoLutRangeOffset, 0, 4095, 0,
                       1.0) != 0 ||
      c.CONVERT_SET_COL_EX(s.colourTable, 50, 50, 50, 4095, 4095, 4095, 0, 1.0, 100.0) != 0)
    fatal("cannot make the conversion tables");

  s.one = newShortArray(env, 1);
  s.bytes = newByteArray(env, s.pixels);
  s.ints = newIntArray(env, s.pixels);
  s.fullRegion = newIntArray(env, std::vector<int>{0, 0, s.width, s.height});
  // Even corners, so the region starts on a red site of the mosaic.
  const int x0 = (s.width / 2 - kBalanceSide / 2) & ~1;
  const int y0 = (s.height / 2 - kBalanceSide / 2) & ~1;
  s.balanceRegion = newIntArray(env, std::vector<int>{x0, y0, kBalanceSide, kBalanceSide});
  for (int row = y0; row < y0 + kBalanceSide; ++row) {
    const std::uint16_t *line = s.frame + static_cast<std::size_t>(row) * s.width;
    s.balanceWords.push_back(static_cast<std::uint16_t>(qv::kRowMarker));
    s.balanceWords.insert(s.balanceWords.end(), line + x0 + 1, line + x0 + kBalanceSide);
  }

  s.copyTarget.resize(s.pixels);
  s.grey.resize(s.pixels);
  s.rgb.resize(s.pixels);
}

void closeSession(JNIEnv *env, const Simulator &sim, Session &s) {
  sim.conversion.DELETE_BWLUT_EX(s.bwTable);
  sim.conversion.DELETE_PSEUDOLUT_EX(s.pseudoTable);
  sim.conversion.DELETE_COLORLUT_EX(s.colourTable);
  sim.driver.FREE_BUFFER(s.board, s.ownBuffer);
  qvtest::releaseCamera();
  for (jobject array : std::initializer_list<jobject>{s.shorts, s.one, s.bytes, s.ints,
                                                      s.fullRegion, s.balanceRegion})
    env->DeleteGlobalRef(array);
  s = Session{};
}

// The histogram the library builds for AutoMinMax, as the plainest loop over the words.
// So short a loop runs at half speed when its code straddles a 64-byte line, so it is
// aligned: the floor is then always the loop at its best.
#if defined(__GNUC__) && !defined(__clang__)
#define QV_BENCH_ALIGNED_LOOPS __attribute__((optimize("align-loops=64")))
#else
#define QV_BENCH_ALIGNED_LOOPS
#endif
[[gnu::noinline]] QV_BENCH_ALIGNED_LOOPS void histogramLoop(
    std::array<std::uint32_t, qv::kHistogramSize> &histogram, const std::uint16_t *words,
    std::size_t count) {
  histogram.fill(0);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t value = words[i];
    if (value < qv::kHistogramSize) ++histogram[value];
  }
}

bool javaFailed(benchmark::State &state, JNIEnv *env) {
  if (!env->ExceptionCheck()) return false;
  env->ExceptionDescribe();
  state.SkipWithError("Java exception");
  return true;
}

// Registers one benchmark per operation and floor. The bodies run after this returns:
// they hold copies of what they use and refer to the session, which outlives them.
void registerBenchmarks(JNIEnv *env, const Simulator &sim, Session &s, const Options &o,
                        const std::string &prefix) {
  const QuorvaneMethods m = qvtest::quorvane();
  const qv::DriverApi driver = sim.driver;
  const qv::ConversionApi conversion = sim.conversion;
  // Registers body(state) -> bool, one operation per iteration; false ends the run
  // after the body reported an error. Besides Google Benchmark's own mean time, each
  // repetition reports the median time of its iterations, each timed on its own, as the
  // counter kIterationMedian: on a machine that others share, an iteration the scheduler
  // interrupted is then one outlier among many instead of raising the whole mean. An
  // operation too short for a clock read around each call (timeEach false) has the mean
  // only.
  const auto add = [&](const char *key, auto body, bool timeEach = true) {
    auto *b = benchmark::RegisterBenchmark((prefix + key).c_str(), [body, timeEach](
                                                                       benchmark::State &state) {
      using Clock = std::chrono::steady_clock;
      std::vector<double> times;
      for (auto _ : state) {
        const Clock::time_point start = timeEach ? Clock::now() : Clock::time_point{};
        if (!body(state)) break;
        if (timeEach)
          times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      }
      if (times.empty()) return;
      std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
      state.counters[kIterationMedian] = times[times.size() / 2];
    });
    b->UseRealTime()->Unit(benchmark::kMicrosecond);
    if (o.quick)
      b->Iterations(1)->Repetitions(1);
    else
      b->Repetitions(o.repetitions)->MinTime(o.minTimeSeconds);
  };
  const auto expect = [env](benchmark::State &state, jint status, jint expected, const char *what) {
    if (javaFailed(state, env)) return false;
    if (status == expected) return true;
    state.SkipWithError((std::string(what) + " returned " + std::to_string(status)).c_str());
    return false;
  };
  const jsize n = static_cast<jsize>(s.pixels);
  Session *session = &s;

  // ---- The frame into Java, against what the JNI contract itself costs ----
  add(op::kAcquire, [=](benchmark::State &state) {
    return expect(state, env->CallStaticIntMethod(m.cls, m.acquire, session->shorts), 0, "Acquire");
  });
  add(op::kJniContractFloor, [=](benchmark::State &state) {
    jshort *elements = env->GetShortArrayElements(session->shorts, nullptr);
    if (elements == nullptr) {
      state.SkipWithError("GetShortArrayElements failed");
      return false;
    }
    std::memcpy(elements, session->frame, session->frameBytes);
    env->ReleaseShortArrayElements(session->shorts, elements, 0);
    return true;
  });
  add(op::kSetRegionFloor, [=](benchmark::State &) {
    env->SetShortArrayRegion(session->shorts, 0, n,
                             reinterpret_cast<const jshort *>(session->frame));
    return true;
  });
  add(op::kMemcpyFrame, [=](benchmark::State &) {
    std::memcpy(session->copyTarget.data(), session->frame, session->frameBytes);
    benchmark::ClobberMemory();
    return true;
  });

  // ---- Converted frames into Java, and the bare conversions on native buffers ----
  add(op::kAcquire8, [=](benchmark::State &state) {
    return expect(state, env->CallStaticIntMethod(m.cls, m.acquire8, session->bytes), 0,
                  "Acquire8");
  });
  add(op::kAcquireRgb, [=](benchmark::State &state) {
    return expect(state, env->CallStaticIntMethod(m.cls, m.acquireRgb, session->ints), 0,
                  "AcquireRGB");
  });
  add(op::kConv8, [=](benchmark::State &state) {
    const int status = conversion.CONV_BUF_12TO8_EX(
        0, session->width, session->height, session->frame, session->grey.data(), session->bwTable);
    benchmark::ClobberMemory();
    return expect(state, status, 0, "CONV_BUF_12TO8_EX");
  });
  add(op::kConvPseudo, [=](benchmark::State &state) {
    const int status =
        conversion.CONV_BUF_12TOPSEUDO_EX(18, session->width, session->height, session->frame,
                                          session->rgb.data(), session->pseudoTable);
    benchmark::ClobberMemory();
    return expect(state, status, 0, "CONV_BUF_12TOPSEUDO_EX");
  });
  add(op::kConvColour, [=](benchmark::State &state) {
    const int status =
        conversion.CONV_BUF_12TOCOL_EX(2, session->width, session->height, session->frame,
                                       session->rgb.data(), session->colourTable);
    benchmark::ClobberMemory();
    return expect(state, status, 0, "CONV_BUF_12TOCOL_EX");
  });

  // ---- The library's own work per acquisition, without copies or conversion ----
  // An array of one element is too short for the image, so Acquire takes the whole
  // frame (GETSIZES, queueing, both triggers, the wait on the event, the status query)
  // and then returns -54 without copying anything.
  add(op::kOverhead, [=](benchmark::State &state) {
    return expect(state, env->CallStaticIntMethod(m.cls, m.acquire, session->one),
                  qv::kStatusFrameIncomplete, "Acquire (1 element)");
  });
  // The same driver calls and the same wait, made directly on a buffer of the
  // benchmark's own on the same board.
  add(op::kDriverSequence, [=](benchmark::State &state) {
    const int bytes = static_cast<int>(session->frameBytes);
    int fullW = 0, fullH = 0, imageW = 0, imageH = 0, bits = 0, word = 0;
    if (driver.GETSIZES(session->board, &fullW, &fullH, &imageW, &imageH, &bits) != 0 ||
        driver.ADD_BUFFER_TO_LIST(session->board, session->ownBuffer, bytes, 0, 0) != 0) {
      state.SkipWithError("driver call failed");
      return false;
    }
    driver.TRIGGER_CAMERA(session->board);
    driver.TRIGGER_CAMERA(session->board);
    const bool signalled = qv::platform::waitForEvent(session->ownEvent, kWaitMs) ==
                           qv::platform::WaitResult::Signalled;
    if (!signalled ||
        driver.GETBUFFER_STATUS(session->board, session->ownBuffer, 0, &word, 4) != 0 ||
        (word & 3) != 2) {
      state.SkipWithError("no frame");
      return false;
    }
    return true;
  });
  add(
      op::kJniCall,
      [=](benchmark::State &state) {
        benchmark::DoNotOptimize(env->CallStaticIntMethod(m.cls, m.runCocAsVideo));
        return !javaFailed(state, env);
      },
      false);

  // ---- The automatic adjustments ----
  add(op::kAutoMinMax, [=](benchmark::State &state) {
    jobject result = env->CallStaticObjectMethod(m.cls, m.autoMinMax, 1, session->fullRegion);
    if (javaFailed(state, env)) return false;
    env->DeleteLocalRef(result);
    return true;
  });
  add(op::kHistogramLoop, [=](benchmark::State &) {
    std::array<std::uint32_t, qv::kHistogramSize> histogram;
    histogramLoop(histogram, session->frame, session->pixels);
    benchmark::DoNotOptimize(histogram.data());
    benchmark::ClobberMemory();
    return true;
  });
  add(op::kWhiteBalance, [=](benchmark::State &state) {
    auto result = static_cast<jintArray>(
        env->CallStaticObjectMethod(m.cls, m.whiteBalance, session->balanceRegion));
    if (javaFailed(state, env)) return false;
    jint status = -1;
    if (result != nullptr) env->GetIntArrayRegion(result, 3, 1, &status);
    env->DeleteLocalRef(result);
    if (status != 0) state.SkipWithError("WhiteBalance failed");
    return status == 0;
  });
  add(op::kAutoBalance, [=](benchmark::State &state) {
    int red = 0, green = 0, blue = 0;
    return expect(
        state,
        conversion.AUTOBALANCE(0, kBalanceSide, kBalanceSide, session->balanceWords.data(),
                               session->colourTable, 0, 2, 98, 30, &red, &green, &blue),
        0, "AUTOBALANCE");
  });
}

long long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long long totalPages = 0, residentPages = 0;
  statm >> totalPages >> residentPages;
  return residentPages * (sysconf(_SC_PAGESIZE) / 1024);
}

// The soak: `frames` Acquire calls in video mode in one run, with the resident memory
// before, after and at its most along the way as counters.
void registerSoak(JNIEnv *env, const Simulator &sim, const Session &s, int frames,
                  const std::string &prefix) {
  const Session *session = &s;
  const Simulator *simulator = &sim;
  auto *b =
      benchmark::RegisterBenchmark((prefix + op::kSoak).c_str(), [=](benchmark::State &state) {
        const QuorvaneMethods &m = qvtest::quorvane();
        // The simulator journals every vendor call and keeps the newest entries: fill
        // its journal to capacity first, so that its growth is not counted as the
        // library's.
        for (int i = 0; i < kQvSimJournalCapacity; ++i) {
          int fullW = 0, fullH = 0, imageW = 0, imageH = 0, bits = 0;
          simulator->driver.GETSIZES(session->board, &fullW, &fullH, &imageW, &imageH, &bits);
        }
        for (int i = 0; i < 100; ++i) env->CallStaticIntMethod(m.cls, m.acquire, session->shorts);
        checkNoException(env, "Acquire");
        const long long start = residentKiB();
        long long most = start, failures = 0, done = 0;
        for (auto _ : state) {
          if (env->CallStaticIntMethod(m.cls, m.acquire, session->shorts) != 0) ++failures;
          if (javaFailed(state, env)) break;
          if (++done % 500 == 0) most = std::max(most, residentKiB());
        }
        const long long end = residentKiB();
        state.counters["frames"] = static_cast<double>(done);
        state.counters["failures"] = static_cast<double>(failures);
        state.counters["rss_start_kib"] = static_cast<double>(start);
        state.counters["rss_end_kib"] = static_cast<double>(end);
        state.counters["rss_max_kib"] = static_cast<double>(std::max(most, end));
        if (failures != 0) state.SkipWithError("an Acquire of the soak failed");
      });
  b->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(frames)->Repetitions(1);
}

// Shows the runs on stderr as Google Benchmark's console reporter does (aggregates only,
// when there are repetitions) and writes every run to one JSON file with its JSON
// reporter, over all the batches of the program (one per image size, and the soak):
// the context once at the start, the closing at the end. Notes any run that failed.
class Reporter final : public benchmark::BenchmarkReporter {
 public:
  explicit Reporter(const std::string &jsonPath) : file_(jsonPath) {
    if (!file_) fatal("cannot write " + jsonPath);
    console_.SetOutputStream(&std::cerr);
    console_.SetErrorStream(&std::cerr);
    json_.SetOutputStream(&file_);
    json_.SetErrorStream(&std::cerr);
  }

  bool ReportContext(const Context &context) override {
    if (started_) return true;
    started_ = true;
    return console_.ReportContext(context) && json_.ReportContext(context);
  }

  void ReportRuns(const std::vector<Run> &runs) override {
    std::vector<Run> shown;
    for (const Run &run : runs) {
      if (run.error_occurred) {
        failed_ = true;
        std::fprintf(stderr, "qv_bench: %s: %s\n", run.benchmark_name().c_str(),
                     run.error_message.c_str());
      }
      if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) shown.push_back(run);
    }
    if (!shown.empty()) console_.ReportRuns(shown);
    json_.ReportRuns(runs);
  }

  void Finalize() override {}  // after the last batch: finish()

  void finish() {
    json_.Finalize();
    file_.flush();
    if (!file_) fatal("cannot write the results");
  }

  bool failed() const { return failed_; }

 private:
  std::ofstream file_;
  benchmark::ConsoleReporter console_{benchmark::ConsoleReporter::OO_Tabular};
  benchmark::JSONReporter json_;
  bool started_ = false;
  bool failed_ = false;
};

std::string cpuModel() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  for (std::string line; std::getline(cpuinfo, line);) {
    const std::size_t colon = line.find(':');
    if (line.rfind("model name", 0) == 0 && colon != std::string::npos)
      return line.substr(line.find_first_not_of(" \t", colon + 1));
  }
  return "unknown CPU";
}

}  // namespace

}  // namespace qvbench

int main(int argc, char **argv) {
  using namespace qvbench;
  Options options = parseOptions(argc, argv);

  // Repetitions of all benchmarks of one size run in random order, so that an operation
  // and its floor see the same conditions on a machine shared with other work.
  std::vector<char *> benchmarkArgs(argv, argv + argc);
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  if (!options.quick) benchmarkArgs.insert(benchmarkArgs.begin() + 1, interleave.data());
  int benchmarkArgc = static_cast<int>(benchmarkArgs.size());
  benchmarkArgs.push_back(nullptr);
  benchmark::Initialize(&benchmarkArgc, benchmarkArgs.data());
  if (benchmark::ReportUnrecognizedArguments(benchmarkArgc, benchmarkArgs.data())) return 2;

  // What bench/report.py says about the run besides the runs themselves.
  benchmark::AddCustomContext("cpu_model", cpuModel());
  benchmark::AddCustomContext("repetitions", std::to_string(options.repetitions));
  benchmark::AddCustomContext("quick", options.quick ? "true" : "false");

  std::error_code error;
  std::filesystem::create_directories(options.outDir, error);
  if (error) fatal("cannot make " + options.outDir);
  Reporter reporter(options.outDir + "/results.json");

  qvtest::startJvm({options.libraryDir + "/Quorvane.jar:" + QV_LOADER_JAR, false});
  qvtest::loadLibrary(options.libraryDir + "/libQuorvaneNative.so");
  JNIEnv *env = qvtest::jvm();
  const Simulator &sim = simulator(options.libraryDir);

  for (std::size_t i = 0; i < options.sizes.size(); ++i) {
    const Size &size = options.sizes[i];
    std::fprintf(stderr, "== %d x %d\n", size.width, size.height);
    Session session;
    openSession(env, sim, session, size);
    const std::string prefix = std::to_string(size.width) + "x" + std::to_string(size.height) + "/";
    registerBenchmarks(env, sim, session, options, prefix);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
    if (i == 0 && options.soakFrames > 0) {
      registerSoak(env, sim, session, options.soakFrames, prefix);
      benchmark::RunSpecifiedBenchmarks(&reporter);
      benchmark::ClearRegisteredBenchmarks();
    }
    closeSession(env, sim, session);
  }
  reporter.finish();
  std::printf("results: %s/results.json\n", options.outDir.c_str());
  // A call that failed is an error; a missed target is a finding, not a failure.
  return reporter.failed() ? 1 : 0;
}
