// One open board of the simulated driver: its settings, camera mode, buffers and the
// sensor timeline that runs on a worker thread. driver.cpp validates the entry points'
// arguments and works on a Board under its mutex; this file owns the timeline and the
// writing of frames.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "sim/driver_pages.h"
#include "sim/scene.h"
#include "sim/sim_event.h"

namespace qvsim_driver {

using Clock = std::chrono::steady_clock;

// Buffer status word, bits 0-1.
inline constexpr std::uint32_t kBufferIdle = 0;      // never queued, or taken off the list
inline constexpr std::uint32_t kBufferQueued = 1;    // waiting for a frame
inline constexpr std::uint32_t kBufferComplete = 2;  // holds a frame
// Bits 12-15: the buffer has to be queued again before it can take a frame.
inline constexpr std::uint32_t kBufferOverrun = 0x1000;    // only ever reported by scripts
inline constexpr std::uint32_t kBufferCancelled = 0x2000;  // taken off the list while queued

// Camera modes, bits 4 and up of SETMODE's mode word.
inline constexpr int kModeFast = 1;      // short readout, more read noise
inline constexpr int kModeLowNoise = 2;  // long readout, less read noise
inline constexpr int kModeNormal = 3;

inline constexpr int kMaxBuffers = 16;

struct AlignedDelete {
  void operator()(std::byte *p) const;
};
using BufferMemory = std::unique_ptr<std::byte[], AlignedDelete>;
// Zero-filled memory of `bytes` bytes on a page boundary; throws std::bad_alloc. From the
// heap, not from allocatePages, so that memory checkers see any access past its end.
BufferMemory allocateBufferMemory(std::size_t bytes);

struct Buffer {
  BufferMemory memory;
  int size = 0;  // bytes allocated
  bool mapped = false;
  EventHandle event = nullptr;
  bool ownsEvent = false;  // false for the invalid handle of the "invalid_event" setting
  std::uint32_t status = kBufferIdle;
  bool queued = false;
  int queuedBytes = 0;  // how much of the buffer the next frame may fill
};

// The qvsim settings as read at INITBOARD.
struct BoardSettings {
  int fullWidth = 0;
  int fullHeight = 0;
  bool color = false;
  bool pattern = false;
  bool fast = false;
  bool invalidEvent = false;
  bool stamp = false;  // the first three words of every frame carry the sensor's count
  int oversize = 0;
  std::uint64_t seed = 0;
  int defaultExposureMs = 0;
};

struct CameraMode {
  bool triggered = false;
  int mode = kModeNormal;
  int exposureMs = 0;
  int gainPercent = 100;
  int hbin = 1;
  int vbin = 1;
};

class Board {
 public:
  Board() = default;
  Board(const Board &) = delete;
  Board &operator=(const Board &) = delete;
  ~Board();

  // Everything below is guarded by mutex; the *Locked calls expect it held.
  std::mutex mutex;

  bool closed = false;
  BoardSettings settings;
  CameraMode mode;
  bool running = false;
  std::unique_ptr<Buffer> buffers[kMaxBuffers];
  std::deque<int> queue;           // buffer numbers in the order they were queued
  bool scriptArmed = false;        // a step of the script is armed...
  unsigned scriptArmedSerial = 0;  // ...this one (qvsim_script_serial)

  // Takes the settings and resets mode, camera and queue as a fresh open does.
  void openLocked(const BoardSettings &fresh);
  // Starts the worker thread; throws std::system_error when the system refuses.
  void startWorker();
  // Stops and joins the worker and frees every buffer and event. Safe to repeat.
  // Must be called without the mutex held.
  void shutdown();

  int imageWidthLocked() const;
  int imageHeightLocked() const;

  void startCameraLocked();
  void stopCameraLocked();
  void triggerLocked();
  // Wakes the timeline after the queue, the mode or the script changed.
  void wakeLocked() { wake_.notify_all(); }

  void freeBufferLocked(int number);
  void unqueueLocked(int number);

  // Writes a frame that a script makes into the buffer (at most `limitBytes` of it): it
  // counts as a frame the sensor completed.
  void writeScriptFrameLocked(Buffer &buffer, int limitBytes);

 private:
  void run();
  // A frame finished on the sensor: the oldest queued buffer receives it, unless a
  // script is active or nothing is queued; then the frame is lost.
  void finishSensorFrameLocked();
  Clock::duration readoutLocked() const;
  // Moves the next video frame past now, on the sensor's period grid.
  void skipPassedFramesLocked(Clock::duration period);
  FrameParams frameParamsLocked(unsigned frame) const;
  // Writes a frame into the buffer (at most `limitBytes` of it), taking the next frame
  // number; in "fast" mode only the number is taken and the pixels stay as they are.
  // With the "stamp" setting the first three words then get the sensor's count
  // `sensorFrame`, in every mode. `onWorker`: called by the worker thread, which may
  // copy the frame it rendered ahead instead of rendering it now.
  void writeFrameLocked(Buffer &buffer, int limitBytes, std::uint32_t sensorFrame, bool onWorker);
  // Worker only, before it waits: renders the frame it expects to write next into
  // ahead_, with the mutex released, unless that frame was already tried. Returns true
  // when it released the mutex, so that the caller looks at the state afresh. Before
  // the first frame it renders the frame qvsim numbers first.
  bool renderAheadLocked(std::unique_lock<std::mutex> &lock);
  // Worker only: its scene generator, made for the present "pattern" setting.
  SceneGenerator &workerScene();

  std::condition_variable wake_;
  std::thread worker_;
  bool quit_ = false;
  bool exposing_ = false;          // triggered mode: an exposure is under way
  Clock::time_point exposureEnd_;  // ...and its frame finishes then
  Clock::time_point nextVideoFrame_;
  // Count of the next frame the sensor completes, delivered or lost (the frame stamp).
  std::uint32_t sensorFrame_ = 0;
  std::unique_ptr<SceneGenerator> scene_;
  bool scenePattern_ = false;
  std::vector<std::uint16_t, PageAllocator<std::uint16_t>> scratch_;

  // The frame rendered ahead. Rendering a large frame takes a good part of a frame
  // period; done when the frame finishes, it would hold up the buffer's event by that
  // much, and a caller that queues its one buffer again only after the event would miss
  // the next frame. So while the worker waits it renders the frame it expects next:
  // the one numbered after the last frame written (before the first, the first number
  // qvsim hands out), with the camera's present mode. A frame written with exactly that
  // number, mode and size is copied from here; any other (a script's frames, another
  // board's in between, a changed mode) is rendered when written. The ahead* and
  // workerScene* members belong to the worker thread alone, which uses workerScene_, a
  // generator of its own, and ahead_ with the mutex released; scene_ serves the
  // scripts' frames, written by the callers' threads.
  struct AheadKey {
    FrameParams params;
    int width = 0, height = 0;
    bool pattern = false;
    bool operator==(const AheadKey &) const = default;
  };
  bool haveLastFrame_ = false;  // lastFrame_ holds the number of the last frame written
  unsigned lastFrame_ = 0;      // (both under the mutex: scripts write frames too)
  AheadKey aheadKey_;
  bool aheadTried_ = false;  // aheadKey_'s frame was rendered or failed: not again
  bool aheadReady_ = false;  // ahead_ holds aheadKey_'s frame
  std::unique_ptr<SceneGenerator> workerScene_;
  bool workerScenePattern_ = false;
  std::vector<std::uint16_t, PageAllocator<std::uint16_t>> ahead_;
};

}  // namespace qvsim_driver
