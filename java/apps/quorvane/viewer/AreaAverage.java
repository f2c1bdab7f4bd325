package quorvane.viewer;

import java.awt.Dimension;
import java.awt.image.BufferedImage;
import java.awt.image.DataBufferByte;
import java.awt.image.DataBufferInt;
import java.util.Arrays;

/**
 * Shrinks a frame for the screen by area averaging: every screen pixel is the mean of the
 * frame pixels it covers, parts of pixels weighted by the part covered. Unlike bilinear
 * or nearest-neighbour scaling, which read a few frame pixels per screen pixel, this
 * leaves no moiré or false colour where the frame holds detail finer than the screen can
 * show (stripe targets on a large sensor): such detail averages out to its mean.
 */
final class AreaAverage {
  private AreaAverage() {}

  /**
   * The size an image of {@code width} x {@code height} is shown at in an area of
   * {@code areaWidth} x {@code areaHeight}: as large as fits, proportions kept, at least
   * 1 x 1.
   */
  static Dimension fit(int width, int height, int areaWidth, int areaHeight) {
    double scale = Math.min((double) areaWidth / width, (double) areaHeight / height);
    return new Dimension(Math.max(1, (int) Math.round(width * scale)),
        Math.max(1, (int) Math.round(height * scale)));
  }

  /**
   * The image shrunk to {@code width} x {@code height}, each no larger than the image's:
   * TYPE_BYTE_GRAY for a grey image, TYPE_INT_RGB for any other.
   */
  static BufferedImage shrink(BufferedImage source, int width, int height) {
    int sw = source.getWidth();
    int sh = source.getHeight();
    if (width < 1 || height < 1 || width > sw || height > sh) {
      throw new IllegalArgumentException("cannot shrink " + sw + " x " + sh + " to " + width
          + " x " + height);
    }
    boolean grey = source.getType() == BufferedImage.TYPE_BYTE_GRAY;
    int channels = grey ? 1 : 3;
    Weights across = new Weights(sw, width);
    Weights down = new Weights(sh, height);
    float[] row = new float[width * channels];
    float[] sums = new float[width * height * channels];
    int[] rgb = new int[sw];
    byte[] greyPixels = grey && ownsPixels(source)
        ? ((DataBufferByte) source.getRaster().getDataBuffer()).getData() : null;
    for (int y = 0; y < sh; y++) {
      Arrays.fill(row, 0f);
      if (greyPixels != null) {
        int offset = y * sw;
        for (int x = 0; x < sw; x++) across.add(row, 1, x, 0, greyPixels[offset + x] & 0xFF);
      } else if (grey) {
        source.getRaster().getSamples(0, y, sw, 1, 0, rgb);
        for (int x = 0; x < sw; x++) across.add(row, 1, x, 0, rgb[x]);
      } else {
        int[] line = rgbRow(source, y, rgb);
        int offset = line == rgb ? 0 : y * sw;
        for (int x = 0; x < sw; x++) {
          int p = line[offset + x];
          float r = (p >> 16) & 0xFF;
          float g = (p >> 8) & 0xFF;
          float b = p & 0xFF;
          int at = 3 * across.to[x];
          float w = across.first[x];
          row[at] += w * r;
          row[at + 1] += w * g;
          row[at + 2] += w * b;
          w = across.second[x];
          if (w > 0) {
            row[at + 3] += w * r;
            row[at + 4] += w * g;
            row[at + 5] += w * b;
          }
        }
      }
      int to = down.to[y];
      addRow(sums, to * row.length, row, down.first[y]);
      if (down.second[y] > 0) addRow(sums, (to + 1) * row.length, row, down.second[y]);
    }

    BufferedImage result = new BufferedImage(width, height,
        grey ? BufferedImage.TYPE_BYTE_GRAY : BufferedImage.TYPE_INT_RGB);
    if (grey) {
      byte[] out = ((DataBufferByte) result.getRaster().getDataBuffer()).getData();
      for (int i = 0; i < out.length; i++) out[i] = (byte) toByte(sums[i]);
    } else {
      int[] out = ((DataBufferInt) result.getRaster().getDataBuffer()).getData();
      for (int i = 0; i < out.length; i++) {
        out[i] = toByte(sums[3 * i]) << 16 | toByte(sums[3 * i + 1]) << 8 | toByte(sums[3 * i + 2]);
      }
    }
    return result;
  }

  /** True when the image's pixel array holds exactly its pixels, row after row. */
  private static boolean ownsPixels(BufferedImage image) {
    return image.getRaster().getParent() == null
        && image.getRaster().getDataBuffer().getOffset() == 0
        && image.getRaster().getDataBuffer().getSize() == image.getWidth() * image.getHeight();
  }

  /** Row y as 0xRRGGBB: the image's own pixel array where it is TYPE_INT_RGB. */
  private static int[] rgbRow(BufferedImage source, int y, int[] buffer) {
    if (source.getType() == BufferedImage.TYPE_INT_RGB && ownsPixels(source)) {
      return ((DataBufferInt) source.getRaster().getDataBuffer()).getData();
    }
    source.getRGB(0, y, source.getWidth(), 1, buffer, 0, source.getWidth());
    return buffer;
  }

  private static void addRow(float[] sums, int offset, float[] row, float weight) {
    for (int i = 0; i < row.length; i++) sums[offset + i] += weight * row[i];
  }

  private static int toByte(float value) {
    return Math.max(0, Math.min(255, Math.round(value)));
  }

  /**
   * How the pixels of one axis of the source fall onto the shrunk axis: source pixel i
   * adds {@code first[i]} of itself to pixel {@code to[i]} and {@code second[i]} to pixel
   * {@code to[i] + 1}. The weights of every shrunk pixel add up to 1.
   */
  private static final class Weights {
    final int[] to;
    final float[] first;
    final float[] second;

    Weights(int sourceSize, int size) {
      to = new int[sourceSize];
      first = new float[sourceSize];
      second = new float[sourceSize];
      double scale = (double) size / sourceSize;
      for (int i = 0; i < sourceSize; i++) {
        double start = i * scale;
        double end = (i + 1) * scale;
        int d = Math.min(size - 1, (int) Math.floor(start));
        to[i] = d;
        if (end <= d + 1 || d + 1 >= size) {
          first[i] = (float) (end - start);
        } else {
          first[i] = (float) (d + 1 - start);
          second[i] = (float) (end - (d + 1));
        }
      }
    }

    void add(float[] row, int channels, int i, int channel, int value) {
      int at = to[i] * channels + channel;
      row[at] += first[i] * value;
      if (second[i] > 0) row[at + channels] += second[i] * value;
    }
  }
}
