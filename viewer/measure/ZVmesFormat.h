// The formatting behind ZVmesFormat (through the resource layer's locale-free printf).
#pragma once

#include "QnResources.h"

template <class... A>
std::string ZVmesFormat(const char* tmpl, const A&... a) {
  return QnFormat(QString::fromUtf8(tmpl), a...).toStdString();
}
