"""Colour frames, white balance and automatic range on the simulated colour camera and its
structured scene under a warm light. Run with QVSIM_COLOR=1, QVSIM_WIDTH=640,
QVSIM_HEIGHT=480."""

import numpy as np
import pytest

import quorvane
from conftest import simulator

pytestmark = simulator(QVSIM_COLOR="1", QVSIM_WIDTH="640", QVSIM_HEIGHT="480")


@pytest.fixture(scope="module")
def cam():
    with quorvane.open() as camera:
        camera.set_up(exposure_ms=20)
        yield camera


def grey_patch(cam):
    """The middle of the scene's neutral grey patch, as (x, y, width, height)."""
    h, w = cam.shape
    return int(0.86 * w) + 1, int(0.20 * h) + 1, int(0.08 * w) + 1, int(0.20 * h) + 1


def means(rgb, region):
    x, y, w, h = region
    return rgb[y:y + h, x:x + w].reshape(-1, 3).mean(axis=0)


def test_white_balance_makes_the_grey_patch_neutral(cam):
    assert cam.is_color
    patch = grey_patch(cam)
    rgb = cam.snap_rgb()
    assert rgb.dtype == np.uint8 and rgb.shape == (480, 640, 3) and rgb.flags.c_contiguous
    red, green, blue = means(rgb, patch)
    # Channels in the order red, green, blue: the warm light makes red the strongest.
    assert red > green * 1.15 and green > blue * 1.15, (red, green, blue)

    factors = cam.white_balance(patch)
    assert factors[1] == 100 and factors[0] < 100 < factors[2], factors
    assert cam.settings.color_factors == factors
    after = means(cam.snap_rgb(), patch)
    assert np.all(np.abs(after - after[1]) < 0.05 * after[1]), after

    # A set-up that changes something else keeps the factors.
    cam.set_up(gamma=1.0)
    assert cam.settings.color_factors == factors
    again = means(cam.snap_rgb(), patch)
    assert abs(again[0] - again[2]) < 0.05 * again[1], again


def test_raw_frames_are_the_mosaic(cam):
    raw = cam.snap()
    assert raw.dtype == np.uint16 and raw.shape == (480, 640) and raw.max() <= 4095
    x, y, w, h = grey_patch(cam)
    x, y = x // 2 * 2, y // 2 * 2
    cells = raw[y:y + h // 2 * 2, x:x + w // 2 * 2].astype(np.float64)
    # RGGB: red at even rows and columns, blue at odd ones, under a warm light.
    assert cells[0::2, 0::2].mean() > 1.15 * cells[1::2, 1::2].mean()


def test_auto_range_stretches_the_following_grey_frames(cam):
    cam.set_up(display_range=(0, 4095))
    before = cam.snap_gray().mean()
    low, high = cam.auto_range(proportional=True)
    assert 32 < low < high < 4000
    assert cam.snap_gray().mean() > before + 5
