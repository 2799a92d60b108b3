#include "plus/zarvoplus_ctrl.h"

#include "plus/zarvoplus_ids.h"

CZarvoPlusCtrl::CZarvoPlusCtrl() : OleControl(zfw::ThisModule()) {
  InitializeIIDs(&DIID__DZarvoPlus, &DIID__DZarvoPlusEvents);
}

// The control has no About dialog of its own.
void CZarvoPlusCtrl::AboutBox() {}

void CZarvoPlusCtrl::DoPropExchange(zfw::PropExchange* exchange) {
  ExchangeVersion(exchange, zfw::MakeVersion(1, 0), true);
  OleControl::DoPropExchange(exchange);
}

CLSID CZarvoPlusCtrl::ClassId() const { return CLSID_ZarvoPlus; }

int CZarvoPlusCtrl::GetUserTypeNameID() const { return IDS_ZARVOPLUS; }

DWORD CZarvoPlusCtrl::MiscStatus() const { return kZarvoPlusMiscStatus; }

std::vector<CLSID> CZarvoPlusCtrl::GetPropPageIDs() const { return {CLSID_ZarvoPlusPropPage}; }
