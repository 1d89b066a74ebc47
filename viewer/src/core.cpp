// The Core table: exception frames, atoms, callbacks and the way to the other tables.
#include "state.h"

namespace viewer {
namespace {

// Both calls only count on the current host, so framesPushed and framesPopped can be compared
// afterwards. Nothing is saved or unwound here.
void pushExceptionFrame() { ++currentHost().framesPushed; }

void popExceptionFrame() { ++currentHost().framesPopped; }

// A null text is refused. The same text always gives back the same atom, because Host::State::atom
// looks the text up before it makes a new one.
ASAtom atomFromString(const char* text) {
  if (text == nullptr) throw HostError(HostErrorCode::BadArgument, "An atom needs a text.");
  return currentHost().atom(text);
}

// The pointer points into the host's stored copy of the atom's text. A value this host never
// handed out throws in atomText.
const char* atomGetString(ASAtom atom) { return currentHost().atomText(atom).c_str(); }

ASCallback callbackCreate(ASExtension extension, ASProc proc) {
  if (proc == nullptr) throw HostError(HostErrorCode::BadArgument, "A callback needs a procedure.");
  return currentHost().callbacks.make(extension, proc);
}

}  // namespace

// Atoms are handed out in order. The first new text gets 0 and the next gets 1, so an atom is the
// index of its text in atomTexts. atomKeys holds the engine's key at the same index.
ASAtom Host::State::atom(std::string_view text) {
  if (auto it = atoms.find(text); it != atoms.end()) return it->second;
  // ASAtomNull is the one value no text may have.
  if (atomTexts.size() >= ASAtomNull)
    throw HostError(HostErrorCode::Failed, "The host has run out of atoms.");
  const auto atom = static_cast<ASAtom>(atomTexts.size());
  const engine::Key key = engine::key(text);
  atomKeys.push_back(key);
  atomTexts.emplace_back(text);
  // The map entry is made last, from the stored copy, once atomKeys and atomTexts have both grown,
  // so all three agree on the new atom.
  atoms.emplace(atomTexts.back(), atom);
  return atom;
}

const std::string& Host::State::atomText(ASAtom atom) const {
  // Because atoms are indices, any value at or above the count of texts is refused. Since the
  // count stays below ASAtomNull, ASAtomNull is refused too.
  if (atom >= atomTexts.size())
    throw HostError(HostErrorCode::BadArgument, "Not an atom of this host.");
  return atomTexts[atom];
}

void Host::State::notAnAtom() {
  throw HostError(HostErrorCode::BadArgument, "Not an atom of this host.");
}

const CoreTable& Host::coreTable() {
  // The table is built on the first call, and every later caller gets the same one.
  static const CoreTable table{
      .ASPushExceptionFrame = pushExceptionFrame,
      .ASPopExceptionFrame = popExceptionFrame,
      .ASAtomFromString = atomFromString,
      .ASAtomGetString = atomGetString,
      .ASCallbackCreate = callbackCreate,
      .ASExtensionMgrGetHFT = extensionMgrGetHFT,
  };
  return table;
}

}  // namespace viewer
