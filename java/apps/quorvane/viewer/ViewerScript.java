package quorvane.viewer;

import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Path;
import java.util.function.BooleanSupplier;
import quorvane.Region;
import quorvane.apps.CommandLine;

/**
 * Drives the window as a user would, for the command-line options {@code --auto-range},
 * {@code --region}, {@code --white-balance} and {@code --screenshot}: waits for frames,
 * presses Auto range over the whole frame, selects the region, presses White balance,
 * waits for a few more frames and takes the screenshot.
 */
final class ViewerScript {
  /** Frames shown before scripted presses, and again before a screenshot. */
  private static final int SETTLE_FRAMES = 5;
  /** Longest wait for frames or results; only a hang takes that long. */
  private static final long TIMEOUT_MS = 120_000;

  private final ViewerWindow window;
  private final ViewerProgress progress;
  private final PrintStream out;
  private final PrintStream err;

  ViewerScript(ViewerWindow window, PrintStream out, PrintStream err) {
    this.window = window;
    this.progress = window.progress();
    this.out = out;
    this.err = err;
  }

  /** Runs the script; returns the exit status, 0 or {@link CommandLine#FAILURE}. */
  int run(Region region, boolean autoRange, boolean whiteBalance, Path screenshot)
      throws InterruptedException {
    if (!progress.awaitFrames(SETTLE_FRAMES, TIMEOUT_MS)) return fail("no frames came");
    // Auto range first, over the whole frame, before any region is selected.
    if (autoRange && !press(window::pressAutoRange)) return fail("Auto range gave no result");
    if (region != null) window.selectRegion(region);
    if (whiteBalance && !window.colorCamera()) {
      return fail("--white-balance needs a colour camera; this one is monochrome (--color gives"
          + " a colour one on the simulator)");
    }
    if (whiteBalance && !press(window::pressWhiteBalance)) {
      return fail("White balance gave no result");
    }
    int shown = progress.framesShown();
    if (!progress.awaitFrames(shown + SETTLE_FRAMES, TIMEOUT_MS)) return fail("frames stopped");
    if (screenshot != null) {
      try {
        Screenshot.write(window.screenshot(), screenshot);
      } catch (IOException e) {
        err.println(Viewer.NAME + CommandLine.cannotWrite(screenshot, e));
        return CommandLine.FAILURE;
      }
      out.println("Screenshot written to " + screenshot.toAbsolutePath());
    }
    return progress.lastError() == null ? 0 : fail(progress.lastError());
  }

  /**
   * Presses a button, waits for its result and prints the status line it left; false
   * when the button was disabled or no result came.
   */
  private boolean press(BooleanSupplier button) throws InterruptedException {
    int before = progress.actionsDone();
    if (!button.getAsBoolean() || !progress.awaitActions(before + 1, TIMEOUT_MS)) return false;
    out.println(window.statusText());
    return true;
  }

  private int fail(String what) {
    String error = progress.lastError();
    err.println(Viewer.NAME + what + (error != null && !error.equals(what) ? " (" + error + ")"
        : ""));
    return CommandLine.FAILURE;
  }
}
