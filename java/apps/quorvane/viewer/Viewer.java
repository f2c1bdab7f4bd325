package quorvane.viewer;

import java.awt.GraphicsEnvironment;
import java.io.IOException;
import java.io.PrintStream;
import java.util.Arrays;
import quorvane.apps.CommandLine;
import quorvane.apps.CommandLine.UsageException;
import quorvane.apps.Launch;

/**
 * The viewer's command line, {@code quorvane viewer [options]} ({@link ViewerOptions}
 * lists them): opens the window ({@link ViewerWindow}) and leaves it to the user, or, with
 * options that act by themselves, runs them ({@link ViewerScript}) and quits.
 *
 * <p>Errors are one line on standard error; the exit status is 2 for a bad command line
 * and 1 for a failure.
 */
public final class Viewer {
  /** What every error line starts with. */
  static final String NAME = "quorvane viewer: ";
  /** {@link #run}'s status for a window left open for the user. */
  static final int KEEP_RUNNING = -1;

  private Viewer() {}

  public static void main(String[] args) throws InterruptedException, IOException {
    int status = run(args, System.out, System.err);
    // Interactive, the window's threads keep the JVM alive until it is closed.
    if (status != KEEP_RUNNING) System.exit(status);
  }

  /**
   * Runs the viewer; returns the exit status, or {@link #KEEP_RUNNING} when the window
   * was left open for the user.
   */
  static int run(String[] args, PrintStream out, PrintStream err)
      throws InterruptedException, IOException {
    ViewerOptions options;
    try {
      options = ViewerOptions.parse(args);
    } catch (UsageException e) {
      err.println(NAME + e.getMessage());
      return CommandLine.USAGE;
    }
    if (options.help) {
      out.println(ViewerOptions.USAGE);
      return 0;
    }
    // A screenshot that cannot be written is found out before the window opens.
    if (options.screenshot != null) {
      try {
        Screenshot.check(options.screenshot);
      } catch (IOException e) {
        err.println(NAME + CommandLine.cannotWrite(options.screenshot, e));
        return CommandLine.FAILURE;
      }
    }
    if (options.color && !Launch.simulatesColor() && !Launch.relaunched()) {
      out.flush();
      return Launch.run(Viewer.class, true, Arrays.asList(args));
    }
    if (GraphicsEnvironment.isHeadless()) {
      err.println(NAME + "no display; set DISPLAY, or run it under xvfb-run");
      return CommandLine.FAILURE;
    }

    ViewerWindow window = ViewerWindow.start(options.exposureMs);
    if (!options.scripted()) {
      window.onCloseRequest(() -> new Thread(() -> {
        try {
          window.close();
        } catch (InterruptedException ignored) {
          Thread.currentThread().interrupt();
        }
        System.exit(0);
      }, "closing").start());
      return KEEP_RUNNING;
    }
    try {
      return new ViewerScript(window, out, err).run(options.region, options.autoRange,
          options.whiteBalance, options.screenshot);
    } finally {
      window.close();
    }
  }
}
