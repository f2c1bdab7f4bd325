package quorvane.io;

import java.io.IOException;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.channels.FileChannel;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import javax.imageio.stream.ImageOutputStreamImpl;

/**
 * The file a {@link TiffRecorder} writes, as the {@code ImageOutputStream} the JDK's TIFF
 * writer works on: small writes are gathered in a buffer, reads see what was written, and
 * pixel data goes to the file in one write per page.
 *
 * <p>One redirect keeps appending cheap. To append a page, the JDK's TIFF writer walks
 * the chain of pages from the file header to its end, reading every page's directory, so
 * each page would cost a read per page before it. While {@link #chainStart} is set, a read
 * of the header's pointer to the first directory (bytes 4 to 7) answers with that
 * directory instead, the last one, so the walk starts at the end. Every directory is on
 * the chain, so the writer still finds its true end; the file itself is never changed.
 */
final class TiffOutput extends ImageOutputStreamImpl {
  private static final int BUFFER = 1 << 16;

  private final Path file;
  private final FileChannel channel;
  private final ByteBuffer buffer = ByteBuffer.allocate(BUFFER);
  private long bufferStart; // file position of buffer[0]
  private long length; // of the file including the buffer
  private ByteBuffer pixels = ByteBuffer.allocateDirect(0);
  private byte[] rgbBytes = new byte[0];
  /** Where appending writes fail, like a full disk; Long.MAX_VALUE for never. */
  private final long appendLimit;
  long chainStart; // 0 for no redirect

  TiffOutput(Path file, long appendLimit) throws IOException {
    this.file = file;
    this.appendLimit = appendLimit;
    channel = FileChannel.open(file, StandardOpenOption.CREATE, StandardOpenOption.WRITE,
        StandardOpenOption.READ, StandardOpenOption.TRUNCATE_EXISTING);
  }

  Path file() {
    return file;
  }

  @Override
  public long length() {
    return length;
  }

  @Override
  public void write(int b) throws IOException {
    byte[] one = {(byte) b};
    write(one, 0, 1);
  }

  @Override
  public void write(byte[] b, int off, int len) throws IOException {
    checkClosed();
    flushBits();
    if (len == 0) return;
    long pos = streamPos;
    checkLimit(pos + len);
    boolean contiguous = pos == bufferStart + buffer.position();
    if (!contiguous || buffer.remaining() < len) {
      flushBuffer();
      bufferStart = pos;
    }
    if (len >= BUFFER) {
      writeFully(ByteBuffer.wrap(b, off, len), pos);
      bufferStart = pos + len;
    } else {
      buffer.put(b, off, len);
    }
    streamPos = pos + len;
    length = Math.max(length, streamPos);
  }

  /**
   * Appends 16-bit values at the end of the file in the stream's byte order, at a position
   * divisible by 4; returns where they start.
   */
  long appendShorts(short[] values, int count) throws IOException {
    ByteBuffer bytes = pixelBuffer(count * 2L);
    bytes.asShortBuffer().put(values, 0, count);
    return append(bytes);
  }

  /** Appends bytes at the end of the file, at a position divisible by 4. */
  long appendBytes(byte[] values, int count) throws IOException {
    ByteBuffer bytes = pixelBuffer(count);
    bytes.put(values, 0, count).flip();
    return append(bytes);
  }

  /** Appends 0x00RRGGBB pixels as R, G, B bytes. */
  long appendRgb(int[] values, int count) throws IOException {
    if (rgbBytes.length < count * 3) rgbBytes = new byte[count * 3];
    byte[] array = rgbBytes;
    for (int i = 0, j = 0; i < count; i++, j += 3) {
      int v = values[i];
      array[j] = (byte) (v >> 16);
      array[j + 1] = (byte) (v >> 8);
      array[j + 2] = (byte) v;
    }
    return appendBytes(array, count * 3);
  }

  /**
   * The pixel buffer, outside the Java heap so that the channel writes it without another
   * copy, in the stream's byte order.
   */
  private ByteBuffer pixelBuffer(long size) {
    if (size > Integer.MAX_VALUE - 8) throw new IllegalArgumentException("page too large");
    if (pixels.capacity() < size) pixels = ByteBuffer.allocateDirect((int) size);
    pixels.clear().limit((int) size);
    pixels.order(byteOrder);
    return pixels;
  }

  private long append(ByteBuffer bytes) throws IOException {
    checkClosed();
    flushBuffer();
    long pos = (length + 3) & ~3L;
    checkLimit(pos + bytes.remaining());
    bytes.rewind();
    int len = bytes.remaining();
    writeFully(bytes, pos);
    length = pos + len;
    bufferStart = length;
    streamPos = length;
    return pos;
  }

  @Override
  public int read() throws IOException {
    byte[] one = new byte[1];
    return read(one, 0, 1) < 1 ? -1 : one[0] & 0xFF;
  }

  @Override
  public int read(byte[] b, int off, int len) throws IOException {
    checkClosed();
    bitOffset = 0;
    if (len == 0) return 0;
    long pos = streamPos;
    if (pos >= length) return -1;
    flushBuffer();
    int n = (int) Math.min(len, length - pos);
    ByteBuffer target = ByteBuffer.wrap(b, off, n);
    while (target.hasRemaining()) {
      if (channel.read(target, pos + target.position() - off) < 0) break;
    }
    n = target.position() - off;
    if (chainStart != 0 && pos < 8 && pos + n > 4) {
      ByteBuffer redirect = ByteBuffer.allocate(4).order(byteOrder);
      redirect.putInt((int) chainStart);
      for (int i = 0; i < 4; i++) {
        long at = 4 + i - pos;
        if (at >= 0 && at < n) b[off + (int) at] = redirect.get(i);
      }
    }
    streamPos = pos + n;
    return n;
  }

  /** Writes bytes in place at a position inside the file, leaving the stream where it is. */
  void patch(long pos, byte[] bytes) throws IOException {
    flushBuffer();
    writeFully(ByteBuffer.wrap(bytes), pos);
  }

  /** Reads bytes at a position without the redirect, leaving the stream where it is. */
  ByteBuffer readAt(long pos, int count) throws IOException {
    flushBuffer();
    ByteBuffer b = ByteBuffer.allocate(count).order(byteOrder);
    while (b.hasRemaining()) {
      if (channel.read(b, pos + b.position()) < 0) {
        throw new IOException(file + ": unexpected end of file at " + (pos + b.position()));
      }
    }
    b.flip();
    return b;
  }

  /** Cuts the file back to a length, dropping a page written only in part. */
  void truncate(long newLength) throws IOException {
    buffer.clear();
    channel.truncate(newLength);
    length = newLength;
    bufferStart = newLength;
    streamPos = newLength;
  }

  @Override
  public void flush() throws IOException {
    flushBuffer();
  }

  /** Writes everything to the file, so that another reader sees it. */
  void force() throws IOException {
    flushBuffer();
    channel.force(false);
  }

  @Override
  public void close() throws IOException {
    if (!isOpen()) return;
    try {
      flushBuffer();
    } finally {
      channel.close();
      super.close();
    }
  }

  boolean isOpen() {
    return channel.isOpen();
  }

  private void flushBuffer() throws IOException {
    if (buffer.position() == 0) return;
    buffer.flip();
    try {
      writeFully(buffer, bufferStart);
    } finally {
      buffer.clear();
    }
    bufferStart = streamPos;
  }

  private void writeFully(ByteBuffer bytes, long pos) throws IOException {
    long at = pos;
    while (bytes.hasRemaining()) at += channel.write(bytes, at);
  }

  private void checkLimit(long end) throws IOException {
    if (end > appendLimit && end > length) {
      throw new IOException("No space left on device (test limit of " + appendLimit
          + " bytes)");
    }
  }

  ByteOrder order() {
    return byteOrder;
  }
}
