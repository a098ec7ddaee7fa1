// A record of the message boxes, for tests of the real program.
#pragma once

class QString;

namespace linkfeger {

class TForm1;

/// Appends every message box the program shows to the file `datei`, one
/// JSON object a line, while the box is open: {"titel", "symbol" ("keins",
/// "information", "warnung", "fehler", "frage"), "text", "details", and the
/// directory list of `fenster` at that moment as "liste" (the entries' texts)
/// and "auswahl" (the selected entry's text, "" for none), and the box's own
/// native window as "fenster" (its X11 window id under xcb, a decimal
/// string), so that a test can wait for that very window}. The file is
/// created with mode 0600 when it is missing and is never opened through a
/// symbolic link. Returns false, and records nothing, when it cannot be
/// opened. `fenster` must outlive the record.
bool ProtokolliereMeldungen(const QString& datei, const TForm1& fenster);

}  // namespace linkfeger
