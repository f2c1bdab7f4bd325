package quorvane.test;

import org.junit.jupiter.api.Test;

/** A driver that refuses to open the board. Run with QVSIM_WIDTH=0. */
class InitFailureTest {
  @Test
  void openFailsWithTheDriversStatus() throws Throwable {
    OpenFailures.openFails(0x8044100C, "failed with its own status 0x8044100C");
  }
}
