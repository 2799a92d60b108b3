// A registry file of its own for one test, named by ZCOM_REGISTRY while the
// object lives.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

// Makes a unique folder under /tmp and points ZCOM_REGISTRY at a file named registry in it. The
// constructor does not create that file, so Read gives an empty string until something writes it.
// The destructor restores the variable's earlier value, or unsets it if there was none, and then
// deletes the folder. The variable belongs to the whole process, so objects that overlap must end
// in reverse order.
class TempRegistry {
 public:
  TempRegistry() {
    char pattern[] = "/tmp/zcom-test-XXXXXX";
    folder_ = mkdtemp(pattern);
    path_ = folder_ + "/registry";
    const char* old = getenv("ZCOM_REGISTRY");
    if (old) previous_ = old, hadPrevious_ = true;
    setenv("ZCOM_REGISTRY", path_.c_str(), 1);
  }
  ~TempRegistry() {
    if (hadPrevious_)
      setenv("ZCOM_REGISTRY", previous_.c_str(), 1);
    else
      unsetenv("ZCOM_REGISTRY");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  const std::string& Path() const { return path_; }
  const std::string& Folder() const { return folder_; }
  void Write(const std::string& text) const { std::ofstream(path_, std::ios::binary) << text; }
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string folder_, path_, previous_;
  bool hadPrevious_ = false;
};
