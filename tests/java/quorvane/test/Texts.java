package quorvane.test;

import static org.junit.jupiter.api.Assertions.assertTrue;

/** The one assertion about texts that JUnit lacks. */
final class Texts {
  private Texts() {}

  /** Fails unless {@code text} contains {@code part}. */
  static void assertContains(String part, String text) {
    assertTrue(text != null && text.contains(part),
        () -> "\"" + text + "\" lacks \"" + part + "\"");
  }
}
