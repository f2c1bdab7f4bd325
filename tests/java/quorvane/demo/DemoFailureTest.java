package quorvane.demo;

import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** A camera that fails to come up: one line and status 1. Run with QVSIM_WIDTH=0. */
class DemoFailureTest {
  @TempDir Path temp;

  @Test
  void aCameraFailureIsOneLine() throws Exception {
    DemoCommandTest.run("--triggered", "--out", temp.toString()).assertOneLine(
        "quorvane demo: InitCamera failed with status -2143023092: a driver or conversion"
        + " library call failed with its own status 0x8044100C", 1);
  }
}
