// What an analysis tool asks of a control it keeps for its own use (the
// stream-line field's auxiliary control): the control's engine, and the
// release of the control's data. The control implements it; the tool never
// sees the control's class.
#pragma once

class CGridContour;

class IAuxiliaryControl {
 public:
  virtual ~IAuxiliaryControl() = default;

  virtual void FreeData() = 0;
  // Null while the control has no engine.
  virtual CGridContour* Engine() const = 0;
};
