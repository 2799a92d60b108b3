// Times DisplayServer::ConvertToPolygon on the lines of a file written by
// compare_polygons.py ("level closed count" then the points, per line) over
// the grid rectangle named on the command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "components/display/display_server.h"
#include "platform/com/runtime.h"

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s lines.txt x0 x1 y0 y1 cornerValue\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1]);
  const float x0 = std::atof(argv[2]), x1 = std::atof(argv[3]), y0 = std::atof(argv[4]),
              y1 = std::atof(argv[5]), corner = std::atof(argv[6]);
  ComPtr<IDisplayServer> d;
  if (CoCreateInstance(CLSID_DisplayServer, nullptr, CLSCTX_ALL, IID_IDisplayServer, d.ReceiveVoid()) != S_OK) {
    std::fprintf(stderr, "%s\n", ZcomLastError().c_str());
    return 2;
  }
  struct Line {
    float level;
    int closed;
    std::vector<float> xy;
  };
  std::vector<Line> lines;
  Line line;
  int count;
  while (in >> line.level >> line.closed >> count) {
    line.xy.resize(2 * static_cast<size_t>(count));
    for (float& v : line.xy) in >> v;
    lines.push_back(line);
  }
  const auto start = std::chrono::steady_clock::now();
  d->Clear();
  d->SetLineCount(static_cast<int32_t>(lines.size()));
  for (int32_t i = 0; i < static_cast<int32_t>(lines.size()); ++i) {
    d->SetLineValue(i, lines[i].level, lines[i].closed);
    d->SetLinePointCount(i, static_cast<int32_t>(lines[i].xy.size() / 2));
    for (int32_t j = 0; j < static_cast<int32_t>(lines[i].xy.size() / 2); ++j)
      d->SetLinePoint(i, j, lines[i].xy[2 * j], lines[i].xy[2 * j + 1]);
  }
  d->SetCornerValues(corner, corner, corner, corner);
  d->SetGridBounds(x0, x1, y0, y1);
  const auto handed = std::chrono::steady_clock::now();
  d->ConvertToPolygon();
  const auto built = std::chrono::steady_clock::now();
  int32_t polygons = 0;
  d->GetPolygonCount(&polygons);
  std::printf("lines %zu, polygons %d, hand-over %.3f s, ConvertToPolygon %.3f s\n", lines.size(), polygons,
              std::chrono::duration<double>(handed - start).count(),
              std::chrono::duration<double>(built - handed).count());
  return 0;
}
