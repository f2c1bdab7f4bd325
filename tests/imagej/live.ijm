// The live view on the monochrome pattern camera (QVSIM_PATTERN=1, 320 x 240): it shows
// frame after frame with the rate in its subtitle, stops when run again, lets Settings
// change the size while it runs, and stops with Close.
var failures = 0;

function check(ok, what) {
  if (!ok) {
    print("FAIL: " + what);
    failures = failures + 1;
  }
}

// True when the live image changes within a second.
function changing() {
  selectImage("Quorvane Live");
  before = getPixel(0, 0);
  for (i = 0; i < 20; i++) {
    wait(50);
    if (getPixel(0, 0) != before) return true;
  }
  return false;
}

run("Quorvane Settings", "exposure=10");
run("Quorvane Live");
wait(1000);
selectImage("Quorvane Live");
check((bitDepth() == 16 && getWidth() == 320 && getHeight() == 240), "live image " + bitDepth() + " bits, " + getWidth() + " x " + getHeight());
check((changing()), "the live image does not change");
// The rate and the drops are the label the window's subtitle shows.
subtitle = getInfo("slice.label");
check((matches(subtitle, "[0-9.]+ fps, [0-9]+ dropped")), "subtitle '" + subtitle + "'");

// Auto Range over a selection of the live image applies to the live image.
makeRectangle(10, 20, 100, 80);
run("Quorvane Auto Range");
range = call("quorvane.imagej.AutoRangeCommand.range");
selectImage("Quorvane Live");
getMinAndMax(shownLow, shownHigh);
check((range == "" + shownLow + " " + shownHigh), "live image shows " + shownLow + "-" + shownHigh + ", auto range " + range);
run("Select None");

// Run again: it stops, and the camera is free for a set-up.
run("Quorvane Live");
wait(200);
check((!changing()), "the live image still changes after stopping");
run("Quorvane Settings", "binning=2");
run("Quorvane Live");
wait(1000);
selectImage("Quorvane Live");
check((getWidth() == 160 && getHeight() == 120), "live size after binning 2: " + getWidth() + " x " + getHeight());
check((changing()), "the binned live image does not change");

// Settings while it runs: paused, applied, resumed in the same window at the new size.
run("Quorvane Settings", "binning=1");
wait(1000);
selectImage("Quorvane Live");
check((getWidth() == 320 && getHeight() == 240), "live size after binning 1: " + getWidth() + " x " + getHeight());
check((changing()), "the live image does not change after a set-up");

// A snap while it runs takes its own frame and the view goes on.
run("Quorvane Snap");
check((getTitle() != "Quorvane Live" && getWidth() == 320), "snap during live: " + getTitle());
check((changing()), "the live image does not change after a snap");

run("Quorvane Close");
wait(200);
check((!changing()), "the live image still changes after Close");

if (failures == 0) print("ALL CHECKS PASSED");
