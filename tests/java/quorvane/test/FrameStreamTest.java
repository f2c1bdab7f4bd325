package quorvane.test;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertNull;
import static org.junit.jupiter.api.Assertions.assertSame;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.time.Duration;
import java.time.Instant;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.TimeUnit;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import org.junit.jupiter.params.provider.EnumSource;
import quorvane.Camera;
import quorvane.Frame;
import quorvane.FrameStream;
import quorvane.OverflowPolicy;
import quorvane.SequenceOptions;
import quorvane.Settings;
import quorvane.StreamStats;

/**
 * Frame streams on the simulated monochrome camera in pattern mode (QVSIM_PATTERN=1,
 * QVSIM_WIDTH=320, QVSIM_HEIGHT=240), where pixel (x, y) of the camera's frame f is
 * (7x + 13y + 5f) mod 4096.
 */
final class FrameStreamTest {
  private static final int WIDTH = 320;
  private static final int HEIGHT = 240;
  /** Upper bound on waits that should end at once; a guard against hangs, not a target. */
  private static final Duration HANG = Duration.ofSeconds(20);

  private Camera camera;

  @BeforeEach
  void open() throws Exception {
    camera = Camera.open();
    camera.setUp(Settings.builder().mode(1).exposureMs(2).build());
  }

  @AfterEach
  void close() throws Exception {
    camera.close();
  }

  private static SequenceOptions.Builder options() {
    return SequenceOptions.builder();
  }

  /** Takes every frame until the stream ends, sleeping after each; returns their indices. */
  private static List<Long> drain(FrameStream stream, long sleepMs) throws Exception {
    List<Long> indices = new ArrayList<>();
    for (Frame frame = stream.take(); frame != null; frame = stream.take()) {
      try (Frame f = frame) {
        indices.add(f.index());
        if (sleepMs > 0) Thread.sleep(sleepMs);
      }
    }
    return indices;
  }

  /** Fails unless the frame is the pattern of some camera frame. */
  private static void checkPattern(short[] raw) {
    int base = raw[0];
    for (int y = 0; y < HEIGHT; y++) {
      for (int x = 0; x < WIDTH; x++) {
        int expected = (base + 7 * x + 13 * y) & 0xFFF;
        if (raw[y * WIDTH + x] != expected) {
          throw new AssertionError("pixel (" + x + ", " + y + ") is " + raw[y * WIDTH + x]
              + ", not " + expected);
        }
      }
    }
  }

  @Test
  void losslessLosesNothingWithASlowConsumer() throws Exception {
    try (FrameStream stream = camera.sequence(options().capacity(2).maxFrames(30).build())) {
      List<Long> indices = drain(stream, 10);
      List<Long> expected = new ArrayList<>();
      for (long i = 0; i < 30; i++) expected.add(i);
      assertEquals(expected, indices, "every frame acquired is delivered, in order");
      StreamStats stats = stream.stats();
      assertEquals(30, stats.delivered());
      assertEquals(0, stats.dropped());
      assertEquals(0, stats.failed());
      assertFalse(stats.cameraSkipped().isPresent(), "unknown without a frame stamp");
      assertTrue(stats.framesPerSecond() > 0, "frame rate " + stats.framesPerSecond());
    }
  }

  @Test
  void latestDropsTheOldestAndCountsThem() throws Exception {
    try (FrameStream stream = camera.sequence(
             options().capacity(2).policy(OverflowPolicy.LATEST).maxFrames(60).build())) {
      List<Long> indices = drain(stream, 20);
      StreamStats stats = stream.stats();
      assertTrue(stats.dropped() > 0, "a consumer slower than the camera makes drops");
      assertEquals(60, stats.delivered() + stats.dropped(), "each frame delivered or dropped");
      assertEquals(indices.size(), stats.delivered());
      long gaps = 0;
      for (int i = 1; i < indices.size(); i++) {
        assertTrue(indices.get(i) > indices.get(i - 1), "indices increase: " + indices);
        gaps += indices.get(i) - indices.get(i - 1) - 1;
      }
      gaps += indices.get(0);
      assertEquals(stats.dropped(), gaps, "the dropped frames are the gaps in the indices");
      assertEquals(59L, indices.get(indices.size() - 1), "the newest frame is delivered");
    }
  }

  @ParameterizedTest
  @EnumSource(Frame.Format.class)
  void framesCarryTheirMetadata(Frame.Format format) throws Exception {
    Settings settings = camera.settings();
    Instant before = Instant.now();
    long previousNano = Long.MIN_VALUE;
    Instant previousInstant = Instant.MIN;
    try (FrameStream stream = camera.sequence(options().format(format).maxFrames(12).build())) {
      for (long i = 0; i < 12; i++) {
        try (Frame frame = stream.take()) {
          assertNotNull(frame, "frame " + i);
          assertEquals(i, frame.index());
          assertEquals(format, frame.format());
          assertEquals(WIDTH, frame.width());
          assertEquals(HEIGHT, frame.height());
          assertTrue(frame.nanoTime() > previousNano, "nanoTime increases");
          assertTrue(frame.instant().compareTo(previousInstant) > 0, "instant increases");
          assertFalse(frame.instant().isBefore(before.minusMillis(50)), "instant is now");
          assertFalse(frame.instant().isAfter(Instant.now().plusMillis(50)), "instant is now");
          assertEquals(settings, frame.settings());
          assertFalse(frame.cameraFrameNumber().isPresent());
          assertEquals(format == Frame.Format.RAW, frame.raw() != null);
          assertEquals(format == Frame.Format.GRAY, frame.gray() != null);
          assertEquals(format == Frame.Format.RGB, frame.rgb() != null);
          assertEquals(WIDTH, frame.image().getWidth());
          if (format == Frame.Format.RAW) {
            checkPattern(frame.raw());
            assertEquals(frame.raw()[5], (short) frame.image().getRaster().getSample(5, 0, 0),
                "the image shares the frame's values");
          }
          previousNano = frame.nanoTime();
          previousInstant = frame.instant();
        }
      }
      assertNull(stream.take(), "null after maxFrames");
      assertNull(stream.poll(1, TimeUnit.MILLISECONDS));
      assertFalse(stream.isRunning());
    }
  }

  @Test
  void buffersAreReusedAndCloseIsIdempotent() throws Exception {
    try (FrameStream stream = camera.sequence(options().capacity(2).build())) {
      Frame first = stream.take();
      short[] buffer = first.raw();
      first.close();
      first.close(); // no second copy of the buffer in the pool
      List<Frame> held = new ArrayList<>();
      for (int i = 0; i < 2; i++) held.add(stream.take());
      assertTrue(held.get(0).raw() == buffer || held.get(1).raw() == buffer, "buffer reused");
      assertFalse(held.get(0).raw() == held.get(1).raw(), "two buffers, not one twice");
      // The pool is all taken: LOSSLESS waits instead of reusing a frame still held.
      assertNull(stream.poll(100, TimeUnit.MILLISECONDS), "no third buffer");
      held.get(0).close();
      Frame next = stream.poll(HANG.toMillis(), TimeUnit.MILLISECONDS);
      assertNotNull(next);
      assertSame(held.get(0).raw(), next.raw());
      next.close();
      held.get(1).close();
    }
  }

  @Test
  void aRunningStreamRefusesSetUpStopAndASecondStream() throws Exception {
    try (FrameStream stream = camera.sequence(options().build())) {
      IllegalStateException e = assertThrows(IllegalStateException.class,
          () -> camera.setUp(Settings.builder().build()));
      assertTrue(e.getMessage().contains("frame stream"), e.getMessage());
      assertThrows(IllegalStateException.class, camera::stop);
      assertThrows(IllegalStateException.class, () -> camera.sequence(options().build()));
      // Other calls still take their turn on the camera's lock between acquisitions.
      camera.autoRange(camera.wholeImage(), false);
      short[] raw = camera.acquireRaw();
      checkPattern(raw);
      try (Frame frame = stream.take()) {
        checkPattern(frame.raw());
      }
    }
    camera.setUp(Settings.builder().build());
    checkPattern(camera.acquireRaw());
  }

  /** How a test ends a running stream. */
  enum Ending {
    CLOSE_STREAM,
    CLOSE_CAMERA,
    INTERRUPT_PRODUCER
  }

  @ParameterizedTest
  @EnumSource(Ending.class)
  void everyEndingStopsTheProducerAndLeavesTheCameraUsable(Ending ending) throws Exception {
    // Long exposures, a full pool and a consumer that takes nothing: the producer is either
    // inside an acquisition or waiting for a buffer when the stream is ended.
    camera.setUp(Settings.builder().exposureMs(200).build());
    FrameStream stream = camera.sequence(options().capacity(2).build());
    try (Frame frame = stream.take()) {
      assertNotNull(frame);
    }
    Thread producer = producerThread();
    assertNotNull(producer, "producer thread " + FrameStream.THREAD_NAME);
    long start = System.nanoTime();
    switch (ending) {
      case CLOSE_STREAM:
        stream.close();
        break;
      case CLOSE_CAMERA:
        camera.close();
        break;
      default:
        producer.interrupt();
        break;
    }
    producer.join(HANG.toMillis());
    assertFalse(producer.isAlive(), "the producer ended");
    assertFalse(stream.isRunning());
    long ms = (System.nanoTime() - start) / 1_000_000;
    // One acquisition of 200 ms plus readout; far below the 15 waits of a lost frame.
    assertTrue(ms < 5000, "ended after " + ms + " ms");
    if (ending == Ending.CLOSE_CAMERA) {
      assertTrue(camera.isClosed());
      camera = Camera.open();
    }
    if (ending != Ending.CLOSE_STREAM) {
      // Frames acquired before the end are still there; then the stream says it ended.
      while (stream.take() != null) {
        assertNotNull(stream.stats());
      }
      stream.close();
    }
    camera.setUp(Settings.builder().mode(1).exposureMs(2).build());
    checkPattern(camera.acquireRaw());
    try (FrameStream again = camera.sequence(options().maxFrames(3).build())) {
      assertEquals(3, drain(again, 0).size(), "a new stream runs");
    }
  }

  @Test
  void takeAfterCloseAndAnInterruptedTaker() throws Exception {
    FrameStream stream = camera.sequence(options().build());
    Thread.currentThread().interrupt();
    assertThrows(InterruptedException.class, stream::take);
    assertTrue(stream.isRunning(), "an interrupted taker leaves the stream running");
    stream.close();
    stream.close();
    assertNull(stream.take());
    assertFalse(stream.iterator().hasNext());
  }

  @Test
  void theIteratorYieldsEveryFrame() throws Exception {
    long count = 0;
    try (FrameStream stream = camera.sequence(options().maxFrames(5).build())) {
      for (Frame frame : stream) {
        try (frame) {
          assertEquals(count++, frame.index());
        }
      }
    }
    assertEquals(5, count);
  }

  @Test
  void optionsRefuseBadValues() {
    assertThrows(IllegalArgumentException.class, () -> options().capacity(1));
    assertThrows(IllegalArgumentException.class, () -> options().maxFrames(-1));
    assertThrows(IllegalArgumentException.class, () -> options().failureLimit(0));
    assertThrows(IllegalArgumentException.class,
        () -> options().frameStamp(true).format(Frame.Format.GRAY).build());
    assertThrows(NullPointerException.class, () -> options().policy(null));
    SequenceOptions o = options().build();
    assertEquals(8, o.capacity());
    assertEquals(OverflowPolicy.LOSSLESS, o.policy());
    assertEquals(Frame.Format.RAW, o.format());
  }

  @ParameterizedTest
  @CsvSource({
    // word 0, word 1, word 2, counter
    "0, 0, 0, 0",
    "4095, 0, 0, 4095",
    "0, 1, 0, 4096",
    "0x123, 0x456, 0x78, 0x78456123",
    "4095, 4095, 255, 4294967295",
    // Bits above the 12 (8 in word 2) are not part of the counter.
    "0xF001, 0xF002, 0xF03, 0x03002001",
  })
  void stampDecoding(String w0, String w1, String w2, String counter) {
    short[] raw = {parse(w0).shortValue(), parse(w1).shortValue(), parse(w2).shortValue(), 9};
    assertEquals(parse(counter).longValue(), FrameStream.decodeStamp(raw));
    assertThrows(IllegalArgumentException.class, () -> FrameStream.decodeStamp(new short[2]));
  }

  private static Long parse(String text) {
    return Long.decode(text);
  }

  private static Thread producerThread() {
    for (Thread t : Thread.getAllStackTraces().keySet()) {
      if (t.getName().equals(FrameStream.THREAD_NAME) && t.isAlive()) return t;
    }
    return null;
  }

  @Test
  void arraysStayEqualToWhatWasDelivered() throws Exception {
    // A frame's values do not change while it is held, even as the producer goes on.
    try (FrameStream stream = camera.sequence(options().capacity(3).build())) {
      Frame held = stream.take();
      short[] copy = held.raw().clone();
      for (int i = 0; i < 10; i++) {
        try (Frame f = stream.take()) {
          assertNotNull(f);
        }
      }
      assertArrayEquals(copy, held.raw());
      held.close();
    }
  }
}
