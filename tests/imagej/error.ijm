// Runs one command that must fail: the argument is "COMMAND|OPTIONS". The command's
// error stops the macro, so the line after it never prints.
parts = split(getArgument(), "|");
if (parts.length > 1) run(parts[0], parts[1]);
else run(parts[0]);
print("FAIL: the macro went on after the error");
