package quorvane.test;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.function.UnaryOperator;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.MethodSource;
import org.junit.jupiter.params.provider.ValueSource;
import quorvane.ColorFactors;
import quorvane.DisplayRange;
import quorvane.Region;
import quorvane.Settings;

/** The settings builder and the region arithmetic; needs no library. */
class SettingsTest {
  private static final int[] DEFAULTS = {0, 1, 1, 20, 0, 1, 0, 100, 100, 100, 0, 4095, 100, 100};

  @Test
  void defaultsAreTheDocumentedFourteenElements() {
    assertEquals(14, Settings.LENGTH);
    assertArrayEquals(DEFAULTS, Settings.builder().build().toArray());
  }

  private static Arguments setter(String name, UnaryOperator<Settings.Builder> setter,
      int[] indices, int[] values) {
    return Arguments.of(name, setter, indices, values);
  }

  /** Each setter with the elements it must change, and to what. */
  static Stream<Arguments> setters() {
    return Stream.of(
        setter("mode", b -> b.mode(2), new int[] {0}, new int[] {2}),
        setter("largest mode", b -> b.mode(0x0FFFFFFF), new int[] {0}, new int[] {0x0FFFFFFF}),
        setter("binning", b -> b.binning(2, 4), new int[] {1, 2}, new int[] {2, 4}),
        setter("exposure", b -> b.exposureMs(0), new int[] {3}, new int[] {0}),
        setter("gain", b -> b.gainPercent(400), new int[] {4}, new int[] {400}),
        setter("triggered", b -> b.triggered(true), new int[] {5}, new int[] {0}),
        setter("factors", b -> b.colorFactors(80, 101, 120), new int[] {7, 8, 9},
            new int[] {80, 101, 120}),
        setter("factors object", b -> b.colorFactors(new ColorFactors(1, 2, 3)),
            new int[] {7, 8, 9}, new int[] {1, 2, 3}),
        setter("display range", b -> b.displayRange(200, 3000), new int[] {10, 11},
            new int[] {200, 3000}),
        setter("display range object", b -> b.displayRange(new DisplayRange(3000, 200)),
            new int[] {10, 11}, new int[] {3000, 200}),
        setter("gamma 1.5", b -> b.gamma(1.5), new int[] {12}, new int[] {150}),
        setter("gamma 0.45", b -> b.gamma(0.45), new int[] {12}, new int[] {45}),
        setter("gamma 2.2", b -> b.gamma(2.2), new int[] {12}, new int[] {220}),
        setter("saturation", b -> b.saturationPercent(80), new int[] {13}, new int[] {80}));
  }

  /** Nothing but the setter's own elements may change. */
  @ParameterizedTest(name = "{0}")
  @MethodSource("setters")
  void eachSetterWritesItsOwnElements(String name, UnaryOperator<Settings.Builder> setter,
      int[] indices, int[] values) {
    int[] expected = DEFAULTS.clone();
    for (int i = 0; i < indices.length; i++) expected[indices[i]] = values[i];
    assertArrayEquals(expected, setter.apply(Settings.builder()).build().toArray());
  }

  @Test
  void triggeredFalseIsVideoModeOne() {
    Settings s = Settings.builder().triggered(true).triggered(false).build();
    assertEquals(1, s.toArray()[5]);
    assertFalse(s.triggered());
  }

  @Test
  void settingsAreImmutableAndTheArrayIsACopy() {
    Settings.Builder builder = Settings.builder();
    Settings s = builder.build();
    s.toArray()[11] = 7;
    builder.displayRange(1, 2);
    assertArrayEquals(DEFAULTS, s.toArray(), "after changing a copy and the builder");
    Settings changed = s.toBuilder().exposureMs(5).build();
    assertEquals(20, s.exposureMs(), "original exposure");
    assertEquals(5, changed.exposureMs(), "changed exposure");
    assertEquals(s, Settings.builder().build(), "equal to fresh defaults");
  }

  @Test
  void gettersReadTheirElements() {
    Settings s = Settings.builder().mode(1).binning(2, 4).exposureMs(7).gainPercent(200)
        .triggered(true).colorFactors(90, 100, 110).displayRange(10, 20).gamma(1.2)
        .saturationPercent(50).build();
    assertEquals(1, s.mode());
    assertEquals(2, s.horizontalBinning());
    assertEquals(4, s.verticalBinning());
    assertEquals(7, s.exposureMs());
    assertEquals(200, s.gainPercent());
    assertTrue(s.triggered());
    assertEquals(new ColorFactors(90, 100, 110), s.colorFactors());
    assertEquals(new DisplayRange(10, 20), s.displayRange());
    assertEquals(120, s.gammaPercent());
    assertEquals(50, s.saturationPercent());
  }

  @ParameterizedTest
  @ValueSource(doubles = {0.0, -1.0, 0.004, Double.NaN, Double.POSITIVE_INFINITY, 3e7})
  void aGammaOutOfRangeIsRefused(double gamma) {
    assertThrows(IllegalArgumentException.class, () -> Settings.builder().gamma(gamma));
  }

  /** The library shifts the mode into the upper bits of a 32-bit word: 28 bits fit. */
  @ParameterizedTest
  @ValueSource(ints = {-1, 0x10000000, 0x10000001, Integer.MAX_VALUE, Integer.MIN_VALUE})
  void aModeThatDoesNotFitTheModeWordIsRefused(int mode) {
    IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
        () -> Settings.builder().mode(mode));
    Texts.assertContains("mode " + mode, e.getMessage());
  }

  @Test
  void negativeSizesAreRefused() {
    assertThrows(IllegalArgumentException.class, () -> Settings.builder().binning(-1, 1));
    assertThrows(IllegalArgumentException.class, () -> Settings.builder().binning(1, -1));
    assertThrows(IllegalArgumentException.class, () -> new Region(0, 0, -1, 4));
  }

  /** Binning across, down, and the frame size it gives on a 1392 x 1040 sensor. */
  @ParameterizedTest
  @CsvSource({"1, 1, 1392, 1040", "0, 0, 1392, 1040", "2, 2, 696, 520", "4, 2, 348, 520"})
  void imageSizeFollowsTheBinning(int across, int down, int width, int height) {
    Settings s = Settings.builder().binning(across, down).build();
    assertEquals(width, s.imageWidth(1392));
    assertEquals(height, s.imageHeight(1040));
  }

  @Test
  void theImageIsAtLeastOnePixel() {
    assertEquals(1, Settings.builder().binning(4, 4).build().imageWidth(3));
  }

  @ParameterizedTest
  @CsvSource({"3, 5, 11, 7, 2, 4, 10, 6", "-3, -1, 2, 0, -2, 0, 2, 0", "4, 6, 8, 10, 4, 6, 8, 10"})
  void regionsRoundTowardZeroToEven(int x, int y, int w, int h, int rx, int ry, int rw, int rh) {
    assertArrayEquals(new int[] {rx, ry, rw, rh},
        new Region(x, y, w, h).roundedToEven().toArray());
  }
}
