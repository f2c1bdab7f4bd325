// What the fuzz targets share beside libFuzzer's FuzzedDataProvider: ints that come up
// at the ends of their range and near 0 often, and failing a property loudly.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Any int, with the ends of the range and the small values near 0 coming up often.
inline int anyInt(FuzzedDataProvider &in) {
  switch (in.ConsumeIntegralInRange(0, 7)) {
    case 0:
      return INT_MIN;
    case 1:
      return INT_MAX;
    case 2:
      return 0;
    case 3:
      return in.ConsumeIntegral<std::int8_t>();
    case 4:
      return in.ConsumeIntegralInRange(INT_MIN, INT_MIN + 255);
    case 5:
      return in.ConsumeIntegralInRange(INT_MAX - 255, INT_MAX);
    default:
      return in.ConsumeIntegral<int>();
  }
}

inline long long anyLongLong(FuzzedDataProvider &in) {
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return LLONG_MIN;
    case 1:
      return LLONG_MAX;
    case 2:
      return in.ConsumeIntegral<std::int16_t>();
    default:
      return in.ConsumeIntegral<long long>();
  }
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
