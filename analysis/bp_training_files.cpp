#include "analysis/bp_training_files.h"

#include <errno.h>
#include <fcntl.h>
#include <locale.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <floatfann.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "analysis/bp_network.h"
#include "platform/com/c_locale.h"

namespace {

constexpr const char* kRawName = "tmpr.dat";
constexpr const char* kNormalisedName = "tmp.dat";

void AppendValues(std::string& text, const std::vector<float>& values) {
  for (float v : values) {
    text += FormatDoubleC(v, 6);
    text += ' ';
  }
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string Reason(const std::string& path) { return path + ": " + std::strerror(errno); }

// Replaces the file at path with text; never follows a link planted there.
bool ReplaceFile(const std::string& path, const std::string& text, std::string* error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return *error = Reason(path), false;
  const bool written = WriteAll(fd, text);
  const int savedErrno = errno;
  if (close(fd) != 0 || !written) {
    if (!written) errno = savedErrno;
    return *error = Reason(path), false;
  }
  return true;
}

// Writes the pair into folder, holding the lock on "tmp.dat" from before the
// first write; the locked descriptor, or -1.
int WritePair(const std::string& folder, const std::string& rawText, const std::string& normalisedText,
              std::string* error) {
  const std::string normalisedPath = folder + "/" + kNormalisedName;
  const int fd = open(normalisedPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return *error = Reason(normalisedPath), -1;
  int rc;
  while ((rc = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
  }
  bool ok = rc == 0 || (*error = Reason(normalisedPath), false);
  ok = ok && ReplaceFile(folder + "/" + kRawName, rawText, error);
  ok = ok &&
       ((ftruncate(fd, 0) == 0 && WriteAll(fd, normalisedText)) || (*error = Reason(normalisedPath), false));
  if (ok) return fd;
  close(fd);
  return -1;
}

std::string CacheRoot() {
  const char* xdg = getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* user = getpwuid(getuid());
    home = user ? user->pw_dir : nullptr;
  }
  return std::string(home ? home : "") + "/.cache";
}

// The folders made for this process, by cache root; removed with their
// training files when the process ends.
class ProcessFolders {
 public:
  ~ProcessFolders() {
    for (const auto& [root, folder] : folders_) {
      unlink((folder + "/" + kRawName).c_str());
      unlink((folder + "/" + kNormalisedName).c_str());
      rmdir(folder.c_str());
    }
  }
  std::optional<std::string> For(const std::string& root, std::string* error) {
    std::lock_guard lock(mutex_);
    if (auto it = folders_.find(root); it != folders_.end()) return it->second;
    const std::string parent = root + "/zarvo";
    if (mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) return *error = Reason(root), std::nullopt;
    if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) return *error = Reason(parent), std::nullopt;
    std::string pattern = parent + "/training-XXXXXX";
    if (!mkdtemp(pattern.data())) return *error = Reason(pattern), std::nullopt;
    return folders_[root] = pattern;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::string> folders_;
};

ProcessFolders& Folders() {
  static ProcessFolders folders;
  return folders;
}

}  // namespace

std::string TrainingFileText(const std::vector<BPSample>& samples, int inputCount, int outputCount) {
  std::string text = std::to_string(samples.size()) + ' ' + std::to_string(inputCount) + ' ' +
                     std::to_string(outputCount) + ' ';
  for (const BPSample& sample : samples) {
    AppendValues(text, sample.inputs);
    AppendValues(text, sample.outputs);
  }
  return text;
}

std::optional<std::string> ProcessCacheFolder(std::string* error) {
  return Folders().For(CacheRoot(), error);
}

std::optional<TrainingFiles> TrainingFiles::Write(const std::string& libraryFolder,
                                                  const std::string& rawText,
                                                  const std::string& normalisedText, std::string* error) {
  if (int fd = WritePair(libraryFolder, rawText, normalisedText, error); fd >= 0)
    return TrainingFiles(libraryFolder, fd);
  const std::optional<std::string> cache = ProcessCacheFolder(error);
  if (!cache) return std::nullopt;
  if (int fd = WritePair(*cache, rawText, normalisedText, error); fd >= 0) return TrainingFiles(*cache, fd);
  return std::nullopt;
}

TrainingFiles::TrainingFiles(TrainingFiles&& other) noexcept
    : folder_(std::move(other.folder_)), lockFd_(other.lockFd_) {
  other.lockFd_ = -1;
}

void TrainingFiles::Unlock() {
  if (lockFd_ >= 0) close(lockFd_);  // closing the descriptor releases its lock
  lockFd_ = -1;
}

std::string TrainingFiles::NormalisedPath() const { return folder_ + "/" + kNormalisedName; }

bool TrainingFileHoldsItsCounts(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "r"), std::fclose);
  struct stat status {};
  unsigned samples = 0, inputs = 0, outputs = 0;
  if (!file || fstat(fileno(file.get()), &status) != 0 ||
      std::fscanf(file.get(), "%u %u %u", &samples, &inputs, &outputs) != 3)
    return true;  // FANN's reader says what is wrong with it
  if (samples == 0 || inputs == 0 || outputs == 0) {
    // FANN would make tables of no rows and never free them.
    std::fprintf(stderr,
                 "The training file \"%s\" states %u samples of %u inputs and %u outputs; it is not read.\n",
                 path.c_str(), samples, inputs, outputs);
    return false;
  }
  // Every value takes a digit and a blank at least, the last one no blank.
  const unsigned __int128 values = static_cast<unsigned __int128>(samples) * (uint64_t{inputs} + outputs);
  if (values * 2 <= static_cast<unsigned __int128>(status.st_size) + 1) return true;
  std::fprintf(
      stderr,
      "The training file \"%s\" states %u samples of %u inputs and %u outputs, more values than its %lld "
      "bytes can hold; it is not read.\n",
      path.c_str(), samples, inputs, outputs, static_cast<long long>(status.st_size));
  return false;
}

fann_train_data* TrainingFiles::ReadNormalised() const {
  // FANN parses with the thread's numeric locale; the file is in the C one.
  const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
  const locale_t previous = c ? uselocale(c) : static_cast<locale_t>(0);
  // FANN sizes its tables by the counts at the head of the file before it
  // reads a value, so counts that the file cannot hold are refused first.
  fann_train_data* data = TrainingFileHoldsItsCounts(NormalisedPath())
                              ? fann_read_train_from_file(NormalisedPath().c_str())
                              : nullptr;
  if (c) {
    uselocale(previous);
    freelocale(c);
  }
  return data;
}
