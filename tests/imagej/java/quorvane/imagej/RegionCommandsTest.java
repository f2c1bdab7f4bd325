package quorvane.imagej;

import static org.junit.jupiter.api.Assertions.assertEquals;

import ij.ImagePlus;
import ij.WindowManager;
import ij.gui.Line;
import ij.gui.OvalRoi;
import ij.gui.Roi;
import java.util.stream.Stream;
import org.junit.jupiter.api.AfterAll;
import org.junit.jupiter.api.BeforeAll;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.Arguments;
import org.junit.jupiter.params.provider.MethodSource;
import quorvane.Camera;
import quorvane.ColorFactors;
import quorvane.DisplayRange;
import quorvane.Region;

/**
 * Auto Range and White Balance work on the region of the current image's selection: what
 * the commands report equals what the library gives for that region of the same frame,
 * asked directly right after. On the simulated colour camera (640 x 480), whose scene is
 * not the same everywhere, so a wrong region gives other numbers.
 */
class RegionCommandsTest {
  private static ImagePlus snap;

  @BeforeAll
  static void takeFrame() throws Exception {
    snap = SnapCommand.snap(true);
    WindowManager.setTempCurrentImage(snap);
  }

  @AfterAll
  static void close() throws Exception {
    WindowManager.setTempCurrentImage(null);
    Session.close();
  }

  /** Selections and the region of the frame they stand for. */
  static Stream<Arguments> selections() {
    return Stream.of(
        Arguments.of("rectangle", new Roi(100, 60, 64, 48), new Region(100, 60, 64, 48)),
        Arguments.of("odd rectangle", new Roi(301, 207, 33, 17), new Region(301, 207, 33, 17)),
        Arguments.of("oval: its bounds", new OvalRoi(20, 300, 120, 90),
            new Region(20, 300, 120, 90)),
        Arguments.of("reaching past the frame", new Roi(600, 440, 100, 100),
            new Region(600, 440, 100, 100)),
        Arguments.of("line: no area, the whole frame", new Line(10, 10, 200, 150),
            new Region(0, 0, 640, 480)),
        Arguments.of("none: the whole frame", null, new Region(0, 0, 640, 480)));
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("selections")
  void whiteBalanceUsesTheSelection(String name, Roi roi, Region region) throws Exception {
    snap.setRoi(roi);
    new WhiteBalanceCommand().run("");
    String reported = WhiteBalanceCommand.factors();
    Camera camera = Session.current();
    ColorFactors direct = camera.whiteBalance(region);
    assertEquals(direct.red() + " " + direct.green() + " " + direct.blue(), reported);
    assertEquals(direct, camera.settings().colorFactors());
  }

  @ParameterizedTest(name = "{0}")
  @MethodSource("selections")
  void autoRangeUsesTheSelection(String name, Roi roi, Region region) {
    snap.setRoi(roi);
    new AutoRangeCommand().run("");
    String reported = AutoRangeCommand.range();
    DisplayRange direct = Session.current().autoRange(region, false);
    assertEquals(direct.min() + " " + direct.max(), reported);
    // The snap, a 16-bit mosaic, shows the range found.
    if (direct.min() < direct.max()) {
      assertEquals(direct.min(), snap.getDisplayRangeMin());
      assertEquals(direct.max(), snap.getDisplayRangeMax());
    }
  }
}
