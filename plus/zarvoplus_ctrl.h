// CZarvoPlusCtrl, the plaque control: every automation method of _DZarvoPlus
// is one of its members. The members listed here are the ones built so far;
// the dispatch map answers the other methods of the type library with
// E_NOTIMPL.
#pragma once

#include <vector>

#include "platform/framework/ole_control.h"

class CZarvoPlusCtrl : public zfw::OleControl {
 public:
  CZarvoPlusCtrl();

  void AboutBox();

  ZFW_DECLARE_DISPATCH_MAP()

 protected:
  void DoPropExchange(zfw::PropExchange* exchange) override;
  CLSID ClassId() const override;
  int GetUserTypeNameID() const override;
  DWORD MiscStatus() const override;
  std::vector<CLSID> GetPropPageIDs() const override;
};
