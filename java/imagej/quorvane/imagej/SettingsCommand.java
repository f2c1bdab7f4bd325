package quorvane.imagej;

import ij.gui.GenericDialog;
import quorvane.Camera;
import quorvane.Settings;

/**
 * "Quorvane Settings": exposure, binning, gain, triggered or video acquisition, camera
 * mode, display range, gamma and saturation, applied with a set-up. The dialog starts
 * from the settings in force, so a macro names only what it changes, for example
 * {@code run("Quorvane Settings", "exposure=50 binning=2")}. The colour factors of a
 * white balance are kept.
 */
public final class SettingsCommand extends Command {
  static final String[] ACQUISITION = {"video", "triggered"};

  @Override
  String name() {
    return "Quorvane Settings";
  }

  @Override
  void execute() throws UserError {
    Camera camera = Session.camera();
    Settings s = camera.settings();
    GenericDialog gd = new GenericDialog(name());
    gd.addNumericField("Exposure", s.exposureMs(), 0, 8, "ms");
    gd.addNumericField("Binning", Math.max(1, s.horizontalBinning()), 0, 8, "(1, 2, 4)");
    gd.addNumericField("Gain", s.gainPercent() == 0 ? 100 : s.gainPercent(), 0, 8, "%");
    gd.addChoice("Acquisition", ACQUISITION, ACQUISITION[s.triggered() ? 1 : 0]);
    gd.addNumericField("Camera_mode", s.mode(), 0, 8, "(0 default, 1 fast, 2 low noise, 3 normal)");
    gd.addNumericField("Display_min", s.displayRange().min(), 0, 8, "raw value shown black");
    gd.addNumericField("Display_max", s.displayRange().max(), 0, 8, "raw value shown white");
    gd.addNumericField("Gamma", s.gammaPercent() / 100.0, 2, 8, "");
    gd.addNumericField("Saturation", s.saturationPercent(), 0, 8, "%");
    gd.showDialog();
    if (gd.wasCanceled()) return;
    int exposure = whole(number(gd, "exposure"), "exposure", 0, Integer.MAX_VALUE);
    int binning = whole(number(gd, "binning"), "binning", 1, 64);
    int gain = whole(number(gd, "gain"), "gain", 1, Integer.MAX_VALUE);
    boolean triggered = choice(gd, "acquisition", ACQUISITION) == 1;
    int mode = whole(number(gd, "camera_mode"), "camera_mode", 0, 15);
    int min = whole(number(gd, "display_min"), "display_min", 0, 4095);
    int max = whole(number(gd, "display_max"), "display_max", 0, 4095);
    double gamma = number(gd, "gamma");
    int saturation = whole(number(gd, "saturation"), "saturation", 0, 1000);
    if (!(gamma >= 0.01 && gamma <= 100)) {
      throw new UserError("gamma must be a number from 0.01 to 100, not " + gamma);
    }
    Settings chosen = s.toBuilder()
                          .exposureMs(exposure)
                          .binning(binning, binning)
                          .gainPercent(gain)
                          .triggered(triggered)
                          .mode(mode)
                          .displayRange(min, max)
                          .gamma(gamma)
                          .saturationPercent(saturation)
                          .build();
    Live.paused(() -> {
      Session.apply(chosen);
      return null;
    });
  }
}
