#include "common/sim_binding.h"

#include <cstdio>
#include <cstdlib>

#include "platform/module.h"

namespace qvtest {

namespace {

[[noreturn]] void die(const std::string &what) {
  std::fprintf(stderr, "simulator binding: %s\n", what.c_str());
  std::fflush(stderr);
  std::exit(3);
}

void note(std::string &missing, const char *name) {
  missing += std::string(missing.empty() ? "" : " ") + name;
}

void *loadOrDie(const std::string &path) {
  void *module = loadSimFile(path);
  if (module == nullptr) die("cannot load " + path);
  return module;
}

template <typename Table, typename Bind>
Table loadTable(const std::string &path, Bind bind) {
  Table table{};
  const std::string missing = bind(table, loadOrDie(path));
  if (!missing.empty()) die(path + " lacks " + missing);
  return table;
}

}  // namespace

void *loadSimFile(const std::string &path) { return qv::platform::loadModule(path.c_str()); }

std::string bindSimControl(SimControl &control, void *qvsimModule) {
  std::string missing;
#define QV_SIM_BIND(member, name)                                                               \
  control.member =                                                                              \
      reinterpret_cast<decltype(control.member)>(qv::platform::findSymbol(qvsimModule, #name)); \
  if (control.member == nullptr) note(missing, #name);
  QV_SIM_CONTROL_CALLS(QV_SIM_BIND)
#undef QV_SIM_BIND
  return missing;
}

// The library's own resolvers fill the tables; what they could not find is named.
#define QV_MISSING(name) \
  if (table.name == nullptr) note(missing, #name);

std::string bindDriver(qv::DriverApi &table, void *pccamModule) {
  std::string missing;
  qv::resolveDriver(table, qv::platform::lookupInModule, pccamModule);
  QV_DRIVER_ENTRY_POINTS(QV_MISSING)
  return missing;
}

std::string bindConversion(qv::ConversionApi &table, void *pcocnvModule) {
  std::string missing;
  qv::resolveConversion(table, qv::platform::lookupInModule, pcocnvModule);
  QV_CONVERSION_ENTRY_POINTS(QV_MISSING)
  return missing;
}
#undef QV_MISSING

SimControl loadSimControl(const std::string &qvsimPath) {
  return loadTable<SimControl>(qvsimPath, bindSimControl);
}

qv::DriverApi loadDriver(const std::string &pccamPath) {
  return loadTable<qv::DriverApi>(pccamPath, bindDriver);
}

qv::ConversionApi loadConversion(const std::string &pcocnvPath) {
  return loadTable<qv::ConversionApi>(pcocnvPath, bindConversion);
}

std::vector<QvSimCall> SimControl::journal() const {
  std::vector<QvSimCall> calls(static_cast<std::size_t>(journalCount()));
  for (std::size_t i = 0; i < calls.size(); ++i) journalGet(static_cast<int>(i), &calls[i]);
  return calls;
}

std::vector<std::string> SimControl::names() const {
  std::vector<std::string> out;
  for (const QvSimCall &call : journal()) out.emplace_back(call.name);
  return out;
}

int SimControl::count(const std::string &name) const {
  int n = 0;
  for (const QvSimCall &call : journal()) n += name == call.name ? 1 : 0;
  return n;
}

bool SimControl::last(const std::string &name, QvSimCall *out) const {
  QvSimCall call{};
  for (int i = journalCount() - 1; i >= 0; --i) {
    if (journalGet(i, &call) != 0 && name == call.name) {
      *out = call;
      return true;
    }
  }
  return false;
}

void SimControl::patternCamera(int width, int height) const {
  reset();
  setInt("width", width);
  setInt("height", height);
  setInt("pattern", 1);
  setInt("exposure_ms", 1);
}

}  // namespace qvtest
