package quorvane.imagej;

/**
 * "Quorvane Close": stops the live view and releases the camera and the vendor
 * libraries. The next camera command opens it again.
 */
public final class CloseCommand extends Command {
  @Override
  String name() {
    return "Quorvane Close";
  }

  @Override
  void execute() throws UserError {
    Session.close();
  }
}
