package quorvane;

import java.util.OptionalLong;

/** A snapshot of a {@link FrameStream}'s counters, from {@link FrameStream#stats()}. */
public final class StreamStats {
  private final long delivered;
  private final long dropped;
  private final long failed;
  private final long cameraSkipped;
  private final double framesPerSecond;

  StreamStats(long delivered, long dropped, long failed, long cameraSkipped,
      double framesPerSecond) {
    this.delivered = delivered;
    this.dropped = dropped;
    this.failed = failed;
    this.cameraSkipped = cameraSkipped;
    this.framesPerSecond = framesPerSecond;
  }

  /** Frames handed to the consumer by {@code take}, {@code poll} or the iterator. */
  public long delivered() {
    return delivered;
  }

  /**
   * Frames the stream acquired but recycled before anyone took them ({@link
   * OverflowPolicy#LATEST} only; always 0 for {@link OverflowPolicy#LOSSLESS}).
   */
  public long dropped() {
    return dropped;
  }

  /** Acquisitions that brought no frame (status -54). */
  public long failed() {
    return failed;
  }

  /**
   * Frames the camera completed that the stream never fetched, counted from the gaps in
   * the camera's frame numbers; empty when they are unknown because no frame stamp is
   * decoded.
   */
  public OptionalLong cameraSkipped() {
    return cameraSkipped < 0 ? OptionalLong.empty() : OptionalLong.of(cameraSkipped);
  }

  /**
   * Frames acquired per second, from the first to the latest hand-over; 0 before two
   * frames came.
   */
  public double framesPerSecond() {
    return framesPerSecond;
  }

  @Override
  public String toString() {
    return "StreamStats[delivered=" + delivered + ", dropped=" + dropped + ", failed=" + failed
        + ", cameraSkipped=" + (cameraSkipped < 0 ? "unknown" : Long.toString(cameraSkipped))
        + ", fps=" + String.format("%.1f", framesPerSecond) + "]";
  }
}
