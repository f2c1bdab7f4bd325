package quorvane.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;
import static quorvane.test.Texts.assertContains;

import org.junit.jupiter.api.Test;
import quorvane.Camera;
import quorvane.CameraException;
import quorvane.Settings;

/** Every image larger than the frame buffer. Run with QVSIM_OVERSIZE=8. */
class OversizeTest {
  @Test
  void everyAcquisitionFailsAndTheCameraKeepsRunning() throws Throwable {
    try (Camera camera = Camera.open()) {
      camera.setUp(Settings.builder().build());
      CameraException raw = assertThrows(CameraException.class, camera::acquireRaw);
      assertEquals(CameraException.FRAME_INCOMPLETE, raw.status());
      assertContains("Acquire failed with status -54: the frame was not completed",
          raw.getMessage());
      CameraException grey = assertThrows(CameraException.class, camera::acquireGray);
      assertEquals("Acquire8", grey.operation());
      CameraException rgb = assertThrows(CameraException.class, camera::acquireRgb);
      assertEquals("AcquireRGB", rgb.operation());
      assertTrue(camera.isRunning(), "still running: the next frame may come");
    }
    assertEquals(CameraException.NOT_LOADED, Raw.releaseCamera(), "released");
  }
}
