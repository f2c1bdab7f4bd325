// What the fuzz targets share beside libFuzzer's FuzzedDataProvider: ints that come up
// at the ends of their range and near 0 often, and failing a property loudly.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Any int or long long, with the ends of the range and the values near 0 coming up
// often.
inline int anyInt(FuzzedDataProvider &in) {
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
      return in.PickValueInArray({INT_MIN, INT_MAX, 0});
    case 1:
      return in.ConsumeIntegral<std::int8_t>();
    case 2:
      return in.ConsumeIntegralInRange(INT_MIN, INT_MIN + 255);
    case 3:
      return in.ConsumeIntegralInRange(INT_MAX - 255, INT_MAX);
    default:
      return in.ConsumeIntegral<int>();
  }
}

inline long long anyLongLong(FuzzedDataProvider &in) {
  if (in.ConsumeBool()) return in.PickValueInArray({LLONG_MIN, LLONG_MAX, 0LL, -1LL});
  return in.ConsumeBool() ? in.ConsumeIntegral<std::int16_t>() : in.ConsumeIntegral<long long>();
}

}  // namespace fuzz

// A violated property: say which, and stop so that the fuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                 \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "property failed at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)
