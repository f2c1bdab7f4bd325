/**
 * Files of frames: {@link quorvane.io.TiffRecorder} records a frame stream into
 * multi-page 16-bit TIFF files that ImageJ, Fiji and tifffile open as time series, with a
 * CSV sidecar of every frame's index, times and settings.
 */
package quorvane.io;
