// The simulated board's sensor timeline and frame writing.
#include "sim/driver_board.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "sim/control_internal.h"

namespace qvsim_driver {

namespace {

constexpr std::size_t kPageBytes = 4096;

// While a script is active the timeline cannot see when it ends other than through a
// driver call, so an otherwise immediate video frame re-checks at this pace.
constexpr auto kScriptPoll = std::chrono::milliseconds(5);

}  // namespace

void AlignedDelete::operator()(std::byte *p) const {
  ::operator delete[](p, std::align_val_t{kPageBytes});
}

BufferMemory allocateBufferMemory(std::size_t bytes) {
  auto *p = static_cast<std::byte *>(::operator new[](bytes, std::align_val_t{kPageBytes}));
  std::memset(p, 0, bytes);
  return BufferMemory(p);
}

Board::~Board() { shutdown(); }

void Board::openLocked(const BoardSettings &fresh) {
  settings = fresh;
  mode = CameraMode{};
  mode.exposureMs = settings.defaultExposureMs;
  running = false;
  exposing_ = false;
  scriptArmed = false;
  sensorFrame_ = kQvSimFirstFrameNumber;
  for (const int number : queue) {
    if (buffers[number]) {
      buffers[number]->queued = false;
      buffers[number]->status = kBufferIdle;
    }
  }
  queue.clear();
  if (!scene_ || scenePattern_ != settings.pattern) {
    scene_ = makeScene(settings.pattern);
    scenePattern_ = settings.pattern;
  }
  wake_.notify_all();
}

void Board::startWorker() {
  if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
}

void Board::shutdown() {
  {
    std::lock_guard lock(mutex);
    closed = true;
    quit_ = true;
    running = false;
    wake_.notify_all();
  }
  if (worker_.joinable()) worker_.join();
  std::lock_guard lock(mutex);
  queue.clear();
  for (int number = 0; number < kMaxBuffers; ++number) freeBufferLocked(number);
}

int Board::imageWidthLocked() const { return std::max(1, settings.fullWidth / mode.hbin); }
int Board::imageHeightLocked() const { return std::max(1, settings.fullHeight / mode.vbin); }

Clock::duration Board::readoutLocked() const {
  switch (mode.mode) {
    case kModeFast:
      return std::chrono::milliseconds(2);
    case kModeLowNoise:
      return std::chrono::milliseconds(10);
    default:
      return std::chrono::milliseconds(5);
  }
}

void Board::startCameraLocked() {
  if (running) return;
  running = true;
  exposing_ = false;
  // The first video frame needs a whole exposure and a readout.
  nextVideoFrame_ = Clock::now() + std::chrono::milliseconds(mode.exposureMs) + readoutLocked();
  wake_.notify_all();
}

void Board::stopCameraLocked() {
  running = false;
  exposing_ = false;
  wake_.notify_all();
}

void Board::triggerLocked() {
  // Only a running camera in triggered mode with no exposure under way takes a trigger.
  if (!running || !mode.triggered || exposing_) return;
  exposing_ = true;
  exposureEnd_ = Clock::now();
  if (mode.exposureMs > 0)
    exposureEnd_ += std::chrono::milliseconds(mode.exposureMs) + readoutLocked();
  wake_.notify_all();
}

void Board::unqueueLocked(int number) {
  const auto found = std::find(queue.begin(), queue.end(), number);
  if (found != queue.end()) queue.erase(found);
  if (buffers[number]) buffers[number]->queued = false;
}

void Board::freeBufferLocked(int number) {
  if (!buffers[number]) return;
  unqueueLocked(number);
  if (buffers[number]->ownsEvent) closeEvent(buffers[number]->event);
  buffers[number].reset();
}

FrameParams Board::frameParamsLocked(unsigned frame) const {
  FrameParams params;
  params.frame = frame;
  params.sensorWidth = settings.fullWidth;
  params.sensorHeight = settings.fullHeight;
  params.hbin = mode.hbin;
  params.vbin = mode.vbin;
  params.color = settings.color;
  params.exposureMs = mode.exposureMs;
  params.gainPercent = mode.gainPercent;
  params.readNoiseDn = mode.mode == kModeFast ? 4.0 : (mode.mode == kModeLowNoise ? 1.5 : 2.5);
  params.seed = settings.seed;
  return params;
}

void Board::writeScriptFrameLocked(Buffer &buffer, int limitBytes) {
  writeFrameLocked(buffer, limitBytes, sensorFrame_++, false);
}

void Board::writeFrameLocked(Buffer &buffer, int limitBytes, std::uint32_t sensorFrame,
                             bool onWorker) {
  // Frames are numbered from qvsim's counter, in the order they are written: the k-th
  // frame since qvsim_reset is kQvSimFirstFrameNumber + k. The pattern
  // (qvsim_pattern_value(x, y, width, number)), the noise and the moving object follow
  // that number.
  const unsigned frame = qvsim_next_frame_number();
  lastFrame_ = frame;
  haveLastFrame_ = true;
  if (!buffer.memory) return;
  const int width = imageWidthLocked(), height = imageHeightLocked();
  const std::size_t frameBytes =
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * sizeof(std::uint16_t);
  const std::size_t limit = std::min(
      static_cast<std::size_t>(std::max(0, std::min(limitBytes, buffer.size))), frameBytes);
  auto *words = reinterpret_cast<std::uint16_t *>(buffer.memory.get());
  if (!settings.fast) {
    const FrameParams params = frameParamsLocked(frame);
    // The worker renders with its own generator, so that its frames rendered ahead and
    // now share one chart: a chart takes several frames' time to make.
    SceneGenerator &scene = onWorker ? workerScene() : *scene_;
    if (onWorker && aheadReady_ && aheadKey_ == AheadKey{params, width, height, settings.pattern}) {
      std::memcpy(words, ahead_.data(), limit);
    } else if (limit == frameBytes) {
      scene.render(words, width, height, params);
    } else {
      // The buffer takes only part of the frame: nothing may be written past that part.
      scratch_.resize(frameBytes / sizeof(std::uint16_t));
      scene.render(scratch_.data(), width, height, params);
      std::memcpy(words, scratch_.data(), limit);
    }
  }
  if (settings.stamp) {
    // 12 bits a word, low bits first, in as many of the first three words as fit.
    const std::uint16_t stamp[3] = {static_cast<std::uint16_t>(sensorFrame & 0xFFFu),
                                    static_cast<std::uint16_t>((sensorFrame >> 12) & 0xFFFu),
                                    static_cast<std::uint16_t>((sensorFrame >> 24) & 0xFFu)};
    const std::size_t count = std::min<std::size_t>(3, limit / sizeof(std::uint16_t));
    std::memcpy(words, stamp, count * sizeof(std::uint16_t));
  }
}

void Board::finishSensorFrameLocked() {
  // While a script is active the script is the sensor: the timeline completes nothing.
  if (qvsim_script_active() != 0) return;
  const std::uint32_t sensorFrame = sensorFrame_++;
  if (queue.empty()) return;
  const int number = queue.front();
  queue.pop_front();
  Buffer &buffer = *buffers[number];
  buffer.queued = false;
  writeFrameLocked(buffer, buffer.queuedBytes, sensorFrame, true);
  buffer.status = kBufferComplete;
  signalEvent(buffer.event);
}

SceneGenerator &Board::workerScene() {
  if (!workerScene_ || workerScenePattern_ != settings.pattern) {
    workerScene_.reset();
    workerScene_ = makeScene(settings.pattern);
    workerScenePattern_ = settings.pattern;
  }
  return *workerScene_;
}

bool Board::renderAheadLocked(std::unique_lock<std::mutex> &lock) {
  if (!running || settings.fast || qvsim_script_active() != 0) return false;
  // Before any frame was written the guess is the first number qvsim hands out; when it
  // is wrong, the render has at least made the scene's chart.
  const unsigned next = haveLastFrame_ ? lastFrame_ + 1 : kQvSimFirstFrameNumber;
  const AheadKey key{frameParamsLocked(next), imageWidthLocked(), imageHeightLocked(),
                     settings.pattern};
  if (aheadTried_ && aheadKey_ == key) return false;
  // Marked as tried first: should the memory not be had, the worker does not try again
  // before every wait, and the frame is rendered when it is written.
  aheadKey_ = key;
  aheadTried_ = true;
  aheadReady_ = false;
  SceneGenerator &scene = workerScene();
  ahead_.resize(static_cast<std::size_t>(key.width) * static_cast<std::size_t>(key.height));
  lock.unlock();
  bool rendered = true;
  try {
    scene.render(ahead_.data(), key.width, key.height, key.params);
  } catch (...) {
    rendered = false;  // the scene's memory could not be had
  }
  lock.lock();
  aheadReady_ = rendered;
  return true;
}

void Board::skipPassedFramesLocked(Clock::duration period) {
  const Clock::time_point now = Clock::now();
  if (nextVideoFrame_ > now) return;
  // The sensor completed these frames with nobody taking them: they are lost, but counted.
  const auto passed = (now - nextVideoFrame_) / period + 1;
  nextVideoFrame_ += passed * period;
  if (qvsim_script_active() == 0) sensorFrame_ += static_cast<std::uint32_t>(passed);
}

void Board::run() {
  std::unique_lock lock(mutex);
  while (!quit_) {
    try {
      if (!running) {
        wake_.wait(lock);
      } else if (mode.triggered) {
        if (!exposing_) {
          if (!renderAheadLocked(lock)) wake_.wait(lock);
        } else if (Clock::now() < exposureEnd_) {
          if (!renderAheadLocked(lock)) wake_.wait_until(lock, exposureEnd_);
        } else {
          exposing_ = false;
          finishSensorFrameLocked();
        }
      } else if (mode.exposureMs == 0) {
        // As fast as possible: every queued buffer gets a frame at once.
        if (queue.empty()) {
          if (!renderAheadLocked(lock)) wake_.wait(lock);
        } else if (qvsim_script_active() != 0) {
          wake_.wait_for(lock, kScriptPoll);
        } else {
          finishSensorFrameLocked();
        }
      } else {
        // Video frames follow each other at the exposure time, or the readout time if
        // that is longer. Frames that finish with nothing queued, or that the worker
        // fell behind on, are lost rather than bunched up; with nothing queued the
        // worker sleeps until a buffer comes, which then gets the next frame to finish.
        const Clock::duration period =
            std::max<Clock::duration>(std::chrono::milliseconds(mode.exposureMs), readoutLocked());
        if (queue.empty()) {
          // A buffer queued while the worker renders ahead counts as queued in time for
          // the frames that finish meanwhile: the worker is late, not the caller.
          if (!renderAheadLocked(lock)) {
            wake_.wait(lock);
            skipPassedFramesLocked(period);
          }
        } else if (Clock::now() < nextVideoFrame_) {
          if (!renderAheadLocked(lock)) wake_.wait_until(lock, nextVideoFrame_);
        } else {
          finishSensorFrameLocked();
          nextVideoFrame_ += period;
          skipPassedFramesLocked(period);
        }
      }
    } catch (...) {
      // Memory for a frame could not be had: that frame is lost, the timeline goes on.
    }
  }
}

}  // namespace qvsim_driver
