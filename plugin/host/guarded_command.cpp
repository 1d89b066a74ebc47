/*
 * Ties each handle a guarded command acquires to one field of CommandScope. The constructor pushes
 * a host exception frame, and the acquire methods record what they get. ReleaseAll, or else the
 * destructor, hands everything back before the frame is popped. AcquireOtherPage and
 * OpenMemoryStream release the handle they hold before taking another.
 */
#include "host/guarded_command.h"

#include <utility>

CommandScope::CommandScope() { gCore->ASPushExceptionFrame(); }

// A HostError from a release is swallowed so ASPopExceptionFrame still runs and the pushes and
// pops stay paired.
CommandScope::~CommandScope() {
  try {
    ReleaseAll();
  } catch (const HostError&) {
    // Leaving already; the pop below must happen whatever the host answers.
  }
  gCore->ASPopExceptionFrame();
}

PDPage CommandScope::AcquireShownPage(AVPageView view) {
  const PDDoc doc = gAcroView->AVDocGetPDDoc(gAcroView->AVPageViewGetAVDoc(view));
  return AcquirePage(doc, view);
}

// view is set even when no page comes back.
PDPage CommandScope::AcquireShownPage(AVDoc doc, AVPageView& view) {
  view = gAcroView->AVDocGetPageView(doc);
  return AcquirePage(gAcroView->AVDocGetPDDoc(doc), view);
}

PDPage CommandScope::AcquirePage(PDDoc doc, AVPageView view) {
  // The page number comes from the view, so the page acquired is the one it shows.
  page_ = gPDModel->PDDocAcquirePage(doc, gAcroView->AVPageViewGetPageNum(view));
  return page_;
}

PDPage CommandScope::AcquireOtherPage(PDDoc doc, std::int32_t pageNum) {
  ReleaseOtherPage();
  otherPage_ = gPDModel->PDDocAcquirePage(doc, pageNum);
  return otherPage_;
}

PDWordFinder CommandScope::CreateWordFinder(PDDoc doc) {
  finder_ = gPDModel->PDDocCreateWordFinder(doc, nullptr, nullptr, nullptr, 0, 0, nullptr);
  return finder_;
}

ASStm CommandScope::OpenMemoryStream(const char* bytes, std::size_t size) {
  CloseStream();
  stream_ = gAcroSupport->ASMemStmRdOpen(bytes, size);
  return stream_;
}

void CommandScope::CloseStream() {
  if (const ASStm stream = std::exchange(stream_, nullptr)) gAcroSupport->ASStmClose(stream);
}

ASText CommandScope::NewText() {
  text_ = gASExtra->ASTextNew();
  return text_;
}

void CommandScope::ReleaseAll() {
  // Forgotten before the call: a handle the host refused once is not offered to it again.
  CloseStream();
  if (const ASText text = std::exchange(text_, nullptr)) gASExtra->ASTextDestroy(text);
  if (const PDWordFinder finder = std::exchange(finder_, nullptr)) {
    gPDModel->PDWordFinderDestroy(finder);
  }
  ReleaseOtherPage();
  if (const PDPage page = std::exchange(page_, nullptr)) gPDModel->PDPageRelease(page);
}

void CommandScope::ReleaseOtherPage() {
  if (const PDPage page = std::exchange(otherPage_, nullptr)) gPDModel->PDPageRelease(page);
}
