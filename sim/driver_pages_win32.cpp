// Windows page memory: committed virtual memory, zero-filled by the system.
#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "sim/driver_pages.h"

namespace qvsim_driver {

void *allocatePages(std::size_t bytes) {
  void *pages =
      VirtualAlloc(nullptr, bytes == 0 ? 1 : bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (pages == nullptr) throw std::bad_alloc();
  return pages;
}

void freePages(void *pages, std::size_t) noexcept {
  if (pages != nullptr) VirtualFree(pages, 0, MEM_RELEASE);
}

}  // namespace qvsim_driver

#endif
