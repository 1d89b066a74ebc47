// The host's function tables as obtained at set-up, each with the version it was obtained at, and
// the extension ID the host gave this plug-in. Every call into the host goes through these.
#pragma once

#include "sdk/tables.h"
#include "sdk/types.h"

extern ASExtension gExtensionID;
// How many times the tables were obtained: what was remembered of one host (its atoms) is good
// only while this stays the same.
extern unsigned gHandshakes;

extern const CoreTable* gCore;
extern const CosTable* gCos;
extern const PDModelTable* gPDModel;
extern const AcroViewTable* gAcroView;
extern const AcroSupportTable* gAcroSupport;
extern const ASExtraTable* gASExtra;
extern const PDFEditWriteTable* gPDFEditWrite;
extern const PDFEditReadTable* gPDFEditRead;
extern const PDSysFontTable* gPDSysFont;
extern const PagePDEContentTable* gPagePDEContent;
extern const PDSWriteTable* gPDSWrite;
extern const PDSReadTable* gPDSRead;
extern const WinTable* gWin;

extern ASVersion gCoreVersion;
extern ASVersion gCosVersion;
extern ASVersion gPDModelVersion;
extern ASVersion gAcroViewVersion;
extern ASVersion gAcroSupportVersion;
extern ASVersion gASExtraVersion;
extern ASVersion gPDFEditWriteVersion;
extern ASVersion gPDFEditReadVersion;
extern ASVersion gPDSysFontVersion;
extern ASVersion gPagePDEContentVersion;
extern ASVersion gPDSWriteVersion;
extern ASVersion gPDSReadVersion;
extern ASVersion gWinVersion;

struct AcquiredTable {
  HFT table;          // null when the request failed
  ASVersion version;  // 0 when the request failed
};

// Asks the host for a table at `required` or, failing that, at an older version the plug-in can
// live with. Uses the AcroSupport table and version recorded so far.
AcquiredTable AcquireHostTable(const char* name, ASVersion required);

// Keeps the Core table handed over at set-up and obtains AcroSupport and then every other table,
// in order, stopping at the first the host cannot supply. True when all were obtained.
bool ObtainHostTables(ASExtension extension, const CoreTable* core);

inline ASAtom Atom(const char* text) { return gCore->ASAtomFromString(text); }

// A host callback for a procedure of this plug-in; never destroyed.
inline ASCallback Callback(ASProc proc) { return gCore->ASCallbackCreate(gExtensionID, proc); }
