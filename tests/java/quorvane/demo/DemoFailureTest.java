package quorvane.demo;

import static org.junit.jupiter.api.Assertions.assertFalse;

import java.nio.file.Path;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;

/** A camera that fails to come up: one line and status 1. Run with QVSIM_WIDTH=0. */
class DemoFailureTest {
  @TempDir Path temp;

  @Test
  void aCameraFailureIsOneLine() {
    DemoCommandTest.Result r = DemoCommandTest.run("--triggered", "--out", temp.toString());
    DemoCommandTest.assertOneLine("quorvane demo: InitCamera failed with status -2143023092: a"
        + " driver or conversion library call failed with its own status 0x8044100C", 1, r);
    assertFalse(r.out.contains("Exception"), r.out);
  }
}
