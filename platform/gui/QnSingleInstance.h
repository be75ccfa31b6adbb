// One instance per user: the first one listens on a local socket in the user's runtime folder, a later
// one hands its request over and exits. Requests are names of registered messages, with a text only for
// the URI to open (at most 1024 bytes), the shell's open command and the show command of the window;
// nothing that carries a pointer crosses between processes.
#pragma once

#include "QnWnd.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>

class QLocalServer;
class QLocalSocket;

constexpr int QN_HANDOVER_MAX_URI = 1024;
constexpr int QN_HANDOVER_MAX_SHELL_COMMAND = 519;

class QnSingleInstance : public QObject {
 public:
  explicit QnSingleInstance(QObject* parent = nullptr);
  ~QnSingleInstance() override;

  // The folder of the socket: "$XDG_RUNTIME_DIR/qnzv", else "/tmp/qnzv-<uid>"; created owner-only.
  // Empty, with a message, when it exists but is not a folder of this user closed to the others.
  static QString socketFolder(QString* error = nullptr);
  // The socket, named after the main window class.
  static QString socketPath(QString* error = nullptr);
  // The requests that may be handed over.
  static bool isRequestAllowed(const QString& name, const QByteArray& payload, QString* why = nullptr);

  // Becomes the first instance and listens. False when another instance already does (`error` empty)
  // or on failure (`error` says why).
  bool listen(QString* error = nullptr);
  bool isListening() const;

  // Hands one request to the first instance: true when it accepted it.
  static bool sendRequest(const QString& name, const QByteArray& payload = {}, QString* error = nullptr,
                          int timeoutMs = 3000);

  // Called on this object's thread for each accepted request, with the registered id of its name.
  using Handler = std::function<void(const QString& name, uint32_t messageId, const QByteArray& payload)>;
  void setHandler(Handler h) { handler_ = std::move(h); }
  // Also posts each request to a window as its registered message (wParam 0, lParam 0); the text of
  // the request waits in takePayload().
  void setTargetWindow(QnHwnd wnd) { target_ = wnd; }
  QByteArray takePayload(const QString& name);
  // The texts of a request waiting in takePayload(); past the bound a further one is refused as busy.
  int pendingCount(const QString& name) const;
  void setMaxPending(int n) { maxPending_ = n; }

 private:
  void onConnection();
  void onData(QLocalSocket* s);
  QLocalServer* server_ = nullptr;
  int lockFd_ = -1;
  QString lockPath_;
  Handler handler_;
  QnHwnd target_ = 0;
  std::map<QString, std::deque<QByteArray>> pending_;
  int maxPending_ = 256;
};
