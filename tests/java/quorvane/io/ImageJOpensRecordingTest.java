package quorvane.io;

import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertNotNull;

import ij.ImagePlus;
import ij.io.Opener;
import ij.process.ImageProcessor;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import quorvane.Camera;
import quorvane.Frame;
import quorvane.FrameStream;
import quorvane.SequenceOptions;
import quorvane.Settings;

/**
 * ImageJ itself opens a recording as a time series of 16-bit frames with the recorded
 * values and frame interval. Run headless on the simulated camera in pattern mode
 * (QVSIM_PATTERN=1, QVSIM_WIDTH=160, QVSIM_HEIGHT=120).
 */
final class ImageJOpensRecordingTest {
  @TempDir Path dir;

  @Test
  void aRecordingIsATimeSeriesInImageJ() throws Exception {
    Path file = dir.resolve("series.tif");
    List<short[]> frames = new ArrayList<>();
    long first = 0;
    long last = 0;
    try (Camera camera = Camera.open()) {
      camera.setUp(Settings.builder().exposureMs(5).build());
      try (FrameStream stream = camera.sequence(SequenceOptions.builder().maxFrames(9).build());
          TiffRecorder recorder = TiffRecorder.create(file, TiffRecorder.options())) {
        while (true) {
          try (Frame frame = stream.take()) {
            if (frame == null) break;
            recorder.write(frame);
            frames.add(frame.raw().clone());
            if (frame.index() == 0) first = frame.nanoTime();
            last = frame.nanoTime();
          }
        }
      }
    }
    ImagePlus image = new Opener().openImage(file.toString());
    assertNotNull(image, "ImageJ opens " + file);
    assertEquals(9, image.getNFrames(), "frames");
    assertEquals(1, image.getNSlices(), "slices");
    assertEquals(1, image.getNChannels(), "channels");
    assertEquals(16, image.getBitDepth());
    assertEquals(160, image.getWidth());
    assertEquals(120, image.getHeight());
    assertEquals((last - first) / 1e9 / 8, image.getCalibration().frameInterval, 1e-8,
        "frame interval in seconds");
    assertEquals("sec", image.getCalibration().getTimeUnit());
    for (int f = 0; f < 9; f++) {
      ImageProcessor page = image.getStack().getProcessor(f + 1);
      short[] values = (short[]) page.getPixels();
      for (int i = 0; i < values.length; i++) {
        if (values[i] != frames.get(f)[i]) {
          throw new AssertionError("frame " + f + " pixel " + i + ": " + values[i] + " in ImageJ, "
              + frames.get(f)[i] + " delivered");
        }
      }
    }
  }
}
