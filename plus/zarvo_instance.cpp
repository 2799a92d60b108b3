/*
 * Turns typed C++ calls into dispatch calls on the main control. Each method passes a fixed DISPID
 * and a signature text that names its argument types in order. Answers come back through pointers
 * handed on as arguments, or through the return value where CallForInt is used. The compiler does
 * not compare the text with the arguments, so the two must be changed together.
 */
#include "plus/zarvo_instance.h"

std::unique_ptr<CDZarvo> CDZarvo::Create(zfw::Wnd* parent, UINT id) {
  auto instance = std::make_unique<CDZarvo>();
  // Style 3 is neither visible nor a child; the rectangle has no area.
  const RECT noArea{0, 1, 0, 1};
  // On failure the object just made is destroyed on return, so a caller receives either a working
  // control or null.
  if (!instance->CreateControl(kZarvoClassId, "", 3, noArea, parent, id)) return nullptr;
  return instance;
}

void CDZarvo::FreeData() { Call(3, ""); }
void CDZarvo::DrawContours(int dc) { Call(7, "I4", dc); }

int CDZarvo::GetLineCount() {
  // Starts at 0 so that a call which writes nothing reads as no lines.
  int32_t count = 0;
  Call(18, "PI4", &count);
  return count;
}

void CDZarvo::GetLineValue(int line, float* value) { Call(21, "I4 PR4", line, value); }
void CDZarvo::GetCtrlPointCount(int line, int* count) { Call(24, "I4 PI4", line, count); }
// The coordinates and value are 8-byte reals here, while GetLineValue fills a 4-byte one; a
// pointer of the wrong width would corrupt the caller's variable.
void CDZarvo::GetCtrlPoint(int line, int point, double* x, double* y, double* value) {
  Call(25, "I4 I4 PR8 PR8 PR8", line, point, x, y, value);
}
void CDZarvo::AddCustomedStep(float level) { Call(36, "R4", level); }
void CDZarvo::ResetContourPosition() { Call(37, ""); }
void CDZarvo::Initial(int rows, int cols, double step, short interpose, short restrict) {
  Call(43, "I4 I4 R8 I2 I2", rows, cols, step, interpose, restrict);
}
// Both texts go by reference, as pointers to the caller's BSTRs; LineToSHP keeps ownership and
// frees its copies after the calls.
void CDZarvo::InitializeSHPFile(BSTR* path, BSTR* type) { Call(50, "PBSTR PBSTR", path, type); }
void CDZarvo::CreateShapeFile() { Call(52, ""); }
void CDZarvo::SetDefaultPositionValus(int width, int height, float x1, float x2, float y1, float y2) {
  Call(87, "I4 I4 R4 R4 R4 R4", width, height, x1, x2, y1, y2);
}
void CDZarvo::AddNewElementToColorClass(int colour) { Call(91, "I4", colour); }
void CDZarvo::ResetContoursColor() { Call(93, ""); }
void CDZarvo::ClearColorClass() { Call(94, ""); }
void CDZarvo::AboutBox() { Call(120, ""); }
void CDZarvo::InitialLargeSparseMatrix(int rows, int cols, float x0, float x1, float y0, float y1,
                                       float step) {
  Call(163, "I4 I4 R4 R4 R4 R4 R4", rows, cols, x0, x1, y0, y1, step);
}
void CDZarvo::AddLargeSparseMatrixPoint(int row, int col, float value) {
  // Invoked as a method with an integer result, which is dropped here.
  CallForInt(164, "I4 I4 R4", row, col, value);
}
void CDZarvo::CalculateLargeSparseMatrix() { Call(165, ""); }
void CDZarvo::SmoothLargeSparseMatrix(int times, int crude) { Call(166, "I4 I4", times, crude); }
void CDZarvo::InitializeConnectedDomain(int rows, int cols) { Call(202, "I4 I4", rows, cols); }
void CDZarvo::SetConnectedDomainPointTo1(int row, int col) { Call(203, "I4 I4", row, col); }
void CDZarvo::SearchConnectedDomain(const char* neighbourhood) { Call(204, "BSTR", neighbourhood); }
// Yields 0 groups when the call leaves no result, since CallForInt starts from 0.
int CDZarvo::GetConnectedDomainGroupCount() { return CallForInt(205, ""); }
int CDZarvo::GetConnectedDomainPtCntInGroup(int group) { return CallForInt(207, "I4", group); }
void CDZarvo::GetConnectedDomainPntFromGroup(int group, int index, int* row, int* col) {
  Call(208, "I4 I4 PI4 PI4", group, index, row, col);
}
void CDZarvo::InterAddNewLine(float level) { Call(242, "R4", level); }
void CDZarvo::InterAddPoint(int line, float x, float y) { Call(243, "I4 R4 R4", line, x, y); }
void CDZarvo::InterClearLines() { Call(244, ""); }
