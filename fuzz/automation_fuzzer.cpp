// The automation fuzzer: both controls, created through the registry, are
// called by DISPID in the order and with the arguments the input chooses:
// every method of their type libraries with extreme, wrong-typed or
// missing arguments, and the roads a host walks (grid → contours →
// polygons → drawing → files; samples → gridding methods; network;
// frames; TIN; meshes; morphology; plaques) with perturbed ones. Every call
// must return within kCallSeconds, and both controls must still answer
// afterwards; the sanitizers and libFuzzer's memory limits watch the rest.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "control/zarvo_ids.h"
#include "fuzz_support.h"
#include "platform/com/bstr.h"
#include "platform/com/type_library.h"
#include "platform/gdi/gdi.h"
#include "plus/zarvoplus_ids.h"

namespace {

// The instrumented build runs 5 to 20 times slower than a release build:
// this bound there stands for a few seconds.
constexpr double kCallSeconds = 60;
// Calls per input, and samples or nodes one road step adds at most: enough
// to reach every stage, small enough for thousands of inputs a minute.
constexpr int kMaxSteps = 48;
constexpr int kMaxRoadPoints = 400;
// Work that grows with what the host asks, within the memory budget: a
// training runs as many epochs, of as many networks as large as asked
// (stoppable through its event), a gridding takes time with the square of
// its grid lines, and one that solves a system per node with the cube of
// its neighbours. The fuzzer asks for little, so that a call past its time
// bound is a fault and not a large request.
constexpr int kMaxEpochs = 200;
struct WorkCap {
  const char* method;  // any method when null
  const char* parameter;
  int32_t most;
};
constexpr WorkCap kWorkCaps[] = {{"ANNBPInitialize", "TrainMaxTimes", kMaxEpochs},
                                 {"ANNBPTrainEx1", "n", 8},
                                 {"ANNBPAddMaskLayerCount", "maskLayerCount", 64},
                                 {nullptr, "insertLineCount", 256},
                                 {nullptr, "nearPointCount", 16}};

HDC canvas = 0;
std::vector<std::string> texts;

void PrepareTexts() {
  const std::string& scratch = fuzz::ScratchFolder();
  texts = {"",
           "a",
           "border",
           "hole",
           "Line",
           "Polygon",
           "Point",
           "C",
           "N",
           "F",
           "I",
           "4-neighbours",
           "8-neighbours",
           "maskline",
           "maskpolygon",
           "mid",
           "simple",
           "solid",
           "1 2 3",
           "-1",
           scratch,
           scratch + "/out",
           scratch + "/out.shp",
           scratch + "/out.tab",
           scratch + "/out.txt",
           scratch + "/sub/none.txt",
           "/dev/null",
           "/dev/zero",
           "/dev/full",
           "/proc/self/mem",
           "/nonexistent/x",
           ".",
           "..",
           std::string(1 << 16, 'x'),
           std::string(300, '/'),
           "\xff\xfe\x80"};
}

int32_t ExtremeInt(FuzzedDataProvider& in) {
  static const int32_t values[] = {0,    -1,    1,       2,       3,       4,       10,    100,
                                   1000, 65535, 1 << 20, 1 << 30, INT_MAX, INT_MIN, -1000, 1000000};
  return in.PickValueInArray(values);
}

double ExtremeReal(FuzzedDataProvider& in) {
  static const double values[] = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.5,
                                  1e-6,
                                  1e-30,
                                  1e30,
                                  FLT_MAX,
                                  -FLT_MAX,
                                  1e39,
                                  1e300,
                                  -1e300,
                                  DBL_MIN,
                                  5e-324,
                                  1000000.0,
                                  std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity()};
  return in.PickValueInArray(values);
}

// Moderate values keep the control in shapes that reach the later stages.
int32_t AnInt(FuzzedDataProvider& in, bool extreme) {
  return extreme ? ExtremeInt(in) : in.ConsumeIntegralInRange<int32_t>(-2, 24);
}
double AReal(FuzzedDataProvider& in, bool extreme) {
  return extreme ? ExtremeReal(in) : in.ConsumeIntegralInRange<int32_t>(-40, 200) / 8.0;
}
std::string AText(FuzzedDataProvider& in) {
  return in.ConsumeBool() ? in.ConsumeRandomLengthString(64)
                          : texts[in.ConsumeIntegralInRange<size_t>(0, texts.size() - 1)];
}

// The arguments of one call, with the by-reference cells they point at; a
// cell owns its value (a method may replace a string in it).
struct Arguments {
  std::vector<Variant> values;
  std::vector<Variant> cells;
  Arguments() { cells.reserve(32); }
};

Variant Argument(FuzzedDataProvider& in, VARTYPE type, const ParamInfo& param, bool extreme,
                 Arguments& args) {
  static const VARTYPE wrongTypes[] = {VT_EMPTY, VT_BSTR, VT_I4, VT_R8, VT_I4 | VT_BYREF, VT_BSTR | VT_BYREF};
  if (extreme && in.ConsumeIntegralInRange(0, 9) == 0) type = in.PickValueInArray(wrongTypes);
  const bool isDc = param.name == "dc" || param.name == "hdc" || param.name == "hDC" ||
                    param.name == "hand" || param.name == "handle";
  if (type & VT_BYREF) {
    args.cells.emplace_back();
    Variant& cell = args.cells.back();
    cell.vt = type & ~VT_BYREF;
    if (cell.vt == VT_BSTR) {
      const std::string text = AText(in);
      cell.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
      return Variant::ByRef(VT_BSTR, &cell.bstrVal);
    }
    return Variant::ByRef(cell.vt, &cell.lVal);
  }
  switch (type) {
    case VT_EMPTY:
      return Variant();
    case VT_BSTR:
      return Variant::Str(AText(in));
    case VT_R4:
      return Variant::R4(static_cast<float>(AReal(in, extreme)));
    case VT_R8:
      return Variant::R8(AReal(in, extreme));
    case VT_I2:
      return Variant::I2(static_cast<int16_t>(AnInt(in, extreme)));
    case VT_BOOL:
      return Variant::Bool(in.ConsumeBool());
    default:
      if (isDc) return Variant::I4(in.ConsumeIntegralInRange(0, 5) == 0 ? ExtremeInt(in) : canvas);
      return Variant::I4(AnInt(in, extreme));
  }
}

class Control {
 public:
  Control(REFCLSID clsid, const char* name) : object_(clsid), name_(name) {
    ComPtr<ITypeInfo> info;
    if (object_.Get()->GetTypeInfo(0, 0, info.Receive()) != S_OK) std::abort();
    info_ = std::move(info);
    methods_ = &info_->GetInterfaceInfo()->methods;
  }

  // Calls method with arguments from the input; fixed ones come first.
  void Call(FuzzedDataProvider& in, const MethodInfo& method, bool extreme, std::vector<Variant> fixed = {}) {
    Arguments args;
    args.values = std::move(fixed);
    size_t count = method.params.size();
    if (extreme && in.ConsumeIntegralInRange(0, 15) == 0)
      count = in.ConsumeIntegralInRange<size_t>(0, count + 1);
    static const ParamInfo extra{VT_I4, "extra"};
    for (size_t i = args.values.size(); i < count; ++i) {
      const ParamInfo& p = i < method.params.size() ? method.params[i] : extra;
      args.values.push_back(Argument(in, p.type, p, extreme, args));
    }
    Invoke(method, std::move(args.values));
  }
  void Call(FuzzedDataProvider& in, const char* name, bool extreme, std::vector<Variant> fixed = {}) {
    if (const MethodInfo* m = Find(name)) Call(in, *m, extreme, std::move(fixed));
  }
  void CallAny(FuzzedDataProvider& in) {
    CallNumber(in, in.ConsumeIntegralInRange<size_t>(0, Methods() - 1));
  }
  void CallNumber(FuzzedDataProvider& in, size_t n) { Call(in, (*methods_)[n], in.ConsumeBool()); }
  size_t Methods() const { return methods_->size(); }
  void Invoke(const MethodInfo& method, std::vector<Variant> args) {
    for (const WorkCap& cap : kWorkCaps)
      for (size_t i = 0; i < args.size() && i < method.params.size(); ++i)
        if ((!cap.method || method.name == cap.method) && method.params[i].name == cap.parameter &&
            args[i].vt == VT_I4 && (args[i].lVal < 0 || args[i].lVal > cap.most))
          args[i].lVal = cap.most;
    const auto start = std::chrono::steady_clock::now();
    object_.CallId(method.dispid, std::move(args));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > kCallSeconds) {
      std::fprintf(stderr, "%s.%s took %.1f s\n", name_, method.name.c_str(), seconds);
      std::abort();
    }
  }
  const MethodInfo* Find(const char* name) const {
    for (const MethodInfo& m : *methods_)
      if (m.name == name) return &m;
    return nullptr;
  }
  // The control answers a call that reads its state: with S_OK, or, for a
  // method not built yet, with its automation exception.
  void ExpectAnswers(const char* method, std::vector<Variant> args, bool notBuiltYet = false) {
    const MethodInfo* m = Find(method);
    const HRESULT hr = m ? object_.CallId(m->dispid, std::move(args)) : E_FAIL;
    if (hr != S_OK && !(notBuiltYet && hr == DISP_E_EXCEPTION)) {
      std::fprintf(stderr, "%s no longer answers %s\n", name_, method);
      std::abort();
    }
  }

 private:
  fuzz::Automation object_;
  const char* name_;
  ComPtr<ITypeInfo> info_;
  const std::vector<MethodInfo>* methods_;
};

// Up to kMaxRoadPoints scattered samples, a few of them extreme.
void AddSamples(FuzzedDataProvider& in, Control& z) {
  for (int n = in.ConsumeIntegralInRange(0, kMaxRoadPoints); n > 0 && in.remaining_bytes(); --n) {
    const bool extreme = in.ConsumeIntegralInRange(0, 31) == 0;
    z.Call(
        in, "AddPointRandom", false,
        {Variant::R8(AReal(in, extreme)), Variant::R8(AReal(in, extreme)), Variant::R8(AReal(in, extreme))});
  }
}

// Calls n stages of a road, each picked from the list.
template <size_t N>
void Stages(FuzzedDataProvider& in, Control& control, const char* const (&stages)[N], int most) {
  for (int n = in.ConsumeIntegralInRange(1, most); n > 0; --n)
    control.Call(in, in.PickValueInArray(stages), in.ConsumeBool());
}

void GridRoad(FuzzedDataProvider& in, Control& z) {
  const int rows = in.ConsumeIntegralInRange(1, 14), cols = in.ConsumeIntegralInRange(1, 14);
  z.Call(in, "Initial", in.ConsumeIntegralInRange(0, 7) == 0, {Variant::I4(rows), Variant::I4(cols)});
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const double v = in.ConsumeIntegralInRange(0, 15) == 0
                           ? 1000000.0
                           : AReal(in, in.ConsumeIntegralInRange(0, 31) == 0);
      z.Call(in, "AddPoint", false,
             {Variant::I4(r), Variant::I4(c), Variant::R8(c), Variant::R8(r), Variant::R8(v)});
    }
  static const char* const stages[] = {"Calculate",
                                       "calculate2",
                                       "Calculate3",
                                       "SetLinesSmoothOn",
                                       "ConvertToPolygon",
                                       "DrawContours",
                                       "DrawAllPolygons",
                                       "CutLinesAlongFrame",
                                       "CutPolygonsAlongFrame",
                                       "InitializeSHPFile",
                                       "CreateShapeFile",
                                       "CreateMapInfoTABFile",
                                       "SetOutputDirectionToDataFile",
                                       "SimplifyLines",
                                       "DeleteContourLine"};
  Stages(in, z, stages, 6);
}

void SampleRoad(FuzzedDataProvider& in, Control& z) {
  static const char* const methods[] = {
      "InitialRandomIIDW",  "InitialRandomCressman", "InitialRandomIDW2",          "InitialRandom",
      "InitialRandomCFWAI", "InitialRandomCFPAI",    "InitialRandomKrigingOK",     "InitialRandomTIN",
      "InitialRandomNN",    "InitialRandomTPSpline", "InitialRandomLocalTPSpline", "InitialRandomMShepard",
      "InitialRandomDQR"};
  z.Call(in, in.PickValueInArray(methods), in.ConsumeIntegralInRange(0, 7) == 0);
  AddSamples(in, z);
  static const char* const stages[] = {"CalculateRandom",           "ConvertToPolygon", "DrawContours",
                                       "GetSstValueFromXY",         "TIN2Contours",     "DrawTIN",
                                       "ExtendScaleForRandomPoints"};
  Stages(in, z, stages, 4);
}

void NetworkRoad(FuzzedDataProvider& in, Control& z) {
  const int inputs = in.ConsumeIntegralInRange(0, 5), outputs = in.ConsumeIntegralInRange(0, 3);
  z.Call(in, "ANNBPInitialize", in.ConsumeBool(),
         {Variant::I4(inputs), Variant::I4(outputs), Variant::I4(in.ConsumeIntegralInRange(0, kMaxEpochs))});
  z.Call(in, "ANNBPAddMaskLayerCount", in.ConsumeBool());
  for (int s = in.ConsumeIntegralInRange(0, 12); s > 0; --s) {
    z.Call(in, "ANNBPAddNewSample", false);
    for (int i = 0; i < inputs; ++i)
      z.Call(in, "ANNBPAddInputItem", in.ConsumeIntegralInRange(0, 15) == 0, {Variant::I4(i)});
    for (int o = 0; o < outputs; ++o)
      z.Call(in, "ANNBPAddOutputItem", in.ConsumeIntegralInRange(0, 15) == 0, {Variant::I4(o)});
  }
  static const char* const stages[] = {
      "ANNBPTrain",         "ANNBPTrainEx1",        "ANNBPTrainEx2", "ANNBPSetTestInValue",
      "ANNBPCalTestSample", "ANNBPGetTestOutValue", "GetANNVs",      "ANNStop"};
  Stages(in, z, stages, 5);
}

void FrameRoad(FuzzedDataProvider& in, Control& z) {
  z.Call(in, "InitializeForMask", false);
  for (int f = in.ConsumeIntegralInRange(1, 3); f > 0; --f) {
    z.Call(in, "AddNewFrame", false);
    for (int n = in.ConsumeIntegralInRange(0, 12); n > 0; --n)
      z.Call(in, "AddFrmCtrlPoint", in.ConsumeIntegralInRange(0, 15) == 0);
  }
  static const char* const stages[] = {"CutLinesAlongFrame",
                                       "CutPolygonsAlongFrame",
                                       "MaskLinesByFrame",
                                       "MaskPolygonsByFrame",
                                       "DrawMaskedLines",
                                       "DrawMaskedPolygons",
                                       "pip",
                                       "GetRandomPointCountInFrm",
                                       "DrawAllPolygonsAfterCut"};
  Stages(in, z, stages, 4);
}

void TinRoad(FuzzedDataProvider& in, Control& z) {
  const bool constrained = in.ConsumeBool();
  if (constrained) {
    z.Call(in, "InitialRandomTINconstrain", false, {Variant::I4(in.ConsumeBool())});
    z.Call(in, "AddNewFrame", false);
    for (int n = in.ConsumeIntegralInRange(0, 8); n > 0; --n)
      z.Call(in, "AddFrmCtrlPointForTIN", in.ConsumeIntegralInRange(0, 15) == 0);
  } else {
    z.Call(in, "InitialRandomTIN", in.ConsumeIntegralInRange(0, 7) == 0);
  }
  AddSamples(in, z);
  z.Call(in, "CalculateRandom", false);
  static const char* const stages[] = {"TIN2Contours",
                                       "DrawTIN",
                                       "GetTriangleCount",
                                       "GetTrianglePoint",
                                       "GetTriangleEdges",
                                       "GetTriangleEdgeCount",
                                       "GetTriangleEdgeEndPoints",
                                       "GetTriangleNeighboursViaEdge",
                                       "GetTriangleNeighborsViaSelf",
                                       "GetRandomPointCountInFrm",
                                       "ConvertToPolygon",
                                       "DrawContours",
                                       "CreateShapeFile"};
  Stages(in, z, stages, 6);
}

// A large sparse matrix filled node by node, or a triangulation that the
// host makes point by point and triangle by triangle, then contoured.
void MeshRoad(FuzzedDataProvider& in, Control& z) {
  if (in.ConsumeBool()) {
    const int rows = in.ConsumeIntegralInRange(0, 14), cols = in.ConsumeIntegralInRange(0, 14);
    z.Call(in, "InitialLargeSparseMatrix", in.ConsumeIntegralInRange(0, 7) == 0,
           {Variant::I4(rows), Variant::I4(cols)});
    for (int n = in.ConsumeIntegralInRange(0, rows * cols); n > 0 && in.remaining_bytes(); --n) {
      const int r = in.ConsumeIntegralInRange(-1, rows), c = in.ConsumeIntegralInRange(-1, cols);
      z.Call(in, "AddLargeSparseMatrixPoint", in.ConsumeIntegralInRange(0, 31) == 0,
             {Variant::I4(r), Variant::I4(c)});
    }
    if (in.ConsumeBool()) z.Call(in, "SmoothLargeSparseMatrix", in.ConsumeBool());
    z.Call(in, "CalculateLargeSparseMatrix", false);
  } else {
    z.Call(in, "InitializeForCustomizedTIN", in.ConsumeIntegralInRange(0, 7) == 0);
    const int points = in.ConsumeIntegralInRange(0, 24);
    for (int n = points; n > 0; --n)
      z.Call(in, "AddCustomizedTINPoint", in.ConsumeIntegralInRange(0, 31) == 0);
    for (int n = in.ConsumeIntegralInRange(0, 24); n > 0 && in.remaining_bytes(); --n) {
      std::vector<Variant> corners;
      for (int k = 0; k < 3; ++k) corners.push_back(Variant::I4(in.ConsumeIntegralInRange(-1, points)));
      z.Call(in, "AddTriangleToCustomizedTIN", false, std::move(corners));
    }
    z.Call(in, "CalculateForCustomizedTIN", false);
  }
  static const char* const stages[] = {
      "AddCustomedStep", "CalculateLargeSparseMatrix", "ConvertToPolygon", "DrawContours",
      "DrawAllPolygons", "SetLinesSmoothOn",           "SimplifyLines",    "CreateShapeFile",
      "GetLineCount",    "GetCtrlPointCount",          "GetCtrlPoint"};
  Stages(in, z, stages, 5);
}

// A morphology grid with set cells and values, thinned, pruned, cleared of
// spots and written as shapefiles.
void MorphologyRoad(FuzzedDataProvider& in, Control& z) {
  const int rows = in.ConsumeIntegralInRange(0, 24), cols = in.ConsumeIntegralInRange(0, 24);
  z.Call(in, "MatMorpInitialize", in.ConsumeIntegralInRange(0, 7) == 0,
         {Variant::I4(rows), Variant::I4(cols)});
  for (int n = in.ConsumeIntegralInRange(0, rows * cols); n > 0 && in.remaining_bytes(); --n) {
    const std::vector<Variant> cell = {Variant::I4(in.ConsumeIntegralInRange(-1, rows)),
                                       Variant::I4(in.ConsumeIntegralInRange(-1, cols))};
    z.Call(in, in.ConsumeIntegralInRange(0, 3) ? "MatMorpSetItemTo1" : "MatMorpSetItemValue",
           in.ConsumeIntegralInRange(0, 31) == 0, cell);
  }
  static const char* const stages[] = {
      "MatMorpSetCrossPressOn",    "MatMorpSetSimplifyLine",     "MatMorpSetSpotThreshold",
      "MatMorpCalSkeleton",        "MatMorpDeleteSmallBranches", "MatMorpDeleteSpots",
      "MatMorpGetSkeletonElement", "MatMorpGetElement",          "MatMorpGetElementValue",
      "MatMorpGradToSHPLine",      "MatMorpGradToSHPPolygons"};
  Stages(in, z, stages, 6);
}

void PlaqueRoad(FuzzedDataProvider& in, Control& plus) {
  plus.Call(in, "InitializeZarvoPlus", in.ConsumeBool());
  for (int n = in.ConsumeIntegralInRange(0, 60); n > 0; --n)
    plus.Call(in, "AddRandomPoint", in.ConsumeIntegralInRange(0, 15) == 0);
  static const char* const stages[] = {"CalculatePlaqueContour", "DrawContours",       "LineToSHP",
                                       "GetContourLineCount",    "GetLineCtrlPointXY", "AddLineStep"};
  Stages(in, plus, stages, 4);
}

// Patches of soundings with the steps and colours of their contours, then
// the contours drawn, read back and written.
void PlaquePatchRoad(FuzzedDataProvider& in, Control& plus) {
  plus.Call(in, "InitializeZarvoPlus", in.ConsumeIntegralInRange(0, 7) == 0);
  for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n)
    plus.Call(in, "AddLineStep", in.ConsumeIntegralInRange(0, 15) == 0);
  if (in.ConsumeBool()) plus.Call(in, "SetDefaultPositionValus", in.ConsumeIntegralInRange(0, 7) == 0);
  if (in.ConsumeBool()) {
    plus.Call(in, "ClearColorClass", false);
    for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n)
      plus.Call(in, "AddNewElementToColorClass", in.ConsumeBool());
  }
  // Each patch: points on whole positions around a centre.
  for (int patch = in.ConsumeIntegralInRange(1, 3); patch > 0; --patch) {
    const int x0 = in.ConsumeIntegralInRange(-20, 200), y0 = in.ConsumeIntegralInRange(-20, 200);
    for (int n = in.ConsumeIntegralInRange(0, 40); n > 0 && in.remaining_bytes(); --n) {
      const bool extreme = in.ConsumeIntegralInRange(0, 31) == 0;
      const float x = extreme ? static_cast<float>(ExtremeReal(in)) : x0 + in.ConsumeIntegralInRange(-6, 6);
      const float y = y0 + in.ConsumeIntegralInRange(-6, 6);
      plus.Call(in, "AddRandomPoint", false,
                {Variant::R4(x), Variant::R4(y), Variant::R4(static_cast<float>(AReal(in, extreme)))});
    }
  }
  plus.Call(in, "CalculatePlaqueContour", false);
  static const char* const stages[] = {
      "ResetContoursColor",  "DrawContours",        "LineToSHP",
      "GetContourLineCount", "GetLineCtrlPntCount", "GetLineValue_CtrlPntCount",
      "GetLineCtrlPointXY",  "AddLineStep",         "CalculatePlaqueContour"};
  Stages(in, plus, stages, 5);
}

// One byte: a method of ZarvoPlus, as many rounds of its methods as fit
// in a byte, or one of the roads added after the first inputs were kept,
// which then still decode as they did.
void PlusCallOrLaterRoad(FuzzedDataProvider& in, Control& z, Control& plus) {
  const size_t b = in.ConsumeIntegral<uint8_t>(), rounds = 256 / plus.Methods() * plus.Methods();
  if (b < rounds) return plus.CallNumber(in, b % plus.Methods());
  switch ((b - rounds) % 4) {
    case 0:
      return TinRoad(in, z);
    case 1:
      return MeshRoad(in, z);
    case 2:
      return MorphologyRoad(in, z);
    default:
      return PlaquePatchRoad(in, plus);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Prepare();
  PrepareTexts();
  // Relative paths that the calls name land in the scratch folder.
  if (chdir(fuzz::ScratchFolder().c_str()) != 0) std::abort();
  canvas = CreateImageDC(64, 48);
  std::atexit([] { DeleteDC(canvas); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  Control z(CLSID_Zarvo, "Zarvo");
  Control plus(CLSID_ZarvoPlus, "ZarvoPlus");
  for (int step = 0; step < kMaxSteps && in.remaining_bytes() > 0; ++step) {
    switch (in.ConsumeIntegralInRange(0, 9)) {
      case 0:
        GridRoad(in, z);
        break;
      case 1:
        SampleRoad(in, z);
        break;
      case 2:
        NetworkRoad(in, z);
        break;
      case 3:
        FrameRoad(in, z);
        break;
      case 4:
        PlaqueRoad(in, plus);
        break;
      case 5:
        PlusCallOrLaterRoad(in, z, plus);
        break;
      default:
        z.CallAny(in);
        break;
    }
  }
  int32_t lines = -1;
  z.ExpectAnswers("GetLineCount", {Ref(lines)});
  plus.ExpectAnswers("GetContourLineCount", {}, true);
  return 0;
}
