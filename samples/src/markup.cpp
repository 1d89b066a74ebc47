// The markup sample: words in the shapes the highlighter meets, beside a sticky note and a link
// left by another program.
#include <string>

#include "builder.h"
#include "samples/samples.h"

namespace samples {

namespace {

// Lays out a plain line, the lines of kMarkupBrokenLines, two words sharing kMarkupNearBaseline at
// two left edges, and a line at kMarkupLinkBaseline. Each line of kMarkupBrokenLines uses the
// baseline at the same index in kMarkupBrokenBaselines, so the baselines must be at least as many
// as the lines.
std::string wordsPage() {
  std::string content = textAt(72, 740, 14, "Cash at bank \x97 review notes");
  content += textAt(72, 700, 12, "Balance agreed to the statement");
  for (std::size_t i = 0; i < kMarkupBrokenLines.size(); ++i) {
    content += textAt(72, kMarkupBrokenBaselines[i], 12, kMarkupBrokenLines[i]);
  }
  content += textAt(kMarkupNearWordLeft, kMarkupNearBaseline, 12, "Vouched");
  content += textAt(kMarkupFarWordLeft, kMarkupNearBaseline, 12, "Agreed");
  content += textAt(72, kMarkupLinkBaseline, 12, "See the audit manual");
  return content;
}

// One syllable a line, as a narrow column breaks a long word.
std::string longWordPage() {
  std::string content = textAt(72, 740, 14, "A long word");
  // Each syllable sits 14 points below the previous one, starting at kMarkupLongWordTop.
  double y = kMarkupLongWordTop;
  for (std::string_view syllable : kMarkupLongWordLines) {
    content += textAt(72, y, 12, syllable);
    y -= 14;
  }
  return content;
}

// Coordinates are those of the unrotated Letter page; writeMarkupSample gives this page a rotation
// of 90.
std::string rotatedPage() {
  std::string content = textAt(72, 560, 14, "Fixed asset register");
  content += textAt(72, kMarkupRotatedBaseline, 12, "Plant and machinery");
  content += textEndingAt(400, kMarkupRotatedBaseline, 12, "48,200.00");
  return content;
}

// Creates an indirect annotation dictionary with Type, the given Subtype, a Rect from box, P
// pointing back to page, and flag 4 (Print). The caller holds the returned reference and must drop
// it or pass it to a _drop call.
pdf_obj* newAnnot(fz_context* ctx, pdf_document* doc, pdf_obj* page, pdf_obj* subtype,
                  const Box& box) {
  pdf_obj* annot = pdf_add_new_dict(ctx, doc, 10);
  pdf_dict_put(ctx, annot, PDF_NAME(Type), PDF_NAME(Annot));
  pdf_dict_put(ctx, annot, PDF_NAME(Subtype), subtype);
  pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect),
                    fz_make_rect(static_cast<float>(box.x0), static_cast<float>(box.y0),
                                 static_cast<float>(box.x1), static_cast<float>(box.y1)));
  pdf_dict_put(ctx, annot, PDF_NAME(P), page);
  pdf_dict_put_int(ctx, annot, PDF_NAME(F), 4);
  return annot;
}

// A reviewer's sticky note and a link to a web page, as another program leaves them.
void addForeignNoteAndLink(detail::PdfBuilder& builder, pdf_obj* page) {
  fz_context* ctx = builder.ctx();
  pdf_document* doc = builder.doc();
  detail::run(ctx, "Cannot add the sample's note and link", [&]() noexcept {
    // A new two-slot Annots array replaces any the page had. The page holds the array, so it is
    // never dropped here.
    pdf_obj* annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 2);

    pdf_obj* note = newAnnot(ctx, doc, page, PDF_NAME(Text), kMarkupForeignNote);
    pdf_dict_put_text_string(ctx, note, PDF_NAME(Contents), "Check the statement date");
    pdf_dict_put_text_string(ctx, note, PDF_NAME(T), "Client reviewer");
    // Name picks the note's icon.
    pdf_dict_put_name(ctx, note, PDF_NAME(Name), "Comment");
    // The RGB colour 1 0.8 0 is an orange yellow.
    pdf_obj* colour = pdf_dict_put_array(ctx, note, PDF_NAME(C), 3);
    pdf_array_push_real(ctx, colour, 1);
    pdf_array_push_real(ctx, colour, 0.8);
    pdf_array_push_real(ctx, colour, 0);
    pdf_array_push_drop(ctx, annots, note);

    pdf_obj* link = newAnnot(ctx, doc, page, PDF_NAME(Link), kMarkupForeignLink);
    pdf_obj* border = pdf_dict_put_array(ctx, link, PDF_NAME(Border), 3);
    // A Border of 0 0 0 gives the link no visible outline.
    for (int i = 0; i < 3; ++i) pdf_array_push_int(ctx, border, 0);
    pdf_obj* action = pdf_dict_put_dict(ctx, link, PDF_NAME(A), 2);
    pdf_dict_put(ctx, action, PDF_NAME(S), PDF_NAME(URI));
    // The length 32 is passed explicitly and must equal the literal's character count.
    pdf_dict_put_string(ctx, action, PDF_NAME(URI), "https://example.com/audit-manual", 32);
    pdf_array_push_drop(ctx, annots, link);
  });
}

}  // namespace

// The note and link are attached to the words page through the object addPage returns. The third
// page is stored with a rotation of 90.
void writeMarkupSample(const std::filesystem::path& path) {
  detail::PdfBuilder builder;
  pdf_obj* words = builder.addPage({wordsPage()});
  addForeignNoteAndLink(builder, words);
  builder.addPage({longWordPage()});
  builder.addPage({rotatedPage(), kLetter, std::nullopt, 90});
  builder.save(path);
}

}  // namespace samples
