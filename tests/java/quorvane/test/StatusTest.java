package quorvane.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertInstanceOf;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static quorvane.test.Texts.assertContains;

import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import quorvane.Camera;
import quorvane.CameraException;

/** The status codes and the messages of {@link CameraException}; needs no library. */
class StatusTest {
  @Test
  void constantsAreTheLibrarysCodes() {
    assertEquals(0, CameraException.OK);
    assertEquals(-54, CameraException.FRAME_INCOMPLETE);
    assertEquals(-56, CameraException.NOT_LOADED);
    assertEquals(-57, CameraException.BAD_SETTINGS);
    assertEquals(1, CameraException.MISSING_ENTRY_POINT);
    assertEquals(-1609420799, CameraException.WHITE_BALANCE_FAILED);
  }

  /** Every code the library documents, with a part of its meaning. */
  @ParameterizedTest(name = "{0}")
  @CsvSource(delimiter = '|', value = {
    "0           | success",
    "-54         | the frame was not completed",
    "-56         | a library could not be loaded",
    "-57         | the settings array is null or shorter than 14 elements",
    "1           | a vendor library lacks a required entry point",
    "-1609420799 | the white balance failed",
    "-2143023100 | a driver or conversion library call failed with its own status 0x80441004",
    "7           | a driver or conversion library call failed with its own status 0x00000007",
    "-1          | a driver or conversion library call failed with its own status 0xFFFFFFFF",
  })
  void everyCodeHasItsMeaningInTheMessage(int status, String meaning) {
    CameraException e = new CameraException("SetUpCamera", status);
    assertEquals(status, e.status());
    assertEquals("SetUpCamera", e.operation());
    assertContains(meaning, e.meaning());
    assertEquals(CameraException.describe(status), e.meaning());
    assertContains("SetUpCamera failed with status " + status + ": " + meaning, e.getMessage());
  }

  @Test
  void theCauseGoesIntoTheMessage() {
    CameraException e = new CameraException("loading", -56, new UnsatisfiedLinkError("no file"));
    assertContains("(no file)", e.getMessage());
    assertInstanceOf(UnsatisfiedLinkError.class, e.getCause());
  }

  @Test
  void aLibraryFileThatCannotBeLoadedIsNotLoaded() {
    CameraException e = assertThrows(CameraException.class,
        () -> Camera.loadLibrary(Path.of("no-such-folder", "libQuorvaneNative.so")));
    assertEquals(CameraException.NOT_LOADED, e.status());
    assertInstanceOf(UnsatisfiedLinkError.class, e.getCause());
    assertContains("no-such-folder", e.getMessage());
  }
}
