// The simulator as tests, tools and benchmarks reach it: the control calls of the
// qvsim file, typed from the simulator's own header, and the driver's and conversion
// library's entry points, each taken by name from a loaded file (the very files the
// library loads, when they come from its folder). The one binding every suite uses.
#pragma once

#include <string>
#include <vector>

#include "sim/control.h"
#include "sim/control_internal.h"
#include "vendor/entry_points.h"

namespace qvtest {

// member, exported name
#define QV_SIM_CONTROL_CALLS(X)        \
  X(setInt, qvsim_set_int)             \
  X(getInt, qvsim_get_int)             \
  X(patternValue, qvsim_pattern_value) \
  X(reset, qvsim_reset)                \
  X(fail, qvsim_fail)                  \
  X(clearFaults, qvsim_clear_faults)   \
  X(script, qvsim_script)              \
  X(journalCount, qvsim_journal_count) \
  X(journalGet, qvsim_journal_get)     \
  X(journalClear, qvsim_journal_clear) \
  X(nextFrameNumber, qvsim_next_frame_number)

struct SimControl {
#define QV_SIM_FIELD(member, name) decltype(&::name) member = nullptr;
  QV_SIM_CONTROL_CALLS(QV_SIM_FIELD)
#undef QV_SIM_FIELD

  // Every journal entry kept, oldest first; their names; how often `name` occurs.
  std::vector<QvSimCall> journal() const;
  std::vector<std::string> names() const;
  int count(const std::string &name) const;
  // The newest entry of `name`; false, leaving *out alone, when there is none.
  bool last(const std::string &name, QvSimCall *out) const;

  // Fresh state and a pattern-mode camera of the given size with a 1 ms exposure.
  void patternCamera(int width, int height) const;
};

// A loaded simulator file. Files stay loaded for the life of the process, so the
// library's own loads of the same files find the same copies.
void *loadSimFile(const std::string &path);

// Resolves every control call from a loaded qvsim file. Returns the names not found,
// empty when all were.
std::string bindSimControl(SimControl &control, void *qvsimModule);
std::string bindDriver(qv::DriverApi &driver, void *pccamModule);
std::string bindConversion(qv::ConversionApi &conversion, void *pcocnvModule);

// Loads the qvsim file at path and binds it; prints what failed and exits the process
// (status 3) when the file or a call is missing, as nothing can run without them.
SimControl loadSimControl(const std::string &qvsimPath);
qv::DriverApi loadDriver(const std::string &pccamPath);
qv::ConversionApi loadConversion(const std::string &pcocnvPath);

}  // namespace qvtest
