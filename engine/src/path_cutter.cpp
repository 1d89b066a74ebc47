// The geometry runs in the regions' space on plain arrays from MuPDF's allocator: it is called
// inside MuPDF's frames, so it keeps no C++ objects with destructors and frees what it allocated
// in an fz_always.
#include "path_cutter.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

constexpr int kMaxCuts = 64;

// A segment from the previous point: a line to p[0], or a curve with controls p[0], p[1] to p[2].
struct Segment {
  bool curve;
  fz_point p[3];
};

struct Figure {
  fz_point start;
  int first;  // its segments, in the shared array
  int count;
  bool closed;
};

// Growable arrays on MuPDF's allocator.
struct Shape {
  Figure* figures;
  int figureCount;
  int figureRoom;
  Segment* segments;
  int segmentCount;
  int segmentRoom;
  fz_matrix ctm;
  fz_point current;
};

void dropShape(fz_context* ctx, Shape& shape) {
  fz_free(ctx, shape.figures);
  fz_free(ctx, shape.segments);
  shape.figures = nullptr;
  shape.segments = nullptr;
  shape.figureCount = shape.segmentCount = 0;
  shape.figureRoom = shape.segmentRoom = 0;
}

void addFigure(fz_context* ctx, Shape& shape, fz_point start) {
  if (shape.figureCount == shape.figureRoom) {
    const int room = std::max(8, shape.figureRoom * 2);
    shape.figures = static_cast<Figure*>(
        fz_realloc(ctx, shape.figures, static_cast<size_t>(room) * sizeof(Figure)));
    shape.figureRoom = room;
  }
  shape.figures[shape.figureCount++] = {start, shape.segmentCount, 0, false};
  shape.current = start;
}

void addSegment(fz_context* ctx, Shape& shape, const Segment& segment) {
  if (shape.figureCount == 0) addFigure(ctx, shape, shape.current);
  if (shape.segmentCount == shape.segmentRoom) {
    const int room = std::max(32, shape.segmentRoom * 2);
    shape.segments = static_cast<Segment*>(
        fz_realloc(ctx, shape.segments, static_cast<size_t>(room) * sizeof(Segment)));
    shape.segmentRoom = room;
  }
  shape.segments[shape.segmentCount++] = segment;
  ++shape.figures[shape.figureCount - 1].count;
  shape.current = segment.p[segment.curve ? 2 : 0];
}

Figure& lastFigure(Shape& shape) { return shape.figures[shape.figureCount - 1]; }

// --- reading a path ----------------------------------------------------------------------------

Shape& shapeOf(void* arg) { return *static_cast<Shape*>(arg); }

void readMove(fz_context* ctx, void* arg, float x, float y) {
  Shape& s = shapeOf(arg);
  addFigure(ctx, s, fz_transform_point(fz_make_point(x, y), s.ctm));
}
void readLine(fz_context* ctx, void* arg, float x, float y) {
  Shape& s = shapeOf(arg);
  if (s.figureCount > 0 && lastFigure(s).closed) addFigure(ctx, s, lastFigure(s).start);
  addSegment(ctx, s, {false, {fz_transform_point(fz_make_point(x, y), s.ctm), {}, {}}});
}
void readCurve(fz_context* ctx, void* arg, float x1, float y1, float x2, float y2, float x3,
               float y3) {
  Shape& s = shapeOf(arg);
  if (s.figureCount > 0 && lastFigure(s).closed) addFigure(ctx, s, lastFigure(s).start);
  addSegment(ctx, s,
             {true,
              {fz_transform_point(fz_make_point(x1, y1), s.ctm),
               fz_transform_point(fz_make_point(x2, y2), s.ctm),
               fz_transform_point(fz_make_point(x3, y3), s.ctm)}});
}
void readClose(fz_context*, void* arg) {
  Shape& s = shapeOf(arg);
  if (s.figureCount == 0) return;
  lastFigure(s).closed = true;
  s.current = lastFigure(s).start;
}
void readRect(fz_context* ctx, void* arg, float x0, float y0, float x1, float y1) {
  readMove(ctx, arg, x0, y0);
  readLine(ctx, arg, x1, y0);
  readLine(ctx, arg, x1, y1);
  readLine(ctx, arg, x0, y1);
  readClose(ctx, arg);
}

const fz_path_walker kReader = {readMove, readLine, readCurve, readClose,
                                nullptr,  nullptr,  nullptr,   readRect};

void readShape(fz_context* ctx, Shape& shape, const fz_path* path, fz_matrix ctm) {
  shape.ctm = ctm;
  shape.current = fz_transform_point(fz_make_point(0, 0), ctm);
  fz_walk_path(ctx, path, &kReader, &shape);
}

// --- segment geometry --------------------------------------------------------------------------

fz_point lerp(fz_point a, fz_point b, float t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

fz_point at(fz_point from, const Segment& s, float t) {
  if (!s.curve) return lerp(from, s.p[0], t);
  const fz_point a = lerp(from, s.p[0], t), b = lerp(s.p[0], s.p[1], t),
                 c = lerp(s.p[1], s.p[2], t);
  return lerp(lerp(a, b, t), lerp(b, c, t), t);
}

fz_point endOf(const Segment& s) { return s.p[s.curve ? 2 : 0]; }

// The piece of the segment between t0 and t1.
Segment piece(fz_point from, const Segment& s, float t0, float t1) {
  if (!s.curve) return {false, {lerp(from, s.p[0], t1), {}, {}}};
  // De Casteljau: the part after t0, then its part before the rescaled t1.
  fz_point p0 = from, p1 = s.p[0], p2 = s.p[1], p3 = s.p[2];
  if (t0 > 0) {
    const fz_point a = lerp(p0, p1, t0), b = lerp(p1, p2, t0), c = lerp(p2, p3, t0);
    const fz_point d = lerp(a, b, t0), e = lerp(b, c, t0);
    p0 = lerp(d, e, t0);
    p1 = e;
    p2 = c;
  }
  const float u = t0 < 1 ? (t1 - t0) / (1 - t0) : 1;
  if (u < 1) {
    const fz_point a = lerp(p0, p1, u), b = lerp(p1, p2, u), c = lerp(p2, p3, u);
    const fz_point d = lerp(a, b, u), e = lerp(b, c, u);
    p1 = a;
    p2 = d;
    p3 = lerp(d, e, u);
  }
  return {true, {p1, p2, p3}};
}

float coordinate(fz_point p, bool vertical) { return vertical ? p.y : p.x; }

// The parameters in (0, 1) where the segment crosses the line x = value (y = value when
// `vertical`), added to `cuts`.
void crossings(fz_point from, const Segment& s, bool vertical, float value, float* cuts,
               int* count) {
  const auto add = [&](float t) {
    if (t > 1e-5f && t < 1 - 1e-5f && *count < kMaxCuts) cuts[(*count)++] = t;
  };
  if (!s.curve) {
    const float a = coordinate(from, vertical), b = coordinate(s.p[0], vertical);
    if ((a - value) * (b - value) < 0) add((value - a) / (b - a));
    return;
  }
  // Sign changes found on a fine sampling, each closed in on by halving.
  constexpr int kSteps = 24;
  float previous = coordinate(from, vertical) - value;
  for (int i = 1; i <= kSteps; ++i) {
    const float t = static_cast<float>(i) / kSteps;
    const float now = coordinate(at(from, s, t), vertical) - value;
    if (previous * now < 0) {
      float lo = static_cast<float>(i - 1) / kSteps, hi = t;
      float loValue = previous;
      for (int k = 0; k < 30; ++k) {
        const float mid = (lo + hi) / 2;
        const float midValue = coordinate(at(from, s, mid), vertical) - value;
        if ((midValue < 0) == (loValue < 0)) {
          lo = mid;
          loValue = midValue;
        } else {
          hi = mid;
        }
      }
      add((lo + hi) / 2);
    }
    previous = now;
  }
}

bool strictlyInside(fz_point p, fz_rect r) {
  return p.x > r.x0 && p.x < r.x1 && p.y > r.y0 && p.y < r.y1;
}

bool insideAny(fz_point p, const RegionList& regions) {
  for (int i = 0; i < regions.count; ++i) {
    if (strictlyInside(p, regions.rects[i])) return true;
  }
  return false;
}

// Every parameter where the segment crosses an edge line of a region, sorted, 0 and 1 included.
int cutsOf(fz_point from, const Segment& s, const RegionList& regions, float* cuts) {
  int count = 0;
  cuts[count++] = 0;
  for (int i = 0; i < regions.count; ++i) {
    const fz_rect& r = regions.rects[i];
    crossings(from, s, false, r.x0, cuts, &count);
    crossings(from, s, false, r.x1, cuts, &count);
    crossings(from, s, true, r.y0, cuts, &count);
    crossings(from, s, true, r.y1, cuts, &count);
  }
  if (count < kMaxCuts) cuts[count++] = 1;
  std::sort(cuts, cuts + count);
  return count;
}

bool segmentEnters(fz_point from, const Segment& s, fz_rect region) {
  const RegionList one{&region, 1};
  float cuts[kMaxCuts + 1];
  const int count = cutsOf(from, s, one, cuts);
  for (int i = 0; i + 1 < count; ++i) {
    if (cuts[i + 1] - cuts[i] <= 0) continue;
    if (strictlyInside(at(from, s, (cuts[i] + cuts[i + 1]) / 2), region)) return true;
  }
  return false;
}

// --- writing a path ----------------------------------------------------------------------------

struct Writer {
  fz_path* path;
  fz_matrix back;  // from the regions' space to the path's
};

void writeMove(fz_context* ctx, Writer& w, fz_point p) {
  p = fz_transform_point(p, w.back);
  fz_moveto(ctx, w.path, p.x, p.y);
}

void writeSegment(fz_context* ctx, Writer& w, const Segment& s) {
  if (!s.curve) {
    const fz_point p = fz_transform_point(s.p[0], w.back);
    fz_lineto(ctx, w.path, p.x, p.y);
    return;
  }
  const fz_point a = fz_transform_point(s.p[0], w.back);
  const fz_point b = fz_transform_point(s.p[1], w.back);
  const fz_point c = fz_transform_point(s.p[2], w.back);
  fz_curveto(ctx, w.path, a.x, a.y, b.x, b.y, c.x, c.y);
}

// The segments of a figure, its closing line added when it is closed and does not end at its
// start, split at every edge of the regions.
void splitFigure(fz_context* ctx, const Shape& in, const Figure& f, bool close,
                 const RegionList& regions, Shape& out) {
  addFigure(ctx, out, f.start);
  lastFigure(out).closed = close;
  fz_point from = f.start;
  const auto split = [&](const Segment& s) {
    float cuts[kMaxCuts + 1];
    const int count = cutsOf(from, s, regions, cuts);
    for (int i = 0; i + 1 < count; ++i) {
      if (cuts[i + 1] - cuts[i] <= 0) continue;
      addSegment(ctx, out, piece(from, s, cuts[i], cuts[i + 1]));
    }
    from = endOf(s);
  };
  for (int k = 0; k < f.count; ++k) split(in.segments[f.first + k]);
  if (close && (from.x != f.start.x || from.y != f.start.y)) {
    split({false, {f.start, {}, {}}});
  }
}

// A stroke: the pieces outside every region, open where a piece inside was left out.
void writeStroke(fz_context* ctx, const Shape& split, const RegionList& regions, Writer& w) {
  for (int f = 0; f < split.figureCount; ++f) {
    const Figure& figure = split.figures[f];
    fz_point from = figure.start;
    bool open = false;  // a subpath is being written
    bool whole = true;
    for (int k = 0; k < figure.count; ++k) {
      const Segment& s = split.segments[figure.first + k];
      const bool inside = insideAny(at(from, s, 0.5f), regions);
      if (inside) {
        whole = false;
        open = false;
      } else {
        if (!open) writeMove(ctx, w, from);
        writeSegment(ctx, w, s);
        open = true;
      }
      from = endOf(s);
    }
    if (whole && figure.closed && figure.count > 0) fz_closepath(ctx, w.path);
  }
}

// The part of a closed figure on one side of an axis line (x, or y when `vertical`; below the
// value when `below`), its pieces joined along the line. Every segment of `figure` lies on one
// side of the line already, apart from touching it.
void clipFigure(fz_context* ctx, const Shape& in, const Figure& figure, bool vertical, float value,
                bool below, Shape& out) {
  const auto kept = [&](fz_point p) {
    const float c = coordinate(p, vertical);
    return below ? c <= value : c >= value;
  };
  fz_point from = figure.start;
  bool started = false;
  bool gap = false;  // segments were left out since the last one kept
  fz_point lastEnd{};
  for (int k = 0; k < figure.count; ++k) {
    const Segment& s = in.segments[figure.first + k];
    if (kept(at(from, s, 0.5f))) {
      if (!started) {
        addFigure(ctx, out, from);
        lastFigure(out).closed = true;
        started = true;
      } else if (gap && (lastEnd.x != from.x || lastEnd.y != from.y)) {
        addSegment(ctx, out, {false, {from, {}, {}}});
      }
      addSegment(ctx, out, s);
      lastEnd = endOf(s);
      gap = false;
    } else {
      gap = true;
    }
    from = endOf(s);
  }
}

// Splits a closed figure's segments at one axis line; answers it in `out`, closed.
void splitAtLine(fz_context* ctx, const Shape& in, const Figure& f, bool vertical, float value,
                 Shape& out) {
  addFigure(ctx, out, f.start);
  lastFigure(out).closed = true;
  fz_point from = f.start;
  const auto split = [&](const Segment& s) {
    float cuts[kMaxCuts + 1];
    int count = 0;
    cuts[count++] = 0;
    crossings(from, s, vertical, value, cuts, &count);
    cuts[count++] = 1;
    std::sort(cuts, cuts + count);
    for (int i = 0; i + 1 < count; ++i) {
      if (cuts[i + 1] - cuts[i] <= 0) continue;
      addSegment(ctx, out, piece(from, s, cuts[i], cuts[i + 1]));
    }
    from = endOf(s);
  };
  for (int k = 0; k < f.count; ++k) split(in.segments[f.first + k]);
  if (from.x != f.start.x || from.y != f.start.y) split({false, {f.start, {}, {}}});
}

// The figures of `in` kept on one side of an axis line, into `out`.
void clipShape(fz_context* ctx, const Shape& in, bool vertical, float value, bool below,
               Shape& out) {
  Shape split{};
  fz_try(ctx) {
    for (int f = 0; f < in.figureCount; ++f) {
      split.figureCount = split.segmentCount = 0;
      splitAtLine(ctx, in, in.figures[f], vertical, value, split);
      clipFigure(ctx, split, split.figures[0], vertical, value, below, out);
    }
  }
  fz_always(ctx) dropShape(ctx, split);
  fz_catch(ctx) fz_rethrow(ctx);
}

void copyShape(fz_context* ctx, const Shape& in, Shape& out) {
  for (int f = 0; f < in.figureCount; ++f) {
    const Figure& figure = in.figures[f];
    addFigure(ctx, out, figure.start);
    lastFigure(out).closed = true;
    for (int k = 0; k < figure.count; ++k) addSegment(ctx, out, in.segments[figure.first + k]);
  }
}

// The shape without one region: its parts left of, right of, below and above the region.
void removeRegion(fz_context* ctx, const Shape& in, fz_rect r, Shape& out) {
  Shape a{}, b{};
  fz_try(ctx) {
    clipShape(ctx, in, false, r.x0, true, out);   // left of it
    clipShape(ctx, in, false, r.x1, false, out);  // right of it
    clipShape(ctx, in, false, r.x0, false, a);    // between its sides...
    clipShape(ctx, a, false, r.x1, true, b);
    clipShape(ctx, b, true, r.y0, true, out);   // ...below it
    clipShape(ctx, b, true, r.y1, false, out);  // ...above it
  }
  fz_always(ctx) {
    dropShape(ctx, a);
    dropShape(ctx, b);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

void writeFill(fz_context* ctx, const Shape& shape, Writer& w) {
  for (int f = 0; f < shape.figureCount; ++f) {
    const Figure& figure = shape.figures[f];
    if (figure.count == 0) continue;
    writeMove(ctx, w, figure.start);
    for (int k = 0; k < figure.count; ++k) writeSegment(ctx, w, shape.segments[figure.first + k]);
    fz_closepath(ctx, w.path);
  }
}

}  // namespace

bool pathEnters(fz_context* ctx, const fz_path* path, fz_matrix ctm, fz_rect region, bool closed) {
  Shape shape{};
  bool enters = false;
  fz_try(ctx) {
    readShape(ctx, shape, path, ctm);
    for (int f = 0; f < shape.figureCount && !enters; ++f) {
      const Figure& figure = shape.figures[f];
      fz_point from = figure.start;
      for (int k = 0; k < figure.count && !enters; ++k) {
        const Segment& s = shape.segments[figure.first + k];
        enters = segmentEnters(from, s, region);
        from = endOf(s);
      }
      if (!enters && (closed || figure.closed)) {
        enters = segmentEnters(from, {false, {figure.start, {}, {}}}, region);
      }
    }
  }
  fz_always(ctx) dropShape(ctx, shape);
  fz_catch(ctx) fz_rethrow(ctx);
  return enters;
}

fz_path* cutPath(fz_context* ctx, const fz_path* path, fz_matrix ctm, const RegionList& regions,
                 bool stroke) {
  if (fz_matrix_expansion(ctm) == 0 || ctm.a * ctm.d - ctm.b * ctm.c == 0) return nullptr;
  Shape shape{}, work{}, next{};
  fz_path* made = nullptr;
  fz_var(made);
  fz_try(ctx) {
    readShape(ctx, shape, path, ctm);
    made = fz_new_path(ctx);
    Writer w{made, fz_invert_matrix(ctm)};
    if (stroke) {
      for (int f = 0; f < shape.figureCount; ++f) {
        splitFigure(ctx, shape, shape.figures[f], shape.figures[f].closed, regions, work);
      }
      writeStroke(ctx, work, regions, w);
    } else {
      copyShape(ctx, shape, work);
      for (int i = 0; i < regions.count; ++i) {
        next.figureCount = next.segmentCount = 0;
        removeRegion(ctx, work, regions.rects[i], next);
        std::swap(work, next);
      }
      writeFill(ctx, work, w);
    }
  }
  fz_always(ctx) {
    dropShape(ctx, shape);
    dropShape(ctx, work);
    dropShape(ctx, next);
  }
  fz_catch(ctx) {
    fz_drop_path(ctx, made);
    fz_rethrow(ctx);
  }
  return made;
}

}  // namespace engine::detail
