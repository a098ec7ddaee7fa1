/*
 * Shows a running conversion by asking a callback for its state and writing the answer into
 * labels. A timer repeats that refresh, beginning with showEvent and ending with hideEvent, and
 * showEvent starts the clock for the elapsed time as well. Close requests and Escape are swallowed
 * here, so the owner's hide() is what takes the window away.
 */
#include "gui/Fortschrittsfenster.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace linkfeger {

namespace {
constexpr int kTaktInMs = 250;
constexpr int kVerzeichnisbreite = 360;
}  // namespace

QString AlsDauer(qint64 millisekunden) {
  // Integer division drops the part of a second: 59999 ms give 59 and show as "0:59".
  const qint64 sekunden = millisekunden / 1000;
  // Minutes are padded to two digits only when an hour stands before them: 65 s give "1:05", while
  // 3725 s give "02:05" here and "1:02:05" below.
  const QString mmss = QStringLiteral("%1:%2")
                           .arg(sekunden / 60 % 60, sekunden >= 3600 ? 2 : 1, 10, QChar(u'0'))
                           .arg(sekunden % 60, 2, 10, QChar(u'0'));
  return sekunden >= 3600 ? QStringLiteral("%1:%2").arg(sekunden / 3600).arg(mmss) : mmss;
}

Fortschrittsfenster::Fortschrittsfenster(std::function<Fortschritt()> stand, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      stand_(std::move(stand)),
      betrachtet_(new QLabel(this)),
      umbenannt_(new QLabel(this)),
      links_(new QLabel(this)),
      verzeichnis_(new QLabel(this)),
      dauer_(new QLabel(this)) {
  setObjectName(QStringLiteral("Fortschrittsfenster"));
  setWindowTitle(QStringLiteral("Linkfeger"));
  setWindowModality(Qt::ApplicationModal);
  auto* spalte = new QVBoxLayout(this);
  spalte->addWidget(new QLabel(QStringLiteral("Linkfeger arbeitet. Bitte warten Sie, bis die "
                                              "Konvertierung beendet ist."),
                               this));
  verzeichnis_->setObjectName(QStringLiteral("Verzeichnis"));
  // Directory names are arbitrary text; without this QLabel could take one that looks like markup
  // for rich text.
  verzeichnis_->setTextFormat(Qt::PlainText);
  // A fixed width: a long path must not make the window grow.
  verzeichnis_->setFixedWidth(kVerzeichnisbreite);
  dauer_->setObjectName(QStringLiteral("Dauer"));
  spalte->addWidget(verzeichnis_);
  auto* zahlen = new QFormLayout;
  zahlen->addRow(QStringLiteral("Einträge betrachtet:"), betrachtet_);
  zahlen->addRow(QStringLiteral("Dateien umbenannt:"), umbenannt_);
  zahlen->addRow(QStringLiteral("Links angepasst:"), links_);
  zahlen->addRow(QStringLiteral("Verstrichene Zeit:"), dauer_);
  spalte->addLayout(zahlen);
  // Ties the dialog to its layout's size hint, so the user cannot resize it.
  spalte->setSizeConstraint(QLayout::SetFixedSize);
  takt_.setInterval(kTaktInMs);
  connect(&takt_, &QTimer::timeout, this, &Fortschrittsfenster::Aktualisiere);
  // Calls stand_ during construction, so whatever the callback reads must exist before the window
  // does.
  Aktualisiere();
}

void Fortschrittsfenster::Aktualisiere() {
  const Fortschritt jetzt = stand_();
  betrachtet_->setText(QString::number(jetzt.betrachtet));
  umbenannt_->setText(QString::number(jetzt.umbenannt));
  links_->setText(QString::number(jetzt.links));
  // Compares the full path, since the label may hold a shortened one; text is measured and elided
  // again only when the directory changes.
  if (jetzt.verzeichnis != volleVerzeichnis_) {
    volleVerzeichnis_ = jetzt.verzeichnis;
    verzeichnis_->setText(verzeichnis_->fontMetrics().elidedText(volleVerzeichnis_, Qt::ElideMiddle,
                                                                 verzeichnis_->width()));
    verzeichnis_->setToolTip(volleVerzeichnis_);
  }
  // Before the first showing the clock has not been started and has no usable elapsed time, hence
  // 0.
  dauer_->setText(AlsDauer(uhr_.isValid() ? uhr_.elapsed() : 0));
}

void Fortschrittsfenster::reject() {
  // Escape would close a dialog; this one stays until the run has ended.
}

// hide() sends no close event, so ignoring this one does not hold up the owner.
void Fortschrittsfenster::closeEvent(QCloseEvent* ereignis) { ereignis->ignore(); }

void Fortschrittsfenster::showEvent(QShowEvent* ereignis) {
  // Started before the refresh, so that the first time displayed already counts from this showing.
  uhr_.start();
  Aktualisiere();
  takt_.start();
  QDialog::showEvent(ereignis);
}

void Fortschrittsfenster::hideEvent(QHideEvent* ereignis) {
  takt_.stop();
  QDialog::hideEvent(ereignis);
}

}  // namespace linkfeger
