package quorvane.bench;

import com.sun.management.ThreadMXBean;
import java.io.IOException;
import java.lang.management.ManagementFactory;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;
import java.util.Locale;
import java.util.Map;
import quorvane.Camera;
import quorvane.Frame;
import quorvane.FrameStream;
import quorvane.SequenceOptions;
import quorvane.Settings;
import quorvane.StreamStats;
import quorvane.io.TiffRecorder;

/**
 * Benchmarks of frame streams and recording against their floors, measured in one run:
 *
 * <ul>
 *   <li>a LOSSLESS stream's frame rate against a bare loop of {@code acquireRaw} into one
 *       reused array (target at least 0.95 times);
 *   <li>bytes allocated per frame by the producer and the consumer over 10,000 frames in
 *       the steady state (target at most 1 KiB);
 *   <li>the recorder's throughput, writing frames already taken, against a plain {@code
 *       FileChannel} write of the same bytes to the same folder, both forced to the disk
 *       (target at least 0.8 times), and that of a recording from a LOSSLESS stream, which
 *       acquires meanwhile;
 *   <li>frames the camera completed but the stream never fetched during a LOSSLESS
 *       recording at 10 ms exposure (100 frames a second) with the frame stamp on (target
 *       0), at full size and binned 2 x 2, in a second JVM whose simulator runs in real
 *       time.
 * </ul>
 *
 * <p>The first three run on the simulator's as-fast-as-possible mode ({@code QVSIM_FAST=1},
 * exposure 0), which the caller sets. Repetitions of a measurement and its floor alternate;
 * the median of each is reported. Usage: {@code SequenceBench FOLDER [--quick]}.
 */
public final class SequenceBench {
  private static final String GAPS_PART = "--gaps";

  private SequenceBench() {}

  public static void main(String[] args) throws Exception {
    if (args.length >= 1 && args[0].equals(GAPS_PART)) {
      gaps(Path.of(args[1]), Integer.parseInt(args[2]), Integer.parseInt(args[3]));
      return;
    }
    if (args.length < 1) {
      System.err.println("usage: SequenceBench FOLDER [--quick]");
      System.exit(2);
    }
    Path folder = Path.of(args[0]);
    boolean quick = Arrays.asList(args).contains("--quick");
    Files.createDirectories(folder);
    int reps = quick ? 1 : 5;
    int frames = quick ? 200 : 2000;
    int allocationFrames = quick ? 1000 : 10_000;
    int recordFrames = quick ? 20 : 200;

    List<String> rows = new ArrayList<>();
    String size;
    try (Camera camera = Camera.open()) {
      camera.setUp(Settings.builder().mode(1).exposureMs(0).build());
      size = camera.imageWidth() + " x " + camera.imageHeight();
      stream(camera, frames / 4); // warm-up of both paths
      bare(camera, frames / 4);
      double[] bare = new double[reps];
      double[] stream = new double[reps];
      for (int r = 0; r < reps; r++) {
        bare[r] = bare(camera, frames);
        stream[r] = stream(camera, frames);
      }
      double bareFps = median(bare);
      double streamFps = median(stream);
      rows.add(row("LOSSLESS stream / bare acquireRaw loop", streamFps / bareFps,
          String.format(Locale.ROOT, "%.0f / %.0f frames/s", streamFps, bareFps), ">= 0.95",
          streamFps / bareFps >= 0.95));

      double perFrame = allocation(camera, allocationFrames);
      rows.add(row("bytes allocated per frame, producer + consumer", perFrame,
          String.format(Locale.ROOT, "%d frames", allocationFrames), "<= 1024",
          perFrame <= 1024));

      long frameBytes = (long) camera.imageWidth() * camera.imageHeight() * 2;
      double[] rec = new double[reps];
      double[] plain = new double[reps];
      double[] live = new double[reps];
      List<Frame> held = takeFrames(camera, 16);
      for (int r = 0; r < reps; r++) {
        plain[r] = plainWrite(folder, frameBytes, recordFrames);
        rec[r] = recordingOf(held, folder, recordFrames);
        live[r] = recording(camera, folder, recordFrames);
      }
      held.forEach(Frame::close);
      double recMb = median(rec);
      double plainMb = median(plain);
      double liveMb = median(live);
      rows.add(row("TiffRecorder / FileChannel write", recMb / plainMb,
          String.format(Locale.ROOT, "%.0f / %.0f MB/s, %d frames", recMb, plainMb,
              recordFrames), ">= 0.8", recMb / plainMb >= 0.8));
      rows.add(row("recording a LOSSLESS stream / FileChannel write", liveMb / plainMb,
          String.format(Locale.ROOT, "%.0f / %.0f MB/s, acquiring meanwhile", liveMb, plainMb),
          "-", true));
    }

    for (int binning : new int[] {1, 2}) {
      long[] gaps = gapsInChildJvm(folder, quick ? 50 : 500, binning);
      rows.add(row("camera-side gaps, LOSSLESS recording at 10 ms exposure, binning "
              + binning, gaps[0],
          String.format(Locale.ROOT, "%d frames recorded, %.1f frames/s; bare acquireRaw loop"
              + " of as many frames: %d gaps", gaps[1], gaps[2] / 10.0, gaps[3]), "0",
          gaps[0] == 0));
    }

    System.out.println("Sequence benchmarks, " + size + " (QVSIM_FAST=1, exposure 0), median of "
        + reps + " alternating repetitions:");
    System.out.println();
    System.out.println("| measurement | value | detail | target |");
    System.out.println("|---|---|---|---|");
    rows.forEach(System.out::println);
  }

  private static String row(String what, double value, String detail, String target,
      boolean met) {
    String v = value == Math.rint(value) && Math.abs(value) > 10
        ? String.format(Locale.ROOT, "%.0f", value) : String.format(Locale.ROOT, "%.2f", value);
    return "| " + what + " | " + v + (met ? "" : " **missed**") + " | " + detail + " | "
        + target + " |";
  }

  private static double median(double[] values) {
    double[] v = values.clone();
    Arrays.sort(v);
    return v.length % 2 == 1 ? v[v.length / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
  }

  private static double bare(Camera camera, int frames) throws Exception {
    short[] raw = new short[camera.imageWidth() * camera.imageHeight()];
    long start = System.nanoTime();
    for (int i = 0; i < frames; i++) camera.acquireRaw(raw);
    return frames * 1e9 / (System.nanoTime() - start);
  }

  private static double stream(Camera camera, int frames) throws Exception {
    SequenceOptions options = SequenceOptions.builder().maxFrames(frames).build();
    long start = System.nanoTime();
    try (FrameStream stream = camera.sequence(options)) {
      drain(stream);
    }
    return frames * 1e9 / (System.nanoTime() - start);
  }

  private static long drain(FrameStream stream) throws Exception {
    long n = 0;
    while (true) {
      try (Frame frame = stream.take()) {
        if (frame == null) return n;
        n++;
      }
    }
  }

  /** Bytes allocated per frame by both threads, past the first 10% of the frames. */
  private static double allocation(Camera camera, int frames) throws Exception {
    ThreadMXBean threads = (ThreadMXBean) ManagementFactory.getThreadMXBean();
    threads.setThreadAllocatedMemoryEnabled(true);
    SequenceOptions options = SequenceOptions.builder().maxFrames(frames + frames / 10).build();
    long consumer = Thread.currentThread().getId();
    try (FrameStream stream = camera.sequence(options)) {
      for (int i = 0; i < frames / 10; i++) stream.take().close();
      long producer = producerId();
      long before = threads.getThreadAllocatedBytes(producer)
          + threads.getThreadAllocatedBytes(consumer);
      for (int i = 0; i < frames; i++) {
        Frame frame = stream.take();
        frame.close();
      }
      long after = threads.getThreadAllocatedBytes(producer)
          + threads.getThreadAllocatedBytes(consumer);
      return (after - before) / (double) frames;
    }
  }

  private static long producerId() {
    for (Map.Entry<Thread, StackTraceElement[]> e : Thread.getAllStackTraces().entrySet()) {
      if (e.getKey().getName().equals(FrameStream.THREAD_NAME)) return e.getKey().getId();
    }
    throw new IllegalStateException("no producer thread");
  }

  /** Frames taken from a stream and held, the stream closed. */
  private static List<Frame> takeFrames(Camera camera, int count) throws Exception {
    List<Frame> frames = new ArrayList<>();
    try (FrameStream stream = camera.sequence(
             SequenceOptions.builder().capacity(count).maxFrames(count).build())) {
      for (Frame frame = stream.take(); frame != null; frame = stream.take()) frames.add(frame);
    }
    return frames;
  }

  /**
   * MB/s of the recorder alone: frames already taken written again and again into a TIFF,
   * until it is closed (which forces it to the disk).
   */
  private static double recordingOf(List<Frame> frames, Path folder, int count)
      throws IOException {
    Path file = folder.resolve("bench-recorder.tif");
    long bytes = 0;
    long start = System.nanoTime();
    try (TiffRecorder recorder = TiffRecorder.create(file,
             TiffRecorder.Options.builder().overwrite(true).build())) {
      for (int i = 0; i < count; i++) {
        Frame frame = frames.get(i % frames.size());
        recorder.write(frame);
        bytes += (long) frame.width() * frame.height() * 2;
      }
    } finally {
      Files.deleteIfExists(file);
      Files.deleteIfExists(TiffRecorder.sidecarOf(file));
    }
    return bytes / 1e6 / ((System.nanoTime() - start) / 1e9);
  }

  private static void warmUp(Camera camera, Path folder) throws Exception {
    recording(camera, folder, 30);
  }

  /** MB/s of a recording: frames from a LOSSLESS stream into a TIFF, until closed. */
  private static double recording(Camera camera, Path folder, int frames) throws Exception {
    Path file = folder.resolve("bench-recording.tif");
    SequenceOptions options = SequenceOptions.builder().maxFrames(frames).build();
    long bytes;
    long start;
    long end;
    try (FrameStream stream = camera.sequence(options)) {
      start = System.nanoTime();
      try (TiffRecorder recorder = TiffRecorder.create(file,
               TiffRecorder.Options.builder().overwrite(true).build())) {
        while (true) {
          try (Frame frame = stream.take()) {
            if (frame == null) break;
            recorder.write(frame);
          }
        }
        bytes = recorder.framesWritten() * camera.imageWidth() * camera.imageHeight() * 2L;
      }
      end = System.nanoTime();
    } finally {
      Files.deleteIfExists(file);
      Files.deleteIfExists(TiffRecorder.sidecarOf(file));
    }
    return bytes / 1e6 / ((end - start) / 1e9);
  }

  /** MB/s of writing the same bytes with a FileChannel, one write per frame, then forced. */
  private static double plainWrite(Path folder, long frameBytes, int frames) throws IOException {
    Path file = folder.resolve("bench-plain.bin");
    ByteBuffer buffer = ByteBuffer.allocate((int) frameBytes);
    long start = System.nanoTime();
    try (FileChannel channel = FileChannel.open(file, StandardOpenOption.CREATE,
             StandardOpenOption.WRITE, StandardOpenOption.TRUNCATE_EXISTING)) {
      for (int i = 0; i < frames; i++) {
        buffer.clear();
        while (buffer.hasRemaining()) channel.write(buffer);
      }
      channel.force(false);
    } finally {
      Files.deleteIfExists(file);
    }
    return frames * frameBytes / 1e6 / ((System.nanoTime() - start) / 1e9);
  }

  /** Runs the gap measurement in a JVM whose simulator runs in real time with its stamp. */
  private static long[] gapsInChildJvm(Path folder, int frames, int binning)
      throws Exception {
    List<String> command = new ArrayList<>();
    command.add(Path.of(System.getProperty("java.home"), "bin", "java").toString());
    command.addAll(ManagementFactory.getRuntimeMXBean().getInputArguments());
    command.addAll(List.of("-cp", System.getProperty("java.class.path"),
        SequenceBench.class.getName(), GAPS_PART, folder.toString(), Integer.toString(frames),
        Integer.toString(binning)));
    ProcessBuilder builder = new ProcessBuilder(command).redirectErrorStream(true);
    builder.environment().put("QVSIM_FAST", "0");
    builder.environment().put("QVSIM_STAMP", "1");
    Process process = builder.start();
    String output = new String(process.getInputStream().readAllBytes()).trim();
    if (process.waitFor() != 0) throw new IllegalStateException("gap measurement: " + output);
    String[] parts = output.substring(output.lastIndexOf('\n') + 1).split(" ");
    return new long[] {Long.parseLong(parts[0]), Long.parseLong(parts[1]),
        Math.round(Double.parseDouble(parts[2]) * 10), Long.parseLong(parts[3])};
  }

  /**
   * Child: a LOSSLESS recording at 10 ms exposure, which the simulator delivers at 100
   * frames a second, then a bare acquireRaw loop of as many frames; prints "skipped frames
   * fps bare-loop-gaps".
   */
  private static void gaps(Path folder, int frames, int binning) throws Exception {
    Path file = folder.resolve("bench-gaps.tif");
    try (Camera camera = Camera.open()) {
      camera.setUp(Settings.builder().mode(1).exposureMs(10).binning(binning, binning).build());
      // A short recording first, so that the measured one runs compiled code, as in a
      // program that has recorded before: interpreted, the first hundred frames are slow
      // enough to fill the pool.
      warmUp(camera, folder);
      SequenceOptions options = SequenceOptions.builder().maxFrames(frames).frameStamp(true)
          .capacity(32).build();
      StreamStats stats;
      try (FrameStream stream = camera.sequence(options);
          TiffRecorder recorder = TiffRecorder.create(file,
              TiffRecorder.Options.builder().overwrite(true).build())) {
        while (true) {
          try (Frame frame = stream.take()) {
            if (frame == null) break;
            recorder.write(frame);
          }
        }
        stats = stream.stats();
      } finally {
        Files.deleteIfExists(file);
        Files.deleteIfExists(TiffRecorder.sidecarOf(file));
      }
      // The floor: gaps of a bare loop of acquireRaw that records nothing.
      short[] raw = new short[camera.imageWidth() * camera.imageHeight()];
      long bareGaps = 0;
      long last = -1;
      for (int i = 0; i < frames; i++) {
        camera.acquireRaw(raw);
        long n = FrameStream.decodeStamp(raw);
        if (last >= 0) bareGaps += (n - last - 1) & 0xFFFFFFFFL;
        last = n;
      }
      System.out.println(stats.cameraSkipped().orElse(-1) + " " + stats.delivered() + " "
          + stats.framesPerSecond() + " " + bareGaps);
    }
  }
}
