// CZarvoCtrl, the main control: it owns the engines, writers and tools, and
// every automation method of _DZarvo is one of its members. The methods of
// each family live in a file of their own (regular_grid_automation.cpp,
// line_access_automation.cpp, ...); this file's .cpp holds the object's
// construction, FreeData, destruction, events and framework hooks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/arrow_set.h"
#include "analysis/auxiliary_control.h"
#include "analysis/bp_network_owner.h"
#include "components/display/display_server.h"
#include "components/view3d/view3d_server.h"
#include "control/appended_field.h"
#include "control/coordinate_line.h"
#include "core/grid.h"
#include "interpolation/coordinate_normalization.h"
#include "platform/framework/ole_control.h"

class CBPNetwork;
class CColorClass;
class CConnectedDomain;
class CContourLine;
class CGridContour;
class CRandomInterpolator;
class CShapeLayerWriter;
class CSkeletonTracer;
struct StreamPoint;
class CTinContourEngine;

class CZarvoCtrl : public zfw::OleControl, public IAuxiliaryControl, public BPNetworkOwner {
 public:
  CZarvoCtrl();
  // An auxiliary control made for a parent (the 3-D output, a network
  // cascade): it never loads the ring table and fires its training events
  // on the parent.
  explicit CZarvoCtrl(CZarvoCtrl* parent);
  ~CZarvoCtrl() override;

  // The number of controls of the process that exist.
  static int LiveControlCount();

  // --- Control object
  void FreeData() override;
  void AboutBox();

  // --- Regular grid
  void Initial(int row, int col, double step, short InterposeValue, short RestrictInterposedValue);
  void AddPoint(int row, int col, double x, double y, double value);
  void Calculate(int Compensate, int CompensateValue);
  void calculate2(int Compensate, int CompensateValue, float PointStep);
  void Calculate3(int Compensate, int CompensateValue, int Detail);
  void CompensateData(int CompensateValue);
  void AddCustomedStep(float x);
  void GetRowCol(int* RowCount, int* ColCount);
  void GetMatrixPoint(int RowIndex, int ColIndex, float* x, float* y, float* value);
  void GetSstValueFromXY(float x, float y, float* value);
  void GetMatrixPosFromXY(float x, float y, float offset, int* RowIndex, int* ColIndex);
  void SetSmoothMatrixPara(int _times);
  void SetOutputDirectionToDataFile(const BSTR& Path, float XStart, float XEnd, float XInterval, float YStart,
                                    float YEnd, float YInterval, int DataAndContour);
  void SetMapScale(float MinX, float MinY, float MaxX, float MaxY);
  void Substract(int* Matrix1, int* Matrix2, int row, int col);
  void CompensateWithoutCal(int CompensateValue);
  void InitialFromStr(const BSTR& filePath);
  void InitialFromFile(const BSTR& filePath, float ValueStep, float XYIntervalRate);
  void InitialFromMatrixFile(const BSTR& filePath, float ValueStep);
  void SetConfigue();
  void SaveData();
  void Nop2();
  void Nop3();

  // --- Contour lines
  void GetLineCount(int* LineCount);
  void GetLineValue(int LineIndex, float* value);
  void GetLineColor(int LineIndex, int* LineColor);
  void GetLineSize(int LineIndex, int* LineSize);
  void IsLineSelected(int LineIndex, int* IsSelected);
  void GetSelected(int LineIndex, int* select);
  void IsCircle(int LineIndex, int* Circle);
  void GetCtrlPointCount(int LineIndex, int* PointCount);
  void GetCtrlPoint(int LineIndex, int PointIndex, double* x, double* y, double* value);
  void SetLineSize(int LineIndex, short LineSize);
  void SetLineColor(int LineIndex, int LineColor);
  void SetSelected(int LineIndex, int select);
  void SelectAllLine();
  void DeselectAllLine();
  void SetLineColorByValue(float value, int color, float offset);
  void DeleteContourLine(int index);
  void GetContourLineRect(int index, float* x1, float* x2, float* y1, float* y2);
  int IsContourLineCircle(int index);
  void MarkContourLine(int LineIndex, int Marked);
  void DeleteMarkedContourLines();
  void SetLinesSimpified(int simplify, float angle);
  void SimplifyLines();
  void SetLinesSmoothOn(const BSTR& type, short n);
  void ShowProgress(int ShowProgress);
  void InterAddNewLine(float value);
  void InterAddPoint(int LineIndex, float x, float y);
  void InterClearLines();

  // --- View mapping, drawing and coordinate lines
  void SetDefaultPositionValus(int width, int height, float x1, float x2, float y1, float y2);
  void ResetContourPosition();
  void DrawContours(int dc);
  void GetScrPosFromRealPos(float RealX, float RealY, int* ScrX, int* ScrY);
  void GetRealPosFromScrPos(int ScrX, int ScrY, float* RealX, float* RealY);
  void InitializeCoordinatesLines(float XStart, float XEnd, float YStart, float YEnd, float MainInterval,
                                  float SubInterval);
  void DrawCoordinatesLines(int dc);
  void SetCoordinateLinesProperty(const BSTR& LineName, int color, const BSTR& Style, int size);
  void DrawMap();
  void DrawSmallMap();

  // --- Polygons and transparency
  void ConvertToPolygon(int* Succeed);
  void GetPolygonCount(int* PolygonCount);
  void GetPolygonPointCountValueArea(int index, int* PointCount, float* MinValue, float* MaxValue,
                                     float* AreaWithoutHoles, float* AreaWithHoles);
  void GetPolygonPointXY(int polygonIndex, int PointIndex, float* x, float* y);
  void GetPolygonHoleCount(int polygonIndex, int* holeCount);
  void GetPolygonIndexFromHoleIndex(int polygonIndex, int holeIndex, int* PolygonIndexInList);
  void ResetOnePolygonColor(int polygonIndex, int fillColor, int borderColor);
  void ResetOnePolygonFillStyle(int polygonIndex, const BSTR& Style);
  void DrawPolygon(int dc, int polygonIndex, int drawChildPolygons);
  void DrawAllPolygons(int dc);
  void FlashPolygon(int dc, int polygonIndex, int fillColor, int borderColor);
  void ResetPolyPosition();
  void SetPolygonsTransparent(float transparent);
  void SortPlaneForJAV();
  void ShowMaskedPolygon(float value, int Visible);

  // --- Frames, cutting and masking
  void InitializeForCut();
  void InitializeForMask();
  void AddNewFrame(BSTR* BorderOrHole);
  void AddFrmCtrlPoint(double x, double y);
  void CutLinesAlongFrame();
  void GetLineCountAfterCut(int* LineCount);
  void GetCtrlPntCountAndValueAfterCut(int LineIndex, int* PointCount, float* value);
  void GetCtrlPointAfterCut(int LineIndex, int PointIndex, double* x, double* y);
  void GetPolygonCountAfterCut(int* PolygonCount);
  void GetPolygonPointXYAfterCut(int polygonIndex, int PointIndex, float* x, float* y);
  void GetPolygonPntCountValueAfterCut(int polyIndex, int* PointCount, float* MinValue, float* MaxValue);
  void GetPolygonHoleCountAfterCut(int polygonIndex, int* holeCount);
  void ResetOnePolygonColorAfterCut(int polygonIndex, int fillColor, int borderColor);
  void SetLineColorAfterCut(int LineIndex, int LineColor);
  void ResetPolyPositionAfterCut();
  void ResetContourPositionAfterCut();
  void DrawContoursAfterCut(int dc);
  void DrawMaskedLinesOrPolygons(int dc);
  void CutPolygonsAlongFrame();
  void DrawAllPolygonsAfterCut(int dc);
  void MaskLinesByFrame(int dc);
  void MaskPolygonsByFrame(int dc);
  void DrawMaskedLines(int dc);
  void DrawMaskedPolygons(int dc);
  int pip(float a, float b);
  int AddFrmCtrlPointFromTXTFile(const BSTR& Path);

  // --- Colour classes
  void SetDefaultZValueRange(float MinValue, float MaxValue);
  void ClearAllDefaultColorElements();
  void AddNewElementToColorClass(int ColorElement);
  int GetValueColorInColorClass(float value);
  void ResetContoursColor();
  void ClearColorClass();
  void ResetPolygonsColor(int borderColor);
  void ResetPolygonsColorAfterCut(int borderColor);
  void ResetContoursColorAfterCut();

  // --- Shapefile and TAB output
  void InitializeSHPFile(BSTR* Path, BSTR* SHPType);
  void AddDBField(BSTR* Name, BSTR* DataType, int ByteLength);
  void CreateShapeFile();
  void AddAppendedField(BSTR* SHPType, BSTR* FieldName, BSTR* FieldType, int CharLength);
  void CrShACt();
  void ClearSelectPolygonForShp();
  void AddSelectedPlygnValueListForShp(float value);
  void CreateMapInfoTABFile(const BSTR& Projection, float East, float West, float North, float South,
                            const BSTR& FileName, const BSTR& LineOrPolygon);

  // --- Scattered data (scattered_automation.cpp)
  void InitialRandom(int insertLineCount, int nearPointCount, float step, float para1);
  void InitialRandomIIDW(int insertLineCount, int nearPointCount, float step, int Smooth);
  void InitialRandomCFWAI(int insertLineCount, float step, int Smooth);
  void CalculateRandom();
  void AddPointRandom(double x, double y, double value);
  void InitialRandomKrigingOK(int insertLineCount, int nearPointCount, float step, int Smooth,
                              int ReservedValue);
  void InitialRandomIDW2(int insertLineCount, float distance, float DistPowerExponent, float step, int Smooth,
                         int AtLeastOnePointFound, float ValueWhenNoFound);
  void InitialRandomCFPAI(int insertLineCount, int nearPointCount, float step, int Smooth, float Power);
  void InitialRandomNN(float step, int Smooth, int para1);
  void InitialRandomCressman(int insertLineCount, int nearPointCount, float step, float Esp, int Smooth);
  void InitialRandomTPSpline(int insertLineCount, float step, int Smooth);
  void InitialRandomLocalTPSpline(int insertLineCount, int nearPointCount, float step, float SplineFai,
                                  int Smooth);
  void InitialRandomMShepard(int insertLineCount, int nearPointCount, float step, int Smooth);
  void InitialRandomDQR(int insertLineCount, float step);
  float GetTestV();

  // --- Triangulated network (tin_automation.cpp)
  void InitialRandomTIN(float step);
  void InitialRandomTINconstrain(int deleteWhenOutOfBorder);
  void AddFrmCtrlPointForTIN(double x, double y, double value);
  void GetTriangleCount(int* count);
  void GetTrianglePoint(int TriangleIndex, int PointIndex, float* x, float* y, float* value);
  void GetTriangleEdges(int TriangleIndex, int* EdgeIndex1, int* EdgeIndex2, int* EdgeIndex3);
  void GetTriangleEdgeCount(int* EdgeCount);
  void GetTriangleEdgeEndPoints(int EdgeIndex, float* x1, float* y1, float* x2, float* y2);
  void GetTriangleNeighborsViaEdge(int EdgeIndex, int* TriangleIndex1, int* TriangleIndex2);
  void GetTriangleNeighborsViaSelf(int SelfIndex, int* TriangleIndex1, int* TriangleIndex2,
                                   int* TriangleIndex3);
  void GetRandomPointCountInFrm(int* FrmPoints, int* InnerPoints);
  void DrawTIN(int dc);
  void TIN2Contours(float SimpleStep, const BSTR& CustomizeSteps);

  // --- Point files and sample extents (point_file_automation.cpp)
  int AddRandomPointsFromFile(BSTR* Path);
  int AddRandomPntFromFileWithColN(int XColNum, int YColNum, int ZColNum, int StartRowNum, BSTR* Path);
  void ExtendScaleForRandomPoints(float x1, float x2, float y1, float y2);
  void GetMinMaxXYFromRandomPoints(float* MinX, float* MaxX, float* MinY, float* MaxY);

  // --- Neural network (network_automation.cpp)
  void ANNBPInitialize(int InputValueCount, int outputValueCount, int TrainMaxTimes, float learningRate,
                       float eps);
  void ANNBPAddMaskLayerCount(int maskLayerCount);
  void ANNBPAddNewSample();
  void ANNBPAddInputItem(int InputValueIndexInASample, float InputValueInASample);
  void ANNBPTrain();
  void ANNBPSetTestInValue(int InputValueIndex, float InputValue);
  void ANNBPGetTestOutValue(int outValueIndex, float* OutValue);
  void ANNBPAddOutputItem(int OutputValueIndexInASample, float OutputValueInASample);
  void ANNBPCalTestSample();
  void ANNStop();
  void ANNBPTrainEx1(int n);
  void ANNBPTrainEx2();
  void GetANNVs(int ctrlIndex, int outIndex, int outValueIndex, float* oldV, float* calV);

  // --- What the network needs of its control (network_automation.cpp)
  std::string LibraryFolder() const override;
  void ClearTrainingStop() override { networkStop_ = false; }
  bool TrainingStopRequested() const override { return networkStop_; }
  void AfterTrainingEpoch(int epoch, double error, int* StopIt) override;
  bool PumpTrainingMessages() override;

  // --- 3-D output (view3d_automation.cpp)
  void SetOutputTo3D(float XStart, float XEnd, float YStart, float YEnd, int Density);
  void Set3DBKColor(int bkColor);
  void Set3DLineColor(int lnColor);
  void Set3DLabelColor(int lbColor);
  void Set3DAxisName(const BSTR& xName, const BSTR& yName, const BSTR& zName);
  void Initial3DMap(int handle);
  void Test3D(int hand, float x1, float x2, float y1, float y2);
  void Set3DZZoomFactor(float factor);
  void Set3DScalarBar(const BSTR& title, float x, float y, float height, float width, int textColor,
                      int textSize, short Vertical, short numOfLabel);
  void Set3DLineSize(int LineSize);

  // --- Morphology (morphology_automation.cpp)
  void MatMorpInitialize(int mapRow, int mapCol, int CoreElementCount);
  bool MatMorpSetItemTo1(int RowIndex, int ColIndex);
  void MatMorpCalSkeleton(int dilationPara);
  short MatMorpGetSkeletonElement(int RowIndex, int ColIndex);
  void MatMorpDeleteSpots(int RadLength);
  void MatMorpGradToSHPLine(const BSTR& Path, int withGradValue, float x1, float x2, float y1, float y2);
  void MatMorpGradToSHPPolygons(const BSTR& Path, int Densify, float x1, float x2, float y1, float y2);
  void MatMorpDeleteSmallBranches();
  short MatMorpGetElement(int row, int col);
  void MatMorpSetCrossPressOn(int crossPress);
  void MatMorpSetItemValue(int RowIndex, int ColIndex, float value);
  void MatMorpSetSimplifyLine(int simplify);
  void MatMorpSetSpotThreshold(float threshold);
  float MatMorpGetElementValue(int r, int c);

  // --- Large sparse matrices and customised triangulations (mesh_automation.cpp)
  void InitialLargeSparseMatrix(int RowCount, int ColCount, float XStart, float XEnd, float YStart,
                                float YEnd, float step);
  int AddLargeSparseMatrixPoint(int RowIndex, int ColIndex, float value);
  void CalculateLargeSparseMatrix();
  void SmoothLargeSparseMatrix(int times, int crude);
  void InitializeForCustomizedTIN(float step);
  void AddCustomizedTINPoint(float x, float y, float value);
  void AddTriangleToCustomizedTIN(int pointIndex1, int pointIndex2, int pointIndex3);
  void CalculateForCustomizedTIN();

  // --- Connected domains (connected_domain_automation.cpp)
  void InitializeConnectedDomain(int RowCount, int ColCount);
  void SetConnectedDomainPointTo1(int RowIndex, int ColIndex);
  void SearchConnectedDomain(const BSTR& VisneType);
  int GetConnectedDomainGroupCount();
  int GetConnectedDomainGroupIndex(int row, int col);
  int GetConnectedDomainPtCntInGroup(int groupIndex);
  void GetConnectedDomainPntFromGroup(int groupIndex, int PointIndex, int* RowIndex, int* ColIndex);
  // --- Vector fields (vector_field_automation.cpp)
  void InitialVector2D(int insertLineCount, int nearPointCount, float IDW2Dist, float DeltaH, int RKType,
                       int SpeadLineDensity, int DistBetweenLines, int DistBetweenArrows,
                       const BSTR& InterpolateMethod);
  void AddVectorPointRandom(double x, double y, double uValue, double vValue);
  void CalculateVector();
  void DrawVectorLines(int dc);
  void ResetVector2DLinePosition();
  void ResetVectorLinesColor();
  void GetVectorLineCount(int* LineCount);
  void GetVectorLinePointCount(int LineIndex, int* PointCount);
  void GetVectorLinePointPosAndValue(int LineIndex, int PointIndex, float* x, float* y, float* u, float* v);
  void GetVectorPointValues(float x, float y, float* u, float* v, float* angle);
  int AddRandomVectorPointsFromFile(BSTR* Path);
  void DrawOrigionalVectors(int hdc);
  void DrawOneArrow(int hdc, float x, float y, int color, int size, int length);
  void SetArrowLengthRange(int minLength, int maxLength);
  void SetArrowSize(int size);
  void SetArrowColor(int color);
  void InitializeForMaskVectorLines();
  void MaskVectorLinesByFrame(int dc);
  void DrawMaskedVectorLines(int dc);
  void SetArrowAngle(float angle);
  void AddCustomedVectorLnSeed(float x, float y);
  void SetStrmLnMaxWhirlIndex(int index);
  void SetStrmLnArrowHeadLenAndAngle(float ArrowHeadLenth, float ArrowHeadAngle);
  void toGradMatrix(int iterationCount, const BSTR& method);
  void GetSpeedMinMax(float* minSpeed, float* maxSpeed);

  // --- Arrows by model (arrow_automation.cpp)
  void testx(BSTR* Path);
  void ClearArrowModel();
  void AddArrowModelVertex(float x, float y);
  void SetArrowSizeRange(float minSize, float maxSize);
  void AddNewArrowProperties(float value, float angle, float x, float y);
  void ClearArrows(int IncludeModel);
  void CreateAllArrows();
  void AddNewArrowForSHP(float x, float y);
  void SetArrowLenRangeForSHP(float minLen, float maxLen);
  void DrawArrowsByModel(int hdc);
  void SetArrowModelColor(int fillColor, int OutlineColor);
  void NewArrowModel(float startValue, float endValue, float minArrowLength, float maxArrowLength);
  void InitializeDrawDirectArrows();
  void AddNewDirectArrow1(float length, float radians, float x, float y);
  void AddNewDirectArrow2(float u, float v, float x, float y);

  // --- For the engines and tools of this control
  // Copies the engine's lines into the display component: 0 when nothing was
  // handed over, 1 with the grid's corners, 2 for lines only.
  int TransferLinesToDisplay(bool sendGridBounds, bool linesOnly);
  void FireAfterBPNeuTrainOneTime(int time, double error, int* StopIt);
  void FireTPSplineDistFun(float relativeDistance, float* result, int* customed);
  void LoadCircleCellTable();

  CGridContour* Engine() const override { return engine_.get(); }
  IDisplayServer* Display() const { return display_.Get(); }
  CColorClass& ColorClass() const { return *colorClass_; }
  CoordinateNormalization& Normalization() { return normalization_; }
  bool IsAuxiliary() const { return auxiliary_; }
  void SetAuxiliary(bool auxiliary) { auxiliary_ = auxiliary; }

  ZFW_DECLARE_DISPATCH_MAP()

 protected:
  void OnDraw(HDC dc, const RECT& bounds, const RECT& invalid) override;
  void DoPropExchange(zfw::PropExchange* exchange) override;
  void OnResetState() override;
  void OnLButtonDblClk(UINT flags, POINT point) override;
  CLSID ClassId() const override;
  int GetUserTypeNameID() const override;
  DWORD MiscStatus() const override;
  std::vector<CLSID> GetPropPageIDs() const override;

 private:
  void Construct(CZarvoCtrl* parent);
  void ResetExtents();
  // The index checks of the line methods: an engine, and an index inside its
  // list (else the "Warning" box).
  bool HasLine(int index);
  void RunGridSmoothing(int passes);
  void FillNodeCoordinates(int row, int col);
  bool NeedsDataFileStop(const char* message);
  void AddCoordinateLine(float xa, float ya, float xb, float yb, bool border, bool main);
  bool IsTransparent() const;
  void ApplyColorClassToLines(bool afterCut);
  void ApplyColorClassToPolygons(int borderColor, bool afterCut);
  void WriteLinesToShp(CShapeLayerWriter& writer);
  // Stream lines whole, or in segments with their u, v and speed; then the
  // strokes of their heads.
  void WriteStreamLinesToShp(CShapeLayerWriter& writer, bool inSegments);
  void WriteStreamArrowHeadsToShp(CShapeLayerWriter& writer);
  void WritePolygonsToShp(CShapeLayerWriter& writer);
  void WriteArrowsToShp(CShapeLayerWriter& writer);
  void WriteContourLinesTab();
  void WriteContourPolygonsTab();
  void ContourWithSmoothing(int Compensate, int CompensateValue, int method, float tolerance,
                            const char* fileMessage);

  // The network road (network_automation.cpp). While a training of this
  // control runs, calls from the host that would replace the network or
  // start another training are refused, FreeData leaves the network until
  // the training ends, and the control is kept alive.
  class NetworkTraining;
  bool RefuseWhileTraining(const char* method);
  void TrainNetwork();
  CZarvoCtrl& MemberControl(int index) const;
  float CascadeOutput(int outputIndex);
  static void TrainResidualNetwork(CZarvoCtrl& source, CZarvoCtrl& member);

  // The 3-D output (view3d_automation.cpp): the hand-over of contour lines
  // to the view as one block.
  void SendContourLinesTo3D(const std::vector<CContourLine>& lines);

  // The mesh road (mesh_automation.cpp): FreeData, then a 5 × 5 grid engine
  // in mesh mode; false, with a message, when the step cannot make one.
  bool NewMeshEngine(const char* method, float step);
  CTinContourEngine* Mesh() const;
  // Sorts the custom levels, builds the mesh's level list from them or the
  // step, and makes the emptied line list the mesh's.
  void BindMeshLevelsAndLines();
  // Vector fields (vector_field_automation.cpp). Both controls of the
  // vector pair with an engine.
  bool HasVectorEngines() const;
  // The speed, clamped to the field's range, and direction of the field at
  // (x, y); false without a u control's engine or a field grid.
  bool FieldArrowAt(float x, float y, float* speed, float* direction);
  bool HasHeadAt(int point) const;
  // The pixels of a segment of length pixels from (x, y) in the world
  // direction theta; false, with end at origin, when it has no length or
  // the view maps it onto no pixels.
  bool ScreenSegment(float x, float y, double theta, double length, POINT& origin, POINT& end);
  void LineHeadStrokes(const StreamPoint& p, const StreamPoint& predecessor, POINT& first, POINT& second);
  void DrawSegment(HDC dc, float x, float y, double theta, double length, float* endX, float* endY,
                   double* endTheta);
  void DrawArrow(HDC dc, float x, float y, double theta, int length);
  int ArrowLengthFromSpeed(double speed) const;

  // The scattered road (scattered_automation.cpp, point_file_automation.cpp).
  static constexpr const char* kNotScatteredMessage = "未进行随机初始化!";
  // Replaces the engine with one for scattered samples that grids them by
  // method; nullptr, with a message and no engine left, when the arguments
  // cannot make one.
  CRandomInterpolator* NewScatteredEngine(int32_t method, int insertLineCount, int nearPointCount, float step,
                                          float para1);
  // True, with a message naming the method, while CalculateRandom grids:
  // a host's event handler must not free or change the samples in use.
  bool RefusedWhileGridding(const char* method) const;
  // The interpolator that new samples go to: the engine's, else that of the
  // stream-line field's control; nullptr when neither is scattered.
  CRandomInterpolator* SampleTarget() const;
  // False, adding nothing, for coordinates or a value that are not finite
  // 4-byte reals.
  static bool AddRandomSample(CRandomInterpolator& target, double x, double y, double value);
  void NormalizeSampleCoordinates(CRandomInterpolator& samples);
  // The network (tin_automation.cpp): the engine's interpolator, nullptr
  // without one; the selector; the build of CalculateRandom for code 5.
  CRandomInterpolator* TinOfEngine() const;
  void SelectTIN(int insertLineCount, int nearPointCount, float step, int Smooth);
  void CalculateTIN();
  void RestoreSampleCoordinates(CRandomInterpolator& samples, PointGrid& grid);
  // x, y and value of a file's line (numbered from 0), if it gives a sample.
  using SampleOfLine =
      std::function<std::optional<std::array<double, 3>>(const std::string& line, int64_t number)>;
  // The samples of a text file: their count, or -1 when it cannot be opened.
  int AddSamplesFromFile(const char* method, const BSTR* path, const SampleOfLine& sampleOf);

  CoordinateNormalization normalization_;
  bool simplify_ = false;
  float simplifyAngle_ = 0;
  CZarvoCtrl* parent_ = nullptr;
  std::unique_ptr<CZarvoCtrl> vectorPair_[2];
  bool auxiliary_ = false;
  ViewMapping viewMapping_{};
  float transparency_ = -1;
  bool deleteWhenOutOfBorder_ = false;
  float xMin_ = 0, xMax_ = 0, yMin_ = 0, yMax_ = 0;
  bool calculated_ = false;
  bool gridding_ = false;  // CalculateRandom's method is running
  double zMax_ = 0, zMin_ = 0;
  int showProgress_ = 1;
  short RestrictInterposedValue = 0;
  short InterposeValue = 1;
  std::vector<AppendedFieldDef> lineAppendedFields;
  std::vector<AppendedFieldDef> polygonAppendedFields;
  std::vector<CCoordinateLine> coordinateLines_;
  CArrowSet arrowSet_;
  std::unique_ptr<CGridContour> engine_;
  std::unique_ptr<CShapeLayerWriter> shapeWriter_;
  std::unique_ptr<CColorClass> colorClass_;
  std::unique_ptr<CSkeletonTracer> morphology_;
  ComPtr<IDisplayServer> display_;
  ComPtr<IView3DServer> view3d_;
  bool networkStop_ = false;
  bool networkTraining_ = false;
  bool freeNetworkAfterTraining_ = false;
  std::unique_ptr<CBPNetwork> network_;
  std::unique_ptr<CConnectedDomain> connectedDomain_;
};
