// Small PDFs written from code for the viewer tests, with exactly the page geometry a test needs:
// media box, crop box, rotation and a few words in Helvetica.
#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace viewer::testing {

struct TextRun {
  double x;
  double y;
  std::string text;  // Windows-1252; no parentheses or backslashes
};

struct PageLayout {
  std::array<double, 4> mediaBox{0, 0, 612, 792};
  std::optional<std::array<double, 4>> cropBox;
  int rotate = 0;
  // When given, written as the page's /Rotate instead of `rotate`, as it stands ("90.0", "/East").
  std::string rotateEntry;
  std::vector<TextRun> text;
  // Annotation dictionaries, each written as an object of its own (see annotationObject).
  std::vector<std::string> annotations;
};

// The object number of the `index`th annotation of all pages, counted in page order, in a file of
// `pageCount` pages; the page objects are 4, 6, 8, ...
inline int annotationObject(std::size_t pageCount, std::size_t index) {
  return static_cast<int>(4 + 2 * pageCount + index);
}

inline PageLayout rotatedPage(int rotate) {
  PageLayout page;
  page.rotate = rotate;
  return page;
}

inline PageLayout croppedPage(std::array<double, 4> cropBox) {
  PageLayout page;
  page.cropBox = cropBox;
  return page;
}

inline PageLayout pageWithText(std::vector<TextRun> text) {
  PageLayout page;
  page.text = std::move(text);
  return page;
}

inline std::string boxText(const std::array<double, 4>& box) {
  char text[128];
  std::snprintf(text, sizeof text, "[%g %g %g %g]", box[0], box[1], box[2], box[3]);
  return text;
}

// Objects: 1 catalog, 2 page tree, 3 font, then per page its page object and its content.
// `treeEntries` go into the page tree's dictionary, for the pages to inherit.
inline void writePdf(const std::filesystem::path& path, const std::vector<PageLayout>& pages,
                     const std::string& treeEntries = "") {
  std::vector<std::string> objects;
  std::string kids;
  std::size_t annotationsBefore = 0;
  for (std::size_t i = 0; i < pages.size(); ++i) kids += std::to_string(4 + 2 * i) + " 0 R ";
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) +
                    " " + treeEntries + " >>");
  objects.push_back(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const PageLayout& page = pages[i];
    std::string content;
    for (const TextRun& run : page.text) {
      char line[64];
      std::snprintf(line, sizeof line, "BT /F1 12 Tf %g %g Td (", run.x, run.y);
      content += line + run.text + ") Tj ET\n";
    }
    std::string dict = "<< /Type /Page /Parent 2 0 R /MediaBox " + boxText(page.mediaBox);
    if (page.cropBox) dict += " /CropBox " + boxText(*page.cropBox);
    if (!page.rotateEntry.empty()) {
      dict += " /Rotate " + page.rotateEntry;
    } else if (page.rotate != 0) {
      dict += " /Rotate " + std::to_string(page.rotate);
    }
    if (!page.annotations.empty()) {
      dict += " /Annots [";
      for (std::size_t a = 0; a < page.annotations.size(); ++a) {
        dict += std::to_string(annotationObject(pages.size(), annotationsBefore + a)) + " 0 R ";
      }
      dict += "]";
      annotationsBefore += page.annotations.size();
    }
    dict += " /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(5 + 2 * i) +
            " 0 R >>";
    objects.push_back(dict);
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "endstream");
  }
  for (std::size_t i = 0; i < pages.size(); ++i) {
    for (const std::string& annotation : pages[i].annotations) {
      objects.push_back(annotation.substr(0, annotation.rfind(">>")) + " /P " +
                        std::to_string(4 + 2 * i) + " 0 R >>");
    }
  }

  std::string file = "%PDF-1.7\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = file.size();
  file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    file += entry;
  }
  file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
          " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  std::ofstream(path, std::ios::binary) << file;
}

}  // namespace viewer::testing
