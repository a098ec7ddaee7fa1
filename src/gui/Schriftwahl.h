// The choice of the window's font.
#pragma once

#include <QFont>
#include <QList>
#include <QString>

namespace linkfeger {

/// A text that must wrap into at most `zeilen` lines at `breite` pixels.
struct Zeilenvorgabe {
  QString text;
  int breite = 0;
  int zeilen = 0;
};

/// The number of lines `text` takes in `schrift`, wrapped at word boundaries
/// at `breite` pixels as a word-wrapping label does it.
int Zeilenzahl(const QString& text, const QFont& schrift, int breite);

/// The window's font at `pixel` pixels: "MS Sans Serif" where it is
/// installed; otherwise the first installed face of a list of sans-serif
/// faces in which every text of `vorgaben` keeps to its line count; when
/// none does, the plain sans-serif face.
QFont WaehleSchrift(const QList<Zeilenvorgabe>& vorgaben, int pixel);

}  // namespace linkfeger
