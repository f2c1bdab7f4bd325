package quorvane.apps;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;

import java.awt.image.BufferedImage;
import java.awt.image.Raster;
import java.io.IOException;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileSystemException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.stream.Stream;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** Writing frames to files, and the reasons given when that fails. */
class ImageFilesTest {
  @TempDir Path temp;

  /** Every 12-bit value, and a few beyond, come back from the TIFF as they went in. */
  @Test
  void aRawTiffKeepsEveryValue() throws IOException {
    int width = 64;
    int height = 65;
    short[] frame = new short[width * height];
    for (int i = 0; i < frame.length; i++) frame[i] = (short) (i < 4096 ? i : 65535 - i);
    Path file = temp.resolve("raw.tif");
    ImageFiles.writeRawTiff(frame, width, height, file);

    BufferedImage image = ImageIO.read(file.toFile());
    assertEquals(BufferedImage.TYPE_USHORT_GRAY, image.getType());
    Raster raster = image.getRaster();
    short[] back = new short[frame.length];
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) back[y * width + x] = (short) raster.getSample(x, y, 0);
    }
    assertArrayEquals(frame, back);
  }

  @Test
  void aPngKeepsItsPixels() throws IOException {
    BufferedImage image = new BufferedImage(3, 2, BufferedImage.TYPE_INT_RGB);
    image.setRGB(0, 0, 0x123456);
    image.setRGB(2, 1, 0xFEDCBA);
    Path file = temp.resolve("frame.png");
    ImageFiles.writePng(image, file);
    BufferedImage back = ImageIO.read(file.toFile());
    assertEquals(0x123456, back.getRGB(0, 0) & 0xFFFFFF);
    assertEquals(0xFEDCBA, back.getRGB(2, 1) & 0xFFFFFF);
  }

  @Test
  void checkingAFolderMakesItAndLeavesNothingBehind() throws IOException {
    Path folder = temp.resolve("a").resolve("b");
    ImageFiles.checkFolder(folder);
    ImageFiles.checkFolder(folder);
    try (Stream<Path> files = Files.list(folder)) {
      assertEquals(0, files.count());
    }
  }

  @Test
  void aFileThatCannotBeWrittenSaysWhy() throws IOException {
    Path file = Files.writeString(temp.resolve("file"), "x");
    IOException e = assertThrows(IOException.class,
        () -> ImageFiles.writePng(new BufferedImage(1, 1, BufferedImage.TYPE_INT_RGB),
            file.resolve("frame.png")));
    assertEquals("cannot write " + file.resolve("frame.png") + ": not a directory",
        CommandLine.cannotWrite(file.resolve("frame.png"), e));
  }

  @Test
  void reasonsAreShortAndLeaveTheFileOut() {
    assertEquals("permission denied", CommandLine.reason(new AccessDeniedException("/x")));
    assertEquals("no such file or folder", CommandLine.reason(new NoSuchFileException("/x")));
    assertEquals("read-only file system",
        CommandLine.reason(new FileSystemException("/x", null, "Read-only file system")));
    assertEquals("disk full", CommandLine.reason(new IOException("disk full")));
  }
}
