package quorvane.imagej;

import ij.IJ;
import quorvane.Camera;
import quorvane.CameraException;
import quorvane.ColorFactors;
import quorvane.Region;

/**
 * "Quorvane White Balance": colour factors that make the current image's rectangular
 * selection (or the whole frame) neutral, computed by the library from the last frame
 * the camera took. Following colour frames, the live image's among them, use them. The
 * factors go to the Log, and macros read them with {@link #factors()}. The region should
 * show something grey or white.
 */
public final class WhiteBalanceCommand extends Command {
  private static volatile String last = "";

  /**
   * The factors of the last white balance as "red green blue", for macros:
   * {@code call("quorvane.imagej.WhiteBalanceCommand.factors")}. Empty before the first.
   */
  public static String factors() {
    return last;
  }

  @Override
  String name() {
    return "Quorvane White Balance";
  }

  @Override
  void execute() throws UserError {
    Camera camera = Session.requireCurrent();
    Region region = Regions.of(Regions.currentImage(), camera);
    try {
      ColorFactors f = camera.whiteBalance(region);
      last = f.red() + " " + f.green() + " " + f.blue();
      IJ.log(name() + ": colour factors red " + f.red() + ", green " + f.green() + ", blue "
          + f.blue() + " over " + Regions.describe(region, camera));
    } catch (CameraException e) {
      last = "";
      throw new UserError(e.getMessage());
    }
  }
}
