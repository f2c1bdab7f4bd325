"""The package's exceptions. Every one derives from quorvane.Error."""

# Status codes of the native library, as the Java package names them.
FRAME_INCOMPLETE = -54
NOT_LOADED = -56
BAD_SETTINGS = -57
MISSING_ENTRY_POINT = 1
WHITE_BALANCE_FAILED = -1609420799  # 0xA0123001


class Error(Exception):
    """Base of every exception this package raises."""


class SetupError(Error):
    """Something the package needs is missing: JPype, NumPy, a Java runtime, Quorvane.jar
    or the native library. The message says what to install or set."""


class StateError(Error, RuntimeError):
    """The call does not fit the camera's state: it is closed, not running (no set_up
    yet, or after a failed one), or another camera is open in this process."""


class ArgumentError(Error, ValueError):
    """An argument the camera cannot take, for example a negative region size."""


class RecordingError(Error, OSError):
    """A recording could not be written: the file exists, the disk is full, ... The
    files hold every frame written before."""


class CameraError(Error):
    """A camera call failed with a status code of the native library.

    Attributes:
      status: the status code, for example -54 (FRAME_INCOMPLETE)
      operation: the native call that failed, for example "Acquire"
      meaning: what the status code means
    """

    def __init__(self, status, operation, meaning):
        super().__init__(f"{operation} failed with status {status}: {meaning}")
        self.status = status
        self.operation = operation
        self.meaning = meaning


# Shown as quorvane.CameraError and so on in tracebacks, where users catch them.
for _class in (Error, SetupError, StateError, ArgumentError, RecordingError, CameraError):
    _class.__module__ = "quorvane"
