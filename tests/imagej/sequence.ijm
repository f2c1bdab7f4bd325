// Sequence on the monochrome pattern camera (QVSIM_PATTERN=1, 320 x 240): a time series
// of consecutive frames in memory.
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
run("Quorvane Sequence", "frames=10");
check((bitDepth() == 16), "sequence bit depth " + bitDepth());
check((getWidth() == 320 && getHeight() == 240), "sequence size " + getWidth() + " x " + getHeight());
Stack.getDimensions(width, height, channels, slices, frames);
check((channels == 1 && slices == 1 && frames == 10), "dimensions c=" + channels + " z=" + slices + " t=" + frames);
checkFrames("sequence");
interval = Stack.getFrameInterval();
check((interval >= 0.005 && interval < 1), "frame interval " + interval);
Stack.getUnits(xUnit, yUnit, zUnit, timeUnit, valueUnit);
check((timeUnit == "s" || timeUnit == "sec"), "time unit " + timeUnit);
// Slice labels: "t=SECONDS s TIME", increasing, the last one 9 intervals after the first.
previous = -1;
for (t = 1; t <= 10; t++) {
  Stack.setFrame(t);
  label = getInfo("slice.label");
  check((matches(label, "t=[0-9.]+ s 20[0-9][0-9]-[0-9][0-9]-[0-9][0-9]T[0-9:.]+Z")), "slice label '" + label + "'");
  seconds = parseFloat(substring(label, 2, indexOf(label, " ")));
  check((seconds > previous), "slice " + t + " at " + seconds + " s, not after " + previous);
  previous = seconds;
}
check((abs(previous - 9 * interval) < 1e-5), "last frame at " + previous + " s, interval " + interval);
info = getMetadata("Info");
check((indexOf(info, "Frames: 10") >= 0 && indexOf(info, "Exposure (ms): 10") >= 0), "Info:\n" + info);

if (failures == 0) print("ALL CHECKS PASSED");
