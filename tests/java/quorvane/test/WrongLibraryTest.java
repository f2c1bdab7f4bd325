package quorvane.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static quorvane.test.Texts.assertContains;

import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import quorvane.Camera;
import quorvane.CameraException;
import quorvane.Settings;

/**
 * A library file that loads but is not QuorvaneNative: refused with -56 naming the file,
 * after which the right file still loads. Run with -Dquorvane.library naming the driver
 * beside the library, and -Dquorvane.test.library naming the library.
 */
class WrongLibraryTest {
  private static void assertRefused(Path file, CameraException e) {
    assertEquals(CameraException.NOT_LOADED, e.status());
    assertContains(file.toAbsolutePath() + " is not the QuorvaneNative library", e.getMessage());
    assertInstanceOf(UnsatisfiedLinkError.class, e.getCause());
  }

  @Test
  void anotherLibraryIsRefusedAndTheRightOneLoadsAfterIt() throws Exception {
    Path driver = Path.of(System.getProperty("quorvane.library"));
    Path library = Path.of(System.getProperty("quorvane.test.library"));

    // The property names the driver: open refuses it, every time it is asked.
    assertRefused(driver, assertThrows(CameraException.class, Camera::open));
    assertRefused(driver, assertThrows(CameraException.class, Camera::open));
    // So does loadLibrary, for the conversion library and the driver.
    Path conversion = driver.resolveSibling(System.mapLibraryName("pcocnv"));
    assertRefused(conversion, assertThrows(CameraException.class,
        () -> Camera.loadLibrary(conversion)));
    assertRefused(driver, assertThrows(CameraException.class, () -> Camera.loadLibrary(driver)));

    Camera.loadLibrary(library);
    try (Camera camera = Camera.open()) {
      camera.setUp(Settings.builder().binning(2, 2).build());
      assertEquals(camera.imageWidth() * camera.imageHeight(), camera.acquireRaw().length);
    }
    // Loaded now: naming another file changes nothing.
    Camera.loadLibrary(driver);
    Camera.open().close();
  }
}
