package quorvane.imagej;

import ij.ImagePlus;
import ij.WindowManager;
import ij.gui.Roi;
import java.awt.Rectangle;
import quorvane.Camera;
import quorvane.Region;

/** The region Auto Range and White Balance work on. */
final class Regions {
  private Regions() {}

  /**
   * The bounds of the current image's area selection, in pixels of the frame, or the
   * whole frame when there is no image or no area selection.
   */
  static Region of(ImagePlus image, Camera camera) {
    Roi roi = image != null ? image.getRoi() : null;
    if (roi == null || !roi.isArea()) return camera.wholeImage();
    Rectangle r = roi.getBounds();
    return new Region(r.x, r.y, r.width, r.height);
  }

  /** The current image, or null when there is none. */
  static ImagePlus currentImage() {
    return WindowManager.getCurrentImage();
  }

  /** "the whole frame" or "100 x 80 at (10, 20)", for messages. */
  static String describe(Region region, Camera camera) {
    if (region.equals(camera.wholeImage())) return "the whole frame";
    return region.width() + " x " + region.height() + " at (" + region.x() + ", " + region.y()
        + ")";
  }
}
