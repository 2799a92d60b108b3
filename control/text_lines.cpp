#include "control/text_lines.h"

#include <sys/types.h>

#include <cstdlib>

#include "platform/com/c_locale.h"

bool TextLineReader::Open(const std::string& path) {
  file_.reset(std::fopen(path.c_str(), "rb"));
  return file_ != nullptr;
}

bool TextLineReader::Next(std::string* line) {
  if (!file_) return false;
  char* buffer = nullptr;
  size_t capacity = 0;
  const ssize_t length = getline(&buffer, &capacity, file_.get());
  if (length >= 0) line->assign(buffer, static_cast<size_t>(length));
  std::free(buffer);
  if (length < 0) return false;
  if (!line->empty() && line->back() == '\n') line->pop_back();
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

std::vector<double> ScanNumbers(const std::string& text, size_t count) {
  std::vector<double> numbers;
  std::string_view rest(text);
  while (numbers.size() < count) {
    double value;
    const size_t used = ScanDoubleC(rest, &value);
    if (used == 0) break;
    numbers.push_back(value);
    rest.remove_prefix(used);
  }
  return numbers;
}
