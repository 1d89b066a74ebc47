// The host error: the only exception that crosses between host and plug-in.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

// What kind of failure a host error is, for a caller that answers kinds differently (an exit
// status, a refusal of the request, a message of its own); the message tells a person.
enum class HostErrorCode : std::uint8_t {
  Failed,       // the work could not be done, for none of the reasons below
  NoMemory,     // an allocation failed
  BadArgument,  // the call was given what it cannot take: a stale handle, a wrong kind, a range
  DamagedPdf,   // the PDF's own data cannot be read
  FileSystem,   // a file or folder cannot be used: missing, a folder, read-only, locked, full
  Password,     // the file needs a password, or its permissions withhold the change
  Unavailable,  // something the work needs is not installed here (language data)
};

// Default visibility so that the type is recognised on both sides of the module boundary.
class __attribute__((visibility("default"))) HostError : public std::exception {
 public:
  HostError(HostErrorCode code, std::string message) : code_(code), message_(std::move(message)) {}
  HostErrorCode code() const noexcept { return code_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  HostErrorCode code_;
  std::string message_;
};
