// CDZarvo: one hidden instance of the main control Zarvo, created by its
// class identifier through control containment and called only by DISPID,
// with the argument types that the main control's type library declares.
// The plaque control uses exactly these methods of it.
#pragma once

#include <memory>

#include "platform/framework/wnd.h"

// The class identifier under which the main library registers the control.
inline constexpr CLSID kZarvoClassId = {
    0xA6DC5430, 0x8227, 0x4CAE, {0xA7, 0xB7, 0xC5, 0x4F, 0x6E, 0x64, 0x6F, 0x15}};

class CDZarvo : public zfw::Wnd {
 public:
  // A new instance without window or area, owned by parent; none when the
  // main control cannot be created.
  static std::unique_ptr<CDZarvo> Create(zfw::Wnd* parent, UINT id);

  void FreeData();                                                                 // 3
  void DrawContours(int dc);                                                       // 7
  int GetLineCount();                                                              // 18, 0 when not answered
  void GetLineValue(int line, float* value);                                       // 21
  void GetCtrlPointCount(int line, int* count);                                    // 24
  void GetCtrlPoint(int line, int point, double* x, double* y, double* value);     // 25
  void AddCustomedStep(float level);                                               // 36
  void ResetContourPosition();                                                     // 37
  void Initial(int rows, int cols, double step, short interpose, short restrict);  // 43
  void InitializeSHPFile(BSTR* path, BSTR* type);                                  // 50
  void CreateShapeFile();                                                          // 52
  void SetDefaultPositionValus(int width, int height, float x1, float x2, float y1, float y2);  // 87
  void AddNewElementToColorClass(int colour);                                                   // 91
  void ResetContoursColor();                                                                    // 93
  void ClearColorClass();                                                                       // 94
  void AboutBox();                                                                              // 120
  void InitialLargeSparseMatrix(int rows, int cols, float x0, float x1, float y0, float y1,
                                float step);                                      // 163
  void AddLargeSparseMatrixPoint(int row, int col, float value);                  // 164
  void CalculateLargeSparseMatrix();                                              // 165
  void SmoothLargeSparseMatrix(int times, int crude);                             // 166
  void InitializeConnectedDomain(int rows, int cols);                             // 202
  void SetConnectedDomainPointTo1(int row, int col);                              // 203
  void SearchConnectedDomain(const char* neighbourhood);                          // 204
  int GetConnectedDomainGroupCount();                                             // 205
  int GetConnectedDomainPtCntInGroup(int group);                                  // 207
  void GetConnectedDomainPntFromGroup(int group, int index, int* row, int* col);  // 208
  void InterAddNewLine(float level);                                              // 242
  void InterAddPoint(int line, float x, float y);                                 // 243
  void InterClearLines();                                                         // 244

 private:
  template <class... Args>
  void Call(DISPID dispid, std::string_view signature, Args... args) {
    InvokeHelper(dispid, DISPATCH_METHOD, VT_EMPTY, nullptr, signature, args...);
  }
  template <class... Args>
  int CallForInt(DISPID dispid, std::string_view signature, Args... args) {
    int32_t result = 0;
    InvokeHelper(dispid, DISPATCH_METHOD, VT_I4, &result, signature, args...);
    return result;
  }
};
