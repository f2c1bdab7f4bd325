package quorvane.io;

import java.awt.image.BufferedImage;
import java.io.BufferedWriter;
import java.io.IOException;
import java.io.OutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.time.ZoneOffset;
import java.time.format.DateTimeFormatter;
import java.util.ArrayList;
import java.util.Collections;
import java.util.List;
import java.util.Locale;
import java.util.Objects;
import java.util.concurrent.TimeUnit;
import javax.imageio.ImageIO;
import javax.imageio.ImageTypeSpecifier;
import javax.imageio.ImageWriteParam;
import javax.imageio.ImageWriter;
import javax.imageio.metadata.IIOMetadata;
import javax.imageio.metadata.IIOMetadataNode;
import javax.imageio.plugins.tiff.BaselineTIFFTagSet;
import javax.imageio.plugins.tiff.TIFFDirectory;
import javax.imageio.plugins.tiff.TIFFField;
import javax.imageio.plugins.tiff.TIFFTag;
import javax.imageio.stream.MemoryCacheImageOutputStream;
import quorvane.Frame;
import quorvane.Settings;

/**
 * Records frames into multi-page TIFF files, one page per frame, streaming to disk:
 *
 * <pre>{@code
 * try (FrameStream stream = camera.sequence(SequenceOptions.builder().maxFrames(500).build());
 *     TiffRecorder recorder = TiffRecorder.create(Path.of("run.tif"), TiffRecorder.options())) {
 *   while (true) {
 *     try (Frame frame = stream.take()) {
 *       if (frame == null) break;
 *       recorder.write(frame);
 *     }
 *   }
 * }
 * }</pre>
 *
 * <p><b>Pages.</b> Raw frames become 16-bit greyscale pages holding the values as they are
 * (0 to 4095; on a colour camera the raw mosaic); grey frames 8-bit greyscale pages; colour
 * frames ({@link Options.Builder#rgb(boolean)}) 8-bit RGB pages. Pages are uncompressed,
 * one strip each.
 *
 * <p><b>ImageJ.</b> The first page's ImageDescription is ImageJ's, so that ImageJ, Fiji
 * and tifffile open the file as a time series: {@code ImageJ=}, {@code images=} and
 * {@code frames=} (the page count), {@code finterval=} (the mean interval between the
 * frames' hand-over times) with {@code tunit=}, {@code unit=pixel}, {@code min=} and
 * {@code max=}. Counts and interval are kept current after every page. The version after
 * {@code ImageJ=} is left empty on purpose: ImageJ takes {@code images=} in a description
 * with a version to mean that the pages' pixels follow one another without a gap, as its
 * own writer stores them after all, and reads them from the first page's offset on. A
 * recording streams page after page, each directory before its pixels, and with the empty
 * version ImageJ reads every page where its directory says.
 *
 * <p><b>Per-frame data.</b> Every page has a PageName ({@code index=... nanoTime=...
 * instant=... camera=...}, each number of a fixed width, so that every page's directory
 * has the same size) and a DateTime (UTC) of its own. The sidecar file beside each
 * TIFF, the same name with {@code .csv}, has a header line and one line per page: {@code
 * page, index, nano_time, instant, camera_frame, width, height, format, mode, binning_h,
 * binning_v, exposure_ms, gain_percent, triggered, display_min, display_max}. {@code
 * camera_frame} is empty where the stream decodes no frame stamp.
 *
 * <p><b>Files.</b> A file never grows past {@link Options#maxBytesPerFile()} (default
 * 4,000,000,000 bytes, below the classic TIFF limit of 4 GiB): the page that would cross
 * it starts a numbered next file, {@code run-0002.tif} with {@code run-0002.csv}, and so on.
 * An existing file is not overwritten unless {@link Options.Builder#overwrite(boolean)}.
 *
 * <p><b>Failures.</b> When a write fails (a full disk, say), the page under way is taken
 * out again, the TIFF and its sidecar are completed holding every page written before,
 * the recorder is closed, and the {@link IOException} names the file.
 *
 * <p>The JDK's TIFF writer ({@code javax.imageio}) writes the header and every page's
 * directory and tags. It would also convert the pixels, but its general path takes each
 * 16-bit sample through generic raster calls, some fifty times slower than the disk, so
 * the recorder writes each page's strip itself, in the file's byte order (little-endian,
 * so 16-bit values go to disk as the processor holds them), and puts its offset and length
 * into the directory the writer made. Not thread-safe: write from one thread.
 */
public final class TiffRecorder implements AutoCloseable {
  /** Empty: see the class comment. */
  private static final String IMAGEJ_VERSION = "";
  private static final int TAG_PAGE_NAME = 285;
  private static final DateTimeFormatter INSTANT =
      DateTimeFormatter.ofPattern("uuuu-MM-dd'T'HH:mm:ss.SSSSSSSSS'Z'", Locale.ROOT)
          .withZone(ZoneOffset.UTC);
  private static final DateTimeFormatter TIFF_DATE =
      DateTimeFormatter.ofPattern("yyyy:MM:dd HH:mm:ss", Locale.ROOT).withZone(ZoneOffset.UTC);
  /** Room kept below the byte limit for a page's directory and tags. */
  private static final long DIRECTORY_ROOM = 64 * 1024;

  private final Path first;
  private final Options options;
  private final ImageWriter writer;
  private final List<Path> files = new ArrayList<>();
  private long framesWritten;
  private long bytesOfClosedFiles;
  private boolean closed;

  // The file being written.
  private TiffOutput out;
  private BufferedWriter sidecar;
  private Path sidecarPath;
  private long pagesInFile;
  private long lastDirectory; // offset of the file's last page directory
  private long descriptionOffset; // of the first page's ImageDescription value
  private int descriptionLength;
  private long firstNano;
  private long lastNano;

  // Fixed by the first frame.
  private Frame.Format format;
  private int width;
  private int height;
  private ImageTypeSpecifier type;

  private TiffRecorder(Path file, Options options) {
    this.first = file;
    this.options = options;
    writer = ImageIO.getImageWritersByFormatName("tiff").next();
  }

  /** The defaults: raw pages, interval in seconds, 4,000,000,000 bytes per file. */
  public static Options options() {
    return Options.builder().build();
  }

  /**
   * Creates the first file (and its sidecar); nothing is written to it until the first
   * frame.
   *
   * @throws FileAlreadyExistsException when the file or its sidecar exists and the options
   *     do not allow overwriting it
   * @throws IOException when the file cannot be created, with the file's name
   */
  public static TiffRecorder create(Path file, Options options) throws IOException {
    Objects.requireNonNull(file, "file");
    Objects.requireNonNull(options, "options");
    String name = file.getFileName() == null ? "" : file.getFileName().toString();
    if (!name.toLowerCase(Locale.ROOT).matches(".+\\.tiff?")) {
      throw new IllegalArgumentException(file + ": the file name must end in .tif or .tiff");
    }
    TiffRecorder recorder = new TiffRecorder(file, options);
    recorder.warmUp();
    recorder.open(file);
    return recorder;
  }

  /**
   * Writes the frame as the next page, and its line in the sidecar. The frame's format
   * must be that of the options, and every frame of the size of the first.
   *
   * @throws IOException naming the file when writing fails; the recorder is then closed
   *     and the files hold every frame written before
   * @throws IllegalArgumentException for a frame of another format or size
   * @throws IllegalStateException after close or a failure
   */
  public void write(Frame frame) throws IOException {
    Objects.requireNonNull(frame, "frame");
    if (closed) throw new IllegalStateException("the recorder is closed");
    if (frame.format() != options.format()) {
      throw new IllegalArgumentException("a " + frame.format() + " frame for a recorder of "
          + options.format() + " pages");
    }
    if (format == null) {
      format = frame.format();
      width = frame.width();
      height = frame.height();
      type = ImageTypeSpecifier.createFromBufferedImageType(imageType(format));
    } else if (frame.width() != width || frame.height() != height) {
      throw new IllegalArgumentException("a frame of " + frame.width() + " x " + frame.height()
          + " in a recording of " + width + " x " + height);
    }
    long pageBytes = (long) width * height * bytesPerPixel();
    if (pagesInFile > 0 && out.length() + pageBytes + DIRECTORY_ROOM > options.maxBytesPerFile()) {
      try {
        finishFile();
        open(numbered(files.size() + 1));
      } catch (IOException | RuntimeException e) {
        // The files written so far are complete; nothing more can be written.
        closed = true;
        writer.dispose();
        throw e;
      }
    }
    long before = out.length();
    long pagesBefore = pagesInFile;
    long lastNanoBefore = lastNano;
    try {
      writePage(frame);
      writeSidecarLine(frame);
    } catch (IOException | RuntimeException e) {
      if (pagesInFile > pagesBefore) {
        framesWritten -= pagesInFile - pagesBefore;
        pagesInFile = pagesBefore;
        lastNano = lastNanoBefore;
      }
      fail(before, e);
    }
  }

  /** Frames written to all files. */
  public long framesWritten() {
    return framesWritten;
  }

  /** Bytes in all files written so far (TIFF files only, not the sidecars). */
  public long bytesWritten() {
    return bytesOfClosedFiles + (out == null ? 0 : out.length());
  }

  /** The TIFF files begun so far, in order. */
  public List<Path> files() {
    return Collections.unmodifiableList(new ArrayList<>(files));
  }

  /** The sidecar of a TIFF file: the same name ending in .csv. */
  public static Path sidecarOf(Path tiff) {
    String name = tiff.getFileName().toString();
    return tiff.resolveSibling(name.substring(0, name.lastIndexOf('.')) + ".csv");
  }

  /**
   * Completes the file and its sidecar. A file that received no frame is removed again,
   * with its sidecar. Closing again does nothing.
   *
   * @throws IOException naming the file when completing it fails
   */
  @Override
  public void close() throws IOException {
    if (closed) return;
    closed = true;
    try {
      finishFile();
    } finally {
      writer.dispose();
    }
  }

  /**
   * Writes two tiny pages into memory, so that the TIFF writer's code is loaded before
   * the first frame comes rather than while a stream's pool fills up behind it.
   */
  private void warmUp() throws IOException {
    ImageTypeSpecifier tiny =
        ImageTypeSpecifier.createFromBufferedImageType(BufferedImage.TYPE_USHORT_GRAY);
    IIOMetadata page = writer.getDefaultImageMetadata(tiny, writer.getDefaultWriteParam());
    TIFFDirectory dir = TIFFDirectory.createFromMetadata(page);
    dir.addTIFFField(new TIFFField(BaselineTIFFTagSet.getInstance().getTag(TAG_PAGE_NAME),
        TIFFTag.TIFF_ASCII, 1, new String[] {"warm-up"}));
    page = dir.getAsMetadata();
    try (MemoryCacheImageOutputStream memory =
             new MemoryCacheImageOutputStream(OutputStream.nullOutputStream())) {
      writer.setOutput(memory);
      writer.prepareWriteEmpty(littleEndian(), tiny, 1, 1, page, null, null);
      writer.endWriteEmpty();
      writer.prepareInsertEmpty(-1, tiny, 1, 1, page, null, null);
      writer.endInsertEmpty();
    } finally {
      writer.reset();
    }
  }

  private void open(Path file) throws IOException {
    Path side = sidecarOf(file);
    if (!options.overwrite()) {
      for (Path p : new Path[] {file, side}) {
        if (Files.exists(p)) {
          throw new FileAlreadyExistsException(p.toString(), null,
              "exists already; choose another name or allow overwriting");
        }
      }
    }
    try {
      out = new TiffOutput(file, options.appendLimit);
    } catch (IOException e) {
      throw failure(file, "cannot be created", e);
    }
    try {
      sidecar = Files.newBufferedWriter(side, StandardCharsets.UTF_8,
          StandardOpenOption.CREATE, StandardOpenOption.WRITE,
          StandardOpenOption.TRUNCATE_EXISTING);
      sidecar.write("page,index,nano_time,instant,camera_frame,width,height,format,mode,"
          + "binning_h,binning_v,exposure_ms,gain_percent,triggered,display_min,display_max\n");
    } catch (IOException e) {
      out.close();
      Files.deleteIfExists(file);
      throw failure(side, "cannot be created", e);
    }
    sidecarPath = side;
    files.add(file);
    pagesInFile = 0;
    lastDirectory = 0;
  }

  private Path numbered(int n) {
    String name = first.getFileName().toString();
    int dot = name.lastIndexOf('.');
    return first.resolveSibling(
        name.substring(0, dot) + String.format(Locale.ROOT, "-%04d", n) + name.substring(dot));
  }

  private void writePage(Frame frame) throws IOException {
    long nano = frame.nanoTime();
    if (pagesInFile == 0) firstNano = nano;
    IIOMetadata metadata = pageMetadata(frame);
    ImageWriteParam param = writer.getDefaultWriteParam();
    // Each page is its directory, then its pixels. Every directory after the first has
    // the same size, so the pixels of consecutive pages lie the same distance apart, as
    // ImageJ expects of a file whose description counts images.
    if (pagesInFile == 0) {
      writer.setOutput(out);
      writer.prepareWriteEmpty(littleEndian(), type, width, height, metadata, null, param);
      writer.endWriteEmpty();
      out.flush();
      ByteBuffer header = out.readAt(0, 8);
      out.setByteOrder(header.get(0) == 'I' ? ByteOrder.LITTLE_ENDIAN : ByteOrder.BIG_ENDIAN);
      lastDirectory = out.readAt(4, 4).order(out.order()).getInt() & 0xFFFFFFFFL;
      previousPointerOfLast = 4;
      findDescription(lastDirectory);
    } else {
      long previousPointer = nextPointerOf(lastDirectory);
      out.seek(0);
      out.chainStart = lastDirectory;
      try {
        writer.setOutput(out);
        writer.prepareInsertEmpty(-1, type, width, height, metadata, null, param);
        writer.endInsertEmpty();
      } finally {
        out.chainStart = 0;
      }
      out.flush();
      long added = out.readAt(previousPointer, 4).order(out.order()).getInt() & 0xFFFFFFFFL;
      if (added == 0) throw new IOException("the TIFF writer appended no page");
      lastDirectory = added;
      previousPointerOfLast = previousPointer;
    }
    // Until its strip is filled in, the new page is unlinked again on a failure.
    long dataOffset = appendPixels(frame);
    pointStrip(lastDirectory, dataOffset, (long) width * height * bytesPerPixel());
    pagesInFile++;
    framesWritten++;
    lastNano = nano;
    patchDescription();
  }


  /** Where the pointer to the last page's directory is: the header, or the page before. */
  private long previousPointerOfLast = 4;

  /**
   * Stream metadata asking for a little-endian file, so that 16-bit values go to disk as
   * the processor holds them, without swapping bytes.
   */
  private IIOMetadata littleEndian() throws IOException {
    IIOMetadata stream = writer.getDefaultStreamMetadata(null);
    String format = stream.getNativeMetadataFormatName();
    IIOMetadataNode root = new IIOMetadataNode(format);
    IIOMetadataNode order = new IIOMetadataNode("ByteOrder");
    order.setAttribute("value", "LITTLE_ENDIAN");
    root.appendChild(order);
    stream.setFromTree(format, root);
    return stream;
  }

  private long appendPixels(Frame frame) throws IOException {
    int pixels = width * height;
    switch (format) {
      case RAW:
        return out.appendShorts(frame.raw(), pixels);
      case GRAY:
        return out.appendBytes(frame.gray(), pixels);
      default:
        return out.appendRgb(frame.rgb(), pixels);
    }
  }

  private int bytesPerPixel() {
    return format == Frame.Format.RAW ? 2 : format == Frame.Format.GRAY ? 1 : 3;
  }

  private static int imageType(Frame.Format format) {
    switch (format) {
      case RAW:
        return BufferedImage.TYPE_USHORT_GRAY;
      case GRAY:
        return BufferedImage.TYPE_BYTE_GRAY;
      default:
        // Three 8-bit samples per pixel, R, G, B, as the recorder writes them.
        return BufferedImage.TYPE_3BYTE_BGR;
    }
  }

  private IIOMetadata pageMetadata(Frame frame) throws IOException {
    IIOMetadata defaults = writer.getDefaultImageMetadata(type, writer.getDefaultWriteParam());
    TIFFDirectory dir = TIFFDirectory.createFromMetadata(defaults);
    BaselineTIFFTagSet base = BaselineTIFFTagSet.getInstance();
    dir.addTIFFField(new TIFFField(base.getTag(BaselineTIFFTagSet.TAG_ROWS_PER_STRIP),
        TIFFTag.TIFF_LONG, 1, new long[] {height}));
    if (pagesInFile == 0) {
      dir.addTIFFField(new TIFFField(base.getTag(BaselineTIFFTagSet.TAG_IMAGE_DESCRIPTION),
          TIFFTag.TIFF_ASCII, 1, new String[] {description()}));
    }
    dir.addTIFFField(new TIFFField(base.getTag(TAG_PAGE_NAME), TIFFTag.TIFF_ASCII, 1,
        new String[] {pageName(frame)}));
    dir.addTIFFField(new TIFFField(base.getTag(BaselineTIFFTagSet.TAG_DATE_TIME),
        TIFFTag.TIFF_ASCII, 1, new String[] {TIFF_DATE.format(frame.instant())}));
    return dir.getAsMetadata();
  }

  /**
   * The page's name, of the same length on every page: {@code index=} (19 digits), {@code
   * nanoTime=} (sign and 19 digits), {@code instant=} (UTC, nanoseconds) and {@code
   * camera=} (10 digits, or {@code none} and blanks without a frame stamp).
   */
  static String pageName(Frame frame) {
    String camera = frame.cameraFrameNumber().isPresent()
        ? String.format(Locale.ROOT, "%010d", frame.cameraFrameNumber().getAsLong())
        : "none      ";
    return String.format(Locale.ROOT, "index=%019d nanoTime=%+020d instant=%s camera=%s",
        frame.index(), frame.nanoTime(), INSTANT.format(frame.instant()), camera);
  }

  private static String cameraFrame(Frame frame) {
    return frame.cameraFrameNumber().isPresent()
        ? Long.toString(frame.cameraFrameNumber().getAsLong()) : "";
  }

  /**
   * ImageJ's description with fixed-width numbers (leading zeros, which ImageJ and
   * tifffile read as plain numbers), so that it can be rewritten in place as pages come.
   */
  private String description() {
    long pages = Math.max(1, pagesInFile);
    double interval = 0;
    if (pages > 1 && lastNano > firstNano) {
      interval = (lastNano - firstNano) / 1e9 / (pages - 1) * unitsPerSecond();
    }
    String max = format == Frame.Format.RAW ? "4095.0" : "255.0";
    return String.format(Locale.ROOT,
        "ImageJ=%s\nimages=%010d\nframes=%010d\nhyperstack=true\nfinterval=%020.9f\n"
            + "tunit=%s\nunit=pixel\nloop=false\nmin=0.0\nmax=%s\n",
        IMAGEJ_VERSION, pages, pages, interval, timeUnitName(), max);
  }

  private double unitsPerSecond() {
    return (double) TimeUnit.SECONDS.toNanos(1) / options.timeUnit().toNanos(1);
  }

  private String timeUnitName() {
    switch (options.timeUnit()) {
      case NANOSECONDS:
        return "ns";
      case MICROSECONDS:
        return "us";
      case MILLISECONDS:
        return "ms";
      case MINUTES:
        return "min";
      case HOURS:
        return "h";
      case DAYS:
        return "d";
      default:
        return "sec";
    }
  }

  /** Finds the first page's ImageDescription value in the file. */
  private void findDescription(long directory) throws IOException {
    ByteBuffer entry = findEntry(directory, BaselineTIFFTagSet.TAG_IMAGE_DESCRIPTION);
    int count = entry.getInt(4);
    long offset = entry.getInt(8) & 0xFFFFFFFFL;
    String expected = description();
    if (count != expected.length() + 1) {
      throw new IOException("the first page's description has " + count + " bytes, not "
          + (expected.length() + 1));
    }
    descriptionOffset = offset;
    descriptionLength = expected.length();
  }

  private void patchDescription() throws IOException {
    byte[] text = description().getBytes(StandardCharsets.US_ASCII);
    if (text.length != descriptionLength) {
      throw new IOException("the ImageJ description changed its length");
    }
    out.patch(descriptionOffset, text);
  }

  /** The 12-byte entry of a tag in a page directory, positioned at its start. */
  private ByteBuffer findEntry(long directory, int tag) throws IOException {
    int entries = out.readAt(directory, 2).getShort() & 0xFFFF;
    ByteBuffer all = out.readAt(directory + 2, entries * 12);
    for (int i = 0; i < entries; i++) {
      if ((all.getShort(i * 12) & 0xFFFF) == tag) {
        ByteBuffer entry = out.readAt(directory + 2 + i * 12L, 12);
        entryPosition = directory + 2 + i * 12L;
        return entry;
      }
    }
    throw new IOException("page directory at " + directory + " has no tag " + tag);
  }

  private long entryPosition;

  private long nextPointerOf(long directory) throws IOException {
    int entries = out.readAt(directory, 2).getShort() & 0xFFFF;
    return directory + 2 + entries * 12L;
  }

  /** Puts the strip's offset and length into the page's directory. */
  private void pointStrip(long directory, long offset, long length) throws IOException {
    patchLong(directory, BaselineTIFFTagSet.TAG_STRIP_OFFSETS, offset);
    patchLong(directory, BaselineTIFFTagSet.TAG_STRIP_BYTE_COUNTS, length);
  }

  private void patchLong(long directory, int tag, long value) throws IOException {
    ByteBuffer entry = findEntry(directory, tag);
    int fieldType = entry.getShort(2);
    int count = entry.getInt(4);
    if (fieldType != TIFFTag.TIFF_LONG || count != 1) {
      throw new IOException("tag " + tag + " is of type " + fieldType + " with " + count
          + " values, not one LONG");
    }
    ByteBuffer bytes = ByteBuffer.allocate(4).order(out.order()).putInt((int) value);
    out.patch(entryPosition + 8, bytes.array());
  }

  private void writeSidecarLine(Frame frame) throws IOException {
    Settings s = frame.settings();
    StringBuilder line = new StringBuilder(160);
    line.append(pagesInFile - 1).append(',').append(frame.index()).append(',')
        .append(frame.nanoTime()).append(',').append(frame.instant()).append(',')
        .append(cameraFrame(frame)).append(',').append(width).append(',').append(height)
        .append(',').append(format);
    if (s != null) {
      line.append(',').append(s.mode()).append(',').append(s.horizontalBinning()).append(',')
          .append(s.verticalBinning()).append(',').append(s.exposureMs()).append(',')
          .append(s.gainPercent()).append(',').append(s.triggered()).append(',')
          .append(s.displayRange().min()).append(',').append(s.displayRange().max());
    } else {
      line.append(",,,,,,,,");
    }
    line.append('\n');
    sidecar.write(line.toString());
    sidecar.flush();
  }

  /**
   * A page failed: takes it out of the chain and the file again, completes what was
   * written before, closes, and throws an exception naming the file.
   */
  private void fail(long lengthBefore, Exception cause) throws IOException {
    Path file = out.file();
    closed = true;
    try {
      if (pagesInFile > 0 && out.length() > lengthBefore) {
        // A page not counted yet may already be linked: unlink it, then cut it off.
        long pointer = lastPointerBefore(lengthBefore);
        if (pointer != 0) out.patch(pointer, new byte[4]);
        out.truncate(lengthBefore);
        patchDescription();
      }
    } catch (IOException | RuntimeException e) {
      cause.addSuppressed(e);
    }
    try {
      finishFile();
    } catch (IOException | RuntimeException e) {
      cause.addSuppressed(e);
    } finally {
      writer.dispose();
    }
    throw failure(file, "writing frame " + framesWritten + " failed", cause);
  }

  /** The pointer that may link a page beyond the given length: the last page's next. */
  private long lastPointerBefore(long lengthBefore) throws IOException {
    if (lastDirectory == 0 || lastDirectory >= lengthBefore) {
      // The last directory is the new page's own: unlink it from the one before.
      return previousPointerOfLast;
    }
    return nextPointerOf(lastDirectory);
  }

  private static IOException failure(Path file, String what, Exception cause) {
    String reason = cause.getMessage() == null ? cause.toString() : cause.getMessage();
    return new IOException(file + ": " + what + ": " + reason, cause);
  }

  /** Completes the file being written and its sidecar; removes both when empty. */
  private void finishFile() throws IOException {
    if (out == null) return;
    TiffOutput file = out;
    BufferedWriter side = sidecar;
    Path sidePath = sidecarPath;
    long pages = pagesInFile;
    out = null;
    sidecar = null;
    IOException problem = null;
    try {
      if (pages > 0) {
        bytesOfClosedFiles += file.length();
        file.force();
      }
    } catch (IOException e) {
      problem = failure(file.file(), "completing the file failed", e);
    }
    try {
      file.close();
    } catch (IOException e) {
      if (problem == null) problem = failure(file.file(), "closing the file failed", e);
    }
    try {
      side.close();
    } catch (IOException e) {
      if (problem == null) problem = failure(sidePath, "closing the sidecar failed", e);
    }
    if (pages == 0) {
      files.remove(file.file());
      Files.deleteIfExists(file.file());
      Files.deleteIfExists(sidePath);
    }
    if (problem != null) throw problem;
  }

  /** How a {@link TiffRecorder} writes. Immutable; made with {@link #builder()}. */
  public static final class Options {
    private final Frame.Format format;
    private final TimeUnit timeUnit;
    private final long maxBytesPerFile;
    private final boolean overwrite;
    final long appendLimit;

    private Options(Builder b) {
      format = b.format;
      timeUnit = b.timeUnit;
      maxBytesPerFile = b.maxBytesPerFile;
      overwrite = b.overwrite;
      appendLimit = b.appendLimit;
    }

    public static Builder builder() {
      return new Builder();
    }

    /** The format of the frames recorded, which decides the pages. */
    public Frame.Format format() {
      return format;
    }

    /** True for 8-bit RGB pages from colour frames. */
    public boolean rgb() {
      return format == Frame.Format.RGB;
    }

    /** Unit of the frame interval in ImageJ's description. */
    public TimeUnit timeUnit() {
      return timeUnit;
    }

    /** Size a file does not grow past before the next one starts. */
    public long maxBytesPerFile() {
      return maxBytesPerFile;
    }

    public boolean overwrite() {
      return overwrite;
    }

    /** Builds {@link Options}; each setter returns the builder. */
    public static final class Builder {
      private Frame.Format format = Frame.Format.RAW;
      private TimeUnit timeUnit = TimeUnit.SECONDS;
      private long maxBytesPerFile = 4_000_000_000L;
      private boolean overwrite;
      private long appendLimit = Long.MAX_VALUE;

      private Builder() {}

      /**
       * Records colour frames ({@link Frame.Format#RGB}) as 8-bit RGB pages instead of raw
       * frames as 16-bit pages. Default false.
       */
      public Builder rgb(boolean rgb) {
        format = rgb ? Frame.Format.RGB : Frame.Format.RAW;
        return this;
      }

      /** The format of the frames to record: RAW (default), GRAY or RGB. */
      public Builder format(Frame.Format format) {
        this.format = Objects.requireNonNull(format, "format");
        return this;
      }

      /** Unit of {@code finterval} in ImageJ's description. Default seconds. */
      public Builder timeUnit(TimeUnit timeUnit) {
        this.timeUnit = Objects.requireNonNull(timeUnit, "timeUnit");
        return this;
      }

      /**
       * Bytes a file does not grow past (a file holds at least one page). Default
       * 4,000,000,000.
       *
       * @throws IllegalArgumentException below 1 or above 4 GiB - 1
       */
      public Builder maxBytesPerFile(long bytes) {
        if (bytes < 1 || bytes > 0xFFFF_FFFFL) {
          throw new IllegalArgumentException("maxBytesPerFile " + bytes
              + " is not in 1..4294967295, the classic TIFF limit");
        }
        maxBytesPerFile = bytes;
        return this;
      }

      /** Replace existing files of the same names. Default false. */
      public Builder overwrite(boolean overwrite) {
        this.overwrite = overwrite;
        return this;
      }

      /** For tests: writes that would make a file longer than this fail like a full disk. */
      Builder appendLimit(long bytes) {
        appendLimit = bytes;
        return this;
      }

      public Options build() {
        return new Options(this);
      }
    }
  }
}
