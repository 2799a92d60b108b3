/*
 * Gives the fuzz targets their process setup, scratch files and automation objects. Prepare runs
 * first, so the registry is named before an Automation creates its object by class identifier.
 * Setup failures abort the process, while a failed method call comes back as an HRESULT.
 */
#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>

#include "invoke_by_id.h"
#include "platform/com/runtime.h"
#include "platform/framework/message_box.h"

namespace fuzz {

namespace {

std::atomic<int64_t> boxes{0};

struct Scratch {
  std::string folder;
  Scratch() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/zarvo-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    // mkdtemp has replaced the X's in place, so pattern now holds the real folder name.
    folder = pattern;
  }
  ~Scratch() {
    // With an error code, remove_all reports failure without throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

}  // namespace

void Prepare() {
  setenv("ZCOM_REGISTRY", ZARVO_FUZZ_REGISTRY, 0);
  zfw::SetMessageBoxHandler([](std::string_view, std::string_view, UINT) {
    ++boxes;
    return IDOK;
  });
}

int64_t MessageBoxCount() { return boxes; }

const std::string& ScratchFolder() {
  // Made on the first call and destroyed at normal exit, which removes the folder.
  static const Scratch scratch;
  return scratch.folder;
}

std::string WriteScratch(std::string_view name, const uint8_t* data, size_t size) {
  const std::string path = ScratchFolder() + "/" + std::string(name);
  // "wb" truncates, so a shorter input leaves no bytes of the previous one; size 0 gives an empty
  // file.
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file || (size && std::fwrite(data, 1, size, file) != size)) std::abort();
  std::fclose(file);
  return path;
}

Automation::Automation(REFCLSID clsid) {
  if (CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, object_.ReceiveVoid()) != S_OK) {
    std::fprintf(stderr, "the object cannot be created: %s\n", ZcomLastError().c_str());
    std::abort();
  }
}

HRESULT Automation::Call(const char* name, std::vector<Variant> args, Variant* result) {
  const char* names[] = {name};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT hr = object_->GetIDsOfNames(GUID_NULL, names, 1, 0, &id);
  // An unknown name returns the lookup's error and invokes nothing.
  return FAILED(hr) ? hr : CallId(id, std::move(args), result);
}

HRESULT Automation::CallId(DISPID id, std::vector<Variant> args, Variant* result) {
  return InvokeById(object_.Get(), id, std::move(args), result);
}

}  // namespace fuzz
