/*
 * Splits a regular file into lines through a block buffer and scans such lines for numbers. Open
 * resets all state, so one reader can serve several files in turn. Next takes bytes between begin_
 * and end_ and calls Refill when the two meet; a failure noted by either stops all further reading
 * until the next Open.
 */
#include "control/text_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/com/c_locale.h"

namespace {

constexpr size_t kReadBlockBytes = 64 * 1024;

}  // namespace

bool TextLineReader::Open(const std::string& path) {
  file_.reset();
  failure_.clear();
  linesRead_ = 0;
  begin_ = end_ = 0;
  // Without O_NONBLOCK, opening a pipe would wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    return false;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file_.reset(::fdopen(fd, "rb"));
  if (!file_) {
    ::close(fd);
    return false;
  }
  buffer_.resize(kReadBlockBytes);
  return true;
}

bool TextLineReader::Refill() {
  begin_ = 0;
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
  if (end_ == 0 && std::ferror(file_.get()))
    failure_ = "reading stopped after line " + std::to_string(linesRead_) + ": " + std::strerror(errno);
  return end_ > 0;
}

bool TextLineReader::Next(std::string* line) {
  if (!file_ || !failure_.empty()) return false;
  line->clear();
  bool anything = false;
  for (;;) {
    if (begin_ == end_ && !Refill()) break;
    anything = true;
    const char* start = buffer_.data() + begin_;
    const void* found = std::memchr(start, '\n', end_ - begin_);
    const size_t length =
        found ? static_cast<size_t>(static_cast<const char*>(found) - start) : end_ - begin_;
    // Tested before the bytes are added, so the caller's string never grows past the limit, even
    // when a line spans many blocks.
    if (line->size() + length > kMaxLineBytes) {
      failure_ = "line " + std::to_string(linesRead_ + 1) + " is longer than 1 MiB";
      return false;
    }
    line->append(start, length);
    begin_ += length;
    if (found) {
      ++begin_;
      break;
    }
  }
  // Text after the last line end still counts as a line: "a\nb" gives two lines, "a\n" only one. A
  // read error in the middle of a line ends reading, and that partial line is not reported as
  // read.
  if (!failure_.empty() || !anything) {
    file_.reset();
    return false;
  }
  ++linesRead_;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

std::vector<double> ScanNumbers(const std::string& text, size_t count) {
  std::vector<double> numbers;
  // text ends in a NUL, so the numbers are read in place.
  const char* rest = text.c_str();
  while (numbers.size() < count) {
    double value;
    const size_t used = ScanTerminatedDoubleC(rest, &value);
    // Zero characters used means that no number starts here, so the result may hold fewer than
    // count numbers.
    if (used == 0) break;
    numbers.push_back(value);
    rest += used;
  }
  return numbers;
}
