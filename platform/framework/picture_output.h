// Pictures that components render on their own (the 3-D view): they go as
// PNG files into one process-wide folder that the host chooses (default:
// the current folder), and a handler that the host may install hears of
// every file written.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace zfw {

// An empty folder means the current folder.
void SetPictureFolder(std::string folder);
std::string PictureFolder();
// The path of a picture named name in the picture folder.
std::string PicturePath(std::string_view name);

using PictureSavedHandler = std::function<void(std::string_view path)>;
// Installs handler (an empty one restores the default, which does nothing);
// returns the old one.
PictureSavedHandler SetPictureSavedHandler(PictureSavedHandler handler);
void NotifyPictureSaved(std::string_view path);

}  // namespace zfw
