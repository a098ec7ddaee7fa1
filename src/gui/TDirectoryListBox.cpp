#include "gui/TDirectoryListBox.h"

#include <unistd.h>

#include <QCollator>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "dateisystem/Dateisystem.h"
#include "engine/EAFehler.h"
#include "gui/Hosttext.h"
#include "gui/Laufwerke.h"
#include "gui/Meldungen.h"

namespace linkfeger {

namespace {

constexpr int kPfadRolle = Qt::UserRole;
constexpr int kEbenenRolle = Qt::UserRole + 1;
constexpr int kEintragshoehe = 16;
constexpr int kEinrueckung = 8;

// Draws each entry moved to the right by its level.
class Einrueckung : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* maler, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem verschoben(option);
    verschoben.rect.setLeft(verschoben.rect.left() + Versatz(index));
    QStyledItemDelegate::paint(maler, verschoben, index);
  }

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize groesse = QStyledItemDelegate::sizeHint(option, index);
    return {groesse.width() + Versatz(index), kEintragshoehe};
  }

 private:
  static int Versatz(const QModelIndex& index) {
    return index.data(kEbenenRolle).toInt() * kEinrueckung;
  }
};

std::string AktuellesVerzeichnis() {
  std::vector<char> puffer(4096);
  while (::getcwd(puffer.data(), puffer.size()) == nullptr) {
    if (errno != ERANGE) {
      throw EInOutError::AusErrno(errno);
    }
    puffer.resize(puffer.size() * 2);
  }
  return puffer.data();
}

// The directory's visible subdirectories, sorted as the desktop's file
// managers sort them: by the rules of the user's language, without regard
// to case, and numbers by their value ("Bild 2" before "Bild 10").
std::vector<std::string> Unterverzeichnisse(Dateisystem& dateisystem, const std::string& pfad) {
  struct Name {
    std::string bytes;
    QCollatorSortKey schluessel;
  };
  std::vector<Name> namen;
  std::unique_ptr<Auflistung> auflistung;
  if (dateisystem.ListeAuf(pfad, auflistung) != 0) {
    return {};
  }
  // Without a language of the user's (the C locale), the window's own:
  // the C locale would sort by code point, Z before a and Ä after z.
  const QLocale sprache =
      QLocale().language() == QLocale::C ? QLocale(QLocale::German, QLocale::Germany) : QLocale();
  QCollator sortierung{sprache};
  sortierung.setNumericMode(true);
  sortierung.setCaseSensitivity(Qt::CaseInsensitive);
  Eintrag eintrag;
  while (auflistung->Naechster(eintrag)) {
    if (eintrag.verzeichnis && !eintrag.name.empty() && eintrag.name[0] != '.') {
      namen.push_back({eintrag.name, sortierung.sortKey(AlsAnzeige(eintrag.name))});
    }
  }
  // Names the collation holds equal ("a" and "A") still come in one order.
  std::sort(namen.begin(), namen.end(), [](const Name& a, const Name& b) {
    const int vergleich = a.schluessel.compare(b.schluessel);
    return vergleich != 0 ? vergleich < 0 : a.bytes < b.bytes;
  });
  std::vector<std::string> sortiert;
  sortiert.reserve(namen.size());
  for (Name& name : namen) sortiert.push_back(std::move(name.bytes));
  return sortiert;
}

}  // namespace

EStringListError::EStringListError(int index)
    : std::runtime_error("Der Index der Liste überschreitet das Maximum (" + std::to_string(index) +
                         ")") {}

TDirectoryListBox::TDirectoryListBox(Dateisystem& dateisystem, const Laufwerksquelle& laufwerke,
                                     QWidget* parent)
    : QListWidget(parent), dateisystem_(dateisystem), laufwerke_(laufwerke) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegate(new Einrueckung(this));
  setIconSize(QSize(kEintragshoehe, kEintragshoehe));
  setUniformItemSizes(true);
  connect(this, &QListWidget::itemDoubleClicked, this, [this] { OeffneAusgewaehlten(); });
  try {
    verzeichnis_ = AktuellesVerzeichnis();
  } catch (const EInOutError&) {
    // The working directory has gone away under us; the root is always there.
    verzeichnis_ = "/";
  }
  BaueAuf();
}

int TDirectoryListBox::AusgewaehlterIndex() const {
  const QList<QListWidgetItem*> auswahl = selectedItems();
  return auswahl.isEmpty() ? -1 : row(auswahl.first());
}

std::string TDirectoryListBox::PfadVonEintrag(int index) const {
  if (index < 0 || index >= count()) {
    throw EStringListError(index);
  }
  return item(index)->data(kPfadRolle).toByteArray().toStdString();
}

void TDirectoryListBox::OeffneVerzeichnis(const std::string& pfad) {
  if (::chdir(pfad.c_str()) != 0) {
    throw EInOutError::AusErrno(errno);
  }
  std::string neu;
  try {
    neu = AktuellesVerzeichnis();
  } catch (const EInOutError&) {
    // Go back, so that the list and the working directory still agree; if
    // that fails too, the first failure is still the one to report.
    [[maybe_unused]] const int zurueck = ::chdir(verzeichnis_.c_str());
    throw;
  }
  if (neu == verzeichnis_) {
    return;
  }
  verzeichnis_ = neu;
  BaueAuf();
}

void TDirectoryListBox::SetzeLaufwerk(const QString& wurzel) {
  if (wurzel == wurzel_) {
    return;
  }
  if (const auto zuletzt = zuletztGeoeffnet_.constFind(wurzel);
      zuletzt != zuletztGeoeffnet_.constEnd()) {
    try {
      OeffneVerzeichnis(*zuletzt);
      if (wurzel_ == wurzel) {
        return;
      }
    } catch (const EInOutError&) {
      // Gone since, or no longer ours to enter: the root is what is left.
    }
  }
  OeffneVerzeichnis(AlsHostpfad(wurzel));
}

void TDirectoryListBox::LadeNeu(const std::string& verzeichnis, const std::string& auswahl) {
  // When `verzeichnis` is gone, the working directory stays where it was; if
  // that directory has been renamed, getcwd names it as it is now.
  [[maybe_unused]] const int gewechselt = ::chdir(verzeichnis.c_str());
  verzeichnis_ = AktuellesVerzeichnis();
  BaueAuf();
  WaehleAus(auswahl);
}

std::string TDirectoryListBox::AusgewaehlterPfad() const {
  const int index = AusgewaehlterIndex();
  return index < 0 ? std::string() : PfadVonEintrag(index);
}

void TDirectoryListBox::WaehleAus(const std::string& pfad) {
  for (int zeile = 0; zeile < count(); ++zeile) {
    if (PfadVonEintrag(zeile) == pfad) {
      setCurrentRow(zeile);
      return;
    }
  }
}

void TDirectoryListBox::keyPressEvent(QKeyEvent* ereignis) {
  if (ereignis->key() == Qt::Key_Return || ereignis->key() == Qt::Key_Enter) {
    OeffneAusgewaehlten();
    return;
  }
  if (ereignis->key() == Qt::Key_F5) {
    FuehreGeschuetztAus(this, [this] { LadeNeu(verzeichnis_, AusgewaehlterPfad()); });
    return;
  }
  QListWidget::keyPressEvent(ereignis);
}

void TDirectoryListBox::OeffneAusgewaehlten() {
  FuehreGeschuetztAus(this, [this] {
    const int index = AusgewaehlterIndex();
    if (index >= 0) {
      OeffneVerzeichnis(PfadVonEintrag(index));
    }
  });
}

void TDirectoryListBox::BaueAuf() {
  wurzel_ = laufwerke_.WurzelVon(AlsQtPfad(verzeichnis_));
  // The volume's root without its trailing "/": "" for "/", "/media/stick"
  // for a stick. The entries' paths are formed from it and the names below.
  std::string laufwerksteil = AlsHostpfad(wurzel_);
  while (!laufwerksteil.empty() && laufwerksteil.back() == '/') {
    laufwerksteil.pop_back();
  }
  if (verzeichnis_.compare(0, laufwerksteil.size(), laufwerksteil) != 0 ||
      (verzeichnis_.size() > laufwerksteil.size() && verzeichnis_[laufwerksteil.size()] != '/')) {
    laufwerksteil.clear();
    wurzel_ = QStringLiteral("/");
  }
  std::vector<std::string> namen;
  for (std::size_t anfang = laufwerksteil.size(); anfang < verzeichnis_.size();) {
    const std::size_t ende = std::min(verzeichnis_.find('/', anfang + 1), verzeichnis_.size());
    if (ende > anfang + 1) {
      namen.push_back(verzeichnis_.substr(anfang + 1, ende - anfang - 1));
    }
    anfang = ende;
  }

  clear();
  FuegeEintragHinzu(wurzel_, laufwerksteil + "/", 0, true);
  std::string pfad = laufwerksteil;
  for (std::size_t ebene = 1; ebene <= namen.size(); ++ebene) {
    pfad += "/" + namen[ebene - 1];
    const bool geoeffnet = ebene == namen.size();
    // The opened directory's own entry carries its path as the system reports
    // it, which is the same as the joined names.
    FuegeEintragHinzu(AlsAnzeige(namen[ebene - 1]), geoeffnet ? verzeichnis_ : pfad,
                      static_cast<int>(ebene), true);
  }
  const int geoeffneteZeile = count() - 1;
  const std::string praefix = verzeichnis_.back() == '/' ? verzeichnis_ : verzeichnis_ + "/";
  for (const std::string& name : Unterverzeichnisse(dateisystem_, verzeichnis_)) {
    FuegeEintragHinzu(AlsAnzeige(name), praefix + name, static_cast<int>(namen.size()) + 1, false);
  }
  setCurrentRow(geoeffneteZeile);
  zuletztGeoeffnet_.insert(wurzel_, verzeichnis_);
}

void TDirectoryListBox::FuegeEintragHinzu(const QString& text, const std::string& pfad, int ebene,
                                          bool offen) {
  auto* eintrag = new QListWidgetItem(
      style()->standardIcon(offen ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon), text, this);
  eintrag->setData(kPfadRolle, QByteArray::fromStdString(pfad));
  eintrag->setData(kEbenenRolle, ebene);
}

}  // namespace linkfeger
