// Paths cut at redaction regions: what lies outside every region stays as it was drawn (lines
// shortened, curves split where they cross a region's edge), nothing of the path's geometry
// inside a region remains (path_cutter.cpp).
#pragma once

#include "context.h"
#include "redaction_rules.h"

namespace engine::detail {

// The path enters the inside of the region: a segment of it (a figure's closing line too, when
// `closed` or the figure was closed) passes through the region's interior. `ctm` maps the path
// to the region's space. The one rule for paths, asked by the apply and by the check.
bool pathEnters(fz_context* ctx, const fz_path* path, fz_matrix ctm, fz_rect region, bool closed);

// What is left of the path outside the regions, in the path's own space: as a filled (or
// clipping) shape when `stroke` is false, its figures closed, its pieces joined along the
// regions' edges; as a line to stroke otherwise, its pieces open where it was cut. Null when the
// path is all inside, or `ctm` cannot be inverted.
fz_path* cutPath(fz_context* ctx, const fz_path* path, fz_matrix ctm, const RegionList& regions,
                 bool stroke);

}  // namespace engine::detail
