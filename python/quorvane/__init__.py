"""The camera from Python, with frames as NumPy arrays.

    import quorvane
    with quorvane.open() as cam:
        cam.set_up(exposure_ms=20)
        raw = cam.snap()                  # uint16, (height, width), 0..4095
        cam.auto_range()                  # display range from that frame
        grey = cam.snap_gray()            # uint8, (height, width)

A thin layer over the Java package quorvane (Quorvane.jar), run in this process through
JPype. The jar and the QuorvaneNative library are taken from one folder: $QUORVANE_HOME,
or build/out of the source tree when it is not set. The driver and conversion libraries
(or the simulator's) lie beside the library.

Every exception raised derives from quorvane.Error: CameraError (a failed camera call,
with .status and .meaning), StateError, ArgumentError, RecordingError, SetupError.
"""

from ._errors import (BAD_SETTINGS, FRAME_INCOMPLETE, MISSING_ENTRY_POINT, NOT_LOADED,
                      WHITE_BALANCE_FAILED, ArgumentError, CameraError, Error, RecordingError,
                      SetupError, StateError)
from ._java import home, start

try:
    import numpy as _numpy  # noqa: F401
except ImportError:
    raise SetupError("quorvane needs NumPy: install Debian's python3-numpy (apt-get install "
                     "python3-numpy) and run /usr/bin/python3, the Python it belongs to") \
        from None

from ._camera import Camera, Settings  # noqa: E402
from ._sequence import Frame, Sequence, Stats  # noqa: E402

__all__ = ["open", "start", "home", "Camera", "Settings", "Frame", "Sequence", "Stats",
           "Error", "CameraError", "SetupError", "StateError", "ArgumentError",
           "RecordingError", "FRAME_INCOMPLETE", "NOT_LOADED", "BAD_SETTINGS",
           "MISSING_ENTRY_POINT", "WHITE_BALANCE_FAILED"]


def open():  # noqa: A001  (quorvane.open, like io.open)
    """Starts the JVM if it is not running, loads the library and brings the camera up.

    Returns the Camera, a context manager: `with quorvane.open() as cam: ...` closes it
    at the end. One camera can be open at a time per process.

    Raises SetupError when JPype, a Java runtime, Quorvane.jar or the library is missing,
    CameraError when bringing the camera up fails (status -56: the driver or conversion
    library could not be loaded beside the library).
    """
    from . import _java
    _java.load_library()
    java = _java.classes()
    with _java.translated():
        camera = java.Camera.open()
    return Camera(camera)
