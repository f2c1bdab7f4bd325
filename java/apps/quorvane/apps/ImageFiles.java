package quorvane.apps;

import java.awt.image.BufferedImage;
import java.awt.image.DataBufferUShort;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Iterator;
import javax.imageio.ImageIO;
import javax.imageio.ImageWriter;
import javax.imageio.stream.ImageOutputStream;

/**
 * Writing frames to files through the JDK's image writers: raw frames as 16-bit
 * greyscale TIFF with their values as they are (0..4095 from a 12-bit camera), displayed
 * frames as PNG. Files are opened here, so a failure says why (permission denied, no such
 * folder) instead of the writers' "can't create an output stream".
 */
public final class ImageFiles {
  private ImageFiles() {}

  /**
   * Makes {@code folder} and its parents where missing, and makes sure a file can be
   * created in it, by creating and deleting a file of a name of its own. Never touches an
   * existing file.
   */
  public static void checkFolder(Path folder) throws IOException {
    Files.createDirectories(folder);
    Path probe = Files.createTempFile(folder, ".quorvane-", ".tmp");
    Files.delete(probe);
  }

  /** As {@link #checkFolder} for the folder of {@code file}; {@code file} not a folder. */
  public static void checkFile(Path file) throws IOException {
    Path absolute = file.toAbsolutePath();
    if (Files.isDirectory(absolute)) {
      throw new FileSystemException(file.toString(), null, "it is a folder");
    }
    checkFolder(absolute.getParent());
  }

  /** A raw frame as an image of type TYPE_USHORT_GRAY holding the values unchanged. */
  public static BufferedImage rawImage(short[] frame, int width, int height) {
    BufferedImage image = new BufferedImage(width, height, BufferedImage.TYPE_USHORT_GRAY);
    short[] pixels = ((DataBufferUShort) image.getRaster().getDataBuffer()).getData();
    System.arraycopy(frame, 0, pixels, 0, width * height);
    return image;
  }

  /** Writes a raw frame as an uncompressed 16-bit greyscale TIFF, values unchanged. */
  public static void writeRawTiff(short[] frame, int width, int height, Path file)
      throws IOException {
    write(rawImage(frame, width, height), "tiff", file);
  }

  /** Writes an image as PNG. */
  public static void writePng(BufferedImage image, Path file) throws IOException {
    write(image, "png", file);
  }

  private static void write(BufferedImage image, String format, Path file) throws IOException {
    Iterator<ImageWriter> writers = ImageIO.getImageWritersByFormatName(format);
    if (!writers.hasNext()) throw new IOException("this Java has no " + format + " writer");
    ImageWriter writer = writers.next();
    try (OutputStream out = Files.newOutputStream(file);
        ImageOutputStream stream = ImageIO.createImageOutputStream(out)) {
      writer.setOutput(stream);
      writer.write(image);
    } finally {
      writer.dispose();
    }
  }
}
