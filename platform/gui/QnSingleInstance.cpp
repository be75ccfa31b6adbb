/*
 * Makes one process per user the first instance and lets later ones hand their requests to it over
 * a local socket. A file lock decides who is first, and the socket is created only while that lock
 * is held. A request travels as one frame per connection and is answered by a single byte: A for
 * accepted, B for busy, R for refused. Sender and receiver apply the same isRequestAllowed rules.
 * An accepted text waits in a queue under its request name until the target window, woken by a
 * posted message, collects it with takePayload.
 */
#include "QnSingleInstance.h"

#include "QnFrame.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const char kMagic[] = "QNZV1\n";
constexpr int kMagicLen = 6;
// Upper bound of a whole frame: the longest URI plus room for the magic, the name, its newline and
// the four length bytes.
constexpr int kMaxFrame = 64 + 4 + QN_HANDOVER_MAX_URI + 64;
constexpr int kClientTimeoutMs = 5000;

bool setError(QString* e, const QString& s) {
  if (e) *e = s;
  return false;
}

// Layout: magic, name, newline, payload length in four bytes with the lowest first, payload.
// WM_QNZV_SHOWAPP with the text "3" takes 6 + 15 + 1 + 4 + 1 = 27 bytes, and a length of 300 is
// written as 2C 01 00 00.
QByteArray frame(const QString& name, const QByteArray& payload) {
  QByteArray f(kMagic, kMagicLen);
  f += name.toLatin1();
  f += '\n';
  const uint32_t n = uint32_t(payload.size());
  for (int i = 0; i < 4; ++i) f += char((n >> (8 * i)) & 0xFF);
  f += payload;
  return f;
}

// Parses a complete frame: 1 done, 0 needs more, -1 malformed.
int parse(const QByteArray& buf, QString& name, QByteArray& payload) {
  if (buf.size() > kMaxFrame) return -1;
  // Compares only what has arrived, so a wrong start is rejected at once while a partial magic
  // such as "QNZ" just waits for more.
  const int have = int(std::min<qsizetype>(buf.size(), kMagicLen));
  if (std::memcmp(buf.constData(), kMagic, size_t(have)) != 0) return -1;
  if (buf.size() < kMagicLen) return 0;
  const int nl = int(buf.indexOf('\n', kMagicLen));
  // Without this limit, a peer that sends no newline would keep the name growing up to the full
  // frame size.
  if (nl < 0) return buf.size() - kMagicLen > 64 ? -1 : 0;
  if (buf.size() < nl + 1 + 4) return 0;
  uint32_t n = 0;
  for (int i = 0; i < 4; ++i) n |= uint32_t(uint8_t(buf[nl + 1 + i])) << (8 * i);
  if (n > uint32_t(kMaxFrame)) return -1;
  if (buf.size() < nl + 5 + qsizetype(n)) return 0;
  // Bytes after the payload make the frame malformed, since a connection carries exactly one
  // request.
  if (buf.size() > nl + 5 + qsizetype(n)) return -1;
  name = QString::fromLatin1(buf.mid(kMagicLen, nl - kMagicLen));
  payload = buf.mid(nl + 5, n);
  return 1;
}

// Asks the kernel for the user id of the connected process instead of relying on anything the peer
// sends; a failed query counts as a stranger.
bool peerIsThisUser(QLocalSocket* s) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(int(s->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
}

}  // namespace

QnSingleInstance::QnSingleInstance(QObject* parent) : QObject(parent) {}

QnSingleInstance::~QnSingleInstance() {
  // Closed while the lock is still held, so that the socket file removed here cannot be that of a
  // successor.
  if (server_) server_->close();  // removes the socket file
  if (lockFd_ >= 0) {
    // Unlinked while still held: an instance that opened it meanwhile sees that it is gone and retries.
    if (!lockPath_.isEmpty()) ::unlink(QFile::encodeName(lockPath_).constData());
    ::close(lockFd_);
  }
}

QString QnSingleInstance::socketFolder(QString* error) {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  const QString dir = !runtime.isEmpty() && runtime.startsWith('/') ? QString::fromLocal8Bit(runtime) + "/qnzv"
                                                                     : QStringLiteral("/tmp/qnzv-%1").arg(getuid());
  const QByteArray path = QFile::encodeName(dir);
  // An existing entry is accepted at this point because the checks below decide whether it is
  // usable.
  if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
    setError(error, QStringLiteral("%1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno))));
    return {};
  }
  struct stat st {};
  // lstat does not follow links, so a symbolic link under this name fails the folder test even if
  // it leads to a folder.
  if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    setError(error, QStringLiteral("%1 is not a folder").arg(dir));
    return {};
  }
  if (st.st_uid != getuid()) {
    setError(error, QStringLiteral("%1 belongs to another user").arg(dir));
    return {};
  }
  if (st.st_mode & 077) {
    // Ours but open to others: close it before trusting it.
    if (::chmod(path.constData(), 0700) != 0) {
      setError(error, QStringLiteral("%1 is open to other users").arg(dir));
      return {};
    }
  }
  return dir;
}

QString QnSingleInstance::socketPath(QString* error) {
  const QString dir = socketFolder(error);
  return dir.isEmpty() ? QString() : dir + "/JRV_ZV_MAINFRM";
}

// A request passes only if its name is listed here and its payload fits that name. The reason goes
// to `why`, which may be null.
bool QnSingleInstance::isRequestAllowed(const QString& name, const QByteArray& payload, QString* why) {
  if (name == "WM_QNZV_OPENURI2") {
    if (payload.isEmpty()) return setError(why, QStringLiteral("no URI to open"));
    if (payload.size() > QN_HANDOVER_MAX_URI)
      return setError(why, QStringLiteral("the URI is longer than %1 bytes").arg(QN_HANDOVER_MAX_URI));
    if (payload.contains('\0')) return setError(why, QStringLiteral("the URI holds a null byte"));
    return true;
  }
  if (name == "WM_DDE_EXECUTE") {
    if (payload.isEmpty() || payload.size() > QN_HANDOVER_MAX_SHELL_COMMAND || payload.contains('\0'))
      return setError(why, QStringLiteral("bad shell command"));
    return true;
  }
  if (name == "WM_QNZV_SHOWAPP") {
    // The show command of the window, one digit from 1 to 9 (none restores it).
    if (payload.isEmpty() || (payload.size() == 1 && payload[0] >= '1' && payload[0] <= '9')) return true;
    return setError(why, QStringLiteral("WM_QNZV_SHOWAPP carries a show command from 1 to 9"));
  }
  static const QStringList plain = {"WM_QNZV_NEWWINDOW", "WM_QNZV_CLOSEALLSERIES", "WM_QNZV_CLOSEAPP"};
  if (!plain.contains(name)) return setError(why, QStringLiteral("unknown request %1").arg(name));
  if (!payload.isEmpty()) return setError(why, QStringLiteral("%1 carries no text").arg(name));
  return true;
}

// False has two meanings: with an empty error another instance is already first, and with a
// message the attempt failed. Calling it again after success changes nothing.
bool QnSingleInstance::listen(QString* error) {
  if (error) error->clear();
  if (server_) return true;
  const QString path = socketPath(error);
  if (path.isEmpty()) return false;
  // The lock decides who is first; the socket file of a dead first instance is then stale.
  const QByteArray lock = QFile::encodeName(path + ".lock");
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    // O_CLOEXEC keeps the descriptor out of programs started later, which would otherwise go on
    // holding the lock after this process ends.
    fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return setError(error, QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return false;  // another instance is first
    }
    // The first instance unlinks its lock as it ends: a lock on a file no longer at the path counts
    // for nothing, and the path is tried again.
    struct stat held {}, named {};
    if (::fstat(fd, &held) != 0 || ::stat(lock.constData(), &named) != 0 || held.st_ino != named.st_ino ||
        held.st_dev != named.st_dev) {
      ::close(fd);
      fd = -1;
      if (attempt >= 8) return setError(error, QStringLiteral("%1: the lock file keeps changing").arg(path));
    }
  }
  // Allowed only under the lock: without it, this would remove the socket of a running first
  // instance.
  QLocalServer::removeServer(path);
  auto* server = new QLocalServer(this);
  server->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server->listen(path)) {
    const QString e = server->errorString();
    delete server;
    ::close(fd);
    return setError(error, QStringLiteral("%1: %2").arg(path, e));
  }
  // The descriptor stays open for the object's lifetime, because closing it releases the lock. The
  // members are set only after everything has succeeded, so a failed call can be repeated.
  lockFd_ = fd;
  lockPath_ = path + ".lock";
  server_ = server;
  connect(server_, &QLocalServer::newConnection, this, &QnSingleInstance::onConnection);
  return true;
}

bool QnSingleInstance::isListening() const { return server_ && server_->isListening(); }

void QnSingleInstance::onConnection() {
  while (QLocalSocket* s = server_->nextPendingConnection()) {
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    if (!peerIsThisUser(s)) {
      s->abort();
      continue;
    }
    // A peer that never completes its request is dropped.
    QTimer::singleShot(kClientTimeoutMs, s, [s] { s->abort(); });
    connect(s, &QLocalSocket::readyRead, this, [this, s] { onData(s); });
    // Data that came in before readyRead was connected may not be signalled again.
    if (s->bytesAvailable()) onData(s);
  }
}

void QnSingleInstance::onData(QLocalSocket* s) {
  QByteArray buf = s->property("qnBuf").toByteArray();
  // A stored buffer is at most kMaxFrame long, so at least one byte is always requested, and
  // reading one byte past the limit is what lets parse detect an oversized frame.
  buf += s->read(kMaxFrame + 1 - buf.size());
  QString name;
  QByteArray payload;
  const int r = parse(buf, name, payload);
  if (r == 0) {
    s->setProperty("qnBuf", buf);
    return;
  }
  s->setProperty("qnBuf", QByteArray());
  const bool ok = r == 1 && isRequestAllowed(name, payload);
  const bool showCommand = name == QLatin1String("WM_QNZV_SHOWAPP");
  // A flood of texts the window has not taken yet is refused as busy, so that memory and the
  // window's queue stay bounded whatever a peer sends.
  const bool busy = ok && target_ && !showCommand && !payload.isEmpty() && pendingCount(name) >= maxPending_;
  s->write(!ok ? "R" : busy ? "B" : "A", 1);
  s->flush();
  s->disconnectFromServer();
  if (!ok || busy) return;
  const uint32_t id = registerWindowMessage(name.toLatin1().constData());
  if (target_) {
    WPARAM w = 0;
    if (showCommand)
      w = payload.isEmpty() ? WPARAM(SW_RESTORE) : WPARAM(payload[0] - '0');
    else if (!payload.isEmpty())
      pending_[name].push_back(payload);
    QnPostMessage(target_, id, w, 0);
  }
  if (handler_) handler_(name, id, payload);
}

int QnSingleInstance::pendingCount(const QString& name) const {
  auto it = pending_.find(name);
  return it == pending_.end() ? 0 : int(it->second.size());
}

// Takes the oldest text of that name, so texts come out in order of arrival. The window should
// call it once per message, as each call removes one; an empty result means nothing is waiting.
QByteArray QnSingleInstance::takePayload(const QString& name) {
  auto it = pending_.find(name);
  if (it == pending_.end() || it->second.empty()) return {};
  QByteArray p = std::move(it->second.front());
  it->second.pop_front();
  return p;
}

// Blocks the caller. The timeout applies to each wait separately, so the whole call can last
// longer than timeoutMs.
bool QnSingleInstance::sendRequest(const QString& name, const QByteArray& payload, QString* error, int timeoutMs) {
  if (!isRequestAllowed(name, payload, error)) return false;
  const QString path = socketPath(error);
  if (path.isEmpty()) return false;
  QLocalSocket s;
  s.connectToServer(path);
  if (!s.waitForConnected(timeoutMs)) return setError(error, QStringLiteral("no first instance: %1").arg(s.errorString()));
  s.write(frame(name, payload));
  if (!s.waitForBytesWritten(timeoutMs)) return setError(error, s.errorString());
  while (s.bytesAvailable() < 1) {
    if (!s.waitForReadyRead(timeoutMs)) return setError(error, QStringLiteral("no answer from the first instance"));
  }
  // Stays 0 if the read yields nothing, which is then reported as a refusal.
  char answer = 0;
  s.read(&answer, 1);
  if (answer == 'B') return setError(error, QStringLiteral("the first instance is busy, %1 was not taken").arg(name));
  if (answer != 'A') return setError(error, QStringLiteral("the first instance refused %1").arg(name));
  return true;
}
