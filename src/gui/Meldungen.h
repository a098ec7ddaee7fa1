// The program's message boxes, and the error box that shows a failure that
// escapes an event handler.
#pragma once

#include <QString>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lauf/Problemliste.h"

class QMessageBox;
class QWidget;

namespace linkfeger {

/// Shows `text` in a box with the title "Linkfeger", one OK button and no
/// icon, modal to all windows of the program, and returns once the user has
/// closed it. The text is shown as plain text.
void ZeigeMeldungsbox(QWidget* besitzer, const QString& text);

/// Shows the report of a run that left problems: `bericht`, then a
/// paragraph with how many problems remain and the first kGenannteProbleme
/// of them, with a warning icon. When there are more, the paragraph says that
/// the rest are in the details area, which lists them all. Otherwise as
/// ZeigeMeldungsbox. `zusatzdetails`, unless empty, follows in the details
/// area (which the box then has, with or without problems).
inline constexpr std::size_t kGenannteProbleme = 3;
void ZeigeProblembox(QWidget* besitzer, const QString& bericht,
                     const std::vector<Problem>& probleme, const QString& zusatzdetails = {});

/// The paragraph of ZeigeProblembox, without the report before it.
QString Problemabsatz(const std::vector<Problem>& probleme);

/// The text of the details area for `probleme`: every problem, one a line;
/// empty when the paragraph names them all.
QString Problemdetails(const std::vector<Problem>& probleme);

/// Shows the error box: `meldung` (UTF-8) with the full-stop rule applied,
/// the title "Linkfeger", a stop icon and an OK button, and a details area
/// with `details` unless it is empty. Returns once closed.
void ZeigeFehlerbox(QWidget* besitzer, const std::string& meldung, const QString& details = {});

/// A failure whose error box has a details area as well.
class FehlerMitDetails : public std::runtime_error {
 public:
  FehlerMitDetails(const std::string& meldung, QString details)
      : std::runtime_error(meldung), details_(std::move(details)) {}
  const QString& Details() const { return details_; }

 private:
  QString details_;
};

/// Runs an event handler. A failure that escapes it is shown in the error
/// box, so that no exception ever reaches the Qt event loop: an exception's
/// what() as its message (and a FehlerMitDetails' details in the details
/// area), "Zu wenig Arbeitsspeicher" for exhausted memory,
/// "Unbekannter Fehler" for anything that is no std::exception.
void FuehreGeschuetztAus(QWidget* besitzer, const std::function<void()>& handler) noexcept;

/// For tests: while set, it is called with every box right before the box is
/// shown, on the UI thread. The box then runs modally as usual, so the
/// observer must arrange for it to be closed (for example by clicking its OK
/// button from a zero timer). An empty function removes the observer.
using Meldungsbeobachter = std::function<void(QMessageBox&)>;
void SetzeMeldungsbeobachter(Meldungsbeobachter beobachter);

}  // namespace linkfeger
