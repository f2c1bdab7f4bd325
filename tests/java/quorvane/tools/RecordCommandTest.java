package quorvane.tools;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;

/**
 * The record command's exit statuses and one-line messages, run in this JVM on the
 * simulated monochrome camera (QVSIM_PATTERN=1, QVSIM_WIDTH=320, QVSIM_HEIGHT=240).
 */
final class RecordCommandTest {
  @TempDir Path dir;

  /** Exit status, standard output and standard error of one run. */
  private static final class Run {
    final int status;
    final String out;
    final String err;

    Run(String... args) {
      ByteArrayOutputStream o = new ByteArrayOutputStream();
      ByteArrayOutputStream e = new ByteArrayOutputStream();
      status = Record.run(args, new PrintStream(o, true, StandardCharsets.UTF_8),
          new PrintStream(e, true, StandardCharsets.UTF_8));
      out = o.toString(StandardCharsets.UTF_8);
      err = e.toString(StandardCharsets.UTF_8);
    }
  }

  @ParameterizedTest
  @CsvSource(delimiter = '|', value = {
    "--frames x                  | --frames: 'x' is not a whole number",
    "--frames 0                  | --frames: 0 is not in 1..",
    "--frames                    | --frames: a value is missing",
    "--seconds -1                | --seconds: -1 is not in (0, 86400.0]",
    "--frames 5 --seconds 1      | give --frames or --seconds, not both",
    "--exposure 70000            | --exposure: 70000 is not in 0..60000",
    "--binning 3                 | --binning: 3 is not 1, 2 or 4",
    "--policy fastest            | --policy: 'fastest' is not lossless or latest",
    "--out run.png               | --out: 'run.png' must end in .tif or .tiff",
    "--stamp --color             | --stamp needs raw frames, not --color",
    "--loud                      | unknown option '--loud'",
  })
  void badUsageIsOneLineAndStatus2(String args, String message) {
    Run run = new Run(args.trim().split(" +"));
    assertEquals(2, run.status, run.err);
    assertEquals("", run.out);
    assertTrue(run.err.startsWith("quorvane record: " + message), run.err);
    assertEquals(1, run.err.split("\n").length, "one line: " + run.err);
  }

  @Test
  void recordsAndSummarisesInOneLine() throws Exception {
    Path file = dir.resolve("run.tif");
    Run run = new Run("--frames", "7", "--exposure", "1", "--binning", "2", "--out",
        file.toString());
    assertEquals(0, run.status, run.err);
    assertTrue(run.out.startsWith("recorded 7 frames in "), run.out);
    assertTrue(run.out.contains(file.toString()), run.out);
    assertEquals(1, run.out.split("\n").length, run.out);
    assertEquals(8, Files.readAllLines(dir.resolve("run.csv")).size(), "header and 7 rows");

    // The file is never overwritten: a failure, in one line naming it, and nothing lost.
    long size = Files.size(file);
    Run again = new Run("--frames", "2", "--out", file.toString());
    assertEquals(1, again.status);
    assertTrue(again.err.startsWith("quorvane record: " + file), again.err);
    assertEquals(1, again.err.split("\n").length, again.err);
    assertEquals(size, Files.size(file));

    Run help = new Run("--help");
    assertEquals(0, help.status);
    assertTrue(help.out.startsWith("Usage: quorvane record"), help.out);
  }

  @Test
  void anUnwritableFolderIsAFailureNamingTheFile() {
    Path file = dir.resolve("no-such-folder").resolve("run.tif");
    Run run = new Run("--frames", "2", "--out", file.toString());
    assertEquals(1, run.status);
    assertTrue(run.err.startsWith("quorvane record: " + file + ": cannot be created"), run.err);
  }
}
