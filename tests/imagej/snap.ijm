// One snap on the pattern camera: the library was found and works.
run("Quorvane Snap");
first = getPixel(0, 0);
if (getPixel(5, 3) == (first + 7 * 5 + 13 * 3) % 4096) print("ALL CHECKS PASSED");
else print("FAIL: snap off the pattern");
