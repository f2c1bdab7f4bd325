package quorvane.imagej;

import java.nio.file.Path;
import quorvane.Camera;
import quorvane.CameraException;
import quorvane.Settings;

/**
 * The one camera of the plugin, shared by every command: opened on first use, closed by
 * "Quorvane Close" or when the Java VM ends (ImageJ quitting, a batch macro finishing).
 * Every method is synchronized, so commands run from the menu and from macros at the
 * same time take turns.
 */
final class Session {
  private static Camera camera;
  private static Path library;
  private static boolean hookInstalled;

  private Session() {}

  /** The open camera, opening it (and loading the library) on first use. */
  static synchronized Camera camera() throws UserError {
    if (camera != null && !camera.isClosed()) return camera;
    camera = null;
    if (library == null) library = LibraryFinder.forPlugin().load();
    try {
      camera = Camera.open();
    } catch (CameraException e) {
      throw new UserError(e.getMessage() + " (library " + library + ")");
    }
    installHook();
    return camera;
  }

  /** The open camera, set up and running: with its last settings if it is not running. */
  static synchronized Camera running() throws UserError {
    Camera c = camera();
    if (!c.isRunning()) apply(c.settings());
    return c;
  }

  /** Applies settings with a set-up, opening the camera if needed. */
  static synchronized void apply(Settings settings) throws UserError {
    Camera c = camera();
    try {
      c.setUp(settings);
    } catch (CameraException e) {
      throw new UserError(e.getMessage());
    }
  }

  /** The camera when it is open, else null; never opens it. */
  static synchronized Camera current() {
    return camera != null && !camera.isClosed() ? camera : null;
  }

  /**
   * The open camera, for commands that work on the last frame it took; never opens it,
   * since a camera opened now would have taken no frame.
   */
  static Camera requireCurrent() throws UserError {
    Camera c = current();
    if (c == null) {
      throw new UserError("the camera is not open (take a frame first with Quorvane Snap or"
          + " Quorvane Live)");
    }
    return c;
  }

  /** The library file loaded, or null before the first one. */
  static synchronized Path library() {
    return library;
  }

  /** Stops the live view and closes the camera, if open. */
  static synchronized void close() throws UserError {
    Live.stop();
    Camera c = camera;
    camera = null;
    if (c == null || c.isClosed()) return;
    try {
      c.close();
    } catch (CameraException e) {
      throw new UserError(e.getMessage());
    }
  }

  private static void installHook() {
    if (hookInstalled) return;
    hookInstalled = true;
    // ImageJ ends with System.exit, both on quitting and after a batch macro; the camera
    // is released on the way out so that the driver finds the board free next time.
    Runtime.getRuntime().addShutdownHook(new Thread(() -> {
      try {
        close();
      } catch (UserError | RuntimeException e) {
        // The process is ending; nothing is left to tell.
      }
    }, "Quorvane camera release"));
  }
}
