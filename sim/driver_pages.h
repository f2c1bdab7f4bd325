// Memory for the simulator's own large blocks (the scene's chart, the scratch frame)
// taken straight from the system in whole pages and given straight back when freed.
// Through malloc, a large block freed once raises glibc's mmap threshold, after which
// blocks of that size come from the allocating thread's arena and stay resident there
// when freed. The chart is made by the board's worker thread, and every board open runs
// a new one, which in a process with many threads (a JVM) may land on another arena: so
// bring-up cycles left a chart's worth of memory in one arena after another, about 90 MB
// at the default sensor size. Frame buffers stay on the heap, where memory checkers see
// any access past their end; they are made by the caller's thread, which keeps its arena.
// Under AddressSanitizer the blocks come from the heap as well, so it checks them.
// driver_pages_posix.cpp (mmap) and driver_pages_win32.cpp (VirtualAlloc) implement it.
#pragma once

#include <cstddef>
#include <new>

namespace qvsim_driver {

// Zero-filled memory of `bytes` bytes on a page boundary; throws std::bad_alloc when the
// system refuses. bytes 0 is taken as 1.
void *allocatePages(std::size_t bytes);
// Gives back memory from allocatePages of the same `bytes`; null is ignored.
void freePages(void *pages, std::size_t bytes) noexcept;

// An allocator for standard containers whose blocks come from allocatePages.
template <typename T>
struct PageAllocator {
  using value_type = T;
  PageAllocator() = default;
  template <typename U>
  PageAllocator(const PageAllocator<U> &) noexcept {}
  T *allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T *>(allocatePages(count * sizeof(T)));
  }
  void deallocate(T *p, std::size_t count) noexcept { freePages(p, count * sizeof(T)); }
  template <typename U>
  bool operator==(const PageAllocator<U> &) const noexcept {
    return true;
  }
};

}  // namespace qvsim_driver
