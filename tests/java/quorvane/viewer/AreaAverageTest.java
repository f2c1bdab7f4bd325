package quorvane.viewer;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.Dimension;
import java.awt.image.BufferedImage;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/** The viewer's shrinking of large frames: detail finer than the screen averages out. */
class AreaAverageTest {
  /**
   * Stripes one pixel wide, black (0) and white (255), across (vertical stripes) or down.
   */
  private static BufferedImage stripes(int width, int height, int type, boolean vertical) {
    BufferedImage image = new BufferedImage(width, height, type);
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        image.setRGB(x, y, ((vertical ? x : y) % 2 == 0) ? 0x000000 : 0xFFFFFF);
      }
    }
    return image;
  }

  /**
   * One-pixel stripes come out mid grey, in every channel alike (no false colour), at
   * whole and fractional scales; off mid grey by at most the part of one stripe that an
   * output pixel covers unevenly, which falls as the scale grows. Nearest-neighbour or
   * bilinear scaling gives black and white bands here instead.
   */
  @ParameterizedTest(name = "{0} x {1} to {2} x {3}, type {4}, vertical {5}")
  @CsvSource({
    "512, 64, 128, 16, 1, true",
    "512, 64, 128, 16, 10, false",
    "8192, 24, 700, 2, 1, true",
    "8192, 24, 700, 2, 10, true",
    "24, 8192, 2, 520, 1, false",
    "1000, 90, 300, 27, 1, true",
    "1392, 1040, 696, 520, 1, true",
    "1393, 1041, 500, 373, 1, false",
  })
  void oneStripePerPixelAveragesToMidGrey(int width, int height, int toWidth, int toHeight,
      int type, boolean vertical) {
    BufferedImage shrunk = AreaAverage.shrink(stripes(width, height, type, vertical), toWidth,
        toHeight);
    assertEquals(toWidth, shrunk.getWidth());
    assertEquals(toHeight, shrunk.getHeight());
    double scale = vertical ? (double) width / toWidth : (double) height / toHeight;
    // An output pixel spans `scale` stripes; at most half a stripe of it is unmatched.
    double bound = 255 / (2 * scale) + 1;
    for (int y = 0; y < toHeight; y++) {
      for (int x = 0; x < toWidth; x++) {
        // Grey pixels as they are; getRGB would convert them to sRGB.
        int p = type == BufferedImage.TYPE_BYTE_GRAY ? shrunk.getRaster().getSample(x, y, 0)
            * 0x010101 : shrunk.getRGB(x, y);
        int r = (p >> 16) & 0xFF;
        int g = (p >> 8) & 0xFF;
        int b = p & 0xFF;
        assertTrue(r == g && g == b, () -> "false colour " + Integer.toHexString(p));
        assertTrue(Math.abs(r - 127.5) <= bound, "pixel (" + x + ", " + y + ") is " + r);
      }
    }
  }

  @Test
  void aWholeScaleGivesExactlyTheMean() {
    BufferedImage shrunk = AreaAverage.shrink(stripes(512, 64, BufferedImage.TYPE_BYTE_GRAY,
        true), 128, 16);
    for (int x = 0; x < 128; x++) {
      int v = shrunk.getRaster().getSample(x, 5, 0);
      assertTrue(v == 127 || v == 128, "mean of two black and two white is " + v);
    }
  }

  @Test
  void colourAndBrightnessAreKept() {
    BufferedImage image = new BufferedImage(900, 600, BufferedImage.TYPE_INT_RGB);
    for (int y = 0; y < 600; y++) {
      for (int x = 0; x < 900; x++) image.setRGB(x, y, x < 450 ? 0x204080 : 0xF0A010);
    }
    BufferedImage shrunk = AreaAverage.shrink(image, 300, 200);
    assertEquals(BufferedImage.TYPE_INT_RGB, shrunk.getType());
    for (int y = 0; y < 200; y += 7) {
      assertEquals(0x204080, shrunk.getRGB(10, y) & 0xFFFFFF);
      assertEquals(0x204080, shrunk.getRGB(149, y) & 0xFFFFFF);
      assertEquals(0xF0A010, shrunk.getRGB(150, y) & 0xFFFFFF);
      assertEquals(0xF0A010, shrunk.getRGB(299, y) & 0xFFFFFF);
    }
  }

  /** A sub-image is read where it lies in its parent's pixels. */
  @Test
  void subImagesAreReadInPlace() {
    for (int type : new int[] {BufferedImage.TYPE_BYTE_GRAY, BufferedImage.TYPE_INT_RGB}) {
      BufferedImage parent = new BufferedImage(40, 40, type);
      for (int y = 0; y < 40; y++) {
        for (int x = 0; x < 40; x++) parent.setRGB(x, y, x >= 20 ? 0xFFFFFF : 0);
      }
      BufferedImage shrunk = AreaAverage.shrink(parent.getSubimage(20, 10, 20, 20), 5, 5);
      assertEquals(255, shrunk.getRaster().getSample(2, 2, 0), "type " + type);
    }
  }

  @Test
  void aGreyFrameStaysGrey() {
    BufferedImage shrunk = AreaAverage.shrink(stripes(100, 100, BufferedImage.TYPE_BYTE_GRAY,
        false), 10, 10);
    assertEquals(BufferedImage.TYPE_BYTE_GRAY, shrunk.getType());
  }

  @Test
  void itNeverEnlarges() {
    BufferedImage image = new BufferedImage(10, 10, BufferedImage.TYPE_INT_RGB);
    assertThrows(IllegalArgumentException.class, () -> AreaAverage.shrink(image, 11, 10));
    assertThrows(IllegalArgumentException.class, () -> AreaAverage.shrink(image, 10, 0));
  }

  @ParameterizedTest
  @CsvSource({
    "8192, 8192, 696, 520, 520, 520",
    "1392, 1040, 696, 520, 696, 520",
    "640, 480, 1000, 1000, 1000, 750",
    "10000, 1, 100, 100, 100, 1",
  })
  void fitKeepsTheProportions(int w, int h, int areaW, int areaH, int fitW, int fitH) {
    assertEquals(new Dimension(fitW, fitH), AreaAverage.fit(w, h, areaW, areaH));
  }
}
