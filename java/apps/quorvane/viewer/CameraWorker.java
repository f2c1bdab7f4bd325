package quorvane.viewer;

import java.awt.Dimension;
import java.awt.image.BufferedImage;
import java.awt.image.DataBufferByte;
import java.awt.image.DataBufferInt;
import java.io.IOException;
import java.nio.file.Path;
import java.util.ArrayDeque;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.ConcurrentLinkedQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Consumer;
import java.util.function.Supplier;
import javax.swing.SwingUtilities;
import quorvane.Camera;
import quorvane.CameraException;
import quorvane.DisplayRange;
import quorvane.FrameStream;
import quorvane.OverflowPolicy;
import quorvane.SequenceOptions;
import quorvane.Settings;
import quorvane.StreamStats;
import quorvane.io.TiffRecorder;

/**
 * The one thread that talks to the camera. It opens and sets the camera up, then takes
 * frames one after another and hands them to the event thread, and between two frames
 * runs the tasks the user interface submits (set-up, auto range, white balance). Nothing
 * here ever runs a camera call on the event thread, and the event thread never waits for
 * this one.
 *
 * <p>Live frames come from a {@link OverflowPolicy#LATEST} frame stream, which keeps the
 * newest frame and counts the ones it dropped; the worker copies each into a small pool
 * of images: the one on screen, at most one waiting to be shown, and the one being
 * filled. A frame the event thread has not picked up yet is replaced by the next, so a
 * slow screen never makes frames pile up. The stream is closed while a task runs (a
 * set-up needs that) and started again after it.
 *
 * <p>While recording, a {@link OverflowPolicy#LOSSLESS} stream of raw frames goes into a
 * {@link TiffRecorder}, and about ten frames a second are shown, mapped to grey through
 * the display range.
 */
final class CameraWorker {
  /** A camera call made on the worker thread. */
  interface Task<T> {
    T run(Camera camera) throws CameraException;
  }

  /** What the worker reports; every method is called on the event thread. */
  interface Listener {
    void started(int sensorWidth, int sensorHeight, boolean color, Settings settings);

    void frame(Frame frame);

    /** A failure; {@code task} tells whether it was that of a submitted task. */
    void failed(String what, Exception e, boolean task);

    /** Progress of a recording, a few times a second. */
    void recording(Recording progress);

    /** A recording has ended; {@code failure} is null when it ended as asked. */
    void recorded(Recording result, Exception failure);

    void stopped();
  }

  /** Where a recording stands. */
  static final class Recording {
    final Path file;
    final long frames;
    final double framesPerSecond;
    final long dropped;
    final long bytes;

    Recording(Path file, long frames, double framesPerSecond, long dropped, long bytes) {
      this.file = file;
      this.frames = frames;
      this.framesPerSecond = framesPerSecond;
      this.dropped = dropped;
      this.bytes = bytes;
    }
  }

  /** What each frame is taken as. */
  enum Kind {
    GREY,
    PSEUDO_COLOR,
    COLOR
  }

  /**
   * One frame for the screen: its image, the image to draw (shrunk to the display area
   * when the frame is larger, else the image itself), the histogram of its pixels and the
   * frame rate.
   */
  static final class Frame {
    final BufferedImage image;
    final BufferedImage display;
    /** 256 bins per channel: one channel for grey, red, green and blue otherwise. */
    final int[][] histogram;
    final double framesPerSecond;
    final long number;
    /** Frames the live stream dropped so far, because the screen was slower. */
    final long dropped;

    Frame(BufferedImage image, BufferedImage display, int[][] histogram, double framesPerSecond,
        long number, long dropped) {
      this.image = image;
      this.display = display;
      this.histogram = histogram;
      this.framesPerSecond = framesPerSecond;
      this.number = number;
      this.dropped = dropped;
    }
  }

  private final Settings initialSettings;
  private final Listener listener;
  private final Supplier<Dimension> displayArea;
  private final Thread thread;
  private final BlockingQueue<Runnable> tasks = new LinkedBlockingQueue<>();
  private final AtomicReference<Frame> pending = new AtomicReference<>();
  private final ConcurrentLinkedQueue<BufferedImage> spare = new ConcurrentLinkedQueue<>();
  private final ArrayDeque<Long> frameTimes = new ArrayDeque<>();
  private volatile Kind kind = Kind.GREY;
  private volatile boolean stopping;
  private final AtomicReference<Path> recordRequest = new AtomicReference<>();
  private volatile boolean recordingStop;
  private Camera camera; // used on the worker thread only
  private long frameNumber;
  // Worker thread only.
  private FrameStream live;
  private Kind liveKind;

  /**
   * @param displayArea the size of the area frames are shown in, asked for each frame;
   *     read on the worker thread
   */
  CameraWorker(Settings initialSettings, Listener listener, Supplier<Dimension> displayArea) {
    this.initialSettings = initialSettings;
    this.listener = listener;
    this.displayArea = displayArea;
    this.thread = new Thread(this::run, "camera");
  }

  void start() {
    thread.start();
  }

  /** Chooses what the next frames are taken as. */
  void setKind(Kind kind) {
    this.kind = kind;
  }

  /**
   * Runs a task on the worker thread before the next frame; {@code done} gets its result
   * on the event thread, and a failure goes to {@link Listener#failed}.
   */
  <T> void submit(String what, Task<T> task, Consumer<T> done) {
    tasks.add(() -> {
      try {
        T result = task.run(camera);
        SwingUtilities.invokeLater(() -> done.accept(result));
      } catch (CameraException | RuntimeException e) {
        SwingUtilities.invokeLater(() -> listener.failed(what, e, true));
      }
    });
  }

  /**
   * Starts recording into {@code file} before the next frame; progress and the end go to
   * the listener. Ignored while a recording runs.
   */
  void startRecording(Path file) {
    recordingStop = false;
    recordRequest.set(file);
  }

  /** Ends the recording under way after the frame being written. */
  void stopRecording() {
    recordingStop = true;
  }

  /** Gives an image that is no longer on screen back for a later frame. */
  void recycle(BufferedImage image) {
    if (image != null) spare.add(image);
  }

  /** Asks the worker to stop after the call under way; the camera is then closed. */
  void requestStop() {
    stopping = true;
    tasks.add(() -> {});
  }

  /** Waits for the worker to end, at most {@code millis} ms; true once it has. */
  boolean join(long millis) throws InterruptedException {
    thread.join(millis);
    return !thread.isAlive();
  }

  private void run() {
    try {
      camera = Camera.open();
    } catch (CameraException | RuntimeException e) {
      report("Opening the camera", e);
      SwingUtilities.invokeLater(listener::stopped);
      return;
    }
    try {
      camera.setUp(initialSettings);
      int w = camera.sensorWidth();
      int h = camera.sensorHeight();
      boolean color = camera.isColor();
      Settings settings = camera.settings();
      SwingUtilities.invokeLater(() -> listener.started(w, h, color, settings));
      loop();
    } catch (CameraException | RuntimeException e) {
      report("Setting the camera up", e);
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
    } finally {
      try {
        camera.close();
      } catch (CameraException e) {
        report("Closing the camera", e);
      }
      SwingUtilities.invokeLater(listener::stopped);
    }
  }

  private void loop() throws InterruptedException {
    try {
      while (!stopping) {
        if (!tasks.isEmpty()) {
          closeLive(); // a task may set the camera up, which a running stream refuses
          for (Runnable task; (task = tasks.poll()) != null && !stopping; ) task.run();
        }
        if (stopping) break;
        if (!camera.isRunning()) {
          // A failed set-up leaves the camera stopped: wait for the next task.
          Runnable task = tasks.poll(200, TimeUnit.MILLISECONDS);
          if (task != null) task.run();
          continue;
        }
        Path file = recordRequest.getAndSet(null);
        if (file != null) {
          closeLive();
          record(file);
          continue;
        }
        try {
          Frame frame = takeFrame();
          if (frame != null) publish(frame);
        } catch (CameraException e) {
          report("Taking a frame", e);
          closeLive();
          // Some failures come back at once: pause rather than flood the screen with them.
          Runnable task = tasks.poll(500, TimeUnit.MILLISECONDS);
          if (task != null) task.run();
        }
      }
    } finally {
      closeLive();
    }
  }

  private void closeLive() {
    if (live != null) {
      live.close();
      live = null;
    }
  }

  /** The next live frame, copied into a pooled image; null when none came in time. */
  private Frame takeFrame() throws CameraException, InterruptedException {
    Kind k = kind;
    if (live != null && liveKind != k) closeLive();
    if (live == null) {
      live = camera.sequence(SequenceOptions.builder().policy(OverflowPolicy.LATEST).capacity(3)
          .format(k == Kind.GREY ? quorvane.Frame.Format.GRAY : quorvane.Frame.Format.RGB)
          .build());
      liveKind = k;
    }
    try (quorvane.Frame taken = live.poll(100, TimeUnit.MILLISECONDS)) {
      if (taken == null) {
        if (!live.isRunning()) {
          FrameStream ended = live;
          live = null;
          ended.take(); // throws the failure that ended it
          ended.close();
        }
        return null;
      }
      int type = k == Kind.GREY ? BufferedImage.TYPE_BYTE_GRAY : BufferedImage.TYPE_INT_RGB;
      BufferedImage image = freeImage(type, taken.width(), taken.height());
      int[][] histogram;
      if (type == BufferedImage.TYPE_BYTE_GRAY) {
        byte[] pixels = ((DataBufferByte) image.getRaster().getDataBuffer()).getData();
        System.arraycopy(taken.gray(), 0, pixels, 0, pixels.length);
        histogram = greyHistogram(pixels);
      } else {
        int[] pixels = ((DataBufferInt) image.getRaster().getDataBuffer()).getData();
        System.arraycopy(taken.rgb(), 0, pixels, 0, pixels.length);
        histogram = rgbHistogram(pixels);
      }
      return new Frame(image, forDisplay(image), histogram, framesPerSecond(System.nanoTime()),
          ++frameNumber, live.stats().dropped());
    }
  }

  /**
   * Records raw frames into {@code file} until asked to stop, the worker stops, or a
   * failure; shows about ten frames a second meanwhile.
   */
  private void record(Path file) throws InterruptedException {
    TiffRecorder recorder;
    try {
      recorder = TiffRecorder.create(file, TiffRecorder.options());
    } catch (IOException | RuntimeException e) {
      Recording nothing = new Recording(file, 0, 0, 0, 0);
      SwingUtilities.invokeLater(() -> listener.recorded(nothing, e));
      return;
    }
    Exception failure = null;
    StreamStats stats = null;
    long nextShown = 0;
    long nextReport = 0;
    try (FrameStream stream = camera.sequence(
             SequenceOptions.builder().capacity(16).policy(OverflowPolicy.LOSSLESS).build())) {
      // Tasks wait for the end of the recording: a set-up would be refused meanwhile.
      while (!stopping && !recordingStop) {
        try (quorvane.Frame frame = stream.poll(100, TimeUnit.MILLISECONDS)) {
          if (frame == null) {
            if (!stream.isRunning()) {
              stream.take(); // throws the failure that ended it
              break;
            }
            continue;
          }
          recorder.write(frame);
          long now = System.nanoTime();
          if (now >= nextShown) {
            publish(rawFrame(frame, now));
            nextShown = now + 100_000_000L;
          }
          if (now >= nextReport) {
            reportRecording(file, stream.stats(), recorder);
            nextReport = now + 250_000_000L;
          }
        }
      }
      stats = stream.stats();
    } catch (CameraException | IOException | RuntimeException e) {
      failure = e;
    } finally {
      try {
        recorder.close();
      } catch (IOException e) {
        if (failure == null) failure = e;
      }
    }
    Recording result = new Recording(file, recorder.framesWritten(),
        stats == null ? 0 : stats.framesPerSecond(), stats == null ? 0 : stats.dropped(),
        recorder.bytesWritten());
    Exception ending = failure;
    SwingUtilities.invokeLater(() -> listener.recorded(result, ending));
  }

  private void reportRecording(Path file, StreamStats stats, TiffRecorder recorder) {
    Recording progress = new Recording(file, recorder.framesWritten(), stats.framesPerSecond(),
        stats.dropped(), recorder.bytesWritten());
    SwingUtilities.invokeLater(() -> listener.recording(progress));
  }

  /** A raw frame for the screen: grey through the display range, linearly. */
  private Frame rawFrame(quorvane.Frame raw, long now) {
    BufferedImage image = freeImage(BufferedImage.TYPE_BYTE_GRAY, raw.width(), raw.height());
    byte[] pixels = ((DataBufferByte) image.getRaster().getDataBuffer()).getData();
    DisplayRange range = raw.settings().displayRange();
    int low = range.min();
    int span = Math.max(1, range.max() - range.min());
    short[] values = raw.raw();
    for (int i = 0; i < pixels.length; i++) {
      int v = (values[i] - low) * 255 / span;
      pixels[i] = (byte) Math.max(0, Math.min(255, v));
    }
    return new Frame(image, forDisplay(image), greyHistogram(pixels), framesPerSecond(now),
        ++frameNumber, 0);
  }

  /** A frame larger than the display area, shrunk by area averaging; else the frame. */
  private BufferedImage forDisplay(BufferedImage image) {
    Dimension area = displayArea.get();
    if (area == null || area.width < 1 || area.height < 1) return image;
    Dimension size = AreaAverage.fit(image.getWidth(), image.getHeight(), area.width,
        area.height);
    if (size.width >= image.getWidth() || size.height >= image.getHeight()) return image;
    return AreaAverage.shrink(image, size.width, size.height);
  }

  private BufferedImage freeImage(int type, int width, int height) {
    for (BufferedImage image; (image = spare.poll()) != null; ) {
      if (image.getType() == type && image.getWidth() == width && image.getHeight() == height) {
        return image;
      }
    }
    return new BufferedImage(width, height, type);
  }

  private void publish(Frame frame) {
    Frame unshown = pending.getAndSet(frame);
    if (unshown != null) {
      recycle(unshown.image);
    } else {
      SwingUtilities.invokeLater(() -> {
        Frame next = pending.getAndSet(null);
        if (next != null) listener.frame(next);
      });
    }
  }

  /** Frames per second over the last second. */
  private double framesPerSecond(long now) {
    frameTimes.addLast(now);
    while (frameTimes.size() > 2 && now - frameTimes.peekFirst() > 1_000_000_000L) {
      frameTimes.removeFirst();
    }
    if (frameTimes.size() < 2) return 0;
    return (frameTimes.size() - 1) * 1e9 / (now - frameTimes.peekFirst());
  }

  private static int[][] greyHistogram(byte[] pixels) {
    int[] bins = new int[256];
    for (byte b : pixels) bins[b & 0xFF]++;
    return new int[][] {bins};
  }

  private static int[][] rgbHistogram(int[] pixels) {
    int[] r = new int[256];
    int[] g = new int[256];
    int[] b = new int[256];
    for (int p : pixels) {
      r[(p >> 16) & 0xFF]++;
      g[(p >> 8) & 0xFF]++;
      b[p & 0xFF]++;
    }
    return new int[][] {r, g, b};
  }

  private void report(String what, Exception e) {
    SwingUtilities.invokeLater(() -> listener.failed(what, e, false));
  }
}
