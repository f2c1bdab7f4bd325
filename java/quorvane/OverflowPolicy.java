package quorvane;

/** What a {@link FrameStream} does when its pool of frames is full. */
public enum OverflowPolicy {
  /**
   * The producer waits for a frame to be given back, so no frame the camera delivered to
   * the stream is ever lost. For recording: a consumer slower than the camera makes the
   * camera wait (and a camera in video mode then skips frames, which a frame stamp shows).
   */
  LOSSLESS,
  /**
   * The oldest frame not yet taken is recycled for the next acquisition and counted in
   * {@link StreamStats#dropped()}. For live display: the consumer always gets the newest.
   */
  LATEST
}
