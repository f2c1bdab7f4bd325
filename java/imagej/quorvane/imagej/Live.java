package quorvane.imagej;

import ij.IJ;
import ij.ImageListener;
import ij.ImagePlus;
import ij.gui.ImageWindow;
import ij.process.ColorProcessor;
import ij.process.ImageProcessor;
import ij.process.ShortProcessor;
import java.util.Locale;
import java.util.concurrent.TimeUnit;
import quorvane.Camera;
import quorvane.CameraException;
import quorvane.DisplayRange;
import quorvane.Frame;
import quorvane.FrameStream;
import quorvane.OverflowPolicy;
import quorvane.SequenceOptions;
import quorvane.StreamStats;

/**
 * The live view: one image window, "Quorvane Live", updated in place from a stream that
 * keeps only the latest frames, with the frame rate and the frames dropped in its
 * subtitle. A monochrome camera shows the raw 16-bit frames, a colour camera the colour
 * frames the library converts. Closing the window, "Quorvane Live" again, "Quorvane
 * Close" or ImageJ quitting stop it; the commands that need the camera for themselves
 * pause it ({@link #paused}).
 */
final class Live {
  static final String TITLE = "Quorvane Live";

  private static View view; // guarded by Live.class
  private static ImagePlus image; // the window, kept between runs; guarded by Live.class
  private static boolean listening;

  private Live() {}

  /** Work done while the live view is paused. */
  interface Action<T> {
    T run() throws UserError;
  }

  /** True while the live view runs. */
  static synchronized boolean isRunning() {
    return view != null;
  }

  /** True when the image is the live view's window. */
  static synchronized boolean isLiveImage(ImagePlus candidate) {
    return candidate != null && candidate == image;
  }

  /** The live image, or null when there has been none or it was closed. */
  static synchronized ImagePlus image() {
    return image;
  }

  /** Starts the live view on the running camera, in the window of last time if open. */
  static void start() throws UserError {
    Camera camera = Session.running();
    synchronized (Live.class) {
      if (view != null) return;
      Frame.Format format = camera.isColor() ? Frame.Format.RGB : Frame.Format.RAW;
      FrameStream stream;
      try {
        stream = camera.sequence(SequenceOptions.builder()
                                     .policy(OverflowPolicy.LATEST)
                                     .capacity(3)
                                     .format(format)
                                     .build());
      } catch (CameraException e) {
        throw new UserError(e.getMessage());
      }
      int width = camera.imageWidth();
      int height = camera.imageHeight();
      ImageProcessor processor = format == Frame.Format.RGB
          ? new ColorProcessor(width, height)
          : new ShortProcessor(width, height);
      if (format == Frame.Format.RAW) {
        SnapCommand.setRange(processor, camera.settings().displayRange());
      }
      boolean created = image == null;
      if (created) {
        image = new ImagePlus(TITLE, processor);
      } else {
        image.setProcessor(processor);
      }
      image.setProperty("Info", Info.settings(camera, camera.settings()));
      listen();
      view = new View(camera, stream, image, format);
      view.thread.start();
      if (!created) return;
    }
    ImagePlus shown = image();
    if (shown != null) shown.show();
  }

  /** Stops the live view if it runs; the window stays. */
  static void stop() {
    View stopping;
    synchronized (Live.class) {
      stopping = view;
      view = null;
    }
    if (stopping != null) stopping.stop();
  }

  /** Runs the action with the live view paused, and starts it again afterwards. */
  static <T> T paused(Action<T> action) throws UserError {
    boolean wasRunning;
    synchronized (Live.class) {
      wasRunning = view != null;
    }
    if (!wasRunning) return action.run();
    stop();
    T result;
    try {
      result = action.run();
    } catch (UserError | RuntimeException e) {
      // The action's failure is what the user needs to see; the live view comes back
      // with the settings in force if it can.
      try {
        if (Session.current() != null) start();
      } catch (UserError | RuntimeException again) {
        e.addSuppressed(again);
      }
      throw e;
    }
    if (Session.current() != null) start();
    return result;
  }

  /** Shows a new display range on the live image (16-bit frames). */
  static synchronized void displayRangeChanged(DisplayRange range) {
    if (image == null || image.getBitDepth() != 16) return;
    SnapCommand.setRange(image.getProcessor(), range);
    image.updateAndDraw();
  }

  /** Closing the live window stops the live view. */
  private static void listen() {
    if (listening) return;
    listening = true;
    ImagePlus.addImageListener(new ImageListener() {
      @Override
      public void imageOpened(ImagePlus imp) {}

      @Override
      public void imageClosed(ImagePlus imp) {
        boolean ours;
        synchronized (Live.class) {
          ours = imp == image;
          if (ours) image = null;
        }
        if (ours) stop();
      }

      @Override
      public void imageUpdated(ImagePlus imp) {}
    });
  }

  /** One run of the live view: a stream and the thread copying its frames to the image. */
  private static final class View {
    final Camera camera;
    final FrameStream stream;
    final ImagePlus target;
    final Frame.Format format;
    final Thread thread;
    volatile boolean stopping;
    private long subtitleDrawn;

    View(Camera camera, FrameStream stream, ImagePlus target, Frame.Format format) {
      this.camera = camera;
      this.stream = stream;
      this.target = target;
      this.format = format;
      thread = new Thread(this::run, "Quorvane live view");
      thread.setDaemon(true);
    }

    void run() {
      boolean first = true;
      try {
        while (!stopping) {
          try (Frame frame = stream.poll(250, TimeUnit.MILLISECONDS)) {
            if (frame == null) {
              if (!stream.isRunning()) break;
              continue;
            }
            show(frame, first);
            first = false;
          }
        }
      } catch (InterruptedException e) {
        Thread.currentThread().interrupt();
      } catch (CameraException e) {
        if (!stopping) IJ.error(Command.TITLE, TITLE + " stopped: " + e.getMessage());
      } finally {
        stream.close();
        synchronized (Live.class) {
          if (view == this) view = null;
        }
      }
    }

    private void show(Frame frame, boolean first) {
      ImageProcessor processor = target.getProcessor();
      int pixels = frame.width() * frame.height();
      if (processor.getWidth() != frame.width() || processor.getHeight() != frame.height()) {
        return; // a frame of an older size, while the view restarts
      }
      if (format == Frame.Format.RGB) {
        System.arraycopy(frame.rgb(), 0, (int[]) processor.getPixels(), 0, pixels);
      } else {
        System.arraycopy(frame.raw(), 0, (short[]) processor.getPixels(), 0, pixels);
        if (first) {
          // The first frame sets the display range; Auto Range changes it later.
          DisplayRange range = camera.autoRange(camera.wholeImage(), false);
          SnapCommand.setRange(processor, range);
        }
      }
      StreamStats stats = stream.stats();
      target.setProp("Slice_Label", String.format(Locale.ROOT, "%.1f fps, %d dropped",
          stats.framesPerSecond(), stats.dropped()));
      target.updateAndDraw();
      // Drawing the image leaves the subtitle as it was; the window draws it anew twice
      // a second.
      long now = System.nanoTime();
      ImageWindow window = target.getWindow();
      if (window != null && now - subtitleDrawn > 500_000_000L) {
        subtitleDrawn = now;
        window.repaint();
      }
    }

    void stop() {
      stopping = true;
      stream.close();
      if (Thread.currentThread() != thread) {
        try {
          thread.join(10_000);
        } catch (InterruptedException e) {
          Thread.currentThread().interrupt();
        }
      }
    }
  }
}
