/*
 * Builds the icon from one embedded PNG per size, so 48 loads linkfeger-48.png.
 */
#include "gui/Programmsymbol.h"

namespace linkfeger {

QIcon Programmsymbol() {
  QIcon symbol;
  for (const int groesse : {32, 48, 64, 128, 256}) {
    symbol.addFile(QStringLiteral(":/linkfeger/linkfeger-%1.png").arg(groesse),
                   QSize(groesse, groesse));
  }
  return symbol;
}

}  // namespace linkfeger
