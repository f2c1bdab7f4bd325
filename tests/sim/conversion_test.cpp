// The simulated conversion library: tables, grey, pseudo-colour and colour conversion,
// the white balance, and its reporting to the control library.
#include "vendor/conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "sim/control.h"
#include "sim/scene.h"

extern "C" {
// Declares each entry point listed by QV_CONVERSION_ENTRY_POINTS as a C function of the type its
// name_fn pointer type points to, so the tests call the simulated library directly.
#define QV_DECLARE(name) std::remove_pointer_t<name##_fn> name;
QV_CONVERSION_ENTRY_POINTS(QV_DECLARE)
#undef QV_DECLARE
}

namespace {

using Words = std::vector<std::uint16_t>;
using Pixels = std::vector<std::uint32_t>;

// Fill value for output pixels that a conversion must not write.
constexpr std::uint32_t kUntouched = 0xDEADBEEFu;

// An RGGB mosaic with one value per site colour.
Words mosaic(int width, int height, int red, int green, int blue) {
  // Even rows alternate red and green from x = 0, odd rows green and blue. For example, a 2 x 2
  // mosaic is {red, green, green, blue}.
  Words words(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      words[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint16_t>(
          (y % 2 == 0) ? (x % 2 == 0 ? red : green) : (x % 2 == 0 ? green : blue));
  return words;
}

// Integer luminance of a 0x00RRGGBB pixel with weights 299, 587 and 114 per mille. For example,
// 0xFF0000 gives 299 * 255 / 1000 = 76.
int luminance(std::uint32_t rgb) {
  return static_cast<int>(299 * ((rgb >> 16) & 0xFF) + 587 * ((rgb >> 8) & 0xFF) +
                          114 * (rgb & 0xFF)) /
         1000;
}

// SetUp creates one table of each kind with the standard arguments. TearDown requires every delete
// to succeed, so a case that deletes one of them must create it again.
class Conversion : public ::testing::Test {
 protected:
  void SetUp() override {
    qvsim_reset();
    bw = CREATE_BWLUT_EX(kLutBits, kLutLow, kLutHigh, 0);
    pseudo = CREATE_PSEUDOLUT_EX(kLutBits, kLutLow, kLutHigh, 0);
    colour = CREATE_COLORLUT_EX(kLutBits, kLutLow, kLutHigh, 0);
    ASSERT_NE(bw, nullptr);
    ASSERT_NE(pseudo, nullptr);
    ASSERT_NE(colour, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(DELETE_BWLUT_EX(bw), 0);
    EXPECT_EQ(DELETE_PSEUDOLUT_EX(pseudo), 0);
    EXPECT_EQ(DELETE_COLORLUT_EX(colour), 0);
    qvsim_reset();
  }

  // Grey conversion, mode 0, treats the input as one row of in.size() pixels, one output byte per
  // word.
  std::vector<std::uint8_t> grey(const Words &in) {
    std::vector<std::uint8_t> out(in.size());
    EXPECT_EQ(CONV_BUF_12TO8_EX(0, static_cast<int>(in.size()), 1, in.data(), out.data(), bw), 0);
    return out;
  }
  // Pseudo-colour conversion, mode 18, over one row, giving one 0x00RRGGBB word per input word.
  Pixels pseudoColour(const Words &in) {
    Pixels out(in.size());
    EXPECT_EQ(
        CONV_BUF_12TOPSEUDO_EX(18, static_cast<int>(in.size()), 1, in.data(), out.data(), pseudo),
        0);
    return out;
  }
  // Colour conversion, mode 2, of a width x height mosaic. The output is prefilled with kUntouched
  // so pixels left unwritten show up.
  Pixels colourOf(const Words &in, int width, int height) {
    Pixels out(in.size(), kUntouched);
    EXPECT_EQ(CONV_BUF_12TOCOL_EX(2, width, height, in.data(), out.data(), colour), 0);
    return out;
  }
  // The pseudo table is ranged through the address kPseudoLutRangeOffset bytes past its handle,
  // not through the handle itself.
  void *pseudoRange() { return static_cast<char *>(pseudo) + kPseudoLutRangeOffset; }

  void *bw = nullptr;
  void *pseudo = nullptr;
  void *colour = nullptr;
};

// ---- Tables ------------------------------------------------------------------------

TEST_F(Conversion, CreationAcceptsOnlyTheStandardArguments) {
  using Create = void *(*)(int, int, int, int);
  // Only 12, 0, 255, 0 is accepted. Each row changes one argument (8 or 16 bits, low 1, high 4095,
  // last argument 1), and every creator must return null for it.
  const Create creators[] = {CREATE_BWLUT_EX, CREATE_PSEUDOLUT_EX, CREATE_COLORLUT_EX};
  const int bad[][4] = {
      {8, 0, 255, 0}, {16, 0, 255, 0}, {12, 1, 255, 0}, {12, 0, 4095, 0}, {12, 0, 255, 1}};
  for (const Create create : creators)
    for (const auto &args : bad) EXPECT_EQ(create(args[0], args[1], args[2], args[3]), nullptr);
}

// Deleting fails for an already deleted handle, null, a stack address, a table of another kind, or
// the pseudo range address. None of these failures may free anything.
TEST_F(Conversion, DeletingABadHandleFailsAndKeepsTheTable) {
  int local = 0;
  void *gone = CREATE_BWLUT_EX(kLutBits, kLutLow, kLutHigh, 0);
  ASSERT_EQ(DELETE_BWLUT_EX(gone), 0);
  EXPECT_NE(DELETE_BWLUT_EX(gone), 0) << "twice";
  EXPECT_NE(DELETE_BWLUT_EX(nullptr), 0);
  EXPECT_NE(DELETE_BWLUT_EX(&local), 0);
  EXPECT_NE(DELETE_BWLUT_EX(pseudo), 0);
  EXPECT_NE(DELETE_BWLUT_EX(pseudoRange()), 0);
  EXPECT_NE(DELETE_PSEUDOLUT_EX(bw), 0);
  EXPECT_NE(DELETE_PSEUDOLUT_EX(colour), 0);
  EXPECT_NE(DELETE_COLORLUT_EX(bw), 0);
  EXPECT_NE(DELETE_COLORLUT_EX(nullptr), 0);
  // All three survive: they still convert (and TearDown deletes them).
  EXPECT_EQ(grey({4095})[0], 255);
  EXPECT_NE(pseudoColour({0})[0], kUntouched);
  EXPECT_EQ(colourOf(mosaic(2, 2, 0, 0, 0), 2, 2)[0], 0u);
}

// ---- Black and white -----------------------------------------------------------------

struct WindowCase {
  // low and high are the window passed to CONVERT_SET_EX. Each pair maps an input word to the grey
  // level it must give.
  int low, high;
  double gamma;
  std::vector<std::pair<int, int>> valueToLevel;
};

TEST_F(Conversion, GreyMapsTheWindowWithGamma) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const WindowCase cases[] = {
      {0, 4095, 1.0, {{0, 0}, {1, 0}, {2048, 128}, {4095, 255}}},
      {1000, 2000, 1.0, {{0, 0}, {1000, 0}, {1200, 51}, {1500, 128}, {2000, 255}, {4000, 255}}},
      {0, 4000, 2.0, {{250, 64}, {1000, 128}, {4000, 255}, {4095, 255}}},
      {0, 4000, 0.5, {{2000, 64}, {4000, 255}}},
      // Unusable gammas count as 1.
      {0, 1000, 0.0, {{250, 64}, {500, 128}}},
      {0, 1000, -2.0, {{250, 64}, {500, 128}}},
      {0, 1000, nan, {{250, 64}, {500, 128}}},
      {0, 1000, inf, {{250, 64}, {500, 128}}},
      // An empty or inverted window is a step at low.
      {2000, 2000, 1.0, {{0, 0}, {1999, 0}, {2000, 255}, {4095, 255}}},
      {3000, 1000, 1.0, {{1000, 0}, {2999, 0}, {3000, 255}}},
      // Words above 12 bits use their low 12 bits.
      {0, 4095, 1.0, {{0xF000, 0}, {0xFFFF, 255}, {0x1000 + 2048, 128}}},
  };
  for (const WindowCase &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.low << ".." << c.high << " gamma " << c.gamma);
    // The same bw table is re-ranged for each case, so each case replaces the previous window.
    ASSERT_EQ(CONVERT_SET_EX(bw, c.low, c.high, 0, c.gamma), 0);
    Words in;
    for (const auto &pair : c.valueToLevel) in.push_back(static_cast<std::uint16_t>(pair.first));
    const auto out = grey(in);
    for (std::size_t i = 0; i < in.size(); ++i)
      EXPECT_EQ(out[i], c.valueToLevel[i].second) << "value " << c.valueToLevel[i].first;
  }
}

// Never ranged, the grey table spans 0..4095 with gamma 1: 2048 gives 2048 / 4095 * 255 = 127.5,
// rounded to 128, and the levels never fall.
TEST_F(Conversion, UnrangedGreyTableCoversTheFull12BitsRising) {
  Words all(4096);
  for (std::size_t v = 0; v < all.size(); ++v) all[v] = static_cast<std::uint16_t>(v);
  const auto out = grey(all);
  EXPECT_EQ(out.front(), 0);
  EXPECT_EQ(out[2048], 128);
  EXPECT_EQ(out.back(), 255);
  for (std::size_t v = 1; v < out.size(); ++v) ASSERT_GE(out[v], out[v - 1]) << v;
}

// ---- Pseudo-colour -------------------------------------------------------------------

TEST_F(Conversion, PseudoMapRisesInLuminanceBetweenDistinctEnds) {
  Words all(4096);
  for (std::size_t v = 0; v < all.size(); ++v) all[v] = static_cast<std::uint16_t>(v);
  const Pixels out = pseudoColour(all);
  // Luminance may fall by at most 1 between neighbouring values, to allow for integer rounding in
  // the helper.
  for (std::size_t v = 1; v < out.size(); ++v)
    ASSERT_GE(luminance(out[v]) + 1, luminance(out[v - 1])) << v;
  const std::uint32_t dark = out.front();
  const std::uint32_t bright = out.back();
  EXPECT_EQ(dark >> 24, 0u);
  EXPECT_EQ(bright >> 24, 0u);
  EXPECT_GT(luminance(bright) - luminance(dark), 150);
  EXPECT_GT(dark & 0xFF, (dark >> 8) & 0xFF) << "the dark end is violet";
  EXPECT_GT((bright >> 8) & 0xFF, bright & 0xFF) << "the bright end is yellow";
  EXPECT_GT((bright >> 16) & 0xFF, bright & 0xFF);
}

// The ends are taken first with the default full range. After ranging to 1000..2000, words at or
// below 1000 give the dark end and words at or above 2000 the bright end. The grey check shows the
// bw table still spans 0..4095: 1000 / 4095 * 255 = 62.3, giving 62.
TEST_F(Conversion, PseudoTableIsRangedThroughHandlePlusEight) {
  const Pixels ends = pseudoColour({0, 4095});
  ASSERT_EQ(CONVERT_SET_EX(pseudoRange(), 1000, 2000, 0, 1.0), 0);
  const Pixels out = pseudoColour({999, 1000, 1500, 2000, 3000});
  EXPECT_EQ(out[0], ends[0]);
  EXPECT_EQ(out[1], ends[0]);
  EXPECT_NE(out[2], ends[0]);
  EXPECT_NE(out[2], ends[1]);
  EXPECT_EQ(out[3], ends[1]);
  EXPECT_EQ(out[4], ends[1]);
  EXPECT_EQ(grey({1000})[0], 62) << "the grey table keeps its own range";
}

// Both tables are ranged first, so the comparisons at the end show that no failed call changed
// either one.
TEST_F(Conversion, RangingAnythingElseFailsAndChangesNothing) {
  ASSERT_EQ(CONVERT_SET_EX(pseudoRange(), 100, 200, 0, 1.0), 0);
  ASSERT_EQ(CONVERT_SET_EX(bw, 100, 200, 0, 1.0), 0);
  const Pixels pseudoBefore = pseudoColour({150});
  const auto greyBefore = grey({150});

  int local[4] = {};
  void *deleted = CREATE_BWLUT_EX(kLutBits, kLutLow, kLutHigh, 0);
  ASSERT_EQ(DELETE_BWLUT_EX(deleted), 0);
  // Offsets 4 and 16 show that only the exact range offset is accepted. The same offset added to
  // the grey or colour handle is not a range address.
  void *const wrong[] = {nullptr,
                         pseudo,
                         static_cast<char *>(pseudo) + 4,
                         static_cast<char *>(pseudo) + 16,
                         static_cast<char *>(bw) + kPseudoLutRangeOffset,
                         colour,
                         static_cast<char *>(colour) + kPseudoLutRangeOffset,
                         local,
                         deleted};
  for (void *table : wrong) {
    EXPECT_NE(CONVERT_SET_EX(table, 0, 4095, 0, 1.0), 0) << table;
    // colour is the valid target of CONVERT_SET_COL_EX, so it is left out of that check.
    if (table != colour) {
      EXPECT_NE(CONVERT_SET_COL_EX(table, 0, 0, 0, 4095, 4095, 4095, 0, 1.0, 100.0), 0) << table;
    }
  }
  // Colour settings on a grey table fail as well.
  EXPECT_NE(CONVERT_SET_COL_EX(bw, 0, 0, 0, 4095, 4095, 4095, 0, 1.0, 100.0), 0);
  EXPECT_EQ(pseudoColour({150}), pseudoBefore);
  EXPECT_EQ(grey({150}), greyBefore);
}

// ---- Colour --------------------------------------------------------------------------

struct UniformCase {
  // what names the case in the trace. red, green and blue are the mosaic site values, saturation
  // is the last argument to CONVERT_SET_COL_EX, and expected is the colour every pixel must get.
  const char *what;
  int red, green, blue;
  double saturation;
  std::uint32_t expected;
};

// Saturation 0 gives grey. Pure red turns into 0x4C = 76, the same value the luminance helper
// gives for 0xFF0000. At 200, orange's green level of 0x80 drops to 0x69. A NaN saturation leaves
// the colour as it is at 100.
TEST_F(Conversion, UniformMosaicsGiveUniformColours) {
  const UniformCase cases[] = {
      {"grey", 2048, 2048, 2048, 100.0, 0x808080u},
      {"red", 4095, 0, 0, 100.0, 0xFF0000u},
      {"green", 0, 4095, 0, 100.0, 0x00FF00u},
      {"blue", 0, 0, 4095, 100.0, 0x0000FFu},
      {"red without saturation", 4095, 0, 0, 0.0, 0x4C4C4Cu},
      {"grey without saturation", 2048, 2048, 2048, 0.0, 0x808080u},
      {"negative saturation is none", 0, 0, 4095, -50.0, 0x1C1C1Cu},
      {"orange oversaturated", 4095, 2048, 0, 200.0, 0xFF6900u},
      {"saturation not finite is unchanged", 4095, 2048, 0,
       std::numeric_limits<double>::quiet_NaN(), 0xFF8000u},
  };
  // Odd sizes, so every edge of the mosaic is a different site colour.
  const int width = 5;
  const int height = 3;
  for (const UniformCase &c : cases) {
    SCOPED_TRACE(c.what);
    // Full window for every channel with gamma 1, so only the saturation differs between cases.
    ASSERT_EQ(CONVERT_SET_COL_EX(colour, 0, 0, 0, 4095, 4095, 4095, 0, 1.0, c.saturation), 0);
    const Pixels out = colourOf(mosaic(width, height, c.red, c.green, c.blue), width, height);
    for (std::size_t i = 0; i < out.size(); ++i)
      EXPECT_EQ(out[i], c.expected) << "pixel " << i << " is " << std::hex << out[i];
  }
}

// Red window 0..1000, green 0..4095, blue 2000..4095. A word of 1000 gives red 255, green 1000 /
// 4095 * 255 = 62 = 0x3E, and blue 0 because it lies below the blue window.
TEST_F(Conversion, ColourChannelsHaveTheirOwnWindows) {
  ASSERT_EQ(CONVERT_SET_COL_EX(colour, 0, 0, 2000, 1000, 4095, 4095, 0, 1.0, 100.0), 0);
  const Pixels out = colourOf(mosaic(4, 4, 1000, 1000, 1000), 4, 4);
  for (const std::uint32_t pixel : out) EXPECT_EQ(pixel, 0xFF3E00u);
}

// width and height give the mosaic size, in is the mosaic, and red and blue are the levels
// expected at each pixel, in row order.
struct DemosaicCase {
  int width, height;
  Words in;
  std::vector<int> red, blue;  // green is 100 throughout
};

TEST_F(Conversion, DemosaicingInterpolatesBilinearlyAndMirrorsAtEdges) {
  // With the window 0..255 and gamma 1, each channel's level equals its input.
  ASSERT_EQ(CONVERT_SET_COL_EX(colour, 0, 0, 0, 255, 255, 255, 0, 1.0, 100.0), 0);
  // Worked example for the 4 x 4 mosaic. Green site (1,0) gets red (10 + 20) / 2 = 15. Edge site
  // (3,0) mirrors column 4 onto column 2, so red is (20 + 20) / 2 = 20. Corner (0,0) takes blue
  // only from the diagonal (1,1), mirrored on all sides, giving 50.
  const DemosaicCase cases[] = {
      {4,
       4,
       {
           10, 100, 20, 100,  //
           100, 50, 100, 60,  //
           30, 100, 40, 100,  //
           100, 70, 100, 80,  //
       },
       {10, 15, 20, 20, 20, 25, 30, 30, 30, 35, 40, 40, 30, 35, 40, 40},
       {50, 50, 55, 60, 50, 50, 55, 60, 60, 60, 65, 70, 70, 70, 75, 80}},
      // Odd sizes: the last column and row are R or G sites, mirrored onto n - 2.
      {5,
       3,
       {
           10, 100, 20, 100, 30,   //
           100, 50, 100, 70, 100,  //
           40, 100, 50, 100, 60,   //
       },
       {10, 15, 20, 25, 30, 25, 30, 35, 40, 45, 40, 45, 50, 55, 60},
       {50, 50, 60, 70, 70, 50, 50, 60, 70, 70, 50, 50, 60, 70, 70}},
  };
  for (const DemosaicCase &c : cases) {
    const Pixels out = colourOf(c.in, c.width, c.height);
    for (std::size_t i = 0; i < c.in.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ": x " << i % c.width
                                        << " y " << i / c.width);
      EXPECT_EQ(static_cast<int>(out[i] >> 16), c.red[i]);
      // Every green site holds 100, so any green interpolated from them is 100 as well.
      EXPECT_EQ(static_cast<int>((out[i] >> 8) & 0xFF), 100);
      EXPECT_EQ(static_cast<int>(out[i] & 0xFF), c.blue[i]);
    }
  }
}

TEST_F(Conversion, TinyAndOverRangeColourFramesStayInBounds) {
  // 0xFFFF words exceed 12 bits but convert to white without reading or writing outside the frame.
  const Words words = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  const int sizes[][2] = {{1, 1}, {1, 6}, {6, 1}, {2, 3}};
  for (const auto &size : sizes) {
    Pixels out(6, kUntouched);
    ASSERT_EQ(CONV_BUF_12TOCOL_EX(2, size[0], size[1], words.data(), out.data(), colour), 0);
    // Only width * height pixels may be written; the rest of the six-word buffer must keep
    // kUntouched.
    const auto written = static_cast<std::size_t>(size[0] * size[1]);
    for (std::size_t i = 0; i < out.size(); ++i)
      EXPECT_EQ(out[i], i < written ? 0xFFFFFFu : kUntouched) << i;
  }
}

// ---- Argument errors -----------------------------------------------------------------

TEST_F(Conversion, BadConversionArgumentsFailAndWriteNothing) {
  using Convert = int (*)(int, int, int, const void *, void *, void *);
  // Binds a conversion to its mode and its valid table, so the same bad-argument cases run against
  // all three.
  struct Entry {
    const char *name;
    Convert convert;
    int mode;
    void *table;
  };
  const Entry entries[] = {
      {"grey", CONV_BUF_12TO8_EX, 0, bw},
      {"pseudo", CONV_BUF_12TOPSEUDO_EX, 18, pseudo},
      {"colour", CONV_BUF_12TOCOL_EX, 2, colour},
  };
  // A colour table that has been freed, used as a stale handle.
  void *deleted = CREATE_COLORLUT_EX(kLutBits, kLutLow, kLutHigh, 0);
  ASSERT_EQ(DELETE_COLORLUT_EX(deleted), 0);
  const Words in(16, 1000);
  for (const Entry &e : entries) {
    SCOPED_TRACE(e.name);
    void *good = e.table;
    // A table of the wrong kind: pseudo for the grey conversion, bw for the other two.
    void *otherKind = good == bw ? pseudo : bw;
    struct Case {
      const char *what;
      int mode, width, height;
      const void *frame;
      bool pixels;
      void *table;
    };
    // Each case changes one argument from a valid call. mode + 1 is a mode no conversion accepts.
    const Case cases[] = {
        {"null table", e.mode, 4, 4, in.data(), true, nullptr},
        {"other kind", e.mode, 4, 4, in.data(), true, otherKind},
        {"pseudo range", e.mode, 4, 4, in.data(), true, pseudoRange()},
        {"deleted", e.mode, 4, 4, in.data(), true, deleted},
        {"null frame", e.mode, 4, 4, nullptr, true, good},
        {"null pixels", e.mode, 4, 4, in.data(), false, good},
        {"zero width", e.mode, 0, 4, in.data(), true, good},
        {"negative height", e.mode, 4, -1, in.data(), true, good},
        {"wrong mode", e.mode + 1, 4, 4, in.data(), true, good},
    };
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      Pixels out(16, kUntouched);
      EXPECT_NE(
          e.convert(c.mode, c.width, c.height, c.frame, c.pixels ? out.data() : nullptr, c.table),
          0);
      // After every failure the whole output buffer must still hold kUntouched.
      EXPECT_EQ(out, Pixels(16, kUntouched));
    }
  }
}

// ---- White balance -------------------------------------------------------------------

// A mosaic under warm light: red at twice, blue at half the green level, with a little
// texture, hot pixels and a marker in the first word.
Words warmMosaic(int width, int height) {
  // Red sites sit near 2000, green near 1000 and blue near 500. Texture adds -20..20, every 97th
  // word from 97 is a hot 4095, and word 0 is the 0xFFFF marker.
  Words words = mosaic(width, height, 0, 0, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int texture = (x * 3 + y * 5) % 41 - 20;
      const int base = (y % 2 == 0) ? (x % 2 == 0 ? 2000 : 1000) : (x % 2 == 0 ? 1000 : 500);
      words[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint16_t>(base + texture);
    }
  }
  // About 1% hot pixels, enough to pull unclipped means well off.
  for (std::size_t i = 97; i < words.size(); i += 97) words[i] = 4095;
  words[0] = 0xFFFF;
  return words;
}

// Factors are percentages with green at 100. Red 50 halves about 2000 to 1000, and blue 200
// doubles about 500 to 1000. The arguments 2 and 98 are the percentile bounds that the "inverted
// percentiles" case below swaps.
TEST_F(Conversion, AutobalanceNeutralisesAWarmCast) {
  const int width = 64;
  const int height = 48;
  const Words words = warmMosaic(width, height);
  // Sentinel values; green is not already 100, so the result must come from the call.
  int red = 0x5A5A5A5A, green = 0x5A5A5A5A, blue = 0x5A5A5A5A;
  ASSERT_EQ(AUTOBALANCE(0, width, height, words.data(), colour, 0, 2, 98, 30, &red, &green, &blue),
            0);
  EXPECT_EQ(green, 100);
  EXPECT_NEAR(red, 50, 1);
  EXPECT_NEAR(blue, 200, 1);
  // As gains the factors bring red and blue to the green level.
  EXPECT_NEAR(2000.0 * red / 100.0, 1000.0, 20.0);
  EXPECT_NEAR(500.0 * blue / 100.0, 1000.0, 10.0);
}

// Each case breaks one input: size, table, null pointer, a channel with no signal, swapped
// percentiles or mode. Every failure must leave all three outputs at 7.
TEST_F(Conversion, AutobalanceRejectsBadInputAndWritesNothing) {
  const Words warm = warmMosaic(8, 8);
  const Words noBlue = mosaic(8, 8, 1000, 1000, 0);
  const Words dark = mosaic(8, 8, 0, 0, 0);
  void *deleted = CREATE_COLORLUT_EX(kLutBits, kLutLow, kLutHigh, 0);
  ASSERT_EQ(DELETE_COLORLUT_EX(deleted), 0);
  int red = 7, green = 7, blue = 7;
  struct Case {
    const char *what;
    int mode, width, height;
    const void *words;
    void *table;
    int low, high;
    int *r, *g, *b;
  };
  const Case cases[] = {
      {"too narrow", 0, 3, 8, warm.data(), colour, 2, 98, &red, &green, &blue},
      {"too low", 0, 8, 3, warm.data(), colour, 2, 98, &red, &green, &blue},
      {"null table", 0, 8, 8, warm.data(), nullptr, 2, 98, &red, &green, &blue},
      {"grey table", 0, 8, 8, warm.data(), bw, 2, 98, &red, &green, &blue},
      {"pseudo table", 0, 8, 8, warm.data(), pseudo, 2, 98, &red, &green, &blue},
      {"deleted table", 0, 8, 8, warm.data(), deleted, 2, 98, &red, &green, &blue},
      {"null words", 0, 8, 8, nullptr, colour, 2, 98, &red, &green, &blue},
      {"null red", 0, 8, 8, warm.data(), colour, 2, 98, nullptr, &green, &blue},
      {"null green", 0, 8, 8, warm.data(), colour, 2, 98, &red, nullptr, &blue},
      {"null blue", 0, 8, 8, warm.data(), colour, 2, 98, &red, &green, nullptr},
      {"no blue", 0, 8, 8, noBlue.data(), colour, 2, 98, &red, &green, &blue},
      {"dark", 0, 8, 8, dark.data(), colour, 2, 98, &red, &green, &blue},
      {"inverted percentiles", 0, 8, 8, warm.data(), colour, 98, 2, &red, &green, &blue},
      {"wrong mode", 1, 8, 8, warm.data(), colour, 2, 98, &red, &green, &blue},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(AUTOBALANCE(c.mode, c.width, c.height, c.words, c.table, 0, c.low, c.high, 30, c.r,
                          c.g, c.b),
              0);
    EXPECT_EQ(red, 7);
    EXPECT_EQ(green, 7);
    EXPECT_EQ(blue, 7);
  }
}

// The region's width counts its marker column: a 4 x 4 region (three pixels a row) is the
// smallest that balances.
TEST_F(Conversion, AutobalanceNeedsFourByFourWordsMarkersIncluded) {
  struct Case {
    int width, height, status;
  };
  // Regions under 4 x 4 fail with status 5. For example, 3 x 4 leaves only two pixels a row
  // besides the marker.
  const Case cases[] = {{4, 4, 0}, {4, 6, 0}, {6, 4, 0}, {3, 4, 5},
                        {2, 4, 5}, {4, 3, 5}, {4, 2, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    Words words = mosaic(c.width, c.height, 2000, 1000, 500);
    // Word 0 of each row holds the 4078 row marker, as the library's WhiteBalance hands it over.
    for (int y = 0; y < c.height; ++y) words[static_cast<std::size_t>(y * c.width)] = 4078;
    int red = 7, green = 7, blue = 7;
    EXPECT_EQ(
        AUTOBALANCE(0, c.width, c.height, words.data(), colour, 0, 2, 98, 30, &red, &green, &blue),
        c.status);
    if (c.status == 0) {
      // Worked example: 2000, 1000 and 500 balance to 50, 100 and 200, since 2000 * 0.5 = 500 * 2
      // = 1000.
      EXPECT_EQ(red, 50);
      EXPECT_EQ(green, 100);
      EXPECT_EQ(blue, 200);
    } else {
      EXPECT_EQ(red, 7);
    }
  }
}

// White balance over regions of the colour simulator's neutral grey patch, handed over as
// the library's WhiteBalance does: whole 2 x 2 cells from an even corner, the first word
// of every row replaced by the row marker 4078. The factors must make the patch neutral
// however narrow the region.
class NeutralPatch : public Conversion, public ::testing::WithParamInterface<int> {};

TEST_P(NeutralPatch, BalancesWithinTwoPercentAtEveryRegionWidth) {
  constexpr int kSensorWidth = 1392;
  constexpr int kSensorHeight = 1040;
  constexpr std::uint16_t kRowMarker = 4078;
  // The scene is rendered at 1392 / b x 1040 / b for binning b = 1, 2 and 4.
  const int binning = GetParam();
  const int width = kSensorWidth / binning;
  const int height = kSensorHeight / binning;
  qvsim_driver::FrameParams params;
  params.sensorWidth = kSensorWidth;
  params.sensorHeight = kSensorHeight;
  params.hbin = params.vbin = binning;
  params.color = true;
  params.exposureMs = qvsim_driver::kReferenceExposureMs;
  Words frame(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  qvsim_driver::StructuredScene().render(frame.data(), width, height, params);

  // The patch, less two pixels at each side where binning blends it with its
  // surroundings; even corner, even size.
  const auto inner = [](double from, double to, int size, int &first, int &last) {
    // first rounds ceil(from * size) + 2 up to even, and last rounds floor(to * size) - 2 down to
    // even. For example, 100.3 gives 104 and 200.7 gives 198.
    first = (static_cast<int>(std::ceil(from * size)) + 2 + 1) / 2 * 2;
    last = (static_cast<int>(std::floor(to * size)) - 2) / 2 * 2;
  };
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  inner(qvsim_driver::kGreyPatch.x0, qvsim_driver::kGreyPatch.x1, width, x0, x1);
  inner(qvsim_driver::kGreyPatch.y0, qvsim_driver::kGreyPatch.y1, height, y0, y1);
  ASSERT_GE(x1 - x0, 8);

  // Each channel's mean over the whole patch, the reference the factors are applied to.
  double sum[3] = {0.0, 0.0, 0.0};
  double count[3] = {0.0, 0.0, 0.0};
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      // This index is only right because x0 and y0 are even, so the RGGB phase matches the frame.
      const int channel = (y % 2) + (x % 2);  // 0 red, 1 green, 2 blue
      sum[channel] += frame[static_cast<std::size_t>(y) * width + x];
      ++count[channel];
    }
  }
  const double mean[3] = {sum[0] / count[0], sum[1] / count[1], sum[2] / count[2]};
  // Red must be well above blue, or balancing would show too little to be a real check.
  ASSERT_GT(mean[0] / mean[2], 1.5) << "the patch is under a warm light";

  // Odd region widths round down to even ones, so the even widths cover every width.
  const int regionHeight = y1 - y0;
  // Starts at the 4-word minimum, so the region keeps three pixels per row besides the marker.
  for (int regionWidth = 4; x0 + regionWidth <= x1; regionWidth += 2) {
    SCOPED_TRACE(::testing::Message() << "region " << regionWidth << " x " << regionHeight);
    Words words;
    for (int y = y0; y < y1; ++y) {
      const auto row = frame.begin() + static_cast<std::ptrdiff_t>(y) * width + x0;
      words.push_back(kRowMarker);
      // The marker takes the place of the row's first word, so each row has exactly regionWidth
      // words.
      words.insert(words.end(), row + 1, row + regionWidth);
    }
    int red = 0, green = 0, blue = 0;
    ASSERT_EQ(AUTOBALANCE(0, regionWidth, regionHeight, words.data(), colour, 0, 2, 98, 30, &red,
                          &green, &blue),
              0);
    // Applying each factor to its channel's whole-patch mean must bring red and blue within 2% of
    // the balanced green.
    const double balancedGreen = mean[1] * green / 100.0;
    EXPECT_NEAR(mean[0] * red / 100.0 / balancedGreen, 1.0, 0.02) << "red factor " << red;
    EXPECT_NEAR(mean[2] * blue / 100.0 / balancedGreen, 1.0, 0.02) << "blue factor " << blue;
  }
}

INSTANTIATE_TEST_SUITE_P(Binning, NeutralPatch, ::testing::Values(1, 2, 4));

// ---- Faults and journal --------------------------------------------------------------

TEST_F(Conversion, InjectedFaultsReturnTheirStatusAndDoNothing) {
  const Words in(4, 4095);
  const Words warm = warmMosaic(8, 8);
  std::vector<std::uint8_t> bytes;
  int red = 0, green = 0, blue = 0;
  // Undo for the cases whose call changes nothing when it goes through.
  const auto nothing = [] {};
  struct Case {
    const char *name;
    std::function<int()> call;
    std::function<void()> undo;  // after the call that went through
    // Checks the state the faulted call must have left alone: output bytes, the table range, the
    // table's existence, the factors.
    std::function<bool()> untouched;
  };
  const Case cases[] = {
      {"CONV_BUF_12TO8_EX", [&] { return CONV_BUF_12TO8_EX(0, 4, 1, in.data(), bytes.data(), bw); },
       nothing, [&] { return bytes == std::vector<std::uint8_t>(4, 0xAB); }},
      {"CONVERT_SET_EX", [&] { return CONVERT_SET_EX(bw, 0, 10, 0, 1.0); }, nothing,
       [&] { return grey({5})[0] == 0; }},
      {"DELETE_BWLUT_EX", [&] { return DELETE_BWLUT_EX(bw); },
       [&] { bw = CREATE_BWLUT_EX(kLutBits, kLutLow, kLutHigh, 0); },
       [&] { return grey({4095})[0] == 255; }},
      {"AUTOBALANCE",
       [&] { return AUTOBALANCE(0, 8, 8, warm.data(), colour, 0, 2, 98, 30, &red, &green, &blue); },
       nothing, [&] { return red == 7 && green == 7 && blue == 7; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // One fault with status 77, so the first call fails and the second goes through.
    qvsim_fail(c.name, 77, 0, 1);
    red = green = blue = 7;
    // Four bytes of 0xAB, so the grey case can see whether the faulted conversion wrote anything.
    bytes.assign(4, 0xAB);
    qvsim_journal_clear();
    EXPECT_EQ(c.call(), 77);
    QvSimCall entry{};
    ASSERT_EQ(qvsim_journal_get(0, &entry), 1);
    EXPECT_STREQ(entry.name, c.name);
    EXPECT_EQ(entry.result, 77);
    EXPECT_TRUE(c.untouched());
    EXPECT_EQ(c.call(), 0) << "one failure only";
    // Only the delete case needs this. Its second call really frees bw, and TearDown needs a live
    // table to delete.
    c.undo();
  }
  // Faulted creators return null, and their journal entries record result 0.
  const char *creators[] = {"CREATE_BWLUT_EX", "CREATE_PSEUDOLUT_EX", "CREATE_COLORLUT_EX"};
  for (const char *name : creators) qvsim_fail(name, 5, 0, 1);
  qvsim_journal_clear();
  EXPECT_EQ(CREATE_BWLUT_EX(kLutBits, kLutLow, kLutHigh, 0), nullptr);
  EXPECT_EQ(CREATE_PSEUDOLUT_EX(kLutBits, kLutLow, kLutHigh, 0), nullptr);
  EXPECT_EQ(CREATE_COLORLUT_EX(kLutBits, kLutLow, kLutHigh, 0), nullptr);
  ASSERT_EQ(qvsim_journal_count(), 3);
  for (int i = 0; i < 3; ++i) {
    QvSimCall entry{};
    ASSERT_EQ(qvsim_journal_get(i, &entry), 1);
    EXPECT_STREQ(entry.name, creators[i]);
    EXPECT_EQ(entry.result, 0);
  }
}

// The journal keeps table handles as integer addresses and keeps the reals apart from the
// integers. A create that returns a handle is journalled with result 1.
TEST_F(Conversion, CallsAreJournalledWithTheirArguments) {
  qvsim_journal_clear();
  ASSERT_EQ(CONVERT_SET_COL_EX(colour, 1, 2, 3, 4001, 4002, 4003, 0, 1.5, 80.0), 0);
  ASSERT_EQ(CONVERT_SET_EX(pseudoRange(), 10, 20, 0, 0.7), 0);
  void *table = CREATE_BWLUT_EX(kLutBits, kLutLow, kLutHigh, 0);
  ASSERT_EQ(DELETE_BWLUT_EX(table), 0);
  EXPECT_NE(DELETE_BWLUT_EX(table), 0);

  struct Expected {
    const char *name;
    std::vector<long long> args;
    std::vector<double> reals;
    int result;
  };
  // Converts a handle to the integer form the journal stores it in.
  const auto address = [](const void *p) {
    return static_cast<long long>(reinterpret_cast<std::uintptr_t>(p));
  };
  const Expected expected[] = {
      {"CONVERT_SET_COL_EX", {address(colour), 1, 2, 3, 4001, 4002, 4003, 0}, {1.5, 80.0}, 0},
      {"CONVERT_SET_EX", {address(pseudoRange()), 10, 20, 0}, {0.7}, 0},
      {"CREATE_BWLUT_EX", {12, 0, 255, 0}, {}, 1},
      {"DELETE_BWLUT_EX", {address(table)}, {}, 0},
      {"DELETE_BWLUT_EX", {address(table)}, {}, -1},  // -1: any non-zero
  };
  ASSERT_EQ(qvsim_journal_count(), 5);
  for (int i = 0; i < 5; ++i) {
    const Expected &e = expected[i];
    SCOPED_TRACE(i);
    QvSimCall entry{};
    ASSERT_EQ(qvsim_journal_get(i, &entry), 1);
    EXPECT_STREQ(entry.name, e.name);
    EXPECT_EQ(std::vector<long long>(entry.arg, entry.arg + entry.argCount), e.args);
    EXPECT_EQ(std::vector<double>(entry.real, entry.real + entry.realCount), e.reals);
    // A negative expected result means only "non-zero", since the failing delete's status is not
    // fixed.
    if (e.result < 0) {
      EXPECT_NE(entry.result, 0);
    } else {
      EXPECT_EQ(entry.result, e.result);
    }
  }
}

}  // namespace
