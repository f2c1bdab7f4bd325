package quorvane.imagej;

/**
 * A failure to show the user as it is: one line saying what went wrong, with no stack
 * trace. The commands throw it for bad option values and for what the camera reports.
 */
final class UserError extends Exception {
  private static final long serialVersionUID = 1L;

  UserError(String message) {
    super(message);
  }
}
