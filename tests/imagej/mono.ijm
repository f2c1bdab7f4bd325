// Snap, Settings, Auto Range and Close on the monochrome pattern camera (QVSIM_PATTERN=1,
// 320 x 240), where pixel (x, y) of frame f is (7x + 13y + 5f) mod 4096.
var failures = 0;

function check(ok, what) {
  if (!ok) {
    print("FAIL: " + what);
    failures = failures + 1;
  }
}

// Every pixel of the current image follows the pattern of one frame.
function checkPattern(label) {
  first = getPixel(0, 0);
  off = 0;
  for (y = 0; y < getHeight(); y++) {
    for (x = 0; x < getWidth(); x++) {
      if (getPixel(x, y) != (first + 7 * x + 13 * y) % 4096) off = off + 1;
    }
  }
  check((off == 0), label + ": " + off + " pixels off the pattern");
}

// The library's auto range over a rectangle of the current image, computed here from its
// pixels: the lowest value where the count from 0 up exceeds 50 pixels and the highest
// where the count from 4094 down does (4095 is never counted); shown as 0-4095 when the
// range found is empty.
function expectedRange(x0, y0, w, h) {
  counts = newArray(4096);
  for (y = y0; y < y0 + h; y++) {
    for (x = x0; x < x0 + w; x++) {
      v = getPixel(x, y);
      counts[v] = counts[v] + 1;
    }
  }
  low = 0;
  sum = 0;
  for (v = 0; v < 4096 && sum <= 50; v++) {
    sum += counts[v];
    if (sum > 50) low = v;
  }
  high = 4095;
  sum = 0;
  for (v = 4094; v >= 0 && sum <= 50; v--) {
    sum += counts[v];
    if (sum > 50) high = v;
  }
  if (low >= high) return newArray(0, 4095);
  return newArray(low, high);
}

function checkRange(expected, label) {
  getMinAndMax(shownLow, shownHigh);
  check((shownLow == expected[0] && shownHigh == expected[1]), label + ": display range "
    + shownLow + "-" + shownHigh + ", expected " + expected[0] + "-" + expected[1]);
}

function infoHas(text) {
  check((indexOf(getMetadata("Info"), text) >= 0), "Info lacks '" + text + "':\n" + getMetadata("Info"));
}

// The seven commands are installed from the plugin jar.
List.setCommands;
names = newArray("Settings", "Snap", "Live", "Sequence", "Auto Range", "White Balance", "Close");
classes = newArray("SettingsCommand", "SnapCommand", "LiveCommand", "SequenceCommand",
  "AutoRangeCommand", "WhiteBalanceCommand", "CloseCommand");
for (i = 0; i < names.length; i++) {
  installed = List.get("Quorvane " + names[i]);
  check((installed == "quorvane.imagej." + classes[i]), "command Quorvane " + names[i] + " runs '" + installed + "'");
}

// Snap: 16 bits, the sensor size, raw values, auto range, settings and time in Info.
run("Quorvane Snap");
check((bitDepth() == 16), "snap bit depth " + bitDepth());
check((getWidth() == 320 && getHeight() == 240), "snap size " + getWidth() + " x " + getHeight());
checkPattern("snap");
whole = expectedRange(0, 0, getWidth(), getHeight());
checkRange(whole, "snap");
infoHas("Display range: " + whole[0] + "-" + whole[1]);
infoHas("Exposure (ms): 20");
infoHas("Binning: 1 x 1");
infoHas("Acquisition: video");
check((matches(getMetadata("Info"), "(?s)Time: 20[0-9][0-9]-[0-9][0-9]-[0-9][0-9]T.*")), "Info has no time");

// Auto Range over a selection of that frame.
makeRectangle(10, 20, 60, 40);
run("Quorvane Auto Range");
part = expectedRange(10, 20, 60, 40);
checkRange(part, "auto range over a selection");
reported = call("quorvane.imagej.AutoRangeCommand.range");
check((reported == "" + part[0] + " " + part[1]), "auto range reported as '" + reported + "'");
// Without a selection it is the whole frame again.
run("Select None");
run("Quorvane Auto Range");
checkRange(whole, "auto range over the whole frame");

// Settings: binning 2 halves the size; options not named keep their values.
run("Quorvane Settings", "binning=2 exposure=5");
run("Quorvane Snap");
check((getWidth() == 160 && getHeight() == 120), "binned size " + getWidth() + " x " + getHeight());
checkPattern("binned snap");
infoHas("Binning: 2 x 2");
infoHas("Exposure (ms): 5");
run("Quorvane Settings", "acquisition=triggered gain=200 gamma=1.5");
run("Quorvane Snap");
check((getWidth() == 160), "binning kept by a later set-up: width " + getWidth());
checkPattern("triggered snap");
infoHas("Acquisition: triggered");
infoHas("Exposure (ms): 5");
infoHas("Gain (%): 200");
infoHas("Gamma: 1.50");

// Close releases the camera; the next command opens it again with its defaults.
run("Quorvane Close");
run("Quorvane Snap");
check((getWidth() == 320 && getHeight() == 240), "size after reopening " + getWidth() + " x " + getHeight());
checkPattern("snap after reopening");

if (failures == 0) print("ALL CHECKS PASSED");
