package quorvane.imagej;

import java.io.File;
import java.net.URISyntaxException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.CodeSource;
import java.util.ArrayList;
import java.util.List;
import quorvane.Camera;
import quorvane.CameraException;

/**
 * Finds and loads QuorvaneNative for the plugin, trying in this order:
 * <ol>
 *   <li>the folder {@code Quorvane} beside the plugin jar, where a user copies the library
 *       and the vendor libraries;
 *   <li>the file named by the system property {@code quorvane.library};
 *   <li>the folders of {@code java.library.path}.
 * </ol>
 * The first file that exists and loads wins. When none does, the error names every place
 * looked at and why it did not serve.
 */
final class LibraryFinder {
  static final String FOLDER = "Quorvane";
  static final String PROPERTY = "quorvane.library";
  static final String FILE = System.mapLibraryName("QuorvaneNative");

  private final Path pluginFolder;

  /** @param pluginFolder the folder holding the plugin jar, or null when unknown */
  LibraryFinder(Path pluginFolder) {
    this.pluginFolder = pluginFolder;
  }

  /** A finder for the plugin jar this class was loaded from. */
  static LibraryFinder forPlugin() {
    return new LibraryFinder(jarFolder());
  }

  /** The folder of the jar (or class folder) holding this class, or null. */
  static Path jarFolder() {
    try {
      CodeSource source = LibraryFinder.class.getProtectionDomain().getCodeSource();
      if (source == null || source.getLocation() == null) return null;
      Path location = Path.of(source.getLocation().toURI());
      return Files.isDirectory(location) ? location : location.getParent();
    } catch (URISyntaxException | IllegalArgumentException | SecurityException e) {
      return null;
    }
  }

  /** The places looked at, in order: each a candidate file and how it was found. */
  List<Path> candidates() {
    List<Path> files = new ArrayList<>();
    if (pluginFolder != null) files.add(pluginFolder.resolve(FOLDER).resolve(FILE));
    String property = System.getProperty(PROPERTY);
    if (property != null && !property.isBlank()) files.add(Path.of(property));
    for (Path folder : libraryPath()) files.add(folder.resolve(FILE));
    return files;
  }

  private static List<Path> libraryPath() {
    List<Path> folders = new ArrayList<>();
    String path = System.getProperty("java.library.path", "");
    for (String entry : path.split(File.pathSeparator)) {
      if (entry.isBlank()) continue;
      try {
        folders.add(Path.of(entry));
      } catch (IllegalArgumentException e) {
        // A malformed entry cannot hold the library; skip it.
      }
    }
    return folders;
  }

  /**
   * Loads the library from the first place that has it.
   *
   * @return the file loaded
   * @throws UserError naming every place looked at, when none served
   */
  Path load() throws UserError {
    List<String> tried = new ArrayList<>();
    for (Path file : candidates()) {
      if (!Files.isRegularFile(file)) continue;
      try {
        Camera.loadLibrary(file);
        return file;
      } catch (CameraException e) {
        Throwable cause = e.getCause();
        tried.add(file + " (" + (cause != null ? cause.getMessage() : e.getMessage()) + ")");
      }
    }
    throw new UserError(FILE + " could not be loaded (status " + CameraException.NOT_LOADED
        + ": " + CameraException.describe(CameraException.NOT_LOADED) + "). Looked in: "
        + describePlaces(tried) + ".");
  }

  private String describePlaces(List<String> failures) {
    List<String> places = new ArrayList<>();
    if (pluginFolder != null) {
      places.add("the folder " + pluginFolder.resolve(FOLDER) + " beside the plugin");
    } else {
      places.add("the folder " + FOLDER + " beside the plugin (plugin location unknown)");
    }
    String property = System.getProperty(PROPERTY);
    places.add(property == null || property.isBlank() ? "the property " + PROPERTY + " (not set)"
        : "the property " + PROPERTY + " = " + property);
    places.add("java.library.path = " + System.getProperty("java.library.path", ""));
    String text = String.join("; ", places);
    if (!failures.isEmpty()) text += "; found but failed to load: " + String.join("; ", failures);
    return text;
  }
}
