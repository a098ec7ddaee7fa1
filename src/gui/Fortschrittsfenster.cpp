#include "gui/Fortschrittsfenster.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace linkfeger {

namespace {
constexpr int kTaktInMs = 250;
}

Fortschrittsfenster::Fortschrittsfenster(std::function<Fortschritt()> stand, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      stand_(std::move(stand)),
      betrachtet_(new QLabel(this)),
      umbenannt_(new QLabel(this)),
      links_(new QLabel(this)) {
  setObjectName(QStringLiteral("Fortschrittsfenster"));
  setWindowTitle(QStringLiteral("Linkfeger"));
  setWindowModality(Qt::ApplicationModal);
  auto* spalte = new QVBoxLayout(this);
  spalte->addWidget(new QLabel(QStringLiteral("Linkfeger arbeitet. Bitte warten Sie, bis die "
                                              "Konvertierung beendet ist."),
                               this));
  auto* zahlen = new QFormLayout;
  zahlen->addRow(QStringLiteral("Einträge betrachtet:"), betrachtet_);
  zahlen->addRow(QStringLiteral("Dateien umbenannt:"), umbenannt_);
  zahlen->addRow(QStringLiteral("Links angepasst:"), links_);
  spalte->addLayout(zahlen);
  spalte->setSizeConstraint(QLayout::SetFixedSize);
  takt_.setInterval(kTaktInMs);
  connect(&takt_, &QTimer::timeout, this, &Fortschrittsfenster::Aktualisiere);
  Aktualisiere();
}

void Fortschrittsfenster::Aktualisiere() {
  const Fortschritt jetzt = stand_();
  betrachtet_->setText(QString::number(jetzt.betrachtet));
  umbenannt_->setText(QString::number(jetzt.umbenannt));
  links_->setText(QString::number(jetzt.links));
}

void Fortschrittsfenster::reject() {
  // Escape would close a dialog; this one stays until the run has ended.
}

void Fortschrittsfenster::closeEvent(QCloseEvent* ereignis) { ereignis->ignore(); }

void Fortschrittsfenster::showEvent(QShowEvent* ereignis) {
  Aktualisiere();
  takt_.start();
  QDialog::showEvent(ereignis);
}

void Fortschrittsfenster::hideEvent(QHideEvent* ereignis) {
  takt_.stop();
  QDialog::hideEvent(ereignis);
}

}  // namespace linkfeger
