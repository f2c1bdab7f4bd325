// The simulated conversion library (pcocnv): lookup tables owned by the library and the
// conversions of 12-bit frames into 8-bit grey, pseudo-colour and colour pixels, plus
// the grey-world white balance of a colour mosaic.
//
// Status codes (0 is success; creation calls return a null handle instead):
//   1  bad table: null, not a live table, or a table of the wrong kind
//   2  null pointer argument (frame, pixels, words or a factor out-parameter)
//   3  bad size: width or height <= 0
//   4  unsupported mode (conversions: 0 grey, 18 pseudo-colour, 2 colour; AUTOBALANCE: 0),
//      or percentile bounds of AUTOBALANCE not 0 <= low < high <= 100
//   5  AUTOBALANCE: image smaller than 4 x 4 (the width counts the row markers)
//   6  AUTOBALANCE: a colour channel's mean is 0
//   7  AUTOBALANCE: out of memory for its histograms
// An injected fault (qvsim_fail) returns whatever status it was armed with.
//
// Every entry point reports itself to qvsim_enter with its integer arguments (pointers
// as their address) and its doubles, and its result to qvsim_leave.
#include "vendor/conversion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <type_traits>
#include <unordered_map>

#include "sim/control.h"
#include "sim/luts.h"

namespace {

using qvsim::kInputLevels;
using qvsim::kInputMask;

constexpr int kBadTable = 1;
constexpr int kNullPointer = 2;
constexpr int kBadSize = 3;
constexpr int kBadMode = 4;
constexpr int kTooSmall = 5;
constexpr int kNoSignal = 6;
constexpr int kNoMemory = 7;

constexpr int kModeGrey = 0;
constexpr int kModeColour = 2;
constexpr int kModePseudo = 18;

// Kind words at the start of every table, so a table in memory tells what it is. Which
// pointers are live tables is decided by the registry alone; the words are not trusted.
constexpr std::uint32_t kGreyMagic = 0x51564257u;    // "QVBW"
constexpr std::uint32_t kPseudoMagic = 0x51565053u;  // "QVPS"
constexpr std::uint32_t kColourMagic = 0x5156434Cu;  // "QVCL"

// What CONVERT_SET_EX ranges: a window, a gamma and the 4096 levels they give.
struct GreyMap {
  std::uint32_t magic = kGreyMagic;
  int low = 0;
  int high = kInputLevels - 1;
  double gamma = 1.0;
  std::uint8_t level[kInputLevels];
};

// A black-and-white table is a grey map; its handle points at the map.
struct BwTable {
  GreyMap map;
};

// A pseudo-colour table: an 8-byte header (kind word and a reserved word), then a grey
// map laid out exactly like a black-and-white table, then the colour of every input
// value. Its handle points at the header; handle + 8 points at the grey map, which is
// what callers hand to CONVERT_SET_EX to range it.
struct PseudoTable {
  std::uint32_t magic = kPseudoMagic;
  std::uint32_t reserved = 0;
  GreyMap map;
  std::uint32_t rgb[kInputLevels];
};
static_assert(offsetof(PseudoTable, map) == kPseudoLutRangeOffset);
static_assert(offsetof(BwTable, map) == 0);

struct ColourTable {
  std::uint32_t magic = kColourMagic;
  int low[3] = {0, 0, 0};
  int high[3] = {kInputLevels - 1, kInputLevels - 1, kInputLevels - 1};
  double gamma = 1.0;
  double saturation = 100.0;
  int saturation256 = 256;  // saturation as a factor in 1/256
  std::uint8_t level[3][kInputLevels];
};

enum class Kind { Bw, Pseudo, Colour };

// Live tables by address. Conversions hold the lock shared, so a table cannot be
// deleted or re-ranged under a running conversion; the others hold it exclusively.
std::shared_mutex gTablesMutex;
std::unordered_map<std::uintptr_t, Kind> &tables() {
  static std::unordered_map<std::uintptr_t, Kind> registry;
  return registry;
}

// Caller holds gTablesMutex.
bool isLive(const void *table, Kind kind) {
  if (table == nullptr) return false;
  const auto found = tables().find(reinterpret_cast<std::uintptr_t>(table));
  return found != tables().end() && found->second == kind;
}

void fillPseudo(PseudoTable &table) {
  std::uint32_t palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = qvsim::pseudoColour(i);
  for (int v = 0; v < kInputLevels; ++v) table.rgb[v] = palette[table.map.level[v]];
}

void rangeGrey(GreyMap &map, int low, int high, double gamma) {
  map.low = low;
  map.high = high;
  map.gamma = qvsim::sanitizeGamma(gamma);
  qvsim::buildLevels(map.level, low, high, map.gamma);
}

void rangeColour(ColourTable &table, const int (&low)[3], const int (&high)[3], double gamma,
                 double saturation) {
  table.gamma = qvsim::sanitizeGamma(gamma);
  for (int c = 0; c < 3; ++c) {
    table.low[c] = low[c];
    table.high[c] = high[c];
    qvsim::buildLevels(table.level[c], low[c], high[c], table.gamma);
  }
  // Negative means grey; not finite means unchanged; very large is capped, as every
  // channel saturates long before.
  if (!std::isfinite(saturation)) saturation = 100.0;
  saturation = saturation < 0.0 ? 0.0 : (saturation > 10000.0 ? 10000.0 : saturation);
  table.saturation = saturation;
  table.saturation256 = static_cast<int>(std::lround(saturation * 256.0 / 100.0));
}

long long address(const void *p) {
  return static_cast<long long>(reinterpret_cast<std::uintptr_t>(p));
}

// Records the call; returns true with *status set when a fault is armed.
template <std::size_t N>
bool enter(const char *name, const long long (&args)[N], int *status) {
  return qvsim_enter(name, static_cast<int>(N), args, 0, nullptr, status) != 0;
}
template <std::size_t N, std::size_t M>
bool enter(const char *name, const long long (&args)[N], const double (&reals)[M], int *status) {
  return qvsim_enter(name, static_cast<int>(N), args, static_cast<int>(M), reals, status) != 0;
}

int leave(int result) {
  qvsim_leave(result);
  return result;
}
void *leaveHandle(void *handle) {
  qvsim_leave(handle != nullptr ? 1 : 0);
  return handle;
}

bool validCreate(int bits, int low, int high, int kind) {
  return bits == kLutBits && low == kLutLow && high == kLutHigh && kind == 0;
}

template <typename Table>
void *create(const char *name, Kind kind, int bits, int low, int high, int tableKind) {
  int status = 0;
  if (enter(name, {bits, low, high, tableKind}, &status)) return leaveHandle(nullptr);
  if (!validCreate(bits, low, high, tableKind)) return leaveHandle(nullptr);
  // No exception may leave a C entry point: out of memory is a null handle.
  auto *table = new (std::nothrow) Table;
  if (table == nullptr) return leaveHandle(nullptr);
  if constexpr (std::is_same_v<Table, ColourTable>) {
    rangeColour(*table, table->low, table->high, 1.0, 100.0);
  } else if constexpr (std::is_same_v<Table, PseudoTable>) {
    rangeGrey(table->map, 0, kInputLevels - 1, 1.0);
    fillPseudo(*table);
  } else {
    rangeGrey(table->map, 0, kInputLevels - 1, 1.0);
  }
  try {
    std::unique_lock lock(gTablesMutex);
    tables()[reinterpret_cast<std::uintptr_t>(table)] = kind;
  } catch (const std::bad_alloc &) {
    delete table;
    return leaveHandle(nullptr);
  }
  return leaveHandle(table);
}

template <typename Table>
int destroy(const char *name, Kind kind, void *handle) {
  int status = 0;
  if (enter(name, {address(handle)}, &status)) return leave(status);
  {
    std::unique_lock lock(gTablesMutex);
    if (!isLive(handle, kind)) return leave(kBadTable);
    tables().erase(reinterpret_cast<std::uintptr_t>(handle));
  }
  delete static_cast<Table *>(handle);
  return leave(0);
}

// Index i of a row or column of n, where one step outside [0, n) is mirrored about the
// edge pixel so that it keeps the colour of the Bayer site it stands for (-1 -> 1,
// n -> n - 2).
int mirrored(int i, int n) {
  if (i < 0) return n > 1 ? 1 : 0;
  if (i >= n) return n > 1 ? n - 2 : 0;
  return i;
}

// Each channel through its levels, then the saturation as a blend with the luminance. At
// 100 % the blend gives every channel back unchanged; skipping it there halves the time
// of a colour conversion.
std::uint32_t colourPixel(const ColourTable &table, int saturation256, unsigned r, unsigned g,
                          unsigned b) {
  int rr = table.level[0][r];
  int gg = table.level[1][g];
  int bb = table.level[2][b];
  if (saturation256 != 256) {
    const int luma = (77 * rr + 150 * gg + 29 * bb) >> 8;
    rr = std::clamp(luma + (((rr - luma) * saturation256) >> 8), 0, 255);
    gg = std::clamp(luma + (((gg - luma) * saturation256) >> 8), 0, 255);
    bb = std::clamp(luma + (((bb - luma) * saturation256) >> 8), 0, 255);
  }
  return (static_cast<std::uint32_t>(rr) << 16) | (static_cast<std::uint32_t>(gg) << 8) |
         static_cast<std::uint32_t>(bb);
}

// Bilinear demosaicing of an RGGB mosaic (R at even row and column, B at odd row and
// column), then colourPixel. Walking along a row, each column contributes the sum of its
// words above and below and its own word, which serve three pixels in turn.
void convertColour(const ColourTable &table, int width, int height, const std::uint16_t *frame,
                   std::uint32_t *out) {
  const int saturation256 = table.saturation256;
  for (int y = 0; y < height; ++y) {
    const std::uint16_t *up = frame + static_cast<std::size_t>(mirrored(y - 1, height)) * width;
    const std::uint16_t *mid = frame + static_cast<std::size_t>(y) * width;
    const std::uint16_t *down = frame + static_cast<std::size_t>(mirrored(y + 1, height)) * width;
    std::uint32_t *line = out + static_cast<std::size_t>(y) * width;
    const auto aboveBelow = [&](int x) {
      x = mirrored(x, width);
      return (up[x] & kInputMask) + (down[x] & kInputMask);
    };
    const auto own = [&](int x) { return mid[mirrored(x, width)] & kInputMask; };
    const bool redRow = (y & 1) == 0;
    // Left, centre and right column of the pixel at x.
    unsigned aboveBelowL = aboveBelow(-1), aboveBelowC = aboveBelow(0), ownL = own(-1),
             ownC = own(0);
    for (int x = 0; x < width; ++x) {
      const unsigned aboveBelowR = aboveBelow(x + 1), ownR = own(x + 1);
      unsigned r, g, b;
      if (redRow == ((x & 1) == 0)) {
        // A red or a blue site: green from the cross, the other from the diagonals.
        const unsigned diagonal = (aboveBelowL + aboveBelowR + 2) >> 2;
        g = (ownL + ownR + aboveBelowC + 2) >> 2;
        r = redRow ? ownC : diagonal;
        b = redRow ? diagonal : ownC;
      } else {
        // A green site: the horizontal pair is the other colour of this row, the vertical
        // pair the one of the rows above and below.
        const unsigned horizontal = (ownL + ownR + 1) >> 1;
        const unsigned vertical = (aboveBelowC + 1) >> 1;
        g = ownC;
        r = redRow ? horizontal : vertical;
        b = redRow ? vertical : horizontal;
      }
      line[x] = colourPixel(table, saturation256, r, g, b);
      aboveBelowL = aboveBelowC;
      aboveBelowC = aboveBelowR;
      ownL = ownC;
      ownC = ownR;
    }
  }
}

// What the three conversions share: the call is recorded, the table and the arguments
// checked, then body(table, frame, pixels) runs with the tables locked shared.
template <typename Table, typename Pixel, typename Body>
int convert(const char *name, Kind kind, int expectedMode, int mode, int width, int height,
            const void *frame, void *pixels, void *table, Body body) {
  int status = 0;
  if (enter(name, {mode, width, height, address(frame), address(pixels), address(table)}, &status))
    return leave(status);
  std::shared_lock lock(gTablesMutex);
  if (!isLive(table, kind)) return leave(kBadTable);
  if (frame == nullptr || pixels == nullptr) return leave(kNullPointer);
  if (width <= 0 || height <= 0) return leave(kBadSize);
  if (mode != expectedMode) return leave(kBadMode);
  body(*static_cast<const Table *>(table), static_cast<const std::uint16_t *>(frame),
       static_cast<Pixel *>(pixels));
  return leave(0);
}

using Histogram = std::array<std::uint32_t, kInputLevels>;

// The value at rank (count - 1) * percent / 100 of a histogram, rounded down for the
// lower bound and up for the upper one.
unsigned percentileValue(const Histogram &histogram, std::uint64_t count, int percent,
                         bool roundUp) {
  const std::uint64_t scaled = (count - 1) * static_cast<std::uint64_t>(percent);
  const std::uint64_t rank = roundUp ? (scaled + 99) / 100 : scaled / 100;
  std::uint64_t seen = 0;
  for (unsigned v = 0; v < static_cast<unsigned>(kInputLevels); ++v) {
    seen += histogram[v];
    if (seen > rank) return v;
  }
  return kInputLevels - 1;
}

// Mean of the values between the two percentiles, bounds included; 0 when none.
double clippedMean(const Histogram &histogram, int lowPercent, int highPercent) {
  std::uint64_t count = 0;
  for (const std::uint32_t bin : histogram) count += bin;
  if (count == 0) return 0.0;
  const unsigned from = percentileValue(histogram, count, lowPercent, false);
  const unsigned to = percentileValue(histogram, count, highPercent, true);
  std::uint64_t sum = 0;
  std::uint64_t n = 0;
  for (unsigned v = from; v <= to; ++v) {
    sum += static_cast<std::uint64_t>(v) * histogram[v];
    n += histogram[v];
  }
  return n == 0 ? 0.0 : static_cast<double>(sum) / static_cast<double>(n);
}

int gainFactor(double reference, double mean) {
  const double value = std::round(100.0 * reference / mean);
  return value < 1.0 ? 1 : (value > 32767.0 ? 32767 : static_cast<int>(value));
}

}  // namespace

extern "C" {

QV_VENDOR_EXPORT void *QV_VENDOR_CC CREATE_BWLUT_EX(int bits, int low, int high, int kind) {
  return create<BwTable>("CREATE_BWLUT_EX", Kind::Bw, bits, low, high, kind);
}

QV_VENDOR_EXPORT void *QV_VENDOR_CC CREATE_PSEUDOLUT_EX(int bits, int low, int high, int kind) {
  return create<PseudoTable>("CREATE_PSEUDOLUT_EX", Kind::Pseudo, bits, low, high, kind);
}

QV_VENDOR_EXPORT void *QV_VENDOR_CC CREATE_COLORLUT_EX(int bits, int low, int high, int kind) {
  return create<ColourTable>("CREATE_COLORLUT_EX", Kind::Colour, bits, low, high, kind);
}

QV_VENDOR_EXPORT int QV_VENDOR_CC DELETE_BWLUT_EX(void *table) {
  return destroy<BwTable>("DELETE_BWLUT_EX", Kind::Bw, table);
}

QV_VENDOR_EXPORT int QV_VENDOR_CC DELETE_PSEUDOLUT_EX(void *table) {
  return destroy<PseudoTable>("DELETE_PSEUDOLUT_EX", Kind::Pseudo, table);
}

QV_VENDOR_EXPORT int QV_VENDOR_CC DELETE_COLORLUT_EX(void *table) {
  return destroy<ColourTable>("DELETE_COLORLUT_EX", Kind::Colour, table);
}

// Ranges a black-and-white table (its handle) or a pseudo-colour table (its handle + 8).
// `kind` is recorded but does not change the result.
QV_VENDOR_EXPORT int QV_VENDOR_CC CONVERT_SET_EX(void *table, int low, int high, int kind,
                                                 double gamma) {
  int status = 0;
  if (enter("CONVERT_SET_EX", {address(table), low, high, kind}, {gamma}, &status))
    return leave(status);
  if (table == nullptr) return leave(kBadTable);
  std::unique_lock lock(gTablesMutex);
  if (isLive(table, Kind::Bw)) {
    rangeGrey(static_cast<BwTable *>(table)->map, low, high, gamma);
    return leave(0);
  }
  // Arithmetic on the address only: the pointer is dereferenced once the registry
  // confirms it as a live pseudo-colour table.
  const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(table) - kPseudoLutRangeOffset;
  const auto found = tables().find(base);
  if (found == tables().end() || found->second != Kind::Pseudo) return leave(kBadTable);
  auto *pseudo = reinterpret_cast<PseudoTable *>(base);
  rangeGrey(pseudo->map, low, high, gamma);
  fillPseudo(*pseudo);
  return leave(0);
}

// `kind` is recorded but does not change the result. Saturation is in percent.
QV_VENDOR_EXPORT int QV_VENDOR_CC CONVERT_SET_COL_EX(void *table, int redLow, int greenLow,
                                                     int blueLow, int redHigh, int greenHigh,
                                                     int blueHigh, int kind, double gamma,
                                                     double saturation) {
  int status = 0;
  if (enter("CONVERT_SET_COL_EX",
            {address(table), redLow, greenLow, blueLow, redHigh, greenHigh, blueHigh, kind},
            {gamma, saturation}, &status))
    return leave(status);
  std::unique_lock lock(gTablesMutex);
  if (!isLive(table, Kind::Colour)) return leave(kBadTable);
  rangeColour(*static_cast<ColourTable *>(table), {redLow, greenLow, blueLow},
              {redHigh, greenHigh, blueHigh}, gamma, saturation);
  return leave(0);
}

QV_VENDOR_EXPORT int QV_VENDOR_CC CONV_BUF_12TO8_EX(int mode, int width, int height,
                                                    const void *frame, void *pixels, void *table) {
  return convert<BwTable, std::uint8_t>(
      "CONV_BUF_12TO8_EX", Kind::Bw, kModeGrey, mode, width, height, frame, pixels, table,
      [&](const BwTable &bw, const std::uint16_t *in, std::uint8_t *out) {
        const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        for (std::size_t i = 0; i < n; ++i) out[i] = bw.map.level[in[i] & kInputMask];
      });
}

QV_VENDOR_EXPORT int QV_VENDOR_CC CONV_BUF_12TOPSEUDO_EX(int mode, int width, int height,
                                                         const void *frame, void *pixels,
                                                         void *table) {
  return convert<PseudoTable, std::uint32_t>(
      "CONV_BUF_12TOPSEUDO_EX", Kind::Pseudo, kModePseudo, mode, width, height, frame, pixels,
      table, [&](const PseudoTable &pseudo, const std::uint16_t *in, std::uint32_t *out) {
        const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        for (std::size_t i = 0; i < n; ++i) out[i] = pseudo.rgb[in[i] & kInputMask];
      });
}

QV_VENDOR_EXPORT int QV_VENDOR_CC CONV_BUF_12TOCOL_EX(int mode, int width, int height,
                                                      const void *frame, void *pixels,
                                                      void *table) {
  return convert<ColourTable, std::uint32_t>(
      "CONV_BUF_12TOCOL_EX", Kind::Colour, kModeColour, mode, width, height, frame, pixels, table,
      [&](const ColourTable &colour, const std::uint16_t *in, std::uint32_t *out) {
        convertColour(colour, width, height, in, out);
      });
}

// Grey-world white balance of an RGGB mosaic whose rows each begin with a marker word in
// place of their first pixel; the markers are skipped. Per channel, the mean of the
// values between the `lowPercent` and `highPercent` percentiles of that channel (so hot
// pixels and clipped areas do not pull it); red and blue get the gain that brings their
// mean to the green one, green stays 100. `iterations` is accepted for
// the caller's sake: one pass is exact for this method, so it does not change the result.
// The table must be a live colour table; it is not modified.
QV_VENDOR_EXPORT int QV_VENDOR_CC AUTOBALANCE(int mode, int width, int height, const void *words,
                                              void *colorTable, int zero6, int lowPercent,
                                              int highPercent, int iterations, int *red, int *green,
                                              int *blue) {
  int status = 0;
  if (enter("AUTOBALANCE",
            {mode, width, height, address(words), address(colorTable), zero6, lowPercent,
             highPercent, iterations, address(red), address(green), address(blue)},
            &status))
    return leave(status);
  {
    std::shared_lock lock(gTablesMutex);
    if (!isLive(colorTable, Kind::Colour)) return leave(kBadTable);
  }
  if (words == nullptr || red == nullptr || green == nullptr || blue == nullptr)
    return leave(kNullPointer);
  if (width < 4 || height < 4) return leave(kTooSmall);
  if (mode != 0 || lowPercent < 0 || highPercent > 100 || lowPercent >= highPercent)
    return leave(kBadMode);

  // Histograms of the red, green (both sites) and blue samples.
  const std::unique_ptr<std::array<Histogram, 3>> histograms(new (std::nothrow)
                                                                 std::array<Histogram, 3>{});
  if (!histograms) return leave(kNoMemory);
  auto &histogram = *histograms;
  const auto *in = static_cast<const std::uint16_t *>(words);
  const std::size_t w = static_cast<std::size_t>(width);
  for (int y = 0; y < height; ++y) {
    const std::uint16_t *row = in + static_cast<std::size_t>(y) * w;
    // Even rows hold R G R G ..., odd rows G B G B ...; word 0 is the row marker.
    const int even = (y & 1) == 0 ? 0 : 1;
    const int odd = (y & 1) == 0 ? 1 : 2;
    for (std::size_t x = 2; x < w; x += 2) ++histogram[even][row[x] & kInputMask];
    for (std::size_t x = 1; x < w; x += 2) ++histogram[odd][row[x] & kInputMask];
  }
  const double meanR = clippedMean(histogram[0], lowPercent, highPercent);
  const double meanG = clippedMean(histogram[1], lowPercent, highPercent);
  const double meanB = clippedMean(histogram[2], lowPercent, highPercent);
  if (meanR <= 0.0 || meanG <= 0.0 || meanB <= 0.0) return leave(kNoSignal);

  *red = gainFactor(meanG, meanR);
  *green = 100;
  *blue = gainFactor(meanG, meanB);
  return leave(0);
}

}  // extern "C"
