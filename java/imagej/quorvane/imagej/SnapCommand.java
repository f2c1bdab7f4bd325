package quorvane.imagej;

import ij.ImagePlus;
import ij.gui.GenericDialog;
import ij.process.ColorProcessor;
import ij.process.ImageProcessor;
import ij.process.ShortProcessor;
import java.awt.image.BufferedImage;
import java.awt.image.DataBufferInt;
import java.time.Instant;
import quorvane.Camera;
import quorvane.CameraException;
import quorvane.DisplayRange;

/**
 * "Quorvane Snap": one frame as a new image. Monochrome cameras give a 16-bit image of
 * the raw 12-bit values; colour cameras an RGB image, or with {@code raw} the 16-bit
 * mosaic. The display range is the library's auto range over the whole frame; the
 * settings and the time go into the image's Info.
 */
public final class SnapCommand extends Command {
  private static boolean lastRaw;
  private static int count;

  @Override
  String name() {
    return "Quorvane Snap";
  }

  @Override
  void execute() throws UserError {
    Camera camera = Session.camera();
    boolean chosen = !camera.isColor();
    if (camera.isColor()) {
      GenericDialog gd = new GenericDialog(name());
      gd.addCheckbox("Raw (16-bit colour mosaic)", lastRaw);
      gd.showDialog();
      if (gd.wasCanceled()) return;
      chosen = lastRaw = gd.getNextBoolean();
    }
    boolean raw = chosen;
    ImagePlus image = Live.paused(() -> snap(raw));
    image.show();
  }

  /** Takes the frame and builds its image, not yet shown. */
  static ImagePlus snap(boolean raw) throws UserError {
    Camera camera = Session.running();
    try {
      int width = camera.imageWidth();
      int height = camera.imageHeight();
      short[] pixels = camera.acquireRaw();
      Instant time = Instant.now();
      DisplayRange range = camera.autoRange(camera.wholeImage(), false);
      ImageProcessor processor;
      if (raw) {
        processor = new ShortProcessor(width, height, pixels, null);
        setRange(processor, range);
      } else {
        // The colour frame is converted through the range just found from the raw one.
        BufferedImage rgb = camera.acquireRgb();
        time = Instant.now();
        int[] data = ((DataBufferInt) rgb.getRaster().getDataBuffer()).getData();
        processor = new ColorProcessor(width, height, data);
      }
      ImagePlus image = new ImagePlus("Quorvane Snap " + (++count), processor);
      image.setProperty("Info", "Time: " + Info.time(time) + "\n"
          + Info.settings(camera, camera.settings())
          + (camera.isColor() ? "Image: " + (raw ? "raw colour mosaic (RGGB)" : "RGB") + "\n"
                              : ""));
      return image;
    } catch (CameraException e) {
      throw new UserError(e.getMessage());
    }
  }

  /** Shows raw values min..max as black..white; a range upside down shows them all. */
  static void setRange(ImageProcessor processor, DisplayRange range) {
    if (range.min() < range.max()) {
      processor.setMinAndMax(range.min(), range.max());
    } else {
      processor.setMinAndMax(0, 4095);
    }
  }
}
