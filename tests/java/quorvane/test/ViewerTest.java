package quorvane.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assumptions.assumeFalse;
import static quorvane.test.Texts.assertContains;

import java.awt.GraphicsEnvironment;
import java.awt.image.BufferedImage;
import java.io.File;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.HashSet;
import java.util.Set;
import java.util.regex.Matcher;
import java.util.regex.Pattern;
import javax.imageio.ImageIO;
import javax.imageio.ImageReader;
import javax.imageio.stream.ImageInputStream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import quorvane.Camera;
import quorvane.DisplayRange;
import quorvane.Region;
import quorvane.viewer.ViewerProgress;
import quorvane.viewer.ViewerWindow;

/**
 * The live viewer in a real window on an X server (Xvfb under CTest), on the simulated
 * colour camera: frames come, Auto range and White balance answer, a screenshot shows the
 * frame, a recording holds what it says, and closing it releases the camera. Run with
 * QVSIM_COLOR=1.
 */
class ViewerTest {
  /** Bounds a wait, so that a hang fails the case instead of the whole run. */
  private static final long WAIT_MS = 60_000;

  @Test
  void showsFramesAndAnswersItsButtons() throws Exception {
    assumeFalse(GraphicsEnvironment.isHeadless(), "no X display: install the Debian packages"
        + " xvfb and xauth so that CTest runs this under xvfb-run, or set DISPLAY");
    ViewerWindow viewer = ViewerWindow.start(20);
    ViewerProgress progress = viewer.progress();
    try {
      assertTrue(progress.awaitFrames(3, WAIT_MS), "frames shown: " + progress.lastError());
      assertEquals(DisplayRange.FULL, viewer.displayRange(), "range before Auto range");

      int actions = progress.actionsDone();
      assertTrue(viewer.pressAutoRange(), "Auto range enabled");
      assertTrue(progress.awaitActions(actions + 1, WAIT_MS), "Auto range answered");
      DisplayRange range = viewer.displayRange();
      assertTrue(range.min() > 0 && range.max() < 4095, "sliders moved: " + range);
      assertContains("Auto range over the frame: " + range.min() + ".."
          + range.max(), viewer.statusText());

      // The grey patch of the 640 x 480 simulated sensor.
      viewer.selectRegion(new Region(552, 96, 50, 96));
      assertTrue(viewer.pressWhiteBalance(), "White balance enabled");
      assertTrue(progress.awaitActions(actions + 2, WAIT_MS), "White balance answered");
      assertContains("White balance: red ", viewer.statusText());
      assertNull(progress.lastError(), "no failure");

      int shown = progress.framesShown();
      assertTrue(progress.awaitFrames(shown + 3, WAIT_MS), "frames go on after the buttons");
      BufferedImage shot = viewer.screenshot();
      String out = System.getProperty("quorvane.test.screenshot");
      if (out != null) ImageIO.write(shot, "png", new File(out));
      checkNotBlank(shot);
    } finally {
      viewer.close();
    }
    // Closing the viewer released the camera: it can be opened again.
    Camera.open().close();
  }

  @Test
  void recordsWhileShowingAndCountsLiveDrops(@TempDir Path dir) throws Exception {
    assumeFalse(GraphicsEnvironment.isHeadless(), "no X display: install the Debian packages"
        + " xvfb and xauth so that CTest runs this under xvfb-run, or set DISPLAY");
    ViewerWindow viewer = ViewerWindow.start(10);
    ViewerProgress progress = viewer.progress();
    Path file = dir.resolve("viewer.tif");
    try {
      assertTrue(progress.awaitFrames(3, WAIT_MS), "frames shown: " + progress.lastError());
      assertTrue(viewer.rateText().matches(".* frames/s, frame \\d+, \\d+ dropped"),
          "live drop count: " + viewer.rateText());

      int actions = progress.actionsDone();
      viewer.pressRecord(file);
      int shown = progress.framesShown();
      assertTrue(progress.awaitFrames(shown + 5, WAIT_MS), "frames shown while recording");
      Pattern frames = Pattern.compile("^(\\d+) frames, [0-9.]+ frames/s, (\\d+) dropped, ");
      long deadline = System.currentTimeMillis() + WAIT_MS;
      while (true) {
        Matcher m = frames.matcher(viewer.recordingText());
        if (m.find() && Long.parseLong(m.group(1)) >= 10) break;
        assertTrue(System.currentTimeMillis() < deadline, "recording: " + viewer.recordingText());
        Thread.sleep(50);
      }
      viewer.pressStopRecording();
      assertTrue(progress.awaitActions(actions + 1, WAIT_MS), "recording ended");
      assertNull(progress.lastError(), "no failure");
      Matcher done = Pattern.compile("^Recorded (\\d+) frames to ").matcher(viewer.statusText());
      assertTrue(done.find(), viewer.statusText());
      int recorded = Integer.parseInt(done.group(1));
      Matcher counts = frames.matcher(viewer.recordingText());
      assertTrue(counts.find(), viewer.recordingText());
      assertEquals(recorded, Integer.parseInt(counts.group(1)));
      assertEquals("0", counts.group(2), "a recording drops nothing");

      try (ImageInputStream input = ImageIO.createImageInputStream(file.toFile())) {
        ImageReader reader = ImageIO.getImageReaders(input).next();
        reader.setInput(input);
        assertEquals(recorded, reader.getNumImages(true), "pages");
        BufferedImage page = reader.read(recorded - 1);
        assertEquals(640, page.getWidth());
        assertEquals(16, page.getSampleModel().getSampleSize(0), "raw 16-bit pages");
        reader.dispose();
      }
      assertEquals(recorded + 1, Files.readAllLines(dir.resolve("viewer.csv")).size());

      shown = progress.framesShown();
      assertTrue(progress.awaitFrames(shown + 3, WAIT_MS), "live again after the recording");
    } finally {
      viewer.close();
    }
  }

  /** Many colours over the window, and the frame's detail in its left part. */
  private static void checkNotBlank(BufferedImage shot) {
    assertTrue(shot.getWidth() > 300 && shot.getHeight() > 200,
        "screenshot size " + shot.getWidth() + " x " + shot.getHeight());
    Set<Integer> colours = new HashSet<>();
    double sum = 0;
    double squares = 0;
    int n = 0;
    for (int y = 0; y < shot.getHeight(); y += 2) {
      for (int x = 0; x < shot.getWidth() / 2; x += 2) {
        int p = shot.getRGB(x, y) & 0xFFFFFF;
        colours.add(p);
        double grey = ((p >> 16) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3.0;
        sum += grey;
        squares += grey * grey;
        n++;
      }
    }
    double mean = sum / n;
    double deviation = Math.sqrt(squares / n - mean * mean);
    assertTrue(colours.size() > 200, "colours in the image area: " + colours.size());
    assertTrue(deviation > 20, "brightness deviation in the image area: " + deviation);
  }
}
