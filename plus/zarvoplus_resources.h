// The resources of the plaque control: string table, property-page dialog,
// toolbox bitmap and type library.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/framework/dialog.h"

std::map<int, std::string> ZarvoPlusStrings();
std::map<int, std::string_view> ZarvoPlusBitmaps();
const zfw::DialogTemplate& ZarvoPlusPropertyPageTemplate();

// The type library's text.
extern const std::string_view kZarvoPlusTypeLibrary;
