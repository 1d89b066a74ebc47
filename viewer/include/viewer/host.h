// The host application: the function tables over the PDF engine, the viewer model (documents,
// page views, handlers, alerts) and the plug-in loader. One Host at a time is current; the table
// entries, which carry no context, act on it. Everything runs on the calling (UI) thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/handshake.h"
#include "sdk/tables.h"
#include "sdk/types.h"

namespace viewer {

enum class PageCursor { Host, Cross, No, Arrow };
// The cursor's name as scripts and front-ends write it: host, cross, no or arrow.
std::string_view pageCursorName(PageCursor cursor);
// The cursor of that name; none for any other name.
std::optional<PageCursor> pageCursorNamed(std::string_view name);

struct TableRequest {
  std::string name;
  ASVersion version;
  bool given;
};

class DialogFrontEnd;

class Host {
 public:
  Host();  // becomes the current host
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // --- table registry --------------------------------------------------------------------
  // The version every host table is offered at: 9.0, newer than any version a plug-in of this
  // interface asks for (the newest it knows is 8.0), so each request it makes is served by the
  // table it expects.
  static constexpr ASVersion tableVersion = 0x90000;
  // The host's own tables (tests copy one and change an entry).
  static const CoreTable& coreTable();
  static const CosTable& cosTable();
  static const PDModelTable& pdModelTable();
  static const AcroViewTable& acroViewTable();
  static const AcroSupportTable& acroSupportTable();
  static const ASExtraTable& asExtraTable();
  // Offers `table` under `name` at `version`, replacing what was offered under that name.
  void offerTable(std::string_view name, ASVersion version, HFT table);
  void withdrawTable(std::string_view name);
  // Every ASExtensionMgrGetHFT call, in order.
  const std::vector<TableRequest>& tableRequests() const;

  // --- exception frames ------------------------------------------------------------------
  int framesPushed() const;
  int framesPopped() const;
  // Pages acquired through PDDocAcquirePage and not yet released.
  int pagesHeld() const;
  // Everything the tables hand out that a plug-in must give back, counted while it is out.
  struct Held {
    int pages = 0;        // PDDocAcquirePage, until PDPageRelease
    int streams = 0;      // ASMemStmRdOpen, until ASStmClose
    int wordFinders = 0;  // PDDocCreateWordFinder, until PDWordFinderDestroy
    int texts = 0;        // ASTextNew, until ASTextDestroy
    bool operator==(const Held&) const = default;
  };
  Held held() const;
  // Every handle a document has given out and keeps alive until it is closed or read again (its
  // objects, pages, word finders); all of them are let go at once then.
  std::size_t handlesHeld(AVDoc doc) const;
  // The same over every open document, with the host's streams and texts.
  std::size_t handlesHeld() const;

  // --- documents and page views -----------------------------------------------------------
  // Opens the file and makes it the active document, showing page 1 at zoom 100. A document
  // whose changes can never be taken back (a script without undo) need not keep their history:
  // it writes the same bytes, without a copy of every page a mark changes.
  // Throws HostError with a one-line message naming the file.
  enum class History { Kept, NotKept };
  AVDoc openDocument(const std::filesystem::path& path, History history = History::Kept);
  void closeDocument(AVDoc doc);
  AVDoc activeDocument() const;
  // The open documents in the order they were opened.
  std::vector<AVDoc> documents() const;
  void activateDocument(AVDoc doc);
  int pageCount(AVDoc doc) const;
  // The file the document shows: the one it was opened from, or the last it was saved as.
  std::filesystem::path documentPath(AVDoc doc) const;
  // Whether the document has changes its file does not have yet.
  bool hasUnsavedChanges(AVDoc doc) const;
  AVPageView pageView(AVDoc doc) const;
  void showPage(AVPageView view, int pageNum);  // 0-based
  static constexpr int kMinZoom = 1;
  static constexpr int kMaxZoom = 6400;
  // 100: one device pixel per point. HostError outside kMinZoom..kMaxZoom.
  void setZoom(AVPageView view, int percent);
  // The largest zoom at which all of the shown page lies within 16-bit device space (so that
  // every point of it can be clicked) and its image has at most `mostPixels` pixels (and no more
  // than pageTiles draws); at least kMinZoom, at most kMaxZoom. Above it only part of the page
  // can be reached; a front-end that shows the whole page keeps to it.
  int largestZoom(AVPageView view, double mostPixels) const;
  int currentPage(AVPageView view) const;  // 0-based
  int zoom(AVPageView view) const;
  // HostError for a point that page coordinates (16.16) or device coordinates (16 bits) cannot
  // hold: it is never moved to the end of the range.
  ASFixedPoint deviceToPage(AVPageView view, AVDevCoord x, AVDevCoord y) const;
  AVDevPoint pageToDevice(AVPageView view, ASFixedPoint point) const;
  // Whether the device point lies on the shown page (its edges included) rather than in the grey
  // around it.
  bool isOnPage(AVPageView view, AVDevCoord x, AVDevCoord y) const;
  int redrawCount(AVPageView view) const;
  // The shown page at the view's zoom, in device pixels, and the rotation the document gives it.
  struct ShownPage {
    int width;
    int height;
    int rotation;  // 0, 90, 180 or 270
  };
  ShownPage shownPage(AVPageView view) const;
  // The shown page drawn with its annotations at `scalePercent` (the zoom times the screen's
  // pixel density), cut into square tiles of `tileSize` pixels from the top-left corner (those at
  // the right and bottom edges smaller), each as PNG, row by row. After a change only the region
  // that changed is drawn again, and a tile whose pixels stayed keeps its very string, so a
  // front-end sends only the tiles whose pointers changed. HostError above
  // largestImageScale(view, any number of pixels).
  struct PageTiles {
    int page;  // 0-based
    int scalePercent;
    int width;  // pixels
    int height;
    int tileSize;
    int columns;
    int rows;
    std::vector<std::shared_ptr<const std::string>> tiles;
  };
  PageTiles pageTiles(AVPageView view, int scalePercent);
  // The largest scale at which the shown page's image has at most `mostPixels` pixels and
  // pageTiles draws it.
  int largestImageScale(AVPageView view, double mostPixels) const;
  // Warnings met while opening documents (a repaired file), one line each.
  const std::vector<std::string>& warnings() const;

  // --- a user's gestures on a page view ----------------------------------------------------
  // Offers the click to the registered handlers; true when one took it. A click off the shown
  // page is no click on the page: no handler sees it. HostError, before any handler sees it, for
  // a point that page coordinates cannot hold.
  bool click(AVPageView view, AVDevCoord x, AVDevCoord y);
  bool rightClick(AVPageView view, AVDevCoord x, AVDevCoord y);
  // The cursor shown with the pointer at (x, y).
  PageCursor cursorAt(AVPageView view, AVDevCoord x, AVDevCoord y);
  // A press of the left button, the drag and the release, as one gesture: offered to the
  // handlers as a click at the press (a handler that asks for a drag gets the release). When no
  // handler takes it, the host's own select tool has it: a press on an annotation selects the
  // topmost one there (elsewhere it clears the selection) and a drag moves it along, with the
  // annotations grouped with it, never past the page box; a click on a link shows the page it
  // leads to. Answers whether a handler took it.
  bool mouseGesture(AVPageView view, AVDevPoint press, AVDevPoint release);
  // The selected annotation's rectangle (its group's) in device space, if one is selected.
  std::optional<AVDevRect> selection(AVPageView view);
  // Removes the selected annotation from its page. False when nothing is selected.
  bool deleteSelection(AVPageView view);

  // --- alerts, confirmations, Save As, drags ----------------------------------------------
  const std::vector<std::string>& alerts() const;  // note alerts, in order
  struct Confirmation {
    std::string text;
    bool answer;
  };
  const std::vector<Confirmation>& confirmations() const;
  void answerNextConfirm(bool yes);  // unanswered confirmations answer no
  void answerNextSaveAs(std::optional<std::filesystem::path> target);  // nullopt: cancel
  void answerNextDrag(AVDevPoint releasedAt);  // unanswered drags end where they began
  // Forgets the drag ends not taken, so that a gesture that asked for no drag leaves none behind.
  void discardDragAnswers();
  // Every alert, confirmation and Save As dialog in the order they were shown, for a front-end
  // that writes them down as they come.
  struct Dialog {
    // Note: a line of the host's own, such as the check of a redacted file after its save.
    enum class Kind { Alert, Confirm, SaveAs, Note };
    Kind kind;
    std::string text;              // alert or question, in the host encoding
    bool answer;                   // confirmation: yes; Save As: a file was chosen
    std::filesystem::path target;  // Save As: the file chosen
  };
  const std::vector<Dialog>& dialogs() const;
  // The notes of the saves after applied redactions whose written file failed its check
  // ("Redaction check failed: ...") or could not be read back ("Redaction could not be
  // verified: ..."), in order: a front-end that ends with an exit code answers no for them.
  const std::vector<std::string>& failedRedactionChecks() const;
  // The front-end that answers confirmations and Save As from now on; null: the queued answers.
  // The front-end must outlive its use by the host.
  void setDialogFrontEnd(DialogFrontEnd* frontEnd);

  // --- menus and toolbars, as a front-end shows them -------------------------------------------
  struct MenuItemInfo {
    std::string menu;  // the title of the menu it is in
    std::string title;
    std::string name;
    bool enabled;
  };
  // The items of the menu bar's menus, in order, with their enabled state asked now.
  std::vector<MenuItemInfo> menuItems();
  // Runs the first item of that title. Throws HostError when there is none or it is disabled.
  void chooseMenuItem(std::string_view title);
  struct ToolButtonInfo {
    std::string toolbar;  // the name of the toolbar it is on
    std::string name;
    std::string helpText;
  };
  // The buttons on the toolbars, toolbar by toolbar, in order.
  std::vector<ToolButtonInfo> toolButtons() const;
  // Runs the first button with that help text. Throws HostError when there is none.
  void pressButton(std::string_view helpText);

  // --- undo -------------------------------------------------------------------------------
  // Everything one gesture of the user changed in a document (a click with a tool, a menu item,
  // a toolbar button, a press or key in a window, a mark moved or deleted) is one step. undo
  // takes back the document's last step, redo makes again the last one taken back; each answers
  // false, changing nothing, when there is none. The page is drawn again, the selection let go,
  // and the plug-ins told (AVAppRegisterForDocUndoRedo). Saving starts the history afresh.
  bool undo(AVDoc doc);
  bool redo(AVDoc doc);
  bool canUndo(AVDoc doc) const;
  bool canRedo(AVDoc doc) const;

  // --- saving -----------------------------------------------------------------------------
  void save(AVDoc doc);  // incremental update of the document's own file
  void saveAs(AVDoc doc, const std::filesystem::path& target);
  // The Save As dialog, as the plug-in opens it: false when cancelled or when the save failed
  // (the reason is then an alert).
  bool saveAsWithDialog(AVDoc doc);

  // --- plug-ins -----------------------------------------------------------------------------
  // Finds Brenmoor.api in `folder`, loads it and runs the handshake and init. On failure the
  // plug-in is dropped and the one-line reason returned.
  std::optional<std::string> loadPlugIn(const std::filesystem::path& folder);
  // The same conversation with a plug-in linked into this process.
  std::optional<std::string> loadLinkedPlugIn(PlugInMainProc plugInMain, std::string_view name);
  // Runs the unload procedure of every loaded plug-in (also done by the destructor).
  void unloadPlugIns();
  struct PlugInInfo {
    std::string name;           // the module's file name, or the name a linked one was given
    std::string extensionName;  // as its handshake gave it
  };
  // The plug-ins loaded, in load order.
  std::vector<PlugInInfo> plugIns() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace viewer
