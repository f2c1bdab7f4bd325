package quorvane;

import java.time.Instant;
import java.util.ArrayDeque;
import java.util.Iterator;
import java.util.NoSuchElementException;
import java.util.concurrent.TimeUnit;
import java.util.concurrent.locks.Condition;
import java.util.concurrent.locks.ReentrantLock;

/**
 * Frames taken one after another by a producer thread of the stream's own, started by
 * {@link Camera#sequence(SequenceOptions)}:
 *
 * <pre>{@code
 * SequenceOptions options = SequenceOptions.builder().maxFrames(100).build();
 * try (FrameStream stream = camera.sequence(options)) {
 *   while (true) {
 *     try (Frame frame = stream.take()) {
 *       if (frame == null) break;                // the stream has ended
 *       process(frame.raw(), frame.width(), frame.height());
 *     }
 *   }
 *   System.out.println(stream.stats());
 * }
 * }</pre>
 *
 * <p>The producer fills a pool of {@link SequenceOptions#capacity()} frames, allocated
 * when the stream starts; in the steady state it allocates nothing per frame. Every frame
 * taken must be closed, which gives its buffer back; when the pool runs out, the
 * {@link OverflowPolicy} decides whether the producer waits ({@code LOSSLESS}) or recycles
 * the oldest frame nobody has taken ({@code LATEST}).
 *
 * <p>Each acquisition holds the camera's one lock only for its native call, so other
 * threads may still call the camera: {@link Camera#autoRange} and {@link
 * Camera#whiteBalance} take effect on the following frames. {@link Camera#setUp} and
 * {@link Camera#stop()} are refused while a stream runs, and only one stream runs on a
 * camera at a time.
 *
 * <p>The stream ends when it is closed, when the camera is closed, when {@link
 * SequenceOptions#maxFrames()} frames were acquired, when its producer thread is
 * interrupted, or on a failure: a status other than -54, or {@link
 * SequenceOptions#failureLimit()} failed acquisitions in a row. Each of these ends the
 * producer within one acquisition and leaves the camera usable. Frames acquired before
 * the end are still handed out (except after {@link #close()}); then {@link #take()}
 * returns null, or throws the failure that ended the stream.
 */
public final class FrameStream implements AutoCloseable, Iterable<Frame> {
  /** Name of the producer thread. */
  public static final String THREAD_NAME = "quorvane-frame-stream";

  private final Camera camera;
  private final SequenceOptions options;
  private final Thread producer;
  private final ReentrantLock lock = new ReentrantLock();
  private final Condition frameReady = lock.newCondition();
  private final Condition bufferFree = lock.newCondition();
  private final ArrayDeque<Frame> free;
  private final ArrayDeque<Frame> ready;
  private final long startNano;
  private final long startEpochSecond;
  private final long startEpochNano;
  private volatile boolean stopping;

  // Guarded by lock.
  private boolean ended;
  private CameraException cameraFailure;
  private RuntimeException otherFailure;
  private long acquired;
  private long delivered;
  private long dropped;
  private long failed;
  private long cameraSkipped;
  private long lastCameraFrame = -1;
  private long firstNano;
  private long lastNano;

  FrameStream(Camera camera, SequenceOptions options, int width, int height) {
    this.camera = camera;
    this.options = options;
    int capacity = options.capacity();
    free = new ArrayDeque<>(capacity + 1);
    ready = new ArrayDeque<>(capacity + 1);
    for (int i = 0; i < capacity; i++) {
      free.addLast(new Frame(this, options.format(), width, height));
    }
    cameraSkipped = options.frameStamp() ? 0 : -1;
    Instant now = Instant.now();
    startNano = System.nanoTime();
    startEpochSecond = now.getEpochSecond();
    startEpochNano = now.getNano();
    producer = new Thread(this::produce, THREAD_NAME);
    producer.setDaemon(true);
  }

  void start() {
    producer.start();
  }

  /**
   * The camera's frame counter from a raw frame's stamp: the first three values hold it
   * 12 bits each, lowest bits first (word 2 holds bits 24 to 31).
   *
   * @return the counter, 0 to 2^32 - 1
   * @throws IllegalArgumentException for fewer than three values
   */
  public static long decodeStamp(short[] raw) {
    if (raw.length < 3) {
      throw new IllegalArgumentException("a frame stamp needs 3 values, not " + raw.length);
    }
    return (raw[0] & 0xFFFL) | (raw[1] & 0xFFFL) << 12 | (raw[2] & 0xFFL) << 24;
  }

  /**
   * The next frame, waiting for it as long as needed; close it when done.
   *
   * @return the frame, or null once the stream has ended and every frame acquired before
   *     was taken (at once after {@link #close()})
   * @throws CameraException the failure that ended the stream, once its frames were taken
   * @throws InterruptedException when the waiting thread is interrupted; the stream goes on
   */
  public Frame take() throws InterruptedException, CameraException {
    lock.lockInterruptibly();
    try {
      while (true) {
        Frame frame = next();
        if (frame != null || hasEnded()) return frame;
        frameReady.await();
      }
    } finally {
      lock.unlock();
    }
  }

  /**
   * The next frame, waiting at most the given time; close it when done.
   *
   * @return the frame, or null when none came in time or the stream has ended (tell the
   *     two apart with {@link #isRunning()})
   * @throws CameraException the failure that ended the stream, once its frames were taken
   * @throws InterruptedException when the waiting thread is interrupted; the stream goes on
   */
  public Frame poll(long timeout, TimeUnit unit) throws InterruptedException, CameraException {
    long nanos = unit.toNanos(timeout);
    lock.lockInterruptibly();
    try {
      while (true) {
        Frame frame = next();
        if (frame != null || hasEnded() || nanos <= 0) return frame;
        nanos = frameReady.awaitNanos(nanos);
      }
    } finally {
      lock.unlock();
    }
  }

  /** The oldest ready frame, marked taken; null when none. Holding lock. */
  private Frame next() {
    if (stopping) return null;
    Frame frame = ready.pollFirst();
    if (frame != null) {
      frame.state = Frame.TAKEN;
      delivered++;
    }
    return frame;
  }

  /** True when no frame will come any more; throws the failure that ended the stream. */
  private boolean hasEnded() throws CameraException {
    if (stopping) return true;
    if (!ended) return false;
    if (cameraFailure != null) throw cameraFailure;
    if (otherFailure != null) throw otherFailure;
    return true;
  }

  /** A snapshot of the counters. */
  public StreamStats stats() {
    lock.lock();
    try {
      double fps = acquired >= 2 && lastNano > firstNano
          ? (acquired - 1) * 1e9 / (lastNano - firstNano) : 0.0;
      return new StreamStats(delivered, dropped, failed, cameraSkipped, fps);
    } finally {
      lock.unlock();
    }
  }

  /** True until the producer has ended. */
  public boolean isRunning() {
    lock.lock();
    try {
      return !ended;
    } finally {
      lock.unlock();
    }
  }

  /** The options the stream runs with. */
  public SequenceOptions options() {
    return options;
  }

  /**
   * Ends the stream: the producer stops after the acquisition under way, and this waits
   * for it. Frames taken and not yet closed stay valid until closed; frames not taken are
   * discarded. Closing again does nothing. The camera can then be set up or streamed again.
   */
  @Override
  public void close() {
    requestStop();
    awaitProducer();
  }

  /**
   * Iterates over {@link #take()}: every frame until the stream ends. Close each frame in
   * the loop. A failure that ends the stream is thrown as an {@link IllegalStateException}
   * whose cause is the {@link CameraException}; an interrupt ends the iteration with the
   * thread's interrupt flag set.
   */
  @Override
  public Iterator<Frame> iterator() {
    return new Iterator<Frame>() {
      private Frame next;
      private boolean done;

      @Override
      public boolean hasNext() {
        if (next == null && !done) {
          try {
            next = take();
          } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
          } catch (CameraException e) {
            done = true;
            throw new IllegalStateException("the frame stream failed: " + e.getMessage(), e);
          }
          done = next == null;
        }
        return next != null;
      }

      @Override
      public Frame next() {
        if (!hasNext()) throw new NoSuchElementException("the frame stream has ended");
        Frame frame = next;
        next = null;
        return frame;
      }
    };
  }

  @Override
  public String toString() {
    return "FrameStream[" + options + ", " + stats() + "]";
  }

  void requestStop() {
    stopping = true;
    lock.lock();
    try {
      frameReady.signalAll();
      bufferFree.signalAll();
    } finally {
      lock.unlock();
    }
  }

  void awaitProducer() {
    if (Thread.currentThread() == producer) return;
    boolean interrupted = false;
    while (producer.isAlive()) {
      try {
        producer.join();
      } catch (InterruptedException e) {
        interrupted = true;
      }
    }
    if (interrupted) Thread.currentThread().interrupt();
  }

  boolean isStopping() {
    return stopping;
  }

  /** A taken frame comes back; anything else is ignored, so closing twice is harmless. */
  void giveBack(Frame frame) {
    lock.lock();
    try {
      if (frame.state != Frame.TAKEN) return;
      frame.state = Frame.FREE;
      free.addLast(frame);
      bufferFree.signal();
    } finally {
      lock.unlock();
    }
  }

  private void produce() {
    try {
      long maxFrames = options.maxFrames();
      int inARow = 0;
      while (!stopping && !Thread.currentThread().isInterrupted()) {
        Frame frame = freeBuffer(maxFrames);
        if (frame == null) break;
        int status = camera.acquireFrame(frame, this);
        if (status == Camera.STREAM_ENDED) {
          putBack(frame);
          break;
        }
        if (status != CameraException.OK) {
          putBack(frame);
          String operation = operation();
          if (status == CameraException.FRAME_INCOMPLETE && ++inARow < options.failureLimit()) {
            countFailure(null);
            continue;
          }
          countFailure(new CameraException(operation, status));
          break;
        }
        inARow = 0;
        handOver(frame);
      }
    } catch (InterruptedException e) {
      // Interrupted while waiting for a free buffer: the stream ends.
    } catch (RuntimeException | Error e) {
      lock.lock();
      try {
        otherFailure = e instanceof RuntimeException ? (RuntimeException) e
            : new IllegalStateException("the frame stream's producer failed", e);
      } finally {
        lock.unlock();
      }
    } finally {
      lock.lock();
      try {
        ended = true;
        frameReady.signalAll();
      } finally {
        lock.unlock();
      }
      camera.streamEnded(this);
    }
  }

  private String operation() {
    switch (options.format()) {
      case GRAY:
        return "Acquire8";
      case RGB:
        return "AcquireRGB";
      default:
        return "Acquire";
    }
  }

  /**
   * A buffer to fill: a free one, or under LATEST the oldest untaken; null when stopping
   * or when {@code maxFrames} (unless 0) were acquired.
   */
  private Frame freeBuffer(long maxFrames) throws InterruptedException {
    lock.lock();
    try {
      while (!stopping) {
        if (maxFrames > 0 && acquired >= maxFrames) return null;
        Frame frame = free.pollLast(); // the most recently used buffer is warmest in cache
        if (frame != null) return frame;
        if (options.policy() == OverflowPolicy.LATEST) {
          frame = ready.pollFirst();
          if (frame != null) {
            frame.state = Frame.FREE;
            dropped++;
            return frame;
          }
        }
        bufferFree.await();
      }
      return null;
    } finally {
      lock.unlock();
    }
  }

  private void putBack(Frame frame) {
    lock.lock();
    try {
      free.addLast(frame);
    } finally {
      lock.unlock();
    }
  }

  private void countFailure(CameraException ending) {
    lock.lock();
    try {
      failed++;
      cameraFailure = ending;
    } finally {
      lock.unlock();
    }
  }

  private void handOver(Frame frame) {
    long stamp = options.frameStamp() ? decodeStamp(frame.rawBuffer()) : -1;
    long now = System.nanoTime();
    long sinceStart = now - startNano;
    long nanos = startEpochNano + sinceStart % 1_000_000_000L;
    lock.lock();
    try {
      frame.index = acquired++;
      frame.nanoTime = now;
      frame.epochSecond = startEpochSecond + sinceStart / 1_000_000_000L + nanos / 1_000_000_000L;
      frame.nanoOfSecond = (int) (nanos % 1_000_000_000L);
      frame.cameraFrame = stamp;
      if (stamp >= 0) {
        if (lastCameraFrame >= 0) cameraSkipped += (stamp - lastCameraFrame - 1) & 0xFFFFFFFFL;
        lastCameraFrame = stamp;
      }
      if (frame.index == 0) firstNano = now;
      lastNano = now;
      frame.state = Frame.READY;
      ready.addLast(frame);
      frameReady.signal();
    } finally {
      lock.unlock();
    }
  }
}
