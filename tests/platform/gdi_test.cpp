// Device contexts: handles, shapes, memory DCs and bitmaps, text, PNG output.
#include <cairo.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/gdi/gdi.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// Deletes the DC when the test ends.
struct Canvas {
  HDC dc;
  Canvas(int w, int h) : dc(CreateImageDC(w, h)) {}
  ~Canvas() { DeleteDC(dc); }
};

}  // namespace

TEST(Gdi, RefusesUnknownAndDeletedHandlesAndSizesItCannotHold) {
  EXPECT_EQ(CreateImageDC(0, 10), 0);
  EXPECT_EQ(CreateImageDC(-5, 10), 0);
  // Both sides are positive, but the picture would need 1.6 billion pixels.
  EXPECT_EQ(CreateImageDC(40000, 40000), 0);
  // The number was never handed out as a handle. Each function answers with its own failure value:
  // CLR_INVALID for a colour, 0 for a drawing call.
  EXPECT_EQ(GetPixel(123456, 0, 0), CLR_INVALID);
  EXPECT_EQ(LineTo(123456, 1, 1), 0);
  RECT r{0, 0, 2, 2};
  EXPECT_EQ(FillRect(123456, &r, GetStockObject(BLACK_BRUSH)), 0);

  HDC dc = CreateImageDC(4, 4);
  ASSERT_NE(dc, 0);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  ASSERT_TRUE(DeleteObject(pen));
  EXPECT_FALSE(DeleteObject(pen)) << "a deleted handle is gone";
  EXPECT_EQ(SelectObject(dc, pen), 0);
  EXPECT_EQ(FillRect(dc, &r, pen), 0) << "a pen is not a brush";
  // Deleting a stock object reports success and does nothing, so the pen can still be selected on
  // the next line.
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN))) << "stock objects stay";
  EXPECT_NE(SelectObject(dc, GetStockObject(BLACK_PEN)), 0);
  EXPECT_EQ(CreatePen(9, 1, 0), 0);
  ASSERT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
}

TEST(Gdi, DrawsWithTheSelectedPenAndBrush) {
  Canvas c(20, 20);
  EXPECT_EQ(GetPixel(c.dc, 0, 0), kWhite) << "a new canvas is white";
  // Columns run from 0 to 19, so 20 is the first one outside.
  EXPECT_EQ(GetPixel(c.dc, 20, 0), CLR_INVALID);

  HBRUSH blue = CreateSolidBrush(kBlue);
  // Covers pixels 2 to 5 in both directions, which is why (5,5) is blue and (6,6) is not.
  RECT r{2, 2, 6, 6};
  ASSERT_TRUE(FillRect(c.dc, &r, blue));
  EXPECT_EQ(GetPixel(c.dc, 2, 2), kBlue);
  EXPECT_EQ(GetPixel(c.dc, 5, 5), kBlue);
  EXPECT_EQ(GetPixel(c.dc, 6, 6), kWhite) << "right and bottom edges are outside";

  HPEN red = CreatePen(PS_SOLID, 1, kRed);
  HGDIOBJ oldPen = SelectObject(c.dc, red);
  // The line runs along row 1, and a pen of width 1 leaves row 2 untouched.
  MoveToEx(c.dc, 10, 1, nullptr);
  LineTo(c.dc, 18, 1);
  EXPECT_EQ(GetPixel(c.dc, 14, 1), kRed);
  EXPECT_EQ(GetPixel(c.dc, 14, 2), kWhite);

  HGDIOBJ oldBrush = SelectObject(c.dc, blue);
  // The slanted side joins points where x + y is 29. (12,12) adds up to 24 and lies inside,
  // (18,18) adds up to 36 and lies outside, and (10,15) is on the left side.
  POINT triangle[] = {{10, 10}, {19, 10}, {10, 19}};
  ASSERT_TRUE(Polygon(c.dc, triangle, 3));
  EXPECT_EQ(GetPixel(c.dc, 12, 12), kBlue) << "filled inside";
  EXPECT_EQ(GetPixel(c.dc, 10, 15), kRed) << "outlined with the pen";
  EXPECT_EQ(GetPixel(c.dc, 18, 18), kWhite);

  // Uses the pen and brush that are still selected: column 1 is the outline and column 3 the
  // filling.
  ASSERT_TRUE(Rectangle(c.dc, 1, 10, 6, 15));
  EXPECT_EQ(GetPixel(c.dc, 1, 12), kRed);
  EXPECT_EQ(GetPixel(c.dc, 3, 12), kBlue);

  POINT path[] = {{1, 18}, {8, 18}};
  ASSERT_TRUE(Polyline(c.dc, path, 2));
  EXPECT_EQ(GetPixel(c.dc, 4, 18), kRed);
  // A single point makes no line, so the call is refused.
  EXPECT_FALSE(Polyline(c.dc, path, 1));

  // The original objects go back first, so the DC does not refer to handles that are about to be
  // deleted.
  SelectObject(c.dc, oldPen);
  SelectObject(c.dc, oldBrush);
  DeleteObject(red);
  DeleteObject(blue);
}

TEST(Gdi, MemoryContextsCopyPicturesThroughBitmaps) {
  Canvas c(8, 8);
  HDC memory = CreateCompatibleDC(c.dc);
  HBITMAP bitmap = CreateCompatibleBitmap(c.dc, 8, 8);
  ASSERT_NE(memory, 0);
  ASSERT_NE(bitmap, 0);
  // The previous bitmap is kept because it has to be put back before the new one can be deleted.
  HGDIOBJ old = SelectObject(memory, bitmap);
  ASSERT_NE(old, 0);
  EXPECT_EQ(SelectObject(c.dc, bitmap), 0) << "only a memory DC takes a bitmap";
  HDC other = CreateCompatibleDC(c.dc);
  EXPECT_EQ(SelectObject(other, bitmap), 0) << "a bitmap sits in one DC at a time";
  DeleteDC(other);

  // Colours only the top left quarter of the bitmap, leaving the rest at its initial black, so the
  // copy below has two areas to tell apart.
  RECT corner{0, 0, 4, 4};
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(memory, &corner, red);
  EXPECT_FALSE(DeleteObject(bitmap)) << "a selected bitmap is not deleted";
  // The block lands on pixels 2 to 6. Canvas pixel (5,5) comes from bitmap pixel (3,3), which is
  // red, and (6,6) from (4,4), which is black. (7,7) is past the block.
  ASSERT_TRUE(BitBlt(c.dc, 2, 2, 5, 5, memory, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(c.dc, 2, 2), kRed);
  EXPECT_EQ(GetPixel(c.dc, 5, 5), kRed);
  EXPECT_EQ(GetPixel(c.dc, 6, 6), RGB(0, 0, 0)) << "the uncoloured part of the bitmap is black";
  EXPECT_EQ(GetPixel(c.dc, 1, 1), kWhite) << "outside the block nothing changes";
  EXPECT_EQ(GetPixel(c.dc, 7, 7), kWhite);
  // A raster operation other than SRCCOPY is refused here.
  EXPECT_FALSE(BitBlt(c.dc, 0, 0, 4, 4, memory, 0, 0, 0x42));

  // Taking the bitmap out of the DC lifts the refusal seen above, so the deletion now succeeds.
  SelectObject(memory, old);
  EXPECT_TRUE(DeleteObject(bitmap));
  DeleteObject(red);
  DeleteDC(memory);
}

TEST(Gdi, WritesTextAndPng) {
  Canvas c(60, 20);
  SetTextColor(c.dc, kBlue);
  SetBkMode(c.dc, TRANSPARENT);
  ASSERT_TRUE(TextOut(c.dc, 2, 2, "Zarvo", 5));
  int blue = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) {
      COLORREF p = GetPixel(c.dc, x, y);
      // Adds one for each clearly blue pixel. White also has full blue, so the red limit is what
      // excludes the background, and the loose limits leave room for glyph edges blended with it.
      blue += GetBValue(p) > 200 && GetRValue(p) < 100;
    }
  EXPECT_GT(blue, 5) << "the text left blue pixels";

  const std::string path = testing::TempDir() + "gdi_test.png";
  ASSERT_TRUE(SaveDCAsPNG(c.dc, path.c_str()));
  // Reads the file back with cairo itself, so the check does not rest on the code that wrote it.
  // On failure cairo returns a surface in an error state, hence the status check before the width.
  cairo_surface_t* back = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(back), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(cairo_image_surface_get_width(back), 60);
  cairo_surface_destroy(back);
  EXPECT_FALSE(SaveDCAsPNG(c.dc, "/nonexistent-folder/x.png"));
}

TEST(Gdi, HatchBrushesDrawTheirLinesOverTheBackgroundMode) {
  // Pixel (x, y) of an 8 × 8 tile anchored at the picture's origin.
  struct Case {
    int hatch;
    // Pixels on a hatch line and pixels in the gaps between lines. Coordinates of 8 and more lie
    // in a neighbouring tile and check that the pattern repeats.
    std::vector<POINT> on, off;
  };
  // In the first tile the falling diagonal covers x = y and the rising one x + y = 7, so (2,5) is
  // on the second and off the first. (9,1) is (1,1) of the next tile.
  const Case cases[] = {
      {HS_HORIZONTAL, {{3, 0}, {5, 8}}, {{3, 1}, {0, 4}}}, {HS_VERTICAL, {{0, 3}, {8, 5}}, {{1, 3}, {4, 0}}},
      {HS_FDIAGONAL, {{2, 2}, {9, 1}}, {{2, 5}, {5, 2}}},  {HS_BDIAGONAL, {{2, 5}, {7, 0}}, {{2, 2}, {0, 0}}},
      {HS_CROSS, {{0, 3}, {3, 0}}, {{3, 3}, {5, 2}}},      {HS_DIAGCROSS, {{2, 2}, {2, 5}}, {{0, 3}, {4, 0}}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.hatch);
    Canvas c(16, 16);
    HBRUSH hatch = CreateHatchBrush(test.hatch, kRed);
    ASSERT_NE(hatch, 0);
    RECT all{0, 0, 16, 16};
    // In the background mode a new DC starts with, the gaps take this colour.
    SetBkColor(c.dc, kBlue);
    ASSERT_TRUE(FillRect(c.dc, &all, hatch));
    for (POINT p : test.on) EXPECT_EQ(GetPixel(c.dc, p.x, p.y), kRed) << p.x << "," << p.y;
    for (POINT p : test.off) EXPECT_EQ(GetPixel(c.dc, p.x, p.y), kBlue) << p.x << "," << p.y;

    // Paints the canvas white again, as the blue gaps from the first pass would otherwise show
    // through the transparent hatch.
    HBRUSH white = CreateSolidBrush(kWhite);
    FillRect(c.dc, &all, white);
    SetBkMode(c.dc, TRANSPARENT);
    FillRect(c.dc, &all, hatch);
    for (POINT p : test.on) EXPECT_EQ(GetPixel(c.dc, p.x, p.y), kRed);
    for (POINT p : test.off) EXPECT_EQ(GetPixel(c.dc, p.x, p.y), kWhite) << "transparent background";
    DeleteObject(white);
    DeleteObject(hatch);
  }
  // The hatch styles run from 0 to 5, so these are the nearest values outside on either side.
  EXPECT_EQ(CreateHatchBrush(6, kRed), 0);
  EXPECT_EQ(CreateHatchBrush(-1, kRed), 0);
}

TEST(Gdi, RegionsAndPolygonsFillByTheirFillMode) {
  // A ring wound twice around the middle square: winding number 2 there.
  const POINT twice[] = {{2, 2}, {18, 2}, {18, 18}, {2, 18}, {2, 4}, {16, 4}, {16, 16}, {4, 16}, {4, 2}};
  HBRUSH blue = CreateSolidBrush(kBlue);
  // A ray from the middle crosses two edges that run the same way. ALTERNATE sees an even count
  // and leaves the middle empty; WINDING sees 2, which is not zero, and fills it.
  for (int mode : {ALTERNATE, WINDING}) {
    SCOPED_TRACE(mode);
    // A new canvas for each mode, so that the filling of one does not show in the other.
    Canvas c(20, 20);
    HRGN region = CreatePolygonRgn(twice, 9, mode);
    ASSERT_NE(region, 0);
    ASSERT_TRUE(FillRgn(c.dc, region, blue));
    EXPECT_EQ(GetPixel(c.dc, 3, 10), kBlue) << "the outer band has winding number 1";
    EXPECT_EQ(GetPixel(c.dc, 10, 10), mode == WINDING ? kBlue : kWhite);
    EXPECT_EQ(GetPixel(c.dc, 19, 19), kWhite);
    ASSERT_TRUE(DeleteObject(region));
    EXPECT_FALSE(FillRgn(c.dc, region, blue)) << "a deleted region is refused";
  }
  EXPECT_EQ(CreatePolygonRgn(twice, 2, ALTERNATE), 0);
  EXPECT_EQ(CreatePolygonRgn(twice, 9, 3), 0);

  // PolyPolygon: a ring inside a ring is a hole; the pen outlines both.
  Canvas c(20, 20);
  SelectObject(c.dc, blue);
  // Without an outline, the colours below come from the filling alone.
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  const POINT rings[] = {{0, 0}, {19, 0}, {19, 19}, {0, 19}, {6, 6}, {13, 6}, {13, 13}, {6, 13}};
  // Splits the flat point list into two rings of four. The counts have to add up to the number of
  // points.
  const int counts[] = {4, 4};
  ASSERT_TRUE(PolyPolygon(c.dc, rings, counts, 2));
  EXPECT_EQ(GetPixel(c.dc, 3, 3), kBlue);
  EXPECT_EQ(GetPixel(c.dc, 10, 10), kWhite) << "the inner ring is a hole";
  // Returns the mode that was in force, which shows that ALTERNATE is the default. An unknown mode
  // gives 0.
  EXPECT_EQ(SetPolyFillMode(c.dc, WINDING), ALTERNATE);
  EXPECT_EQ(SetPolyFillMode(c.dc, 7), 0);
  // The second ring has one point, which is too few for a polygon, so the whole call fails.
  const int bad[] = {4, 1};
  EXPECT_FALSE(PolyPolygon(c.dc, rings, bad, 2));
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(blue);
}

TEST(Gdi, StretchBltScalesWithTheNearestPixel) {
  Canvas c(8, 8);
  HDC memory = CreateCompatibleDC(c.dc);
  HBITMAP bitmap = CreateCompatibleBitmap(c.dc, 2, 2);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // Together with the next line this gives a red and a blue pixel on one diagonal, with the other
  // two left black.
  SetPixel(memory, 0, 0, kRed);
  SetPixel(memory, 1, 1, kBlue);
  // Each source pixel becomes a 2 × 2 block. Target (5,2) is 3 right of the corner, and 3 / 2
  // gives source column 1, row 0, which is black. Interpolation would mix the colours and fail the
  // exact comparisons.
  ASSERT_TRUE(StretchBlt(c.dc, 2, 2, 4, 4, memory, 0, 0, 2, 2, SRCCOPY));
  EXPECT_EQ(GetPixel(c.dc, 2, 2), kRed);
  EXPECT_EQ(GetPixel(c.dc, 3, 3), kRed);
  EXPECT_EQ(GetPixel(c.dc, 4, 4), kBlue);
  EXPECT_EQ(GetPixel(c.dc, 5, 5), kBlue);
  EXPECT_EQ(GetPixel(c.dc, 5, 2), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(c.dc, 6, 6), kWhite) << "outside the target block";
  EXPECT_FALSE(StretchBlt(c.dc, 0, 0, 4, 4, memory, 0, 0, 0, 2, SRCCOPY));
  EXPECT_FALSE(StretchBlt(c.dc, 0, 0, 4, 4, 123456, 0, 0, 2, 2, SRCCOPY));
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

TEST(Gdi, AlphaBlendMixesEachChannelAndRoundsToNearest) {
  struct Case {
    uint8_t source, target, alpha, expected;
  };
  // The expected value is (source × alpha + target × (255 - alpha)) / 255. For the last row that
  // is (6400 + 5730) / 255 = 47.57, which rounds to 48.
  const Case cases[] = {
      {255, 0, 127, 127},  // exact under any rounding
      {0, 255, 127, 128}, {255, 0, 0, 0},
      {0, 255, 255, 0},   {1, 0, 200, 1},  // 0.78: nearest gives 1, truncation would give 0
      {100, 30, 64, 48},                   // 47.57
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << int(test.source) << " over " << int(test.target) << " at "
                                    << int(test.alpha));
    Canvas target(4, 4), source(4, 4);
    RECT all{0, 0, 4, 4};
    // Blue carries the complement of red and green, so the channels must be blended separately. In
    // the last row it comes to 207.43, which rounds to 207, or 255 - 48.
    HBRUSH under = CreateSolidBrush(RGB(test.target, test.target, 255 - test.target));
    HBRUSH over = CreateSolidBrush(RGB(test.source, test.source, 255 - test.source));
    FillRect(target.dc, &all, under);
    FillRect(source.dc, &all, over);
    ASSERT_TRUE(AlphaBlend(target.dc, 0, 0, 4, 4, source.dc, 0, 0, 4, 4, {AC_SRC_OVER, 0, test.alpha, 0}));
    const COLORREF p = GetPixel(target.dc, 2, 2);
    EXPECT_EQ(GetRValue(p), test.expected);
    EXPECT_EQ(GetGValue(p), test.expected);
    EXPECT_EQ(GetBValue(p), 255 - test.expected) << "the same rule in every channel";
    DeleteObject(under);
    DeleteObject(over);
  }
  Canvas a(4, 4), b(2, 2);
  EXPECT_FALSE(AlphaBlend(a.dc, 0, 0, 4, 4, b.dc, 0, 0, 4, 4, {AC_SRC_OVER, 0, 128, 0}))
      << "the source block must lie in the source picture";
  // Blending by the source's own alpha channel is refused; a constant alpha for the whole block
  // works.
  EXPECT_FALSE(AlphaBlend(a.dc, 0, 0, 2, 2, b.dc, 0, 0, 2, 2, {AC_SRC_OVER, 0, 128, AC_SRC_ALPHA}));
  // The target block covers pixels 2 to 5 of a picture 4 wide, and the 2 × 2 source is stretched
  // to fill it.
  EXPECT_TRUE(AlphaBlend(a.dc, 2, 2, 4, 4, b.dc, 0, 0, 2, 2, {AC_SRC_OVER, 0, 128, 0}))
      << "a target block past the picture is clipped";
}

TEST(Gdi, Draw3dRectAndCentredTextLines) {
  Canvas c(60, 60);
  const COLORREF light = RGB(10, 170, 250), dark = RGB(14, 174, 14);
  // The frame covers columns 5 to 14 and rows 5 to 11. The corners (14,5) and (5,11), which two
  // sides share, belong to the dark sides.
  RECT frame{5, 5, 15, 12};
  ASSERT_TRUE(Draw3dRect(c.dc, &frame, light, dark));
  EXPECT_EQ(GetPixel(c.dc, 5, 5), light);
  EXPECT_EQ(GetPixel(c.dc, 5, 10), light);
  EXPECT_EQ(GetPixel(c.dc, 13, 5), light);
  EXPECT_EQ(GetPixel(c.dc, 14, 5), dark) << "the right side runs from the top";
  EXPECT_EQ(GetPixel(c.dc, 5, 11), dark) << "the bottom runs from the left";
  EXPECT_EQ(GetPixel(c.dc, 14, 11), dark);
  EXPECT_EQ(GetPixel(c.dc, 9, 8), kWhite);
  EXPECT_EQ(GetPixel(c.dc, 15, 12), kWhite);

  // Two centred lines: ink in two bands, balanced about the middle.
  Canvas t(80, 60);
  SetBkMode(t.dc, TRANSPARENT);
  RECT box{0, 10, 80, 60};
  // A length of -1 means the text ends at its NUL. The line break starts a second line, and the
  // return value is the height of both together.
  const int height = DrawText(t.dc, "Zarvo \n5.93", -1, &box, DT_CENTER);
  EXPECT_GT(height, 20);
  int rowsWithInk[2] = {0, 0};
  double inkX = 0;
  int ink = 0;
  for (int y = 0; y < 60; ++y) {
    bool any = false;
    // The text is dark on white, so a low red value marks ink. The sum of the x positions later
    // gives the average column.
    for (int x = 0; x < 80; ++x)
      if (GetRValue(GetPixel(t.dc, x, y)) < 128) any = true, inkX += x, ++ink;
    if (!any) continue;
    // Rows above the middle of the returned height count for the first line, the others for the
    // second, so both lines must have left ink.
    ++rowsWithInk[y < 10 + height / 2 ? 0 : 1];
    EXPECT_GE(y, 10) << "text starts at the top of the rectangle";
  }
  EXPECT_GT(rowsWithInk[0], 3);
  EXPECT_GT(rowsWithInk[1], 3);
  ASSERT_GT(ink, 0);
  // 40 is the middle of the 80 pixel box. The tolerance allows for glyphs whose ink is not spread
  // evenly.
  EXPECT_NEAR(inkX / ink, 40, 6);
  EXPECT_EQ(DrawText(123456, "x", 1, &box, 0), 0);
}
