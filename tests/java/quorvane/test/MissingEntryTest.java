package quorvane.test;

import org.junit.jupiter.api.Test;
import quorvane.CameraException;

/**
 * A driver beside the library that lacks INITBOARD. Run with -Dquorvane.library naming
 * the library in such a folder.
 */
class MissingEntryTest {
  @Test
  void openFailsWithTheMissingEntryStatus() throws Throwable {
    OpenFailures.openFails(CameraException.MISSING_ENTRY_POINT, "lacks a required entry point");
  }
}
