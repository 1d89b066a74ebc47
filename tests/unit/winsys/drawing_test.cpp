// Drawing objects, their count, and drawing contexts that record.
#include "winsys/drawing.h"

#include <gtest/gtest.h>

#include "sdk/winsys.h"

namespace {

using winsys::Colour;
using winsys::DrawOp;
using winsys::Recording;

// liveGdiObjectCount counts brushes, pens and fonts made by the Create calls until DeleteObject
// removes them, and a stock object adds nothing. Deleting the stock font answers TRUE, yet
// GetStockObject still gives the same handle. A second delete of a created object fails.
TEST(GdiObjectTest, CreatedObjectsAreCountedUntilDeletedAndStockOnesNever) {
  std::size_t before = winsys::liveGdiObjectCount();
  HBRUSH brush = CreateSolidBrush(RGB(247, 244, 238));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(22, 56, 90));
  HFONT font = CreateFont(-13, 0, 0, 0, FW_SEMIBOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                          DEFAULT_PITCH | FF_DONTCARE, "Segoe UI");
  ASSERT_NE(brush, nullptr);
  ASSERT_NE(pen, nullptr);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(winsys::liveGdiObjectCount(), before + 3);
  HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(winsys::liveGdiObjectCount(), before + 3);

  for (HGDIOBJ object :
       {static_cast<HGDIOBJ>(brush), static_cast<HGDIOBJ>(pen), static_cast<HGDIOBJ>(font)}) {
    EXPECT_TRUE(DeleteObject(object));
    EXPECT_FALSE(DeleteObject(object));  // already gone
  }
  EXPECT_EQ(winsys::liveGdiObjectCount(), before);
  EXPECT_TRUE(DeleteObject(stock));
  EXPECT_EQ(GetStockObject(DEFAULT_GUI_FONT), stock);
}

// An index outside the known stock objects and an unknown pen style both give null.
TEST(GdiObjectTest, UnknownStockObjectsAndPenStylesAreRefused) {
  EXPECT_EQ(GetStockObject(-1), nullptr);
  EXPECT_EQ(GetStockObject(1000), nullptr);
  EXPECT_EQ(CreatePen(99, 1, 0), nullptr);
}

// While a brush is selected into the recording's context, DeleteObject refuses it. Selecting the
// old brush back answers the new one and frees it for deletion, after which the count is back
// where it started.
TEST(GdiObjectTest, AnObjectSelectedIntoAContextCannotBeDeleted) {
  Recording recording;
  std::size_t before = winsys::liveGdiObjectCount();
  HBRUSH brush = CreateSolidBrush(RGB(31, 77, 122));
  HGDIOBJ previous = SelectObject(recording.dc(), brush);
  EXPECT_EQ(previous, GetStockObject(WHITE_BRUSH));
  EXPECT_FALSE(DeleteObject(brush));
  EXPECT_EQ(SelectObject(recording.dc(), previous), brush);
  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_EQ(winsys::liveGdiObjectCount(), before);
}

// A new context holds WHITE_BRUSH, BLACK_PEN and SYSTEM_FONT, and each SelectObject answers what
// it displaced. Putting the stock objects back hands out the pen and font for deletion.
TEST(GdiObjectTest, AContextStartsWithTheSystemsObjectsAndSelectionAnswersThePrevious) {
  Recording recording;
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(1, 2, 3));
  HFONT font = CreateFont(-22, 0, 0, 0, FW_SEMIBOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                          FIXED_PITCH | FF_MODERN, "Consolas");
  EXPECT_EQ(SelectObject(recording.dc(), pen), GetStockObject(BLACK_PEN));
  EXPECT_EQ(SelectObject(recording.dc(), font), GetStockObject(SYSTEM_FONT));
  EXPECT_EQ(SelectObject(recording.dc(), GetStockObject(SYSTEM_FONT)), font);
  EXPECT_EQ(SelectObject(recording.dc(), GetStockObject(BLACK_PEN)), pen);
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(font));
}

// The TextOp keeps its own copy of the font as it was made, so reading the operations after
// DeleteObject still shows every argument.
TEST(GdiObjectTest, FontsKeepEverythingTheyWereMadeWith) {
  Recording recording;
  HFONT font =
      CreateFont(-22, 3, 4, 5, FW_SEMIBOLD, TRUE, TRUE, TRUE, ANSI_CHARSET, 1, 2, CLEARTYPE_QUALITY,
                 FIXED_PITCH | FF_MODERN, "A face name far longer than thirty-one bytes");
  HGDIOBJ old = SelectObject(recording.dc(), font);
  RECT rect{0, 0, 10, 10};
  DrawText(recording.dc(), "x", -1, &rect, DT_SINGLELINE);
  SelectObject(recording.dc(), old);
  DeleteObject(font);
  auto ops = recording.operations();
  ASSERT_EQ(ops.size(), 1u);
  const winsys::Font& kept = std::get<winsys::TextOp>(ops[0]).font;
  // The face literal is 32 characters, and the resize below cuts it to 31 to match what is kept.
  // FIXED_PITCH | FF_MODERN is held as separate pitch and family fields.
  winsys::Font expected{"A face name far longer than thir",
                        -22,
                        3,
                        4,
                        5,
                        FW_SEMIBOLD,
                        true,
                        true,
                        true,
                        static_cast<int>(ANSI_CHARSET),
                        1,
                        2,
                        static_cast<int>(CLEARTYPE_QUALITY),
                        static_cast<int>(FIXED_PITCH),
                        static_cast<int>(FF_MODERN)};
  expected.face.resize(31);
  EXPECT_EQ(kept, expected);
}

// FillRect records its brush's colour without selecting it. Rectangle takes the selected pen, with
// its colour and width, and the selected brush; with the null pen and brush both come out empty
// and the width 0. The text op records the colour, transparent mode, background colour and font in
// force when DrawText ran.
TEST(RecordingTest, DrawingIsRecordedWithTheStateInForce) {
  Recording recording;
  HDC dc = recording.dc();
  HBRUSH fill = CreateSolidBrush(RGB(24, 61, 97));
  HPEN border = CreatePen(PS_SOLID, 1, RGB(22, 56, 90));
  HFONT bold = CreateFont(-13, 0, 0, 0, FW_SEMIBOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                          CLEARTYPE_QUALITY, 0, "Segoe UI");
  RECT item{0, 0, 100, 26};
  FillRect(dc, &item, fill);
  HGDIOBJ oldBrush = SelectObject(dc, fill);
  HGDIOBJ oldPen = SelectObject(dc, border);
  Rectangle(dc, 0, 0, 100, 26);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  SelectObject(dc, GetStockObject(NULL_PEN));
  Rectangle(dc, 1, 1, 99, 25);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetTextColor(dc, RGB(252, 250, 245)), RGB(0, 0, 0));
  EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
  HGDIOBJ oldFont = SelectObject(dc, bold);
  RECT shifted{1, 1, 101, 27};
  // A count of 12 draws only "Print Legend". The answer, 13, matches the -13 height the bold font
  // was made with.
  EXPECT_EQ(
      DrawText(dc, "Print Legend and more", 12, &shifted, DT_CENTER | DT_VCENTER | DT_SINGLELINE),
      13);
  SelectObject(dc, oldFont);
  RECT focus{3, 3, 97, 23};
  DrawFocusRect(dc, &focus);
  FillRect(dc, &item, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));  // paints nothing

  winsys::Font boldFont{"Segoe UI", -13, 0, 0, 0, FW_SEMIBOLD, false, false,
                        false,      1,   0, 0, 5, 0,           0};
  std::vector<DrawOp> expected{
      winsys::FillRectOp{{0, 0, 100, 26}, {24, 61, 97}},
      winsys::RectangleOp{{0, 0, 100, 26}, Colour{22, 56, 90}, 1, Colour{24, 61, 97}},
      winsys::RectangleOp{{1, 1, 99, 25}, std::nullopt, 0, std::nullopt},
      winsys::TextOp{{1, 1, 101, 27},
                     "Print Legend",
                     DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                     {252, 250, 245},
                     true,
                     {1, 2, 3},
                     boldFont},
      winsys::FocusRectOp{{3, 3, 97, 23}}};
  // Five operations, because the fill with NULL_BRUSH adds none.
  EXPECT_EQ(recording.operations(), expected);
  for (HGDIOBJ object :
       {static_cast<HGDIOBJ>(fill), static_cast<HGDIOBJ>(border), static_cast<HGDIOBJ>(bold)}) {
    EXPECT_TRUE(DeleteObject(object));
  }
}

// Every call here fails: on a made-up context, with a deleted brush, with a pen passed as a brush,
// with a null rectangle or text, or with an unknown background mode. None of them adds an
// operation to the recording.
TEST(RecordingTest, BadContextsAndObjectsFail) {
  Recording recording;
  auto* deadContext = reinterpret_cast<HDC>(std::uintptr_t{0xBAD0});
  HBRUSH deadBrush = CreateSolidBrush(0);
  DeleteObject(deadBrush);
  HPEN pen = CreatePen(PS_SOLID, 1, 0);
  RECT rect{0, 0, 1, 1};

  EXPECT_EQ(SelectObject(deadContext, pen), nullptr);
  EXPECT_EQ(SelectObject(recording.dc(), deadBrush), nullptr);
  EXPECT_FALSE(DeleteObject(deadBrush));
  EXPECT_FALSE(DeleteObject(nullptr));
  EXPECT_EQ(FillRect(deadContext, &rect, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
  EXPECT_EQ(FillRect(recording.dc(), &rect, deadBrush), 0);
  EXPECT_EQ(FillRect(recording.dc(), &rect, reinterpret_cast<HBRUSH>(pen)), 0);
  EXPECT_EQ(FillRect(recording.dc(), nullptr, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
  EXPECT_FALSE(Rectangle(deadContext, 0, 0, 1, 1));
  EXPECT_EQ(DrawText(deadContext, "x", -1, &rect, 0), 0);
  EXPECT_EQ(DrawText(recording.dc(), nullptr, -1, &rect, 0), 0);
  EXPECT_EQ(SetTextColor(deadContext, 0), CLR_INVALID);
  EXPECT_EQ(SetBkColor(deadContext, 0), CLR_INVALID);
  EXPECT_EQ(SetBkMode(deadContext, TRANSPARENT), 0);
  EXPECT_EQ(SetBkMode(recording.dc(), 7), 0);
  EXPECT_FALSE(DrawFocusRect(deadContext, &rect));
  EXPECT_TRUE(recording.operations().empty());
  DeleteObject(pen);
}

}  // namespace
