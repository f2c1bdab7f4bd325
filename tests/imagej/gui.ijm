// The live view in ImageJ's own windows (ImageJ -macro, under Xvfb): it shows frames
// with the rate in the window's subtitle, closing its window stops it, and a snap and a
// time series open windows of their own. The argument is the file the results go to,
// since print() writes to ImageJ's Log window here; ImageJ quits at the end.
var out = getArgument();
var failures = 0;

function check(ok, what) {
  if (!ok) {
    File.append("FAIL: " + what, out);
    failures = failures + 1;
  }
}

function changing() {
  selectImage("Quorvane Live");
  before = getPixel(0, 0);
  for (i = 0; i < 20; i++) {
    wait(50);
    if (getPixel(0, 0) != before) return true;
  }
  return false;
}

setBatchMode(false);
run("Quorvane Settings", "exposure=10");
run("Quorvane Live");
wait(1500);
check((isOpen("Quorvane Live")), "no live window");
selectImage("Quorvane Live");
check((changing()), "the live window does not change");
subtitle = getInfo("image.subtitle");
check((matches(subtitle, ".*[0-9.]+ fps, [0-9]+ dropped.*")), "subtitle '" + subtitle + "'");

// A snap and a time series while it runs: windows of their own, and the view goes on.
run("Quorvane Snap");
check((getTitle() == "Quorvane Snap 1"), "snap window '" + getTitle() + "'");
run("Quorvane Sequence", "frames=5");
Stack.getDimensions(width, height, channels, slices, frames);
check((frames == 5), "sequence window of " + frames + " frames");
check((call("quorvane.imagej.LiveCommand.running") == "true"), "live stopped by a snap or a sequence");

// Closing the window stops it.
selectImage("Quorvane Live");
close();
wait(500);
check((call("quorvane.imagej.LiveCommand.running") == "false"), "live still running after closing its window");

// It starts again in a new window; Close stops it and releases the camera.
run("Quorvane Live");
wait(1000);
check((isOpen("Quorvane Live") && changing()), "the live view does not start again");
run("Quorvane Close");
check((call("quorvane.imagej.LiveCommand.running") == "false"), "live still running after Close");

if (failures == 0) File.append("ALL CHECKS PASSED", out);
run("Quit");
