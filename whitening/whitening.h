// The whitening library's four functions, called through a loader: the
// library is loaded at the first call of one of its functions and stays
// loaded; each function's address is looked up at its own first call.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace whitening {

// The library, or one of its functions, cannot be had.
class Unavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class MissingLibrary : public Unavailable {
 public:
  MissingLibrary(std::string file, const std::string& reason)
      : Unavailable("cannot load " + file + ": " + reason), file_(std::move(file)) {}
  const std::string& file() const { return file_; }

 private:
  std::string file_;
};

class MissingFunction : public Unavailable {
 public:
  explicit MissingFunction(std::string function)
      : Unavailable("the whitening library lacks " + function), function_(std::move(function)) {}
  const std::string& function() const { return function_; }

 private:
  std::string function_;
};

// A whitening library found by its file name: first in the folder of this
// program's executable, then through the system's usual library search
// (never in the current folder). Loading is tried again at each call until
// it succeeds. Throws MissingLibrary or MissingFunction.
class Library {
 public:
  explicit Library(std::string fileName);
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  const std::string& fileName() const { return fileName_; }
  // Where the library was loaded from; empty before it is loaded.
  const std::string& loadedFrom() const { return loadedFrom_; }

  int32_t GetSkinRawArea(const uint8_t* src, int32_t width, int32_t height, int32_t stride, uint8_t* mask);
  int32_t SkinWhiteningUseColorBalance(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width,
                                       int32_t height, int32_t stride, int32_t strength);
  int32_t SkinWhiteningUseLogCurve(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width,
                                   int32_t height, int32_t stride, int32_t strength);
  int32_t SkinWhiteningUseWhiteMask(const uint8_t* src, uint8_t* dst, const uint8_t* mask, int32_t width,
                                    int32_t height, int32_t stride, int32_t strength);

 private:
  using Skin = int32_t (*)(const uint8_t*, int32_t, int32_t, int32_t, uint8_t*);
  using Whiten = int32_t (*)(const uint8_t*, uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t);

  void* Function(const char* name);

  std::string fileName_;
  std::string loadedFrom_;
  void* handle_ = nullptr;
  Skin skin_ = nullptr;
  Whiten colorBalance_ = nullptr;
  Whiten logCurve_ = nullptr;
  Whiten whiteMask_ = nullptr;
};

// The tool's whitening library, libvelarix.so.
Library& Velarix();

}  // namespace whitening
