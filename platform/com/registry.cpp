/*
 * Stores the registry as sorted key and value strings in a text file, and serves look-ups from a
 * copy kept in memory. Reading goes from opening and checking the file through a size-limited read
 * to the parser. Load does this afresh on every call, while Current first compares the file on
 * disk with the version it last read. Update takes the file lock, loads, lets the caller change
 * the map, checks it, and renames a finished temporary file over the old one.
 */
#include "platform/com/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <new>

namespace zcom {

namespace {

constexpr std::string_view kSeparator = " = ";
constexpr std::string_view kHeader = "# zcom registry\n";

// A key starting with '#' would be read back as a comment, and one containing the separator would
// be split too early. Refusing the empty key also lets Parse reject lines that match no form.
bool ValidKey(std::string_view key) {
  return !key.empty() && key.find('\n') == std::string_view::npos &&
         key.find('\r') == std::string_view::npos && key.find('\0') == std::string_view::npos &&
         key.find(kSeparator) == std::string_view::npos && key.front() != '#' && key.front() != ' ' &&
         key.back() != ' ';
}

bool ValidValue(std::string_view value) {
  return value.find('\n') == std::string_view::npos && value.find('\r') == std::string_view::npos &&
         value.find('\0') == std::string_view::npos;
}

// Adds entries as it goes, so a bad line leaves the earlier ones in the map; Load therefore parses
// into a map of its own. When a key occurs twice, the later line wins.
HRESULT Parse(std::string_view text, Registry::Entries* entries, std::string* error) {
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (line.empty() || line.front() == '#') continue;
    // The first separator splits the line, so "a = b = c" gives key "a" and value "b = c". The
    // second form accepts "a =", where the space after the sign is gone.
    size_t sep = line.find(kSeparator);
    std::string_view key, value;
    if (sep != std::string_view::npos) {
      key = line.substr(0, sep);
      value = line.substr(sep + kSeparator.size());
    } else if (line.size() > 2 && line.substr(line.size() - 2) == " =") {
      key = line.substr(0, line.size() - 2);  // an entry with an empty value
    } else {
      key = {};
    }
    if (!ValidKey(key) || !ValidValue(value)) {
      if (error) *error = "registry line " + std::to_string(lineNumber) + " is not 'key = value'";
      return REGDB_E_READREGDB;
    }
    (*entries)[std::string(key)] = std::string(value);
  }
  return S_OK;
}

// Comments in the file other than the header do not survive an update, since Parse drops them and
// only the map is written back.
std::string Serialise(const Registry::Entries& entries) {
  std::string text(kHeader);
  for (const auto& [key, value] : entries) {
    text += key;
    text += kSeparator;
    text += value;
    text += '\n';
  }
  return text;
}

// write may accept only part of the data, so the loop continues from the first unwritten byte and
// repeats a call that a signal interrupted.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Reads errno, so call it before another system call can overwrite the reason for the failure.
void SetError(std::string* error, const std::string& what) {
  if (error) *error = what + ": " + std::strerror(errno);
}

// Holds the exclusive lock of a registry for the life of the object.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Opens the registry file for reading: *fd is -1 when there is none.
HRESULT OpenRegistryFile(const std::string& path, int* fd, struct stat* status, std::string* error) {
  // Without O_NONBLOCK, opening a pipe would wait for a writer.
  *fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // A missing file is a success with *fd at -1, so callers must look at both the result and the
  // descriptor. A descriptor that is not -1 belongs to the caller.
  if (*fd < 0) {
    if (errno == ENOENT) return S_OK;
    SetError(error, "cannot read registry " + path);
    return REGDB_E_READREGDB;
  }
  const char* refusal = nullptr;
  // Examines the open descriptor rather than the path, so the answer holds for the file that will
  // be read even if the path is replaced meanwhile.
  if (::fstat(*fd, status) != 0)
    refusal = "cannot be examined";
  else if (!S_ISREG(status->st_mode))
    refusal = "is not a regular file";
  else if (status->st_size > Registry::kMaxFileBytes)
    refusal = "is larger than 16 MiB";
  if (!refusal) return S_OK;
  ::close(*fd);
  *fd = -1;
  if (error) *error = "registry " + path + " " + refusal;
  return REGDB_E_READREGDB;
}

// Reads at most kMaxFileBytes: the file may have grown since it was opened.
HRESULT ReadRegistryText(int fd, const std::string& path, std::string* text, std::string* error) {
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, "cannot read registry " + path);
      return REGDB_E_READREGDB;
    }
    text->append(buffer, static_cast<size_t>(n));
    // Tested after appending, so the text can pass the limit by up to one buffer before it is
    // refused; a file of exactly the limit is accepted.
    if (text->size() > static_cast<size_t>(Registry::kMaxFileBytes)) {
      if (error) *error = "registry " + path + " is larger than 16 MiB";
      return REGDB_E_READREGDB;
    }
  }
  return S_OK;
}

// Leaves fd open in every case: Load closes it afterwards, while Current keeps it with the
// snapshot.
HRESULT ReadRegistry(int fd, const std::string& path, Registry::Entries* entries, std::string* error) {
  std::string text;
  HRESULT hr = ReadRegistryText(fd, path, &text, error);
  return SUCCEEDED(hr) ? Parse(text, entries, error) : hr;
}

HRESULT OutOfMemory(const std::string& path, std::string* error) {
  if (error) *error = "out of memory while reading registry " + path;
  return E_OUTOFMEMORY;
}

bool SameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// What tells one state of a registry file from another.
struct FileVersion {
  // Device and inode reveal a file renamed into place; size and times reveal an edit of the same
  // file.
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  explicit FileVersion(const struct stat& s)
      : device(s.st_dev), inode(s.st_ino), size(s.st_size), modified(s.st_mtim), changed(s.st_ctim) {}
  bool operator==(const FileVersion& o) const {
    return device == o.device && inode == o.inode && size == o.size && SameTime(modified, o.modified) &&
           SameTime(changed, o.changed);
  }
};

// File times are coarse (a clock tick, two seconds on some file systems): a
// file changed this shortly before it was read may change again without its
// times showing it.
constexpr long long kDoubtfulTimeNs = 2'000'000'000;

// With a change at 100.5 s and a read at 102.0 s the gap is 1.5 s, which is in doubt; a read at
// 103.0 s gives 2.5 s and is clear. A time in the future gives a negative gap and so counts as in
// doubt.
bool ClearlyBefore(const timespec& time, const timespec& readTime) {
  const long long ns = (static_cast<long long>(readTime.tv_sec) - time.tv_sec) * 1'000'000'000 +
                       (readTime.tv_nsec - time.tv_nsec);
  return ns > kDoubtfulTimeNs;
}

// The entries last read, with the version of the file they came from. Its
// descriptor stays open so that the inode number cannot be given to another
// file while the entries are kept.
struct RegistrySnapshot {
  std::string path;
  FileVersion version{{}};
  // While this is false the snapshot is never reused, so a freshly changed file is read at every
  // look-up until its times are old enough.
  bool timesTell = false;
  int fd = -1;
  std::shared_ptr<const Registry::Entries> entries;

  bool Serves(const std::string& wanted) const {
    struct stat status;
    return entries && timesTell && path == wanted && ::stat(wanted.c_str(), &status) == 0 &&
           FileVersion(status) == version;
  }
  // The struct has no destructor, so the old descriptor must be closed here before its number is
  // overwritten. Callers that still hold the old entries keep them alive through their shared_ptr.
  void Replace(RegistrySnapshot&& newer) {
    if (fd >= 0) ::close(fd);
    *this = std::move(newer);
  }
};

HRESULT UpdateFile(const std::string& path, const std::function<void(Registry::Entries&)>& change,
                   std::string* error) {
  std::filesystem::path file(path);
  std::error_code ec;
  // The lock file lies in the same folder, so the folder must exist first. An error here is not
  // reported; opening the lock file then fails and reports it.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);

  // The lock is on a separate file because the rename below replaces the registry file itself. It
  // is taken before loading, so that no other writer's change falls between the read and the
  // rename.
  FileLock lock(path);
  if (!lock.Held()) {
    SetError(error, "cannot lock registry " + path);
    return REGDB_E_WRITEREGDB;
  }
  Registry::Entries entries;
  if (HRESULT hr = Registry::Load(path, &entries, error); FAILED(hr)) return hr;
  change(entries);
  // Checked before anything is written: one entry that cannot be stored abandons the whole update
  // and leaves the file as it was.
  for (const auto& [key, value] : entries) {
    if (!ValidKey(key) || !ValidValue(value)) {
      if (error) *error = "registry entry '" + key + "' cannot be stored";
      return REGDB_E_WRITEREGDB;
    }
  }

  const std::string text = Serialise(entries);
  // The temporary file is in the registry's own folder because rename cannot move a file to
  // another file system.
  std::string temp = path + ".XXXXXX";
  // mkstemp writes the final name into temp and gives access to the owner alone, hence the change
  // of mode that follows.
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    SetError(error, "cannot write registry " + path);
    return REGDB_E_WRITEREGDB;
  }
  ::fchmod(fd, 0644);
  // The data must reach the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
  // close stands first so that the descriptor is closed even when writing failed.
  written = (::close(fd) == 0) && written;
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    SetError(error, "cannot write registry " + path);
    ::unlink(temp.c_str());
    return REGDB_E_WRITEREGDB;
  }
  // Syncing the folder makes the rename itself durable. A failure here is ignored, as the new file
  // is already in place.
  std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return S_OK;
}

}  // namespace

// A variable that is set but empty counts as unset. Without HOME the path is relative to the
// current directory.
std::string Registry::DefaultPath() {
  if (const char* explicitPath = std::getenv("ZCOM_REGISTRY"); explicitPath && *explicitPath)
    return explicitPath;
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    config = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    config = std::string(home) + "/.config";
  else
    config = ".config";
  return config + "/zcom/registry";
}

HRESULT Registry::Load(const std::string& path, Entries* entries, std::string* error) {
  entries->clear();
  int fd;
  struct stat status;
  if (HRESULT hr = OpenRegistryFile(path, &fd, &status, error); FAILED(hr) || fd < 0) return hr;
  HRESULT hr;
  try {
    Entries parsed;
    hr = ReadRegistry(fd, path, &parsed, error);
    // Swapped in only on success, so after a failure the caller's map is empty rather than half
    // filled.
    if (SUCCEEDED(hr)) entries->swap(parsed);
  } catch (const std::bad_alloc&) {
    hr = OutOfMemory(path, error);
  }
  ::close(fd);
  return hr;
}

HRESULT Registry::Current(const std::string& path, std::shared_ptr<const Entries>* entries,
                          std::string* error) {
  static std::mutex mutex;
  static RegistrySnapshot snapshot;
  // Held during the read as well, so threads asking at the same time wait for one read and share
  // its result. There is a single snapshot, so reading another path replaces it.
  std::lock_guard lock(mutex);
  try {
    if (snapshot.Serves(path)) {
      *entries = snapshot.entries;
      return S_OK;
    }
    int fd;
    struct stat status;
    if (HRESULT hr = OpenRegistryFile(path, &fd, &status, error); FAILED(hr)) return hr;
    if (fd < 0) {
      *entries = std::make_shared<const Entries>();
      return S_OK;
    }
    // The version was taken before the content is read. A change during the read therefore makes
    // the file differ from this version at the next call.
    RegistrySnapshot newer{path, FileVersion(status), false, fd, nullptr};
    timespec readTime;
    ::clock_gettime(CLOCK_REALTIME, &readTime);
    newer.timesTell = ClearlyBefore(status.st_mtim, readTime) && ClearlyBefore(status.st_ctim, readTime);
    auto parsed = std::make_shared<Entries>();
    if (HRESULT hr = ReadRegistry(fd, path, parsed.get(), error); FAILED(hr)) {
      ::close(fd);
      return hr;
    }
    newer.entries = std::move(parsed);
    snapshot.Replace(std::move(newer));
    *entries = snapshot.entries;
    return S_OK;
  } catch (const std::bad_alloc&) {
    return OutOfMemory(path, error);
  }
}

// change runs while the file lock is held and must not call Update for the same path: the inner
// call would wait for the outer one forever.
HRESULT Registry::Update(const std::string& path, const std::function<void(Entries&)>& change,
                         std::string* error) {
  try {
    return UpdateFile(path, change, error);
  } catch (const std::bad_alloc&) {
    if (error) *error = "out of memory while writing registry " + path;
    return E_OUTOFMEMORY;
  }
}

HRESULT Registry::Lookup(const std::string& key, std::string* value, std::string* error) {
  std::shared_ptr<const Entries> entries;
  if (HRESULT hr = Current(DefaultPath(), &entries, error); FAILED(hr)) return hr;
  auto it = entries->find(key);
  // A missing key has its own code and leaves *error untouched, which lets callers tell it from a
  // registry that could not be read.
  if (it == entries->end()) return REGDB_E_CLASSNOTREG;
  *value = it->second;
  return S_OK;
}

void Registry::RemoveTree(Entries& entries, std::string_view key) {
  // The slash keeps siblings apart: removing "Foo" takes "Foo/CLSID" but leaves "Foo.1/CLSID". In
  // the sorted map the keys with this prefix are adjacent, so the loop stops at the first one
  // without it.
  std::string prefix = std::string(key) + "/";
  entries.erase(std::string(key));
  for (auto it = entries.lower_bound(prefix); it != entries.end() && it->first.starts_with(prefix);)
    it = entries.erase(it);
}

}  // namespace zcom
