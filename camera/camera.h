// Camera control: bring-up and release, frame acquisition, set-up and triggering, and the
// automatic adjustments over the last frame.
// Plain procedures over the state in camera/state.h; the JNI glue in jni/ only hands
// them array elements and lengths.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

// Loads the driver and conversion libraries from the library's own folder (the driver
// also by bare name) and resolves every entry point. 0, kStatusNotLoaded or
// kStatusMissingEntryPoint.
int loadVendorLibraries();

// The bring-up steps after loading: open board 0, read its sizes and colour flag,
// allocate and map the frame buffer, get its event. The first failing call ends them
// with its status; what was already filled into result stays.
int bringUpCamera(std::array<int, 4> &result);

// Brings camera 0 up: {status, fullWidth, fullHeight, isColor}.
std::array<int, 4> initCamera();
// Deletes the tables, stops the camera, frees the buffer, closes the board and unloads
// both libraries. Returns CLOSEBOARD's result, or kStatusNotLoaded when nothing is loaded.
int releaseCamera();

// How long one acquisition keeps waiting through consecutive timed-out waits before it
// gives up, in milliseconds: 30 minutes. In video mode the next complete frame can take
// two exposures, so this serves exposures of 10 minutes and more in either mode, and
// still ends an acquisition on a driver that never completes the frame. Counted as the
// sum of the time-outs of the waits that timed out, each of which waited at least that
// long, so no clock is read.
inline constexpr int kMaxTimedOutWaitMs = 30 * 60 * 1000;
// Wait per attempt, in milliseconds.
inline constexpr int kVideoWaitMs = 2000;
inline constexpr int kTriggeredWaitMs = 5000;

// Brings one complete frame into frameBuffer: 0, a driver status, or
// kStatusFrameIncomplete.
int acquireFrame();

// Take a frame and hand it over into `pixels`, which holds `count` elements (null
// allowed). 0, or kStatusFrameIncomplete on any failure; nothing is written past count.
int acquireRaw(std::int16_t *pixels, std::size_t count);
int acquire8(std::int8_t *pixels, std::size_t count);
int acquireRgb(std::int32_t *pixels, std::size_t count);

// The 14 settings elements SetUpCamera needs.
inline constexpr std::size_t kSettingsCount = 14;
inline constexpr int kSetUpPauseMs = 1200;

// SETMODE's mode word: bit 0 set for triggered mode, the camera mode from bit 4 up.
int modeWord(int mode, int videoMode);
// True when the camera mode fits bits 4 to 31 of the mode word: 0 (standing for mode 3)
// to 0x0FFFFFFF. A larger or negative mode would lose its top bits in the shift and
// reach the driver as another mode (0x10000001 as mode 1).
bool modeFitsWord(int mode);

int setUpCamera(const std::int32_t *settings, std::size_t count);
int runCocAsVideo();
int stopCoc();

// ---- Automatic adjustments over the last frame ---------------------------------------

// region: {x, y, width, height}, count elements (null allowed); the rounded width and
// height are written back. Returns {red, green, blue, status}.
std::array<int, 4> whiteBalance(std::int32_t *region, std::size_t count);

// region: {x, y, width, height}. Returns {displayMin, displayMax}.
std::array<int, 2> autoMinMax(int proportional, const std::int32_t *region, std::size_t count);

}  // namespace qv
