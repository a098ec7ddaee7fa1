// The undo from end to end: the journal read and checked (Journalpruefung),
// its groups read again one by one, the last first (Ruecknahmeplan), and
// taken back (Ruecknahmeausfuehrung).
#include "lauf/Rueckgaengig.h"

#include <fcntl.h>

#include <cerrno>
#include <functional>
#include <vector>

#include "dateisystem/PosixDateisystem.h"
#include "dateisystem/SimulierendesDateisystem.h"
#include "dateisystem/VerankertesDateisystem.h"
#include "lauf/Darstellung.h"
#include "lauf/Journalleser.h"
#include "lauf/Ruecknahmeausfuehrung.h"
#include "lauf/Ruecknahmeplan.h"

namespace linkfeger {
namespace {

// Opens the journal and reads its plan. Returns 0, or the errno / EINVAL
// with `grund` set.
int LiesPlan(const std::string& journal, Journalleser& leser, Journalplan& plan,
             std::string& grund) {
  if (const int f = leser.Oeffne(journal, grund)) return f;
  if (!plan.Lies(leser, grund)) return EINVAL;
  return 0;
}

// Checks every path of `plan` on `pruefen` and takes the steps back on
// `fs`; both take paths relative to the start directory, which stands at
// `baum` now.
int NimmZurueck(const Journalleser& leser, Journalplan& plan, Dateisystem& pruefen, Dateisystem& fs,
                const std::string& baum, Rueckgaengigbericht& bericht, std::string& grund,
                const std::atomic<bool>* anhalten,
                const std::function<void(const std::string&)>& vergiss = {}) {
  if (!plan.PruefeWege(leser, pruefen, grund)) return EINVAL;
  Ruecknahmeausfuehrung ausfuehrung(fs, baum, bericht,
                                    [&plan](std::int64_t nr) { return plan.Orte(nr); });
  Gruppe gruppe;
  // The directories of the groups taken back last, each beneath the one
  // before.
  std::vector<std::string> offen;
  for (std::size_t i = plan.Gruppen(); i-- > 0;) {
    // A safe point: between two entries, never between a page's
    // replacement and its work file.
    if (anhalten && anhalten->load() && !gruppe.ersetzen) {
      bericht.angehalten = true;
      break;
    }
    if (!plan.LiesGruppe(leser, i, gruppe, grund)) return EIO;
    if (vergiss && gruppe.in >= 0) {
      // The run went depth first: going backwards, a directory that the
      // groups leave is done with for good.
      const std::string ort = plan.OrtNachDemLauf(gruppe.in);
      const auto darin = [&ort](const std::string& oben) {
        return oben.empty() || ort == oben ||
               (ort.starts_with(oben) && ort.size() > oben.size() && ort[oben.size()] == '/');
      };
      while (!offen.empty() && !darin(offen.back())) {
        vergiss(offen.back());
        offen.pop_back();
      }
      if (offen.empty() || offen.back() != ort) offen.push_back(ort);
    }
    ausfuehrung.Los(gruppe);
  }
  if (!bericht.angehalten) ausfuehrung.Beende();
  return 0;
}

}  // namespace

int NimmLaufZurueck(const std::string& journal, bool probelauf, Rueckgaengigbericht& bericht,
                    std::string& grund, const std::string& ort, const std::atomic<bool>* anhalten) {
  Journalleser leser;
  Journalplan plan;
  if (const int f = LiesPlan(journal, leser, plan, grund)) return f;
  // A run killed before its first line changed nothing: nothing to undo.
  if (plan.Leer()) return 0;

  // The journal's paths lie below its start directory; on the disk they are
  // taken below where the tree stands now.
  const std::string baum = ort.empty() ? plan.Start() : ort;
  const int wurzel = open(baum.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (wurzel < 0) {
    const int f = errno;
    grund = (ort.empty() ? "das Startverzeichnis " + Anzeigepfad(baum) + " des Laufs"
                         : "das Verzeichnis " + Anzeigepfad(baum)) +
            (f == ENOENT ? std::string(" gibt es nicht mehr")
                         : " lässt sich nicht öffnen (" + Systemfehlertext(f) + ")") +
            kNichtsVeraendert;
    return EINVAL;
  }
  VerankertesDateisystem verankert(wurzel);
  if (!probelauf) {
    return NimmZurueck(leser, plan, verankert, verankert, baum, bericht, grund, anhalten);
  }
  PosixDateisystem lesend(PosixDateisystem::Lesen::kOhneZugriffszeit);
  SimulierendesDateisystem simulation(lesend, lesend);
  UnterStart simuliert(simulation, baum);
  return NimmZurueck(
      leser, plan, verankert, simuliert, baum, bericht, grund, anhalten,
      [&](const std::string& verzeichnis) { simulation.Vergiss(Unterpfad(baum, verzeichnis)); });
}

int NimmLaufZurueckAuf(const std::string& journal, Dateisystem& fs, Rueckgaengigbericht& bericht,
                       std::string& grund) {
  Journalleser leser;
  Journalplan plan;
  if (const int f = LiesPlan(journal, leser, plan, grund)) return f;
  if (plan.Leer()) return 0;
  UnterStart unterStart(fs, plan.Start());
  return NimmZurueck(leser, plan, unterStart, unterStart, plan.Start(), bericht, grund, nullptr);
}

}  // namespace linkfeger
