// Pages and how they are shown, and the map of the page tree.
#include <cmath>
#include <cstddef>

#include "document_impl.h"

namespace engine {

namespace {

// A /Rotate value as a quarter turn: whole multiples of 90 taken modulo 360, anything else none.
int quarterTurn(bool isNumber, double rotate) {
  if (!isNumber || !std::isfinite(rotate) || std::fabs(rotate) > 1e9) return 0;
  if (rotate != std::floor(rotate)) return 0;
  const long long degrees = static_cast<long long>(rotate);
  if (degrees % 90 != 0) return 0;
  return static_cast<int>(((degrees % 360) + 360) % 360);
}

}  // namespace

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

int detail::turnOf(const fz_matrix& toDisplay) {
  // Unturned, x runs along x; turned a quarter, x runs along y (down for 90, up for 270). A
  // transform that is no quarter turn at all (MuPDF's answer to a /Rotate out of int's range)
  // is none of them.
  if (toDisplay.b == 0 && toDisplay.c == 0) return toDisplay.a > 0 ? 0 : 180;
  if (toDisplay.a == 0 && toDisplay.d == 0) return toDisplay.b > 0 ? 90 : 270;
  return -1;
}

ObjHandle Document::pageObject(int pageNum) {
  Impl& d = self();
  pdf_obj* const page = d.findPage(pageNum);
  return page ? d.objects.share(page) : nullptr;
}

int Document::pageTurn(int pageNum) {
  Impl& d = self();
  fz_context* const ctx = d.ctx();
  pdf_obj* const page = d.page(pageNum);
  bool isNumber = false;
  double rotate = 0;
  detail::runMupdf(ctx, "Cannot read the page's turn", [&]() noexcept {
    pdf_obj* const value = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate));
    isNumber = pdf_is_number(ctx, value);
    rotate = pdf_to_real(ctx, value);
  });
  return quarterTurn(isNumber, rotate);
}

PageGeometry Document::pageGeometry(int pageNum) {
  Impl& d = self();
  if (const auto known = d.geometries.find(pageNum);
      known != d.geometries.end() && known->second.first == d.boxesRevision) {
    return known->second.second;
  }
  fz_context* const ctx = d.ctx();
  pdf_obj* const page = d.page(pageNum);
  fz_rect box{};
  fz_matrix toDisplay{};
  bool unitUnusable = false;
  bool isNumber = false;
  double rotate = 0;
  // Gives the crop box clipped to the media box, and the transform that puts its top-left
  // corner at the origin with y down, rotation and user unit applied.
  detail::runMupdf(ctx, "Cannot read the page's boxes", [&]() noexcept {
    pdf_page_obj_transform(ctx, page, &box, &toDisplay);
    pdf_obj* const unit = pdf_dict_get(ctx, page, PDF_NAME(UserUnit));
    unitUnusable = pdf_is_number(ctx, unit) && !(pdf_to_real(ctx, unit) > 0);
    pdf_obj* const value = pdf_dict_get_inheritable(ctx, page, PDF_NAME(Rotate));
    isNumber = pdf_is_number(ctx, value);
    rotate = pdf_to_real(ctx, value);
  });
  const int turn = quarterTurn(isNumber, rotate);
  if (unitUnusable) {
    // A user unit of 0 or less would shrink the page to a point: read it as the default, 1.
    toDisplay = detail::displayTransform(box, fz_identity, turn);
  } else if (turn != detail::turnOf(toDisplay)) {
    // MuPDF snaps any /Rotate to the nearest quarter turn; a page is shown as it is marked.
    toDisplay = detail::displayTransform(box, toDisplay, turn);
  }
  const fz_rect shown = fz_transform_rect(box, toDisplay);
  PageGeometry geometry;
  geometry.box = {box.x0, box.y0, box.x1, box.y1};
  geometry.toDisplay = {toDisplay.a, toDisplay.b, toDisplay.c,
                        toDisplay.d, toDisplay.e, toDisplay.f};
  geometry.width = shown.x1 - shown.x0;
  geometry.height = shown.y1 - shown.y0;
  geometry.turn = turn;
  d.geometries.insert_or_assign(pageNum, std::pair{d.boxesRevision, geometry});
  return geometry;
}

fz_matrix detail::displayTransform(const fz_rect& box, const fz_matrix& mupdfTransform, int turn) {
  // MuPDF's own steps with the turn given: y flipped and the user unit applied, turned, and the
  // shown box's top-left corner moved to the origin.
  const float unit = std::sqrt(
      std::fabs(mupdfTransform.a * mupdfTransform.d - mupdfTransform.b * mupdfTransform.c));
  fz_matrix transform = fz_pre_rotate(fz_scale(unit, -unit), static_cast<float>(-turn));
  const fz_rect turned = fz_transform_rect(box, transform);
  return fz_concat(transform, fz_translate(-turned.x0, -turned.y0));
}

}  // namespace engine
