/*
 * Defines the process-wide camera state that state.h declares, every variable
 * constant-initialised, plus the check that a frame may be read and resetState, which restores the
 * same starting values given here.
 */
#include "camera/state.h"

#include <cstdint>

namespace qv {

constinit CameraRecord cameraTable[kCameraCount]{};
constinit const int currentCamera = 0;

constinit platform::ModuleHandle driverLibrary = nullptr;
constinit platform::ModuleHandle conversionLibrary = nullptr;

constinit int lastStatus = 0;
constinit int imageWidth = 0;
constinit int imageHeight = 0;
constinit int imageBytes = 0;
constinit void *frameBuffer = nullptr;
constinit int frameBufferBytes = 0;

constinit int red = 0;
constinit int green = 0;
constinit int blue = 0;
constinit int displayMin = 0;
constinit int displayMax = 4095;

bool frameReadable() {
  if (frameBuffer == nullptr || imageWidth <= 0 || imageHeight <= 0) return false;
  // Two bytes per pixel, computed in 64 bits so the product cannot overflow: 1392 x 1040 gives
  // 2895360 bytes.
  const std::int64_t bytes = std::int64_t{imageWidth} * imageHeight * 2;
  return bytes <= frameBufferBytes;
}

void resetState() {
  // Clears all eight records, not only the current one.
  for (CameraRecord &record : cameraTable) record = CameraRecord{};
  driver = DriverApi{};
  conversion = ConversionApi{};
  driverLibrary = nullptr;
  conversionLibrary = nullptr;
  lastStatus = 0;
  imageWidth = imageHeight = imageBytes = 0;
  frameBuffer = nullptr;
  frameBufferBytes = 0;
  red = green = blue = 0;
  displayMin = 0;
  displayMax = 4095;
  resetTableState();
}

}  // namespace qv
