// What the document's logical structure and its removed annotations would keep of a redaction:
// structure elements describe their content in words of their own (/ActualText, /Alt, /E, /T),
// and an annotation taken off its page stays in the file while the structure tree refers to it.
#include "redaction_structure.h"

#include <cstring>

namespace engine::detail {

namespace {

constexpr int kMaxDepth = 64;

// The words an element keeps about its content.
void stripElement(fz_context* ctx, pdf_obj* element, bool title) {
  pdf_dict_del(ctx, element, PDF_NAME(ActualText));
  pdf_dict_del(ctx, element, PDF_NAME(Alt));
  pdf_dict_del(ctx, element, PDF_NAME(E));
  if (title) pdf_dict_del(ctx, element, PDF_NAME(T));
}

// The element and the elements it stands in, whose words cover its content too.
void stripWithAncestors(fz_context* ctx, pdf_obj* element) {
  stripElement(ctx, element, true);
  pdf_obj* parent = pdf_dict_get(ctx, element, PDF_NAME(P));
  for (int depth = 0; depth < kMaxDepth && pdf_is_dict(ctx, parent); ++depth) {
    if (std::strcmp(pdf_to_name(ctx, pdf_dict_get(ctx, parent, PDF_NAME(Type))),
                    "StructTreeRoot") == 0) {
      break;
    }
    stripElement(ctx, parent, false);
    parent = pdf_dict_get(ctx, parent, PDF_NAME(P));
  }
}

void stripEverything(fz_context* ctx, pdf_obj* node, int depth) {
  if (depth > kMaxDepth || pdf_mark_obj(ctx, node)) return;
  fz_try(ctx) {
    if (pdf_is_dict(ctx, node)) {
      stripElement(ctx, node, true);
      stripEverything(ctx, pdf_dict_get(ctx, node, PDF_NAME(K)), depth + 1);
    } else if (pdf_is_array(ctx, node)) {
      for (int i = 0; i < pdf_array_len(ctx, node); ++i) {
        stripEverything(ctx, pdf_array_get(ctx, node, i), depth + 1);
      }
    }
  }
  fz_always(ctx) pdf_unmark_obj(ctx, node);
  fz_catch(ctx) fz_rethrow(ctx);
}

pdf_obj* parentTree(fz_context* ctx, pdf_document* doc) {
  return pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/StructTreeRoot/ParentTree");
}

bool isGone(fz_context* ctx, pdf_obj* gone, pdf_obj* obj) {
  if (!pdf_is_indirect(ctx, obj)) return false;
  for (int i = 0; i < pdf_array_len(ctx, gone); ++i) {
    if (pdf_to_num(ctx, pdf_array_get(ctx, gone, i)) == pdf_to_num(ctx, obj)) return true;
  }
  return false;
}

bool refersToGone(fz_context* ctx, pdf_obj* kid, pdf_obj* gone) {
  if (!pdf_is_dict(ctx, kid)) return false;
  const char* const type = pdf_to_name(ctx, pdf_dict_get(ctx, kid, PDF_NAME(Type)));
  return std::strcmp(type, "OBJR") == 0 && isGone(ctx, gone, pdf_dict_gets(ctx, kid, "Obj"));
}

// Takes every object reference to a removed annotation out of the tree under `node`; an element
// that referred to one loses its words about it.
void dropReferences(fz_context* ctx, pdf_obj* node, pdf_obj* gone, int depth) {
  if (depth > kMaxDepth || !pdf_is_dict(ctx, node) || pdf_mark_obj(ctx, node)) return;
  fz_try(ctx) {
    pdf_obj* const kids = pdf_dict_get(ctx, node, PDF_NAME(K));
    if (refersToGone(ctx, kids, gone)) {
      pdf_dict_del(ctx, node, PDF_NAME(K));
      stripWithAncestors(ctx, node);
    } else if (pdf_is_array(ctx, kids)) {
      for (int i = pdf_array_len(ctx, kids) - 1; i >= 0; --i) {
        pdf_obj* const kid = pdf_array_get(ctx, kids, i);
        if (refersToGone(ctx, kid, gone)) {
          pdf_array_delete(ctx, kids, i);
          stripWithAncestors(ctx, node);
        } else {
          dropReferences(ctx, kid, gone, depth + 1);
        }
      }
    } else {
      dropReferences(ctx, kids, gone, depth + 1);
    }
  }
  fz_always(ctx) pdf_unmark_obj(ctx, node);
  fz_catch(ctx) fz_rethrow(ctx);
}

// What a removed annotation or field may keep: its kind and place, nothing it shows or holds.
bool keptOfRemoved(pdf_obj* key) {
  return key == PDF_NAME(Type) || key == PDF_NAME(Subtype) || key == PDF_NAME(Rect) ||
         key == PDF_NAME(F) || key == PDF_NAME(FT) || key == PDF_NAME(Ff) ||
         key == PDF_NAME(Parent) || key == PDF_NAME(Kids) || key == PDF_NAME(T) ||
         key == PDF_NAME(P);
}

void hollow(fz_context* ctx, pdf_obj* obj) {
  for (int i = pdf_dict_len(ctx, obj) - 1; i >= 0; --i) {
    pdf_obj* const key = pdf_dict_get_key(ctx, obj, i);
    if (!keptOfRemoved(key)) pdf_dict_del(ctx, obj, key);
  }
}

}  // namespace

void stripTouchedStructure(fz_context* ctx, pdf_document* doc, const TouchedContent& touched) {
  pdf_obj* const tree = parentTree(ctx, doc);
  if (tree == nullptr) return;
  if (touched.overflow) {
    stripEverything(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/StructTreeRoot/K"), 0);
    return;
  }
  for (int i = 0; i < touched.count; ++i) {
    pdf_obj* const elements = pdf_lookup_number(ctx, tree, touched.structParents[i]);
    pdf_obj* const element = pdf_array_get(ctx, elements, touched.mcid[i]);
    if (pdf_is_dict(ctx, element)) stripWithAncestors(ctx, element);
  }
}

void forgetRemovedAnnotations(fz_context* ctx, pdf_document* doc, pdf_obj* gone) {
  if (pdf_array_len(ctx, gone) == 0) return;
  pdf_obj* const tree = parentTree(ctx, doc);
  for (int i = 0; i < pdf_array_len(ctx, gone); ++i) {
    pdf_obj* const annot = pdf_array_get(ctx, gone, i);
    pdf_obj* const key = pdf_dict_get(ctx, annot, PDF_NAME(StructParent));
    if (tree != nullptr && pdf_is_int(ctx, key)) {
      pdf_obj* const element = pdf_lookup_number(ctx, tree, pdf_to_int(ctx, key));
      if (pdf_is_dict(ctx, element)) stripWithAncestors(ctx, element);
    }
  }
  dropReferences(ctx, pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/StructTreeRoot"), gone, 0);
  for (int i = 0; i < pdf_array_len(ctx, gone); ++i) {
    pdf_obj* const annot = pdf_array_get(ctx, gone, i);
    pdf_obj* const field = pdf_dict_get(ctx, annot, PDF_NAME(Parent));
    hollow(ctx, annot);
    if (pdf_dict_get(ctx, annot, PDF_NAME(Subtype)) == PDF_NAME(Widget) &&
        pdf_is_dict(ctx, field)) {
      hollow(ctx, field);
    }
  }
}

}  // namespace engine::detail
