// Paths are collected as they are built and sent on only when their paint operator finds them
// clear of every region. The font in use is followed per graphics-state level and each text
// operator is put into the shared text cursor while the next processor handles it. Everything
// else is passed on unchanged. The callbacks run inside MuPDF's frames, so they keep no C++
// objects with destructors on the stack and all their state lives in the processor itself.
#include "path_culler.h"

#include <cstring>

#include "path_cutter.h"
#include "redaction_images.h"

namespace engine::detail {

namespace {

constexpr int kMaxDepth = 256;

struct PathCuller {
  pdf_processor super;
  pdf_processor* next;
  pdf_document* doc;
  const ChainSetup* setup;
  const RegionList* regions;
  fz_matrix ctm[kMaxDepth];
  pdf_font_desc* font[kMaxDepth];  // kept
  int depth;                       // q nesting; levels beyond kMaxDepth share the deepest one kept
  fz_path* path;
  int clip;  // 0: none pending, 1: W, 2: W*
  pdf_obj* xobjects;
  pdf_obj* colorSpaces;  // the resources' ColorSpace dictionary, if any
  int structParents;
  int marked[kMaxDepth];       // the MCID of each open marked-content sequence, -1 for none
  int wordsNumber[kMaxDepth];  // its number among those with words (MarkedWords), -1 for none
  int markedDepth;
};

PathCuller* culler(pdf_processor* proc) { return reinterpret_cast<PathCuller*>(proc); }

int level(const PathCuller* c) { return c->depth < kMaxDepth ? c->depth : kMaxDepth - 1; }

template <class Op>
struct Forward;

template <class... Args>
struct Forward<void (*)(fz_context*, pdf_processor*, Args...)> {
  template <void (*pdf_processor::*Member)(fz_context*, pdf_processor*, Args...)>
  static void call(fz_context* ctx, pdf_processor* proc, Args... args) {
    pdf_processor* const next = culler(proc)->next;
    if (next->*Member) (next->*Member)(ctx, next, args...);
  }
};

// --- graphics state ----------------------------------------------------------------------------

void opQ(fz_context* ctx, pdf_processor* proc) {
  PathCuller* c = culler(proc);
  const int from = level(c);
  if (c->depth > 0) --c->depth;
  if (level(c) != from) {
    pdf_drop_font(ctx, c->font[from]);
    c->font[from] = nullptr;
  }
  if (c->next->op_Q) c->next->op_Q(ctx, c->next);
}

void opq(fz_context* ctx, pdf_processor* proc) {
  PathCuller* c = culler(proc);
  const int from = level(c);
  ++c->depth;
  const int to = level(c);
  if (to != from) {
    c->ctm[to] = c->ctm[from];
    c->font[to] = pdf_keep_font(ctx, c->font[from]);
  }
  if (c->next->op_q) c->next->op_q(ctx, c->next);
}

void opTf(fz_context* ctx, pdf_processor* proc, const char* name, pdf_font_desc* font, float size) {
  PathCuller* c = culler(proc);
  pdf_font_desc*& current = c->font[level(c)];
  pdf_font_desc* const kept = pdf_keep_font(ctx, font);
  pdf_drop_font(ctx, current);
  current = kept;
  if (c->next->op_Tf) c->next->op_Tf(ctx, c->next, name, font, size);
}

// --- marked content ----------------------------------------------------------------------------

void opBMC(fz_context* ctx, pdf_processor* proc, const char* tag) {
  PathCuller* c = culler(proc);
  if (c->markedDepth < kMaxDepth) {
    c->marked[c->markedDepth] = -1;
    c->wordsNumber[c->markedDepth] = -1;
  }
  ++c->markedDepth;
  if (c->next->op_BMC) c->next->op_BMC(ctx, c->next, tag);
}

bool hasWords(fz_context* ctx, pdf_obj* properties) {
  return pdf_dict_get(ctx, properties, PDF_NAME(ActualText)) != nullptr ||
         pdf_dict_get(ctx, properties, PDF_NAME(Alt)) != nullptr ||
         pdf_dict_get(ctx, properties, PDF_NAME(E)) != nullptr;
}

void opBDC(fz_context* ctx, pdf_processor* proc, const char* tag, pdf_obj* raw, pdf_obj* cooked) {
  PathCuller* c = culler(proc);
  MarkedWords& words = *c->setup->markedWords;
  pdf_obj* const mcid = pdf_dict_get(ctx, cooked, PDF_NAME(MCID));
  const int number = hasWords(ctx, cooked) ? words.next++ : -1;
  if (c->markedDepth < kMaxDepth) {
    c->marked[c->markedDepth] = pdf_is_int(ctx, mcid) ? pdf_to_int(ctx, mcid) : -1;
    c->wordsNumber[c->markedDepth] = number;
  }
  ++c->markedDepth;
  if (c->next->op_BDC == nullptr) return;
  if (number < 0 || !words.stripping || !wordsTouched(words, number)) {
    c->next->op_BDC(ctx, c->next, tag, raw, cooked);
    return;
  }
  // Properties named from the resources are shared: they lose their words where they are.
  const bool named = pdf_is_name(ctx, raw);
  pdf_obj* const stripped = named ? pdf_keep_obj(ctx, cooked) : pdf_copy_dict(ctx, cooked);
  fz_try(ctx) {
    pdf_dict_del(ctx, stripped, PDF_NAME(ActualText));
    pdf_dict_del(ctx, stripped, PDF_NAME(Alt));
    pdf_dict_del(ctx, stripped, PDF_NAME(E));
    c->next->op_BDC(ctx, c->next, tag, named ? raw : stripped, stripped);
  }
  fz_always(ctx) pdf_drop_obj(ctx, stripped);
  fz_catch(ctx) fz_rethrow(ctx);
}

void opEMC(fz_context* ctx, pdf_processor* proc) {
  PathCuller* c = culler(proc);
  if (c->markedDepth > 0) --c->markedDepth;
  if (c->next->op_EMC) c->next->op_EMC(ctx, c->next);
}

// After an operator: when it removed anything, every structure element whose marked content is
// open around it lost something.
void noteRemovals(PathCuller* c, long before) {
  TouchedContent& touched = *c->setup->touched;
  if (touched.removals == before) return;
  for (int i = 0; i < c->markedDepth && i < kMaxDepth; ++i) {
    if (c->marked[i] >= 0 && c->structParents >= 0) {
      noteTouched(touched, c->structParents, c->marked[i]);
    }
    if (c->wordsNumber[i] >= 0) noteMarkedWords(*c->setup->markedWords, c->wordsNumber[i]);
  }
}

// Forwards an operator that may remove something, noting what it removed.
template <class Op>
struct Watched;

template <class... Args>
struct Watched<void (*)(fz_context*, pdf_processor*, Args...)> {
  template <void (*pdf_processor::*Member)(fz_context*, pdf_processor*, Args...)>
  static void call(fz_context* ctx, pdf_processor* proc, Args... args) {
    PathCuller* const c = culler(proc);
    pdf_processor* const next = c->next;
    const long before = c->setup->touched->removals;
    if (next->*Member) (next->*Member)(ctx, next, args...);
    noteRemovals(c, before);
  }
};

// --- text shown ----------------------------------------------------------------------------------

template <class Show>
void showing(fz_context* ctx, PathCuller* c, Show show) {
  TextCursor& cursor = *c->setup->cursor;
  const long before = c->setup->touched->removals;
  fz_try(ctx) show(cursor);
  fz_always(ctx) endText(cursor);
  fz_catch(ctx) fz_rethrow(ctx);
  noteRemovals(c, before);
}

void opTj(fz_context* ctx, pdf_processor* proc, char* str, size_t len) {
  PathCuller* c = culler(proc);
  showing(ctx, c, [&](TextCursor& cursor) {
    startText(cursor, c->font[level(c)], str, len);
    if (c->next->op_Tj) c->next->op_Tj(ctx, c->next, str, len);
  });
}
void opTJ(fz_context* ctx, pdf_processor* proc, pdf_obj* array) {
  PathCuller* c = culler(proc);
  showing(ctx, c, [&](TextCursor& cursor) {
    startText(ctx, cursor, c->font[level(c)], array);
    if (c->next->op_TJ) c->next->op_TJ(ctx, c->next, array);
  });
}
void opSquote(fz_context* ctx, pdf_processor* proc, char* str, size_t len) {
  PathCuller* c = culler(proc);
  showing(ctx, c, [&](TextCursor& cursor) {
    startText(cursor, c->font[level(c)], str, len);
    if (c->next->op_squote) c->next->op_squote(ctx, c->next, str, len);
  });
}
void opDquote(fz_context* ctx, pdf_processor* proc, float aw, float ac, char* str, size_t len) {
  PathCuller* c = culler(proc);
  showing(ctx, c, [&](TextCursor& cursor) {
    startText(cursor, c->font[level(c)], str, len);
    if (c->next->op_dquote) c->next->op_dquote(ctx, c->next, aw, ac, str, len);
  });
}

void opcm(fz_context* ctx, pdf_processor* proc, float a, float b, float cc, float d, float e,
          float f) {
  PathCuller* c = culler(proc);
  fz_matrix& ctm = c->ctm[level(c)];
  ctm = fz_concat(fz_make_matrix(a, b, cc, d, e, f), ctm);
  if (c->next->op_cm) c->next->op_cm(ctx, c->next, a, b, cc, d, e, f);
}

// MuPDF's filter carries a pending Td over from a text object whose every glyph it removed into
// the next one, which then lands elsewhere. The identity matrix a text object starts with anyway,
// set explicitly, makes the filter place the text by its absolute matrix instead.
void opBT(fz_context* ctx, pdf_processor* proc) {
  pdf_processor* const next = culler(proc)->next;
  if (next->op_BT) next->op_BT(ctx, next);
  if (next->op_Tm) next->op_Tm(ctx, next, 1, 0, 0, 1, 0, 0);
}

// --- path construction -------------------------------------------------------------------------

fz_path* building(fz_context* ctx, PathCuller* c) {
  if (c->path == nullptr) c->path = fz_new_path(ctx);
  return c->path;
}

void opm(fz_context* ctx, pdf_processor* proc, float x, float y) {
  fz_moveto(ctx, building(ctx, culler(proc)), x, y);
}
void opl(fz_context* ctx, pdf_processor* proc, float x, float y) {
  fz_lineto(ctx, building(ctx, culler(proc)), x, y);
}
void opc(fz_context* ctx, pdf_processor* proc, float x1, float y1, float x2, float y2, float x3,
         float y3) {
  fz_curveto(ctx, building(ctx, culler(proc)), x1, y1, x2, y2, x3, y3);
}
void opv(fz_context* ctx, pdf_processor* proc, float x2, float y2, float x3, float y3) {
  fz_curvetov(ctx, building(ctx, culler(proc)), x2, y2, x3, y3);
}
void opy(fz_context* ctx, pdf_processor* proc, float x1, float y1, float x3, float y3) {
  fz_curvetoy(ctx, building(ctx, culler(proc)), x1, y1, x3, y3);
}
void oph(fz_context* ctx, pdf_processor* proc) { fz_closepath(ctx, building(ctx, culler(proc))); }
void opre(fz_context* ctx, pdf_processor* proc, float x, float y, float w, float h) {
  fz_rectto(ctx, building(ctx, culler(proc)), x, y, x + w, y + h);
}
void opW(fz_context*, pdf_processor* proc) { culler(proc)->clip = 1; }
void opWstar(fz_context*, pdf_processor* proc) { culler(proc)->clip = 2; }

// --- replaying a kept path ---------------------------------------------------------------------

void walkMoveto(fz_context* ctx, void* arg, float x, float y) {
  auto* next = static_cast<pdf_processor*>(arg);
  if (next->op_m) next->op_m(ctx, next, x, y);
}
void walkLineto(fz_context* ctx, void* arg, float x, float y) {
  auto* next = static_cast<pdf_processor*>(arg);
  if (next->op_l) next->op_l(ctx, next, x, y);
}
void walkCurveto(fz_context* ctx, void* arg, float x1, float y1, float x2, float y2, float x3,
                 float y3) {
  auto* next = static_cast<pdf_processor*>(arg);
  if (next->op_c) next->op_c(ctx, next, x1, y1, x2, y2, x3, y3);
}
void walkClosepath(fz_context* ctx, void* arg) {
  auto* next = static_cast<pdf_processor*>(arg);
  if (next->op_h) next->op_h(ctx, next);
}
void walkRectto(fz_context* ctx, void* arg, float x0, float y0, float x1, float y1) {
  auto* next = static_cast<pdf_processor*>(arg);
  if (next->op_re) next->op_re(ctx, next, x0, y0, x1 - x0, y1 - y0);
}

const fz_path_walker kReplay = {walkMoveto, walkLineto, walkCurveto, walkClosepath,
                                nullptr,    nullptr,    nullptr,     walkRectto};

void sendClip(fz_context* ctx, pdf_processor* next, int clip) {
  if (clip == 1 && next->op_W) next->op_W(ctx, next);
  if (clip == 2 && next->op_Wstar) next->op_Wstar(ctx, next);
}

using PaintOp = void (*pdf_processor::*)(fz_context*, pdf_processor*);

// What a painting operator does with the path.
enum Fill { kNoFill, kNonZero, kEvenOdd };
struct Painting {
  Fill fill;
  bool stroke;
  bool close;  // closes the last figure first (s, b, b*)
};

void sendPath(fz_context* ctx, pdf_processor* next, const fz_path* path) {
  fz_walk_path(ctx, path, &kReplay, next);
}

// A clip left with nothing outside the regions clips everything away.
void sendEmptyClip(fz_context* ctx, pdf_processor* next, int clip) {
  if (next->op_re) next->op_re(ctx, next, 0, 0, 0, 0);
  sendClip(ctx, next, clip);
  if (next->op_n) next->op_n(ctx, next);
}

void countMove(fz_context*, void* arg, float, float) { ++*static_cast<int*>(arg); }
void countOther(fz_context*, void*, float, float) {}
void countCurve(fz_context*, void*, float, float, float, float, float, float) {}
void countClose(fz_context*, void*) {}

bool hasFigures(fz_context* ctx, const fz_path* path) {
  static const fz_path_walker kCounter = {countMove, countOther, countCurve, countClose,
                                          nullptr,   nullptr,    nullptr,    nullptr};
  int figures = 0;
  fz_walk_path(ctx, path, &kCounter, &figures);
  return figures > 0;
}

// The path goes on as it is when it enters no region; otherwise what lies outside the regions is
// painted as it was (redaction_rules.h asks the same of the check): the filled part and the clip
// from the path cut as a shape, the stroked part from the path cut as a line.
void paint(fz_context* ctx, pdf_processor* proc, Painting painting, PaintOp op) {
  PathCuller* c = culler(proc);
  pdf_processor* const next = c->next;
  fz_path* const path = c->path;
  const int clip = c->clip;
  c->path = nullptr;
  c->clip = 0;
  if (path == nullptr) {
    if (next->*op) (next->*op)(ctx, next);
    return;
  }
  fz_path* shape = nullptr;
  fz_path* line = nullptr;
  fz_var(shape);
  fz_var(line);
  fz_try(ctx) {
    if (painting.close) fz_closepath(ctx, path);
    const fz_matrix ctm = c->ctm[level(c)];
    const fz_rect box = fz_bound_path(ctx, path, nullptr, ctm);
    bool enters = false;
    for (int i = 0; i < c->regions->count && !enters; ++i) {
      enters = meetsAny({&c->regions->rects[i], 1}, box) &&
               pathEnters(ctx, path, ctm, c->regions->rects[i], painting.fill != kNoFill);
    }
    if (!enters) {
      sendPath(ctx, next, path);
      sendClip(ctx, next, clip);
      if (next->*op) (next->*op)(ctx, next);
    } else {
      noteRemovals(c, c->setup->touched->removals++);
      const bool fills = painting.fill != kNoFill || clip != 0;
      if (fills) shape = cutPath(ctx, path, ctm, *c->regions, false);
      if (painting.stroke) line = cutPath(ctx, path, ctm, *c->regions, true);
      if (fills) {
        const bool any = shape != nullptr && hasFigures(ctx, shape);
        if (any) {
          sendPath(ctx, next, shape);
          sendClip(ctx, next, clip);
          if (painting.fill == kNonZero && next->op_f) next->op_f(ctx, next);
          if (painting.fill == kEvenOdd && next->op_fstar) next->op_fstar(ctx, next);
          if (painting.fill == kNoFill && next->op_n) next->op_n(ctx, next);
        } else if (clip != 0) {
          sendEmptyClip(ctx, next, clip);
        }
      }
      if (line != nullptr && hasFigures(ctx, line)) {
        sendPath(ctx, next, line);
        if (next->op_S) next->op_S(ctx, next);
      }
    }
  }
  fz_always(ctx) {
    fz_drop_path(ctx, line);
    fz_drop_path(ctx, shape);
    fz_drop_path(ctx, path);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

void opS(fz_context* ctx, pdf_processor* p) {
  paint(ctx, p, {kNoFill, true, false}, &pdf_processor::op_S);
}
void ops(fz_context* ctx, pdf_processor* p) {
  paint(ctx, p, {kNoFill, true, true}, &pdf_processor::op_s);
}
void opF(fz_context* ctx, pdf_processor* p) {
  paint(ctx, p, {kNonZero, false, false}, &pdf_processor::op_F);
}
void opf(fz_context* ctx, pdf_processor* p) {
  paint(ctx, p, {kNonZero, false, false}, &pdf_processor::op_f);
}
void opfstar(fz_context* ctx, pdf_processor* p) {
  paint(ctx, p, {kEvenOdd, false, false}, &pdf_processor::op_fstar);
}
void opB(fz_context* ctx, pdf_processor* p) {
  paint(ctx, p, {kNonZero, true, false}, &pdf_processor::op_B);
}
void opBstar(fz_context* ctx, pdf_processor* p) {
  paint(ctx, p, {kEvenOdd, true, false}, &pdf_processor::op_Bstar);
}
void opb(fz_context* ctx, pdf_processor* p) {
  paint(ctx, p, {kNonZero, true, true}, &pdf_processor::op_b);
}
void opbstar(fz_context* ctx, pdf_processor* p) {
  paint(ctx, p, {kEvenOdd, true, true}, &pdf_processor::op_bstar);
}
void opn(fz_context* ctx, pdf_processor* p) {
  paint(ctx, p, {kNoFill, false, false}, &pdf_processor::op_n);
}

// --- forms -------------------------------------------------------------------------------------

}  // namespace

pdf_obj* resourcesWithOwnXObjects(fz_context* ctx, pdf_document* doc, pdf_obj* resources) {
  pdf_obj* own =
      pdf_is_dict(ctx, resources) ? pdf_copy_dict(ctx, resources) : pdf_new_dict(ctx, doc, 1);
  fz_try(ctx) {
    pdf_obj* const shared = pdf_dict_get(ctx, own, PDF_NAME(XObject));
    pdf_dict_put_drop(
        ctx, own, PDF_NAME(XObject),
        pdf_is_dict(ctx, shared) ? pdf_copy_dict(ctx, shared) : pdf_new_dict(ctx, doc, 1));
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, own);
    fz_rethrow(ctx);
  }
  return own;
}

namespace {

bool plainName(const char* name) {
  for (const char* c = name; *c != '\0'; ++c) {
    const bool plain = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') ||
                       (*c >= '0' && *c <= '9') || *c == '_' || *c == '.' || *c == '-' || *c == '+';
    if (!plain) return false;
  }
  return true;
}

bool endsName(unsigned char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '/' || c == '[' ||
         c == '(' || c == '<' || c == '>' || c == ']' || c == '{' || c == '}' || c == '%' ||
         c == ')' || c == '\0';
}

// The content names /name. A name written with escapes is taken as named.
bool names(const unsigned char* data, size_t length, const char* name) {
  if (!plainName(name)) return true;
  const size_t size = std::strlen(name);
  for (size_t at = 0; at + size + 1 <= length; ++at) {
    if (data[at] != '/' || std::memcmp(data + at + 1, name, size) != 0) continue;
    if (at + size + 1 == length || endsName(data[at + size + 1])) return true;
  }
  return false;
}

}  // namespace

void putCompressedContent(fz_context* ctx, pdf_document* doc, pdf_obj* stream, fz_buffer* content) {
  size_t length = 0;
  unsigned char* data = fz_new_deflated_data_from_buffer(ctx, &length, content, FZ_DEFLATE_DEFAULT);
  fz_buffer* packed = nullptr;
  fz_var(packed);
  fz_var(data);
  fz_try(ctx) {
    packed = fz_new_buffer_from_data(ctx, data, length);
    data = nullptr;
    pdf_dict_put(ctx, stream, PDF_NAME(Filter), PDF_NAME(FlateDecode));
    pdf_dict_del(ctx, stream, PDF_NAME(DecodeParms));
    pdf_update_stream(ctx, doc, stream, packed, 1);
  }
  fz_always(ctx) fz_drop_buffer(ctx, packed);
  fz_catch(ctx) {
    fz_free(ctx, data);
    fz_rethrow(ctx);
  }
}

void fitResourcesToContent(fz_context* ctx, pdf_obj* original, pdf_obj* resources,
                           fz_buffer* content) {
  unsigned char* data = nullptr;
  const size_t length = fz_buffer_storage(ctx, content, &data);
  for (pdf_obj* kind : {PDF_NAME(Font), PDF_NAME(Pattern), PDF_NAME(Shading), PDF_NAME(ExtGState),
                        PDF_NAME(XObject)}) {
    pdf_obj* const dict = pdf_dict_get(ctx, resources, kind);
    for (int i = pdf_dict_len(ctx, dict) - 1; i >= 0; --i) {
      const char* const name = pdf_to_name(ctx, pdf_dict_get_key(ctx, dict, i));
      if (!names(data, length, name)) pdf_dict_del(ctx, dict, pdf_dict_get_key(ctx, dict, i));
    }
  }
  pdf_obj* const spaces = pdf_dict_get(ctx, original, PDF_NAME(ColorSpace));
  for (int i = 0; i < pdf_dict_len(ctx, spaces); ++i) {
    pdf_obj* const key = pdf_dict_get_key(ctx, spaces, i);
    pdf_obj* kept = pdf_dict_get(ctx, resources, PDF_NAME(ColorSpace));
    if (pdf_dict_get(ctx, kept, key) != nullptr || !names(data, length, pdf_to_name(ctx, key))) {
      continue;
    }
    if (!pdf_is_dict(ctx, kept)) kept = pdf_dict_put_dict(ctx, resources, PDF_NAME(ColorSpace), 1);
    pdf_dict_put(ctx, kept, key, pdf_dict_get_val(ctx, spaces, i));
  }
}

namespace {

// A copy of the form whose content went through this chain, with the resources its filter kept.
pdf_obj* redactedForm(fz_context* ctx, PathCuller* c, pdf_obj* form, pdf_obj* pageResources,
                      fz_matrix ctm) {
  pdf_document* const doc = c->doc;
  pdf_obj* resources = pdf_xobject_resources(ctx, form);
  if (resources == nullptr) resources = pageResources;
  pdf_obj* const parents = pdf_dict_get(ctx, form, PDF_NAME(StructParents));
  const int structParents = pdf_is_number(ctx, parents) ? pdf_to_int(ctx, parents) : -1;
  pdf_obj* copy = nullptr;
  pdf_obj* ownResources = nullptr;
  pdf_obj* keptResources = nullptr;
  fz_buffer* buffer = nullptr;
  pdf_processor* out = nullptr;
  pdf_processor* filter = nullptr;
  pdf_processor* inner = nullptr;
  fz_var(copy);
  fz_var(ownResources);
  fz_var(keptResources);
  fz_var(buffer);
  fz_var(out);
  fz_var(filter);
  fz_var(inner);
  fz_try(ctx) {
    copy = pdf_add_object_drop(ctx, doc, pdf_copy_dict(ctx, form));
    ownResources = resourcesWithOwnXObjects(ctx, doc, resources);
    keptResources = pdf_new_dict(ctx, doc, 4);
    buffer = fz_new_buffer(ctx, 1024);
    out = pdf_new_buffer_processor(ctx, buffer, 1);
    filter = pdf_new_filter_processor(ctx, doc, out, ownResources, keptResources, structParents,
                                      ctm, c->setup->filter);
    inner = newPathCuller(ctx, doc, filter, c->setup, ctm, ownResources, structParents);
    pdf_process_contents(ctx, inner, doc, ownResources, form, nullptr);
    pdf_close_processor(ctx, inner);
    pdf_close_processor(ctx, filter);
    pdf_close_processor(ctx, out);
    fitResourcesToContent(ctx, resources, keptResources, buffer);
    putCompressedContent(ctx, doc, copy, buffer);
    pdf_dict_put(ctx, copy, PDF_NAME(Resources), keptResources);
  }
  fz_always(ctx) {
    pdf_drop_processor(ctx, inner);
    pdf_drop_processor(ctx, filter);
    pdf_drop_processor(ctx, out);
    fz_drop_buffer(ctx, buffer);
    pdf_drop_obj(ctx, keptResources);
    pdf_drop_obj(ctx, ownResources);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, copy);
    fz_rethrow(ctx);
  }
  return copy;
}

// MuPDF's filter does not go into forms (it does not instance them); a form meeting a region is
// drawn here as its redacted copy, under a new name in the stream's own resources, where the
// filter takes it by that name. The original keeps its name for the other places it is drawn.
void opDoForm(fz_context* ctx, pdf_processor* proc, const char* name, pdf_obj* form,
              pdf_obj* pageResources) {
  PathCuller* c = culler(proc);
  pdf_processor* const next = c->next;
  const fz_matrix ctm = fz_concat(pdf_xobject_matrix(ctx, form), c->ctm[level(c)]);
  const fz_rect area = fz_transform_rect(pdf_xobject_bbox(ctx, form), ctm);
  // A form drawn inside itself is sent on as it is; MuPDF refuses to draw the cycle anyway.
  if (!meetsAny(*c->regions, area) || c->xobjects == nullptr || pdf_mark_obj(ctx, form)) {
    if (next->op_Do_form) next->op_Do_form(ctx, next, name, form, pageResources);
    return;
  }
  pdf_obj* copy = nullptr;
  const long before = c->setup->touched->removals;
  fz_var(copy);
  fz_try(ctx) {
    copy = redactedForm(ctx, c, form, pageResources, ctm);
    char copyName[32];
    for (int n = pdf_dict_len(ctx, c->xobjects);; ++n) {
      fz_snprintf(copyName, sizeof copyName, "QmRedacted%d", n);
      if (pdf_dict_gets(ctx, c->xobjects, copyName) == nullptr) break;
    }
    pdf_dict_puts(ctx, c->xobjects, copyName, copy);
    if (next->op_Do_form) next->op_Do_form(ctx, next, copyName, copy, pageResources);
  }
  fz_always(ctx) {
    pdf_unmark_obj(ctx, form);
    pdf_drop_obj(ctx, copy);
  }
  fz_catch(ctx) fz_rethrow(ctx);
  noteRemovals(c, before);
}

// The image drawn with `ctm` meets a region without lying wholly inside one.
bool partlyUnder(const RegionList& regions, fz_matrix ctm) {
  const fz_rect area = fz_transform_rect(fz_unit_rect, ctm);
  bool partly = meetsAny(regions, area);
  for (int i = 0; i < regions.count && partly; ++i) {
    const fz_rect& r = regions.rects[i];
    partly = !(area.x0 >= r.x0 && area.x1 <= r.x1 && area.y0 >= r.y0 && area.y1 <= r.y1);
  }
  return partly;
}

// Draws `copy`, the redacted copy of `image`, under a new name in the stream's own resources,
// which the filter is told to pass on as it is.
void drawRedactedImage(fz_context* ctx, PathCuller* c, pdf_obj* copy, fz_image* image) {
  pdf_processor* const next = c->next;
  fz_try(ctx) {
    char copyName[32];
    for (int n = pdf_dict_len(ctx, c->xobjects);; ++n) {
      fz_snprintf(copyName, sizeof copyName, "QmRedacted%d", n);
      if (pdf_dict_gets(ctx, c->xobjects, copyName) == nullptr) break;
    }
    pdf_dict_puts(ctx, c->xobjects, copyName, copy);
    *c->setup->redactedImage = image;
    if (next->op_Do_image) next->op_Do_image(ctx, next, copyName, image);
  }
  fz_always(ctx) {
    *c->setup->redactedImage = nullptr;
    pdf_drop_obj(ctx, copy);
  }
  fz_catch(ctx) fz_rethrow(ctx);
  noteRemovals(c, c->setup->touched->removals++);
}

// An image XObject partly under a region is drawn as its redacted copy. One wholly inside a
// region, or one whose samples cannot be read here, is left to the filter.
void opDoImage(fz_context* ctx, pdf_processor* proc, const char* name, fz_image* image) {
  PathCuller* c = culler(proc);
  pdf_processor* const next = c->next;
  const fz_matrix ctm = c->ctm[level(c)];
  pdf_obj* const original =
      partlyUnder(*c->regions, ctm) ? pdf_dict_gets(ctx, c->xobjects, name) : nullptr;
  pdf_obj* const copy =
      original == nullptr
          ? nullptr
          : redactedImageXObject(ctx, c->doc, original, image, ctm, *c->regions, c->setup->fills);
  if (copy != nullptr) return drawRedactedImage(ctx, c, copy, image);
  const long before = c->setup->touched->removals;
  if (next->op_Do_image) next->op_Do_image(ctx, next, name, image);
  noteRemovals(c, before);
}

// The colour space an inline image names from the resources; null for a device space, which it
// names by itself (as MuPDF reads it, a device name is never looked up).
pdf_obj* namedColorSpace(fz_context* ctx, const PathCuller* c, const char* name) {
  if (name == nullptr || c->colorSpaces == nullptr) return nullptr;
  for (const char* device : {"G", "RGB", "CMYK", "DeviceGray", "DeviceRGB", "DeviceCMYK"}) {
    if (std::strcmp(name, device) == 0) return nullptr;
  }
  return pdf_dict_gets(ctx, c->colorSpaces, name);
}

// An inline image with a colour key partly under a region is drawn as its redacted copy made an
// image XObject: the content writer gives an inline image no colour key. Others go to the filter.
void opBI(fz_context* ctx, pdf_processor* proc, fz_image* image, const char* colorspace) {
  PathCuller* c = culler(proc);
  pdf_processor* const next = c->next;
  const fz_matrix ctm = c->ctm[level(c)];
  pdf_obj* const copy =
      image->use_colorkey && partlyUnder(*c->regions, ctm)
          ? keyedInlineImageXObject(ctx, c->doc, image, namedColorSpace(ctx, c, colorspace), ctm,
                                    *c->regions, c->setup->fills)
          : nullptr;
  if (copy != nullptr) return drawRedactedImage(ctx, c, copy, image);
  const long before = c->setup->touched->removals;
  if (next->op_BI) next->op_BI(ctx, next, image, colorspace);
  noteRemovals(c, before);
}

void dropCuller(fz_context* ctx, pdf_processor* proc) {
  PathCuller* c = culler(proc);
  fz_drop_path(ctx, c->path);
  c->path = nullptr;
  for (int i = 0; i <= level(c); ++i) {
    pdf_drop_font(ctx, c->font[i]);
    c->font[i] = nullptr;
  }
}

}  // namespace

#define QM_FORWARD(op) \
  c->super.op = &Forward<decltype(pdf_processor::op)>::template call<&pdf_processor::op>

pdf_processor* newPathCuller(fz_context* ctx, pdf_document* doc, pdf_processor* next,
                             const ChainSetup* setup, fz_matrix ctm, pdf_obj* resources,
                             int structParents) {
  auto* c = static_cast<PathCuller*>(pdf_new_processor(ctx, sizeof(PathCuller)));
  c->next = next;
  c->doc = doc;
  c->setup = setup;
  c->regions = setup->regions;
  c->font[0] = nullptr;
  c->ctm[0] = ctm;
  c->depth = 0;
  c->path = nullptr;
  c->clip = 0;
  c->xobjects = pdf_dict_get(ctx, resources, PDF_NAME(XObject));
  c->colorSpaces = pdf_dict_get(ctx, resources, PDF_NAME(ColorSpace));
  c->structParents = structParents;
  c->markedDepth = 0;
  c->super.drop_processor = &dropCuller;

  QM_FORWARD(op_w);
  QM_FORWARD(op_gs_begin);
  QM_FORWARD(op_j);
  QM_FORWARD(op_J);
  QM_FORWARD(op_M);
  QM_FORWARD(op_d);
  QM_FORWARD(op_ri);
  QM_FORWARD(op_i);
  QM_FORWARD(op_gs_BM);
  QM_FORWARD(op_gs_ca);
  QM_FORWARD(op_gs_CA);
  QM_FORWARD(op_gs_SMask);
  QM_FORWARD(op_gs_end);
  QM_FORWARD(op_ET);
  QM_FORWARD(op_Tc);
  QM_FORWARD(op_Tw);
  QM_FORWARD(op_Tz);
  QM_FORWARD(op_TL);
  QM_FORWARD(op_Tr);
  QM_FORWARD(op_Ts);
  QM_FORWARD(op_Td);
  QM_FORWARD(op_TD);
  QM_FORWARD(op_Tm);
  QM_FORWARD(op_Tstar);
  QM_FORWARD(op_d0);
  QM_FORWARD(op_d1);
  QM_FORWARD(op_CS);
  QM_FORWARD(op_cs);
  QM_FORWARD(op_SC_pattern);
  QM_FORWARD(op_sc_pattern);
  QM_FORWARD(op_SC_shade);
  QM_FORWARD(op_sc_shade);
  QM_FORWARD(op_SC_color);
  QM_FORWARD(op_sc_color);
  QM_FORWARD(op_G);
  QM_FORWARD(op_g);
  QM_FORWARD(op_RG);
  QM_FORWARD(op_rg);
  QM_FORWARD(op_K);
  QM_FORWARD(op_k);
  QM_FORWARD(op_sh);
  QM_FORWARD(op_MP);
  QM_FORWARD(op_DP);
  QM_FORWARD(op_BX);
  QM_FORWARD(op_EX);
  QM_FORWARD(op_gs_OP);
  QM_FORWARD(op_gs_op);
  QM_FORWARD(op_gs_OPM);
  QM_FORWARD(op_gs_UseBlackPtComp);
  QM_FORWARD(op_END);

  c->super.op_BT = &opBT;
  c->super.op_q = &opq;
  c->super.op_Q = &opQ;
  c->super.op_cm = &opcm;
  c->super.op_m = &opm;
  c->super.op_l = &opl;
  c->super.op_c = &opc;
  c->super.op_v = &opv;
  c->super.op_y = &opy;
  c->super.op_h = &oph;
  c->super.op_re = &opre;
  c->super.op_W = &opW;
  c->super.op_Wstar = &opWstar;
  c->super.op_S = &opS;
  c->super.op_s = &ops;
  c->super.op_F = &opF;
  c->super.op_f = &opf;
  c->super.op_fstar = &opfstar;
  c->super.op_B = &opB;
  c->super.op_Bstar = &opBstar;
  c->super.op_b = &opb;
  c->super.op_bstar = &opbstar;
  c->super.op_n = &opn;
  c->super.op_Do_form = &opDoForm;
  c->super.op_BI = &opBI;
  c->super.op_Do_image = &opDoImage;
  c->super.op_BMC = &opBMC;
  c->super.op_BDC = &opBDC;
  c->super.op_EMC = &opEMC;
  c->super.op_Tf = &opTf;
  c->super.op_Tj = &opTj;
  c->super.op_TJ = &opTJ;
  c->super.op_squote = &opSquote;
  c->super.op_dquote = &opDquote;
  return &c->super;
}

#undef QM_FORWARD

}  // namespace engine::detail
