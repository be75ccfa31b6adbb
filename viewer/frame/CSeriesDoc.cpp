#include "CSeriesDoc.h"

#include "QnGdi.h"

CZVseriesViewBase::CZVseriesViewBase() {
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::black);
  setPalette(p);
}

void CZVseriesViewBase::OnDraw(QnDC*) {}

std::unique_ptr<QnDocTemplate> ZVmakeSeriesDocTemplate(std::function<QnView*()> view) {
  if (!view) view = [] { return new CZVseriesViewBase; };
  return std::make_unique<QnDocTemplate>(
      ZV_SERIES_TEMPLATE_ID, [] { return new CSeriesDocument; }, [] { return new CSeriesChildFrame; },
      std::move(view));
}
