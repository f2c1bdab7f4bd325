// The display tables: the whole life of the three tables in the conversion library, and
// the pure arithmetic of their ranges, of regions and of histograms. This part knows
// nothing of the camera: camera/ calls into it, never the other way round.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

// ---- Pure arithmetic, free of any state ----------------------------------------------

struct ColorBounds {
  int red;
  int green;
  int blue;
};

// The colour table's upper bounds for factors red, green, blue and display maximum max:
// red and blue bounds are (green / factor) x max, and when one of them is above 4095
// and strictly the larger, all three are scaled down so that it becomes 4095. A factor
// of 0 counts as equal to green. Each bound is truncated toward zero and clamped into
// the int range.
ColorBounds colorBounds(int red, int green, int blue, int max);

struct Region {
  int x;
  int y;
  int width;
  int height;
};

// Rounds toward zero to a multiple of 2 (5 -> 4, -3 -> -2).
int roundToEven(int value);

// The part of a region that lies inside a width x height image, as half-open column
// and row ranges; empty when x0 >= x1 or y0 >= y1.
struct Window {
  int x0;
  int y0;
  int x1;
  int y1;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  int width() const { return x1 - x0; }
  int height() const { return y1 - y0; }
};
Window clipRegion(const Region &region, int imageWidth, int imageHeight);

inline constexpr int kHistogramSize = 4096;
using Histogram = std::array<std::uint32_t, kHistogramSize>;

struct DisplayRange {
  int min;
  int max;
};

// Adds every word of the window of a frame with row stride `stride` to histogram;
// words above 4095 are not counted.
void addToHistogram(Histogram &histogram, const std::uint16_t *frame, int stride,
                    const Window &window);

// Lower bound: the first index from 0 up where the running sum exceeds threshold
// (default 0); upper bound: the first from 4094 down (default 4095). Counter 4095 is
// never summed.
DisplayRange histogramBounds(const Histogram &histogram, long long threshold);

// ---- Tables in the conversion library ----------------------------------------------

// Handles of the three tables; null until created, and again after deleteTables.
extern void *colorLut;
extern void *bwLut;
extern void *pseudoLut;
// Gamma of every table and saturation of the colour table, as the last set-up gave them.
extern double lutParam;
extern double colorParam;

// Creates the colour table when needed and sets its range. Skipped while the
// conversion library is not loaded.
void updateColorLut(int red, int green, int blue, int max);
// Creates the black-and-white table, then the pseudo-colour table, when needed, and
// sets both ranges. Skipped while the conversion library is not loaded.
void updateBwLuts(int min, int max);
// Deletes every table that exists, while the conversion library is loaded, and forgets
// all three handles either way. Release calls it before the library is unloaded.
void deleteTables();
// Puts the handles and parameters back to their values at load, deleting nothing. For
// tests, through resetState.
void resetTableState();

// ---- Regions of the automatic adjustments --------------------------------------------

// Elements of a region array: {x, y, width, height}.
inline constexpr std::size_t kRegionCount = 4;
// The word AUTOBALANCE takes in place of the first pixel of every row.
inline constexpr int kRowMarker = 4078;

}  // namespace qv
