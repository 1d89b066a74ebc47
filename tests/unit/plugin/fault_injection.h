// Fault injection through the host's function tables: a copy of one table, offered under its
// name before the plug-in loads, with one entry replaced by a function that raises HostError on
// its Nth call and otherwise does what the host does. A command's sweep over every entry it calls
// is in fault_sweep.h.
#pragma once

#include "sdk/host_error.h"
#include "sdk/tables.h"
#include "viewer/host.h"

template <typename Table>
struct HostTableOf;

template <>
struct HostTableOf<CoreTable> {
  static constexpr const char* name = kCoreHFTName;
  static const CoreTable& original() { return viewer::Host::coreTable(); }
};
template <>
struct HostTableOf<CosTable> {
  static constexpr const char* name = kCosHFTName;
  static const CosTable& original() { return viewer::Host::cosTable(); }
};
template <>
struct HostTableOf<PDModelTable> {
  static constexpr const char* name = kPDModelHFTName;
  static const PDModelTable& original() { return viewer::Host::pdModelTable(); }
};
template <>
struct HostTableOf<AcroViewTable> {
  static constexpr const char* name = kAcroViewHFTName;
  static const AcroViewTable& original() { return viewer::Host::acroViewTable(); }
};
template <>
struct HostTableOf<ASExtraTable> {
  static constexpr const char* name = kASExtraHFTName;
  static const ASExtraTable& original() { return viewer::Host::asExtraTable(); }
};
template <>
struct HostTableOf<AcroSupportTable> {
  static constexpr const char* name = kAcroSupportHFTName;
  static const AcroSupportTable& original() { return viewer::Host::acroSupportTable(); }
};

// The version the host offers its own tables at.
inline constexpr ASVersion kOfferedVersion = 0x90000;

template <auto Entry>
struct RaiseOnCall;

template <typename Table, typename Result, typename... Args, Result (*Table::*Entry)(Args...)>
struct RaiseOnCall<Entry> {
  static inline Table table{};
  static inline int calls = 0;
  static inline int failOn = 0;  // 0: never

  static Result Call(Args... args) {
    if (++calls == failOn) throw HostError("injected fault");
    return (HostTableOf<Table>::original().*Entry)(args...);
  }

  // Offers the copy; it behaves as the host's own until Arm.
  static void Offer(viewer::Host& host) {
    table = HostTableOf<Table>::original();
    table.*Entry = &Call;
    calls = 0;
    failOn = 0;
    host.offerTable(HostTableOf<Table>::name, kOfferedVersion, &table);
  }

  // Counts calls from now on and raises on the nth.
  static void Arm(int nth) {
    calls = 0;
    failOn = nth;
  }
};
