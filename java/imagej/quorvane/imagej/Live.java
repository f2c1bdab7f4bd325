package quorvane.imagej;

/** The live view; a placeholder until frame streams are available. */
final class Live {
  private Live() {}

  /** Work done while the live view is paused. */
  interface Action<T> {
    T run() throws UserError;
  }

  /** Stops the live view if it runs. */
  static synchronized void stop() {}

  /** True while the live view runs. */
  static synchronized boolean isRunning() {
    return false;
  }

  /** Applies a new display range to the live image. */
  static synchronized void displayRangeChanged(quorvane.DisplayRange range) {}

  /** True when the image is the live view's. */
  static synchronized boolean isLiveImage(ij.ImagePlus image) {
    return false;
  }

  /** Runs the action with the live view paused, and starts it again afterwards. */
  static <T> T paused(Action<T> action) throws UserError {
    return action.run();
  }
}
