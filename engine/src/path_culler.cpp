// Paths are collected as they are built and sent on only when their paint operator finds them
// clear of every region. Everything else is passed to the next processor unchanged. The
// callbacks run inside MuPDF's frames, so they keep no C++ objects with destructors on the stack
// and all their state lives in the processor itself.
#include "path_culler.h"

namespace engine::detail {

namespace {

constexpr int kMaxDepth = 256;

struct PathCuller {
  pdf_processor super;
  pdf_processor* next;
  pdf_document* doc;
  const RegionList* regions;
  fz_matrix ctm[kMaxDepth];
  float lineWidth[kMaxDepth];
  int depth;  // q nesting; levels beyond kMaxDepth share the deepest one kept
  fz_path* path;
  int clip;  // 0: none pending, 1: W, 2: W*
  pdf_obj* xobjects;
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
  if (c->depth > 0) --c->depth;
  if (c->next->op_Q) c->next->op_Q(ctx, c->next);
}

void opq(fz_context* ctx, pdf_processor* proc) {
  PathCuller* c = culler(proc);
  const int from = level(c);
  ++c->depth;
  const int to = level(c);
  c->ctm[to] = c->ctm[from];
  c->lineWidth[to] = c->lineWidth[from];
  if (c->next->op_q) c->next->op_q(ctx, c->next);
}

void opcm(fz_context* ctx, pdf_processor* proc, float a, float b, float cc, float d, float e,
          float f) {
  PathCuller* c = culler(proc);
  fz_matrix& ctm = c->ctm[level(c)];
  ctm = fz_concat(fz_make_matrix(a, b, cc, d, e, f), ctm);
  if (c->next->op_cm) c->next->op_cm(ctx, c->next, a, b, cc, d, e, f);
}

void opw(fz_context* ctx, pdf_processor* proc, float width) {
  PathCuller* c = culler(proc);
  c->lineWidth[level(c)] = width;
  if (c->next->op_w) c->next->op_w(ctx, c->next, width);
}

void opgs(fz_context* ctx, pdf_processor* proc, const char* name, pdf_obj* extgstate) {
  PathCuller* c = culler(proc);
  pdf_obj* const width = pdf_dict_get(ctx, extgstate, PDF_NAME(LW));
  if (pdf_is_number(ctx, width)) c->lineWidth[level(c)] = pdf_to_real(ctx, width);
  if (c->next->op_gs_begin) c->next->op_gs_begin(ctx, c->next, name, extgstate);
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

// The path is kept only when it is clear of every region. A dropped path that also clipped leaves
// its bounding box as the clip, so what it clipped stays clipped and its shape is gone.
void paint(fz_context* ctx, pdf_processor* proc, bool stroked, PaintOp op) {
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
  fz_try(ctx) {
    const fz_matrix ctm = c->ctm[level(c)];
    fz_rect box = fz_bound_path(ctx, path, nullptr, ctm);
    if (stroked) {
      const float reach = c->lineWidth[level(c)] * fz_matrix_expansion(ctm);
      box = fz_expand_rect(box, reach > 0 ? reach : 1);
    }
    if (!meetsAny(*c->regions, box)) {
      fz_walk_path(ctx, path, &kReplay, next);
      sendClip(ctx, next, clip);
      if (next->*op) (next->*op)(ctx, next);
    } else if (clip != 0) {
      const fz_rect own = fz_bound_path(ctx, path, nullptr, fz_identity);
      if (next->op_re) next->op_re(ctx, next, own.x0, own.y0, own.x1 - own.x0, own.y1 - own.y0);
      sendClip(ctx, next, clip);
      if (next->op_n) next->op_n(ctx, next);
    }
  }
  fz_always(ctx) fz_drop_path(ctx, path);
  fz_catch(ctx) fz_rethrow(ctx);
}

void opS(fz_context* ctx, pdf_processor* p) { paint(ctx, p, true, &pdf_processor::op_S); }
void ops(fz_context* ctx, pdf_processor* p) { paint(ctx, p, true, &pdf_processor::op_s); }
void opF(fz_context* ctx, pdf_processor* p) { paint(ctx, p, false, &pdf_processor::op_F); }
void opf(fz_context* ctx, pdf_processor* p) { paint(ctx, p, false, &pdf_processor::op_f); }
void opfstar(fz_context* ctx, pdf_processor* p) { paint(ctx, p, false, &pdf_processor::op_fstar); }
void opB(fz_context* ctx, pdf_processor* p) { paint(ctx, p, true, &pdf_processor::op_B); }
void opBstar(fz_context* ctx, pdf_processor* p) { paint(ctx, p, true, &pdf_processor::op_Bstar); }
void opb(fz_context* ctx, pdf_processor* p) { paint(ctx, p, true, &pdf_processor::op_b); }
void opbstar(fz_context* ctx, pdf_processor* p) { paint(ctx, p, true, &pdf_processor::op_bstar); }
void opn(fz_context* ctx, pdf_processor* p) { paint(ctx, p, false, &pdf_processor::op_n); }

// --- forms -------------------------------------------------------------------------------------

// A copy of the form whose paths are culled, with its own copy of the resources so that culled
// copies of the forms it draws take their names there.
pdf_obj* culledForm(fz_context* ctx, PathCuller* c, pdf_obj* form, pdf_obj* pageResources,
                    fz_matrix ctm) {
  pdf_document* const doc = c->doc;
  pdf_obj* resources = pdf_xobject_resources(ctx, form);
  if (resources == nullptr) resources = pageResources;
  pdf_obj* copy = nullptr;
  pdf_obj* ownResources = nullptr;
  fz_buffer* buffer = nullptr;
  pdf_processor* out = nullptr;
  pdf_processor* inner = nullptr;
  fz_var(copy);
  fz_var(ownResources);
  fz_var(buffer);
  fz_var(out);
  fz_var(inner);
  fz_try(ctx) {
    copy = pdf_add_object_drop(ctx, doc, pdf_copy_dict(ctx, form));
    ownResources =
        pdf_is_dict(ctx, resources) ? pdf_copy_dict(ctx, resources) : pdf_new_dict(ctx, doc, 1);
    pdf_obj* xobjects = pdf_dict_get(ctx, ownResources, PDF_NAME(XObject));
    if (pdf_is_dict(ctx, xobjects)) {
      pdf_dict_put_drop(ctx, ownResources, PDF_NAME(XObject), pdf_copy_dict(ctx, xobjects));
      xobjects = pdf_dict_get(ctx, ownResources, PDF_NAME(XObject));
    } else {
      xobjects = nullptr;
    }
    pdf_dict_put(ctx, copy, PDF_NAME(Resources), ownResources);
    buffer = fz_new_buffer(ctx, 1024);
    out = pdf_new_buffer_processor(ctx, buffer, 1);
    inner = newPathCuller(ctx, doc, out, c->regions, ctm, xobjects);
    pdf_process_contents(ctx, inner, doc, resources, form, nullptr);
    pdf_close_processor(ctx, inner);
    pdf_close_processor(ctx, out);
    pdf_update_stream(ctx, doc, copy, buffer, 0);
  }
  fz_always(ctx) {
    pdf_drop_processor(ctx, inner);
    pdf_drop_processor(ctx, out);
    fz_drop_buffer(ctx, buffer);
    pdf_drop_obj(ctx, ownResources);
  }
  fz_catch(ctx) {
    pdf_drop_obj(ctx, copy);
    fz_rethrow(ctx);
  }
  return copy;
}

void opDoForm(fz_context* ctx, pdf_processor* proc, const char* name, pdf_obj* form,
              pdf_obj* pageResources) {
  PathCuller* c = culler(proc);
  pdf_processor* const next = c->next;
  const fz_matrix ctm = fz_concat(pdf_xobject_matrix(ctx, form), c->ctm[level(c)]);
  const fz_rect area = fz_transform_rect(pdf_xobject_bbox(ctx, form), ctm);
  // A form drawn inside itself is sent on as it is; MuPDF refuses to draw the cycle anyway.
  if (!meetsAny(*c->regions, area) || pdf_mark_obj(ctx, form)) {
    if (next->op_Do_form) next->op_Do_form(ctx, next, name, form, pageResources);
    return;
  }
  pdf_obj* copy = nullptr;
  fz_var(copy);
  fz_try(ctx) {
    copy = culledForm(ctx, c, form, pageResources, ctm);
    if (c->xobjects != nullptr) pdf_dict_puts(ctx, c->xobjects, name, copy);
    if (next->op_Do_form) next->op_Do_form(ctx, next, name, copy, pageResources);
  }
  fz_always(ctx) {
    pdf_unmark_obj(ctx, form);
    pdf_drop_obj(ctx, copy);
  }
  fz_catch(ctx) fz_rethrow(ctx);
}

void dropCuller(fz_context* ctx, pdf_processor* proc) {
  PathCuller* c = culler(proc);
  fz_drop_path(ctx, c->path);
  c->path = nullptr;
}

}  // namespace

bool meetsAny(const RegionList& regions, fz_rect box) {
  if (fz_is_empty_rect(box)) {
    // A zero-width or zero-height path (a hairline) still meets what it crosses.
    if (box.x0 > box.x1 || box.y0 > box.y1) return false;
  }
  for (int i = 0; i < regions.count; ++i) {
    const fz_rect& r = regions.rects[i];
    if (box.x0 <= r.x1 && box.x1 >= r.x0 && box.y0 <= r.y1 && box.y1 >= r.y0) return true;
  }
  return false;
}

#define QM_FORWARD(op) \
  c->super.op = &Forward<decltype(pdf_processor::op)>::template call<&pdf_processor::op>

pdf_processor* newPathCuller(fz_context* ctx, pdf_document* doc, pdf_processor* next,
                             const RegionList* regions, fz_matrix ctm, pdf_obj* xobjects) {
  auto* c = static_cast<PathCuller*>(pdf_new_processor(ctx, sizeof(PathCuller)));
  c->next = next;
  c->doc = doc;
  c->regions = regions;
  c->ctm[0] = ctm;
  c->lineWidth[0] = 1;
  c->depth = 0;
  c->path = nullptr;
  c->clip = 0;
  c->xobjects = xobjects;
  c->super.drop_processor = &dropCuller;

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
  QM_FORWARD(op_Tf);
  QM_FORWARD(op_Tr);
  QM_FORWARD(op_Ts);
  QM_FORWARD(op_Td);
  QM_FORWARD(op_TD);
  QM_FORWARD(op_Tm);
  QM_FORWARD(op_Tstar);
  QM_FORWARD(op_TJ);
  QM_FORWARD(op_Tj);
  QM_FORWARD(op_squote);
  QM_FORWARD(op_dquote);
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
  QM_FORWARD(op_BI);
  QM_FORWARD(op_sh);
  QM_FORWARD(op_Do_image);
  QM_FORWARD(op_MP);
  QM_FORWARD(op_DP);
  QM_FORWARD(op_BMC);
  QM_FORWARD(op_BDC);
  QM_FORWARD(op_EMC);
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
  c->super.op_w = &opw;
  c->super.op_gs_begin = &opgs;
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
  return &c->super;
}

#undef QM_FORWARD

}  // namespace engine::detail
