package quorvane;

import java.util.Objects;

/**
 * How {@link Camera#sequence(SequenceOptions)} runs a {@link FrameStream}. Immutable;
 * made with {@link #builder()}:
 *
 * <pre>{@code
 * SequenceOptions o = SequenceOptions.builder().capacity(16).policy(OverflowPolicy.LATEST)
 *     .format(Frame.Format.GRAY).build();
 * }</pre>
 */
public final class SequenceOptions {
  private final int capacity;
  private final OverflowPolicy policy;
  private final Frame.Format format;
  private final long maxFrames;
  private final boolean frameStamp;
  private final int failureLimit;

  private SequenceOptions(Builder b) {
    capacity = b.capacity;
    policy = b.policy;
    format = b.format;
    maxFrames = b.maxFrames;
    frameStamp = b.frameStamp;
    failureLimit = b.failureLimit;
  }

  /** A builder holding the defaults listed at each of its methods. */
  public static Builder builder() {
    return new Builder();
  }

  /** Frames in the stream's pool, all allocated when the stream starts. */
  public int capacity() {
    return capacity;
  }

  public OverflowPolicy policy() {
    return policy;
  }

  /** What each frame holds: raw 12-bit values, 8-bit grey, or colour pixels. */
  public Frame.Format format() {
    return format;
  }

  /** Frames after which the stream ends by itself; 0 runs until it is closed. */
  public long maxFrames() {
    return maxFrames;
  }

  /** True when the camera's frame stamp is decoded into each frame's camera frame number. */
  public boolean frameStamp() {
    return frameStamp;
  }

  /**
   * Failed acquisitions (status -54) in a row after which the stream ends with that
   * failure; single failures are counted in {@link StreamStats#failed()} and skipped.
   */
  public int failureLimit() {
    return failureLimit;
  }

  @Override
  public String toString() {
    return "SequenceOptions[capacity=" + capacity + ", policy=" + policy + ", format=" + format
        + ", maxFrames=" + maxFrames + ", frameStamp=" + frameStamp + ", failureLimit="
        + failureLimit + "]";
  }

  /** Builds {@link SequenceOptions}; each setter returns the builder. */
  public static final class Builder {
    private int capacity = 8;
    private OverflowPolicy policy = OverflowPolicy.LOSSLESS;
    private Frame.Format format = Frame.Format.RAW;
    private long maxFrames;
    private boolean frameStamp;
    private int failureLimit = 3;

    private Builder() {}

    /**
     * Frames in the pool. Default 8.
     *
     * @throws IllegalArgumentException below 2 or above 4096
     */
    public Builder capacity(int capacity) {
      if (capacity < 2 || capacity > 4096) {
        throw new IllegalArgumentException("capacity " + capacity + " is not in 2..4096");
      }
      this.capacity = capacity;
      return this;
    }

    /** Overflow policy. Default {@link OverflowPolicy#LOSSLESS}. */
    public Builder policy(OverflowPolicy policy) {
      this.policy = Objects.requireNonNull(policy, "policy");
      return this;
    }

    /** Frame format. Default {@link Frame.Format#RAW}. */
    public Builder format(Frame.Format format) {
      this.format = Objects.requireNonNull(format, "format");
      return this;
    }

    /**
     * Frames after which the stream ends. Default 0: until closed.
     *
     * @throws IllegalArgumentException when negative
     */
    public Builder maxFrames(long maxFrames) {
      if (maxFrames < 0) throw new IllegalArgumentException("negative maxFrames " + maxFrames);
      this.maxFrames = maxFrames;
      return this;
    }

    /**
     * Decode the camera's frame stamp (the frame counter in the first three raw values,
     * 12 bits each) into {@link Frame#cameraFrameNumber()} and count the frames the camera
     * completed but the stream never fetched in {@link StreamStats#cameraSkipped()}. Only
     * with raw frames: {@link #build()} refuses it for another format. Default false.
     */
    public Builder frameStamp(boolean frameStamp) {
      this.frameStamp = frameStamp;
      return this;
    }

    /**
     * Failed acquisitions in a row that end the stream. Default 3.
     *
     * @throws IllegalArgumentException below 1
     */
    public Builder failureLimit(int failureLimit) {
      if (failureLimit < 1) {
        throw new IllegalArgumentException("failureLimit " + failureLimit + " is below 1");
      }
      this.failureLimit = failureLimit;
      return this;
    }

    /**
     * @throws IllegalArgumentException when a frame stamp is asked for with a format
     *     other than raw, whose converted pixels no longer hold it
     */
    public SequenceOptions build() {
      if (frameStamp && format != Frame.Format.RAW) {
        throw new IllegalArgumentException(
            "frameStamp needs raw frames: the stamp does not survive conversion to " + format);
      }
      return new SequenceOptions(this);
    }
  }
}
