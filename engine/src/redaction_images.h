// An image partly under redaction regions, redrawn without what lies under them
// (redaction_images.cpp).
#pragma once

#include "context.h"
#include "redaction_rules.h"

namespace engine::detail {

// A copy of `image` (drawn with `ctm`, the PDF image matrix: its first row at the top of the
// unit square) whose pixels touching each region take that region's fill (`fills`, three RGB
// values per region); a stencil mask's pixels there paint nothing, and a soft mask's pixels
// there hide the image. The copy keeps the image's colour space (Gray, RGB and CMYK; others
// become RGB), its 1-bit depth for 1-bit images and stencils (compressed as CCITT G4 or Flate,
// whichever is smaller) or else 8 bits (Flate), its colour key and its mask.
fz_image* blankedImage(fz_context* ctx, fz_image* image, fz_matrix ctm, const RegionList& regions,
                       const float* fills);

}  // namespace engine::detail
