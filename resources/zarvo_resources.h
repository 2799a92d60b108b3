// The resources of the main control: string table, dialog templates and
// bitmaps.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/framework/dialog.h"

std::map<int, std::string> ZarvoStrings();
std::map<int, std::string_view> ZarvoBitmaps();
const zfw::DialogTemplate& AboutDialogTemplate();
const zfw::DialogTemplate& PropertyPageTemplate();

// The type library's text, and the methods that the dispatch map answers
// otherwise than the type library declares them.
extern const std::string_view kZarvoTypeLibrary;
extern const std::string_view kZarvoDispatchDifferences;
