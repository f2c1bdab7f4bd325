package quorvane.viewer;

import java.awt.BorderLayout;
import java.awt.Dimension;
import java.awt.Font;
import java.awt.GridBagConstraints;
import java.awt.GridBagLayout;
import java.awt.Insets;
import java.awt.event.WindowAdapter;
import java.awt.event.WindowEvent;
import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.lang.reflect.InvocationTargetException;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.Locale;
import java.util.concurrent.atomic.AtomicReference;
import java.util.function.Supplier;
import javax.swing.BorderFactory;
import javax.swing.ButtonGroup;
import javax.swing.JButton;
import javax.swing.JCheckBox;
import javax.swing.JFileChooser;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JPanel;
import javax.swing.JRadioButton;
import javax.swing.JSlider;
import javax.swing.SwingUtilities;
import javax.swing.WindowConstants;
import javax.swing.filechooser.FileNameExtensionFilter;
import quorvane.CameraException;
import quorvane.ColorFactors;
import quorvane.DisplayRange;
import quorvane.Region;
import quorvane.Settings;

/**
 * The live viewer's window: the camera in video mode, with a display-range control, an
 * "Auto range" button, a "White balance" button for a region dragged over the image, a
 * grey / pseudo-colour / colour switch, a histogram of the last frame, the frame rate
 * with the count of live frames dropped because the screen was slower, and a "Record..."
 * button that records raw 16-bit frames into a TIFF file (showing frames, rate, drops and
 * megabytes as it goes) until "Stop recording".
 *
 * <p>All camera calls run on one worker thread ({@link CameraWorker}); the event thread
 * only submits tasks to it and shows what it hands back. This is the pattern to copy into
 * an application: the camera calls block, for 1200 ms and more in a set-up.
 *
 * <p>Besides the controls, the window offers the few methods a driver needs to use it as
 * a user would (press a button, select a region, read the status line), and reports its
 * progress to {@link #progress()}. {@link ViewerScript} is such a driver.
 */
public final class ViewerWindow {
  private static final int MAX_RAW = 4095;
  /** Longest wait for the worker to end when closing; only a hang takes that long. */
  private static final long CLOSE_TIMEOUT_MS = 120_000;

  private final JFrame window = new JFrame("Quorvane viewer");
  private final ImagePanel imagePanel = new ImagePanel();
  private final HistogramPanel histogramPanel = new HistogramPanel();
  private final JRadioButton grey = new JRadioButton("Grey");
  private final JRadioButton pseudo = new JRadioButton("Pseudo-colour");
  private final JRadioButton colour = new JRadioButton("Colour");
  private final JSlider minSlider = new JSlider(0, MAX_RAW, 0);
  private final JSlider maxSlider = new JSlider(0, MAX_RAW, MAX_RAW);
  private final JLabel minValue = new JLabel();
  private final JLabel maxValue = new JLabel();
  private final JButton autoRange = new JButton("Auto range");
  private final JCheckBox proportional = new JCheckBox("cut a tenth of the image", true);
  private final JButton whiteBalance = new JButton("White balance");
  private final JLabel rate = new JLabel(" ");
  private final JButton record = new JButton("Record...");
  private final JLabel recording = new JLabel(" ");
  private final JLabel status = new JLabel("Starting the camera...");
  private final CameraWorker worker;
  private final ViewerProgress progress = new ViewerProgress();

  // Event thread only.
  private boolean started;
  private boolean colorCamera;
  private boolean settingSliders;
  private boolean recordingNow;

  private ViewerWindow(Settings settings) {
    worker = new CameraWorker(settings, new Events(), imagePanel::area);
  }

  /**
   * Opens the window and starts the camera on its worker thread. Call from any thread
   * but the event thread.
   */
  public static ViewerWindow start(int exposureMs) {
    Settings settings = Settings.builder().exposureMs(exposureMs).triggered(false).build();
    ViewerWindow viewer = new ViewerWindow(settings);
    onEventThread(() -> {
      viewer.build();
      return null;
    });
    viewer.worker.start();
    return viewer;
  }

  // ---- the window --------------------------------------------------------------------

  private void build() {
    ButtonGroup kinds = new ButtonGroup();
    for (JRadioButton b : Arrays.asList(grey, pseudo, colour)) {
      kinds.add(b);
      b.addActionListener(e -> worker.setKind(kind()));
    }
    grey.setSelected(true);
    minSlider.addChangeListener(e -> rangeChanged(minSlider));
    maxSlider.addChangeListener(e -> rangeChanged(maxSlider));
    autoRange.addActionListener(e -> autoRange());
    autoRange.setToolTipText("Display range from the histogram of the selected region, or of"
        + " the whole frame");
    proportional.setToolTipText("Cut a tenth of the image's pixels off each end of the"
        + " histogram instead of 50 pixels");
    whiteBalance.addActionListener(e -> whiteBalance());
    record.addActionListener(e -> recordPressed());
    record.setToolTipText("Record raw 16-bit frames into a TIFF file, without losing any");
    imagePanel.onSelection(r -> enableControls());

    JPanel controls = new JPanel(new GridBagLayout());
    controls.setBorder(BorderFactory.createEmptyBorder(8, 8, 8, 8));
    GridBagConstraints c = new GridBagConstraints();
    c.gridx = 0;
    c.gridwidth = 2;
    c.anchor = GridBagConstraints.WEST;
    c.fill = GridBagConstraints.HORIZONTAL;
    c.insets = new Insets(2, 0, 2, 0);
    controls.add(heading("Display"), c);
    controls.add(grey, c);
    controls.add(pseudo, c);
    controls.add(colour, c);
    controls.add(heading("Display range"), c);
    addSliderRow(controls, "Min", minSlider, minValue);
    addSliderRow(controls, "Max", maxSlider, maxValue);
    c.gridx = 0;
    c.gridwidth = 2;
    controls.add(autoRange, c);
    controls.add(proportional, c);
    controls.add(heading("Colour"), c);
    controls.add(whiteBalance, c);
    controls.add(heading("Recording"), c);
    controls.add(record, c);
    controls.add(recording, c);
    controls.add(heading("Histogram"), c);
    controls.add(histogramPanel, c);
    c.weighty = 1;
    controls.add(rate, c);
    updateRangeLabels();

    JPanel statusBar = new JPanel(new BorderLayout());
    statusBar.setBorder(BorderFactory.createEmptyBorder(4, 8, 4, 8));
    statusBar.add(status, BorderLayout.CENTER);

    window.setDefaultCloseOperation(WindowConstants.DO_NOTHING_ON_CLOSE);
    window.getContentPane().add(imagePanel, BorderLayout.CENTER);
    window.getContentPane().add(controls, BorderLayout.EAST);
    window.getContentPane().add(statusBar, BorderLayout.SOUTH);
    enableControls();
    window.pack();
    window.setLocationByPlatform(true);
    window.setVisible(true);
  }

  private static JLabel heading(String text) {
    JLabel label = new JLabel(text);
    label.setFont(label.getFont().deriveFont(Font.BOLD));
    label.setBorder(BorderFactory.createEmptyBorder(6, 0, 0, 0));
    return label;
  }

  private static void addSliderRow(JPanel panel, String name, JSlider slider, JLabel value) {
    GridBagConstraints c = new GridBagConstraints();
    c.gridx = 0;
    c.gridwidth = 2;
    c.anchor = GridBagConstraints.WEST;
    JPanel row = new JPanel(new BorderLayout(6, 0));
    JLabel label = new JLabel(name);
    label.setPreferredSize(new Dimension(30, label.getPreferredSize().height));
    row.add(label, BorderLayout.WEST);
    slider.setPreferredSize(new Dimension(170, slider.getPreferredSize().height));
    row.add(slider, BorderLayout.CENTER);
    value.setPreferredSize(new Dimension(40, value.getPreferredSize().height));
    row.add(value, BorderLayout.EAST);
    panel.add(row, c);
  }

  private CameraWorker.Kind kind() {
    if (colour.isSelected()) return CameraWorker.Kind.COLOR;
    if (pseudo.isSelected()) return CameraWorker.Kind.PSEUDO_COLOR;
    return CameraWorker.Kind.GREY;
  }

  private void enableControls() {
    // The library gives pseudo-colour on a monochrome camera and colour on a colour one.
    grey.setEnabled(started);
    pseudo.setEnabled(started && !colorCamera);
    colour.setEnabled(started && colorCamera);
    pseudo.setToolTipText(colorCamera ? "a monochrome camera gives pseudo-colour" : null);
    colour.setToolTipText(colorCamera ? null : "needs a colour camera (--color)");
    proportional.setEnabled(started);
    // While recording the camera keeps its settings: what would change them waits.
    boolean idle = started && !recordingNow;
    minSlider.setEnabled(idle);
    maxSlider.setEnabled(idle);
    autoRange.setEnabled(idle);
    whiteBalance.setEnabled(idle && colorCamera && imagePanel.selection() != null);
    record.setEnabled(started);
    record.setText(recordingNow ? "Stop recording" : "Record...");
    whiteBalance.setToolTipText(!colorCamera ? "needs a colour camera (--color)"
        : "Balance the colours over the selected region, which should be neutral grey");
  }

  private void updateRangeLabels() {
    minValue.setText(Integer.toString(minSlider.getValue()));
    maxValue.setText(Integer.toString(maxSlider.getValue()));
  }

  private void setSliders(DisplayRange range) {
    settingSliders = true;
    try {
      minSlider.setValue(Math.max(0, Math.min(MAX_RAW, range.min())));
      maxSlider.setValue(Math.max(0, Math.min(MAX_RAW, range.max())));
    } finally {
      settingSliders = false;
    }
    updateRangeLabels();
  }

  /** A new display range is applied by a set-up, once the user lets go of the slider. */
  private void rangeChanged(JSlider slider) {
    updateRangeLabels();
    if (settingSliders || slider.getValueIsAdjusting() || !started) return;
    int min = minSlider.getValue();
    int max = maxSlider.getValue();
    status.setText("Applying display range " + min + ".." + max + "...");
    worker.submit("Set-up", camera -> {
      camera.setUp(camera.settings().toBuilder().displayRange(min, max).build());
      return camera.settings().displayRange();
    }, range -> {
      status.setText("Display range " + range.min() + ".." + range.max());
      progress.actionDone();
    });
  }

  private void autoRange() {
    Region region = imagePanel.selection();
    boolean tenth = proportional.isSelected();
    status.setText("Auto range...");
    worker.submit("Auto range", camera -> camera.autoRange(
        region != null ? region : camera.wholeImage(), tenth), range -> {
          setSliders(range);
          status.setText("Auto range " + (region != null ? "over the region" : "over the frame")
              + ": " + range.min() + ".." + range.max());
          progress.actionDone();
        });
  }

  private void whiteBalance() {
    Region region = imagePanel.selection();
    if (region == null) return;
    status.setText("White balance...");
    worker.submit("White balance", camera -> camera.whiteBalance(region), factors -> {
      status.setText(factorsText(factors));
      progress.actionDone();
    });
  }

  /** "Record...": asks for a file and starts; "Stop recording": ends the recording. */
  private void recordPressed() {
    if (recordingNow) {
      worker.stopRecording();
      status.setText("Stopping the recording...");
      return;
    }
    JFileChooser chooser = new JFileChooser();
    chooser.setDialogTitle("Record into");
    chooser.setFileFilter(new FileNameExtensionFilter("TIFF files", "tif", "tiff"));
    chooser.setSelectedFile(new File("recording.tif"));
    if (chooser.showSaveDialog(window) != JFileChooser.APPROVE_OPTION) return;
    Path file = chooser.getSelectedFile().toPath();
    String name = file.getFileName().toString().toLowerCase(Locale.ROOT);
    if (!name.endsWith(".tif") && !name.endsWith(".tiff")) {
      file = file.resolveSibling(file.getFileName() + ".tif");
    }
    startRecording(file);
  }

  private void startRecording(Path file) {
    recordingNow = true;
    enableControls();
    recording.setText("starting...");
    status.setText("Recording " + file.getFileName() + "...");
    worker.startRecording(file);
  }

  private static String recordingText(CameraWorker.Recording r) {
    return String.format(Locale.ROOT, "%d frames, %.1f frames/s, %d dropped, %.1f MB", r.frames,
        r.framesPerSecond, r.dropped, r.bytes / 1e6);
  }

  private static String factorsText(ColorFactors f) {
    return "White balance: red " + f.red() + ", green " + f.green() + ", blue " + f.blue();
  }

  private final class Events implements CameraWorker.Listener {
    @Override
    public void started(int sensorWidth, int sensorHeight, boolean color, Settings settings) {
      started = true;
      colorCamera = color;
      (color ? colour : grey).setSelected(true);
      worker.setKind(kind());
      setSliders(settings.displayRange());
      enableControls();
      window.setTitle("Quorvane viewer - " + (color ? "colour" : "monochrome") + " camera "
          + sensorWidth + " x " + sensorHeight);
      status.setText("Live, video mode, exposure " + settings.exposureMs() + " ms");
    }

    @Override
    public void frame(CameraWorker.Frame frame) {
      worker.recycle(imagePanel.show(frame.image, frame.display));
      histogramPanel.show(frame.histogram);
      rate.setText(String.format(Locale.ROOT, "%.1f frames/s, frame %d, %d dropped",
          frame.framesPerSecond, frame.number, frame.dropped));
      progress.frameShown();
    }

    @Override
    public void failed(String what, Exception e, boolean task) {
      String text = e instanceof CameraException ? e.getMessage() : e.toString();
      status.setText(what + ": " + text);
      progress.failed(what + ": " + text, task);
    }

    @Override
    public void recording(CameraWorker.Recording r) {
      if (!recordingNow) return;
      recording.setText(recordingText(r));
      status.setText("Recording " + r.file.getFileName() + ": " + recordingText(r));
    }

    @Override
    public void recorded(CameraWorker.Recording r, Exception failure) {
      recordingNow = false;
      enableControls();
      recording.setText(recordingText(r));
      if (failure == null) {
        status.setText("Recorded " + r.frames + " frames to " + r.file);
        progress.actionDone();
      } else {
        String text = failure instanceof IOException || failure instanceof CameraException
            ? failure.getMessage() : failure.toString();
        status.setText("Recording: " + text);
        progress.failed("Recording: " + text, true);
      }
    }

    @Override
    public void stopped() {
      started = false;
      recordingNow = false;
      enableControls();
      progress.stopped();
    }
  }

  // ---- driving it as a user would ---------------------------------------------------

  /** What the window has shown and answered so far. */
  public ViewerProgress progress() {
    return progress;
  }

  /**
   * Runs {@code action} on the event thread when the user closes the window; the window
   * then stays open until {@link #close()}.
   */
  public void onCloseRequest(Runnable action) {
    onEventThread(() -> {
      window.addWindowListener(new WindowAdapter() {
        @Override
        public void windowClosing(WindowEvent e) {
          action.run();
        }
      });
      return null;
    });
  }

  /** Selects a region of the frame, as a drag would. */
  public void selectRegion(Region region) {
    onEventThread(() -> {
      imagePanel.setSelection(region);
      return null;
    });
  }

  /** Clicks "Auto range"; false, and nothing done, while the button is disabled. */
  public boolean pressAutoRange() {
    return onEventThread(() -> press(autoRange));
  }

  /**
   * Clicks "White balance", enabled on a colour camera with a region selected; false, and
   * nothing done, while it is disabled.
   */
  public boolean pressWhiteBalance() {
    return onEventThread(() -> press(whiteBalance));
  }

  /** True for a colour camera, once the camera is up. */
  public boolean colorCamera() {
    return onEventThread(() -> colorCamera);
  }

  private static boolean press(JButton button) {
    if (!button.isEnabled()) return false;
    button.doClick();
    return true;
  }

  /**
   * Starts recording into {@code file}, as "Record..." does after its file dialog; the
   * end of the recording counts as an action done (or a failure) in {@link #progress()}.
   */
  public void pressRecord(Path file) {
    onEventThread(() -> {
      if (!recordingNow) startRecording(file);
      return null;
    });
  }

  /** Clicks "Stop recording". */
  public void pressStopRecording() {
    onEventThread(() -> {
      if (recordingNow) record.doClick();
      return null;
    });
  }

  /** The recording's line: frames, rate, drops and megabytes. */
  public String recordingText() {
    return onEventThread(recording::getText);
  }

  /** The frame-rate line: frames per second, frame number and live frames dropped. */
  public String rateText() {
    return onEventThread(rate::getText);
  }

  /** The display range the sliders show. */
  public DisplayRange displayRange() {
    return onEventThread(() -> new DisplayRange(minSlider.getValue(), maxSlider.getValue()));
  }

  /** The text of the status line. */
  public String statusText() {
    return onEventThread(status::getText);
  }

  /** The window's contents as an image, drawn as they are on screen. */
  public BufferedImage screenshot() {
    return onEventThread(() -> Screenshot.paint(window.getRootPane()));
  }

  /**
   * Stops the camera, closes it and closes the window. Waits for that unless called on
   * the event thread.
   */
  public void close() throws InterruptedException {
    worker.requestStop();
    if (SwingUtilities.isEventDispatchThread()) {
      window.dispose();
      return;
    }
    // The frame under way finishes first, unless it hangs: the window closes after
    // CLOSE_TIMEOUT_MS in any case.
    worker.join(CLOSE_TIMEOUT_MS);
    onEventThread(() -> {
      window.dispose();
      return null;
    });
  }

  private static <T> T onEventThread(Supplier<T> action) {
    if (SwingUtilities.isEventDispatchThread()) return action.get();
    AtomicReference<T> result = new AtomicReference<>();
    try {
      SwingUtilities.invokeAndWait(() -> result.set(action.get()));
    } catch (InterruptedException e) {
      Thread.currentThread().interrupt();
      throw new IllegalStateException("interrupted", e);
    } catch (InvocationTargetException e) {
      Throwable cause = e.getCause();
      if (cause instanceof RuntimeException) throw (RuntimeException) cause;
      if (cause instanceof Error) throw (Error) cause;
      throw new IllegalStateException(cause);
    }
    return result.get();
  }
}
