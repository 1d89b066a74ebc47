// Plain geometry in PDF units.
#pragma once

namespace engine {

struct Point {
  double x = 0;
  double y = 0;
};

// x0 <= x1 and y0 <= y1.
struct Rect {
  double x0 = 0;
  double y0 = 0;
  double x1 = 0;
  double y1 = 0;
};

// Corners in the order top-left, top-right, bottom-left, bottom-right.
struct Quad {
  Point tl, tr, bl, br;
};

// x' = a x + c y + e, y' = b x + d y + f.
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Point apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
  Matrix inverse() const {
    const double det = a * d - b * c;
    if (det == 0) return {};
    return {d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
  }
};

// How a page is shown: `box` is the crop box clipped to the media box, in user space;
// `toDisplay` maps user space to display points (origin at the top-left of the shown page,
// y down, the page's rotation applied); width and height are the shown size in points.
// `turn` is the page's /Rotate, inherited through the page tree, as 0, 90, 180 or 270 degrees
// clockwise; a value that is not a whole multiple of 90 counts as 0, as most readers take it.
// `box` is the page as the user sees it, so whatever places itself on a page (the legend, the
// sign-off summary, the calculator tape, a return reference) takes its bounds from `box`, never
// from the media box.
struct PageGeometry {
  Rect box;
  Matrix toDisplay;
  double width = 0;
  double height = 0;
  int turn = 0;
};

}  // namespace engine
