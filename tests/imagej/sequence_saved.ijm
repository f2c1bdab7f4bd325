// Sequence with save on the monochrome pattern camera (QVSIM_PATTERN=1, 320 x 240): the
// frames recorded to a file, which ImageJ opens again as the same time series of
// consecutive frames. The argument is a folder to write into.
var failures = 0;

function check(ok, what) {
  if (!ok) {
    print("FAIL: " + what);
    failures = failures + 1;
  }
}

// Frame after frame of the current hyperstack follows the pattern of consecutive frames
// (5 apart at each pixel), none lost; every frame is checked at a few pixels.
function checkFrames(label) {
  Stack.getDimensions(width, height, channels, slices, frames);
  Stack.setFrame(1);
  first = getPixel(0, 0);
  for (t = 1; t <= frames; t++) {
    Stack.setFrame(t);
    expected = (first + 5 * (t - 1)) % 4096;
    check((getPixel(0, 0) == expected), label + ": frame " + t + " starts " + getPixel(0, 0) + ", expected " + expected);
    check((getPixel(17, 9) == (expected + 7 * 17 + 13 * 9) % 4096), label + ": frame " + t + " off the pattern");
  }
}

run("Quorvane Settings", "exposure=10");
file = getArgument() + "/sequence.tif";
run("Quorvane Sequence", "frames=12 save=[" + file + "] overwrite");
check((File.exists(file)), "no file " + file);
open(file);
check((bitDepth() == 16), "saved bit depth " + bitDepth());
Stack.getDimensions(width, height, channels, slices, frames);
check((width == 320 && height == 240 && frames == 12 && slices == 1), "saved dimensions " + width + " x " + height + " z=" + slices + " t=" + frames);
checkFrames("saved");
interval = Stack.getFrameInterval();
check((interval >= 0.005 && interval < 1), "saved frame interval " + interval);

if (failures == 0) print("ALL CHECKS PASSED");
