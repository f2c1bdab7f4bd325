"""The JVM inside this process, through JPype: where Quorvane.jar and the library are,
starting the JVM once, and turning Java exceptions into this package's own."""

import contextlib
import os
import pathlib
import sys
import threading

from ._errors import ArgumentError, CameraError, Error, RecordingError, SetupError, StateError

HOME_VARIABLE = "QUORVANE_HOME"
JAR_NAME = "Quorvane.jar"

_lock = threading.Lock()
_java = None  # the Java classes, once the JVM runs with Quorvane.jar


def home():
    """The folder holding Quorvane.jar, the QuorvaneNative library and, beside it, the
    driver and conversion libraries: $QUORVANE_HOME when set, else the build's output
    folder build/out of the source tree this package lies in."""
    value = os.environ.get(HOME_VARIABLE)
    if value:
        return pathlib.Path(value).expanduser().resolve()
    return pathlib.Path(__file__).resolve().parents[2] / "build" / "out"


def library_file(folder):
    if sys.platform == "win32":
        name = "QuorvaneNative.dll"
    elif sys.platform == "darwin":
        name = "libQuorvaneNative.dylib"
    else:
        name = "libQuorvaneNative.so"
    return folder / name


def _import_jpype():
    try:
        import jpype
    except ImportError:
        raise SetupError(
            "quorvane needs JPype: install Debian's python3-jpype (apt-get install "
            "python3-jpype) and run /usr/bin/python3, the Python it belongs to") from None
    return jpype


def _jpype_support_jar(jpype):
    """JPype's own Java classes. Debian installs them apart from the module, in
    /usr/share/java, where JPype 1.4 does not look by itself."""
    candidates = [pathlib.Path(jpype.__file__).resolve().parents[1] / "org.jpype.jar",
                  pathlib.Path("/usr/share/java/org.jpype.jar")]
    for jar in candidates:
        if jar.is_file():
            return str(jar)
    return None


class _Classes:
    """The Java classes the package uses, each looked up on first use."""

    NAMES = {
        "Camera": "quorvane.Camera",
        "CameraException": "quorvane.CameraException",
        "Region": "quorvane.Region",
        "SequenceOptions": "quorvane.SequenceOptions",
        "OverflowPolicy": "quorvane.OverflowPolicy",
        "FrameFormat": "quorvane.Frame$Format",
        "TiffRecorder": "quorvane.io.TiffRecorder",
        "BufferedImage": "java.awt.image.BufferedImage",
        "Paths": "java.nio.file.Paths",
        "Objects": "java.util.Objects",
        "TimeUnit": "java.util.concurrent.TimeUnit",
        "IllegalStateException": "java.lang.IllegalStateException",
        "IllegalArgumentException": "java.lang.IllegalArgumentException",
        "IOException": "java.io.IOException",
        "FileAlreadyExistsException": "java.nio.file.FileAlreadyExistsException",
    }

    def __init__(self, jpype):
        self.jpype = jpype
        self.short_array = jpype.JArray(jpype.JShort)
        self.Throwable = jpype.JException
        # Looked up now: the jar's absence shows here, and translated() needs these.
        for name in ("Camera", "CameraException", "IllegalStateException",
                     "IllegalArgumentException", "FileAlreadyExistsException", "IOException"):
            getattr(self, name)

    def __getattr__(self, name):
        if name not in self.NAMES:
            raise AttributeError(name)
        found = self.jpype.JClass(self.NAMES[name])
        setattr(self, name, found)
        return found


def start(jvm_options=(), classpath=()):
    """Starts the JVM in this process with Quorvane.jar, unless it runs already.

    Optional: open() calls it with no arguments. Call it first to pass options to the JVM
    (for example "-Xmx2g" or "-Xcheck:jni") or to add jars and folders of your own. A JVM
    can start only once per process; when one runs already (started by this package or by
    other JPype code) the arguments are ignored, and Quorvane.jar must be on its classpath.
    """
    global _java
    with _lock:
        if _java is not None:
            return
        jpype = _import_jpype()
        folder = home()
        jar = folder / JAR_NAME
        if not jpype.isJVMStarted():
            if not jar.is_file():
                raise SetupError(
                    f"quorvane: no {JAR_NAME} in {folder}; build it (./quorvane python builds "
                    f"it) or set {HOME_VARIABLE} to the folder holding {JAR_NAME} and the "
                    "libraries")
            try:
                jvm = jpype.getDefaultJVMPath()
            except Exception:  # JPype's JVMNotFoundException and kin
                raise SetupError(
                    "quorvane: no Java runtime found; install openjdk-17-jre-headless or set "
                    "JAVA_HOME to a Java 11 or newer") from None
            paths = [str(jar), *map(str, classpath)]
            support = _jpype_support_jar(jpype)
            if support:
                paths.append(support)
            # Ctrl-C stays Python's, a KeyboardInterrupt, so that with blocks close the
            # camera: -Xrs keeps the JVM off SIGINT and SIGTERM, and interrupt=False keeps
            # JPype from relaying them (it would stop the JVM under the running code, and
            # its relay fails -Xcheck:jni).
            try:
                jpype.startJVM(jvm, "-Xrs", *jvm_options, classpath=paths,
                               convertStrings=False, interrupt=False)
            except Exception as e:  # an option the JVM refuses, a broken runtime
                raise SetupError(f"quorvane: the JVM {jvm} did not start with the options "
                                 f"{list(jvm_options)}: {e}") from None
        try:
            _java = _Classes(jpype)
        except TypeError:  # JPype's "class not found"
            raise SetupError(
                f"quorvane: the running JVM lacks {JAR_NAME}; start it with {jar} on its "
                "classpath, or let quorvane start it") from None


def classes():
    """The Java classes, starting the JVM first when needed."""
    if _java is None:
        start()
    return _java


def load_library():
    """Loads the QuorvaneNative library from the home folder, once per process."""
    java = classes()
    folder = home()
    library = library_file(folder)
    if not library.is_file():
        raise SetupError(
            f"quorvane: no {library.name} in {folder}; build it (./quorvane python builds it) "
            f"or set {HOME_VARIABLE} to the folder holding {JAR_NAME} and the libraries")
    with translated():
        java.Camera.loadLibrary(java.Paths.get(str(library)))


@contextlib.contextmanager
def translated():
    """Runs Java calls, turning what they throw into this package's exceptions. The Java
    exception is not chained: its message and status are carried over."""
    java = _java
    try:
        yield
    except java.CameraException as e:
        raise CameraError(int(e.status()), str(e.operation()), str(e.meaning())) from None
    except java.IllegalStateException as e:
        raise StateError(str(e.getMessage())) from None
    except java.IllegalArgumentException as e:
        raise ArgumentError(str(e.getMessage())) from None
    except java.FileAlreadyExistsException as e:
        raise RecordingError(f"{e.getFile()}: the file exists; pass overwrite=True to "
                             "replace it") from None
    except java.IOException as e:
        raise RecordingError(str(e.getMessage())) from None
    except java.Throwable as e:
        raise Error(f"{e.getClass().getName()}: {e.getMessage()}") from None
