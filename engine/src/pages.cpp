// Pages and how they are shown, and the map of the page tree.
#include <cstddef>

#include "document_impl.h"

namespace engine {

namespace detail {

namespace {

// Deeper than any tree a writer makes: a deeper one loops back into itself.
constexpr std::size_t kMaxTreeDepth = 64;

// A node of the tree as MuPDF's own lookup tells them apart: one that has pages below it, with
// the count it claims for them, or a page.
struct TreeNode {
  bool isPages = false;
  bool isDict = false;
  int count = 0;
  int kids = 0;
};

TreeNode readNode(fz_context* ctx, pdf_obj* node, bool& failed) {
  TreeNode read;
  failed = tryMupdf(ctx, [&]() noexcept {
             pdf_obj* const type = pdf_dict_get(ctx, node, PDF_NAME(Type));
             pdf_obj* const kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
             read.isDict = pdf_is_dict(ctx, node);
             read.isPages = type ? pdf_name_eq(ctx, type, PDF_NAME(Pages))
                                 : kids && !pdf_dict_get(ctx, node, PDF_NAME(MediaBox));
             if (!read.isPages) return;
             read.count = pdf_dict_get_int(ctx, node, PDF_NAME(Count));
             read.kids = pdf_array_len(ctx, kids);
           }).has_value();
  return read;
}

pdf_obj* kidOf(fz_context* ctx, pdf_obj* node, int index, bool& failed) {
  pdf_obj* kid = nullptr;
  failed = tryMupdf(ctx, [&]() noexcept {
             kid = pdf_array_get(ctx, pdf_dict_get(ctx, node, PDF_NAME(Kids)), index);
           }).has_value();
  return kid;
}

}  // namespace

bool PageMap::build(pdf_document* doc, int count) {
  clear();
  if (count <= 0) return false;
  pdf_obj* root = nullptr;
  if (tryMupdf(ctx_, [&]() noexcept {
        root = pdf_dict_getp(ctx_, pdf_trailer(ctx_, doc), "Root/Pages");
      })) {
    return false;
  }
  struct Level {
    pdf_obj* node;
    TreeNode read;
    int next;                 // the kid to visit next
    std::size_t pagesBefore;  // pages found before this node
  };
  std::vector<Level> path;
  std::vector<pdf_obj*> found;
  bool failed = false;
  const TreeNode top = readNode(ctx_, root, failed);
  if (failed || !top.isPages || top.count != count) return false;
  path.push_back({root, top, 0, 0});
  // Each node is visited once, so a tree that shares a node between parents (and would be
  // walked again and again) gives up once it has been walked as often as it has pages.
  std::size_t visits = 0;
  const auto maxVisits = static_cast<std::size_t>(count) * 2 + kMaxTreeDepth;
  while (!path.empty()) {
    Level& level = path.back();
    if (level.next == level.read.kids) {
      // Its count must be what it holds, or MuPDF's lookup, which trusts the counts, would
      // find other pages than this walk.
      if (found.size() - level.pagesBefore != static_cast<std::size_t>(level.read.count)) {
        return false;
      }
      path.pop_back();
      continue;
    }
    pdf_obj* const kid = kidOf(ctx_, level.node, level.next++, failed);
    if (failed || ++visits > maxVisits) return false;
    const TreeNode read = readNode(ctx_, kid, failed);
    if (failed) return false;
    if (read.isPages) {
      if (path.size() == kMaxTreeDepth) return false;
      path.push_back({kid, read, 0, found.size()});
    } else {
      if (found.size() == static_cast<std::size_t>(count)) return false;
      // A page that is no dictionary is there but cannot be loaded.
      found.push_back(read.isDict ? kid : nullptr);
    }
  }
  if (found.size() != static_cast<std::size_t>(count)) return false;
  for (pdf_obj* page : found) pdf_keep_obj(ctx_, page);  // null is kept as null
  mapped_ = std::move(found);
  return true;
}

pdf_obj* PageMap::find(int pageNum) const {
  if (!mapped_.empty()) {
    return static_cast<std::size_t>(pageNum) < mapped_.size()
               ? mapped_[static_cast<std::size_t>(pageNum)]
               : nullptr;
  }
  const auto known = lookedUp_.find(pageNum);
  return known == lookedUp_.end() ? nullptr : known->second;
}

void PageMap::remember(int pageNum, pdf_obj* page) {
  if (lookedUp_.emplace(pageNum, page).second) pdf_keep_obj(ctx_, page);
}

void PageMap::clear() {
  for (pdf_obj* page : mapped_) pdf_drop_obj(ctx_, page);
  for (const auto& [pageNum, page] : lookedUp_) pdf_drop_obj(ctx_, page);
  mapped_.clear();
  mapped_.shrink_to_fit();
  lookedUp_.clear();
}

}  // namespace detail

ObjHandle Document::pageObject(int pageNum) {
  Impl& d = self();
  pdf_obj* const page = d.findPage(pageNum);
  return page ? d.objects.share(page) : nullptr;
}

PageGeometry Document::pageGeometry(int pageNum) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const page = d.page(pageNum);
  fz_rect box{};
  fz_matrix toDisplay{};
  bool unitUnusable = false;
  int rotation = 0;
  // Gives the crop box clipped to the media box, and the transform that puts its top-left
  // corner at the origin with y down, rotation and user unit applied.
  detail::runMupdf(ctx, "Cannot read the page's boxes", [&]() noexcept {
    pdf_page_obj_transform(ctx, page, &box, &toDisplay);
    pdf_obj* unit = pdf_dict_get(ctx, page, PDF_NAME(UserUnit));
    unitUnusable = pdf_is_number(ctx, unit) && !(pdf_to_real(ctx, unit) > 0);
    rotation = pdf_to_int(ctx, pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate)));
  });
  if (unitUnusable) {
    // A user unit of 0 or less would shrink the page to a point: read it as the default, 1.
    rotation %= 360;
    if (rotation < 0) rotation += 360;
    rotation = (rotation + 45) / 90 * 90 % 360;
    toDisplay = fz_pre_rotate(fz_scale(1, -1), static_cast<float>(-rotation));
    const fz_rect turned = fz_transform_rect(box, toDisplay);
    toDisplay = fz_concat(toDisplay, fz_translate(-turned.x0, -turned.y0));
  }
  const fz_rect shown = fz_transform_rect(box, toDisplay);
  PageGeometry geometry;
  geometry.box = {box.x0, box.y0, box.x1, box.y1};
  geometry.toDisplay = {toDisplay.a, toDisplay.b, toDisplay.c,
                        toDisplay.d, toDisplay.e, toDisplay.f};
  geometry.width = shown.x1 - shown.x0;
  geometry.height = shown.y1 - shown.y0;
  return geometry;
}

}  // namespace engine
