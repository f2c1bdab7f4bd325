package quorvane.imagej;

/**
 * "Quorvane Live": starts the live view, or stops it when it runs. Closing the live
 * window stops it too.
 */
public final class LiveCommand extends Command {
  /**
   * "true" while the live view runs, else "false", for macros:
   * {@code call("quorvane.imagej.LiveCommand.running")}.
   */
  public static String running() {
    return Boolean.toString(Live.isRunning());
  }

  @Override
  String name() {
    return "Quorvane Live";
  }

  @Override
  void execute() throws UserError {
    if (Live.isRunning()) {
      Live.stop();
    } else {
      Live.start();
    }
  }
}
