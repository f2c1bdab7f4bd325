package quorvane.io;

import static org.junit.jupiter.api.Assertions.assertArrayEquals;
import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;
import static org.junit.jupiter.api.Assertions.assertNotNull;
import static org.junit.jupiter.api.Assertions.assertThrows;
import static org.junit.jupiter.api.Assertions.assertTrue;

import java.awt.image.BufferedImage;
import java.awt.image.DataBuffer;
import java.awt.image.Raster;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.time.Instant;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;
import javax.imageio.ImageIO;
import javax.imageio.ImageReader;
import javax.imageio.plugins.tiff.BaselineTIFFTagSet;
import javax.imageio.plugins.tiff.TIFFDirectory;
import javax.imageio.plugins.tiff.TIFFField;
import javax.imageio.stream.ImageInputStream;
import org.junit.jupiter.api.AfterEach;
import org.junit.jupiter.api.BeforeEach;
import org.junit.jupiter.api.Test;
import org.junit.jupiter.api.io.TempDir;
import org.junit.jupiter.params.ParameterizedTest;
import org.junit.jupiter.params.provider.EnumSource;
import org.junit.jupiter.params.provider.ValueSource;
import quorvane.Camera;
import quorvane.Frame;
import quorvane.FrameStream;
import quorvane.SequenceOptions;
import quorvane.Settings;

/**
 * Recordings of the simulated camera in pattern mode (QVSIM_PATTERN=1, QVSIM_WIDTH=320,
 * QVSIM_HEIGHT=240), read back with the JDK's TIFF reader and compared with the frames
 * the stream delivered.
 */
final class TiffRecorderTest {
  private static final int WIDTH = 320;
  private static final int HEIGHT = 240;

  @TempDir Path dir;
  private Camera camera;

  @BeforeEach
  void open() throws Exception {
    camera = Camera.open();
    camera.setUp(Settings.builder().mode(1).exposureMs(1).build());
  }

  @AfterEach
  void close() throws Exception {
    camera.close();
  }

  /** What was delivered of one frame: its pixels as ints, and its metadata. */
  static final class Delivered {
    final int[] pixels;
    final long index;
    final long nanoTime;
    final Instant instant;

    Delivered(Frame f) {
      index = f.index();
      nanoTime = f.nanoTime();
      instant = f.instant();
      int n = f.width() * f.height();
      pixels = new int[n];
      for (int i = 0; i < n; i++) {
        switch (f.format()) {
          case RAW:
            pixels[i] = f.raw()[i];
            break;
          case GRAY:
            pixels[i] = f.gray()[i] & 0xFF;
            break;
          default:
            pixels[i] = f.rgb()[i];
            break;
        }
      }
    }
  }

  /** Records frames from a LOSSLESS stream until the recorder fails or count are written. */
  private List<Delivered> record(TiffRecorder recorder, Frame.Format format, int count)
      throws Exception {
    List<Delivered> written = new ArrayList<>();
    SequenceOptions options = SequenceOptions.builder().format(format).maxFrames(count).build();
    try (FrameStream stream = camera.sequence(options)) {
      while (true) {
        try (Frame frame = stream.take()) {
          if (frame == null) break;
          recorder.write(frame);
          written.add(new Delivered(frame));
        }
      }
    }
    return written;
  }

  private static TiffRecorder.Options.Builder options() {
    return TiffRecorder.Options.builder();
  }

  /** A TIFF file as the JDK's reader sees it. */
  static final class ReadBack implements AutoCloseable {
    final ImageInputStream input;
    final ImageReader reader;
    final int pages;

    ReadBack(Path file) throws IOException {
      input = ImageIO.createImageInputStream(file.toFile());
      reader = ImageIO.getImageReaders(input).next();
      reader.setInput(input);
      pages = reader.getNumImages(true);
    }

    Raster raster(int page) throws IOException {
      return reader.read(page).getRaster();
    }

    BufferedImage image(int page) throws IOException {
      return reader.read(page);
    }

    String ascii(int page, int tag) throws IOException {
      TIFFField field = TIFFDirectory.createFromMetadata(reader.getImageMetadata(page))
          .getTIFFField(tag);
      return field == null ? null : field.getAsString(0);
    }

    Map<String, String> imagej() throws IOException {
      Map<String, String> map = new HashMap<>();
      for (String line : ascii(0, BaselineTIFFTagSet.TAG_IMAGE_DESCRIPTION).split("\n")) {
        int eq = line.indexOf('=');
        if (eq > 0) map.put(line.substring(0, eq), line.substring(eq + 1));
      }
      return map;
    }

    @Override
    public void close() throws IOException {
      reader.dispose();
      input.close();
    }
  }

  private static void checkPages(Path file, List<Delivered> frames, Frame.Format format)
      throws IOException {
    try (ReadBack tiff = new ReadBack(file)) {
      assertEquals(frames.size(), tiff.pages, file + " page count");
      for (int p = 0; p < frames.size(); p++) {
        BufferedImage image = tiff.image(p);
        assertEquals(WIDTH, image.getWidth());
        assertEquals(HEIGHT, image.getHeight());
        Raster raster = image.getRaster();
        int[] expected = frames.get(p).pixels;
        int[] actual = new int[WIDTH * HEIGHT];
        if (format == Frame.Format.RGB) {
          assertEquals(3, raster.getNumBands());
          assertEquals(8, image.getColorModel().getComponentSize(0));
          actual = image.getRGB(0, 0, WIDTH, HEIGHT, null, 0, WIDTH);
          for (int i = 0; i < actual.length; i++) actual[i] &= 0xFFFFFF;
        } else {
          assertEquals(1, raster.getNumBands());
          assertEquals(format == Frame.Format.RAW ? DataBuffer.TYPE_USHORT : DataBuffer.TYPE_BYTE,
              raster.getDataBuffer().getDataType(), "sample type");
          assertEquals(format == Frame.Format.RAW ? 16 : 8,
              raster.getSampleModel().getSampleSize(0), "bits per sample");
          raster.getSamples(0, 0, WIDTH, HEIGHT, 0, actual);
        }
        assertArrayEquals(expected, actual, file + " page " + p + " values");
        String name = tiff.ascii(p, 285);
        assertNotNull(name, "PageName of page " + p);
        Map<String, String> fields = new HashMap<>();
        for (String field : name.trim().split(" ")) {
          fields.put(field.substring(0, field.indexOf('=')), field.substring(field.indexOf('=') + 1));
        }
        assertEquals(frames.get(p).index, Long.parseLong(fields.get("index")), name);
        assertEquals(frames.get(p).nanoTime, Long.parseLong(fields.get("nanoTime")), name);
        assertEquals(frames.get(p).instant, Instant.parse(fields.get("instant")), name);
        assertEquals("none", fields.get("camera"), name);
        assertNotNull(tiff.ascii(p, BaselineTIFFTagSet.TAG_DATE_TIME), "DateTime");
      }
    }
  }

  private static List<String[]> sidecar(Path tiff) throws IOException {
    List<String[]> rows = new ArrayList<>();
    List<String> lines = Files.readAllLines(TiffRecorder.sidecarOf(tiff), StandardCharsets.UTF_8);
    assertEquals("page,index,nano_time,instant,camera_frame,width,height,format,mode,binning_h,"
        + "binning_v,exposure_ms,gain_percent,triggered,display_min,display_max", lines.get(0));
    for (String line : lines.subList(1, lines.size())) rows.add(line.split(",", -1));
    return rows;
  }

  @ParameterizedTest
  @EnumSource(Frame.Format.class)
  void roundTripKeepsEveryValue(Frame.Format format) throws Exception {
    Path file = dir.resolve("run.tif");
    List<Delivered> frames;
    try (TiffRecorder recorder = TiffRecorder.create(file, options().format(format).build())) {
      frames = record(recorder, format, 12);
      assertEquals(12, recorder.framesWritten());
      assertEquals(Files.size(file), recorder.bytesWritten());
      assertEquals(List.of(file), recorder.files());
    }
    checkPages(file, frames, format);
    if (format == Frame.Format.RAW) {
      for (Delivered d : frames) {
        for (int v : d.pixels) assertTrue(v >= 0 && v <= 4095, "12-bit value " + v);
      }
    }
  }

  @Test
  void imageJDescriptionAndSidecar() throws Exception {
    Path file = dir.resolve("described.tif");
    List<Delivered> frames;
    try (TiffRecorder recorder = TiffRecorder.create(file,
             options().timeUnit(TimeUnit.MILLISECONDS).build())) {
      frames = record(recorder, Frame.Format.RAW, 20);
    }
    try (ReadBack tiff = new ReadBack(file)) {
      Map<String, String> ij = tiff.imagej();
      assertEquals("", ij.get("ImageJ"), "no version: ImageJ reads every page's directory");
      assertEquals(20, Long.parseLong(ij.get("images")));
      assertEquals(20, Long.parseLong(ij.get("frames")));
      assertEquals("ms", ij.get("tunit"));
      assertEquals("pixel", ij.get("unit"));
      assertEquals(0.0, Double.parseDouble(ij.get("min")));
      assertEquals(4095.0, Double.parseDouble(ij.get("max")));
      double interval = (frames.get(19).nanoTime - frames.get(0).nanoTime) / 1e6 / 19;
      assertEquals(interval, Double.parseDouble(ij.get("finterval")), 1e-6, "mean interval");
      assertEquals(null, tiff.ascii(1, BaselineTIFFTagSet.TAG_IMAGE_DESCRIPTION),
          "only the first page carries ImageJ's description");
    }
    List<String[]> rows = sidecar(file);
    assertEquals(20, rows.size());
    Settings settings = camera.settings();
    for (int i = 0; i < 20; i++) {
      String[] r = rows.get(i);
      assertEquals(16, r.length, "columns");
      assertEquals(Integer.toString(i), r[0], "page");
      assertEquals(Long.toString(frames.get(i).index), r[1]);
      assertEquals(Long.toString(frames.get(i).nanoTime), r[2]);
      assertEquals(frames.get(i).instant, Instant.parse(r[3]));
      assertEquals("", r[4], "no camera frame without a stamp");
      assertEquals("320", r[5]);
      assertEquals("240", r[6]);
      assertEquals("RAW", r[7]);
      assertEquals(Integer.toString(settings.mode()), r[8]);
      assertEquals(Integer.toString(settings.exposureMs()), r[11]);
      assertEquals("false", r[13]);
    }
  }

  @Test
  void aFullFileContinuesInANumberedNextFile() throws Exception {
    Path file = dir.resolve("long.tif");
    long page = WIDTH * HEIGHT * 2L;
    List<Delivered> frames;
    List<Path> files;
    try (TiffRecorder recorder = TiffRecorder.create(file,
             options().maxBytesPerFile(3 * page + 100_000).build())) {
      frames = record(recorder, Frame.Format.RAW, 8);
      files = recorder.files();
      long total = 0;
      for (Path f : files) total += Files.size(f);
      assertEquals(total, recorder.bytesWritten());
    }
    assertEquals(List.of(file, dir.resolve("long-0002.tif"), dir.resolve("long-0003.tif")), files);
    int from = 0;
    for (Path f : files) {
      assertTrue(Files.size(f) <= 3 * page + 100_000, f + " within its limit");
      int pages = f.equals(files.get(2)) ? 2 : 3;
      checkPages(f, frames.subList(from, from + pages), Frame.Format.RAW);
      try (ReadBack tiff = new ReadBack(f)) {
        assertEquals(pages, Long.parseLong(tiff.imagej().get("images")));
      }
      List<String[]> rows = sidecar(f);
      assertEquals(pages, rows.size());
      assertEquals(Long.toString(frames.get(from).index), rows.get(0)[1]);
      from += pages;
    }
  }

  @Test
  void aNextFileThatExistsAlreadyEndsTheRecordingWithCompleteFiles() throws Exception {
    Path file = dir.resolve("split.tif");
    Path next = dir.resolve("split-0002.tif");
    Files.writeString(next, "keep me");
    long page = WIDTH * HEIGHT * 2L;
    TiffRecorder recorder = TiffRecorder.create(file,
        options().maxBytesPerFile(2 * page + 100_000).build());
    IOException e = assertThrows(IOException.class,
        () -> record(recorder, Frame.Format.RAW, 5));
    assertTrue(e.getMessage().contains(next.toString()), e.getMessage());
    assertEquals(2, recorder.framesWritten());
    recorder.close();
    assertEquals("keep me", Files.readString(next), "nothing lost");
    try (ReadBack tiff = new ReadBack(file)) {
      assertEquals(2, tiff.pages);
      assertEquals(2, Long.parseLong(tiff.imagej().get("images")));
    }
    assertEquals(2, sidecar(file).size());
  }

  /** Where in the page after the last good one the full disk strikes. */
  enum FailurePoint {
    FIRST_PAGE_PIXELS,
    PIXELS,
    DIRECTORY
  }

  @ParameterizedTest
  @EnumSource(FailurePoint.class)
  void aFailurePartWayLeavesValidFilesAndAUsableCamera(FailurePoint point) throws Exception {
    // The length of a file of 5 pages, from a recording that succeeds.
    Path good = dir.resolve("good.tif");
    try (TiffRecorder recorder = TiffRecorder.create(good, options().build())) {
      record(recorder, Frame.Format.RAW, 5);
    }
    long fiveLong = Files.size(good);
    long pixels = WIDTH * HEIGHT * 2L;
    long limit;
    switch (point) {
      case FIRST_PAGE_PIXELS:
        limit = 1000;
        break;
      case PIXELS:
        limit = fiveLong + pixels / 2;
        break;
      default:
        limit = fiveLong + 2 + pixels + 20;
        break;
    }
    int expected = point == FailurePoint.FIRST_PAGE_PIXELS ? 0 : 5;
    Path file = dir.resolve("full.tif");
    TiffRecorder recorder = TiffRecorder.create(file, options().appendLimit(limit).build());
    List<Delivered> frames = new ArrayList<>();
    IOException failure = assertThrows(IOException.class, () -> {
      frames.addAll(record(recorder, Frame.Format.RAW, 10));
    });
    assertTrue(failure.getMessage().startsWith(file.toString() + ": writing frame " + expected),
        failure.getMessage());
    assertTrue(failure.getMessage().contains("No space left"), failure.getMessage());
    assertEquals(expected, recorder.framesWritten());
    Frame late = takeOne();
    assertThrows(IllegalStateException.class, () -> recorder.write(late), "closed after failing");
    recorder.close();
    if (expected == 0) {
      assertFalse(Files.exists(file), "a file without a page is removed");
      assertFalse(Files.exists(TiffRecorder.sidecarOf(file)));
    } else {
      try (ReadBack tiff = new ReadBack(file)) {
        assertEquals(expected, tiff.pages);
        assertEquals(expected, Long.parseLong(tiff.imagej().get("images")));
        assertEquals(expected, Long.parseLong(tiff.imagej().get("frames")));
      }
      assertEquals(expected, sidecar(file).size());
    }
    // The camera goes on.
    assertFalse(camera.isClosed());
    camera.setUp(Settings.builder().build());
    assertEquals(WIDTH * HEIGHT, camera.acquireRaw().length);
  }

  private Frame takeOne() throws Exception {
    FrameStream stream = camera.sequence(SequenceOptions.builder().maxFrames(1).build());
    Frame frame = stream.take();
    stream.close();
    return frame;
  }

  @Test
  void badTargetsAreRefusedWithTheirNames() throws Exception {
    Path existing = dir.resolve("taken.tif");
    Files.writeString(existing, "keep me");
    FileAlreadyExistsException e = assertThrows(FileAlreadyExistsException.class,
        () -> TiffRecorder.create(existing, options().build()));
    assertTrue(e.getMessage().contains(existing.toString()), e.getMessage());
    assertEquals("keep me", Files.readString(existing), "nothing lost");

    Path noFolder = dir.resolve("missing").resolve("x.tif");
    IOException io = assertThrows(IOException.class,
        () -> TiffRecorder.create(noFolder, options().build()));
    assertTrue(io.getMessage().startsWith(noFolder.toString()), io.getMessage());

    assertThrows(IllegalArgumentException.class,
        () -> TiffRecorder.create(dir.resolve("x.png"), options().build()));
    assertThrows(IllegalArgumentException.class, () -> options().maxBytesPerFile(0));
    assertThrows(IllegalArgumentException.class, () -> options().maxBytesPerFile(1L << 32));

    try (TiffRecorder recorder = TiffRecorder.create(dir.resolve("gray.tif"),
             options().format(Frame.Format.GRAY).build())) {
      Frame raw = takeOne();
      assertThrows(IllegalArgumentException.class, () -> recorder.write(raw));
    }
    assertFalse(Files.exists(dir.resolve("gray.tif")), "no page, no file");
  }

  @ParameterizedTest
  @ValueSource(booleans = {false, true})
  void overwriteReplacesOnlyWhenAsked(boolean overwrite) throws Exception {
    Path file = dir.resolve("again.tif");
    try (TiffRecorder recorder = TiffRecorder.create(file, options().build())) {
      record(recorder, Frame.Format.RAW, 3);
    }
    if (!overwrite) {
      assertThrows(FileAlreadyExistsException.class,
          () -> TiffRecorder.create(file, options().build()));
      return;
    }
    List<Delivered> frames;
    try (TiffRecorder recorder = TiffRecorder.create(file, options().overwrite(true).build())) {
      frames = record(recorder, Frame.Format.RAW, 2);
    }
    checkPages(file, frames, Frame.Format.RAW);
    assertEquals(2, sidecar(file).size());
  }
}
