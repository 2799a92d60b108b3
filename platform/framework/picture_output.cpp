/*
 * Keeps the process-wide picture folder and the handler told of saved pictures. The folder is
 * guarded by its own mutex and handed out as a copy; the handler is kept in a ProcessHook whose
 * default does nothing.
 */
#include "platform/framework/picture_output.h"

#include <mutex>

#include "platform/framework/process_hook.h"

namespace zfw {

namespace {

struct Folder {
  std::mutex mutex;
  std::string path;
};

Folder& TheFolder() {
  static Folder folder;
  return folder;
}

ProcessHook<PictureSavedHandler>& Hook() {
  static ProcessHook<PictureSavedHandler> hook([](std::string_view) {});
  return hook;
}

}  // namespace

void SetPictureFolder(std::string folder) {
  std::lock_guard lock(TheFolder().mutex);
  TheFolder().path = std::move(folder);
}

std::string PictureFolder() {
  std::lock_guard lock(TheFolder().mutex);
  return TheFolder().path;
}

std::string PicturePath(std::string_view name) {
  std::string folder = PictureFolder();
  if (folder.empty()) return std::string(name);
  // Both "out" and "out/" give "out/a.png" for a.png.
  if (folder.back() != '/') folder += '/';
  return folder + std::string(name);
}

PictureSavedHandler SetPictureSavedHandler(PictureSavedHandler handler) {
  return Hook().Set(std::move(handler));
}

// Get returns a copy, so the handler runs without the hook's lock and may itself install another.
void NotifyPictureSaved(std::string_view path) { Hook().Get()(path); }

}  // namespace zfw
