#include "GuiTestApp.h"
#include "QnSingleInstance.h"

#include <QLocalSocket>
#include <QProcess>

#include <sys/stat.h>

#include <filesystem>

using qnzvtest::TempDir;
namespace fs = std::filesystem;

namespace {

// Each test gets its own runtime folder, which the second process inherits.
class HandOver : public ::testing::Test {
 protected:
  void SetUp() override {
    guiApp();
    old_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(tmp_.path().string()));
  }
  void TearDown() override {
    if (old_.isEmpty())
      qunsetenv("XDG_RUNTIME_DIR");
    else
      qputenv("XDG_RUNTIME_DIR", old_);
  }
  // Runs the second instance with a request; answers its exit code.
  int second(const QStringList& args) {
    QProcess p;
    p.start(QNZV_HANDOVER_CLIENT, args);
    if (!p.waitForStarted(5000)) return -1;
    pumpUntil([&] { return p.state() == QProcess::NotRunning; }, 10000);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  }
  TempDir tmp_;
  QByteArray old_;
};

mode_t modeOf(const fs::path& p) {
  struct stat st {};
  lstat(p.c_str(), &st);
  return st.st_mode & 0777;
}

}  // namespace

TEST_F(HandOver, SocketFolderIsOwnerOnly) {
  QString error;
  const QString dir = QnSingleInstance::socketFolder(&error);
  ASSERT_FALSE(dir.isEmpty()) << error.toStdString();
  EXPECT_EQ(QString::fromStdString((tmp_.path() / "qnzv").string()), dir);
  EXPECT_EQ(0700u, modeOf(tmp_.path() / "qnzv"));
  EXPECT_TRUE(QnSingleInstance::socketPath().endsWith("/qnzv/JRV_ZV_MAINFRM"));
  // Opened to others by someone: closed again before use.
  chmod((tmp_.path() / "qnzv").c_str(), 0777);
  EXPECT_FALSE(QnSingleInstance::socketFolder().isEmpty());
  EXPECT_EQ(0700u, modeOf(tmp_.path() / "qnzv"));
  // A link or a file in its place is refused.
  fs::remove(tmp_.path() / "qnzv");
  fs::create_symlink(tmp_.path(), tmp_.path() / "qnzv");
  EXPECT_TRUE(QnSingleInstance::socketFolder(&error).isEmpty());
  EXPECT_FALSE(error.isEmpty());
}

TEST_F(HandOver, SecondProcessHandsItsUriToTheFirst) {
  QnSingleInstance first;
  QString error;
  ASSERT_TRUE(first.listen(&error)) << error.toStdString();
  EXPECT_EQ(0700u, modeOf(tmp_.path() / "qnzv"));
  std::vector<std::tuple<QString, uint32_t, QByteArray>> got;
  first.setHandler([&](const QString& n, uint32_t id, const QByteArray& p) { got.emplace_back(n, id, p); });

  // Another instance in the same process is not first.
  QnSingleInstance other;
  EXPECT_FALSE(other.listen(&error));
  EXPECT_TRUE(error.isEmpty());

  EXPECT_EQ(0, second({"WM_QNZV_OPENURI2", "dicomdir:/media/cdrom/DICOMDIR"}));
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ("WM_QNZV_OPENURI2", std::get<0>(got[0]));
  EXPECT_EQ(registerWindowMessage("WM_QNZV_OPENURI2"), std::get<1>(got[0]));
  EXPECT_EQ("dicomdir:/media/cdrom/DICOMDIR", std::get<2>(got[0]));

  EXPECT_EQ(0, second({"WM_QNZV_SHOWAPP"}));
  EXPECT_EQ(0, second({"WM_QNZV_CLOSEALLSERIES"}));
  EXPECT_EQ(0, second({"WM_QNZV_OPENURI2", QString(1024, 'u')}));  // exactly the limit
  EXPECT_EQ(0, second({"WM_DDE_EXECUTE", "[open(\"/data/study/DICOMDIR\")]"}));  // the shell's open request
  ASSERT_EQ(5u, got.size());
  EXPECT_EQ("[open(\"/data/study/DICOMDIR\")]", std::get<2>(got[4]));
  EXPECT_EQ("WM_QNZV_SHOWAPP", std::get<0>(got[1]));

  // Refused: a URI over 1024 bytes, unknown requests, text on a request that has none.
  EXPECT_EQ(1, second({"WM_QNZV_OPENURI2", QString(1025, 'u')}));
  EXPECT_EQ(1, second({"WM_SOMETHING_ELSE"}));
  EXPECT_EQ(1, second({"WM_QNZV_CLOSEAPP", "extra"}));
  EXPECT_EQ(1, second({"WM_DDE_EXECUTE", QString(520, 'c')}));
  EXPECT_EQ(5u, got.size());
}

TEST_F(HandOver, FirstInstanceRefusesMalformedRequests) {
  QnSingleInstance first;
  ASSERT_TRUE(first.listen());
  int handled = 0;
  first.setHandler([&](const QString&, uint32_t, const QByteArray&) { ++handled; });
  auto raw = [&](const QByteArray& bytes) {
    QLocalSocket s;
    s.connectToServer(QnSingleInstance::socketPath());
    if (!s.waitForConnected(2000)) return QByteArray("no connection");
    s.write(bytes);
    s.flush();
    QByteArray answer;
    pumpUntil([&] {
      answer += s.readAll();
      return !answer.isEmpty() || s.state() == QLocalSocket::UnconnectedState;
    });
    return answer;
  };
  auto frameOf = [](const QByteArray& name, const QByteArray& payload) {
    QByteArray f("QNZV1\n");
    f += name + '\n';
    const uint32_t n = uint32_t(payload.size());
    for (int i = 0; i < 4; ++i) f += char((n >> (8 * i)) & 0xFF);
    return f + payload;
  };
  EXPECT_EQ("A", raw(frameOf("WM_QNZV_NEWWINDOW", "")));
  EXPECT_EQ("R", raw(frameOf("WM_QNZV_OPENURI2", QByteArray(1025, 'x'))));  // the sender skipped its own check
  EXPECT_EQ("R", raw(frameOf("WM_QNZV_OPENURI2", QByteArray(5000, 'x'))));
  EXPECT_EQ("R", raw("GET / HTTP/1.0\r\n\r\n"));
  EXPECT_EQ("R", raw(frameOf("WM_QNZV_OPENURI2", QByteArray("a\0b", 3))));
  EXPECT_EQ(1, handled);

  // Posted to a window as its registered message, the text waiting for it.
  struct Target : QObject, QnWnd {
    Target() : QnWnd(this) {}
    LRESULT windowProc(uint32_t msg, WPARAM, LPARAM) override {
      msgs.push_back(msg);
      return 0;
    }
    std::vector<uint32_t> msgs;
  } target;
  first.setTargetWindow(target.hwnd());
  EXPECT_EQ("A", raw(frameOf("WM_QNZV_OPENURI2", "file:/data/study")));
  pumpUntil([&] { return !target.msgs.empty(); });
  ASSERT_EQ(1u, target.msgs.size());
  EXPECT_EQ(registerWindowMessage("WM_QNZV_OPENURI2"), target.msgs[0]);
  EXPECT_EQ("file:/data/study", first.takePayload("WM_QNZV_OPENURI2"));
  EXPECT_TRUE(first.takePayload("WM_QNZV_OPENURI2").isEmpty());
}

TEST_F(HandOver, WithoutAFirstInstanceTheSecondBecomesFirst) {
  EXPECT_EQ(2, second({"WM_QNZV_SHOWAPP"}));
  QString error;
  EXPECT_FALSE(QnSingleInstance::sendRequest("WM_QNZV_SHOWAPP", {}, &error, 500));
  EXPECT_FALSE(error.isEmpty());
  // A socket file left by a first instance that died does not stop the next one.
  QnSingleInstance first;
  EXPECT_TRUE(first.listen(&error)) << error.toStdString();
}
