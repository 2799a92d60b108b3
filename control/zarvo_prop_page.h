// The property page of the control: a label, since the control has no
// persistent properties.
#pragma once

#include "platform/framework/property_page.h"

class CZarvoPropPage : public zfw::OlePropertyPage {
 public:
  CZarvoPropPage();
};
