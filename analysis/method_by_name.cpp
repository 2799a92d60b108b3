/*
 * Turns a method name into one call on the control, trying groups of accepted spellings in order
 * and filling the remaining arguments with constants.
 */
#include "analysis/method_by_name.h"

#include <string>

#include "platform/com/c_locale.h"
#include "platform/framework/message_box.h"

namespace {

bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (EqualsIgnoringCase(name, n)) return true;
  return false;
}

}  // namespace

bool InitialRandomByName(int insertLineCount, int nearPointCount, float IDW2Dist, std::string_view name,
                         IAuxiliaryControl& control) {
  // Each branch passes on only what its method takes: IDW2Dist reaches IDW2 alone, nearPointCount
  // is dropped for IDW2, CFWAI and NN, and NN ignores insertLineCount as well.
  if (IsOneOf(name, {"KrigingOK", "Krig", "OK", "kriging"}))
    control.InitialRandomKrigingOK(insertLineCount, nearPointCount, 1.0f, 0, -1);
  else if (IsOneOf(name, {"IDW2"}))
    control.InitialRandomIDW2(insertLineCount, IDW2Dist, 1.0f, 1.0f, 0, 1, -100.0f);
  else if (IsOneOf(name, {"IDW1", "IIDW"}))
    control.InitialRandomIIDW(insertLineCount, nearPointCount, 1.0f, 0);
  else if (IsOneOf(name, {"cfpai"}))
    control.InitialRandomCFPAI(insertLineCount, nearPointCount, 1.0f, 0, 1.2f);
  else if (IsOneOf(name, {"CFWAI"}))
    control.InitialRandomCFWAI(insertLineCount, 1.0f, 0);
  else if (IsOneOf(name, {"NN"}))
    control.InitialRandomNN(1.0f, 0, 1);
  else {
    // A string_view need not end in a null character, which %s relies on, hence the std::string
    // copy.
    AfxMessageBox(FormatC("There is no such a method named %s.", std::string(name).c_str()));
    return false;
  }
  return true;
}
