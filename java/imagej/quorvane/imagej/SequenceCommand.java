package quorvane.imagej;

import ij.IJ;
import ij.ImagePlus;
import ij.ImageStack;
import ij.gui.GenericDialog;
import ij.measure.Calibration;
import ij.process.ColorProcessor;
import ij.process.ImageProcessor;
import ij.process.ShortProcessor;
import java.io.IOException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.InvalidPathException;
import java.nio.file.Path;
import java.time.Instant;
import java.util.Locale;
import quorvane.Camera;
import quorvane.CameraException;
import quorvane.DisplayRange;
import quorvane.Frame;
import quorvane.FrameStream;
import quorvane.OverflowPolicy;
import quorvane.SequenceOptions;
import quorvane.StreamStats;
import quorvane.io.TiffRecorder;

/**
 * "Quorvane Sequence": {@code frames=N} frames one after another, none lost, as a time
 * series: a hyperstack along t calibrated with the measured frame interval, each frame's
 * time in its slice label, the settings in its Info. With {@code save=[file.tif]} the
 * frames go straight to that TIFF through the recorder instead of into memory (ImageJ
 * opens it as the same time series); {@code overwrite} replaces an existing file. On a
 * colour camera the frames are RGB, or with {@code raw} the 16-bit mosaic. Esc stops the
 * recording early, keeping the frames taken so far.
 */
public final class SequenceCommand extends Command {
  private static int lastFrames = 10;
  private static String lastSave = "";
  private static boolean lastRaw;
  private static int count;

  @Override
  String name() {
    return "Quorvane Sequence";
  }

  @Override
  void execute() throws UserError {
    IJ.resetEscape();
    Camera camera = Session.camera();
    GenericDialog gd = new GenericDialog(name());
    gd.addNumericField("Frames", lastFrames, 0, 8, "");
    gd.addFileField("Save", lastSave, 30);
    gd.addMessage("Leave Save empty to keep the frames in memory.");
    gd.addCheckbox("Overwrite an existing file", false);
    if (camera.isColor()) gd.addCheckbox("Raw (16-bit colour mosaic)", lastRaw);
    gd.showDialog();
    if (gd.wasCanceled()) return;
    int frames = whole(number(gd, "frames"), "frames", 1, Integer.MAX_VALUE);
    String save = gd.getNextString().trim();
    boolean overwrite = gd.getNextBoolean();
    boolean raw = !camera.isColor() || gd.getNextBoolean();
    lastFrames = frames;
    lastSave = save;
    if (camera.isColor()) lastRaw = raw;
    Frame.Format format = raw ? Frame.Format.RAW : Frame.Format.RGB;
    if (save.isEmpty()) {
      ImagePlus image = Live.paused(() -> record(frames, format));
      image.show();
    } else {
      Path file = path(save);
      Live.paused(() -> {
        save(frames, format, file, overwrite);
        return null;
      });
    }
  }

  private static Path path(String save) throws UserError {
    try {
      return Path.of(save).toAbsolutePath();
    } catch (InvalidPathException e) {
      throw new UserError("save: not a file name: " + save);
    }
  }

  private static SequenceOptions options(int frames, Frame.Format format) {
    return SequenceOptions.builder()
        .policy(OverflowPolicy.LOSSLESS)
        .capacity(8)
        .format(format)
        .maxFrames(frames)
        .build();
  }

  /** Takes the frames into a new time series, not yet shown. */
  static ImagePlus record(int frames, Frame.Format format) throws UserError {
    Camera camera = Session.running();
    int width = camera.imageWidth();
    int height = camera.imageHeight();
    long bytes = (long) width * height * (format == Frame.Format.RGB ? 4 : 2) * frames;
    long free = IJ.maxMemory() - IJ.currentMemory();
    if (IJ.maxMemory() > 0 && bytes > free) {
      throw new UserError(frames + " frames of " + width + " x " + height + " need "
          + bytes / (1024 * 1024) + " MB, but ImageJ has " + free / (1024 * 1024)
          + " MB free; give save=[file.tif] to record them to disk");
    }
    ImageStack stack = new ImageStack(width, height);
    long firstNano = 0;
    long lastNano = 0;
    Instant start = null;
    StreamStats stats;
    try (FrameStream stream = camera.sequence(options(frames, format))) {
      for (int i = 0; i < frames; i++) {
        try (Frame frame = stream.take()) {
          if (frame == null) {
            throw new UserError("the stream ended after " + i + " of " + frames + " frames");
          }
          if (i == 0) {
            firstNano = frame.nanoTime();
            start = frame.instant();
          }
          lastNano = frame.nanoTime();
          stack.addSlice(label(frame, firstNano), pixels(frame));
          IJ.showProgress(i + 1, frames);
        }
        if (IJ.escapePressed()) break; // keeps the frames taken so far
      }
      stats = stream.stats();
    } catch (CameraException e) {
      throw new UserError(e.getMessage());
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
      throw new UserError("interrupted");
    }
    int taken = stack.getSize();
    ImagePlus image = new ImagePlus("Quorvane Sequence " + (++count), stack);
    image.setDimensions(1, 1, taken);
    image.setOpenAsHyperStack(true);
    double interval = taken > 1 ? (lastNano - firstNano) / 1e9 / (taken - 1) : 0;
    Calibration calibration = image.getCalibration();
    calibration.setTimeUnit("s");
    if (interval > 0) {
      calibration.frameInterval = interval;
      calibration.fps = 1 / interval;
    }
    if (format == Frame.Format.RAW) {
      DisplayRange range = camera.autoRange(camera.wholeImage(), false);
      SnapCommand.setRange(image.getProcessor(), range);
    }
    image.setProperty("Info", "Time: " + Info.time(start) + "\n"
        + Info.settings(camera, camera.settings()) + summary(taken, interval, stats));
    return image;
  }

  /** Streams the frames to the file through the recorder. */
  static void save(int frames, Frame.Format format, Path file, boolean overwrite)
      throws UserError {
    Camera camera = Session.running();
    TiffRecorder.Options options =
        TiffRecorder.Options.builder().format(format).overwrite(overwrite).build();
    StreamStats stats;
    long written;
    java.util.List<Path> files;
    try (TiffRecorder recorder = TiffRecorder.create(file, options);
         FrameStream stream = camera.sequence(options(frames, format))) {
      for (int i = 0; i < frames; i++) {
        try (Frame frame = stream.take()) {
          if (frame == null) {
            throw new UserError("the stream ended after " + i + " of " + frames + " frames");
          }
          recorder.write(frame);
          IJ.showProgress(i + 1, frames);
        }
        if (IJ.escapePressed()) break; // the file holds the frames written so far
      }
      stats = stream.stats();
      written = recorder.framesWritten();
      files = recorder.files();
    } catch (FileAlreadyExistsException e) {
      throw new UserError("save: " + e.getFile()
          + " exists (choose another file, or add overwrite to replace it)");
    } catch (IOException e) {
      throw new UserError("save: " + e.getMessage());
    } catch (CameraException e) {
      throw new UserError(e.getMessage());
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
      throw new UserError("interrupted");
    }
    IJ.log("Quorvane Sequence: " + written + " frames to " + files + String.format(Locale.ROOT,
        " at %.2f fps, %d dropped", stats.framesPerSecond(), stats.dropped()));
  }

  /** The slice label: time since the first frame and the time of day, in UTC. */
  static String label(Frame frame, long firstNano) {
    return String.format(Locale.ROOT, "t=%.6f s %s", (frame.nanoTime() - firstNano) / 1e9,
        Info.time(frame.instant()));
  }

  private static ImageProcessor pixels(Frame frame) {
    int n = frame.width() * frame.height();
    if (frame.format() == Frame.Format.RGB) {
      int[] copy = new int[n];
      System.arraycopy(frame.rgb(), 0, copy, 0, n);
      return new ColorProcessor(frame.width(), frame.height(), copy);
    }
    short[] copy = new short[n];
    System.arraycopy(frame.raw(), 0, copy, 0, n);
    return new ShortProcessor(frame.width(), frame.height(), copy, null);
  }

  private static String summary(int frames, double interval, StreamStats stats) {
    return String.format(Locale.ROOT, "Frames: %d\nFrame interval (s): %.6f\nDropped: %d\n",
        frames, interval, stats.dropped());
  }
}
