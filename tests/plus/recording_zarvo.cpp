// A main control that records every call, under the main control's class
// identifier, for tests of the plaque control's calls: each call is checked
// against the main type library by DISPID and argument types, and the
// instance answers like the main control does in the methods the plaque
// control uses (line list, connected domains by edge neighbourhood, a sparse
// matrix whose calculation gives a line per level through its nodes).
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "main_recording.h"
#include "platform/com/c_locale.h"
#include "platform/com/dispatch_exception.h"
#include "platform/com/type_library.h"
#include "platform/framework/com_object.h"
#include "platform/framework/object_factory.h"
#include "platform/framework/server_exports.h"
#include "plus/zarvo_instance.h"

// Stands in for the main control so that tests can see and steer what the plaque control asks of
// it. A call reaches Invoke by number, is checked against the interface parsed from this text,
// written to the shared recording, possibly made to fail on request, and then handled by Answer.
// Matrix calls fill nodes and levels that Calculate turns into lines; domain calls mark cells that
// Label turns into groups. All instances share one recording, which outlives them, while lines,
// nodes and groups belong to the instance.
extern const std::string_view kMainTypeLibraryText;

namespace {

// The same object is handed to the tests by the exported function at the end, so both sides see
// one recording.
MainRecording& State() {
  static MainRecording recording;
  return recording;
}

// Parsed on the first call and kept, so the method descriptions that Invoke looks up stay valid.
const InterfaceInfo& MainInterface() {
  static const std::unique_ptr<TypeLibrary> library = [] {
    std::string error;
    return ParseTypeLibrary(kMainTypeLibraryText, &error);
  }();
  return *library->FindInterface("_DZarvo");
}

// Gives arguments the form that the tests compare with. Outputs appear as a bare "&" because their
// content means nothing before the call; strings passed by reference are inputs and appear with
// their text, as in &"line".
std::string ArgText(const VARIANT& a) {
  switch (a.vt) {
    case VT_I2:
      return std::to_string(a.iVal);
    case VT_I4:
      return std::to_string(a.lVal);
    case VT_R4:
      return FormatFloatC(a.fltVal);
    case VT_R8:
      return FormatDoubleC(a.dblVal);
    case VT_BSTR:
      return "\"" + BstrToString(a.bstrVal) + "\"";
    case VT_BYREF | VT_BSTR:
      return "&\"" + BstrToString(*a.pbstrVal) + "\"";
    default:
      return "&";
  }
}

struct Line {
  float level;
  std::vector<std::pair<double, double>> points;
};

// Instances are named by their creation number, the first being Z0, and creation and destruction
// are recorded like calls, so tests can check their order too.
class RecordingZarvo final : public zfw::ComObject<IDispatch, IID_IDispatch> {
 public:
  RecordingZarvo() : ComObject(zfw::ThisModule()), name_("Z" + std::to_string(State().created++)) {
    ++State().live;
    State().calls.push_back(name_ + ".Create");
  }
  ~RecordingZarvo() override {
    --State().live;
    State().calls.push_back(name_ + ".Destroy");
  }

  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  // Names are not resolved here, so a caller has to use the numbers of the type library.
  HRESULT GetIDsOfNames(REFIID, const char**, UINT, LCID, DISPID*) override { return E_NOTIMPL; }

  // A call that does not fit its declaration becomes a fault and is not recorded as a call. One
  // that fits is recorded before a requested failure applies, so the failing call still shows in
  // the list but changes nothing in the instance.
  HRESULT Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                 UINT*) override {
    const MethodInfo* method = MainInterface().FindByDispid(dispid);
    if (!method || !Used(dispid))
      return Fault("DISPID " + std::to_string(dispid) + " is not used"), DISP_E_MEMBERNOTFOUND;
    if (params->cArgs != method->params.size())
      return Fault(method->name + ": argument count"), DISP_E_BADPARAMCOUNT;
    args_.clear();
    std::string text = name_ + "." + method->name + "(";
    for (size_t i = 0; i < method->params.size(); ++i) {
      // Automation passes arguments last first: of three, the first is rgvarg[2].
      const VARIANT& a = params->rgvarg[params->cArgs - 1 - i];
      // The type has to match exactly. No conversion is attempted, so a 2-byte integer given for a
      // 4-byte one counts as a fault.
      if (a.vt != method->params[i].type)
        return Fault(method->name + ": argument " + std::to_string(i) + " is " + VarTypeName(a.vt) +
                     ", not " + VarTypeName(method->params[i].type)),
               DISP_E_TYPEMISMATCH;
      // Kept as pointers into the caller's arguments, valid only while this call runs.
      args_.push_back(&a);
      text += (i ? "," : "") + ArgText(a);
    }
    State().calls.push_back(text + ")");
    const std::string& failing = State().failCall;
    // The text has no closing bracket yet, so a test may name just the method or also its leading
    // arguments.
    if (!failing.empty() && text.compare(0, failing.size(), failing) == 0)
      return ReportException(exception, E_FAIL, "the recording control fails " + failing);
    const int answer = Answer(dispid);
    if (method->result == VT_I4 && result) {
      result->vt = VT_I4;
      result->lVal = answer;
    }
    return S_OK;
  }

 private:
  // A method has to be listed here before the plaque control may call it; otherwise the call is a
  // fault even though the type library declares it. Listed methods without a case in Answer do
  // nothing and give 0.
  static bool Used(DISPID id) {
    static const std::set<DISPID> used = {3,   7,   18,  21,  24,  25,  36,  37,  43,  50,
                                          52,  87,  91,  93,  94,  120, 163, 164, 165, 166,
                                          202, 203, 204, 205, 207, 208, 242, 243, 244};
    return used.count(id) != 0;
  }
  static void Fault(const std::string& text) { State().faults.push_back(text); }

  // The union members are read unchecked because Invoke has already compared each type with the
  // declaration.
  int I4(size_t i) const { return args_[i]->lVal; }
  float R4(size_t i) const { return args_[i]->fltVal; }

  // The levels go as well, so they must be added after a matrix is made, since making one starts
  // with this.
  void FreeData() {
    engine_ = false;
    lines_.clear();
    domain_.clear();
    groups_.clear();
    meshRows_ = meshCols_ = 0;
    nodes_.clear();
    levels_.clear();
  }

  int Answer(DISPID id) {
    switch (id) {
      case 3:
        FreeData();
        break;
      case 43:
        FreeData();
        engine_ = true;
        break;
      // A count of −1 means that there is no engine, as opposed to 0 for an engine without lines.
      case 18:
        *args_[0]->plVal = engine_ ? static_cast<int>(lines_.size()) : -1;
        break;
      case 21:
        if (!engine_)
          *args_[1]->pfltVal = -1000.0f;
        else if (HasLine(I4(0)))
          *args_[1]->pfltVal = lines_[I4(0)].level;
        break;
      // An unknown line leaves the output untouched, so the caller sees its own initial value.
      case 24:
        if (HasLine(I4(0))) *args_[1]->plVal = static_cast<int>(lines_[I4(0)].points.size());
        break;
      case 25:
        if (HasLine(I4(0)) && I4(1) >= 0 && I4(1) < static_cast<int>(lines_[I4(0)].points.size())) {
          *args_[2]->pdblVal = lines_[I4(0)].points[I4(1)].first;
          *args_[3]->pdblVal = lines_[I4(0)].points[I4(1)].second;
          *args_[4]->pdblVal = lines_[I4(0)].level;
        }
        break;
      case 36:
        levels_.push_back(R4(0));
        break;
      case 120:
        if (State().onAboutBox) State().onAboutBox();
        break;
      case 163:
        FreeData();
        engine_ = true;
        // With fewer than two rows or columns the mesh stays at 0 by 0 and every node is refused.
        // Calculate then has no node to place and never divides by columns − 1 = 0.
        if (I4(0) >= 2 && I4(1) >= 2) {
          meshRows_ = I4(0);
          meshCols_ = I4(1);
          x0_ = R4(2), x1_ = R4(3), y0_ = R4(4), y1_ = R4(5), step_ = R4(6);
        }
        break;
      case 164:
        // Keyed by row and column, so a later value for the same node replaces the earlier one.
        if (I4(0) >= 0 && I4(0) < meshRows_ && I4(1) >= 0 && I4(1) < meshCols_)
          nodes_[{I4(0), I4(1)}] = R4(2);
        return 0;
      case 165:
        Calculate();
        break;
      case 202:
        domainRows_ = I4(0), domainCols_ = I4(1);
        domain_.assign(static_cast<size_t>(domainRows_ * domainCols_), 0);
        break;
      case 203:
        if (I4(0) >= 0 && I4(0) < domainRows_ && I4(1) >= 0 && I4(1) < domainCols_)
          domain_[I4(0) * domainCols_ + I4(1)] = 1;
        break;
      case 204:
        Label();
        break;
      case 205:
        // Counts one empty group more than there are, so the caller must cope with a last group
        // whose size is 0.
        return static_cast<int>(groups_.size()) + 1;
      case 207:
        return HasGroup(I4(0)) ? static_cast<int>(groups_[I4(0)].size()) : 0;
      case 208:
        // Turns a cell index back into row and column: with 100 columns, 203 is row 2, column 3.
        if (HasGroup(I4(0)) && I4(1) >= 0 && I4(1) < static_cast<int>(groups_[I4(0)].size())) {
          *args_[2]->plVal = groups_[I4(0)][I4(1)] / domainCols_;
          *args_[3]->plVal = groups_[I4(0)][I4(1)] % domainCols_;
        }
        break;
      case 242:
        if (engine_) lines_.push_back({R4(0), {}});
        break;
      case 243:
        // Only −1 is accepted as the line number, and the point then goes to the line added last.
        if (engine_ && !lines_.empty() && I4(0) == -1) lines_.back().points.emplace_back(R4(1), R4(2));
        break;
      case 244:
        lines_.clear();
        break;
      default:
        break;
    }
    return 0;
  }

  bool HasLine(int i) const { return engine_ && i >= 0 && i < static_cast<int>(lines_.size()); }
  bool HasGroup(int g) const { return g >= 0 && g < static_cast<int>(groups_.size()); }

  // One line per level (or as many as the test asks for), each through the
  // valued nodes in row-major order, shifted by its number along x.
  void Calculate() {
    MainRecording& s = State();
    // Counted over all instances, so the entries of lineCounts apply in the order of calculation;
    // beyond the list each level gives one line.
    const int k = s.calculations++;
    int count =
        k < static_cast<int>(s.lineCounts.size()) ? s.lineCounts[k] : static_cast<int>(levels_.size());
    // A negative count drops the engine, so this instance then reports −1 lines.
    if (count < 0) {
      engine_ = false;
      lines_.clear();
      return;
    }
    lines_.clear();
    for (int j = 0; j < count; ++j) {
      Line line{j < static_cast<int>(levels_.size()) ? levels_[j] : step_ * static_cast<float>(j + 1), {}};
      // The map is ordered by row and then column, which gives the row-major order. With x from 0
      // to 10 and 11 columns, column 3 lies at 3, and at 4 on the second line.
      for (const auto& [node, value] : nodes_)
        line.points.emplace_back(x0_ + (x1_ - x0_) * node.second / (meshCols_ - 1) + j,
                                 y0_ + (y1_ - y0_) * node.first / (meshRows_ - 1));
      lines_.push_back(line);
    }
  }

  // Edge-connected groups, numbered by their first cell in row-major order,
  // each listing its cells in row-major order.
  void Label() {
    if (BstrView(args_[0]->bstrVal) != "Edge") Fault("SearchConnectedDomain: neighbourhood");
    groups_.clear();
    std::vector<int> label(domain_.size(), -1);
    for (int start = 0; start < static_cast<int>(domain_.size()); ++start) {
      if (!domain_[start] || label[start] >= 0) continue;
      const int g = static_cast<int>(groups_.size());
      std::vector<int> stack{start}, cells;
      label[start] = g;
      while (!stack.empty()) {
        const int c = stack.back();
        stack.pop_back();
        cells.push_back(c);
        const int r = c / domainCols_, col = c % domainCols_;
        const int neighbours[4][2] = {{r - 1, col}, {r + 1, col}, {r, col - 1}, {r, col + 1}};
        for (const auto& n : neighbours) {
          // The column check keeps rows apart: with 100 columns, cells 99 and 100 have adjacent
          // indexes but lie at opposite ends of two rows.
          if (n[0] < 0 || n[0] >= domainRows_ || n[1] < 0 || n[1] >= domainCols_) continue;
          const int id = n[0] * domainCols_ + n[1];
          if (domain_[id] && label[id] < 0) {
            label[id] = g;
            stack.push_back(id);
          }
        }
      }
      // The stack yields cells in the order of spreading, so they are sorted to list them row by
      // row.
      std::sort(cells.begin(), cells.end());
      groups_.push_back(cells);
    }
  }

  std::string name_;
  std::vector<const VARIANT*> args_;
  // Set once a line list or a matrix has been made; until then lines cannot be read or added.
  bool engine_ = false;
  std::vector<Line> lines_;
  std::vector<float> levels_;
  int meshRows_ = 0, meshCols_ = 0;
  float x0_ = 0, x1_ = 0, y0_ = 0, y1_ = 0, step_ = 0;
  std::map<std::pair<int, int>, float> nodes_;
  int domainRows_ = 0, domainCols_ = 0;
  std::vector<char> domain_;
  std::vector<std::vector<int>> groups_;
};

IUnknown* CreateZarvo() {
  // Compares the number the next instance would get. A refused creation still uses up its number,
  // so later instances keep the names a test expects.
  if (State().failCreations.count(State().created)) {
    ++State().created;
    return nullptr;
  }
  return static_cast<IDispatch*>(new RecordingZarvo());
}

// Registered under the main control's class identifier, so the plaque control gets recording
// instances from its ordinary creation call.
zfw::ComponentFactory zarvoFactory(zfw::ThisModule(), kZarvoClassId, "Recording.ZarvoCtrl.1",
                                   "Recording Zarvo Control", CreateZarvo);

class RecordingModule final : public zfw::OleControlModule {
 public:
  RecordingModule() : OleControlModule({"Recording Zarvo", {}, {}, {}}) {}
};

}  // namespace

ZFW_DEFINE_MODULE(RecordingModule)
ZFW_IMPLEMENT_SERVER_EXPORTS()

ZFW_EXPORT MainRecording* ZarvoMainRecording() { return &State(); }
