// Between host paths (UTF-8 bytes on Linux) and the window's texts.
#pragma once

#include <QString>
#include <string>

namespace linkfeger {

/// The text shown for a host path or an engine message. Bytes that are no
/// valid UTF-8 show as replacement characters; the path itself is kept as
/// bytes wherever it is used again.
inline QString AlsAnzeige(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

/// The host path of a text that names a file or directory.
inline std::string AlsHostpfad(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace linkfeger
