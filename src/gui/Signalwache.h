// SIGTERM and SIGHUP (a logout) as a Qt signal on the UI thread.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace linkfeger {

/// While it lives, SIGTERM and SIGHUP no longer end the process: each is
/// written to a pipe by the handler (the one thing a handler may safely do),
/// and the UI thread emits Empfangen for it from its event loop. At most one
/// may live at a time; the previous dispositions come back when it goes.
class Signalwache : public QObject {
  Q_OBJECT

 public:
  explicit Signalwache(QObject* parent = nullptr);
  ~Signalwache() override;
  Signalwache(const Signalwache&) = delete;
  Signalwache& operator=(const Signalwache&) = delete;

 signals:
  void Empfangen(int signal);

 private:
  void LiesPipe();

  QSocketNotifier* melder_ = nullptr;
};

}  // namespace linkfeger
