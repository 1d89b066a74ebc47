// Applying the pending redaction marks of the active document: after a confirmation, in one
// host call, confirmed by counting again and followed at once by Save As, so that the redacted
// document goes to a new file.
#pragma once

// The redact palette's "Apply redactions..." button. Every outcome is told by a note.
void ApplyRedactions();
