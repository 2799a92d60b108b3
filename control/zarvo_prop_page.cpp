/*
 * Hands the module, dialog template and caption id to the base page.
 */
#include "control/zarvo_prop_page.h"

#include "control/zarvo_ids.h"
#include "resources/zarvo_resources.h"

CZarvoPropPage::CZarvoPropPage()
    : OlePropertyPage(zfw::ThisModule(), PropertyPageTemplate(), IDS_ZARVO_PPG_CAPTION) {}
