// The checks that keep other programs and web sites away from the workbench: anything on the
// machine can reach a loopback port, and any page the user visits can send requests to it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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
// The value of cookie `name` in a Cookie header.
std::optional<std::string> cookieValue(std::string_view header, std::string_view name);

// Why a Save As name cannot be used in `folder`, or none: only a bare, visible file name is
// taken, and never one that is a symbolic link, a folder or anything but a regular file.
std::optional<std::string> refuseSaveAsName(const std::filesystem::path& folder,
                                            std::string_view name);

}  // namespace workbench
