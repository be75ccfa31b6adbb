// The second instance of the hand-over tests: sends one request and exits 0 when it was accepted,
// 1 when it was refused, 2 without a first instance.
#include "QnSingleInstance.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) return 3;
  QnSingleInstance self;
  QString error;
  if (self.listen(&error)) {
    std::fprintf(stderr, "no first instance\n");
    return 2;
  }
  const QByteArray payload = argc > 2 ? QByteArray(argv[2]) : QByteArray();
  if (!QnSingleInstance::sendRequest(QString::fromLatin1(argv[1]), payload, &error)) {
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return 1;
  }
  return 0;
}
