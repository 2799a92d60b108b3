// What an analysis tool asks of a control it keeps for its own use (the
// stream-line field's auxiliary control): the control's engine, the
// scattered-data method selectors that a method name picks from, the
// gridding of the samples it holds, and the release of its data. The
// control implements it with its automation members of the same names; the
// tool never sees the control's class.
#pragma once

class CGridContour;

class IAuxiliaryControl {
 public:
  virtual ~IAuxiliaryControl() = default;

  virtual void FreeData() = 0;
  // Null while the control has no engine.
  virtual CGridContour* Engine() const = 0;
  // An auxiliary control grids without tracing lines or handing them over.
  virtual void SetAuxiliary(bool auxiliary) = 0;
  virtual void CalculateRandom() = 0;
  virtual void GetRowCol(int* RowCount, int* ColCount) = 0;

  virtual void InitialRandomKrigingOK(int insertLineCount, int nearPointCount, float step, int Smooth,
                                      int ReservedValue) = 0;
  virtual void InitialRandomIDW2(int insertLineCount, float distance, float DistPowerExponent, float step,
                                 int Smooth, int AtLeastOnePointFound, float ValueWhenNoFound) = 0;
  virtual void InitialRandomIIDW(int insertLineCount, int nearPointCount, float step, int Smooth) = 0;
  virtual void InitialRandomCFPAI(int insertLineCount, int nearPointCount, float step, int Smooth,
                                  float Power) = 0;
  virtual void InitialRandomCFWAI(int insertLineCount, float step, int Smooth) = 0;
  virtual void InitialRandomNN(float step, int Smooth, int para1) = 0;
};
