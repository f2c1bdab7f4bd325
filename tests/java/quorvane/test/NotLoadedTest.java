package quorvane.test;

import static org.junit.jupiter.api.Assertions.assertEquals;

import org.junit.jupiter.api.Test;
import quorvane.CameraException;

/**
 * The library file alone in its folder, without the vendor libraries. Run with
 * -Dquorvane.library naming such a file.
 */
class NotLoadedTest {
  @Test
  void openFailsAndCallsThatNeedADriverSaySo() throws Throwable {
    OpenFailures.openFails(CameraException.NOT_LOADED, "could not be loaded");
    // Without a driver the calls that need it report so and call nothing.
    assertEquals(CameraException.NOT_LOADED, Raw.setUpCamera(new int[14]), "SetUpCamera");
    assertEquals(CameraException.NOT_LOADED, Raw.runCocAsVideo(), "RunCOCAsVIDEO");
    assertEquals(CameraException.NOT_LOADED, Raw.stopCoc(), "StopCOC");
    assertEquals(CameraException.FRAME_INCOMPLETE, Raw.acquire(new short[16]), "Acquire");
  }
}
