/*
 * Answers the main control's resources by number. Strings and bitmaps come as maps built anew on
 * each call, while each dialog template is built on the first call and then shared by reference.
 * The bitmap map holds views, so the image bytes are not copied.
 */
#include "resources/zarvo_resources.h"

#include "resources/zarvo_resource_ids.h"

extern const std::string_view kZarvoToolboxBitmap;
extern const std::string_view kZarvoAboutLogo;
extern const std::string_view kZarvoAboutPicture;

std::map<int, std::string> ZarvoStrings() {
  return {{IDS_ZARVO, "Zarvo Control"},
          {IDS_ZARVO_PPG, "Zarvo Property Page"},
          {IDS_ZARVO_PPG_CAPTION, "General"}};
}

std::map<int, std::string_view> ZarvoBitmaps() {
  // Number 1 can serve a string and a bitmap alike, since each kind has its own map.
  return {{IDB_ZARVO, kZarvoToolboxBitmap},
          {IDB_ABOUT_LOGO, kZarvoAboutLogo},
          {IDB_ABOUT_PICTURE, kZarvoAboutPicture}};
}

const zfw::DialogTemplate& AboutDialogTemplate() {
  // The text of a bitmap control is a bitmap number: "203" matches IDB_ABOUT_LOGO, whereas the 205
  // before it is that control's own id.
  static const zfw::DialogTemplate about{
      IDD_ABOUTBOX_ZARVO,
      "About Zarvo Control",
      "MS Sans Serif",
      10,
      340,
      220,
      178,
      78,
      {
          {1, "defbutton", 66, 57, 48, 18, "OK"},
          {205, "bitmap", 79, 6, 109, 26, "203"},
          {-1, "bitmap", 7, 6, 74, 47, "205"},
          {1029, "edit", 7, 90, 175, 42, ""},
          {-1, "static", 1, 30, 175, 27, "Zarvo contour-mapping control, version 5.93"},
          {211, "static", 84, 34, 90, 10, "Contours, polygons and shapefiles"},
          {212, "button", 120, 57, 52, 18, "Web page"},
      }};
  return about;
}

const zfw::DialogTemplate& PropertyPageTemplate() {
  static const zfw::DialogTemplate page{
      IDD_PROPPAGE_ZARVO,
      "General",
      "MS Sans Serif",
      8,
      0,
      0,
      250,
      120,
      {{-1, "static", 35, 21, 147, 26, "The Zarvo control has no properties to set."}}};
  return page;
}
