/*
 * Builds the program's message boxes and turns escaped exceptions into error boxes. The public
 * functions prepare text and details, and all of them end in ZeigeBox, which installs the German
 * button texts, calls the observer if one is set and blocks until the box is closed. Problemabsatz
 * and Problemdetails share the limit kGenannteProbleme, so the paragraph points to the details
 * exactly when they list the problems.
 */
#include "gui/Meldungen.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTranslator>
#include <QWidget>
#include <exception>
#include <new>

#include "engine/EAFehler.h"
#include "gui/Hosttext.h"

namespace linkfeger {

namespace {

Meldungsbeobachter& Beobachter() {
  // Local to the function, so it is constructed on first use, whatever the order in which other
  // statics are initialized.
  static Meldungsbeobachter beobachter;
  return beobachter;
}

// The box's own button for its details area speaks German, as the rest of
// the program does, without a translation file to install.
class Boxtexte : public QTranslator {
 public:
  using QTranslator::QTranslator;
  // No file is ever loaded, so the base class would report itself empty although translate has
  // texts to give.
  bool isEmpty() const override { return false; }
  QString translate(const char* kontext, const char* quelle, const char* /*disambiguation*/,
                    int /*n*/) const override {
    if (qstrcmp(kontext, "QMessageBox") != 0) {
      // A null string means "no translation here": Qt goes on to other translators and finally to
      // the source text.
      return {};
    }
    if (qstrcmp(quelle, "Show Details...") == 0) {
      return QStringLiteral("Details einblenden …");
    }
    if (qstrcmp(quelle, "Hide Details...") == 0) {
      return QStringLiteral("Details ausblenden …");
    }
    return {};
  }
};

void InstalliereBoxtexte() {
  static Boxtexte* texte = nullptr;
  // Without an application object nothing is installed and the pointer stays null, so a later box
  // tries again. The application owns the translator as its parent.
  if (texte == nullptr && QCoreApplication::instance() != nullptr) {
    texte = new Boxtexte(QCoreApplication::instance());
    QCoreApplication::installTranslator(texte);
  }
}

void ZeigeBox(QWidget* besitzer, QMessageBox::Icon symbol, const QString& text,
              const QString& details = {}) {
  InstalliereBoxtexte();
  QMessageBox box(symbol, QStringLiteral("Linkfeger"), text, QMessageBox::Ok, besitzer);
  // Messages can contain file names, which must not be read as markup.
  box.setTextFormat(Qt::PlainText);
  if (!details.isEmpty()) {
    box.setDetailedText(details);
  }
  box.setWindowModality(Qt::ApplicationModal);
  if (Beobachter()) {
    Beobachter()(box);
  }
  box.exec();
}

}  // namespace

void ZeigeMeldungsbox(QWidget* besitzer, const QString& text) {
  ZeigeBox(besitzer, QMessageBox::NoIcon, text);
}

QString Problemabsatz(const std::vector<Problem>& probleme) {
  const std::size_t anzahl = probleme.size();
  QString absatz = anzahl == 1 ? QStringLiteral("1 Problem ist geblieben:")
                               : QStringLiteral("%1 Probleme sind geblieben:").arg(anzahl);
  for (std::size_t i = 0; i < anzahl && i < kGenannteProbleme; ++i) {
    absatz += QStringLiteral("\n• ") + QString::fromStdString(probleme[i].text);
  }
  // With 4 problems three are named and rest is 1, giving the singular sentence; with 5 it is 2
  // and the plural is used.
  if (anzahl > kGenannteProbleme) {
    const std::size_t rest = anzahl - kGenannteProbleme;
    absatz += rest == 1 ? QStringLiteral("\nEin weiteres steht in den Details.")
                        : QStringLiteral("\n%1 weitere stehen in den Details.").arg(rest);
  }
  return absatz;
}

void ZeigeProblembox(QWidget* besitzer, const QString& bericht,
                     const std::vector<Problem>& probleme, const QString& zusatzdetails) {
  if (probleme.empty()) {
    ZeigeBox(besitzer, QMessageBox::NoIcon, bericht, zusatzdetails);
    return;
  }
  QString details = Problemdetails(probleme);
  // Problemdetails already ends in a line break, so this second one leaves a blank line before the
  // additional details. With three problems or fewer its text is empty and no separator is needed.
  if (!details.isEmpty() && !zusatzdetails.isEmpty()) details += u'\n';
  ZeigeBox(besitzer, QMessageBox::Warning,
           bericht + QStringLiteral("\n\n") + Problemabsatz(probleme), details + zusatzdetails);
}

QString Problemdetails(const std::vector<Problem>& probleme) {
  QString details;
  // The first problems are repeated here, so the details can be read as a complete list.
  if (probleme.size() > kGenannteProbleme) {
    for (const Problem& problem : probleme) {
      details += QString::fromStdString(problem.text) + u'\n';
    }
  }
  return details;
}

void ZeigeFehlerbox(QWidget* besitzer, const std::string& meldung, const QString& details) {
  // The full stop is applied to the bytes first; AlsMeldung then decodes them, even where a path
  // in the message is not UTF-8.
  ZeigeBox(besitzer, QMessageBox::Critical, AlsMeldung(MitSchlusspunkt(meldung)), details);
}

void FuehreGeschuetztAus(QWidget* besitzer, const std::function<void()>& handler) noexcept {
  // The box is shown inside the catch clause, so the failure's message needs
  // no copy; if even the box fails, there is nothing left to tell the user.
  const auto zeige = [besitzer](const char* meldung, const QString& details = {}) noexcept {
    // Both this lambda and the function around it are noexcept, so an exception leaving the box
    // would end the program.
    try {
      ZeigeFehlerbox(besitzer, meldung, details);
    } catch (...) {
    }
  };
  try {
    handler();
  } catch (const FehlerMitDetails& fehler) {
    zeige(fehler.what(), fehler.Details());
  } catch (const std::bad_alloc&) {
    zeige("Zu wenig Arbeitsspeicher");
  } catch (const std::exception& fehler) {
    zeige(fehler.what());
  } catch (...) {
    zeige("Unbekannter Fehler");
  }
}

void SetzeMeldungsbeobachter(Meldungsbeobachter beobachter) {
  Beobachter() = std::move(beobachter);
}

}  // namespace linkfeger
