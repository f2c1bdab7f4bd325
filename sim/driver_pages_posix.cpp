// POSIX page memory: anonymous private mappings, zero-filled by the system. Under
// AddressSanitizer, heap blocks on a page boundary instead, which it can check.
#if !defined(_WIN32)

#include <sys/mman.h>

#include <cstring>

#include "sim/driver_pages.h"

#if defined(__SANITIZE_ADDRESS__)
#define QVSIM_PAGES_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QVSIM_PAGES_FROM_HEAP 1
#endif
#endif

namespace qvsim_driver {

namespace {
constexpr std::size_t kPageBytes = 4096;
}

void *allocatePages(std::size_t bytes) {
  if (bytes == 0) bytes = 1;
#if defined(QVSIM_PAGES_FROM_HEAP)
  void *pages = ::operator new (bytes, std::align_val_t{kPageBytes});
  std::memset(pages, 0, bytes);
  return pages;
#else
  void *pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  return pages;
#endif
}

void freePages(void *pages, std::size_t bytes) noexcept {
  if (pages == nullptr) return;
#if defined(QVSIM_PAGES_FROM_HEAP)
  (void)bytes;
  ::operator delete (pages, std::align_val_t{kPageBytes});
#else
  munmap(pages, bytes == 0 ? 1 : bytes);
#endif
}

}  // namespace qvsim_driver

#endif
