// The property page of the plaque control: a label, since the control has no
// persistent properties.
#pragma once

#include "platform/framework/property_page.h"

class CZarvoPlusPropPage : public zfw::OlePropertyPage {
 public:
  CZarvoPlusPropPage();
};
