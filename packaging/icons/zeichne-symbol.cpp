// Draws the program's icon, a grey feather laid diagonally, and writes it as
// linkfeger.svg and as PNG files of 32, 48, 64, 128 and 256 pixels into the
// directory given as the only argument. The 32-pixel picture has at most 256
// colours. Build target `symbole` runs it on packaging/icons.
//
// The feather is drawn lying flat on a 256 x 256 canvas, quill to the left,
// and turned by 45 degrees about the centre. Its parts are SVG path data
// (absolute M, L, C and Z only), so that the SVG and the PNGs come from the
// same description.

#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>
#include <QTransform>
#include <cstdio>
#include <vector>

namespace {

struct Teil {
  const char* pfad;
  const char* fuellung;  // "none" for a line only
  const char* linie;
  double linienbreite;
};

const std::vector<Teil>& Feder() {
  static const std::vector<Teil> teile = {
      // upper half of the vane, with one split
      {"M 58 128 C 70 108 95 100 118 98 L 127 111 L 132 96 "
       "C 172 92 216 102 264 128 Z",
       "#b9b9b9", "#4d4d4d", 4},
      // lower half of the vane, a little wider, with one split
      {"M 264 128 C 236 150 205 163 178 165 L 167 150 L 161 166 "
       "C 120 170 80 160 58 128 Z",
       "#8f8f8f", "#4d4d4d", 4},
      // barbs
      {"M 100 128 L 126 104 M 150 128 L 176 99 M 196 128 L 220 108 "
       "M 100 128 L 128 160 M 146 128 L 176 162 M 200 128 L 222 152",
       "none", "#6a6a6a", 3},
      // the shaft and the bare quill
      {"M -6 126 L 60 124.5 L 252 127 L 252 129 L 60 131.5 L -6 130 Z", "#3f3f3f", "#3f3f3f", 1},
  };
  return teile;
}

QPainterPath AlsPfad(const char* daten) {
  QPainterPath pfad;
  const QStringList teile = QString::fromLatin1(daten).split(
      QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  qsizetype i = 0;
  const auto zahl = [&] { return teile.at(i++).toDouble(); };
  QChar befehl;
  while (i < teile.size()) {
    if (teile.at(i).front().isLetter()) {
      befehl = teile.at(i++).front();
    }
    if (befehl == u'M') {
      const double x = zahl();
      pfad.moveTo(x, zahl());
    } else if (befehl == u'L') {
      const double x = zahl();
      pfad.lineTo(x, zahl());
    } else if (befehl == u'C') {
      const double x1 = zahl(), y1 = zahl(), x2 = zahl(), y2 = zahl(), x3 = zahl(), y3 = zahl();
      pfad.cubicTo(x1, y1, x2, y2, x3, y3);
    } else if (befehl == u'Z') {
      pfad.closeSubpath();
    } else {
      std::fprintf(stderr, "unbekannter Pfadbefehl\n");
      std::exit(1);
    }
  }
  return pfad;
}

// The feather lies flat in its description; this turns it onto the diagonal.
QTransform Drehung() {
  QTransform drehung;
  drehung.translate(128, 128);
  drehung.rotate(-45);
  drehung.translate(-128, -128);
  return drehung;
}

// SVG path data of `pfad`, with the turn already applied, so that even
// renderers without group transforms draw it.
QString AlsSvgPfad(const QPainterPath& pfad) {
  QString daten;
  const auto punkt = [&daten](const QPainterPath::Element& e) {
    daten += QStringLiteral(" %1 %2").arg(e.x, 0, 'f', 2).arg(e.y, 0, 'f', 2);
  };
  for (int i = 0; i < pfad.elementCount(); ++i) {
    const QPainterPath::Element e = pfad.elementAt(i);
    if (e.isMoveTo()) {
      daten += QStringLiteral(" M");
    } else if (e.isLineTo()) {
      daten += QStringLiteral(" L");
    } else if (e.isCurveTo()) {
      daten += QStringLiteral(" C");
    }
    punkt(e);
  }
  return daten.trimmed();
}

QImage Zeichne(int groesse) {
  QImage bild(groesse, groesse, QImage::Format_ARGB32_Premultiplied);
  bild.fill(Qt::transparent);
  QPainter maler(&bild);
  maler.setRenderHint(QPainter::Antialiasing);
  maler.scale(groesse / 256.0, groesse / 256.0);
  maler.setTransform(Drehung(), true);
  for (const Teil& teil : Feder()) {
    const QString fuellung = QString::fromLatin1(teil.fuellung);
    maler.setBrush(fuellung == u"none" ? QBrush(Qt::NoBrush) : QBrush(QColor(fuellung)));
    QPen stift{QColor(QString::fromLatin1(teil.linie))};
    stift.setWidthF(teil.linienbreite);
    stift.setJoinStyle(Qt::RoundJoin);
    stift.setCapStyle(Qt::RoundCap);
    maler.setPen(stift);
    maler.drawPath(AlsPfad(teil.pfad));
  }
  return bild;
}

// Grey levels and opacity in 16 steps each: at most 256 colours, written as
// a palette picture.
QImage MitPalette(const QImage& bild) {
  const QImage farbig = bild.convertToFormat(QImage::Format_ARGB32);
  QList<QRgb> palette;
  QHash<QRgb, int> index;
  std::vector<int> punkte;
  for (int y = 0; y < farbig.height(); ++y) {
    for (int x = 0; x < farbig.width(); ++x) {
      const QRgb punkt = farbig.pixel(x, y);
      const int grau = (qGray(punkt) / 17) * 17;
      const int deckung = (qAlpha(punkt) / 17) * 17;
      const QRgb farbe = deckung == 0 ? qRgba(0, 0, 0, 0) : qRgba(grau, grau, grau, deckung);
      auto gefunden = index.find(farbe);
      if (gefunden == index.end()) {
        gefunden = index.insert(farbe, static_cast<int>(palette.size()));
        palette.append(farbe);
      }
      punkte.push_back(gefunden.value());
    }
  }
  QImage ergebnis(farbig.size(), QImage::Format_Indexed8);
  ergebnis.setColorTable(palette);
  std::size_t i = 0;
  for (int y = 0; y < ergebnis.height(); ++y) {
    for (int x = 0; x < ergebnis.width(); ++x) {
      ergebnis.setPixel(x, y, static_cast<uint>(punkte[i++]));
    }
  }
  return ergebnis;
}

bool SchreibeSvg(const QString& datei) {
  QFile ausgabe(datei);
  if (!ausgabe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    return false;
  }
  QTextStream text(&ausgabe);
  text << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       << "<!-- Linkfeger: a grey feather laid diagonally -->\n"
       << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" "
          "height=\"256\" viewBox=\"0 0 256 256\">\n"
       << "  <g stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
  for (const Teil& teil : Feder()) {
    const bool geschlossen = QString::fromLatin1(teil.pfad).endsWith(u'Z');
    text << "    <path d=\"" << AlsSvgPfad(Drehung().map(AlsPfad(teil.pfad)))
         << (geschlossen ? " Z" : "") << "\" fill=\"" << teil.fuellung << "\" stroke=\""
         << teil.linie << "\" stroke-width=\"" << teil.linienbreite << "\"/>\n";
  }
  text << "  </g>\n</svg>\n";
  return text.status() == QTextStream::Ok;
}

}  // namespace

int main(int argc, char* argv[]) {
  QGuiApplication anwendung(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "Aufruf: zeichne-symbol VERZEICHNIS\n");
    return 2;
  }
  const QString ziel = QString::fromLocal8Bit(argv[1]);
  bool gut = SchreibeSvg(ziel + QStringLiteral("/linkfeger.svg"));
  for (const int groesse : {32, 48, 64, 128, 256}) {
    QImage bild = Zeichne(groesse);
    if (groesse == 32) {
      bild = MitPalette(bild);
    }
    gut = bild.save(ziel + QStringLiteral("/linkfeger-%1.png").arg(groesse)) && gut;
  }
  if (!gut) {
    std::fprintf(stderr, "zeichne-symbol: konnte nicht schreiben\n");
    return 1;
  }
  return 0;
}
