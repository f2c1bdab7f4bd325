"""What a user sees when something is missing or the camera fails where only a fresh
process can show it: each case runs in a child Python with a JVM of its own. The error
is the last line of the child's traceback, one line of quorvane's own, with no Java
exception in sight."""

import os
import shutil
import signal
import subprocess
import sys
import time

import pytest

import quorvane
from conftest import JVM_OPTIONS, run_python

HOME = quorvane.home()
LIBRARY = "libQuorvaneNative.so"


def folder_with(tmp_path, *names):
    """A home folder holding copies of the named files of the real one."""
    for name in names:
        shutil.copy(HOME / name, tmp_path / name)
    return str(tmp_path)


OPEN_AND_SNAP = f"""
import os, quorvane
quorvane.start({JVM_OPTIONS!r})
with quorvane.open() as cam:
    cam.set_up(exposure_ms=0)
    if os.environ.get("SEQUENCE"):
        list(cam.sequence(3))
    else:
        cam.snap()
print("no error")
"""

CASES = [
    # name, code prefix, environment (a callable of tmp_path for folders), last line
    ("no JPype", "import sys; sys.modules['jpype'] = None\n", {},
     "quorvane.SetupError: quorvane needs JPype: install Debian's python3-jpype"),
    ("no NumPy", "import sys; sys.modules['numpy'] = None\n", {},
     "quorvane.SetupError: quorvane needs NumPy: install Debian's python3-numpy"),
    ("JVM without the jar",
     "import jpype, quorvane._java as j\n"
     "jpype.startJVM(classpath=[j._jpype_support_jar(jpype)], convertStrings=False)\n", {},
     "quorvane.SetupError: quorvane: the running JVM lacks Quorvane.jar; start it with"),
    ("JVM refuses an option", "import quorvane; quorvane.start(['-Xno-such-option'])\n", {},
     "quorvane.SetupError: quorvane: the JVM "),
    ("no jar", "", {"QUORVANE_HOME": lambda tmp: folder_with(tmp)},
     "quorvane.SetupError: quorvane: no Quorvane.jar in {home}; build it"),
    ("no library", "", {"QUORVANE_HOME": lambda tmp: folder_with(tmp, "Quorvane.jar")},
     f"quorvane.SetupError: quorvane: no {LIBRARY} in {{home}}; build it"),
    ("no vendor libraries", "",
     {"QUORVANE_HOME": lambda tmp: folder_with(tmp, "Quorvane.jar", LIBRARY)},
     "quorvane.CameraError: InitCamera failed with status -56: a library could not be loaded"),
    ("bring-up fails", "", {"QVSIM_WIDTH": "0"},
     "quorvane.CameraError: InitCamera failed with status -2143023092: a driver or conversion"
     " library call failed with its own status 0x8044100C"),
    ("frame never completes", "", {"QVSIM_OVERSIZE": "8"},
     "quorvane.CameraError: Acquire failed with status -54: the frame was not completed"),
    ("sequence fails", "", {"QVSIM_OVERSIZE": "8", "SEQUENCE": "1"},
     "quorvane.CameraError: Acquire failed with status -54: the frame was not completed"),
]


@pytest.mark.parametrize("prefix, environment, expected",
                         [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_one_line_of_quorvane_says_what_is_wrong(tmp_path, prefix, environment, expected):
    env = {k: (v(tmp_path) if callable(v) else v) for k, v in environment.items()}
    child = run_python(prefix + OPEN_AND_SNAP, env)
    assert child.returncode == 1, child.stdout + child.stderr
    last = child.stderr.strip().splitlines()[-1]
    assert last.startswith(expected.format(home=env.get("QUORVANE_HOME"))), child.stderr
    assert "java.lang" not in child.stderr and "CameraException" not in child.stderr
    assert "WARNING" not in child.stdout + child.stderr


def test_the_home_folder_defaults_to_the_build_output():
    child = run_python("import quorvane; print(quorvane.home())", {"QUORVANE_HOME": None})
    assert child.returncode == 0, child.stderr
    assert child.stdout.strip().endswith("/build/out")


@pytest.mark.parametrize("loop", [
    "while True:\n            cam.snap()",
    "for frame in cam.sequence():\n            pass",
], ids=["snaps", "sequence"])
def test_ctrl_c_raises_keyboard_interrupt_and_the_with_block_closes_the_camera(loop):
    code = f"""
import quorvane
quorvane.start({JVM_OPTIONS!r})
try:
    with quorvane.open() as cam:
        cam.set_up(exposure_ms=5)
        print("snapping", flush=True)
        {loop}
except KeyboardInterrupt:
    print("interrupted, closed", cam.closed, flush=True)
"""
    env = dict(os.environ)
    child = subprocess.Popen([sys.executable, "-c", code], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True,
                             preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    try:
        assert child.stdout.readline() == "snapping\n"
        time.sleep(0.5)
        child.send_signal(signal.SIGINT)
        out, err = child.communicate(timeout=60)
    finally:
        child.kill()
    assert (child.returncode, out) == (0, "interrupted, closed True\n"), err
