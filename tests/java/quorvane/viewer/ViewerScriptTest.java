package quorvane.viewer;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;

import java.awt.GraphicsEnvironment;
import java.awt.image.BufferedImage;
import java.nio.file.Path;
import javax.imageio.ImageIO;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import quorvane.apps.CommandRun;

/**
 * The viewer's command line acting by itself in a real window, on the simulated
 * monochrome camera (QVSIM_COLOR=0, 640 x 480). Run on a display (xvfb-run under CTest).
 */
class ViewerScriptTest {
  @TempDir Path temp;

  @BeforeEach
  void needsADisplay() {
    assumeFalse(GraphicsEnvironment.isHeadless(), "no X display");
  }

  private static CommandRun run(String... args) throws Exception {
    return CommandRun.of((out, err) -> Viewer.run(args, out, err));
  }

  @Test
  void autoRangeThenAScreenshotInANewFolder() throws Exception {
    Path shot = temp.resolve("shots").resolve("viewer.png");
    CommandRun r = run("--exposure", "5", "--auto-range", "--screenshot", shot.toString());
    assertEquals("", r.err);
    assertEquals(0, r.status);
    assertTrue(r.out.startsWith("Auto range over the frame: "), r.out);
    assertTrue(r.out.contains("Screenshot written to " + shot.toAbsolutePath()), r.out);
    BufferedImage image = ImageIO.read(shot.toFile());
    assertTrue(image.getWidth() > 300 && image.getHeight() > 200);
  }

  /** The button is disabled on a monochrome camera: said at once, not after a time-out. */
  @Test
  void whiteBalanceOnAMonochromeCameraIsOneLine() throws Exception {
    long start = System.nanoTime();
    run("--white-balance", "--region", "10,10,50,50").assertOneLine("quorvane viewer:"
        + " --white-balance needs a colour camera; this one is monochrome (--color gives a"
        + " colour one on the simulator)", 1);
    long seconds = (System.nanoTime() - start) / 1_000_000_000L;
    assertTrue(seconds < 60, "took " + seconds + " s");
  }
}
