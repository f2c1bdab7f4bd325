"""The camera's frame stamp through sequences, snaps and recordings. Run with QVSIM_STAMP=1,
QVSIM_WIDTH=320, QVSIM_HEIGHT=240: the first three raw values of every frame hold the
camera's 32-bit frame counter, 12 bits each, which starts 16 frames before its wrap."""

import csv

import pytest

import quorvane
from conftest import simulator

pytestmark = simulator(QVSIM_STAMP="1", QVSIM_WIDTH="320", QVSIM_HEIGHT="240")


def stamp(raw):
    w0, w1, w2 = (int(v) for v in raw[0, :3])
    return (w0 & 0xFFF) | (w1 & 0xFFF) << 12 | (w2 & 0xFF) << 24


def steps(numbers):
    return [(b - a) % 2**32 for a, b in zip(numbers, numbers[1:])]


@pytest.fixture(scope="module")
def cam():
    with quorvane.open() as camera:
        yield camera


@pytest.mark.parametrize("exposure_ms", [0, 2])
def test_a_sequence_decodes_the_stamps_and_counts_the_frames_it_missed(cam, exposure_ms):
    cam.set_up(exposure_ms=exposure_ms)
    with cam.sequence(40, frame_stamp=True) as frames:
        taken = list(frames)
        stats = frames.stats
    numbers = [f.camera_frame for f in taken]
    assert numbers == [stamp(f.array) for f in taken]
    assert all(step >= 1 for step in steps(numbers)), numbers
    assert stats.camera_skipped == sum(step - 1 for step in steps(numbers))
    assert [f.camera_frame for f in cam.sequence(2)] == [None, None]


def test_snaps_carry_increasing_stamps(cam):
    cam.set_up(exposure_ms=1)
    numbers = [stamp(cam.snap()) for _ in range(5)]
    assert all(step >= 1 for step in steps(numbers)), numbers


def test_a_recording_keeps_the_stamps_in_its_sidecar(cam, tmp_path):
    cam.set_up(exposure_ms=1)
    path = tmp_path / "stamped.tif"
    cam.record(path, frames=4, frame_stamp=True)
    with open(path.with_suffix(".csv"), newline="") as sidecar:
        numbers = [int(row["camera_frame"]) for row in csv.DictReader(sidecar)]
    assert len(numbers) == 4 and all(step >= 1 for step in steps(numbers)), numbers
    tifffile = pytest.importorskip("tifffile")
    pages = tifffile.imread(path)
    assert [stamp(page) for page in pages] == numbers
