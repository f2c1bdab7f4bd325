package quorvane.viewer;

import java.util.function.BooleanSupplier;

/**
 * What the window has shown and answered so far, for a driver that waits for it: frames
 * shown, results of presses (each press of a button or release of a slider gives one),
 * the last failure, and whether the camera stopped.
 */
public final class ViewerProgress {
  private int framesShown;
  private int actionsDone;
  private boolean stopped;
  private String lastError;

  ViewerProgress() {}

  synchronized void frameShown() {
    framesShown++;
    notifyAll();
  }

  synchronized void actionDone() {
    actionsDone++;
    notifyAll();
  }

  synchronized void failed(String text, boolean action) {
    lastError = text;
    if (action) actionsDone++;
    notifyAll();
  }

  synchronized void stopped() {
    stopped = true;
    notifyAll();
  }

  /** Frames shown so far. */
  public synchronized int framesShown() {
    return framesShown;
  }

  /** Results of presses so far. */
  public synchronized int actionsDone() {
    return actionsDone;
  }

  /** The last failure shown in the status line, or null. */
  public synchronized String lastError() {
    return lastError;
  }

  /**
   * Waits until {@code frames} frames have been shown in all; false when the camera
   * stopped or {@code timeoutMs} passed first.
   */
  public boolean awaitFrames(int frames, long timeoutMs) throws InterruptedException {
    return await(() -> framesShown >= frames, timeoutMs);
  }

  /** Waits until {@code actions} results have come in all, as {@link #awaitFrames}. */
  public boolean awaitActions(int actions, long timeoutMs) throws InterruptedException {
    return await(() -> actionsDone >= actions, timeoutMs);
  }

  private synchronized boolean await(BooleanSupplier done, long timeoutMs)
      throws InterruptedException {
    long end = System.nanoTime() + timeoutMs * 1_000_000L;
    while (!done.getAsBoolean()) {
      long left = (end - System.nanoTime()) / 1_000_000L;
      if (stopped || left <= 0) return false;
      wait(left);
    }
    return true;
  }
}
