package quorvane.viewer;

import java.awt.Graphics2D;
import java.awt.image.BufferedImage;
import java.io.IOException;
import java.nio.file.Path;
import javax.swing.JComponent;
import quorvane.apps.ImageFiles;

/** The window's contents as an image, and as a PNG file. */
public final class Screenshot {
  private Screenshot() {}

  /** Draws the component as it is on screen. Call on the event thread. */
  static BufferedImage paint(JComponent component) {
    BufferedImage image = new BufferedImage(Math.max(1, component.getWidth()),
        Math.max(1, component.getHeight()), BufferedImage.TYPE_INT_RGB);
    Graphics2D g = image.createGraphics();
    try {
      component.paint(g);
    } finally {
      g.dispose();
    }
    return image;
  }

  /**
   * Makes sure a screenshot can be written to {@code file}, before the window opens:
   * its folder is made where missing and must take a new file.
   */
  public static void check(Path file) throws IOException {
    ImageFiles.checkFile(file);
  }

  /** Writes the image to {@code file} as PNG, making its folder where missing. */
  public static void write(BufferedImage image, Path file) throws IOException {
    ImageFiles.checkFile(file);
    ImageFiles.writePng(image, file);
  }
}
