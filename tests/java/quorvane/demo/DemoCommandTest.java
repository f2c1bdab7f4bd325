package quorvane.demo;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;

import java.awt.image.BufferedImage;
import java.awt.image.DataBuffer;
import java.awt.image.Raster;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Map;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import quorvane.apps.CommandRun;

/**
 * The demo's command line and files: every error is one line with the right exit status,
 * and raw frames are 16-bit TIFF with the camera's values. Run with QVSIM_PATTERN=1,
 * QVSIM_WIDTH=320, QVSIM_HEIGHT=240 and QVSIM_COLOR=0.
 */
class DemoCommandTest {
  @TempDir Path temp;

  static CommandRun run(String... args) throws Exception {
    return CommandRun.of((out, err) -> Demo.run(args, out, err));
  }

  /**
   * Bad command lines, with the error line and status: 2 for usage, 1 for a file that
   * cannot be written. FILE stands for a file in a fresh folder, EMPTY for an empty
   * argument and BLANK for a space.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "--out EMPTY          | 2 | --out takes a folder name, not ''",
    "--out BLANK          | 2 | --out takes a folder name, not ' '",
    "--out                | 2 | --out needs a value",
    "--frames abc         | 2 | --frames takes a number from 1 to 1000, not abc",
    "--frames 0           | 2 | --frames takes a number from 1 to 1000, not 0",
    "--frames 1001        | 2 | --frames takes a number from 1 to 1000, not 1001",
    "--frames 99999999999 | 2 | --frames takes a number from 1 to 1000, not 99999999999",
    "--color --frames     | 2 | --frames needs a value",
    "--colour             | 2 | unknown option --colour (--help lists them)",
    "--part mono-fast     | 2 | unknown part mono-fast",
    "--out FILE           | 1 | cannot write FILE: FILE is a file, not a folder",
    "--out FILE/sub       | 1 | cannot write FILE/sub: not a directory",
    "--out /proc/quorvane | 1 | cannot write /proc/quorvane: no such file or folder",
  })
  void aBadCommandLineIsOneLineAndItsStatus(String line, int status, String message)
      throws Exception {
    Path file = Files.writeString(temp.resolve("file"), "in the way");
    Map<String, String> names = Map.of("FILE", file.toString());
    run(CommandRun.args(line, names)).assertOneLine(
        "quorvane demo: " + CommandRun.replace(message, names), status);
    assertEquals("in the way", Files.readString(file), "the file in the way is untouched");
  }

  @Test
  void aReadOnlyFolderIsOneLine() throws Exception {
    Path folder = Files.createDirectories(temp.resolve("read-only"));
    assertTrue(folder.toFile().setWritable(false, false));
    assumeFalse(Files.isWritable(folder), "a read-only folder is writable to this user (root)");
    Path out = folder.resolve("demo");
    run("--out", out.toString()).assertOneLine("quorvane demo: cannot write " + out
        + ": permission denied", 1);
  }

  @Test
  void helpIsTheUsage() throws Exception {
    CommandRun r = run("--help");
    assertEquals(0, r.status);
    assertTrue(r.out.startsWith("Usage: quorvane demo [options]"), r.out);
    assertEquals("", r.err);
  }

  /**
   * The raw frames are 16-bit greyscale TIFF holding the pattern's values as they are:
   * pixel (x, y) is (base + 7x + 13y) mod 4096.
   */
  @Test
  void rawFramesAreSixteenBitTiffWithTheCamerasValues() throws Exception {
    Path folder = temp.resolve("frames");
    CommandRun r = run("--triggered", "--frames", "2", "--out", folder.toString());
    assertEquals("", r.err);
    assertEquals(0, r.status, r.out);
    for (int i = 1; i <= 2; i++) {
      Path file = folder.resolve("mono-triggered-raw-" + i + ".tif");
      assertTrue(r.out.contains("mono-triggered-raw-" + i + ".tif"), r.out);
      BufferedImage image = ImageIO.read(file.toFile());
      assertEquals(320, image.getWidth());
      assertEquals(240, image.getHeight());
      Raster raster = image.getRaster();
      assertEquals(1, raster.getNumBands());
      assertEquals(DataBuffer.TYPE_USHORT, raster.getDataBuffer().getDataType());
      assertEquals(16, image.getColorModel().getComponentSize(0));
      int base = raster.getSample(0, 0, 0);
      int max = 0;
      for (int y = 0; y < 240; y++) {
        for (int x = 0; x < 320; x++) {
          int v = raster.getSample(x, y, 0);
          max = Math.max(max, v);
          if (v != ((base + 7 * x + 13 * y) & 0xFFF)) {
            throw new AssertionError(file + ": pixel (" + x + ", " + y + ") is " + v);
          }
        }
      }
      assertEquals(4095, max, "the 12-bit values, not scaled");
    }
    assertTrue(Files.isRegularFile(folder.resolve("mono-triggered-gray8-1.png")));
    assertTrue(Files.isRegularFile(folder.resolve("mono-triggered-pseudo-1.png")));
  }
}
