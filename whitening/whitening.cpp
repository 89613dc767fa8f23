/*
 * Loads the whitening library on demand and calls its four entry points through pointers found by
 * name. The first Function call opens the library, preferring a file beside the executable, and
 * later calls reuse that handle. Each wrapper looks its symbol up once and keeps the pointer in a
 * member. Failures surface as MissingLibrary or MissingFunction, and Velarix gives one instance
 * per process.
 */
#include "whitening/whitening.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace whitening {
namespace {

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // An unreadable /proc/self/exe yields an empty folder, which makes Function fall back to the
  // bare name.
  return error ? std::filesystem::path() : self.parent_path();
}

template <typename Pointer>
Pointer Cached(Pointer& cache, void* address) {
  cache = reinterpret_cast<Pointer>(address);
  return cache;
}

}  // namespace

Library::Library(std::string fileName) : fileName_(std::move(fileName)) {}

Library::~Library() {
  if (handle_) dlclose(handle_);
}

void* Library::Function(const char* name) {
  if (!handle_) {
    // A file beside the executable is the one meant, even when it fails to
    // load; only without one does the system's search take over. A bare
    // name never makes the loader look in the current folder.
    const std::filesystem::path folder = ExecutableFolder();
    const std::filesystem::path beside = folder / fileName_;
    std::error_code error;
    // With an error code, a failed check counts as no file instead of throwing.
    const bool there = !folder.empty() && std::filesystem::exists(beside, error);
    const std::string target = there ? beside.string() : fileName_;
    // RTLD_NOW resolves the library's symbols at load, so unresolved dependencies fail here
    // instead of at a later call.
    handle_ = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
      const char* reason = dlerror();
      // handle_ stays null, so the next call tries to load again.
      throw MissingLibrary(fileName_, reason ? reason : "not found");
    }
    loadedFrom_ = target;
  }
  void* address = dlsym(handle_, name);
  if (!address) throw MissingFunction(name);
  return address;
}

int32_t Library::GetSkinRawArea(const uint8_t* src, int32_t width, int32_t height, int32_t stride,
                                uint8_t* mask) {
  // If the lookup throws, skin_ stays null and the next call looks again.
  Skin f = skin_ ? skin_ : Cached(skin_, Function("GetSkinRawArea"));
  return f(src, width, height, stride, mask);
}

int32_t Library::SkinWhiteningUseColorBalance(const uint8_t* src, uint8_t* dst, const uint8_t* mask,
                                              int32_t width, int32_t height, int32_t stride,
                                              int32_t strength) {
  Whiten f = colorBalance_ ? colorBalance_ : Cached(colorBalance_, Function("SkinWhiteningUseColorBalance"));
  return f(src, dst, mask, width, height, stride, strength);
}

int32_t Library::SkinWhiteningUseLogCurve(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width,
                                          int32_t height, int32_t stride, int32_t strength) {
  Whiten f = logCurve_ ? logCurve_ : Cached(logCurve_, Function("SkinWhiteningUseLogCurve"));
  return f(src, dst, mask, width, height, stride, strength);
}

int32_t Library::SkinWhiteningUseWhiteMask(const uint8_t* src, uint8_t* dst, const uint8_t* mask,
                                           int32_t width, int32_t height, int32_t stride, int32_t strength) {
  Whiten f = whiteMask_ ? whiteMask_ : Cached(whiteMask_, Function("SkinWhiteningUseWhiteMask"));
  return f(src, dst, mask, width, height, stride, strength);
}

Library& Velarix() {
  // Created on first use; the library itself opens only when a function is first called.
  static Library library("libvelarix.so");
  return library;
}

}  // namespace whitening
