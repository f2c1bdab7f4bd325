// Control interface of the simulated camera. It lives in the small shared library
// qvsim (libqvsim.so / qvsim.dll), which the simulated driver and the simulated
// conversion library both depend on and which sits beside them. Tests, benchmarks
// and tools load that same file from the same folder and steer the simulator through
// these calls: settings, injected faults, scripted acquisitions and a journal of
// every vendor call made.
#pragma once

#include "platform/callconv.h"

extern "C" {

// ---- Settings --------------------------------------------------------------------
// Integer settings by key. Each starts from its environment variable (QVSIM_<KEY> in
// upper case, e.g. QVSIM_WIDTH) or its default, and is read by the simulator when the
// board is opened (INITBOARD) unless noted. Keys, with the values INITBOARD accepts:
//   "width", "height"   full sensor size in pixels, 1..8192 (default 1392 x 1040)
//   "color"             1 for a colour (RGGB Bayer) sensor, 0 for monochrome (default 0)
//   "pattern"           1: every pixel is predictable, see qvsim_pattern_value (default 0)
//   "exposure_ms"       default exposure when SETMODE gives none, 0..3600000 (default 20)
//   "fast"              1: completing a frame only marks and signals it; the buffer's
//                       pixels are left as they are (for benchmarks) (default 0)
//   "invalid_event"     1: SETBUFFER_EVENT hands out a handle that no wait accepts
//   "oversize"          0..8192; N > 0: GETSIZES reports an image N pixels wider than
//                       the buffer (default 0)
//   "seed"              noise seed, any int (default 1)
//   "stamp"             1: every frame written carries the camera's frame counter in its
//                       first three words, see below (default 0)
// "color", "pattern", "fast", "invalid_event" and "stamp" take only 0 or 1. An
// environment variable must hold a whole decimal number (blanks around it allowed).
// When a setting is out of range, or its variable holds anything else (empty, "abc",
// "12abc", "0x10", beyond int), INITBOARD fails with 0x8044100C and writes one line per
// such setting to standard error, naming it, e.g.
//   qvsim: QVSIM_WIDTH=abc is not a whole number from 1 to 8192
// qvsim_get_int then still reads the default for a variable that did not parse.
//
// Frame stamp ("stamp" 1): the board counts every frame its sensor completes, whether a
// buffer was queued for it or not (in video mode also the frames that pass while no
// buffer is queued, or while the caller is slow to queue the next one; in triggered mode
// every accepted trigger's frame), in a 32-bit counter that starts at 0xFFFFFFF0 when the
// board is opened and wraps to 0 after 0xFFFFFFFF. Each frame written into a buffer
// carries the count of the frame it is in its first three 16-bit words (pixels 0, 1
// and 2 of row 0, row-major), 12 bits a word:
//   word0 = counter bits 0-11, word1 = bits 12-23, word2 = bits 24-31
//   counter = (w0 & 0xFFF) | (w1 & 0xFFF) << 12 | (w2 & 0xFF) << 24
// Consecutive frames a caller receives differ by 1 when none was lost; a larger step is
// the number of frames the camera completed in between that nobody took. The stamp is
// written in every mode, also in "fast" mode (which otherwise leaves the pixels alone)
// and in "pattern" mode (the three words then replace the pattern's values), and in
// frames a script writes (each counts as one frame). Words beyond the size given to
// ADD_BUFFER_TO_LIST, or beyond the image, are not written. With exposure 0 in video
// mode frames exist only as buffers are queued, so there are no gaps to see.
QV_VENDOR_EXPORT void qvsim_set_int(const char *key, int value);
QV_VENDOR_EXPORT int qvsim_get_int(const char *key);

// The value of pixel (x, y) of frame number `frame` in pattern mode, for an image of
// the given width; tests use it to predict the whole frame.
QV_VENDOR_EXPORT int qvsim_pattern_value(int x, int y, int width, int frame);

// Back to the state after loading: settings from the environment, no faults, no
// script, an empty journal, the frame counter at its start value.
QV_VENDOR_EXPORT void qvsim_reset(void);

// ---- Faults ----------------------------------------------------------------------
// Makes entry point `name` (e.g. "GETBOARDVAL", "CREATE_BWLUT_EX") fail: the next
// `skip` calls behave normally, then `times` calls fail (times < 0: every call from
// then on). A failing call returns `status` and does nothing else; a failing creation
// call returns a null handle. A later call for the same name replaces the earlier one.
QV_VENDOR_EXPORT void qvsim_fail(const char *name, int status, int skip, int times);
QV_VENDOR_EXPORT void qvsim_clear_faults(void);

// ---- Scripted acquisitions -------------------------------------------------------
// While a script is set, the sensor timeline completes no frames by itself. Instead
// each GETBUFFER_STATUS call consumes one step and reports its status word, and
// whether the picture event is signalled before the wait that precedes that query is
// the step's `signal`. Step 0 is armed by the next ADD_BUFFER_TO_LIST; each consumed
// step arms the next. When a step that signals is armed, a frame is written into the
// queued buffer first. After the last step the last one repeats when repeatLast is
// non-zero; otherwise the script ends and the timeline takes over again.
typedef struct QvSimStep {
  int signal;               // 1: the event is set before the wait
  unsigned int statusWord;  // what GETBUFFER_STATUS reports for this step
} QvSimStep;
QV_VENDOR_EXPORT void qvsim_script(const QvSimStep *steps, int count, int repeatLast);

// ---- Journal ---------------------------------------------------------------------
// Every vendor entry point appends one entry when it is called, faulted or not.
// Integer arguments go to arg[] in order (pointers as their address, out-parameters as
// their address), double arguments to real[] in order.
typedef struct QvSimCall {
  char name[32];
  int argCount;
  long long arg[12];
  int realCount;
  double real[2];
  int result;  // what the call returned (creation calls: 1 for a handle, 0 for null)
} QvSimCall;
QV_VENDOR_EXPORT int qvsim_journal_count(void);
// Copies entry `index` (0 = oldest kept) into *out; returns 0 when there is none.
QV_VENDOR_EXPORT int qvsim_journal_get(int index, QvSimCall *out);
QV_VENDOR_EXPORT void qvsim_journal_clear(void);

// ---- For the simulated libraries themselves ----------------------------------------
// Called on entry by every simulated vendor entry point. Records the call and returns
// 1 with *status set when a fault is armed for it, 0 otherwise. qvsim_leave stores the
// result of the call in its journal entry.
QV_VENDOR_EXPORT int qvsim_enter(const char *name, int argCount, const long long *args,
                                 int realCount, const double *reals, int *status);
QV_VENDOR_EXPORT void qvsim_leave(int result);
}
