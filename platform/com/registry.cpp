#include "platform/com/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace zcom {

namespace {

constexpr std::string_view kSeparator = " = ";
constexpr std::string_view kHeader = "# zcom registry\n";

bool ValidKey(std::string_view key) {
  return !key.empty() && key.find('\n') == std::string_view::npos &&
         key.find('\r') == std::string_view::npos && key.find('\0') == std::string_view::npos &&
         key.find(kSeparator) == std::string_view::npos && key.front() != '#' &&
         key.front() != ' ' && key.back() != ' ';
}

bool ValidValue(std::string_view value) {
  return value.find('\n') == std::string_view::npos && value.find('\r') == std::string_view::npos &&
         value.find('\0') == std::string_view::npos;
}

HRESULT Parse(std::string_view text, Registry::Entries* entries, std::string* error) {
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
    if (line.empty() || line.front() == '#') continue;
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

}  // namespace

std::string Registry::DefaultPath() {
  if (const char* explicitPath = std::getenv("ZCOM_REGISTRY"); explicitPath && *explicitPath)
    return explicitPath;
  std::string config;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) config = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) config = std::string(home) + "/.config";
  else config = ".config";
  return config + "/zcom/registry";
}

HRESULT Registry::Load(const std::string& path, Entries* entries, std::string* error) {
  entries->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return S_OK;
    SetError(error, "cannot read registry " + path);
    return REGDB_E_READREGDB;
  }
  std::string text;
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      SetError(error, "cannot read registry " + path);
      ::close(fd);
      return REGDB_E_READREGDB;
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  Entries parsed;
  HRESULT hr = Parse(text, &parsed, error);
  if (SUCCEEDED(hr)) entries->swap(parsed);
  return hr;
}

HRESULT Registry::Update(const std::string& path, const std::function<void(Entries&)>& change,
                         std::string* error) {
  std::filesystem::path file(path);
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);

  FileLock lock(path);
  if (!lock.Held()) {
    SetError(error, "cannot lock registry " + path);
    return REGDB_E_WRITEREGDB;
  }
  Entries entries;
  if (HRESULT hr = Load(path, &entries, error); FAILED(hr)) return hr;
  change(entries);
  for (const auto& [key, value] : entries) {
    if (!ValidKey(key) || !ValidValue(value)) {
      if (error) *error = "registry entry '" + key + "' cannot be stored";
      return REGDB_E_WRITEREGDB;
    }
  }

  std::string temp = path + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) {
    SetError(error, "cannot write registry " + path);
    return REGDB_E_WRITEREGDB;
  }
  ::fchmod(fd, 0644);
  bool written = WriteAll(fd, Serialise(entries)) && ::fsync(fd) == 0;
  written = (::close(fd) == 0) && written;
  if (!written || ::rename(temp.c_str(), path.c_str()) != 0) {
    SetError(error, "cannot write registry " + path);
    ::unlink(temp.c_str());
    return REGDB_E_WRITEREGDB;
  }
  std::string folder = file.has_parent_path() ? file.parent_path().string() : ".";
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return S_OK;
}

HRESULT Registry::Lookup(const std::string& key, std::string* value, std::string* error) {
  Entries entries;
  if (HRESULT hr = Load(DefaultPath(), &entries, error); FAILED(hr)) return hr;
  auto it = entries.find(key);
  if (it == entries.end()) return REGDB_E_CLASSNOTREG;
  *value = it->second;
  return S_OK;
}

void Registry::RemoveTree(Entries& entries, std::string_view key) {
  std::string prefix = std::string(key) + "/";
  entries.erase(std::string(key));
  for (auto it = entries.lower_bound(prefix); it != entries.end() && it->first.starts_with(prefix);)
    it = entries.erase(it);
}

}  // namespace zcom
