"""The camera: a thin layer over the Java class quorvane.Camera, with frames as NumPy
arrays."""

import dataclasses
import operator
import sys
import threading

import numpy as np

from . import _java
from ._errors import ArgumentError, StateError


@dataclasses.dataclass(frozen=True)
class Settings:
    """The settings in force, as the Java Settings holds them."""

    mode: int
    binning: tuple  # (horizontal, vertical)
    exposure_ms: int
    gain_percent: int
    triggered: bool
    color_factors: tuple  # (red, green, blue), 100 neutral
    display_range: tuple  # (min, max) of the raw values shown black and white
    gamma: float
    saturation_percent: int

    @classmethod
    def from_java(cls, s):
        factors, shown = s.colorFactors(), s.displayRange()
        return cls(mode=int(s.mode()),
                   binning=(int(s.horizontalBinning()), int(s.verticalBinning())),
                   exposure_ms=int(s.exposureMs()), gain_percent=int(s.gainPercent()),
                   triggered=bool(s.triggered()),
                   color_factors=(int(factors.red()), int(factors.green()), int(factors.blue())),
                   display_range=(int(shown.min()), int(shown.max())),
                   gamma=int(s.gammaPercent()) / 100.0,
                   saturation_percent=int(s.saturationPercent()))


def _pair(value, name):
    try:
        single = operator.index(value)
        return single, single
    except TypeError:
        pass
    try:
        first, second = value
        return int(first), int(second)
    except (TypeError, ValueError):
        raise ArgumentError(f"{name} must be a number or a pair of numbers, not {value!r}") \
            from None


def _numbers(value, count, name):
    try:
        numbers = tuple(int(v) for v in value)
    except (TypeError, ValueError):
        numbers = ()
    if len(numbers) != count:
        raise ArgumentError(f"{name} must be {count} numbers, not {value!r}")
    return numbers


class Camera:
    """The open camera. Made by quorvane.open(); a context manager whose exit closes it.

    Frames are NumPy arrays of shape (height, width), row 0 at the top. Calls block like
    their Java counterparts: set_up for at least 1200 ms, a snap until its frame comes.
    Calls may come from any thread; they are taken one at a time.
    """

    def __init__(self, java_camera):
        self._java = _java.classes()
        self._camera = java_camera
        self._lock = threading.Lock()
        # The Java array and images frames are taken into, kept from one snap to the
        # next; each frame is copied out before the lock is given back.
        self._raw = None
        self._gray = None
        self._rgb = None
        self._sync_size()

    # --- state -------------------------------------------------------------------------

    @property
    def java(self):
        """The quorvane.Camera object underneath, for what this layer does not cover."""
        return self._camera

    @property
    def sensor_size(self):
        """(height, width) of the full sensor."""
        return int(self._camera.sensorHeight()), int(self._camera.sensorWidth())

    @property
    def shape(self):
        """(height, width) of the frames taken now: the sensor size divided by the binning."""
        return self._height, self._width

    @property
    def is_color(self):
        """True for a colour sensor; on a monochrome one snap_rgb gives pseudo-colour."""
        return bool(self._camera.isColor())

    @property
    def is_running(self):
        return bool(self._camera.isRunning())

    @property
    def closed(self):
        return bool(self._camera.isClosed())

    @property
    def settings(self):
        """The settings in force, with the results of auto_range and white_balance."""
        return Settings.from_java(self._camera.settings())

    def _sync_size(self):
        self._width = int(self._camera.imageWidth())
        self._height = int(self._camera.imageHeight())

    # --- set-up ------------------------------------------------------------------------

    def set_up(self, *, mode=None, exposure_ms=None, binning=None, triggered=None,
               gain_percent=None, display_range=None, color_factors=None, gamma=None,
               saturation_percent=None):
        """Applies settings and starts the camera. Settings not given keep the value in
        force (see the settings property), so a display range from auto_range or factors
        from white_balance stay. binning is one number for both directions or a pair
        (horizontal, vertical); display_range is (min, max); color_factors (red, green,
        blue). Blocks for at least 1200 ms.

        Raises CameraError with the driver's status when it refuses them; the camera is
        then not running.
        """
        with _java.translated():
            b = self._camera.settings().toBuilder()
            if mode is not None:
                b.mode(int(mode))
            if exposure_ms is not None:
                b.exposureMs(int(exposure_ms))
            if binning is not None:
                b.binning(*_pair(binning, "binning"))
            if triggered is not None:
                b.triggered(bool(triggered))
            if gain_percent is not None:
                b.gainPercent(int(gain_percent))
            if display_range is not None:
                b.displayRange(*_numbers(display_range, 2, "display_range"))
            if color_factors is not None:
                b.colorFactors(*_numbers(color_factors, 3, "color_factors"))
            if gamma is not None:
                b.gamma(float(gamma))
            if saturation_percent is not None:
                b.saturationPercent(int(saturation_percent))
        with self._lock:
            try:
                with _java.translated():
                    self._camera.setUp(b.build())
            finally:
                self._sync_size()

    def stop(self):
        """Stops the camera; frames can be taken again after the next set_up."""
        with _java.translated():
            self._camera.stop()

    def trigger(self):
        """In triggered mode sends one software trigger; in video mode does nothing."""
        with _java.translated():
            self._camera.trigger()

    # --- frames ------------------------------------------------------------------------

    def _check_running(self):
        # Checked here, not only in Java, so that no array is made for a frame that
        # cannot come; Java checks again under its own lock.
        if not self.is_running:
            if self.closed:
                raise StateError("the camera is closed")
            raise StateError("the camera is not running: call set_up first (again after stop "
                             "or a failed set-up)")

    def snap(self):
        """Takes one frame of raw 12-bit values: uint16, (height, width), 0..4095."""
        with self._lock:
            self._check_running()
            count = self._width * self._height
            if self._raw is None or len(self._raw) != count:
                self._raw = self._java.short_array(count)
            with _java.translated():
                self._camera.acquireRaw(self._raw)
            return to_numpy(fresh(self._raw), np.uint16, (self._height, self._width))

    def snap_gray(self):
        """Takes one frame as 8-bit grey through the display range and gamma: uint8,
        (height, width)."""
        with self._lock:
            self._check_running()
            image = self._image("_gray", self._java.BufferedImage.TYPE_BYTE_GRAY)
            with _java.translated():
                self._camera.acquireGray(image)
            return to_numpy(image.getRaster().getDataBuffer().getData(), np.uint8,
                            (self._height, self._width))

    def snap_rgb(self):
        """Takes one frame as colour: uint8, (height, width, 3) in the order red, green,
        blue. Demosaiced on a colour camera, pseudo-colour on a monochrome one."""
        with self._lock:
            self._check_running()
            image = self._image("_rgb", self._java.BufferedImage.TYPE_INT_RGB)
            with _java.translated():
                self._camera.acquireRgb(image)
            return unpack_rgb(image.getRaster().getDataBuffer().getData(),
                              (self._height, self._width))

    def _image(self, name, kind):
        image = getattr(self, name)
        if image is None or image.getWidth() != self._width or image.getHeight() != self._height:
            image = self._java.BufferedImage(self._width, self._height, kind)
            setattr(self, name, image)
        return image

    # --- display range and colour ------------------------------------------------------

    def _region(self, region):
        if region is None:
            return self._camera.wholeImage()
        x, y, width, height = _numbers(region, 4, "region (x, y, width, height)")
        with _java.translated():
            return self._java.Region(x, y, width, height)

    def auto_range(self, region=None, proportional=False):
        """Sets the display range from the histogram of a region (x, y, width, height) of
        the last frame, the whole frame when None, cutting 50 pixels off each end, or a
        tenth of the pixels when proportional. Returns (min, max)."""
        with self._lock, _java.translated():
            found = self._camera.autoRange(self._region(region), bool(proportional))
        return int(found.min()), int(found.max())

    def white_balance(self, region=None):
        """Balances the colours over a region (x, y, width, height) of the last frame
        that shows a neutral grey or white area, the whole frame when None. Returns the
        factors (red, green, blue), green 100. Raises CameraError with status
        WHITE_BALANCE_FAILED when it fails; the factors are then 100, 100, 100."""
        with self._lock, _java.translated():
            factors = self._camera.whiteBalance(self._region(region))
        return int(factors.red()), int(factors.green()), int(factors.blue())

    # --- sequences and recordings -------------------------------------------------------

    def sequence(self, n=None, policy="lossless", *, format="raw", capacity=8,
                 frame_stamp=False):
        """Frames one after another, taken by a Java thread into a pool of capacity
        frames: an iterator of n Frames (None: until closed), each with its array, index,
        times and settings, and a context manager that closes it. policy "lossless" makes
        the camera wait for a free buffer; "latest" drops the oldest frame not taken.
        format is "raw", "gray" or "rgb"; frame_stamp decodes the camera's frame number
        from a raw frame's first three values. While it runs, set_up and stop are refused.
        """
        from . import _sequence
        return _sequence.sequence(self._camera, n, policy, format, capacity, frame_stamp)

    def record(self, path, frames, *, format="raw", overwrite=False, max_bytes_per_file=None,
               frame_stamp=False):
        """Records frames into a multi-page TIFF (and a .csv sidecar) by the Java
        recorder, the frames never crossing into Python: raw 16-bit, "gray" 8-bit or "rgb"
        pages, with ImageJ's description, so tifffile, ImageJ and Fiji open it as a time
        series. A file that would grow past max_bytes_per_file continues in a numbered
        next file. frame_stamp puts the camera's frame numbers into the sidecar. Returns
        the TIFF files written. Raises RecordingError when writing fails; the files then
        hold every frame written before."""
        from . import _sequence
        return _sequence.record(self._camera, path, frames, format, overwrite,
                                max_bytes_per_file, frame_stamp)

    # --- closing -----------------------------------------------------------------------

    def close(self):
        """Releases the camera and the libraries it loaded. Does nothing when closed."""
        with self._lock:
            self._raw = self._gray = self._rgb = None
            with _java.translated():
                self._camera.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __repr__(self):
        state = "closed" if self.closed else f"{self._width} x {self._height}"
        return f"<quorvane.Camera {'colour' if self.is_color else 'monochrome'}, {state}>"


# --- from Java arrays to NumPy ------------------------------------------------------------
# A frame crosses in one bulk copy: JPype's buffer support reads a Java array through
# JNI's Get<Type>ArrayElements, which copies it into memory of its own, and releases
# that copy, without writing it back, once nothing refers to it. The NumPy array is made
# over that copy. JPype marks it read-only; it belongs to this frame alone, so the array
# is handed out writable, like any other new array.
#
# JPype keeps one such copy per Python wrapper of a Java array while it is referred to,
# so a wrapper used for two frames would show the first frame again. Each frame is
# therefore read through a new wrapper, which a Java call returning the array gives.


class _Pixels:
    """Lends NumPy the memory of a read-only view, writable, keeping the view alive."""

    def __init__(self, view):
        self.view = view
        interface = dict(view.__array_interface__)
        interface["data"] = (interface["data"][0], False)
        self.__array_interface__ = interface


def to_numpy(java_array, dtype, shape):
    """The first shape-many elements of a Java array as a new NumPy array."""
    count = int(np.prod(shape))
    view = np.asarray(memoryview(java_array)).view(dtype)[:count].reshape(shape)
    return np.asarray(_Pixels(view))


def fresh(java_array):
    """A new Python wrapper of the same Java array."""
    return _java.classes().Objects.requireNonNull(java_array)


def unpack_rgb(java_ints, shape):
    """0x00RRGGBB ints into (height, width, 3) bytes: one copy across, one unpacking."""
    count = shape[0] * shape[1]
    packed = np.asarray(memoryview(java_ints)).view(np.uint8)[:count * 4].reshape(*shape, 4)
    channels = packed[..., 2::-1] if sys.byteorder == "little" else packed[..., 1:]
    return np.ascontiguousarray(channels)
