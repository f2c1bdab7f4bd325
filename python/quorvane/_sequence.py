"""Frames one after another (Java's FrameStream) and recordings (Java's TiffRecorder)."""

import dataclasses
import datetime
import pathlib
import typing

import numpy as np

from . import _java
from ._camera import Settings, to_numpy, unpack_rgb
from ._errors import ArgumentError

_FORMATS = ("raw", "gray", "rgb")
_POLICIES = ("lossless", "latest")
_POLL_MS = 200  # a blocked iteration returns to Python this often, for Ctrl-C


@dataclasses.dataclass(frozen=True)
class Frame:
    """One frame of a sequence: its pixels and when and how it was taken.

    array: uint16 (height, width) raw, uint8 (height, width) grey, or uint8
      (height, width, 3) colour, the caller's own
    index: 0, 1, 2 ... in the order the stream acquired them; gaps where the "latest"
      policy dropped frames
    nano_time: the JVM's System.nanoTime() when the frame was handed over, in ns
    time: the wall-clock time of the hand-over (UTC, microseconds), never going back
      within one sequence
    settings: the settings in force
    camera_frame: the camera's own frame number from its frame stamp, or None unless the
      sequence decodes it (frame_stamp=True)
    """

    array: np.ndarray
    index: int
    nano_time: int
    time: datetime.datetime
    settings: Settings
    camera_frame: typing.Optional[int]

    def __array__(self, dtype=None):
        return self.array if dtype is None else self.array.astype(dtype)


@dataclasses.dataclass(frozen=True)
class Stats:
    """Counters of a sequence: frames handed out, dropped by the "latest" policy, failed
    acquisitions skipped, frames the camera completed that were never fetched (None
    without frame stamps), and the frame rate of the acquisitions."""

    delivered: int
    dropped: int
    failed: int
    camera_skipped: typing.Optional[int]
    frames_per_second: float


def _choice(value, choices, name):
    text = str(value).lower()
    if text not in choices:
        raise ArgumentError(f"{name} must be one of {', '.join(choices)}, not {value!r}")
    return text.upper()


def _options(java, frames, policy, format, capacity, frame_stamp):
    if frames is not None and frames < 1:
        raise ArgumentError(f"frames must be at least 1 (None: until closed), not {frames}")
    b = java.SequenceOptions.builder()
    b.maxFrames(0 if frames is None else int(frames))
    b.policy(java.OverflowPolicy.valueOf(_choice(policy, _POLICIES, "policy")))
    b.format(java.FrameFormat.valueOf(_choice(format, _FORMATS, "format")))
    b.capacity(int(capacity))
    b.frameStamp(bool(frame_stamp))
    return b.build()


class Sequence:
    """An iterator over the frames of a running stream (made by Camera.sequence), and a
    context manager that closes it. It ends after the frames asked for, when closed, or
    with the CameraError that ended the stream."""

    def __init__(self, stream, format):
        self._java = _java.classes()
        self._stream = stream
        self._format = format
        self._settings = (None, None)  # the last Java settings and their Python form

    def __iter__(self):
        return self

    def __next__(self):
        frame = self._next_java_frame()
        if frame is None:
            self.close()
            raise StopIteration
        try:
            return self._convert(frame)
        finally:
            frame.close()

    def _next_java_frame(self):
        """The next Java frame, None at the end; waits in short polls so that Python
        can act on Ctrl-C in between."""
        unit = self._java.TimeUnit.MILLISECONDS
        with _java.translated():
            while True:
                frame = self._stream.poll(_POLL_MS, unit)
                if frame is not None:
                    return frame
                if not self._stream.isRunning():
                    # Ended: the frames acquired before, then None or the failure.
                    return self._stream.poll(0, unit)

    def _convert(self, frame):
        shape = (int(frame.height()), int(frame.width()))
        if self._format == "RAW":
            array = to_numpy(frame.raw(), np.uint16, shape)
        elif self._format == "GRAY":
            array = to_numpy(frame.gray(), np.uint8, shape)
        else:
            array = unpack_rgb(frame.rgb(), shape)
        instant = frame.instant()
        time = (datetime.datetime.fromtimestamp(int(instant.getEpochSecond()),
                                                datetime.timezone.utc)
                + datetime.timedelta(microseconds=int(instant.getNano()) // 1000))
        stamp = frame.cameraFrameNumber()
        return Frame(array=array, index=int(frame.index()), nano_time=int(frame.nanoTime()),
                     time=time, settings=self._python_settings(frame.settings()),
                     camera_frame=int(stamp.getAsLong()) if stamp.isPresent() else None)

    def _python_settings(self, settings):
        last_java, last = self._settings
        if last_java is None or not settings.equals(last_java):
            last = Settings.from_java(settings)
            self._settings = (settings, last)
        return last

    @property
    def stats(self):
        s = self._stream.stats()
        skipped = s.cameraSkipped()
        return Stats(delivered=int(s.delivered()), dropped=int(s.dropped()),
                     failed=int(s.failed()),
                     camera_skipped=int(skipped.getAsLong()) if skipped.isPresent() else None,
                     frames_per_second=float(s.framesPerSecond()))

    @property
    def running(self):
        return bool(self._stream.isRunning())

    def close(self):
        """Ends the stream; the camera can then be set up or streamed again."""
        with _java.translated():
            self._stream.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:  # the JVM may be gone at exit
            pass


def sequence(camera, frames, policy, format, capacity, frame_stamp):
    java = _java.classes()
    with _java.translated():
        options = _options(java, frames, policy, format, capacity, frame_stamp)
        stream = camera.sequence(options)
    return Sequence(stream, str(options.format().name()))


def record(camera, path, frames, format, overwrite, max_bytes_per_file, frame_stamp):
    """Records frames into TIFF files by the Java recorder; the pixels stay in Java."""
    java = _java.classes()
    if frames < 1:
        raise ArgumentError(f"frames must be at least 1, not {frames}")
    with _java.translated():
        options = _options(java, frames, "lossless", format, 8, frame_stamp)
        b = java.TiffRecorder.Options.builder().format(options.format()).overwrite(
            bool(overwrite))
        if max_bytes_per_file is not None:
            b.maxBytesPerFile(int(max_bytes_per_file))
        recorder = java.TiffRecorder.create(java.Paths.get(str(path)), b.build())
        try:
            with Sequence(camera.sequence(options), str(options.format().name())) as frames_:
                while (frame := frames_._next_java_frame()) is not None:
                    try:
                        recorder.write(frame)
                    finally:
                        frame.close()
        finally:
            recorder.close()
        return [pathlib.Path(str(f)) for f in recorder.files()]
