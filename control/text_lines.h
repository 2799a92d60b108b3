// Reading the text files that hosts name (points, frames, vector samples):
// whole lines up to kMaxLineBytes, a trailing CR dropped, numbers in the C
// locale.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class TextLineReader {
 public:
  // A longer line is taken for a file that is not text (or a device without
  // line ends): reading stops there.
  static constexpr size_t kMaxLineBytes = size_t{1} << 20;

  // False when the path cannot be opened for reading or is not a regular
  // file (a folder, a device, a pipe).
  bool Open(const std::string& path);
  // The next line without its end; false at the end of the file, and when
  // reading stopped early (then Failure() says why).
  bool Next(std::string* line);
  // Empty after a clean end of the file; otherwise where and why reading
  // stopped, as "line 12 is longer than 1 MiB".
  const std::string& Failure() const { return failure_; }

 private:
  bool Refill();

  std::unique_ptr<FILE, int (*)(FILE*)> file_{nullptr, std::fclose};
  std::vector<char> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  int64_t linesRead_ = 0;
  std::string failure_;
};

// Up to count numbers from the start of text, read one after another the
// way scanf's %f does (blanks skipped; reading stops at the first word that
// is not a number). Linear in the length of text.
std::vector<double> ScanNumbers(const std::string& text, size_t count);
