// The two training files of a network: "tmpr.dat" with the samples as added
// and "tmp.dat" with the normalised samples, in FANN's training format.
//
// They are written into the library's folder when files can be written
// there, else into a folder made for this process under the user's cache
// folder. While a pair is written and read back, "tmp.dat" is locked, so two
// processes sharing a folder never train on each other's samples.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct BPSample;
struct fann_train_data;

// The sample count, inputCount and outputCount, then every sample's inputs
// and outputs, each followed by one blank; the values as "%g" with six
// significant digits in the C locale, without line breaks.
std::string TrainingFileText(const std::vector<BPSample>& samples, int inputCount, int outputCount);

class TrainingFiles {
 public:
  // Writes both files, into libraryFolder or else the process's cache
  // folder; none, with the reason in *error, when neither takes them.
  static std::optional<TrainingFiles> Write(const std::string& libraryFolder, const std::string& rawText,
                                            const std::string& normalisedText, std::string* error);
  TrainingFiles(TrainingFiles&& other) noexcept;
  TrainingFiles& operator=(TrainingFiles&&) = delete;
  ~TrainingFiles() { Unlock(); }
  // Lets another writer replace the pair.
  void Unlock();

  const std::string& Folder() const { return folder_; }
  std::string NormalisedPath() const;
  // "tmp.dat" through FANN's reader in the C locale; null (the reason on the
  // standard error stream) when it cannot be read, or when the counts at its
  // head are 0 or state more values than the file can hold.
  fann_train_data* ReadNormalised() const;

 private:
  TrainingFiles(std::string folder, int lockFd) : folder_(std::move(folder)), lockFd_(lockFd) {}

  std::string folder_;
  int lockFd_;
};

// The folder made for this process under the cache root ($XDG_CACHE_HOME, else
// ~/.cache); none, with the reason in *error, when it cannot be made. The
// folder and its training files are removed when the process ends.
std::optional<std::string> ProcessCacheFolder(std::string* error);

// False, with the reason on the standard error stream, when the counts at
// the head of the training file at path are 0 or state more values than its
// size can hold; true otherwise (also when it has no such head).
bool TrainingFileHoldsItsCounts(const std::string& path);
