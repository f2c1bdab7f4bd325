package quorvane.viewer;

import java.nio.file.Path;
import quorvane.Region;
import quorvane.apps.CommandLine;
import quorvane.apps.CommandLine.UsageException;

/** The viewer's command line, read and checked. */
final class ViewerOptions {
  static final String USAGE = String.join("\n",
      "Usage: quorvane viewer [options]",
      "Shows the camera live in video mode.",
      "",
      "  --color              a colour camera (the simulator's QVSIM_COLOR=1)",
      "  --exposure MS        exposure in milliseconds, 0 to " + ViewerOptions.MAX_EXPOSURE_MS
          + " (default 20)",
      "  --region X,Y,W,H     select a region of the frame at the start",
      "  --auto-range         press Auto range over the whole frame once frames come",
      "  --white-balance      then press White balance over the region (needs --region)",
      "  --screenshot FILE    write the window to a PNG file after a few frames, then quit",
      "  --help               this text",
      "",
      "Drag over the image to select a region; a click clears it.");

  /** The longest exposure the viewer takes: 10 minutes. */
  static final int MAX_EXPOSURE_MS = 600_000;

  boolean help;
  boolean color;
  int exposureMs = 20;
  Region region;
  boolean autoRange;
  boolean whiteBalance;
  Path screenshot;

  private ViewerOptions() {}

  /** True when the viewer acts by itself and quits, instead of waiting for the user. */
  boolean scripted() {
    return region != null || autoRange || whiteBalance || screenshot != null;
  }

  static ViewerOptions parse(String[] args) throws UsageException {
    ViewerOptions o = new ViewerOptions();
    for (int i = 0; i < args.length; i++) {
      switch (args[i]) {
        case "--help":
        case "-h":
          o.help = true;
          return o;
        case "--color":
          o.color = true;
          break;
        case "--exposure":
          o.exposureMs = CommandLine.number("--exposure",
              CommandLine.value(args, ++i, "--exposure"), "milliseconds", 0, MAX_EXPOSURE_MS);
          break;
        case "--region":
          o.region = region(CommandLine.value(args, ++i, "--region"));
          break;
        case "--white-balance":
          o.whiteBalance = true;
          break;
        case "--auto-range":
          o.autoRange = true;
          break;
        case "--screenshot":
          o.screenshot = CommandLine.path("--screenshot",
              CommandLine.value(args, ++i, "--screenshot"), "a file name");
          break;
        default:
          throw new UsageException("unknown option " + args[i] + " (--help lists them)");
      }
    }
    if (o.whiteBalance && o.region == null) {
      throw new UsageException("--white-balance needs --region");
    }
    return o;
  }

  private static Region region(String text) throws UsageException {
    String[] parts = text.split(",", -1);
    try {
      if (parts.length == 4) {
        int[] v = new int[4];
        for (int i = 0; i < 4; i++) v[i] = Integer.parseInt(parts[i].trim());
        if (v[2] >= 1 && v[3] >= 1) return new Region(v[0], v[1], v[2], v[3]);
      }
    } catch (NumberFormatException e) {
      // reported below
    }
    throw new UsageException("--region takes X,Y,W,H in pixels of the frame, width and height"
        + " at least 1, not " + (text.isEmpty() ? "''" : text));
  }
}
