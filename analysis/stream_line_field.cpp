#include "analysis/stream_line_field.h"

CStreamLineField::CStreamLineField() = default;

CStreamLineField::~CStreamLineField() = default;

void CStreamLineField::ReleaseAuxiliaryControl() {
  if (auxiliaryControl) auxiliaryControl->FreeData();
  auxiliaryControl.reset();
}

CStreamLineField& GlobalStreamLineField() {
  // Made on first use and never destroyed: its auxiliary control is a control
  // whose destruction needs the runtime, which may already be gone at exit.
  static CStreamLineField* field = new CStreamLineField();
  return *field;
}
