"""Sequences and recordings on the simulated camera in pattern mode, where pixel (x, y) of
frame f is (7x + 13y + 5f) mod 4096. Run with QVSIM_PATTERN=1, QVSIM_WIDTH=320,
QVSIM_HEIGHT=240."""

import csv
import datetime
import struct
import time

import numpy as np
import pytest

import quorvane
from conftest import simulator
from test_camera import HEIGHT, WIDTH, check_pattern, frame_number

pytestmark = simulator(QVSIM_PATTERN="1", QVSIM_WIDTH="320", QVSIM_HEIGHT="240")


@pytest.fixture(scope="module")
def cam():
    with quorvane.open() as camera:
        camera.set_up(exposure_ms=1)
        yield camera


def read_tiff_pages(path):
    """The pages of an uncompressed TIFF as arrays, read with NumPy alone."""
    data = path.read_bytes()
    order = {b"II": "<", b"MM": ">"}[data[:2]]
    assert struct.unpack(order + "H", data[2:4])[0] == 42
    types = {3: "H", 4: "I"}
    pages = []
    (ifd,) = struct.unpack(order + "I", data[4:8])
    while ifd:
        (count,) = struct.unpack(order + "H", data[ifd:ifd + 2])
        tags = {}
        for i in range(count):
            tag, kind, n, value = struct.unpack(order + "HHI4s", data[ifd + 2 + 12 * i:
                                                                      ifd + 14 + 12 * i])
            if kind in types and n == 1:
                tags[tag] = struct.unpack(order + types[kind], value[:struct.calcsize(
                    types[kind])])[0]
        width, height, bits = tags[256], tags[257], tags[258]
        offset, length = tags[273], tags[279]
        dtype = np.dtype(order + ("u2" if bits == 16 else "u1"))
        assert length == width * height * dtype.itemsize
        page = np.frombuffer(data, dtype, width * height, offset).reshape(height, width)
        pages.append(page.astype(dtype.newbyteorder("=")))
        (ifd,) = struct.unpack(order + "I", data[ifd + 2 + 12 * count:ifd + 6 + 12 * count])
    return pages


def test_a_sequence_gives_indexed_timed_frames_in_order(cam):
    with cam.sequence(6) as frames:
        taken = list(frames)
        assert not frames.running
        stats = frames.stats
    assert [f.index for f in taken] == list(range(6))
    assert stats.delivered == 6 and stats.dropped == 0 and stats.camera_skipped is None
    for f in taken:
        check_pattern(f.array, (HEIGHT, WIDTH))
        assert f.settings == cam.settings and f.camera_frame is None
        assert f.time.tzinfo == datetime.timezone.utc
        assert np.asarray(f) is f.array
    steps = [(frame_number(b.array) - frame_number(a.array)) % 4096
             for a, b in zip(taken, taken[1:])]
    assert all(0 < step < 100 for step in steps), steps
    assert all(a.nano_time < b.nano_time and a.time <= b.time for a, b in zip(taken, taken[1:]))
    assert abs(taken[0].time - datetime.datetime.now(datetime.timezone.utc)) < \
        datetime.timedelta(minutes=1)
    # The camera is free again: a set-up and snaps work.
    cam.set_up(exposure_ms=1)
    check_pattern(cam.snap(), (HEIGHT, WIDTH))


def test_latest_drops_the_oldest_frames_for_a_slow_reader(cam):
    indices = []
    with cam.sequence(12, "latest", capacity=2) as frames:
        for f in frames:
            indices.append(f.index)
            check_pattern(f.array, (HEIGHT, WIDTH))
            time.sleep(0.05)
        stats = frames.stats
    assert indices == sorted(set(indices)) and indices[-1] == 11
    assert stats.dropped > 0 and stats.delivered == len(indices)
    assert stats.delivered + stats.dropped == 12


@pytest.mark.parametrize("format, dtype, shape", [
    ("raw", np.uint16, (HEIGHT, WIDTH)),
    ("gray", np.uint8, (HEIGHT, WIDTH)),
    ("rgb", np.uint8, (HEIGHT, WIDTH, 3)),
])
def test_formats(cam, format, dtype, shape):
    taken = list(cam.sequence(2, format=format))
    assert [(f.array.dtype, f.array.shape) for f in taken] == [(np.dtype(dtype), shape)] * 2
    assert not np.array_equal(taken[0].array, taken[1].array)


def test_while_a_sequence_runs_the_camera_refuses_a_set_up(cam):
    with cam.sequence() as frames:  # until closed
        first = next(frames)
        with pytest.raises(quorvane.StateError):
            cam.set_up(exposure_ms=2)
        with pytest.raises(quorvane.StateError):
            cam.sequence(1)
        second = next(frames)
        assert (first.index, second.index) == (0, 1)
    assert not frames.running
    with pytest.raises(StopIteration):
        next(frames)
    cam.set_up(exposure_ms=1)


@pytest.mark.parametrize("arguments", [
    dict(n=0), dict(policy="fastest"), dict(format="jpeg"), dict(capacity=1),
    dict(format="gray", frame_stamp=True),
])
def test_bad_sequence_arguments(cam, arguments):
    with pytest.raises(quorvane.ArgumentError):
        cam.sequence(**arguments)
    check_pattern(cam.snap(), (HEIGHT, WIDTH))  # nothing started


def test_a_recording_reads_back_with_numpy_and_tifffile(cam, tmp_path):
    path = tmp_path / "run.tif"
    assert cam.record(path, frames=5) == [path]
    pages = read_tiff_pages(path)
    assert len(pages) == 5
    for page in pages:
        check_pattern(page, (HEIGHT, WIDTH))
    numbers = [frame_number(p) for p in pages]
    assert all(0 < (b - a) % 4096 < 100 for a, b in zip(numbers, numbers[1:])), numbers

    with open(path.with_suffix(".csv"), newline="") as sidecar:
        rows = list(csv.DictReader(sidecar))
    assert [int(r["index"]) for r in rows] == list(range(5))
    times = [int(r["nano_time"]) for r in rows]
    assert times == sorted(times) and len(set(times)) == 5
    assert {(r["width"], r["height"]) for r in rows} == {(str(WIDTH), str(HEIGHT))}

    tifffile = pytest.importorskip("tifffile")
    with tifffile.TiffFile(path) as tif:
        assert tif.imagej_metadata["frames"] == 5
        np.testing.assert_array_equal(tif.asarray(), np.stack(pages))


def test_recordings_of_grey_frames_and_split_files(cam, tmp_path):
    path = tmp_path / "grey.tif"
    frame_bytes = WIDTH * HEIGHT
    files = cam.record(path, frames=5, format="gray", max_bytes_per_file=3 * frame_bytes)
    assert len(files) >= 2 and files[0] == path
    pages = [p for f in files for p in read_tiff_pages(f)]
    assert len(pages) == 5 and all(p.dtype == np.uint8 for p in pages)


def test_recording_errors(cam, tmp_path):
    path = tmp_path / "taken.tif"
    cam.record(path, frames=1)
    with pytest.raises(quorvane.RecordingError, match="overwrite=True") as raised:
        cam.record(path, frames=1)
    assert isinstance(raised.value, OSError)
    assert len(cam.record(path, frames=2, overwrite=True)) == 1
    assert len(read_tiff_pages(path)) == 2
    with pytest.raises(quorvane.ArgumentError, match=".tif"):
        cam.record(tmp_path / "frames.png", frames=1)
    with pytest.raises(quorvane.RecordingError):
        cam.record(tmp_path / "no-such-folder" / "run.tif", frames=1)
    check_pattern(cam.snap(), (HEIGHT, WIDTH))
