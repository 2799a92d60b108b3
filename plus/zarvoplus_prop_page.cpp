/*
 * Builds the property page from this module's dialog template and caption string.
 */
#include "plus/zarvoplus_prop_page.h"

#include "plus/zarvoplus_ids.h"
#include "plus/zarvoplus_resources.h"

CZarvoPlusPropPage::CZarvoPlusPropPage()
    : OlePropertyPage(zfw::ThisModule(), ZarvoPlusPropertyPageTemplate(), IDS_ZARVOPLUS_PPG_CAPTION) {}
