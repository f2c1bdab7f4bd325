// The screenshot of ./quorvane imagej --screenshot FILE: ImageJ with the live view of the
// simulated colour camera and a recorded time series, captured as PNG into FILE (the
// argument); then ImageJ quits.
file = getArgument();
setBatchMode(false);
run("Quorvane Settings", "exposure=20 binning=4");
run("Quorvane Sequence", "frames=25");
setLocation(20, 95);
Stack.setFrame(13);
run("Quorvane Live");
wait(1500);
selectImage("Quorvane Live");
setLocation(420, 95);
wait(1500);
run("Capture Screen");
saveAs("PNG", file);
run("Quorvane Close");
run("Quit");
