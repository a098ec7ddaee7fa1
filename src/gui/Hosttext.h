// Between host paths (UTF-8 bytes on Linux) and the window's texts.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace linkfeger {

/// The text shown for a host path or name, as the conversion reads it: each
/// "/"-separated name that is valid UTF-8 is decoded as UTF-8, any other as
/// Windows-1252. The path itself is kept as bytes wherever it is used again.
QString AlsAnzeige(std::string_view bytes);

/// The text shown for a message that may hold host paths: valid UTF-8
/// sequences are decoded as such, and each byte that is no part of one as
/// Windows-1252.
QString AlsMeldung(std::string_view bytes);

/// The host path of a text that names a file or directory.
inline std::string AlsHostpfad(const QString& text) { return text.toUtf8().toStdString(); }

/// The path for Qt's own file functions, which take UTF-8 on Linux.
inline QString AlsQtPfad(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace linkfeger
