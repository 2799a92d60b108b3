// Selecting a control's scattered-data method by a name instead of by its
// selector.
#pragma once

#include <string_view>

#include "analysis/auxiliary_control.h"

// Calls the selector that the name picks, ignoring case, with fixed
// settings: "KrigingOK", "Krig", "OK", "kriging"; "IDW2" (searching within
// IDW2Dist); "IDW1", "IIDW"; "cfpai"; "CFWAI"; "NN". Any other name shows a
// message and leaves the control as it was. True when a name matched.
bool InitialRandomByName(int insertLineCount, int nearPointCount, float IDW2Dist, std::string_view name,
                         IAuxiliaryControl& control);
