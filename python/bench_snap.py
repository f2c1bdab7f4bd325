"""Frames per second of Python's cam.snap() against the Java package's acquireRaw loop, in
one process and one run, on the simulator's fast mode (frames only completed and
signalled) at exposure 0. Rounds of both alternate, so that a busy machine slows both
alike; the figures are medians over the rounds.

    ./quorvane python python/bench_snap.py [--rounds R] [--frames N] [--width W --height H]

Also measures the one copy a frame makes from its Java array into NumPy against NumPy's
own copy of the same bytes: a bulk copy runs at NumPy's speed.
"""

import argparse
import os
import pathlib
import platform
import statistics
import subprocess
import sys
import tempfile
import time

# The Java side of the comparison: a program's loop over the Java package.
JAVA_LOOP = """
import quorvane.Camera;

public final class SnapLoop {
  private static long sink;

  /** Nanoseconds per frame of n acquireRaw() calls, each into a new array. */
  public static double newArrays(Camera camera, int n) throws Exception {
    long start = System.nanoTime();
    for (int i = 0; i < n; i++) sink += camera.acquireRaw()[0];
    return (double) (System.nanoTime() - start) / n;
  }

  /** Nanoseconds per frame of n acquireRaw(short[]) calls into one array. */
  public static double oneArray(Camera camera, int n) throws Exception {
    short[] frame = new short[camera.imageWidth() * camera.imageHeight()];
    long start = System.nanoTime();
    for (int i = 0; i < n; i++) {
      camera.acquireRaw(frame);
      sink += frame[0];
    }
    return (double) (System.nanoTime() - start) / n;
  }
}
"""


def compile_java_loop(folder, jar):
    java_home = os.environ.get("JAVA_HOME")
    javac = pathlib.Path(java_home, "bin", "javac") if java_home else "javac"
    source = pathlib.Path(folder, "SnapLoop.java")
    source.write_text(JAVA_LOOP)
    subprocess.run([str(javac), "--release", "11", "-cp", str(jar), "-d", folder, str(source)],
                   check=True)


def per_call(function, repeat):
    start = time.perf_counter()
    for _ in range(repeat):
        function()
    return (time.perf_counter() - start) / repeat


def resident_kib():
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=15)
    parser.add_argument("--frames", type=int, default=200, help="frames per round and side")
    parser.add_argument("--width", type=int, default=1392)
    parser.add_argument("--height", type=int, default=1040)
    args = parser.parse_args()

    # The simulator reads these when the camera is brought up.
    os.environ.update(QVSIM_FAST="1", QVSIM_WIDTH=str(args.width),
                      QVSIM_HEIGHT=str(args.height))
    import numpy as np

    import quorvane
    from quorvane import _camera

    with tempfile.TemporaryDirectory() as classes:
        compile_java_loop(classes, quorvane.home() / "Quorvane.jar")
        quorvane.start(classpath=[classes])
        import jpype
        loop = jpype.JClass("SnapLoop")

        with quorvane.open() as cam:
            cam.set_up(exposure_ms=0)
            for _ in range(3):  # warm up both sides, the JIT included
                loop.newArrays(cam.java, args.frames)
                loop.oneArray(cam.java, args.frames)
                per_call(cam.snap, args.frames)
            java_new, java_one, python = [], [], []
            for _ in range(args.rounds):
                java_new.append(loop.newArrays(cam.java, args.frames) / 1e9)
                python.append(per_call(cam.snap, args.frames))
                java_one.append(loop.oneArray(cam.java, args.frames) / 1e9)

            # Memory over snaps alone: each frame's copy is freed with its array.
            resident_start = resident_kib()
            soak = 10 * args.frames
            per_call(cam.snap, soak)
            resident_end = resident_kib()

            # The copy alone: a Java array of a frame's size into a new NumPy array as
            # snap() makes it, against NumPy's own copy of the same bytes.
            n = args.width * args.height
            source = jpype.JArray(jpype.JShort)(n)
            shape = (args.height, args.width)
            numpy_source = np.zeros(shape, np.uint16)

            def median_of(function):
                return statistics.median(per_call(function, 50) for _ in range(args.rounds))

            copy = median_of(lambda: _camera.to_numpy(_camera.fresh(source), np.uint16, shape))
            numpy_copy = median_of(numpy_source.copy)

    fps = {name: 1.0 / statistics.median(times) for name, times in
           (("python", python), ("java_new", java_new), ("java_one", java_one))}
    cpu = platform.machine()
    with open("/proc/cpuinfo") as info:
        models = [line.split(":", 1)[1].strip() for line in info if line.startswith("model name")]
    if models:
        cpu = models[0]
    print(f"snap() against acquireRaw, {args.width} x {args.height}, simulator fast mode, "
          f"exposure 0; {time.strftime('%Y-%m-%d')}, nproc {os.cpu_count()}, {cpu}; "
          f"median of {args.rounds} alternating rounds of {args.frames} frames")
    print(f"  Python cam.snap()              {fps['python']:8.0f} frames/s")
    print(f"  Java acquireRaw()              {fps['java_new']:8.0f} frames/s   "
          f"Python / Java = {fps['python'] / fps['java_new']:.2f}  (target >= 0.80)")
    print(f"  Java acquireRaw(short[]) reuse {fps['java_one']:8.0f} frames/s   "
          f"Python / Java = {fps['python'] / fps['java_one']:.2f}")
    print(f"copy of one frame from its Java array into a new NumPy array: {copy * 1e6:.0f} us "
          f"({n * 2 / copy / 1e9:.1f} GB/s); NumPy's own copy of the same bytes "
          f"{numpy_copy * 1e6:.0f} us")
    print(f"resident memory before {soak} snaps alone {resident_start} KiB, after them "
          f"{resident_end} KiB")
    return 0


if __name__ == "__main__":
    sys.exit(main())
