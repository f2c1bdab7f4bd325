package quorvane.tools;

import java.io.IOException;
import java.io.PrintStream;
import java.nio.file.Path;
import java.time.LocalDateTime;
import java.time.format.DateTimeFormatter;
import java.util.Arrays;
import java.util.Locale;
import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;
import quorvane.Camera;
import quorvane.CameraException;
import quorvane.Frame;
import quorvane.FrameStream;
import quorvane.OverflowPolicy;
import quorvane.SequenceOptions;
import quorvane.Settings;
import quorvane.StreamStats;
import quorvane.apps.Launch;
import quorvane.io.TiffRecorder;

/**
 * Records a sequence from the camera into a TIFF file (see {@link TiffRecorder}), showing
 * progress on a terminal and ending with a one-line summary. Exit status 0 when done,
 * 1 on a camera or file failure, 2 for bad usage. Ctrl-C ends the recording early with
 * complete files.
 */
public final class Record {
  private static final String USAGE = String.join("\n",
      "Usage: quorvane record [options]",
      "Records frames from the camera into a multi-page 16-bit TIFF (ImageJ time series)",
      "with a CSV sidecar of every frame's index, times and settings.",
      "",
      "  --frames N         frames to record, at least 1 (default 100)",
      "  --seconds S        record for S seconds instead (up to 86400)",
      "  --out FILE.tif     the file (default recording-DATE-TIME.tif); never overwritten",
      "  --color            a colour camera, recorded as 8-bit RGB pages",
      "  --triggered        triggered mode instead of video mode",
      "  --exposure MS      exposure in milliseconds, 0 to 60000 (default 10)",
      "  --binning B        binning 1, 2 or 4 (default 1)",
      "  --policy P         lossless (default): never drop a frame; latest: keep up, drop",
      "  --stamp            decode the camera's frame stamp and count camera-side gaps",
      "  --help             this text");

  private Record() {}

  public static void main(String[] args) {
    System.exit(run(args, System.out, System.err));
  }

  /** Parsed command line. */
  static final class Arguments {
    long frames = 100;
    double seconds;
    Path out;
    boolean color;
    boolean triggered;
    int exposureMs = 10;
    int binning = 1;
    OverflowPolicy policy = OverflowPolicy.LOSSLESS;
    boolean stamp;

    static Arguments parse(String[] args) {
      Arguments a = new Arguments();
      boolean framesGiven = false;
      boolean secondsGiven = false;
      for (int i = 0; i < args.length; i++) {
        String option = args[i];
        switch (option) {
          case "--frames":
            a.frames = parseLong(option, value(args, ++i, option), 1, Long.MAX_VALUE);
            framesGiven = true;
            break;
          case "--seconds":
            a.seconds = parseDouble(option, value(args, ++i, option), 86400);
            secondsGiven = true;
            break;
          case "--out":
            a.out = Path.of(value(args, ++i, option));
            String name = a.out.getFileName() == null ? "" : a.out.getFileName().toString();
            if (!name.toLowerCase(Locale.ROOT).matches(".+\\.tiff?")) {
              throw new IllegalArgumentException("--out: '" + a.out + "' must end in .tif or .tiff");
            }
            break;
          case "--color":
            a.color = true;
            break;
          case "--triggered":
            a.triggered = true;
            break;
          case "--exposure":
            a.exposureMs = (int) parseLong(option, value(args, ++i, option), 0, 60000);
            break;
          case "--binning":
            a.binning = (int) parseLong(option, value(args, ++i, option), 1, 4);
            if (a.binning == 3) throw new IllegalArgumentException("--binning: 3 is not 1, 2 or 4");
            break;
          case "--policy":
            String p = value(args, ++i, option);
            if (p.equals("lossless")) {
              a.policy = OverflowPolicy.LOSSLESS;
            } else if (p.equals("latest")) {
              a.policy = OverflowPolicy.LATEST;
            } else {
              throw new IllegalArgumentException("--policy: '" + p + "' is not lossless or latest");
            }
            break;
          case "--stamp":
            a.stamp = true;
            break;
          default:
            throw new IllegalArgumentException("unknown option '" + option + "'");
        }
      }
      if (framesGiven && secondsGiven) {
        throw new IllegalArgumentException("give --frames or --seconds, not both");
      }
      if (secondsGiven) a.frames = 0;
      if (a.stamp && a.color) {
        throw new IllegalArgumentException("--stamp needs raw frames, not --color");
      }
      return a;
    }

    private static String value(String[] args, int i, String option) {
      if (i >= args.length) throw new IllegalArgumentException(option + ": a value is missing");
      return args[i];
    }

    private static long parseLong(String option, String text, long min, long max) {
      long v;
      try {
        v = Long.parseLong(text);
      } catch (NumberFormatException e) {
        throw new IllegalArgumentException(option + ": '" + text + "' is not a whole number");
      }
      if (v < min || v > max) {
        throw new IllegalArgumentException(option + ": " + v + " is not in " + min + ".." + max);
      }
      return v;
    }

    private static double parseDouble(String option, String text, double max) {
      double v;
      try {
        v = Double.parseDouble(text);
      } catch (NumberFormatException e) {
        throw new IllegalArgumentException(option + ": '" + text + "' is not a number");
      }
      if (!(v > 0) || v > max) {
        throw new IllegalArgumentException(option + ": " + text + " is not in (0, " + max + "]");
      }
      return v;
    }
  }

  static int run(String[] args, PrintStream out, PrintStream err) {
    Arguments a;
    try {
      if (Arrays.asList(args).contains("--help") || Arrays.asList(args).contains("-h")) {
        out.println(USAGE);
        return 0;
      }
      a = Arguments.parse(args);
    } catch (IllegalArgumentException e) {
      err.println("quorvane record: " + e.getMessage() + " (--help lists the options)");
      return 2;
    }
    if (a.color != Launch.simulatesColor() && !Launch.relaunched()) {
      try {
        return Launch.run(Record.class, a.color, Arrays.asList(args));
      } catch (IOException e) {
        err.println("quorvane record: cannot start the colour camera's JVM: " + e.getMessage());
        return 1;
      } catch (InterruptedException e) {
        Thread.currentThread().interrupt();
        return 1;
      }
    }
    if (a.out == null) {
      a.out = Path.of("recording-"
          + LocalDateTime.now().format(DateTimeFormatter.ofPattern("yyyyMMdd-HHmmss")) + ".tif");
    }
    return new Recording(a, out, err).run();
  }

  /** One recording, with its progress display and its Ctrl-C handling. */
  private static final class Recording {
    private final Arguments a;
    private final PrintStream out;
    private final PrintStream err;
    private final boolean terminal = System.console() != null;
    private final CountDownLatch finished = new CountDownLatch(1);
    private volatile FrameStream stream;
    private volatile boolean interrupted;

    Recording(Arguments a, PrintStream out, PrintStream err) {
      this.a = a;
      this.out = out;
      this.err = err;
    }

    int run() {
      Thread hook = new Thread(this::stopEarly, "quorvane-record-stop");
      Runtime.getRuntime().addShutdownHook(hook);
      try {
        return record();
      } finally {
        finished.countDown();
        try {
          Runtime.getRuntime().removeShutdownHook(hook);
        } catch (IllegalStateException e) {
          // Shutting down already: the hook is running.
        }
      }
    }

    /** Ctrl-C: end the stream, and let the recording complete its files. */
    private void stopEarly() {
      interrupted = true;
      FrameStream s = stream;
      if (s != null) s.close();
      try {
        finished.await(30, TimeUnit.SECONDS);
      } catch (InterruptedException e) {
        Thread.currentThread().interrupt();
      }
    }

    private int record() {
      Path file = a.out.toAbsolutePath().normalize();
      TiffRecorder.Options options = TiffRecorder.Options.builder()
          .format(a.color ? Frame.Format.RGB : Frame.Format.RAW).build();
      Settings settings = Settings.builder().exposureMs(a.exposureMs)
          .binning(a.binning, a.binning).triggered(a.triggered).build();
      long start = System.nanoTime();
      StreamStats stats = null;
      try (Camera camera = Camera.open()) {
        camera.setUp(settings);
        SequenceOptions sequence = SequenceOptions.builder().policy(a.policy)
            .format(a.color ? Frame.Format.RGB : Frame.Format.RAW).maxFrames(a.frames)
            .frameStamp(a.stamp).capacity(16).build();
        TiffRecorder recorder = TiffRecorder.create(file, options);
        try (FrameStream s = camera.sequence(sequence)) {
          stream = s;
          start = System.nanoTime();
          long end = a.seconds > 0 ? start + (long) (a.seconds * 1e9) : Long.MAX_VALUE;
          long nextShow = 0;
          while (true) {
            long now = System.nanoTime();
            if (now >= end) break;
            try (Frame frame = s.poll(Math.min(end - now, 200_000_000L), TimeUnit.NANOSECONDS)) {
              if (frame != null) {
                recorder.write(frame);
              } else if (!s.isRunning() && !writeNext(s, recorder)) {
                break; // ended, and every frame it acquired is written
              }
            }
            if (terminal && System.nanoTime() >= nextShow) {
              showProgress(s.stats(), recorder, start);
              nextShow = System.nanoTime() + 100_000_000L;
            }
          }
          stats = s.stats();
        } finally {
          stream = null;
          // Completes the files, also after a failure: they hold every frame written.
          recorder.close();
        }
        if (terminal) {
          showProgress(stats, recorder, start);
          err.println();
        }
        out.println(summary(stats, recorder, start));
        return 0;
      } catch (CameraException e) {
        if (terminal) err.println();
        err.println("quorvane record: the camera failed: " + e.getMessage()
            + "; the frames before are in " + file);
        return 1;
      } catch (IOException e) {
        if (terminal) err.println();
        err.println("quorvane record: " + e.getMessage());
        return 1;
      } catch (InterruptedException e) {
        Thread.currentThread().interrupt();
        err.println("quorvane record: interrupted");
        return 1;
      } catch (IllegalStateException e) {
        err.println("quorvane record: " + e.getMessage());
        return 1;
      }
    }

    /**
     * Writes the next frame of a stream that has ended; false when none is left. Throws
     * the failure that ended the stream, once its frames are written.
     */
    private static boolean writeNext(FrameStream s, TiffRecorder recorder)
        throws IOException, CameraException, InterruptedException {
      try (Frame frame = s.take()) {
        if (frame == null) return false;
        recorder.write(frame);
        return true;
      }
    }

    private void showProgress(StreamStats stats, TiffRecorder recorder, long start) {
      double elapsed = (System.nanoTime() - start) / 1e9;
      double done = a.frames > 0 ? (double) recorder.framesWritten() / a.frames
          : Math.min(1.0, elapsed / a.seconds);
      int width = 24;
      int filled = (int) Math.round(done * width);
      StringBuilder bar = new StringBuilder("\r[");
      for (int i = 0; i < width; i++) bar.append(i < filled ? '#' : '.');
      bar.append(String.format(Locale.ROOT, "] %d%s frames  %.1f fps  %d dropped  %.1f MB  ",
          recorder.framesWritten(), a.frames > 0 ? "/" + a.frames : "",
          stats.framesPerSecond(), stats.dropped(), recorder.bytesWritten() / 1e6));
      err.print(bar);
      err.flush();
    }

    private String summary(StreamStats stats, TiffRecorder recorder, long start) {
      double seconds = (System.nanoTime() - start) / 1e9;
      String skipped = stats.cameraSkipped().isPresent()
          ? Long.toString(stats.cameraSkipped().getAsLong()) : "unknown";
      return String.format(Locale.ROOT,
          "recorded %d frames in %.1f s (%.1f fps) to %s%s: %.1f MB, %d dropped, %d failed,"
              + " %s skipped by the camera%s",
          recorder.framesWritten(), seconds, stats.framesPerSecond(),
          recorder.files().isEmpty() ? a.out : recorder.files().get(0),
          recorder.files().size() > 1 ? " and " + (recorder.files().size() - 1) + " more" : "",
          recorder.bytesWritten() / 1e6, stats.dropped(), stats.failed(), skipped,
          interrupted ? " (stopped early)" : "");
    }
  }
}
