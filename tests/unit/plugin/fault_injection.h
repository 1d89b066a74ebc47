// Fault injection through the host's function tables: a copy of one table, offered under its
// name before the plug-in loads, with one entry replaced by a function that raises HostError on
// its Nth call and otherwise does what the host does. A command's sweep over every entry it calls
// is in fault_sweep.h.
#pragma once

#include <cstdint>
#include <type_traits>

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
inline constexpr ASVersion kOfferedVersion = viewer::Host::tableVersion;

// A host that answers otherwise: the host's own `Table` with some entries replaced, offered under
// the table's name before the plug-in loads. The copy is static, so it outlives the plug-in.
//   ChangedTable<PDModelTable>().Set(&PDModelTable::PDDocAcquirePage, &NoPageToBeHad).OfferTo(host)
template <typename Table>
class ChangedTable {
 public:
  ChangedTable() { Copy() = HostTableOf<Table>::original(); }

  template <typename Entry>
  ChangedTable& Set(Entry Table::*entry, std::type_identity_t<Entry> answer) {
    Copy().*entry = answer;
    return *this;
  }

  void OfferTo(viewer::Host& host) {
    host.offerTable(HostTableOf<Table>::name, kOfferedVersion, &Copy());
  }

 private:
  static Table& Copy() {
    static Table table{};
    return table;
  }
};

// Answers of a host that refuses.
inline ASBool ReportedInvalid(PDAnnot) { return false; }
inline PDPage NoPageToBeHad(PDDoc, std::int32_t) { return nullptr; }

// Counts the plug-in's page notifications and passes each on to the host.
struct PageNotifications {
  static inline int count = 0;
  static void Count(PDPage page) {
    ++count;
    viewer::Host::pdModelTable().PDPageNotifyContentsDidChange(page);
  }
};

template <auto Entry>
struct RaiseOnCall;

template <typename Table, typename Result, typename... Args, Result (*Table::*Entry)(Args...)>
struct RaiseOnCall<Entry> {
  static inline Table table{};
  static inline int calls = 0;
  static inline int failOn = 0;  // 0: never

  static Result Call(Args... args) {
    if (++calls == failOn) throw HostError(HostErrorCode::Failed, "injected fault");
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
