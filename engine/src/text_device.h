// A MuPDF device that takes each piece of text the same way, however the content paints it:
// the text rules of the redaction look at glyphs, not at how they are filled.
#pragma once

#include <mupdf/fitz.h>

namespace engine::detail {

using TakeText = void (*)(fz_context*, fz_device*, const fz_text*, fz_matrix);

template <TakeText Take>
struct TextRoutes {
  static void fill(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm,
                   fz_colorspace*, const float*, float, fz_color_params) {
    Take(ctx, dev, text, ctm);
  }
  static void stroke(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state*,
                     fz_matrix ctm, fz_colorspace*, const float*, float, fz_color_params) {
    Take(ctx, dev, text, ctm);
  }
  static void clip(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect) {
    Take(ctx, dev, text, ctm);
  }
  static void clipStroke(fz_context* ctx, fz_device* dev, const fz_text* text,
                         const fz_stroke_state*, fz_matrix ctm, fz_rect) {
    Take(ctx, dev, text, ctm);
  }
};

// Text that is filled, stroked or used as a clip goes to Take.
template <TakeText Take>
void routeShownText(fz_device* dev) {
  dev->fill_text = &TextRoutes<Take>::fill;
  dev->stroke_text = &TextRoutes<Take>::stroke;
  dev->clip_text = &TextRoutes<Take>::clip;
}

// All text goes to Take: also a stroke used as a clip, and invisible text (an OCR layer).
template <TakeText Take>
void routeAllText(fz_device* dev) {
  routeShownText<Take>(dev);
  dev->clip_stroke_text = &TextRoutes<Take>::clipStroke;
  dev->ignore_text = Take;
}

}  // namespace engine::detail
