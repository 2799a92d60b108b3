// Property pages: a dialog template with a caption, shown by a host for a
// control's Properties verb. The pages here show text only, so applying a
// page runs its data exchange and nothing else.
#pragma once

#include "platform/com/bstr.h"
#include "platform/framework/com_object.h"
#include "platform/framework/dialog.h"

struct IOlePropertyPage : IUnknown {
  virtual HRESULT GetPageInfo(BSTR* caption, int32_t* width, int32_t* height) = 0;
  virtual HRESULT Apply() = 0;

 protected:
  ~IOlePropertyPage() = default;
};

inline constexpr IID IID_IOlePropertyPage = {
    0x5A0C7E12, 0x3B2D, 0x4F61, {0x9A, 0x4E, 0x21, 0x7D, 0x58, 0xC3, 0x0B, 0x91}};

namespace zfw {

class OlePropertyPage : public ComObject<IOlePropertyPage, IID_IOlePropertyPage> {
 public:
  OlePropertyPage(OleControlModule& module, const DialogTemplate& dialog, int captionId)
      : ComObject(module), dialog_(dialog), caption_(module.LoadString(captionId)) {}

  HRESULT GetPageInfo(BSTR* caption, int32_t* width, int32_t* height) override {
    if (!caption || !width || !height) return E_POINTER;
    *caption = SysAllocString(caption_);
    *width = dialog_.width;
    *height = dialog_.height;
    return S_OK;
  }
  HRESULT Apply() override {
    DoDataExchange();
    return S_OK;
  }

 protected:
  virtual void DoDataExchange() {}

 private:
  const DialogTemplate& dialog_;
  std::string caption_;
};

}  // namespace zfw
