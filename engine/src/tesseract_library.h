// Tesseract, loaded the first time a page is recognised. Linked into the program, its library and
// the forty it brings (image formats, archives, TLS, ICU) would be loaded and relocated at every
// start of every command: some 25 M instructions, more than MuPDF needs to save 1,000 marks.
// Loaded with its own symbol scope, it is paid for only by a run that reads a scan.
#pragma once

#include <tesseract/capi.h>

namespace engine::detail {

// The entries of Tesseract's C interface this program calls, typed by Tesseract's own header.
struct TesseractLibrary {
  decltype(&TessBaseAPICreate) create;
  decltype(&TessBaseAPIDelete) destroy;
  decltype(&TessBaseAPIInit4) init;
  decltype(&TessBaseAPIEnd) end;
  decltype(&TessBaseAPIClear) clear;
  decltype(&TessBaseAPISetPageSegMode) setPageSegMode;
  decltype(&TessBaseAPISetImage) setImage;
  decltype(&TessBaseAPISetSourceResolution) setSourceResolution;
  decltype(&TessBaseAPIRecognize) recognize;
  decltype(&TessBaseAPIGetIterator) getIterator;
  decltype(&TessResultIteratorDelete) deleteIterator;
  decltype(&TessResultIteratorNext) next;
  decltype(&TessResultIteratorGetUTF8Text) utf8Text;
  decltype(&TessResultIteratorConfidence) confidence;
  decltype(&TessResultIteratorGetPageIteratorConst) pageIterator;
  decltype(&TessPageIteratorBoundingBox) boundingBox;
  decltype(&TessDeleteText) deleteText;
};

// The library, loaded once for the process; HostError (Unavailable) when it is not installed.
const TesseractLibrary& tesseractLibrary();

}  // namespace engine::detail
