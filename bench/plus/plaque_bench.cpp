// Separate patches of points contoured end to end through the plaque
// control, as a host drives it: created by ProgID, every point added by
// AddRandomPoint, the levels by AddLineStep, CalculatePlaqueContour, then
// every merged line read back by its global index. Reads the points as
// float triples x, y, z and prints the seconds of each phase, the lines,
// the points read and the peak memory as JSON.
//
//   plaque_bench POINTS INTERVAL STEP COUNT_OF_LEVELS
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "bench/bench_support.h"
#include "platform/com/dispatch_exception.h"
#include "platform/com/runtime.h"
#include "platform/com/variant.h"
#include "platform/framework/message_box.h"

namespace {

IDispatch* control = nullptr;

Variant Call(DISPID id, std::vector<Variant> args = {}) {
  std::reverse(args.begin(), args.end());
  DISPPARAMS params{args.empty() ? nullptr : static_cast<VARIANTARG*>(args.data()), nullptr,
                    static_cast<UINT>(args.size()), 0};
  Variant result;
  EXCEPINFO info{};
  UINT argError = 0;
  HRESULT hr = control->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, &info, &argError);
  if (FAILED(hr)) {
    std::fprintf(stderr, "DISPID %d failed: %s %s\n", id, HResultText(hr).c_str(),
                 BstrToString(info.bstrDescription).c_str());
    std::exit(1);
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s POINTS INTERVAL STEP COUNT_OF_LEVELS\n", argv[0]);
    return 2;
  }
  std::vector<float> xyz;
  {
    std::ifstream in(argv[1], std::ios::binary | std::ios::ate);
    xyz.resize(static_cast<size_t>(in.tellg()) / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(xyz.data()), static_cast<std::streamsize>(xyz.size() * sizeof(float)));
  }
  const float interval = static_cast<float>(std::atof(argv[2]));
  const float step = static_cast<float>(std::atof(argv[3]));
  const int levels = std::atoi(argv[4]);
  zfw::SetMessageBoxHandler([](std::string_view caption, std::string_view text, UINT) {
    std::fprintf(stderr, "%.*s: %.*s\n", int(caption.size()), caption.data(), int(text.size()), text.data());
    return IDOK;
  });
  CoInitialize(nullptr);
  CLSID clsid;
  if (FAILED(CLSIDFromProgID("ZARVOPLUS.ZarvoPlusCtrl.1", &clsid)) ||
      FAILED(
          CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, reinterpret_cast<void**>(&control)))) {
    std::fprintf(stderr, "cannot create the plaque control: %s\n", ZcomLastError().c_str());
    return 1;
  }
  const auto start = bench::Clock::now();
  Call(3, {Variant::R4(interval)});                                    // InitializeZarvoPlus
  for (int k = 1; k <= levels; ++k) Call(9, {Variant::R4(step * k)});  // AddLineStep
  for (size_t i = 0; i + 2 < xyz.size(); i += 3)
    Call(4, {Variant::R4(xyz[i]), Variant::R4(xyz[i + 1]), Variant::R4(xyz[i + 2])});  // AddRandomPoint
  const double added = bench::SecondsSince(start);
  const auto calculation = bench::Clock::now();
  Call(5);  // CalculatePlaqueContour
  const double calculated = bench::SecondsSince(calculation);
  const auto reading = bench::Clock::now();
  const int lines = Call(13).lVal;  // GetContourLineCount
  long points = 0;
  for (int j = 0; j < lines; ++j) {
    float level = 0, x = 0, y = 0;
    int32_t n = 0;
    Call(15, {Variant::I4(j), Variant::ByRef(VT_R4, &level), Variant::ByRef(VT_I4, &n)});
    for (int p = 0; p < n; ++p, ++points)
      Call(16, {Variant::I4(j), Variant::I4(p), Variant::ByRef(VT_R4, &x), Variant::ByRef(VT_R4, &y)});
  }
  const double read = bench::SecondsSince(reading);
  const double total = bench::SecondsSince(start);
  std::printf(
      "{\"seconds\": %.4f, \"add\": %.4f, \"calculate\": %.4f, \"read\": %.4f, \"lines\": %d, "
      "\"points\": %ld, \"peak_rss\": %ld}\n",
      total, added, calculated, read, lines, points, bench::PeakResidentBytes());
  control->Release();
  CoUninitialize();
  return 0;
}
