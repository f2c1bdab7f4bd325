package quorvane.imagej;

import java.time.Instant;
import java.util.Locale;
import quorvane.Camera;
import quorvane.Settings;

/** The text of an image's "Info" property: the camera, the settings and the time. */
final class Info {
  private Info() {}

  /** Lines of "key: value" for the camera and the settings a frame was taken with. */
  static String settings(Camera camera, Settings s) {
    StringBuilder b = new StringBuilder();
    b.append("Camera: ").append(camera.sensorWidth()).append(" x ")
        .append(camera.sensorHeight()).append(camera.isColor() ? ", colour" : ", monochrome")
        .append('\n');
    b.append("Exposure (ms): ").append(s.exposureMs()).append('\n');
    b.append("Binning: ").append(s.horizontalBinning()).append(" x ")
        .append(s.verticalBinning()).append('\n');
    b.append("Gain (%): ").append(s.gainPercent() == 0 ? 100 : s.gainPercent()).append('\n');
    b.append("Acquisition: ").append(s.triggered() ? "triggered" : "video").append('\n');
    b.append("Camera mode: ").append(s.mode()).append('\n');
    b.append("Display range: ").append(s.displayRange().min()).append('-')
        .append(s.displayRange().max()).append('\n');
    b.append("Gamma: ").append(String.format(Locale.ROOT, "%.2f", s.gammaPercent() / 100.0))
        .append('\n');
    b.append("Saturation (%): ").append(s.saturationPercent()).append('\n');
    b.append("Colour factors: ").append(s.colorFactors().red()).append(' ')
        .append(s.colorFactors().green()).append(' ').append(s.colorFactors().blue())
        .append('\n');
    return b.toString();
  }

  /** A time stamp as ImageJ users read it: ISO 8601 in UTC, to the millisecond. */
  static String time(Instant instant) {
    return instant.truncatedTo(java.time.temporal.ChronoUnit.MILLIS).toString();
  }
}
