package quorvane.test;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.CsvSource;
import quorvane.Camera;
import quorvane.Frame;
import quorvane.FrameStream;
import quorvane.OverflowPolicy;
import quorvane.SequenceOptions;
import quorvane.Settings;
import quorvane.StreamStats;

/**
 * Camera-side gaps through the simulator's frame stamp (QVSIM_STAMP=1, QVSIM_PATTERN=1,
 * QVSIM_WIDTH=320, QVSIM_HEIGHT=240): the sensor counts every frame it completes, and
 * each frame delivered carries the count in its first three values.
 */
final class FrameStampTest {
  private Camera camera;

  @BeforeEach
  void open() throws Exception {
    camera = Camera.open();
  }

  @AfterEach
  void close() throws Exception {
    camera.close();
  }

  @ParameterizedTest
  @CsvSource({
    // policy, consumer's pause per frame (ms)
    "LOSSLESS, 40",
    "LATEST, 40",
    "LOSSLESS, 0",
  })
  void gapsInTheCameraNumbersAreCounted(OverflowPolicy policy, int pauseMs) throws Exception {
    // Video mode at about 140 frames a second: a consumer that pauses 40 ms a frame with a
    // pool of 2 keeps the producer from queueing, and the sensor's frames pass untaken.
    camera.setUp(Settings.builder().mode(1).exposureMs(5).build());
    List<Long> numbers = new ArrayList<>();
    List<Long> indices = new ArrayList<>();
    StreamStats stats;
    try (FrameStream stream = camera.sequence(SequenceOptions.builder().capacity(2)
             .policy(policy).frameStamp(true).maxFrames(20).build())) {
      while (true) {
        try (Frame frame = stream.take()) {
          if (frame == null) break;
          assertTrue(frame.cameraFrameNumber().isPresent(), "camera frame number");
          long n = frame.cameraFrameNumber().getAsLong();
          assertEquals(FrameStream.decodeStamp(frame.raw()), n);
          // The stamp replaces only the first three values of the pattern.
          int base = (frame.raw()[3] - 21) & 0xFFF;
          assertEquals((base + 7 * 4) & 0xFFF, frame.raw()[4], "pattern after the stamp");
          numbers.add(n);
          indices.add(frame.index());
          if (pauseMs > 0) Thread.sleep(pauseMs);
        }
      }
      stats = stream.stats();
    }
    assertTrue(stats.cameraSkipped().isPresent(), "known with a stamp");
    // Only for frames acquired one after the other (no stream-side drop between them) is
    // the step in the camera's numbers all camera-side.
    long skippedBetweenDelivered = 0;
    for (int i = 1; i < numbers.size(); i++) {
      long step = (numbers.get(i) - numbers.get(i - 1)) & 0xFFFFFFFFL;
      assertTrue(step >= 1 && step < 100_000, "camera numbers increase: " + numbers);
      if (indices.get(i) == indices.get(i - 1) + 1) skippedBetweenDelivered += step - 1;
    }
    if (policy == OverflowPolicy.LOSSLESS) {
      assertEquals(20, numbers.size());
      assertEquals(skippedBetweenDelivered, stats.cameraSkipped().getAsLong(),
          "the gaps between delivered frames: " + numbers);
    } else {
      assertTrue(stats.dropped() > 0, "a slow consumer makes LATEST drop");
      assertTrue(stats.cameraSkipped().getAsLong() >= skippedBetweenDelivered);
    }
    if (pauseMs > 0 && policy == OverflowPolicy.LOSSLESS) {
      assertTrue(stats.cameraSkipped().getAsLong() > 0,
          "the sensor went on while the pool was full: " + numbers);
    }
    assertNotNull(stats.toString());
  }
}
