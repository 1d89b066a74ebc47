// The dialogs a host shows and a front-end answers. A front-end that shows them to a person
// implements this; without one the host answers from the answers queued beforehand (session
// scripts). The host's UI thread waits inside confirm() and chooseSaveAsTarget(), as a modal
// dialog waits on a desktop; alerts are queued and shown in order without a wait.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "sdk/types.h"

namespace viewer {

class DialogFrontEnd {
 public:
  virtual ~DialogFrontEnd() = default;
  // A note alert to show. The text is in the host encoding.
  virtual void alert(std::string_view text) = 0;
  // A question answered Yes (true) or No. The text is in the host encoding.
  virtual bool confirm(std::string_view question) = 0;
  // The file to save the document as; none when the person cancelled.
  virtual std::optional<std::filesystem::path> chooseSaveAsTarget(AVDoc doc) = 0;
  // What the host is busy with while the UI thread waits for work done elsewhere ("Recognising
  // text on page 3..."), in the host encoding; empty when it is done. A front-end that shows
  // nothing of it need not listen.
  virtual void status(std::string_view /*text*/) {}
};

}  // namespace viewer
