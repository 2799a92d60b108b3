// Reading the text files that hosts name (points, frames, vector samples):
// whole lines of any length, a trailing CR dropped, numbers in the C locale.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class TextLineReader {
 public:
  // False when the file cannot be opened for reading.
  bool Open(const std::string& path);
  // The next line without its end; false at the end of the file.
  bool Next(std::string* line);

 private:
  std::unique_ptr<FILE, int (*)(FILE*)> file_{nullptr, std::fclose};
};

// Up to count numbers from the start of text, read one after another the
// way scanf's %f does (blanks skipped; reading stops at the first word that
// is not a number).
std::vector<double> ScanNumbers(const std::string& text, size_t count);
