package quorvane.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static quorvane.test.Texts.assertContains;

import quorvane.Camera;
import quorvane.CameraException;

/** What every failure to bring the camera up must look like. */
final class OpenFailures {
  private OpenFailures() {}

  /**
   * Camera.open must fail with this status, twice in a row, and leave nothing loaded or
   * open.
   */
  static void openFails(int status, String meaning) throws Throwable {
    for (int attempt = 1; attempt <= 2; attempt++) {
      CameraException e = assertThrows(CameraException.class, Camera::open, "open " + attempt);
      assertEquals(status, e.status());
      assertEquals("InitCamera", e.operation());
      assertContains("InitCamera failed with status " + status, e.getMessage());
      assertContains(meaning, e.getMessage());
      assertEquals(CameraException.NOT_LOADED, Raw.releaseCamera(), "released after failure");
    }
  }
}
