/*
 * Answers the plaque control's strings and toolbox bitmap as maps built anew on each call, and its
 * property page as one static template shared by reference.
 */
#include "plus/zarvoplus_resources.h"

#include "plus/zarvoplus_ids.h"

extern const std::string_view kZarvoPlusToolboxBitmap;

std::map<int, std::string> ZarvoPlusStrings() {
  return {{IDS_ZARVOPLUS, "ZarvoPlus Control"},
          {IDS_ZARVOPLUS_PPG, "ZarvoPlus Property Page"},
          {IDS_ZARVOPLUS_PPG_CAPTION, "常规"}};
}

// The map holds a view, so the bitmap's bytes are not copied.
std::map<int, std::string_view> ZarvoPlusBitmaps() { return {{IDB_ZARVOPLUS, kZarvoPlusToolboxBitmap}}; }

const zfw::DialogTemplate& ZarvoPlusPropertyPageTemplate() {
  static const zfw::DialogTemplate page{
      IDD_PROPPAGE_ZARVOPLUS,
      "常规",
      "MS Sans Serif",
      8,
      0,
      0,
      250,
      120,
      {{-1, "static", 35, 21, 147, 26, "The ZarvoPlus control has no properties to set."}}};
  return page;
}
