// Images partly under redaction regions, redrawn without what lies under them
// (redaction_images.cpp).
#pragma once

#include "context.h"
#include "redaction_rules.h"

namespace engine::detail {

// What an image's pixels under a region are set to: the samples, at the image's own depth and in
// its own colour space, and the colour (0 to 255) they show. Also what the check expects there.
struct ImageFill {
  unsigned values[FZ_MAX_COLORS];
  int rgb[3];
};

// A colour image takes, among the colours its own samples can show (its palette's entries, the
// corners of its colour space, every grey of a one-component space), the one nearest the
// region's fill `rgb` (0 to 1). A stencil takes the sample that paints nothing; a soft mask the
// one that hides.
enum class SampleRole { Colour, Stencil, SoftMask };
ImageFill imageFill(fz_context* ctx, fz_image* image, SampleRole role, const float* rgb);

// A copy of the image XObject `original` (loaded by MuPDF as `image`, drawn with `ctm`, the PDF
// image matrix) whose samples touching each region take imageFill of that region's fill
// (`fills`, three RGB values per region): its colour space, depth, Decode and colour key as they
// were, its soft mask or stencil mask redacted the same way, its samples Flate-compressed (a
// one-bit image as CCITT G4 or Flate, whichever is smaller). A JPEG 2000 image, for which there
// is no encoder here, becomes Flate of its decoded samples in the colour space they are in (the
// codestream's when the dictionary names none that fits) at the codestream's depth (8 bits for
// depths a PDF image cannot have, and for those above 8, which MuPDF decodes to 8); the opacity
// its codestream carries for SMaskInData becomes a soft mask of its own. Null for an image whose
// mask MuPDF could not load, or a JPEG 2000 soft mask of several components: blankedImage takes
// it.
pdf_obj* redactedImageXObject(fz_context* ctx, pdf_document* doc, pdf_obj* original,
                              fz_image* image, fz_matrix ctm, const RegionList& regions,
                              const float* fills);

// The same for an inline image with a colour key, which the content writer cannot give an inline
// image: its redacted samples as a new image XObject with its key, in `namedSpace` (the colour
// space the image names from the resources, as it stands there) or else in its own device space
// or palette on one. Null for an image with a mask, or with neither (blankedImage then takes it,
// and the key is lost).
pdf_obj* keyedInlineImageXObject(fz_context* ctx, pdf_document* doc, fz_image* image,
                                 pdf_obj* namedSpace, fz_matrix ctm, const RegionList& regions,
                                 const float* fills);

// The same for an image as MuPDF holds it. An inline image keeps its own samples as an XObject
// does. Else (an image redactedImageXObject cannot copy) it is redrawn from its decoded pixels:
// it keeps Gray, RGB and CMYK (others become RGB), its 1-bit depth for 1-bit images and stencils
// or else 8 bits, and its soft mask.
fz_image* blankedImage(fz_context* ctx, fz_image* image, bool inlineImage, fz_matrix ctm,
                       const RegionList& regions, const float* fills);

}  // namespace engine::detail
