// The checks that keep other programs and web sites away from the workbench: anything on the
// machine can reach a loopback port, and any page the user visits can send requests to it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "refused.h"

namespace workbench {

// 128 random bits from the kernel, as 32 hexadecimal digits.
std::string newToken();
// Compares in time that depends only on the lengths, so that timing tells nothing of the secret.
bool sameSecret(std::string_view a, std::string_view b);
// The Host header a browser sends for this server: 127.0.0.1:PORT or localhost:PORT. Anything
// else is a name that was rebound to the loopback address.
bool allowedHost(std::string_view host, int port);
// The Origin of the workbench's own page.
bool allowedOrigin(std::string_view origin, int port);
// Whether a request that changes something comes from the workbench's own page: its Origin is
// there and is the page's, and Sec-Fetch-Site, which browsers send and pages cannot forge, says
// same-origin when it is there. An empty value is a header that is absent.
bool changeFromOwnPage(std::string_view origin, std::string_view fetchSite, int port);

// Who may use the API. The address quillmark prints carries the run's token; the page trades it
// once per tab for a secret of its own, which it keeps in the tab's sessionStorage and sends in
// a header with every request. Nothing of it is a cookie: cookies are shared by every port of
// a host, so a browser would hand them to any other server on 127.0.0.1 the user visits.
class Credentials {
 public:
  static constexpr std::string_view kHeader = "X-Quillmark-Secret";

  Credentials();
  const std::string& token() const { return token_; }
  // A new tab's secret for the right token, or none.
  std::optional<std::string> exchange(std::string_view token);
  bool admits(std::string_view secret) const;

 private:
  const std::string token_;
  mutable std::mutex mutex_;
  std::vector<std::string> secrets_;  // one per tab that traded the token
};

// The value of a Content-Disposition header that offers `fileName` as a download (RFC 6266):
// a quoted ASCII stand-in for older clients and the exact UTF-8 name as filename*.
std::string attachment(std::string_view fileName);

// A Save As name that passed checkSaveAsName, which alone makes one: only a name of this type
// reaches a save.
class SaveAsName {
 public:
  const std::string& text() const { return text_; }
  bool operator==(const SaveAsName&) const = default;

 private:
  explicit SaveAsName(std::string text) : text_(std::move(text)) {}
  friend OrRefused<SaveAsName> checkSaveAsName(const std::filesystem::path& folder,
                                               std::string_view name);
  std::string text_;
};

// A bare, visible file name in `folder`: UTF-8 without control characters (C0, DEL, C1, line
// and paragraph separators) or the marks that turn the direction of text (a name that shows as
// "aexe.pdf" could be "a\u202efdp.exe"), and never a symbolic link, a folder or anything but a
// regular file. An existing file passes: replacing it is asked about when it is saved.
OrRefused<SaveAsName> checkSaveAsName(const std::filesystem::path& folder, std::string_view name);

}  // namespace workbench
