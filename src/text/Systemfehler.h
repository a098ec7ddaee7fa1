// The errno values a run can meet, in words and by name: one table for
// every message of both front ends and for the JSON a script reads.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>

namespace linkfeger {

namespace systemfehler_detail {

struct Systemfehler {
  int nummer;
  const char* name;
  const char* text;
};

// ENOTSUP and EOPNOTSUPP, EAGAIN and EWOULDBLOCK are one value on Linux.
inline constexpr Systemfehler kSystemfehler[] = {
    {EPERM, "EPERM", "nicht erlaubt"},
    {ENOENT, "ENOENT", "nicht vorhanden"},
    {EIO, "EIO", "Ein-/Ausgabefehler"},
    {E2BIG, "E2BIG", "zu groß"},
    {EBADF, "EBADF", "Datei nicht offen"},
    {EAGAIN, "EAGAIN", "gerade nicht verfügbar"},
    {ENOMEM, "ENOMEM", "zu wenig Arbeitsspeicher"},
    {EACCES, "EACCES", "keine Berechtigung"},
    {EBUSY, "EBUSY", "wird gerade benutzt"},
    {EEXIST, "EEXIST", "Name schon vergeben"},
    {EXDEV, "EXDEV", "anderes Dateisystem"},
    {ENOTDIR, "ENOTDIR", "kein Verzeichnis"},
    {EISDIR, "EISDIR", "ist ein Verzeichnis"},
    {EINVAL, "EINVAL", "ungültiges Argument"},
    {ENFILE, "ENFILE", "zu viele offene Dateien im System"},
    {EMFILE, "EMFILE", "zu viele offene Dateien"},
    {ETXTBSY, "ETXTBSY", "Programmdatei in Gebrauch"},
    {EFBIG, "EFBIG", "Datei zu groß"},
    {ENOSPC, "ENOSPC", "kein Platz mehr auf dem Gerät"},
    {EROFS, "EROFS", "Dateisystem nur lesbar"},
    {EMLINK, "EMLINK", "zu viele Verweise"},
    {ERANGE, "ERANGE", "Wert zu groß"},
    {ENAMETOOLONG, "ENAMETOOLONG", "Name zu lang"},
    {ENOTEMPTY, "ENOTEMPTY", "Verzeichnis nicht leer"},
    {ELOOP, "ELOOP", "symbolischer Link"},
    {ENODATA, "ENODATA", "keine Daten"},
    {EOVERFLOW, "EOVERFLOW", "Wert zu groß für seinen Typ"},
    {ENOTSUP, "ENOTSUP", "vom Dateisystem nicht unterstützt"},
    {ESTALE, "ESTALE", "Datei auf dem Netzlaufwerk verschwunden"},
    {EDQUOT, "EDQUOT", "Kontingent erschöpft"},
    {EINTR, "EINTR", "unterbrochen"},
    {ENXIO, "ENXIO", "Gerät nicht vorhanden"},
    {ENODEV, "ENODEV", "kein passendes Gerät"},
};

inline const Systemfehler* Finde(int nummer) {
  for (const Systemfehler& f : kSystemfehler) {
    if (f.nummer == nummer) return &f;
  }
  return nullptr;
}

}  // namespace systemfehler_detail

/// The German text for an errno value, as a person reads it ("keine
/// Berechtigung" for EACCES); "Systemfehler N" for a value without one.
inline std::string Systemfehlertext(int fehler) {
  if (const auto* f = systemfehler_detail::Finde(fehler)) return f->text;
  return "Systemfehler " + std::to_string(fehler);
}

/// The symbolic name of an errno value ("EACCES"), for a script; the C
/// library's name for a value outside the table, the number as text for one
/// that has none.
inline std::string Systemfehlername(int fehler) {
  if (const auto* f = systemfehler_detail::Finde(fehler)) return f->name;
  if (const char* name = strerrorname_np(fehler)) return name;
  return std::to_string(fehler);
}

}  // namespace linkfeger
