"""Shared by the Python suites: every one runs its JVM with -Xcheck:jni (CTest fails a run
that prints a JNI warning), and a suite that needs a simulator environment of its own
skips unless it was started with it, one pytest run per environment."""

import os
import subprocess
import sys

import pytest

import quorvane

JVM_OPTIONS = ["-Xcheck:jni"]


def pytest_configure(config):
    quorvane.start(JVM_OPTIONS)


def simulator(**settings):
    """A mark that skips the module unless the simulator's environment variables hold
    these values, for example simulator(QVSIM_PATTERN="1")."""
    missing = {k: v for k, v in settings.items() if os.environ.get(k) != v}
    return pytest.mark.skipif(bool(missing), reason=f"needs the environment {missing}")


def run_python(code, env_changes=None, timeout=120):
    """Runs code in a child Python (a fresh process, so a JVM of its own) with this
    package importable and the given environment changes (None removes a variable).
    Returns the completed process, its output as text."""
    env = dict(os.environ)
    for key, value in (env_changes or {}).items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    return subprocess.run([sys.executable, "-c", code], env=env, capture_output=True,
                          text=True, timeout=timeout)
