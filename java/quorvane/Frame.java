package quorvane;

import java.awt.image.BufferedImage;
import java.awt.image.ColorModel;
import java.awt.image.DataBuffer;
import java.awt.image.DataBufferByte;
import java.awt.image.DataBufferInt;
import java.awt.image.DataBufferUShort;
import java.awt.image.Raster;
import java.awt.image.WritableRaster;
import java.time.Instant;
import java.util.OptionalLong;

/**
 * One frame of a {@link FrameStream}, lent from the stream's pool. Its pixels are in
 * exactly one of {@link #raw()}, {@link #gray()} or {@link #rgb()}, as the stream's format
 * says. {@link #close()} gives it back to the pool, after which the arrays will be filled
 * with later frames: copy what must outlive it, and do not use the frame after closing it.
 *
 * <pre>{@code
 * try (Frame frame = stream.take()) {
 *   short[] values = frame.raw();   // frame.width() * frame.height() values, 0..4095
 * }
 * }</pre>
 */
public final class Frame implements AutoCloseable {
  /** What a frame holds. */
  public enum Format {
    /** Raw 12-bit values as {@code short[]} (0..4095), as {@link Camera#acquireRaw()}. */
    RAW,
    /** 8-bit grey through the display range, as {@link Camera#acquireGray()}. */
    GRAY,
    /** Colour pixels 0x00RRGGBB, as {@link Camera#acquireRgb()}. */
    RGB
  }

  static final int FREE = 0;
  static final int READY = 1;
  static final int TAKEN = 2;

  private final FrameStream stream;
  private final Format format;
  private final int width;
  private final int height;
  private final short[] raw;
  private final byte[] gray;
  private final int[] rgb;
  private BufferedImage image; // made on first use, then kept with the buffer

  // Written by the producer before the frame is handed over, under the stream's lock.
  long index;
  long nanoTime;
  long epochSecond;
  int nanoOfSecond;
  Settings settings;
  long cameraFrame = -1;
  int state; // guarded by the stream's lock

  Frame(FrameStream stream, Format format, int width, int height) {
    this.stream = stream;
    this.format = format;
    this.width = width;
    this.height = height;
    int pixels = width * height;
    raw = format == Format.RAW ? new short[pixels] : null;
    gray = format == Format.GRAY ? new byte[pixels] : null;
    rgb = format == Format.RGB ? new int[pixels] : null;
  }

  public Format format() {
    return format;
  }

  public int width() {
    return width;
  }

  public int height() {
    return height;
  }

  /**
   * Number of the frame in its stream: 0 for the first frame the stream acquired, then 1,
   * 2 and so on. Frames a {@link OverflowPolicy#LATEST} stream dropped leave gaps.
   */
  public long index() {
    return index;
  }

  /** {@link System#nanoTime()} when the frame was handed over to the stream's queue. */
  public long nanoTime() {
    return nanoTime;
  }

  /**
   * The wall-clock time when the frame was handed over: the stream's start time on the
   * system clock plus the monotonic time since, so instants of one stream never go back.
   */
  public Instant instant() {
    return Instant.ofEpochSecond(epochSecond, nanoOfSecond);
  }

  /** The camera's settings in force when the frame was taken. */
  public Settings settings() {
    return settings;
  }

  /** Raw 12-bit values, row after row; length at least width * height. Null unless RAW. */
  public short[] raw() {
    return raw;
  }

  /** 8-bit grey values, row after row. Null unless GRAY. */
  public byte[] gray() {
    return gray;
  }

  /** Colour pixels 0x00RRGGBB, row after row. Null unless RGB. */
  public int[] rgb() {
    return rgb;
  }

  /**
   * The pixels as an image sharing this frame's array (no copy): {@link
   * BufferedImage#TYPE_USHORT_GRAY} holding the raw values, {@link
   * BufferedImage#TYPE_BYTE_GRAY} or {@link BufferedImage#TYPE_INT_RGB}. The same image
   * object comes back for every frame that uses this buffer.
   */
  public BufferedImage image() {
    if (image == null) {
      switch (format) {
        case RAW:
          image = sharing(BufferedImage.TYPE_USHORT_GRAY, new DataBufferUShort(raw, raw.length));
          break;
        case GRAY:
          image = sharing(BufferedImage.TYPE_BYTE_GRAY, new DataBufferByte(gray, gray.length));
          break;
        default:
          image = sharing(BufferedImage.TYPE_INT_RGB, new DataBufferInt(rgb, rgb.length));
          break;
      }
    }
    return image;
  }

  private BufferedImage sharing(int type, DataBuffer data) {
    ColorModel model = new BufferedImage(1, 1, type).getColorModel();
    WritableRaster raster = Raster.createWritableRaster(
        model.createCompatibleSampleModel(width, height), data, null);
    return new BufferedImage(model, raster, false, null);
  }

  /**
   * The camera's own number of this frame, from its frame stamp, when the stream decodes
   * one ({@link SequenceOptions#frameStamp()}); empty otherwise.
   */
  public OptionalLong cameraFrameNumber() {
    return cameraFrame < 0 ? OptionalLong.empty() : OptionalLong.of(cameraFrame);
  }

  /** Gives the frame back to the stream's pool. Closing it again does nothing. */
  @Override
  public void close() {
    stream.giveBack(this);
  }

  short[] rawBuffer() {
    return raw;
  }

  byte[] grayBuffer() {
    return gray;
  }

  int[] rgbBuffer() {
    return rgb;
  }

  @Override
  public String toString() {
    return "Frame[" + index + ", " + format + ", " + width + " x " + height + "]";
  }
}
