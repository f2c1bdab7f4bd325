// Snap on the colour camera (QVSIM_COLOR=1, 640 x 480): RGB by default, the 16-bit
// mosaic with "raw"; White Balance over a selection.
var failures = 0;

function check(ok, what) {
  if (!ok) {
    print("FAIL: " + what);
    failures = failures + 1;
  }
}

run("Quorvane Snap", " ");
check((bitDepth() == 24), "colour snap bit depth " + bitDepth());
check((getWidth() == 640 && getHeight() == 480), "colour snap size " + getWidth() + " x " + getHeight());
check((indexOf(getMetadata("Info"), "Image: RGB") >= 0), "Info of the RGB snap:\n" + getMetadata("Info"));

run("Quorvane Snap", "raw");
check((bitDepth() == 16), "raw snap bit depth " + bitDepth());
check((getWidth() == 640 && getHeight() == 480), "raw snap size " + getWidth() + " x " + getHeight());
getRawStatistics(n, mean, lowest, highest);
check((lowest >= 0 && highest <= 4095 && highest > lowest), "raw values " + lowest + ".." + highest + " not 12-bit");
check((indexOf(getMetadata("Info"), "raw colour mosaic (RGGB)") >= 0), "Info of the raw snap:\n" + getMetadata("Info"));

// White Balance over a selection, then over the whole frame: green stays 100, and the
// selection is what the library balances (the scene is not grey all over).
makeRectangle(100, 100, 64, 48);
run("Quorvane White Balance");
selected = call("quorvane.imagej.WhiteBalanceCommand.factors");
check((matches(selected, "[0-9]+ 100 [0-9]+")), "white balance over a selection: '" + selected + "'");
run("Select None");
run("Quorvane White Balance");
whole = call("quorvane.imagej.WhiteBalanceCommand.factors");
check((matches(whole, "[0-9]+ 100 [0-9]+")), "white balance over the whole frame: '" + whole + "'");
check((selected != whole), "the same factors over a selection and the whole frame: " + whole);

// Sequence: RGB frames by default, the 16-bit mosaic with "raw".
run("Quorvane Sequence", "frames=3");
Stack.getDimensions(width, height, channels, slices, frames);
check((bitDepth() == 24 && frames == 3 && width == 640), "colour sequence: " + bitDepth() + " bits, " + frames + " frames");
run("Quorvane Sequence", "frames=2 raw");
Stack.getDimensions(width, height, channels, slices, frames);
check((bitDepth() == 16 && frames == 2 && width == 640), "raw colour sequence: " + bitDepth() + " bits, " + frames + " frames");

if (failures == 0) print("ALL CHECKS PASSED");
