package quorvane.viewer;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeTrue;

import java.awt.GraphicsEnvironment;
import java.io.IOException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Map;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import quorvane.apps.CommandRun;

/**
 * The viewer's command line: every error is one line with the right exit status, found
 * before a window opens. Run without a display (-Djava.awt.headless=true).
 */
class ViewerCommandTest {
  @TempDir Path temp;

  private static CommandRun run(String... args) throws Exception {
    return CommandRun.of((out, err) -> Viewer.run(args, out, err));
  }

  /**
   * Bad command lines, with the error line and status: 2 for usage, 1 for a screenshot
   * that cannot be written. FILE stands for a file in a fresh folder, TEMP for that
   * folder, EMPTY for an empty argument.
   */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "--exposure abc              | 2 | --exposure takes milliseconds from 0 to 600000, not abc",
    "--exposure -1               | 2 | --exposure takes milliseconds from 0 to 600000, not -1",
    "--exposure 600001           | 2 | --exposure takes milliseconds from 0 to 600000, not 600001",
    "--exposure EMPTY            | 2 | --exposure takes milliseconds from 0 to 600000, not ''",
    "--exposure                  | 2 | --exposure needs a value",
    "--region 1,2,3              | 2 | --region takes X,Y,W,H in pixels of the frame, width and"
        + " height at least 1, not 1,2,3",
    "--region 1,2,0,4            | 2 | --region takes X,Y,W,H in pixels of the frame, width and"
        + " height at least 1, not 1,2,0,4",
    "--region a,b,c,d            | 2 | --region takes X,Y,W,H in pixels of the frame, width and"
        + " height at least 1, not a,b,c,d",
    "--white-balance             | 2 | --white-balance needs --region",
    "--colour                    | 2 | unknown option --colour (--help lists them)",
    "--screenshot EMPTY          | 2 | --screenshot takes a file name, not ''",
    "--screenshot FILE/shot.png  | 1 | cannot write FILE/shot.png: FILE is a file, not a folder",
    "--screenshot TEMP           | 1 | cannot write TEMP: it is a folder",
    "--screenshot /proc/shot.png | 1 | cannot write /proc/shot.png: no such file or folder",
    "--color --screenshot /proc/q/shot.png | 1 | cannot write /proc/q/shot.png: no such file"
        + " or folder",
  })
  void aBadCommandLineIsOneLineAndItsStatus(String line, int expectedStatus, String message)
      throws Exception {
    Path file = Files.writeString(temp.resolve("file"), "in the way");
    Map<String, String> names = Map.of("FILE", file.toString(), "TEMP", temp.toString());
    run(CommandRun.args(line, names)).assertOneLine(
        "quorvane viewer: " + CommandRun.replace(message, names), expectedStatus);
    assertEquals("in the way", Files.readString(file), "the file in the way is untouched");
    try (Stream<Path> left = Files.list(temp)) {
      assertEquals(1, left.count(), "nothing left behind in " + temp);
    }
  }

  @Test
  void withoutADisplayItSaysSo() throws Exception {
    assumeTrue(GraphicsEnvironment.isHeadless());
    Path shot = temp.resolve("new folder").resolve("shot.png");
    run("--exposure", "5", "--region", "1,2,3,4", "--screenshot", shot.toString())
        .assertOneLine("quorvane viewer: no display; set DISPLAY, or run it under xvfb-run", 1);
    assertFalse(Files.exists(shot), "no screenshot");
  }

  @Test
  void helpIsTheUsage() throws Exception {
    CommandRun r = run("--help");
    assertEquals(0, r.status);
    assertTrue(r.out.startsWith("Usage: quorvane viewer [options]"), r.out);
    assertEquals("", r.err);
  }

  @Test
  void aScreenshotIsCheckedWithoutTouchingAnExistingFile() throws IOException {
    Path shot = Files.writeString(temp.resolve("shot.png"), "an older screenshot");
    Screenshot.check(shot);
    assertEquals("an older screenshot", Files.readString(shot));
    try (Stream<Path> left = Files.list(temp)) {
      assertEquals(1, left.count(), "nothing left behind");
    }
  }
}
