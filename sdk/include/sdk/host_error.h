// The host error: the only exception that crosses between host and plug-in.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

// Default visibility so that the type is recognised on both sides of the module boundary.
class __attribute__((visibility("default"))) HostError : public std::exception {
 public:
  explicit HostError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};
