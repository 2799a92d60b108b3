/*
 * Backs shapelib's file calls with an object that holds a descriptor, its own position and one
 * contiguous run of bytes not yet in the file. The SAFile handle given to shapelib is that
 * object's pointer, cast; the open hook makes the object and the close hook deletes it. Both sets
 * of hooks share the same functions and differ only in the capacity passed at opening, where 0
 * sends each write straight to the file. Reads and seeks from the end need the file's real
 * contents or size, so they write the run out first.
 */
#include "writers/positional_file_hooks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kBufferBytes = size_t{1} << 16;

class PositionalFile {
 public:
  PositionalFile(int descriptor, size_t bufferBytes) : descriptor_(descriptor), capacity_(bufferBytes) {}
  PositionalFile(const PositionalFile&) = delete;
  PositionalFile& operator=(const PositionalFile&) = delete;

  int Descriptor() const { return descriptor_; }
  SAOffset& Position() { return position_; }

  // Writes bytes at the position and moves past them; false when they, or
  // buffered bytes written out on the way, could not be stored.
  bool Write(const char* bytes, size_t count) {
    const SAOffset at = position_;
    position_ += count;
    // A write may start inside the run or right at its end, but not past it, which would leave a
    // gap of bytes nobody wrote. With 50 bytes buffered from 1000, a write at 1049 replaces the
    // last one, one at 1050 appends, and one at 1051 first sends the run to the file.
    const bool continuesBuffer = !buffer_.empty() && at >= bufferStart_ && at <= bufferStart_ + buffer_.size();
    if (continuesBuffer && at - bufferStart_ + count <= capacity_) {
      const size_t offset = at - bufferStart_;
      if (offset + count > buffer_.size()) buffer_.resize(offset + count);
      std::memcpy(buffer_.data() + offset, bytes, count);
      return true;
    }
    // The older bytes go first: left for later, they could land over newer ones written directly.
    if (!WriteOut()) return false;
    // With capacity 0 this holds for any count, so nothing is ever buffered.
    if (count >= capacity_) return WriteAll(bytes, count, at);
    bufferStart_ = at;
    buffer_.assign(bytes, bytes + count);
    return true;
  }

  // The buffered bytes into the file.
  bool WriteOut() {
    if (buffer_.empty()) return true;
    const bool written = WriteAll(buffer_.data(), buffer_.size(), bufferStart_);
    // Emptied even after a failure, so the failure shows in this call's result alone.
    buffer_.clear();
    return written;
  }

  // Reads up to count bytes at the position and moves past them.
  size_t Read(char* bytes, size_t count) {
    if (!WriteOut()) return 0;
    size_t done = 0;
    while (done < count) {
      const ssize_t read = pread(descriptor_, bytes + done, count - done, static_cast<off_t>(position_ + done));
      if (read < 0 && errno == EINTR) continue;
      // End of file and errors both end the loop; the caller gets the count read so far.
      if (read <= 0) break;
      done += static_cast<size_t>(read);
    }
    position_ += done;
    return done;
  }

 private:
  bool WriteAll(const char* bytes, size_t count, SAOffset at) {
    size_t done = 0;
    while (done < count) {
      const ssize_t written = pwrite(descriptor_, bytes + done, count - done, static_cast<off_t>(at + done));
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return false;
      done += static_cast<size_t>(written);
    }
    return true;
  }

  int descriptor_;
  size_t capacity_;
  SAOffset position_ = 0;
  std::vector<char> buffer_;
  SAOffset bufferStart_ = 0;
};

PositionalFile* FileOf(SAFile file) { return reinterpret_cast<PositionalFile*>(file); }

// The fopen modes shapelib opens with: "rb", "r+b", "rb+", "wb", "w+b", "wb+".
SAFile OpenFile(const char* name, const char* access, size_t bufferBytes) {
  const std::string_view mode(access);
  const bool update = mode.find('+') != std::string_view::npos;
  int flags = O_CLOEXEC;
  if (mode.starts_with('r')) {
    flags |= update ? O_RDWR : O_RDONLY;
  } else if (mode.starts_with('w')) {
    flags |= (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
  } else {
    errno = EINVAL;
    return nullptr;
  }
  const int descriptor = open(name, flags, 0666);
  if (descriptor < 0) return nullptr;
  return reinterpret_cast<SAFile>(new PositionalFile(descriptor, bufferBytes));
}

SAFile OpenWriteThrough(const char* name, const char* access) { return OpenFile(name, access, 0); }
SAFile OpenBuffered(const char* name, const char* access) { return OpenFile(name, access, kBufferBytes); }

// Whole items, as fread and fwrite count them.
bool ItemBytes(SAOffset size, SAOffset count, size_t* bytes) {
  // Zero is refused before the division, which checks the product's range without computing a
  // product that could overflow.
  if (size == 0 || count == 0 || count > static_cast<SAOffset>(SSIZE_MAX) / size) return false;
  *bytes = size * count;
  return true;
}

SAOffset Read(void* data, SAOffset size, SAOffset count, SAFile file) {
  size_t bytes = 0;
  if (!ItemBytes(size, count, &bytes)) return 0;
  // The division drops a partial item: 10 bytes read at size 4 count as 2 items, though the
  // position moves by 10.
  return FileOf(file)->Read(static_cast<char*>(data), bytes) / size;
}

SAOffset Write(void* data, SAOffset size, SAOffset count, SAFile file) {
  size_t bytes = 0;
  if (!ItemBytes(size, count, &bytes)) return 0;
  return FileOf(file)->Write(static_cast<const char*>(data), bytes) ? count : 0;
}

SAOffset Seek(SAFile handle, SAOffset offset, int whence) {
  PositionalFile* file = FileOf(handle);
  SAOffset base = 0;
  if (whence == SEEK_CUR) {
    base = file->Position();
  } else if (whence == SEEK_END) {
    struct stat status {};
    // The size from fstat lacks the buffered bytes, so they go out first.
    if (!file->WriteOut() || fstat(file->Descriptor(), &status) != 0) return static_cast<SAOffset>(-1);
    base = static_cast<SAOffset>(status.st_size);
  } else if (whence != SEEK_SET) {
    return static_cast<SAOffset>(-1);
  }
  // An offset back from the base comes as its two's complement.
  file->Position() = base + offset;
  return 0;
}

SAOffset Tell(SAFile file) { return FileOf(file)->Position(); }

int Flush(SAFile file) { return FileOf(file)->WriteOut() ? 0 : EOF; }

int Close(SAFile handle) {
  PositionalFile* file = FileOf(handle);
  const bool written = file->WriteOut();
  // Closed even when the last write failed, so that the descriptor is released.
  const int closed = close(file->Descriptor());
  delete file;
  return written && closed == 0 ? 0 : EOF;
}

SAHooks PositionalHooks(SAFile (*open)(const char*, const char*)) {
  SAHooks hooks;
  // The defaults come first, since a later call would replace the hooks set below; they stay in
  // force for the members not set here.
  SASetupDefaultHooks(&hooks);
  hooks.FOpen = open;
  hooks.FRead = Read;
  hooks.FWrite = Write;
  hooks.FSeek = Seek;
  hooks.FTell = Tell;
  hooks.FFlush = Flush;
  hooks.FClose = Close;
  return hooks;
}

}  // namespace

SAHooks WriteThroughFileHooks() { return PositionalHooks(OpenWriteThrough); }

SAHooks BufferedFileHooks() { return PositionalHooks(OpenBuffered); }
