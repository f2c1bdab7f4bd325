#include <gtest/gtest.h>

#include "common/java_calls.h"

namespace qvtest {

QvSimCall TestSim::last(const std::string &name) const {
  QvSimCall call{};
  if (!SimControl::last(name, &call)) ADD_FAILURE() << "no call of " << name;
  return call;
}

}  // namespace qvtest
