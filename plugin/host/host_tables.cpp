/*
 * Holds the host's function tables and their versions as globals and fills them at set-up.
 * ObtainHostTables first asks for AcroSupport at kDirectRequestHostVersion to learn the host's
 * version. It then obtains every table, AcroSupport again included, through AcquireHostTable,
 * which asks directly on new hosts and otherwise walks kFallbackVersions. AcquireHostTable reads
 * gCore, gAcroSupport and gAcroSupportVersion, so those are set before any other table is asked
 * for.
 */
#include "host/host_tables.h"

#include "sdk/handshake.h"

ASExtension gExtensionID = 0;
unsigned gHandshakes = 0;

const CoreTable* gCore = nullptr;
const CosTable* gCos = nullptr;
const PDModelTable* gPDModel = nullptr;
const AcroViewTable* gAcroView = nullptr;
const AcroSupportTable* gAcroSupport = nullptr;
const ASExtraTable* gASExtra = nullptr;
const PDFEditWriteTable* gPDFEditWrite = nullptr;
const PDFEditReadTable* gPDFEditRead = nullptr;
const PDSysFontTable* gPDSysFont = nullptr;
const PagePDEContentTable* gPagePDEContent = nullptr;
const PDSWriteTable* gPDSWrite = nullptr;
const PDSReadTable* gPDSRead = nullptr;
const WinTable* gWin = nullptr;

ASVersion gCoreVersion = 0;
ASVersion gCosVersion = 0;
ASVersion gPDModelVersion = 0;
ASVersion gAcroViewVersion = 0;
ASVersion gAcroSupportVersion = 0;
ASVersion gASExtraVersion = 0;
ASVersion gPDFEditWriteVersion = 0;
ASVersion gPDFEditReadVersion = 0;
ASVersion gPDSysFontVersion = 0;
ASVersion gPagePDEContentVersion = 0;
ASVersion gPDSWriteVersion = 0;
ASVersion gPDSReadVersion = 0;
ASVersion gWinVersion = 0;

namespace {

// Older versions tried, newest first, when a table is not offered at the version asked for.
constexpr ASVersion kFallbackVersions[] = {0x50001, 0x50000, 0x40005, 0x40000,
                                           0x20003, 0x20002, 0x20001};

// Hosts from 6.0 on answer requests at any version they support and tell a table's version.
constexpr ASVersion kDirectRequestHostVersion = 0x60000;
// The version given to a table the host offers but cannot tell the version of.
constexpr ASVersion kUnknownVersionTakenAs = 0x50001;

// table and version are written even on failure, as null and 0; the answer is whether a version
// came back.
template <typename Table>
bool Obtain(const char* name, ASVersion required, const Table*& table, ASVersion& version) {
  const AcquiredTable acquired = AcquireHostTable(name, required);
  table = static_cast<const Table*>(acquired.table);
  version = acquired.version;
  return version != 0;
}

}  // namespace

AcquiredTable AcquireHostTable(const char* name, ASVersion required) {
  const ASAtom atom = Atom(name);

  HFT unversioned = nullptr;
  // Only a host whose AcroSupport is at kDirectRequestHostVersion or newer is asked for the
  // required version directly. A table it gives without a known version is kept aside.
  if (gAcroSupportVersion >= kDirectRequestHostVersion) {
    if (HFT table = gCore->ASExtensionMgrGetHFT(atom, required)) {
      const ASVersion version = gAcroSupport->HFTGetVersion(table);
      if (version != kHFTVersionUnknown) return {table, version};
      unversioned = table;
    }
  }

  // Tried newest first, stopping at the first entry older than required: required 0x50000 tries
  // 0x50001, then 0x50000, then stops.
  for (const ASVersion fallback : kFallbackVersions) {
    if (fallback < required) {
      // The set-aside table is used only when even the newest fallback is older than required;
      // with required 0x60000 it comes back as version 0x50001.
      if (fallback == kFallbackVersions[0] && unversioned != nullptr) {
        return {unversioned, kUnknownVersionTakenAs};
      }
      break;
    }
    if (HFT table = gCore->ASExtensionMgrGetHFT(atom, fallback)) return {table, fallback};
  }
  return {nullptr, 0};
}

bool ObtainHostTables(ASExtension extension, const CoreTable* core) {
  ++gHandshakes;
  gExtensionID = extension;
  gCore = core;
  gCoreVersion = kHandshakeVersion;  // until Core is obtained again below

  gAcroSupport = static_cast<const AcroSupportTable*>(
      gCore->ASExtensionMgrGetHFT(Atom(kAcroSupportHFTName), kDirectRequestHostVersion));
  // Version 0 when the first request fails, which keeps AcquireHostTable off the direct path.
  gAcroSupportVersion = gAcroSupport != nullptr ? gAcroSupport->HFTGetVersion(gAcroSupport) : 0;

  // The chain stops at the first table the host cannot supply. That table is left null with
  // version 0, and the ones after it keep whatever they held.
  return Obtain(kAcroSupportHFTName, 0x80000, gAcroSupport, gAcroSupportVersion) &&
         Obtain(kCoreHFTName, 0x50000, gCore, gCoreVersion) &&
         Obtain(kCosHFTName, 0x60000, gCos, gCosVersion) &&
         Obtain(kPDModelHFTName, 0x60000, gPDModel, gPDModelVersion) &&
         Obtain(kPDFEditWriteHFTName, 0x60000, gPDFEditWrite, gPDFEditWriteVersion) &&
         Obtain(kPDFEditReadHFTName, 0x60000, gPDFEditRead, gPDFEditReadVersion) &&
         Obtain(kPDSysFontHFTName, 0x40000, gPDSysFont, gPDSysFontVersion) &&
         Obtain(kPagePDEContentHFTName, 0x60000, gPagePDEContent, gPagePDEContentVersion) &&
         Obtain(kAcroViewHFTName, 0x60000, gAcroView, gAcroViewVersion) &&
         Obtain(kPDSWriteHFTName, 0x60000, gPDSWrite, gPDSWriteVersion) &&
         Obtain(kPDSReadHFTName, 0x60000, gPDSRead, gPDSReadVersion) &&
         Obtain(kWinHFTName, 0x50000, gWin, gWinVersion) &&
         Obtain(kASExtraHFTName, 0x60000, gASExtra, gASExtraVersion);
}
