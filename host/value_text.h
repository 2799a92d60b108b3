// How the host writes automation values in its output lines.
#pragma once

#include <string>

#include "platform/com/variant.h"

namespace host {

// Numbers in their shortest exact form, strings quoted with \" \\ and \n
// escaped, booleans as true and false; a by-reference value shows its target.
std::string ValueText(const VARIANT& value);

// Text made printable on one line (newlines as \n).
std::string OneLine(std::string_view text);

}  // namespace host
