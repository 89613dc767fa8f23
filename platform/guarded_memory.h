// A block of memory between two inaccessible pages: a read or write just
// past either end of it faults. For checking code that must stay inside the
// buffers it is given.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace platform {

class GuardedMemory {
 public:
  // `bytes` of memory; `atEnd` places them against the upper page, else
  // against the lower one.
  GuardedMemory(size_t bytes, bool atEnd) : bytes_(bytes) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t body = (bytes + page - 1) / page * page;
    length_ = body + 2 * page;
    void* p = mmap(nullptr, length_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    base_ = static_cast<uint8_t*>(p);
    mprotect(base_ + page, body, PROT_READ | PROT_WRITE);
    data_ = atEnd ? base_ + page + body - bytes : base_ + page;
  }
  ~GuardedMemory() { munmap(base_, length_); }
  GuardedMemory(const GuardedMemory&) = delete;
  GuardedMemory& operator=(const GuardedMemory&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return bytes_; }
  std::vector<uint8_t> Copy() const { return {data_, data_ + bytes_}; }

 private:
  size_t bytes_;
  size_t length_ = 0;
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
};

}  // namespace platform
