// The table registry: each table is offered under its name at one version, and a request for a
// version at most that one is given the table.
#include "state.h"

namespace viewer {
namespace {

// Tables a plug-in must be able to obtain but never calls.
const PDFEditWriteTable pdfEditWriteTable{};
const PDFEditReadTable pdfEditReadTable{};
const PDSysFontTable pdSysFontTable{};
const PagePDEContentTable pagePDEContentTable{};
const PDSWriteTable pdsWriteTable{};
const PDSReadTable pdsReadTable{};
const WinTable winTable{};

}  // namespace

// Every name is offered at the same Host::tableVersion, including the empty tables whose entries
// are never called.
void offerHostTables(Host& host) {
  const std::pair<const char*, HFT> tables[] = {
      {kCoreHFTName, &Host::coreTable()},
      {kCosHFTName, &Host::cosTable()},
      {kPDModelHFTName, &Host::pdModelTable()},
      {kAcroViewHFTName, &Host::acroViewTable()},
      {kAcroSupportHFTName, &Host::acroSupportTable()},
      {kASExtraHFTName, &Host::asExtraTable()},
      {kPDFEditWriteHFTName, &pdfEditWriteTable},
      {kPDFEditReadHFTName, &pdfEditReadTable},
      {kPDSysFontHFTName, &pdSysFontTable},
      {kPagePDEContentHFTName, &pagePDEContentTable},
      {kPDSWriteHFTName, &pdsWriteTable},
      {kPDSReadHFTName, &pdsReadTable},
      {kWinHFTName, &winTable},
  };
  for (const auto& [name, table] : tables) host.offerTable(name, Host::tableVersion, table);
}

// Looks the table up by the atom's text and records every request, even a refused one. For
// example, a table offered at version 2 answers a request for 2 or less, while a request for 3
// gets null and is logged with given false.
HFT extensionMgrGetHFT(ASAtom name, ASVersion version) {
  auto& state = currentHost();
  const std::string& text = state.atomText(name);
  auto offer = state.offers.find(text);
  const bool given = offer != state.offers.end() && version <= offer->second.version;
  state.requests.push_back({text, version, given});
  return given ? offer->second.table : nullptr;
}

// A table offered under two names reports the version of the first name in the map's sorted order;
// null and unoffered tables both give kHFTVersionUnknown.
ASVersion hftGetVersion(HFT table) {
  if (table == nullptr) return kHFTVersionUnknown;
  for (const auto& [name, offer] : currentHost().offers) {
    if (offer.table == table) return offer.version;
  }
  return kHFTVersionUnknown;
}

// Offering again under a name that already has an offer replaces the older version and table.
void Host::offerTable(std::string_view name, ASVersion version, HFT table) {
  if (table == nullptr)
    throw HostError(HostErrorCode::BadArgument, "A table offered under a name must exist.");
  state_->offers.insert_or_assign(std::string(name), State::Offer{version, table});
}

// Withdrawing a name that was never offered does nothing.
void Host::withdrawTable(std::string_view name) {
  if (auto offer = state_->offers.find(name); offer != state_->offers.end()) {
    state_->offers.erase(offer);
  }
}

const std::vector<TableRequest>& Host::tableRequests() const { return state_->requests; }

}  // namespace viewer
