package quorvane.apps;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;

/** A run of the demo's or the viewer's command line, with what it printed. */
public final class CommandRun {
  /** The program's own entry point, printing to the streams given. */
  public interface Command {
    int run(PrintStream out, PrintStream err) throws Exception;
  }

  public final int status;
  public final String out;
  public final String err;

  private CommandRun(int status, String out, String err) {
    this.status = status;
    this.out = out;
    this.err = err;
  }

  public static CommandRun of(Command command) throws Exception {
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    ByteArrayOutputStream err = new ByteArrayOutputStream();
    int status;
    try (PrintStream o = new PrintStream(out, true, StandardCharsets.UTF_8);
        PrintStream e = new PrintStream(err, true, StandardCharsets.UTF_8)) {
      status = command.run(o, e);
    }
    return new CommandRun(status, out.toString(StandardCharsets.UTF_8),
        err.toString(StandardCharsets.UTF_8));
  }

  /**
   * The arguments of a command line written with spaces between them, where EMPTY
   * stands for an empty argument, BLANK for a single space, and each key of
   * {@code names} for its value.
   */
  public static String[] args(String line, Map<String, String> names) {
    List<String> args = new ArrayList<>();
    for (String arg : line.trim().split(" +")) {
      if (arg.equals("EMPTY")) {
        args.add("");
      } else if (arg.equals("BLANK")) {
        args.add(" ");
      } else {
        args.add(replace(arg, names));
      }
    }
    return args.toArray(new String[0]);
  }

  /** The text with each key of {@code names} replaced by its value. */
  public static String replace(String text, Map<String, String> names) {
    for (Map.Entry<String, String> e : names.entrySet()) {
      text = text.replace(e.getKey(), e.getValue());
    }
    return text;
  }

  /** Fails unless the run printed exactly this one line on standard error and no trace. */
  public void assertOneLine(String expected, int expectedStatus) {
    assertEquals(expected + System.lineSeparator(), err);
    assertEquals(expectedStatus, status);
    assertFalse(out.contains("Exception"), out);
  }
}
