"""The package on the simulated monochrome camera in pattern mode, where pixel (x, y) of
frame f is (7x + 13y + 5f) mod 4096. Run with QVSIM_PATTERN=1, QVSIM_WIDTH=320,
QVSIM_HEIGHT=240."""

import threading

import numpy as np
import pytest

import quorvane
from conftest import simulator

pytestmark = simulator(QVSIM_PATTERN="1", QVSIM_WIDTH="320", QVSIM_HEIGHT="240")

WIDTH, HEIGHT = 320, 240


def pattern(base, shape):
    """The pattern frame whose pixel (0, 0) is base."""
    y, x = np.indices(shape)
    return ((base + 7 * x + 13 * y) & 0xFFF).astype(np.uint16)


def frame_number(raw):
    """The frame number modulo 4096 of a pattern frame: 5 * 3277 = 1 (mod 4096)."""
    return int(raw[0, 0]) * 3277 % 4096


def check_pattern(raw, shape):
    assert raw.dtype == np.uint16 and raw.shape == shape
    np.testing.assert_array_equal(raw, pattern(int(raw[0, 0]), shape))


@pytest.fixture(scope="module")
def cam():
    with quorvane.open() as camera:
        yield camera


@pytest.fixture
def running(cam):
    """The camera set up with the defaults again, fast frames."""
    cam.set_up(mode=0, binning=1, exposure_ms=1, triggered=False, display_range=(0, 4095),
               color_factors=(100, 100, 100), gamma=1.0)
    return cam


def test_snap_gives_the_pattern_frames_in_order(running):
    assert running.shape == (HEIGHT, WIDTH) and running.sensor_size == (HEIGHT, WIDTH)
    assert not running.is_color
    frames = [running.snap() for _ in range(4)]
    for raw in frames:
        check_pattern(raw, (HEIGHT, WIDTH))
        assert raw.flags.c_contiguous and raw.flags.writeable
    # Each snap is a later frame, and keeps its own pixels when more are taken: the
    # package reuses its Java array, so an alias would show one frame in all four.
    steps = [(frame_number(b) - frame_number(a)) % 4096 for a, b in zip(frames, frames[1:])]
    assert all(0 < step < 100 for step in steps), steps
    # A frame is the caller's to change; the next frames are not touched by that.
    frames[0][:] = 0
    check_pattern(running.snap(), (HEIGHT, WIDTH))


@pytest.mark.parametrize("binning, shape", [
    (1, (240, 320)),
    (2, (120, 160)),
    (4, (60, 80)),
    ((2, 4), (60, 160)),
    ((4, 1), (240, 80)),
])
def test_binning_sizes(running, binning, shape):
    running.set_up(binning=binning)
    assert running.shape == shape
    assert running.settings.binning == (binning if isinstance(binning, tuple)
                                        else (binning, binning))
    check_pattern(running.snap(), shape)
    assert running.snap_gray().shape == shape
    assert running.snap_rgb().shape == shape + (3,)


@pytest.mark.parametrize("low, high", [(0, 4095), (1000, 3000)])
def test_snap_gray_maps_the_display_range(running, low, high):
    running.set_up(display_range=(low, high))
    grey = running.snap_gray()
    assert grey.dtype == np.uint8 and grey.shape == (HEIGHT, WIDTH)

    def levels(raw):
        t = np.clip((raw.astype(np.float64) - low) / (high - low), 0.0, 1.0)
        return np.floor(255.0 * t + 0.5).astype(np.uint8)

    # The grey frame is the table applied to the pattern of some frame number.
    bases = [b for b in range(4096)
             if np.array_equal(levels(pattern(b, (1, WIDTH)))[0], grey[0])]
    assert any(np.array_equal(levels(pattern(b, grey.shape)), grey) for b in bases), \
        "grey frame is no pattern frame through the table"


def test_snap_rgb_on_a_monochrome_camera_is_pseudo_colour(running):
    rgb = running.snap_rgb()
    assert rgb.dtype == np.uint8 and rgb.shape == (HEIGHT, WIDTH, 3)
    assert rgb.flags.c_contiguous
    assert len(np.unique(rgb.reshape(-1, 3), axis=0)) > 16


def test_triggered_frames(running):
    running.set_up(triggered=True)
    running.trigger()
    check_pattern(running.snap(), (HEIGHT, WIDTH))
    check_pattern(running.snap(), (HEIGHT, WIDTH))  # triggered by the acquisition itself
    running.stop()
    assert not running.is_running
    with pytest.raises(quorvane.StateError, match="not running"):
        running.snap()


def test_auto_range_results_stay_in_the_settings(running):
    running.snap()
    assert running.auto_range((0, 0, 5, 10)) == (0, 4095)  # 50 pixels: the full range
    low, high = running.auto_range()
    assert 0 < low < high < 4095
    assert running.settings.display_range == (low, high)
    assert running.auto_range(proportional=True) != (low, high)
    # Settings not given to set_up keep the range found.
    found = running.settings.display_range
    running.set_up(exposure_ms=2)
    assert running.settings.display_range == found
    assert running.settings.exposure_ms == 2


def test_a_failed_white_balance_raises_and_sets_neutral_factors(running):
    running.set_up(color_factors=(50, 100, 150))
    running.snap()
    with pytest.raises(quorvane.CameraError) as raised:
        running.white_balance((10_000, 10_000, 8, 8))
    assert raised.value.status == quorvane.WHITE_BALANCE_FAILED
    assert raised.value.operation == "WhiteBalance"
    assert running.settings.color_factors == (100, 100, 100)


@pytest.mark.parametrize("settings, status", [
    (dict(binning=3), 0x80441004 - (1 << 32)),
    (dict(mode=9), 0x80441005 - (1 << 32)),
    (dict(exposure_ms=3_600_001), 0x80441004 - (1 << 32)),
])
def test_a_refused_set_up_is_a_camera_error_with_the_driver_status(running, settings, status):
    with pytest.raises(quorvane.CameraError) as raised:
        running.set_up(**settings)
    error = raised.value
    assert (error.status, error.operation) == (status, "SetUpCamera")
    assert f"0x{status & 0xFFFFFFFF:08X}" in error.meaning and str(status) in str(error)
    assert "\n" not in str(error)
    assert not running.is_running
    with pytest.raises(quorvane.StateError):
        running.snap()


@pytest.mark.parametrize("call, error", [
    (lambda c: c.set_up(binning=-1), quorvane.ArgumentError),
    (lambda c: c.set_up(binning=(1, 2, 3)), quorvane.ArgumentError),
    (lambda c: c.set_up(display_range=(0,)), quorvane.ArgumentError),
    (lambda c: c.set_up(color_factors="red"), quorvane.ArgumentError),
    (lambda c: c.set_up(gamma=0), quorvane.ArgumentError),
    (lambda c: c.auto_range((0, 0, -1, 4)), quorvane.ArgumentError),
    (lambda c: c.white_balance((0, 0, 4)), quorvane.ArgumentError),
    (lambda c: c.set_up(exposure=5), TypeError),
])
def test_bad_arguments_are_refused_before_the_camera_changes(running, call, error):
    before = running.settings
    with pytest.raises(error):
        call(running)
    assert running.settings == before and running.is_running
    if error is quorvane.ArgumentError:
        assert issubclass(error, ValueError) and issubclass(error, quorvane.Error)


def test_calls_from_several_threads_each_get_their_own_frame(running):
    failures = []

    def snapping():
        try:
            for _ in range(6):
                check_pattern(running.snap(), (HEIGHT, WIDTH))
        except BaseException as e:  # noqa: B902 - reported below
            failures.append(e)

    threads = [threading.Thread(target=snapping) for _ in range(3)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not failures, failures[0]


def test_status_constants_are_those_of_the_java_package():
    import jpype
    java = jpype.JClass("quorvane.CameraException")
    assert (quorvane.FRAME_INCOMPLETE, quorvane.NOT_LOADED, quorvane.BAD_SETTINGS,
            quorvane.MISSING_ENTRY_POINT, quorvane.WHITE_BALANCE_FAILED) == (
        java.FRAME_INCOMPLETE, java.NOT_LOADED, java.BAD_SETTINGS, java.MISSING_ENTRY_POINT,
        java.WHITE_BALANCE_FAILED)


def test_one_camera_at_a_time_and_no_use_after_close(cam):
    with pytest.raises(quorvane.StateError, match="open already"):
        quorvane.open()
    cam.close()
    cam.close()  # closing twice does nothing
    assert cam.closed
    for call in (lambda: cam.snap(), lambda: cam.set_up(exposure_ms=1),
                 lambda: cam.auto_range()):
        with pytest.raises(quorvane.StateError, match="closed"):
            call()
    with quorvane.open() as again:
        assert again.shape == (HEIGHT, WIDTH)
    assert again.closed
