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
  pdf_obj* resolved = nullptr;  // the node itself, to tell a node met again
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
             read.resolved = pdf_resolve_indirect(ctx, node);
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

void PageMap::reset(pdf_document* doc, int count) {
  clear();
  doc_ = doc;
  count_ = count;
  if (count <= 0) return;
  pdf_obj* root = nullptr;
  if (tryMupdf(ctx_, [&]() noexcept {
        root = pdf_dict_getp(ctx_, pdf_trailer(ctx_, doc), "Root/Pages");
      })) {
    return;
  }
  bool failed = false;
  const TreeNode top = readNode(ctx_, root, failed);
  if (failed || !top.isPages || top.count != count) return;
  path_.push_back({pdf_keep_obj(ctx_, root), top.resolved, top.count, top.kids, 0, 0});
  walking_ = true;
}

pdf_obj* PageMap::find(int pageNum) {
  if (pageNum < 0 || pageNum >= count_) return nullptr;
  const auto at = static_cast<std::size_t>(pageNum);
  if (walking_ && at >= found_.size()) walkTo(at);
  return at < found_.size() ? found_[at] : lookUp(pageNum);
}

void PageMap::walkTo(std::size_t pageNum) {
  // A tree that shares a node between parents (and would be walked again and again) gives up
  // once it has been walked as often as it has pages.
  const auto maxVisits = static_cast<std::size_t>(count_) * 2 + kMaxTreeDepth;
  bool failed = false;
  while (found_.size() <= pageNum) {
    Level& level = path_.back();
    if (level.next == level.kids) {
      // A node holding fewer pages than it claims: MuPDF's lookup, which skips whole nodes by
      // their counts, would find other pages after it than this walk.
      if (found_.size() - level.pagesBefore != static_cast<std::size_t>(level.count)) {
        return stopWalking();
      }
      pdf_drop_obj(ctx_, level.node);
      path_.pop_back();
      if (path_.empty()) return stopWalking();  // every page found
      continue;
    }
    pdf_obj* const kid = kidOf(ctx_, level.node, level.next++, failed);
    if (failed || ++visits_ > maxVisits) return stopWalking();
    const TreeNode read = readNode(ctx_, kid, failed);
    if (failed) return stopWalking();
    if (read.isPages) {
      if (path_.size() == kMaxTreeDepth) return stopWalking();
      // A node below itself: MuPDF's lookup refuses to go down into it.
      for (const Level& above : path_) {
        if (above.resolved == read.resolved) return stopWalking();
      }
      path_.push_back(
          {pdf_keep_obj(ctx_, kid), read.resolved, read.count, read.kids, 0, found_.size()});
      continue;
    }
    // MuPDF's lookup goes down only into nodes that claim more pages than it skipped: one that
    // holds more than it claims hides the rest from it.
    for (const Level& above : path_) {
      if (found_.size() - above.pagesBefore >= static_cast<std::size_t>(above.count)) {
        return stopWalking();
      }
    }
    // A page that is no dictionary is there but cannot be loaded.
    found_.push_back(read.isDict ? pdf_keep_obj(ctx_, kid) : nullptr);
  }
}

void PageMap::stopWalking() {
  for (const Level& level : path_) pdf_drop_obj(ctx_, level.node);
  path_.clear();
  walking_ = false;
}

pdf_obj* PageMap::lookUp(int pageNum) {
  if (const auto known = lookedUp_.find(pageNum); known != lookedUp_.end()) return known->second;
  pdf_obj* page = nullptr;
  if (tryMupdf(ctx_, [&]() noexcept {
        page = pdf_lookup_page_obj(ctx_, doc_, pageNum);
        if (!pdf_is_dict(ctx_, page)) page = nullptr;
      })) {
    return nullptr;
  }
  if (page) lookedUp_.emplace(pageNum, pdf_keep_obj(ctx_, page));
  return page;
}

void PageMap::clear() {
  stopWalking();
  for (pdf_obj* page : found_) pdf_drop_obj(ctx_, page);
  for (const auto& [pageNum, page] : lookedUp_) pdf_drop_obj(ctx_, page);
  found_.clear();
  found_.shrink_to_fit();
  lookedUp_.clear();
  visits_ = 0;
  doc_ = nullptr;
  count_ = 0;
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
