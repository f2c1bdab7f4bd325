package quorvane.imagej;

import ij.IJ;
import ij.Macro;
import ij.gui.GenericDialog;
import ij.macro.Interpreter;
import ij.plugin.PlugIn;
import ij.util.Tools;

/**
 * A camera command: runs {@link #execute()} and shows any failure as one line, in a
 * dialog when run from the menu, as an error that stops the macro when run from one. No
 * stack trace reaches the user.
 */
abstract class Command implements PlugIn {
  static final String TITLE = "Quorvane";

  /** The command's name in the menu, for messages. */
  abstract String name();

  /** Does the command's work; returns normally also when the user cancels a dialog. */
  abstract void execute() throws UserError;

  @Override
  public final void run(String arg) {
    try {
      execute();
    } catch (UserError e) {
      fail(name() + ": " + e.getMessage());
    } catch (IllegalStateException | IllegalArgumentException e) {
      fail(name() + ": " + e.getMessage());
    } catch (RuntimeException e) {
      // ImageJ stops a macro by throwing this through the plugin; let it pass.
      if (Macro.MACRO_CANCELED.equals(e.getMessage())) throw e;
      fail(name() + " failed: " + e);
    }
  }

  /**
   * Shows the message and, in a macro, stops the macro: ImageJ shows it as the macro's
   * error. A macro run without ImageJ's window (ImageJ -batch) could show no dialog, so
   * there the message goes to the standard error stream and ImageJ ends with status 1,
   * which tells the script that ran it that the macro failed (ImageJ -batch would end
   * with 0 otherwise). The camera is released on the way out.
   */
  static void fail(String message) {
    if (Interpreter.getInstance() != null && IJ.getInstance() == null) {
      System.err.println("Error: " + message);
      System.err.flush();
      System.exit(1);
    }
    IJ.error(TITLE, message);
  }

  /**
   * The next number of the dialog. In a macro a value that is no number is reported as
   * an error naming the option here, instead of by the dialog, whose own message would
   * wait for a click even where no one can give one.
   */
  static double number(GenericDialog gd, String key) throws UserError {
    String options = Macro.getOptions();
    if (options != null) {
      String value = Macro.getValue(options, key, null);
      if (value != null && Double.isNaN(Tools.parseDouble(value))) {
        throw new UserError(key + " must be a number, not '" + value + "'");
      }
    }
    return gd.getNextNumber();
  }

  /** The index of the next choice of the dialog, checked in a macro as {@link #number}. */
  static int choice(GenericDialog gd, String key, String[] items) throws UserError {
    String options = Macro.getOptions();
    if (options != null) {
      String value = Macro.getValue(options, key, null);
      if (value != null && !java.util.Arrays.asList(items).contains(value)) {
        throw new UserError(key + " must be one of " + String.join(", ", items) + ", not '"
            + value + "'");
      }
    }
    return gd.getNextChoiceIndex();
  }

  /** A whole number from a dialog field, with a one-line error naming the option. */
  static int whole(double value, String key, int min, int max) throws UserError {
    if (Double.isNaN(value)) throw new UserError(key + " must be a number");
    if (value != Math.rint(value) || value < min || value > max) {
      throw new UserError(key + " must be a whole number from " + min + " to " + max + ", not "
          + IJ.d2s(value, value == Math.rint(value) ? 0 : 4));
    }
    return (int) value;
  }
}
