// The final report of --json: one JSON document on standard output.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "cli/Laufbericht.h"
#include "lauf/Laufausgang.h"
#include "lauf/Rueckgaengig.h"

namespace linkfeger {

/// {"programm", "art": "konvertierung", "start", "probelauf",
///  "verweise": "alle" | "nur_tag_links", "bericht",
///  "umbenannt", "links", "betrachtet", "umbenennungen": [...],
///  "angepasst": [...], "fortgesetzt": [...], "probleme": [...], "meldungen": [...],
///  "fehler": null | {"code", "fehler", "text", "bei", "schritt"},
///  "angehalten": null | "SIGINT" | "SIGTERM" | "SIGHUP",
///  "leerverweise": null | {"anzahl", "vorher", "vorher_untergrenze", "liste": [...],
///                          "ausgelassen"},
///  "exitcode"};
/// "fehler" is null when the walk came to its end and its record is
/// complete; inside it, "fehler" is the name of the errno behind the error
/// ("EACCES"), or null when none is known. "leerverweise" is null when the
/// walk did not come to its end; each of its "liste" is a VerweisAlsJson
/// with "vorher" (it led nowhere before the run too). "liste" holds the
/// first 10,000 in the order met (Leerverweise::kHoechstensGelistet);
/// "ausgelassen" counts the ones after them, so that "anzahl" is the
/// length of "liste" plus "ausgelassen". "vorher_untergrenze" is true
/// when "vorher" may be too small (Leerverweise::vorherUntergrenze), and
/// false as a rule.
nlohmann::json LaufAlsJson(const Laufausgang& ausgang, int exitcode, const Laufbericht& bericht);

/// {"datei", "zeile", "art", "verweis", "adresse", "anker_fehlt"}: one
/// reference that names nothing, as --pruefe lists it.
nlohmann::json VerweisAlsJson(const KaputterVerweis& verweis);

/// The "fehler" of a report that ended before it began, as a broken-off
/// run gives it: {"code": null, "fehler": null, "text", "bei": null,
/// "schritt": null}.
nlohmann::json FehlerAlsJson(const std::string& text);

/// {"programm", "art": "rueckgaengig", "journal", "probelauf",
///  "umbenennungen", "dateien", "taten": [...], "probleme": [...],
///  "fehler": null, "exitcode"}
nlohmann::json RueckgaengigAlsJson(const std::string& journal, bool probelauf,
                                   const Rueckgaengigbericht& bericht, int exitcode);

}  // namespace linkfeger
