package quorvane.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static org.junit.jupiter.api.Assertions.fail;
import static quorvane.test.Texts.assertContains;

import java.awt.image.BufferedImage;
import java.util.ArrayList;
import java.util.List;
import java.util.stream.Stream;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import quorvane.Camera;
import quorvane.CameraException;
import quorvane.ColorFactors;
import quorvane.DisplayRange;
import quorvane.Region;
import quorvane.Settings;

/**
 * The camera API on the simulated monochrome camera in pattern mode, where pixel (x, y)
 * of frame f is (7x + 13y + 5f) mod 4096. Run with QVSIM_PATTERN=1, QVSIM_WIDTH=320 and
 * QVSIM_HEIGHT=240.
 */
class CameraTest {
  private static final int WIDTH = 320;
  private static final int HEIGHT = 240;

  /** Fails unless the frame is the pattern of some frame number at the given width. */
  static void checkPattern(short[] frame, int width, int height) {
    assertEquals((long) width * height, frame.length, "frame length");
    int base = frame[0];
    for (int y = 0; y < height; y++) {
      for (int x = 0; x < width; x++) {
        int expected = (base + 7 * x + 13 * y) & 0xFFF;
        if (frame[y * width + x] != expected) {
          fail("pixel (" + x + ", " + y + ") of a " + width + "-wide frame is "
              + frame[y * width + x] + ", not " + expected);
        }
      }
    }
  }

  @Test
  void oneCameraAtATimeAndNoUseAfterClose() throws Throwable {
    Camera camera = Camera.open();
    try {
      assertEquals(WIDTH, camera.sensorWidth());
      assertEquals(HEIGHT, camera.sensorHeight());
      assertFalse(camera.isColor());
      assertThrows(IllegalStateException.class, Camera::open, "second open");
      // Before a set-up no frame can come: refused at once instead of waiting.
      assertThrows(IllegalStateException.class, camera::acquireRaw, "acquire before setUp");
    } finally {
      camera.close();
    }
    camera.close();
    assertTrue(camera.isClosed());
    assertThrows(IllegalStateException.class, () -> camera.setUp(Settings.builder().build()),
        "setUp after close");
    assertThrows(IllegalStateException.class, () -> camera.autoRange(Region.whole(4, 4), false),
        "autoRange after close");
    assertEquals(CameraException.NOT_LOADED, Raw.releaseCamera(), "nothing loaded after close");
    Camera.open().close();
  }

  @Test
  void framesHaveTheSizeOfTheSetUp() throws Exception {
    try (Camera camera = Camera.open()) {
      camera.setUp(Settings.builder().build());
      checkPattern(camera.acquireRaw(), WIDTH, HEIGHT);
      BufferedImage grey = camera.acquireGray();
      assertEquals(BufferedImage.TYPE_BYTE_GRAY, grey.getType());
      assertEquals(WIDTH * HEIGHT, grey.getWidth() * grey.getHeight());
      BufferedImage rgb = camera.acquireRgb();
      assertEquals(BufferedImage.TYPE_INT_RGB, rgb.getType());
      assertNotEquals(rgb.getRGB(0, 0), rgb.getRGB(100, 100), "pseudo-colour varies");

      // A binned frame has its own width as its stride.
      camera.setUp(Settings.builder().binning(2, 4).build());
      assertEquals(WIDTH / 2, camera.imageWidth());
      assertEquals(HEIGHT / 4, camera.imageHeight());
      checkPattern(camera.acquireRaw(), WIDTH / 2, HEIGHT / 4);
      assertEquals(WIDTH / 2, camera.acquireGray().getWidth());

      BufferedImage reused = new BufferedImage(WIDTH / 2, HEIGHT / 4,
          BufferedImage.TYPE_BYTE_GRAY);
      camera.acquireGray(reused);
      camera.acquireGray(reused);
    }
  }

  /** A call given an array or image that does not fit a 160 x 60 frame. */
  interface Misfit {
    void acquire(Camera camera) throws CameraException;
  }

  private static Arguments misfit(String name, Misfit call, String message) {
    return Arguments.of(name, call, message);
  }

  static Stream<Arguments> misfits() {
    BufferedImage big = new BufferedImage(WIDTH, HEIGHT, BufferedImage.TYPE_BYTE_GRAY);
    return Stream.of(
        misfit("short array", c -> c.acquireRaw(new short[160 * 60 - 1]),
            "array of 9599 elements for a frame of 9600 pixels"),
        misfit("grey into colour", c -> c.acquireGray(new BufferedImage(160, 60,
            BufferedImage.TYPE_INT_RGB)), "image of type BufferedImage.TYPE_INT_RGB; this call"
            + " takes an image of type BufferedImage.TYPE_BYTE_GRAY"),
        misfit("colour into grey", c -> c.acquireRgb(new BufferedImage(160, 60,
            BufferedImage.TYPE_BYTE_GRAY)), "takes an image of type BufferedImage.TYPE_INT_RGB"),
        misfit("grey, too large", c -> c.acquireGray(new BufferedImage(WIDTH, HEIGHT,
            BufferedImage.TYPE_BYTE_GRAY)), "image of the wrong size, 320 x 240; frames are"
            + " 160 x 60 now, so the image must be 160 x 60"),
        misfit("colour, too small", c -> c.acquireRgb(new BufferedImage(160, 59,
            BufferedImage.TYPE_INT_RGB)), "image of the wrong size, 160 x 59;"),
        misfit("sub-image", c -> c.acquireGray(big.getSubimage(8, 8, 160, 60)),
            "image that shares its pixels with a larger image (a sub-image); this call needs"
            + " a 160 x 60 image of its own"));
  }

  /** Refused before any native call, saying what is wrong and what would fit. */
  @ParameterizedTest(name = "{0}")
  @MethodSource("misfits")
  void arraysAndImagesThatDoNotFitAreRefused(String name, Misfit call, String message)
      throws Exception {
    try (Camera camera = Camera.open()) {
      camera.setUp(Settings.builder().binning(2, 4).build());
      IllegalArgumentException e = assertThrows(IllegalArgumentException.class,
          () -> call.acquire(camera));
      assertContains(message, e.getMessage());
      if (!name.equals("sub-image")) assertFalse(e.getMessage().contains("shares"));
      checkPattern(camera.acquireRaw(), WIDTH / 2, HEIGHT / 4);
    }
  }

  static Stream<Arguments> badSetUps() {
    return Stream.of(
        Arguments.of(Settings.builder().binning(3, 1).build(), 0x80441004),
        Arguments.of(Settings.builder().mode(9).build(), 0x80441005));
  }

  @ParameterizedTest
  @MethodSource("badSetUps")
  void aFailedSetUpReportsTheDriverStatusAndStopsTheCamera(Settings bad, int status)
      throws Throwable {
    try (Camera camera = Camera.open()) {
      CameraException e = assertThrows(CameraException.class, () -> camera.setUp(bad));
      assertEquals(status, e.status());
      assertEquals("SetUpCamera", e.operation());
      assertContains(String.format("0x%08X", status), e.getMessage());
      assertFalse(camera.isRunning(), "not running after a failed set-up");
      assertThrows(IllegalStateException.class, camera::acquireRaw, "acquire after failure");

      Settings good = Settings.builder().build();
      camera.setUp(good);
      assertEquals(good, camera.settings());
      checkPattern(camera.acquireRaw(), WIDTH, HEIGHT);
    }
  }

  /** A null or short array is refused by the library itself, and changes nothing. */
  @Test
  void theLibraryRefusesShortSettings() throws Throwable {
    try (Camera camera = Camera.open()) {
      camera.setUp(Settings.builder().build());
      assertEquals(CameraException.BAD_SETTINGS, Raw.setUpCamera(new int[13]), "13 elements");
      assertEquals(CameraException.BAD_SETTINGS, Raw.setUpCamera(null), "null settings");
      checkPattern(camera.acquireRaw(), WIDTH, HEIGHT);
    }
  }

  @Test
  void triggeredFramesAndStop() throws Exception {
    try (Camera camera = Camera.open()) {
      camera.setUp(Settings.builder().triggered(true).build());
      camera.trigger();
      checkPattern(camera.acquireRaw(), WIDTH, HEIGHT);
      checkPattern(camera.acquireRaw(), WIDTH, HEIGHT); // triggered by the acquisition itself
      camera.stop();
      assertFalse(camera.isRunning());
      assertThrows(IllegalStateException.class, camera::acquireGray, "acquire after stop");
    }
  }

  @Test
  void autoRangeAndWhiteBalanceResultsStayInTheSettings() throws Exception {
    try (Camera camera = Camera.open()) {
      camera.setUp(Settings.builder().colorFactors(50, 100, 150).build());
      camera.acquireRaw();
      // 50 pixels never exceed the threshold of 50: the full range.
      assertEquals(DisplayRange.FULL, camera.autoRange(new Region(0, 0, 5, 10), false));
      DisplayRange range = camera.autoRange(camera.wholeImage(), false);
      assertTrue(range.min() > 0 && range.max() < 4095 && range.min() < range.max(),
          "range of the pattern " + range);
      assertEquals(range, camera.settings().displayRange(), "range kept in the settings");

      // A failed white balance sets the factors back to neutral.
      CameraException e = assertThrows(CameraException.class,
          () -> camera.whiteBalance(new Region(10_000, 10_000, 8, 8)), "outside the frame");
      assertEquals(CameraException.WHITE_BALANCE_FAILED, e.status());
      assertEquals("WhiteBalance", e.operation());
      assertEquals(ColorFactors.NEUTRAL, camera.settings().colorFactors(), "factors neutral");
      assertEquals(range, camera.settings().displayRange(), "range still kept");
      camera.setUp(camera.settings());
      checkPattern(camera.acquireRaw(), WIDTH, HEIGHT);
    }
  }

  @Test
  void tryWithResourcesReleasesTheCamera() throws Throwable {
    Camera[] seen = new Camera[1];
    try (Camera camera = Camera.open()) {
      seen[0] = camera;
    }
    assertTrue(seen[0].isClosed(), "closed after the block");
    assertEquals(CameraException.NOT_LOADED, Raw.releaseCamera(), "released after the block");

    CameraException failure = assertThrows(CameraException.class, () -> {
      try (Camera camera = Camera.open()) {
        seen[0] = camera;
        camera.setUp(Settings.builder().binning(3, 3).build());
      }
    });
    assertEquals(0x80441004, failure.status());
    assertTrue(seen[0].isClosed(), "closed after a camera failure");
    assertEquals(CameraException.NOT_LOADED, Raw.releaseCamera(), "released after a failure");

    assertThrows(IllegalStateException.class, () -> {
      try (Camera camera = Camera.open()) {
        seen[0] = camera;
        throw new IllegalStateException("program failure");
      }
    });
    assertTrue(seen[0].isClosed(), "closed after a program failure");
    assertEquals(CameraException.NOT_LOADED, Raw.releaseCamera(), "released after it");
  }

  @Test
  void callsFromSeveralThreadsAreSerialised() throws Exception {
    try (Camera camera = Camera.open()) {
      camera.setUp(Settings.builder().build());
      List<Throwable> failures = new ArrayList<>();
      List<Thread> threads = new ArrayList<>();
      for (int t = 0; t < 3; t++) {
        boolean ranging = t == 2;
        threads.add(new Thread(() -> {
          try {
            for (int i = 0; i < 8; i++) {
              if (ranging) {
                camera.autoRange(camera.wholeImage(), i % 2 == 0);
              } else {
                checkPattern(camera.acquireRaw(), WIDTH, HEIGHT);
              }
            }
          } catch (Throwable e) {
            synchronized (failures) {
              failures.add(e);
            }
          }
        }));
      }
      for (Thread t : threads) t.start();
      for (Thread t : threads) t.join();
      if (!failures.isEmpty()) throw new AssertionError(failures.get(0));
    }
  }
}
