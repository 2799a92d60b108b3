// The network's training files, as the control writes them and reads the
// normalised one back through FANN: whatever the file holds, reading gives
// training data of the counts its header states, or none.
#include <fann.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "analysis/bp_training_files.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Prepare();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<TrainingFiles> files = TrainingFiles::Write(fuzz::ScratchFolder(), text, text, &error);
  if (!files) std::abort();
  if (fann_train_data* read = files->ReadNormalised()) fann_destroy_train(read);
  return 0;
}
