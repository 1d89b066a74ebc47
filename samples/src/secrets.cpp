// The secrets sample: a secret in every place a redaction must reach, with text beside the
// regions that must stay.
#include <string>

#include "builder.h"
#include "samples/samples.h"

namespace samples {

namespace {

// Images are 20 by 20 pixels, so image() writes 20 * 20 * 3 = 1200 bytes.
constexpr int kImageSide = 20;

// A content-stream string of hex digits.
std::string hexString(std::string_view text) {
  // Each byte becomes two uppercase hex digits between < and >, so "A" (0x41) gives <41>, and
  // empty text gives <>.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex = "<";
  for (const unsigned char c : text) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 15];
  }
  return hex + ">";
}

// The codes of F3 for the digits of `figure`: 'a' draws 0, 'b' 1, and so on.
std::string glyphCodes(std::string_view figure) {
  std::string codes;
  // Expects only the digits 0 to 9, so "407" becomes "eah". Any other character yields a code
  // outside 'a' to 'j'.
  for (const char digit : figure) codes += static_cast<char>('a' + (digit - '0'));
  return codes;
}

// The resource names used here (F1, F3, ImInside, ImHalf, FmSecret) are added to the page's
// resources in writeSecretsSample. Renaming one needs a change in both places.
std::string pageContent() {
  std::string content;
  // Region 0: text three ways, art under the region and a line across it.
  content += textAt(80, 700, 12, kSecretDirect);
  // The same kind of text is written as hex digits, so the stream holds the secret's bytes only in
  // hex form.
  content += "BT /F1 12 Tf 80 680 Td " + hexString(kSecretHex) + " Tj ET\n";
  // Drawn in F3's letter codes, so the stream holds letters while the page shows digits.
  content += "BT /F3 12 Tf 80 660 Td (" + glyphCodes(kSecretGlyphFigure) + ") Tj ET\n";
  // A filled red box covering x 250 to 300 and y 650 to 690.
  content += "q 0.9 0.2 0.2 rg 250 650 50 40 re f Q\n";
  content += "q 0 0 1 RG 2 w 40 645 m 400 645 l S Q\n";
  // Regions 1 and 2: an image wholly under a region and one half under one.
  content += "q 50 0 0 50 350 640 cm /ImInside Do Q\n";
  content += "q 100 0 0 50 450 640 cm /ImHalf Do Q\n";
  // Region 3: text and art inside a form.
  content += "q /FmSecret Do Q\n";
  // The word clicked, and its neighbour on the line that stays.
  content += textAt(80, 420, 12, kSecretWord);
  content += textAt(200, 420, 12, "Neighbour");
  // Lines that must stay step down 20 points from a baseline of 300.
  double baseline = 300;
  for (std::string_view line : kSecretsOutsideLines) {
    content += textAt(80, baseline, 12, line);
    baseline -= 20;
  }
  return content;
}

// Returns a new rectangle array that the caller must drop or pass to a _drop call.
pdf_obj* rect(fz_context* ctx, pdf_document* doc, const Box& box) {
  return pdf_new_rect(ctx, doc,
                      fz_make_rect(static_cast<float>(box.x0), static_cast<float>(box.y0),
                                   static_cast<float>(box.x1), static_cast<float>(box.y1)));
}

// A form XObject (or appearance) drawing `content` in a box of width x height.
pdf_obj* form(fz_context* ctx, pdf_document* doc, pdf_obj* resources, const std::string& content,
              float width, float height, fz_matrix matrix) {
  // The stream's dictionary carries BBox 0 0 width height, the matrix, and the given resources.
  // Once pdf_add_stream has used them, the local buffer and dictionary references are dropped,
  // leaving the caller one reference to the new stream.
  pdf_obj* dict = pdf_new_dict(ctx, doc, 5);
  pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
  pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Form));
  pdf_dict_put_rect(ctx, dict, PDF_NAME(BBox), fz_make_rect(0, 0, width, height));
  pdf_dict_put_matrix(ctx, dict, PDF_NAME(Matrix), matrix);
  pdf_dict_put(ctx, dict, PDF_NAME(Resources), resources);
  fz_buffer* buffer = fz_new_buffer_from_copied_data(
      ctx, reinterpret_cast<const unsigned char*>(content.data()), content.size());
  pdf_obj* stream = pdf_add_stream(ctx, doc, buffer, dict, 0);
  fz_drop_buffer(ctx, buffer);
  pdf_drop_obj(ctx, dict);
  return stream;
}

// An uncompressed RGB image: its left columns in the outside colour, the rest in the secret one.
pdf_obj* image(fz_context* ctx, pdf_document* doc, int secretFromColumn) {
  fz_buffer* pixels = fz_new_buffer(ctx, kImageSide * kImageSide * 3);
  for (int y = 0; y < kImageSide; ++y) {
    for (int x = 0; x < kImageSide; ++x) {
      // Columns at or past secretFromColumn take kSecretPixel. A value of 0 makes the whole image
      // secret-coloured, and kImageSide / 2 colours only columns 10 to 19.
      const auto& colour = x >= secretFromColumn ? kSecretPixel : kOutsidePixel;
      for (const unsigned char c : colour) fz_append_byte(ctx, pixels, c);
    }
  }
  pdf_obj* dict = pdf_new_dict(ctx, doc, 6);
  pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(XObject));
  pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Image));
  pdf_dict_put_int(ctx, dict, PDF_NAME(Width), kImageSide);
  pdf_dict_put_int(ctx, dict, PDF_NAME(Height), kImageSide);
  pdf_dict_put(ctx, dict, PDF_NAME(ColorSpace), PDF_NAME(DeviceRGB));
  pdf_dict_put_int(ctx, dict, PDF_NAME(BitsPerComponent), 8);
  pdf_obj* stream = pdf_add_stream(ctx, doc, pixels, dict, 0);
  fz_drop_buffer(ctx, pixels);
  pdf_drop_obj(ctx, dict);
  return stream;
}

// Helvetica whose codes 'a' to 'j' draw the digits 0 to 9.
pdf_obj* digitFont(fz_context* ctx, pdf_document* doc) {
  // Differences takes the form [97 /zero /one ... /nine]. From code 'a' (97), the ten names follow
  // in order, so 'j' (106) draws nine. The array holds 11 entries: the start code and ten names.
  static constexpr const char* kDigitNames[] = {"zero", "one", "two",   "three", "four",
                                                "five", "six", "seven", "eight", "nine"};
  pdf_obj* font = pdf_add_new_dict(ctx, doc, 4);
  pdf_dict_put(ctx, font, PDF_NAME(Type), PDF_NAME(Font));
  pdf_dict_put(ctx, font, PDF_NAME(Subtype), PDF_NAME(Type1));
  pdf_dict_put_name(ctx, font, PDF_NAME(BaseFont), "Helvetica");
  pdf_obj* encoding = pdf_dict_put_dict(ctx, font, PDF_NAME(Encoding), 2);
  pdf_obj* differences = pdf_dict_put_array(ctx, encoding, PDF_NAME(Differences), 11);
  pdf_array_push_int(ctx, differences, 'a');
  for (const char* name : kDigitNames) pdf_array_push_name(ctx, differences, name);
  return font;
}

pdf_obj* annot(fz_context* ctx, pdf_document* doc, pdf_obj* page, pdf_obj* subtype,
               const Box& box) {
  // This is the same as newAnnot in the markup sample, except that Rect is built by rect() and
  // handed over with a _drop call.
  pdf_obj* made = pdf_add_new_dict(ctx, doc, 10);
  pdf_dict_put(ctx, made, PDF_NAME(Type), PDF_NAME(Annot));
  pdf_dict_put(ctx, made, PDF_NAME(Subtype), subtype);
  pdf_dict_put_drop(ctx, made, PDF_NAME(Rect), rect(ctx, doc, box));
  pdf_dict_put(ctx, made, PDF_NAME(P), page);
  pdf_dict_put_int(ctx, made, PDF_NAME(F), 4);
  return made;
}

// Region 4: another program's note with its pop-up, and a free-text annotation; region 5: a
// form field whose value is a secret.
void addAnnotations(fz_context* ctx, pdf_document* doc, pdf_obj* page, pdf_obj* resources) {
  // Four slots: the note, its pop-up, the free-text annotation and the field.
  pdf_obj* annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 4);

  pdf_obj* note = annot(ctx, doc, page, PDF_NAME(Text), kSecretsNote);
  pdf_dict_put_text_string(ctx, note, PDF_NAME(Contents), std::string(kSecretNote).c_str());
  pdf_dict_put_text_string(ctx, note, PDF_NAME(T), "Client reviewer");
  // Parent and Popup point in both directions, so the note and its pop-up refer to each other.
  // Both also go into Annots.
  pdf_obj* popup = annot(ctx, doc, page, PDF_NAME(Popup), {400, 300, 550, 380});
  pdf_dict_put(ctx, popup, PDF_NAME(Parent), note);
  pdf_dict_put(ctx, note, PDF_NAME(Popup), popup);
  pdf_array_push_drop(ctx, annots, note);
  pdf_array_push_drop(ctx, annots, popup);

  pdf_obj* freeText = annot(ctx, doc, page, PDF_NAME(FreeText), kSecretsFreeText);
  const std::string freeTextSecret(kSecretFreeText);
  pdf_dict_put_text_string(ctx, freeText, PDF_NAME(Contents), freeTextSecret.c_str());
  // 15 is the length of "/Helv 10 Tf 0 g", while the appearance below draws with F1 from the
  // shared resources.
  pdf_dict_put_string(ctx, freeText, PDF_NAME(DA), "/Helv 10 Tf 0 g", 15);
  pdf_obj* freeTextLook =
      form(ctx, doc, resources, "BT /F1 10 Tf 2 14 Td (" + freeTextSecret + ") Tj ET",
           static_cast<float>(kSecretsFreeText.x1 - kSecretsFreeText.x0),
           static_cast<float>(kSecretsFreeText.y1 - kSecretsFreeText.y0), fz_identity);
  // AP is made first and then fetched again to hold the normal appearance N.
  pdf_dict_put_dict(ctx, freeText, PDF_NAME(AP), 1);
  pdf_dict_put_drop(ctx, pdf_dict_get(ctx, freeText, PDF_NAME(AP)), PDF_NAME(N), freeTextLook);
  pdf_array_push_drop(ctx, annots, freeText);

  pdf_obj* field = annot(ctx, doc, page, PDF_NAME(Widget), kSecretsField);
  const std::string value(kSecretFieldValue);
  pdf_dict_put(ctx, field, PDF_NAME(FT), PDF_NAME(Tx));
  pdf_dict_put_text_string(ctx, field, PDF_NAME(T), "Account");
  pdf_dict_put_text_string(ctx, field, PDF_NAME(V), value.c_str());
  // 13 is the length of "/F1 12 Tf 0 g".
  pdf_dict_put_string(ctx, field, PDF_NAME(DA), "/F1 12 Tf 0 g", 13);
  pdf_obj* fieldLook =
      form(ctx, doc, resources, "/Tx BMC BT /F1 12 Tf 2 5 Td (" + value + ") Tj ET EMC",
           static_cast<float>(kSecretsField.x1 - kSecretsField.x0),
           static_cast<float>(kSecretsField.y1 - kSecretsField.y0), fz_identity);
  pdf_dict_put_dict(ctx, field, PDF_NAME(AP), 1);
  pdf_dict_put_drop(ctx, pdf_dict_get(ctx, field, PDF_NAME(AP)), PDF_NAME(N), fieldLook);
  // A plain push keeps this function's reference, so the field can also go into the AcroForm's
  // Fields. The _drop push there then releases it.
  pdf_array_push(ctx, annots, field);

  // AcroForm is put on the catalogue and replaces any existing one.
  pdf_obj* acroForm = pdf_dict_put_dict(
      ctx, pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root)), PDF_NAME(AcroForm), 2);
  pdf_obj* fields = pdf_dict_put_array(ctx, acroForm, PDF_NAME(Fields), 1);
  pdf_array_push_drop(ctx, fields, field);
  pdf_dict_put_string(ctx, acroForm, PDF_NAME(DA), "/F1 12 Tf 0 g", 13);
}

}  // namespace

void writeSecretsSample(const std::filesystem::path& path) {
  detail::PdfBuilder builder;
  pdf_obj* page = builder.addPage({pageContent()});
  fz_context* ctx = builder.ctx();
  pdf_document* doc = builder.doc();
  detail::run(ctx, "Cannot add the sample's secrets", [&]() noexcept {
    // The page's own resources: the shared fonts, the digit font, the images and the form.
    pdf_obj* resources = pdf_add_object_drop(
        ctx, doc, pdf_copy_dict(ctx, pdf_dict_get(ctx, page, PDF_NAME(Resources))));
    // Font is copied as well, because the copied resources still point at the builder's shared
    // Font dictionary.
    pdf_obj* fonts = pdf_copy_dict(ctx, pdf_dict_get(ctx, resources, PDF_NAME(Font)));
    pdf_dict_puts_drop(ctx, fonts, "F3", digitFont(ctx, doc));
    pdf_dict_put_drop(ctx, resources, PDF_NAME(Font), fonts);
    // Putting XObject here loses nothing, since the builder's resources hold only Font.
    pdf_obj* xobjects = pdf_dict_put_dict(ctx, resources, PDF_NAME(XObject), 3);
    pdf_dict_puts_drop(ctx, xobjects, "ImInside", image(ctx, doc, 0));
    pdf_dict_puts_drop(ctx, xobjects, "ImHalf", image(ctx, doc, kImageSide / 2));
    // Form space has text at (5, 20) and a green box covering x 200 to 230 and y 5 to 35. The
    // form's Matrix moves both by kSecretsFormOrigin.
    const std::string formContent = "BT /F1 12 Tf 5 20 Td (" + std::string(kSecretForm) +
                                    ") Tj ET 0.2 0.6 0.2 rg 200 5 30 30 re f";
    pdf_dict_puts_drop(ctx, xobjects, "FmSecret",
                       form(ctx, doc, resources, formContent, 250, 40,
                            fz_translate(static_cast<float>(kSecretsFormOrigin[0]),
                                         static_cast<float>(kSecretsFormOrigin[1]))));
    // The page now points at the copy, and addAnnotations reuses it for the appearances. The local
    // reference from pdf_add_object_drop is released last.
    pdf_dict_put(ctx, page, PDF_NAME(Resources), resources);
    addAnnotations(ctx, doc, page, resources);
    pdf_drop_obj(ctx, resources);
  });
  builder.save(path);
}

}  // namespace samples
