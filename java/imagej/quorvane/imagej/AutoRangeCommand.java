package quorvane.imagej;

import ij.IJ;
import ij.ImagePlus;
import quorvane.Camera;
import quorvane.DisplayRange;
import quorvane.Region;

/**
 * "Quorvane Auto Range": the library's automatic display range over the current image's
 * rectangular selection (or the whole frame), computed from the last frame the camera
 * took. Following colour frames use it; it is applied at once to the live image and to
 * the current image when that is a 16-bit frame. The result goes to the Log, and macros
 * read it with {@link #range()}.
 */
public final class AutoRangeCommand extends Command {
  private static volatile String last = "";

  /**
   * The display range of the last auto range as "min max", for macros:
   * {@code call("quorvane.imagej.AutoRangeCommand.range")}. Empty before the first.
   */
  public static String range() {
    return last;
  }

  @Override
  String name() {
    return "Quorvane Auto Range";
  }

  @Override
  void execute() throws UserError {
    Camera camera = Session.requireCurrent();
    ImagePlus image = Regions.currentImage();
    Region region = Regions.of(image, camera);
    DisplayRange range = camera.autoRange(region, false);
    last = range.min() + " " + range.max();
    Live.displayRangeChanged(range);
    if (image != null && image.getBitDepth() == 16 && !Live.isLiveImage(image)) {
      SnapCommand.setRange(image.getProcessor(), range);
      image.updateAndDraw();
    }
    IJ.log(name() + ": display range " + range.min() + "-" + range.max() + " over "
        + Regions.describe(region, camera));
  }
}
