// DisplayServer through its interface: polygons of hand-made lines, the
// answers for indices it does not hold, frames with cutting, the screen
// mapping, and what its drawing leaves in a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

#include "tests/components/display_fixture.h"
#include "tests/support/message_recorder.h"

namespace {

std::vector<Pt> Circle(double cx, double cy, double radius, int n = 48) {
  std::vector<Pt> ring;
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * M_PI * (i % n) / n;
    ring.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
  }
  return ring;
}

constexpr Rect kSquare{0, 10, 0, 10};

// A peak (rings 1 and 2 around (3, 3)), a pit (ring 0 around (7, 7)) and a
// rise in the top left corner cut off by an open line of level 1.
std::vector<TestLine> PeakPitAndCorner() {
  return {{1, false, {{0, 8}, {1, 9}, {2, 10}}},
          {1, true, Circle(3, 3, 2)},
          {2, true, Circle(3, 3, 1)},
          {0, true, Circle(7, 7, 1.5)}};
}
constexpr std::array<float, 4> kCorners{0.5f, 0.5f, 0.5f, 1.5f};

}  // namespace

TEST(DisplayPolygons, FacesOfPeaksPitsAndOpenLinesTileTheGridInTheirBands) {
  ComPtr<IDisplayServer> d = NewDisplay();
  for (const std::vector<float>& levels : {std::vector<float>{0, 1, 2}, std::vector<float>{}}) {
    SCOPED_TRACE(levels.empty() ? "levels from the lines" : "levels handed over");
    HandOver(*d.Get(), PeakPitAndCorner(), levels, kSquare, kCorners);
    ASSERT_EQ(d->ConvertToPolygon(), S_OK);
    const std::vector<ReadPolygon> polygons = ReadPolygons(*d.Get());
    ASSERT_EQ(polygons.size(), 5u);
    ExpectTiling(polygons, kSquare);

    PolygonGeometries g(polygons);
    struct Probe {
      double x, y;
      float min, max;
      size_t holes;
    };
    const Probe probes[] = {
        {9, 1, 0, 1, 2},      // the plain: the peak's foot and the pit are its holes
        {0.2, 9.8, 1, 2, 0},  // the corner beyond the open line
        {3, 4.5, 1, 2, 1},    // the peak's slope, holding its top
        {3, 3, 2, 3, 0},      // the top: above the highest level by the smallest gap
        {7, 7, -1, 0, 0},     // the pit: below the lowest level
    };
    for (const Probe& probe : probes) {
      SCOPED_TRACE(testing::Message() << probe.x << "," << probe.y);
      const int p = g.Locate(probe.x, probe.y);
      ASSERT_GE(p, 0);
      EXPECT_EQ(polygons[p].minValue, probe.min);
      EXPECT_EQ(polygons[p].maxValue, probe.max);
      EXPECT_EQ(polygons[p].holes.size(), probe.holes);
      for (int32_t hole : polygons[p].holes) EXPECT_GT(hole, p) << "holes follow their holder";
    }
  }
}

TEST(DisplayPolygons, IndicesNotHeldAreAnsweredWithoutEffect) {
  ComPtr<IDisplayServer> d = NewDisplay();
  HandOver(*d.Get(), PeakPitAndCorner(), {0, 1, 2}, kSquare, kCorners);
  ASSERT_EQ(d->ConvertToPolygon(), S_OK);
  int32_t n = -7, fill = -7, border = -7, index = -7;
  float a = -7, b = -7, c = -7, e = -7;
  double x = -7, y = -7;
  for (int32_t bad : {-1, 5, 1 << 30}) {
    EXPECT_EQ(d->GetPolygonInfo(bad, &n, &a, &b, &c, &e), S_OK);
    EXPECT_EQ(d->GetPolygonPoint(bad, 0, &a, &b), S_OK);
    EXPECT_EQ(d->GetPolygonPoint(0, bad == 5 ? 5000 : bad, &a, &b), S_OK);
    EXPECT_EQ(d->GetPolygonHoleCount(bad, &n), S_OK);
    EXPECT_EQ(d->GetHolePolygonIndex(0, bad, &index), S_OK);
    EXPECT_EQ(d->GetPolygonColor(bad, &fill, &border), S_OK);
    EXPECT_EQ(d->SetPolygonColor(bad, 1, 2), S_OK);
    EXPECT_EQ(d->GetCutPolygonInfo(bad, &n, &x, &y, &index), S_OK);
    EXPECT_EQ(d->GetCutLinePoint(bad, 0, &x, &y), S_OK);
    EXPECT_EQ(d->SetCutLineColor(bad, 3), S_OK);
    EXPECT_EQ(d->SetLineColor(bad, 3), S_OK);
    EXPECT_EQ(d->DeleteLine(bad), S_OK);
    EXPECT_EQ(d->GetFramePoint(bad, 0, &a, &b, &c), S_OK);
  }
  EXPECT_EQ(n, -7);
  EXPECT_EQ(fill, -7);
  EXPECT_EQ(index, -7);
  EXPECT_EQ(a, -7);
  EXPECT_EQ(x, -7);
  EXPECT_EQ(d->GetPolygonInfo(0, nullptr, &a, &b, &c, &e), E_POINTER);
  EXPECT_EQ(d->SetLineCount(-1), E_INVALIDARG);
  EXPECT_EQ(d->SetLevels(nullptr, 3), E_POINTER);
  EXPECT_EQ(d->DrawContours(123456), E_HANDLE) << "an unknown DC is refused";
}

TEST(DisplayLines, DeletingALineClosesTheGap) {
  ComPtr<IDisplayServer> d = NewDisplay();
  std::vector<TestLine> lines = {{1, false, {{0, 1}, {10, 1}}, 0x0000FF},
                                 {2, false, {{0, 2}, {10, 2}}, 0x00FF00},
                                 {3, false, {{0, 3}, {10, 3}}, 0xFF0000}};
  HandOver(*d.Get(), lines, {}, kSquare, {0, 0, 9, 9});
  ASSERT_EQ(d->DeleteLine(0), S_OK);
  ASSERT_EQ(d->SetLineColor(0, 0x123456), S_OK) << "now the line of level 2";
  ASSERT_EQ(d->ConvertToPolygon(), S_OK);
  EXPECT_EQ(ReadPolygons(*d.Get()).size(), 3u) << "two lines left";

  HDC dc = CreateImageDC(100, 100);
  const ViewMapping m{100, 100, 0, 10, 0, 10};
  ASSERT_EQ(d->ResetLinePositions(0, m), S_OK);
  ASSERT_EQ(d->DrawContours(dc), S_OK);
  EXPECT_EQ(GetPixel(dc, 50, 80), 0x123456u) << "level 2 in its new colour";
  EXPECT_EQ(GetPixel(dc, 50, 70), 0xFF0000u) << "level 3 as before";
  EXPECT_EQ(GetPixel(dc, 50, 90), 0xFFFFFFu) << "the deleted line is gone";
  DeleteDC(dc);
}

// A line's points in one call are the points one by one would give: the
// same rounding to 4-byte reals, every earlier point replaced, and the
// polygons built from them the same to the last bit.
TEST(DisplayLines, PointsInOneCallEqualPointsOneByOne) {
  const std::vector<TestLine> lines = PeakPitAndCorner();
  ComPtr<IDisplayServer> byPoint = NewDisplay();
  HandOver(*byPoint.Get(), lines, {0, 1, 2}, kSquare, kCorners);
  ASSERT_EQ(byPoint->ConvertToPolygon(), S_OK);

  ComPtr<IDisplayServer> inOneCall = NewDisplay();
  std::vector<TestLine> placeholders = lines;
  for (TestLine& line : placeholders) line.points.assign(3, Pt{5, 5});
  HandOver(*inOneCall.Get(), placeholders, {0, 1, 2}, kSquare, kCorners);
  for (int32_t i = 0; i < static_cast<int32_t>(lines.size()); ++i) {
    std::vector<double> xy;
    for (const Pt& p : lines[i].points) xy.insert(xy.end(), {p.x, p.y});
    ASSERT_EQ(inOneCall->SetLinePoints(i, xy.data(), static_cast<int32_t>(lines[i].points.size())), S_OK);
  }
  const double spare[2] = {1, 1};
  EXPECT_EQ(inOneCall->SetLinePoints(0, nullptr, 2), E_POINTER);
  EXPECT_EQ(inOneCall->SetLinePoints(0, spare, -1), E_INVALIDARG);
  EXPECT_EQ(inOneCall->SetLinePoints(static_cast<int32_t>(lines.size()), spare, 1), S_OK) << "no such line";
  ASSERT_EQ(inOneCall->ConvertToPolygon(), S_OK);

  ExpectSamePolygons(ReadPolygons(*inOneCall.Get()), ReadPolygons(*byPoint.Get()));
}

// The shells of closed lines read the lines' points: whatever changes the
// lines after the polygons are built leaves the polygons as they were (the
// address checker reports a shell read after its line went).
TEST(DisplayPolygons, PolygonsStayAsBuiltWhenTheirLinesChange) {
  const double xy[6] = {1, 1, 2, 1, 1, 2};
  const std::pair<const char*, std::function<HRESULT(IDisplayServer&)>> changes[] = {
      {"a point set", [](IDisplayServer& d) { return d.SetLinePoint(1, 3, 5, 5); }},
      {"points replaced", [&](IDisplayServer& d) { return d.SetLinePoints(2, xy, 3); }},
      {"a point count set", [](IDisplayServer& d) { return d.SetLinePointCount(3, 2); }},
      {"a line deleted", [](IDisplayServer& d) { return d.DeleteLine(1); }},
      {"a line count set", [](IDisplayServer& d) { return d.SetLineCount(0); }},
      {"points set on several threads at once",
       [](IDisplayServer& d) {
         HRESULT results[3];
         std::vector<std::thread> setters;
         for (int t = 0; t < 3; ++t)
           setters.emplace_back([&d, &results, t] { results[t] = d.SetLinePoint(t, 1, 5, 5); });
         for (std::thread& setter : setters) setter.join();
         return std::all_of(std::begin(results), std::end(results), [](HRESULT r) { return r == S_OK; })
                    ? S_OK
                    : E_FAIL;
       }},
  };
  ComPtr<IDisplayServer> d = NewDisplay();
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    HandOver(*d.Get(), PeakPitAndCorner(), {0, 1, 2}, kSquare, kCorners);
    ASSERT_EQ(d->ConvertToPolygon(), S_OK);
    const std::vector<ReadPolygon> built = ReadPolygons(*d.Get());
    ASSERT_EQ(change(*d.Get()), S_OK);
    ExpectSamePolygons(ReadPolygons(*d.Get()), built);
    ASSERT_EQ(change(*d.Get()), S_OK) << "once more, with the polygons' own points";
    ExpectSamePolygons(ReadPolygons(*d.Get()), built);
  }
}

// Many lines at once, as from a busy grid, take their points from blocks,
// on several threads: the lines of a small picture handed over among tens of
// thousands of others, whose neighbours are then replaced, set point by
// point and deleted, give the polygons of the small picture alone. A new
// line count and the component's end free the blocks (the leak checker
// reports a block never freed, the address checker a point read after it).
// The first lines of each round fill the heap's free room before the blocks
// take the rest; the last round runs with a limit of one thread.
TEST(DisplayLines, ManyLinesHandedOverOnThreadsKeepTheirPoints) {
  const std::vector<TestLine> picture = PeakPitAndCorner();
  const std::vector<float> levels{0, 1, 2};
  ComPtr<IDisplayServer> alone = NewDisplay();
  HandOver(*alone.Get(), picture, levels, kSquare, kCorners);
  ASSERT_EQ(alone->ConvertToPolygon(), S_OK);

  struct ThreadLimitReset {
    ~ThreadLimitReset() { unsetenv("ZARVO_THREADS"); }
  } reset;
  constexpr int32_t kLines = 70000, kThreads = 4;
  // The picture's lines first; one filler larger than a block holds.
  auto pointsOf = [&](int32_t i) {
    std::vector<double> xy;
    if (i < static_cast<int32_t>(picture.size())) {
      for (const Pt& p : picture[i].points) xy.insert(xy.end(), {p.x, p.y});
      return xy;
    }
    const int32_t count = i == 5000 ? 300000 : 2 + i % 40;
    for (int32_t j = 0; j < count; ++j) xy.insert(xy.end(), {20.0 + i, 20.0 + j});
    return xy;
  };
  auto handOver = [&](IDisplayServer& d, int32_t line) {
    const std::vector<double> xy = pointsOf(line);
    const TestLine& style = picture[static_cast<size_t>(line) % picture.size()];
    EXPECT_EQ(d.SetLineValue(line, style.level, style.closed ? 1 : 0), S_OK);
    EXPECT_EQ(d.SetLinePoints(line, xy.data(), static_cast<int32_t>(xy.size() / 2)), S_OK);
  };
  ComPtr<IDisplayServer> d = NewDisplay();
  for (int round = 0; round < 2; ++round) {
    if (round == 1) setenv("ZARVO_THREADS", "1", 1);
    ASSERT_EQ(d->Clear(), S_OK);
    ASSERT_EQ(d->SetLevels(levels.data(), static_cast<int32_t>(levels.size())), S_OK);
    ASSERT_EQ(d->SetLineCount(kLines), S_OK);
    std::vector<std::thread> threads;
    for (int32_t t = 0; t < kThreads; ++t)
      threads.emplace_back([&, t] {
        for (int32_t i = t; i < kLines; i += kThreads) handOver(*d.Get(), i);
      });
    for (std::thread& thread : threads) thread.join();
  }
  const double replaced[] = {1, 1, 2, 2, 3, 3};
  ASSERT_EQ(d->SetLinePoints(4, replaced, 3), S_OK);
  ASSERT_EQ(d->SetLinePointCount(5, 2), S_OK);
  ASSERT_EQ(d->SetLinePoint(5, 1, 4, 4), S_OK);
  for (int32_t i = kLines - 1; i >= static_cast<int32_t>(picture.size()); --i)
    ASSERT_EQ(d->DeleteLine(i), S_OK);
  ASSERT_EQ(d->SetCornerValues(kCorners[0], kCorners[1], kCorners[2], kCorners[3]), S_OK);
  ASSERT_EQ(d->SetGridBounds(kSquare.x0, kSquare.x1, kSquare.y0, kSquare.y1), S_OK);
  ASSERT_EQ(d->ConvertToPolygon(), S_OK);
  ExpectSamePolygons(ReadPolygons(*d.Get()), ReadPolygons(*alone.Get()));
  ASSERT_EQ(d->SetLineCount(kLines), S_OK);
  handOver(*d.Get(), 7);
}

TEST(DisplayFrames, AreaCuttingAndPointQueries) {
  ComPtr<IDisplayServer> d = NewDisplay();
  ASSERT_EQ(d->AddFrameControlPoint(1, 1), E_UNEXPECTED) << "no frame is open";
  ASSERT_EQ(d->AddNewFrame(1), S_OK);
  for (Pt p : {Pt{2, 2}, Pt{8, 2}, Pt{8, 8}, Pt{2, 8}}) ASSERT_EQ(d->AddFrameControlPoint(p.x, p.y), S_OK);
  ASSERT_EQ(d->AddNewFrame(0), S_OK);
  for (Pt p : {Pt{4, 4}, Pt{6, 4}, Pt{6, 6}, Pt{4, 6}})
    ASSERT_EQ(d->AddFrameControlPointForTIN(p.x, p.y, 9), S_OK);

  int32_t count = 0, points = 0, border = -1;
  float x, y, z = -1;
  ASSERT_EQ(d->GetFrameCount(&count), S_OK);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(d->GetFrameInfo(1, &points, &border), S_OK);
  EXPECT_EQ(points, 4);
  EXPECT_EQ(border, 0);
  d->GetFramePoint(0, 2, &x, &y, &z);
  EXPECT_EQ(z, 0.0f) << "a vertex given without a value";
  d->GetFramePoint(1, 0, &x, &y, &z);
  EXPECT_EQ(z, 9.0f);

  struct Case {
    float x, y;
    int32_t frame, inside;
  };
  for (const Case& c : {Case{3, 3, -1, 1}, Case{5, 5, -1, 0}, Case{9, 9, -1, 0}, Case{5, 5, 0, 1},
                        Case{5, 5, 1, 1}, Case{3, 3, 1, 0}, Case{2, 5, -1, 1}}) {
    int32_t inside = -1;
    ASSERT_EQ(d->PointInFrames(c.x, c.y, c.frame, &inside), S_OK);
    EXPECT_EQ(inside, c.inside) << c.x << "," << c.y << " in " << c.frame;
  }
  int32_t flag = -1;
  d->TestFramePoint(8.00005f, 2, &flag);
  EXPECT_EQ(flag, 1);
  d->TestFramePoint(5, 5, &flag);
  EXPECT_EQ(flag, 0);
  float side = 0;
  d->PointSide(0, 0, 1, 0, 0.5f, 1, &side);
  EXPECT_LT(side, 0) << "left of A→B";
  d->PointSide(0, 0, 1, 0, 0.5f, -1, &side);
  EXPECT_GT(side, 0);

  // A line across the frame keeps the two parts outside the hole.
  HandOver(*d.Get(), {{1, false, {{0, 5}, {10, 5}}, 0x00FF00}}, {}, kSquare, {0, 0, 9, 9});
  ASSERT_EQ(d->CutLinesAlongFrame(), S_OK);
  ASSERT_EQ(d->GetCutLineCount(&count), S_OK);
  ASSERT_EQ(count, 2);
  double level = 0, total = 0;
  for (int32_t i = 0; i < count; ++i) {
    d->GetCutLineInfo(i, &level, &points);
    EXPECT_EQ(level, 1.0);
    double x0, y0, x1, y1;
    d->GetCutLinePoint(i, 0, &x0, &y0);
    d->GetCutLinePoint(i, points - 1, &x1, &y1);
    total += std::abs(x1 - x0);
  }
  EXPECT_NEAR(total, 4, 1e-9);
  ASSERT_EQ(d->SetCutLineColor(1, 0x0000FF), S_OK);

  // The faces below and above the line, cut: the frame's hole stays inside.
  ASSERT_EQ(d->ConvertToPolygon(), S_OK);
  ASSERT_EQ(d->CutPolygonsAlongFrame(), S_OK);
  ASSERT_EQ(d->GetCutPolygonCount(&count), S_OK);
  ASSERT_EQ(count, 2);
  for (int32_t i = 0; i < count; ++i) {
    int32_t holes = -1;
    double lo, hi;
    ASSERT_EQ(d->GetCutPolygonInfo(i, &points, &lo, &hi, &holes), S_OK);
    EXPECT_EQ(holes, 0) << "the hole cuts into both halves";
    EXPECT_LT(lo, hi);
  }

  // The cut lines in their own colours.
  HDC dc = CreateImageDC(100, 100);
  const ViewMapping m{100, 100, 0, 10, 0, 10};
  ASSERT_EQ(d->ResetLinePositions(1, m), S_OK);
  ASSERT_EQ(d->DrawContoursAfterCut(dc), S_OK);
  int32_t sx, sy;
  d->RealToScreen(3, 5, &sx, &sy, m);
  EXPECT_EQ(GetPixel(dc, sx, sy), 0x00FF00u);
  d->RealToScreen(7, 5, &sx, &sy, m);
  EXPECT_EQ(GetPixel(dc, sx, sy), 0x0000FFu) << "SetCutLineColor coloured the second piece";
  d->RealToScreen(5, 5, &sx, &sy, m);
  EXPECT_EQ(GetPixel(dc, sx, sy), 0xFFFFFFu) << "nothing in the hole";
  DeleteDC(dc);
}

TEST(DisplayDrawing, RealToScreenRoundsHalfAwayFromZero) {
  ComPtr<IDisplayServer> d = NewDisplay();
  struct Case {
    float x, y;
    ViewMapping m;
    int32_t sx, sy;
  };
  const Case cases[] = {
      {0, 0, {100, 50, 0, 10, 0, 10}, 0, 50},      {10, 10, {100, 50, 0, 10, 0, 10}, 100, 0},
      {0.25f, 0.25f, {16, 16, 0, 8, 0, 8}, 1, 16},  // 0.5 → 1, 15.5 → 16
      {-0.25f, 0, {16, 16, 0, 8, 0, 8}, -1, 16},    // −0.5 → −1
      {3, 3, {0, 50, 0, 10, 0, 10}, 0, 0},          // degenerate
      {3, 3, {100, 50, 5, 5, 0, 10}, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t sx = -99, sy = -99;
    ASSERT_EQ(d->RealToScreen(c.x, c.y, &sx, &sy, c.m), S_OK);
    EXPECT_EQ(sx, c.sx) << c.x;
    EXPECT_EQ(sy, c.sy) << c.y;
  }
}

TEST(DisplayDrawing, PolygonsAndMasksPaintWhatTheyShould) {
  ComPtr<IDisplayServer> d = NewDisplay();
  HandOver(*d.Get(), PeakPitAndCorner(), {0, 1, 2}, kSquare, kCorners);
  ASSERT_EQ(d->ConvertToPolygon(), S_OK);
  const std::vector<ReadPolygon> polygons = ReadPolygons(*d.Get());
  PolygonGeometries g(polygons);
  const int plain = g.Locate(9, 1), slope = g.Locate(3, 4.5), top = g.Locate(3, 3);
  ASSERT_EQ(d->SetPolygonColor(plain, 0x00FFFF, 0x000000), S_OK);
  ASSERT_EQ(d->SetPolygonColor(slope, 0x00FF00, 0x000000), S_OK);
  ASSERT_EQ(d->SetPolygonColor(top, 0x0000FF, 0x000000), S_OK);
  ASSERT_EQ(d->SetPolygonFillStyle(slope, HS_CROSS), S_OK);

  const ViewMapping m{200, 200, 0, 10, 0, 10};
  auto at = [&](HDC dc, double x, double y) {
    int32_t sx, sy;
    d->RealToScreen(static_cast<float>(x), static_cast<float>(y), &sx, &sy, m);
    return GetPixel(dc, sx, sy);
  };
  HDC dc = CreateImageDC(200, 200);
  ASSERT_EQ(d->DrawAllPolygons(dc), S_OK);
  EXPECT_EQ(at(dc, 9, 1), 0xFFFFFFu) << "nothing is drawn before the positions are reset";
  ASSERT_EQ(d->ResetPolygonPositions(0, m), S_OK);
  ASSERT_EQ(d->DrawAllPolygons(dc), S_OK);
  EXPECT_EQ(at(dc, 9, 1), 0x00FFFFu);
  EXPECT_EQ(at(dc, 3, 3), 0x0000FFu);
  int hatched = 0, background = 0;
  for (int x = 55; x < 65; ++x) {
    const COLORREF p = GetPixel(dc, x, 200 - 90);  // world y 4.5 across the slope
    hatched += p == 0x00FF00u, background += p == 0xFFFFFFu;
  }
  EXPECT_GT(hatched, 0) << "hatch lines in the fill colour";
  EXPECT_GT(background, 0) << "over the DC's background";

  // One polygon alone: its holes stay open unless the children are drawn.
  HDC single = CreateImageDC(200, 200);
  ASSERT_EQ(d->DrawPolygon(single, slope, 0), S_OK);
  EXPECT_EQ(at(single, 3, 3), 0xFFFFFFu);
  ASSERT_EQ(d->DrawPolygon(single, slope, 1), S_OK);
  EXPECT_EQ(at(single, 3, 3), 0x0000FFu);
  DeleteDC(single);

  // Masked: only inside the frame, again by DrawMasked, without hidden bands.
  ASSERT_EQ(d->InitializeFrames(), S_OK);
  d->AddNewFrame(1);
  for (Pt p : {Pt{5, 0.5}, Pt{9.5, 0.5}, Pt{9.5, 4}, Pt{5, 4}}) d->AddFrameControlPoint(p.x, p.y);
  HDC masked = CreateImageDC(200, 200);
  ASSERT_EQ(d->SetMaskMode("maskpolygon"), S_OK);
  ASSERT_EQ(d->ResetPolygonPositions(1, m), S_OK);
  ASSERT_EQ(d->MaskPolygons(masked, m), S_OK);
  EXPECT_EQ(at(masked, 9, 1), 0x00FFFFu);
  EXPECT_EQ(at(masked, 1, 1), 0xFFFFFFu) << "outside the frame";
  EXPECT_EQ(at(masked, 3, 3), 0xFFFFFFu);
  ASSERT_EQ(d->ShowMaskedPolygon(0.5f, 0), S_OK);
  HDC again = CreateImageDC(200, 200);
  ASSERT_EQ(d->DrawMasked(again), S_OK);
  EXPECT_EQ(at(again, 9, 1), 0xFFFFFFu) << "the band of 0.5 is hidden";
  ASSERT_EQ(d->ShowMaskedPolygon(0.5f, 1), S_OK);
  ASSERT_EQ(d->DrawMasked(again), S_OK);
  EXPECT_EQ(at(again, 9, 1), 0x00FFFFu);
  EXPECT_EQ(d->SetMaskMode("maskcircle"), E_INVALIDARG);

  const std::string path = testing::TempDir() + "display_polygons.png";
  EXPECT_TRUE(SaveDCAsPNG(dc, path.c_str()));
  for (HDC h : {dc, masked, again}) DeleteDC(h);
}

// One face around thousands of components, small rings and clusters of
// two rings on one another, has them added on threads: its holes, in turn,
// and its area less theirs are those of one thread. Every ring of its own
// is a polygon, once.
TEST(DisplayPolygons, AFaceAroundThousandsOfComponentsIsTheSameOnOneThreadAndOnFour) {
  std::vector<TestLine> rings;
  for (int i = 0; i < 70; ++i)
    for (int k = 0; k < 70; ++k) {
      const double x = 0.1 + 0.14 * i, y = 0.1 + 0.14 * k;
      rings.push_back({1, true, Circle(x, y, 0.04, 8)});
      if ((i + k) % 7 == 0) rings.push_back({1, true, Circle(x, y, 0.04, 8)});
    }
  std::vector<ReadPolygon> serial, threaded;
  for (const char* threads : {"1", "4"}) {
    setenv("ZARVO_THREADS", threads, 1);
    ComPtr<IDisplayServer> d = NewDisplay();
    HandOver(*d.Get(), rings, {0, 1, 2}, kSquare, kCorners);
    ASSERT_EQ(d->ConvertToPolygon(), S_OK);
    (*threads == '1' ? serial : threaded) = ReadPolygons(*d.Get());
  }
  unsetenv("ZARVO_THREADS");
  ASSERT_FALSE(serial.empty());
  EXPECT_GE(serial[0].holes.size(), 4900u);
  ExpectSamePolygons(threaded, serial);
  std::map<std::pair<long, long>, int> ringPolygons;  // by the ring's place in the rows
  for (const ReadPolygon& p : serial) {
    if (p.outer.size() != 9) continue;
    double x = 0, y = 0;
    for (size_t k = 0; k < 8; ++k) x += p.outer[k].x / 8, y += p.outer[k].y / 8;
    ++ringPolygons[{std::lround((x - 0.1) / 0.14), std::lround((y - 0.1) / 0.14)}];
  }
  for (int i = 0; i < 70; ++i)
    for (int k = 0; k < 70; ++k)
      if ((i + k) % 7 != 0) EXPECT_EQ((ringPolygons[{i, k}]), 1) << "ring " << i << ", " << k;
}

TEST(DisplayPolygons, LinesPiledOntoOneSpotAreRefusedWithAMessage) {
  // 8000 small rings around one point, each turned a little: every pair of
  // their segments would be judged for crowding, some 290 million of them.
  MessageRecorder boxes;
  ComPtr<IDisplayServer> d = NewDisplay();
  std::vector<TestLine> piled;
  for (int i = 0; i < 8000; ++i) {
    std::vector<Pt> ring;
    for (int k = 0; k <= 3; ++k) {
      const double a = i * 2.0943951 / 8000 + (k % 3) * 2.0943951;
      ring.push_back({4.05 + 0.01 * std::cos(a), 4.05 + 0.01 * std::sin(a)});
    }
    piled.push_back({1, true, ring});
  }
  HandOver(*d.Get(), piled, {0, 1, 2}, kSquare, kCorners);
  boxes.Clear();
  EXPECT_EQ(d->ConvertToPolygon(), E_FAIL);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("pairs of their segments lie side by side, more than the 50000000"),
            std::string::npos)
      << boxes.Texts()[0];
  int32_t count = -1;
  EXPECT_EQ(d->GetPolygonCount(&count), S_OK);
  EXPECT_EQ(count, 0);
}

TEST(DisplayPolygons, LinesCrowdedAlongMorePointsThanOneBuildNodesAreRefused) {
  // Two rings of 35000 points on one another: all of both would be noded.
  // Beside them two small clusters that can be noded, framed on other
  // threads while the large one fails.
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    setenv("ZARVO_THREADS", threads, 1);
    MessageRecorder boxes;
    ComPtr<IDisplayServer> d = NewDisplay();
    HandOver(*d.Get(),
             {{1, true, Circle(5, 5, 3, 35000)},
              {2, true, Circle(5, 5, 3, 35000)},
              {1, true, Circle(1, 1, 0.5)},
              {1, true, Circle(1, 1, 0.5)},
              {2, true, Circle(9, 9, 0.5)},
              {2, true, Circle(9, 9, 0.5)}},
             {0, 1, 2}, kSquare, kCorners);
    boxes.Clear();
    EXPECT_EQ(d->ConvertToPolygon(), E_FAIL);
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_NE(boxes.Texts()[0].find("points, more than the 60000 that one polygon build nodes"),
              std::string::npos)
        << boxes.Texts()[0];
  }
  unsetenv("ZARVO_THREADS");
}

TEST(DisplayPolygons, ARowOfPeaksEachBesideTheOneLeftOfItLiesInTheRingAroundThem) {
  // The ray from each peak's leftmost point meets the peak left of it from
  // outside, so each takes the face that holds that one: a chain of 40.
  std::vector<TestLine> lines{{1, true, Circle(5, 5, 4.5)}};
  constexpr int kPeaks = 40;
  for (int i = 0; i < kPeaks; ++i) lines.push_back({2, true, Circle(1.5 + 0.175 * i, 5, 0.07)});
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    setenv("ZARVO_THREADS", threads, 1);
    ComPtr<IDisplayServer> d = NewDisplay();
    HandOver(*d.Get(), lines, {0, 1, 2}, kSquare, kCorners);
    ASSERT_EQ(d->ConvertToPolygon(), S_OK);
    const std::vector<ReadPolygon> polygons = ReadPolygons(*d.Get());
    ASSERT_EQ(polygons.size(), 2u + kPeaks);
    ExpectTiling(polygons, kSquare);
    PolygonGeometries g(polygons);
    const int ring = g.Locate(5, 2);
    ASSERT_GE(ring, 0);
    EXPECT_EQ(polygons[ring].minValue, 1);
    EXPECT_EQ(polygons[ring].holes.size(), static_cast<size_t>(kPeaks));
    for (int i = 0; i < kPeaks; ++i) {
      SCOPED_TRACE(i);
      const int peak = g.Locate(1.5 + 0.175 * i, 5);
      ASSERT_GE(peak, 0);
      EXPECT_EQ(polygons[peak].minValue, 2);
      EXPECT_NE(std::find(polygons[ring].holes.begin(), polygons[ring].holes.end(), peak),
                polygons[ring].holes.end());
    }
  }
  unsetenv("ZARVO_THREADS");
}
