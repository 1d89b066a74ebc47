// The host's function tables as the plug-in sees them. A table is a plain struct of function
// pointers; the plug-in obtains each one by name and version through ASExtensionMgrGetHFT.
// Any entry may raise HostError.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sdk/redaction.h"
#include "sdk/types.h"

// Procedures the plug-in hands to the host (through ASCallbackCreate) for registrations.
using AVPageViewClickProc = ASBool (*)(AVPageView view, AVDevCoord x, AVDevCoord y,
                                       std::uint16_t flags, std::int32_t clickCount, void* data);
using AVPageViewCursorProc = ASBool (*)(AVPageView view, AVDevCoord x, AVDevCoord y, void* data);
using AVExecuteProc = void (*)(void* data);
using AVComputeEnabledProc = ASBool (*)(void* data);
using PDWordProc = ASBool (*)(PDWordFinder finder, PDWord word, std::int32_t pageNum, void* data);
using AVDocUndoRedoProc = void (*)(PDDoc doc, void* data);

inline constexpr const char* kCoreHFTName = "Core";
inline constexpr const char* kCosHFTName = "Cos";
inline constexpr const char* kPDModelHFTName = "PDModel";
inline constexpr const char* kAcroViewHFTName = "AcroView";
inline constexpr const char* kAcroSupportHFTName = "AcroSupport";
inline constexpr const char* kASExtraHFTName = "ASExtra";
inline constexpr const char* kPDFEditWriteHFTName = "PDFEditWrite";
inline constexpr const char* kPDFEditReadHFTName = "PDFEditRead";
inline constexpr const char* kPDSysFontHFTName = "PDSysFont";
inline constexpr const char* kPagePDEContentHFTName = "PagePDEContent";
inline constexpr const char* kPDSWriteHFTName = "PDSWrite";
inline constexpr const char* kPDSReadHFTName = "PDSRead";
inline constexpr const char* kWinHFTName = "Win";

struct CoreTable {
  // Guarded blocks: the plug-in pushes a frame before a guarded step and pops it on the normal
  // path and after catching a HostError.
  void (*ASPushExceptionFrame)();
  void (*ASPopExceptionFrame)();
  ASAtom (*ASAtomFromString)(const char* text);
  const char* (*ASAtomGetString)(ASAtom atom);
  ASCallback (*ASCallbackCreate)(ASExtension extension, ASProc proc);
  // Answers the table offered under that name when `version` is at most the offered version,
  // otherwise null.
  HFT (*ASExtensionMgrGetHFT)(ASAtom name, ASVersion version);
};

struct AcroSupportTable {
  // The version a table is offered at, or kHFTVersionUnknown.
  ASVersion (*HFTGetVersion)(HFT table);
  ASStm (*ASMemStmRdOpen)(const char* data, std::size_t length);
  void (*ASStmClose)(ASStm stream);
  ASFixed (*ASFloatToFixed)(double value);
};

struct ASExtraTable {
  ASText (*ASTextNew)();
  void (*ASTextSetEncoded)(ASText text, const char* bytes, ASHostEncoding encoding);
  void (*ASTextDestroy)(ASText text);
  ASHostEncoding (*PDGetHostEncoding)();
};

struct CosTable {
  CosDoc (*CosObjGetDoc)(CosObj obj);
  CosType (*CosObjGetType)(CosObj obj);
  CosObj (*CosNewNull)();
  CosObj (*CosNewInteger)(CosDoc doc, ASBool indirect, std::int32_t value);
  CosObj (*CosNewFixed)(CosDoc doc, ASBool indirect, ASFixed value);
  CosObj (*CosNewBoolean)(CosDoc doc, ASBool indirect, ASBool value);
  CosObj (*CosNewName)(CosDoc doc, ASBool indirect, ASAtom name);
  CosObj (*CosNewString)(CosDoc doc, ASBool indirect, const char* bytes, std::size_t length);
  CosObj (*CosNewArray)(CosDoc doc, ASBool indirect, std::int32_t expectedLength);
  CosObj (*CosNewDict)(CosDoc doc, ASBool indirect, std::int32_t expectedEntries);
  // Always an indirect stream. The data is read from `source` starting at `sourceStart`;
  // `sourceLength` -1 reads to the end. `sourceIsEncoded` false: the data is stored as given.
  CosObj (*CosNewStream)(CosDoc doc, ASBool indirect, ASStm source, std::int64_t sourceStart,
                         ASBool sourceIsEncoded, CosObj attributes, CosObj encodeParams,
                         std::int64_t sourceLength);
  // Replaces any existing entry.
  void (*CosDictPut)(CosObj dict, ASAtom key, CosObj value);
  // A null object when the key is absent.
  CosObj (*CosDictGet)(CosObj dict, ASAtom key);
  ASBool (*CosDictKnown)(CosObj dict, ASAtom key);
  ASAtom (*CosNameValue)(CosObj name);
  void (*CosArrayPut)(CosObj array, std::int32_t index, CosObj value);
  // Copies the string's bytes, cut to `size` - 1 and terminated, and answers the string's whole
  // length. HostError for an object that is not a string.
  std::size_t (*CosCopyStringValue)(CosObj string, char* buffer, std::size_t size);
};

struct PDModelTable {
  std::int32_t (*PDDocGetNumPages)(PDDoc doc);
  // Null when the page cannot be loaded. Every page acquired is released with PDPageRelease.
  PDPage (*PDDocAcquirePage)(PDDoc doc, std::int32_t pageNum);
  void (*PDPageRelease)(PDPage page);
  CosObj (*PDPageGetCosObj)(PDPage page);
  // The crop box as the viewer shows the page (clipped to the media box), in user space.
  void (*PDPageGetCropBox)(PDPage page, ASFixedRect* box);
  void (*PDPageNotifyContentsDidChange)(PDPage page);

  // Creates the annotation without adding it to the page's annotation list.
  PDAnnot (*PDPageCreateAnnot)(PDPage page, ASAtom subtype, const ASFixedRect* rect);
  ASBool (*PDAnnotIsValid)(PDAnnot annot);
  CosObj (*PDAnnotGetCosObj)(PDAnnot annot);
  void (*PDAnnotSetTitle)(PDAnnot annot, const char* text, std::size_t length);
  ASAtom (*PDAnnotGetSubtype)(PDAnnot annot);
  void (*PDAnnotGetRect)(PDAnnot annot, ASFixedRect* rect);
  // `addAfter` kPDEndOfAnnotList appends after the last annotation.
  void (*PDPageAddAnnot)(PDPage page, std::int32_t addAfter, PDAnnot annot);
  std::int32_t (*PDPageGetNumAnnots)(PDPage page);
  PDAnnot (*PDPageGetAnnot)(PDPage page, std::int32_t index);
  // Later annotations shift down by one.
  void (*PDPageRemoveAnnot)(PDPage page, std::int32_t index);

  PDWordFinder (*PDDocCreateWordFinder)(PDDoc doc, const std::uint16_t* outEncInfo,
                                        const char** outUnicodeList, const char** ligatureTable,
                                        std::int16_t algorithmVersion, std::uint16_t flags,
                                        void* data);
  // Calls `proc` once per word of the page, in reading order, until it answers false.
  void (*PDWordFinderEnumWords)(PDWordFinder finder, std::int32_t pageNum, PDWordProc proc,
                                void* data);
  std::int32_t (*PDWordGetNumQuads)(PDWord word);
  ASBool (*PDWordGetNthQuad)(PDWord word, std::int32_t index, ASFixedQuad* quad);
  // Copies the word in the host encoding, cut to `size` - 1 bytes and terminated.
  std::int32_t (*PDWordGetString)(PDWord word, char* buffer, std::int32_t size);
  void (*PDWordFinderDestroy)(PDWordFinder finder);

  // How the page is shown turned: its /Rotate, inherited through the page tree, as 0, 90, 180 or
  // 270 degrees clockwise. A value that is not a whole multiple of 90 counts as 0.
  std::int32_t (*PDPageGetRotate)(PDPage page);
  // Redaction. Creates the Redact annotation and adds it to its page itself.
  PDAnnot (*PDDocCreateRedaction)(PDDoc doc, const PDRedactParamsRec* params);
  // Removes what lies under the given marks and replaces each by its fill; marks that are not
  // Redact annotations are left in place. True when any mark was applied.
  ASBool (*PDDocApplyRedactions)(PDDoc doc, const PDApplyRedactionParamsRec* params);
};

struct AcroViewTable {
  void (*AVAlertNote)(const char* text);
  // True for yes.
  ASBool (*AVAlertConfirm)(const char* text);

  AVDoc (*AVAppGetActiveDoc)();
  PDDoc (*AVDocGetPDDoc)(AVDoc doc);
  AVPageView (*AVDocGetPageView)(AVDoc doc);
  // True when the document was saved under the name the user chose.
  ASBool (*AVDocDoSaveAs)(AVDoc doc);

  AVDoc (*AVPageViewGetAVDoc)(AVPageView view);
  std::int32_t (*AVPageViewGetPageNum)(AVPageView view);
  void (*AVPageViewDevicePointToPage)(AVPageView view, AVDevCoord x, AVDevCoord y,
                                      ASFixedPoint* point);
  void (*AVPageViewDrawNow)(AVPageView view);
  // Follows the mouse from (x, y) until the button is released.
  void (*AVPageViewDragRect)(AVPageView view, AVDevCoord x, AVDevCoord y, AVDevRect* result);

  AVMenubar (*AVAppGetMenubar)();
  AVMenu (*AVMenuNew)(const char* title, const char* name, ASExtension extension);
  void (*AVMenubarAddMenu)(AVMenubar bar, AVMenu menu, std::int32_t position);
  AVMenuItem (*AVMenuItemNew)(const char* title, const char* name, AVMenu submenu,
                              ASBool longMenusOnly, char shortcut, std::uint8_t flags, AVIcon icon,
                              ASExtension extension);
  void (*AVMenuAddMenuItem)(AVMenu menu, AVMenuItem item, std::int32_t position);
  void (*AVMenuItemSetExecuteProc)(AVMenuItem item, ASCallback proc, void* data);
  void (*AVMenuItemSetComputeEnabledProc)(AVMenuItem item, ASCallback proc, void* data);

  AVToolBar (*AVAppGetToolBarByName)(const char* name);
  // Null when the host cannot make another toolbar.
  AVToolBar (*AVAppNewToolBar)(const char* name, const char* title);
  AVToolButton (*AVToolButtonNew)(ASAtom name, AVIcon icon, ASBool longOnly, ASBool separator);
  void (*AVToolButtonSetExecuteProc)(AVToolButton button, ASCallback proc, void* data);
  void (*AVToolButtonSetHelpText)(AVToolButton button, const char* text);
  void (*AVToolBarAddButton)(AVToolBar bar, AVToolButton button, ASBool before, AVToolButton other);

  void (*AVAppRegisterForPageViewClicks)(ASCallback proc, void* data);
  void (*AVAppUnregisterForPageViewClicks)(ASCallback proc);
  void (*AVAppRegisterForPageViewRightClicks)(ASCallback proc, void* data);
  void (*AVAppUnregisterForPageViewRightClicks)(ASCallback proc);
  void (*AVAppRegisterForPageViewAdjustCursor)(ASCallback proc, void* data);
  void (*AVAppUnregisterForPageViewAdjustCursor)(ASCallback proc);
  // The host calls `proc` (an AVDocUndoRedoProc) after the user's undo or redo changed a
  // document, so that what a plug-in keeps about the document is read again from it.
  void (*AVAppRegisterForDocUndoRedo)(ASCallback proc, void* data);
  void (*AVAppUnregisterForDocUndoRedo)(ASCallback proc);
};

// Tables the plug-in requires at load time but never calls. The host offers them so that a
// plug-in built for the full interface finds everything it asks for.
struct PDFEditWriteTable {
  std::uint32_t reserved;
};
struct PDFEditReadTable {
  std::uint32_t reserved;
};
struct PDSysFontTable {
  std::uint32_t reserved;
};
struct PagePDEContentTable {
  std::uint32_t reserved;
};
struct PDSWriteTable {
  std::uint32_t reserved;
};
struct PDSReadTable {
  std::uint32_t reserved;
};
struct WinTable {
  std::uint32_t reserved;
};
