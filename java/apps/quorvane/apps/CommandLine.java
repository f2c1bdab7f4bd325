package quorvane.apps;

import java.io.IOException;
import java.nio.file.AccessDeniedException;
import java.nio.file.FileAlreadyExistsException;
import java.nio.file.FileSystemException;
import java.nio.file.InvalidPathException;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.util.Locale;

/**
 * What the demo and the viewer share on their command lines: reading option values, and
 * the one-line messages and exit statuses of their errors. An error is one line on
 * standard error, {@code quorvane demo: ...}; the exit status is {@value #USAGE} for a
 * command line that cannot be used and {@value #FAILURE} for a failure while running.
 */
public final class CommandLine {
  /** Exit status for a bad command line. */
  public static final int USAGE = 2;
  /** Exit status for a camera or file failure. */
  public static final int FAILURE = 1;

  private CommandLine() {}

  /** A command line that cannot be used; the message is the whole explanation. */
  public static final class UsageException extends Exception {
    private static final long serialVersionUID = 1L;

    public UsageException(String message) {
      super(message);
    }
  }

  /** The value after option {@code args[i - 1]}. */
  public static String value(String[] args, int i, String option) throws UsageException {
    if (i >= args.length) throw new UsageException(option + " needs a value");
    return args[i];
  }

  /**
   * A whole number from {@code min} to {@code max}, for example "--exposure takes
   * milliseconds from 0 to 600000, not abc".
   *
   * @param what what the number counts, such as "milliseconds"
   */
  public static int number(String option, String text, String what, int min, int max)
      throws UsageException {
    try {
      int n = Integer.parseInt(text.trim());
      if (n >= min && n <= max) return n;
    } catch (NumberFormatException e) {
      // reported below
    }
    throw new UsageException(option + " takes " + what + " from " + min + " to " + max + ", not "
        + quoted(text));
  }

  /** A file or folder name; an empty one is refused. */
  public static Path path(String option, String text, String what) throws UsageException {
    if (text.isBlank()) throw new UsageException(option + " takes " + what + ", not " + quoted(text));
    try {
      return Path.of(text);
    } catch (InvalidPathException e) {
      throw new UsageException(option + " takes " + what + ", not " + quoted(text) + ": "
          + e.getReason());
    }
  }

  /** The text as given, quoted when it is empty or has spaces at either end. */
  static String quoted(String text) {
    return text.isEmpty() || !text.equals(text.trim()) ? "'" + text + "'" : text;
  }

  /** "cannot write FILE: reason", for a file or folder that could not be written. */
  public static String cannotWrite(Path file, IOException e) {
    return "cannot write " + file + ": " + reason(e);
  }

  /** Why a file operation failed, in a few words and without the file's name. */
  public static String reason(IOException e) {
    if (e instanceof FileAlreadyExistsException) {
      return ((FileAlreadyExistsException) e).getFile() + " is a file, not a folder";
    }
    if (e instanceof AccessDeniedException) return "permission denied";
    if (e instanceof NoSuchFileException) return "no such file or folder";
    if (e instanceof FileSystemException && ((FileSystemException) e).getReason() != null) {
      String reason = ((FileSystemException) e).getReason();
      return reason.substring(0, 1).toLowerCase(Locale.ROOT) + reason.substring(1);
    }
    return e.getMessage() != null ? e.getMessage() : e.getClass().getSimpleName();
  }
}
