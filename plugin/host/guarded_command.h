// The one shape of a command that calls the host. Its steps run inside an exception frame; the
// frame is popped and whatever the steps acquired through the scope (the shown page, a word
// finder, a stream, a text) is released on every path, also when something other than a host error
// escapes. A command that shows a note shows it after all that, so the page is never held under a
// modal alert.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_tables.h"
#include "sdk/host_error.h"
#include "sdk/types.h"

class CommandScope {
 public:
  CommandScope();
  // Releases what is still held and pops the frame. A release the host refuses here is its own
  // to keep: something has failed already.
  ~CommandScope();
  CommandScope(const CommandScope&) = delete;
  CommandScope& operator=(const CommandScope&) = delete;

  // The page `view` shows, held until the scope ends; null when the host has none.
  PDPage AcquireShownPage(AVPageView view);
  // The page the document's view shows, held until the scope ends; null when the host has none.
  // `view` receives the document's page view.
  PDPage AcquireShownPage(AVDoc doc, AVPageView& view);
  // Another page of `doc` (numbered from 0), held until the scope ends or the next other page is
  // asked for, which releases it first (a command may go from page to page); null when the host
  // has none. The same page may be held twice.
  PDPage AcquireOtherPage(PDDoc doc, std::int32_t pageNum);
  // A word finder for the document, destroyed when the scope ends; null when the host has none.
  PDWordFinder CreateWordFinder(PDDoc doc);
  // A stream reading `size` bytes from `bytes`, closed by CloseStream or when the scope ends,
  // whichever comes first; opening another closes it first.
  ASStm OpenMemoryStream(const char* bytes, std::size_t size);
  void CloseStream();
  // A new text, destroyed when the scope ends.
  ASText NewText();

  // Releases what is held while the frame still stands; a refusal raises HostError.
  void ReleaseAll();

 private:
  PDPage AcquirePage(PDDoc doc, AVPageView view);
  void ReleaseOtherPage();

  PDPage page_ = nullptr;
  PDPage otherPage_ = nullptr;
  PDWordFinder finder_ = nullptr;
  ASStm stream_ = nullptr;
  ASText text_ = nullptr;
};

// Runs `steps(scope)` guarded and answers their outcome, or `failed` when the host raised on the
// way, releasing what they acquired included.
template <typename Outcome, typename Steps>
Outcome RunGuarded(Outcome failed, Steps&& steps) {
  try {
    CommandScope scope;
    const Outcome outcome = steps(scope);
    scope.ReleaseAll();
    return outcome;
  } catch (const HostError&) {
    return failed;
  }
}

// A guarded command and then the note its outcome calls for; `noteFor` answers null for none.
template <typename Outcome, typename Steps>
void RunGuardedCommand(Outcome failed, Steps&& steps, const char* (*noteFor)(Outcome)) {
  const Outcome outcome = RunGuarded(failed, static_cast<Steps&&>(steps));
  if (const char* note = noteFor(outcome)) gAcroView->AVAlertNote(note);
}
