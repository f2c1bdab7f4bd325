"""Reads recordings made by `quorvane.tools.Record` with tifffile, a TIFF reader independent
of the JDK, and checks them against the frames the simulated camera delivered.

The camera runs in pattern mode, where pixel (x, y) of the simulator's frame f is
(7x + 13y + 5f) mod 4096, f counting the frames it wrote. Recorded without loss, page p
holds frame f0 + p. With the stamp (--stamp), the first three values of each page hold
the camera's frame counter (which the sidecar lists), 12 bits each.

Usage: recording_tifffile.py OUT_DIR JAVA CLASSPATH LIBRARY_DIR [--stamp]
Exit status 77 (skipped) when tifffile is not installed.
"""
import csv
import os
import resource
import shutil
import subprocess
import sys

try:
    import numpy as np
    import tifffile
except ImportError as e:
    print(f"skipped: {e}")
    sys.exit(77)

WIDTH, HEIGHT, FRAMES = 160, 120, 12


def record(out_dir, java, classpath, library, name, extra, env_extra, file_limit=None,
           status=0):
    path = os.path.join(out_dir, name)
    for f in (path, path[:-4] + ".csv"):
        if os.path.exists(f):
            os.remove(f)
    env = dict(os.environ, QVSIM_PATTERN="1", QVSIM_WIDTH=str(WIDTH),
               QVSIM_HEIGHT=str(HEIGHT), **env_extra)
    command = [java, "-Xcheck:jni", "-cp", classpath, f"-Djava.library.path={library}",
               "quorvane.tools.Record", "--frames", str(FRAMES), "--exposure", "2",
               "--out", path] + extra
    def limit_files():
        if file_limit is not None:
            resource.setrlimit(resource.RLIMIT_FSIZE, (file_limit, file_limit))

    run = subprocess.run(command, env=env, capture_output=True, text=True, timeout=300,
                         preexec_fn=limit_files)
    print(run.stdout, run.stderr, sep="", end="")
    assert run.returncode == status, f"record exited with {run.returncode}, not {status}"
    assert "WARNING" not in run.stderr, "JNI warning"
    with open(path[:-4] + ".csv", newline="") as f:
        rows = list(csv.DictReader(f))
    return path, rows


def check_raw(path, rows, stamped, frames=FRAMES):
    with tifffile.TiffFile(path) as tif:
        assert len(tif.pages) == frames, f"{len(tif.pages)} pages"
        assert tif.is_imagej, "ImageJ description"
        meta = tif.imagej_metadata
        assert meta["images"] == frames and meta["frames"] == frames, meta
        assert meta["finterval"] > 0, meta
        data = tif.asarray()
    assert data.shape == (frames, HEIGHT, WIDTH), data.shape
    assert data.dtype == np.uint16, data.dtype
    assert len(rows) == frames, f"{len(rows)} sidecar rows"
    y, x = np.mgrid[0:HEIGHT, 0:WIDTH]
    first_base = (int(data[0, 0, 3]) - 21) % 4096
    for page, row in enumerate(rows):
        assert int(row["page"]) == page and int(row["index"]) == page, row
        # Each frame written takes the simulator's next pattern number: pages recorded
        # without loss follow one another by 5.
        base = (first_base + 5 * page) % 4096
        expected = (base + 7 * x + 13 * y) % 4096
        if stamped:
            f = int(row["camera_frame"])
            expected.flat[0:3] = [f & 0xFFF, (f >> 12) & 0xFFF, (f >> 24) & 0xFF]
        mismatch = np.argwhere(data[page] != expected)
        assert mismatch.size == 0, f"page {page}: first wrong pixel (y, x) {mismatch[0]}"
    print(f"{path}: {frames} pages of {WIDTH} x {HEIGHT} uint16, values as delivered")


def check_rgb(path, rows):
    with tifffile.TiffFile(path) as tif:
        data = tif.asarray()
        assert len(tif.pages) == FRAMES
    assert data.shape == (FRAMES, HEIGHT, WIDTH, 3), data.shape
    assert data.dtype == np.uint8, data.dtype
    assert len(rows) == FRAMES
    print(f"{path}: {FRAMES} RGB pages")


def main():
    out_dir, java, classpath, library = sys.argv[1:5]
    stamped = "--stamp" in sys.argv[5:]
    os.makedirs(out_dir, exist_ok=True)
    extra = ["--stamp"] if stamped else []
    env = {"QVSIM_STAMP": "1"} if stamped else {}
    path, rows = record(out_dir, java, classpath, library, "raw.tif", extra, env)
    check_raw(path, rows, stamped)
    path, rows = record(out_dir, java, classpath, library, "rgb.tif", ["--color"], {})
    check_rgb(path, rows)
    # A disk that fills part-way (a file size limit): exit status 1, and a valid file
    # holding every frame written before.
    limit = 1_000_000
    path, rows = record(out_dir, java, classpath, library, "full.tif",
                        ["--frames", "100"] + extra, env, file_limit=limit, status=1)
    written = len(rows)
    assert 0 < written < 100, f"{written} frames before the limit"
    assert os.path.getsize(path) <= limit
    check_raw(path, rows, stamped, frames=written)
    shutil.rmtree(out_dir, ignore_errors=True)


if __name__ == "__main__":
    main()
