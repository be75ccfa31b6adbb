// A label box measured from its own text holds the whole text on its lines: word breaking in a box of
// the measured width never pushes the last word (the unit of a measurement) out of it.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "GRtestSupport.h"
#include "GRuiShapes.h"

TEST(LabelBox, MeasuredBoxHoldsEveryLineWhole) {
  grApp();
  const QString texts[] = {QStringLiteral("66.1 mm"), QStringLiteral("1234.5 mm"), QStringLiteral("100 pixels"),
                           QStringLiteral("90 °"), QStringLiteral("Max 1476\nAvg 227.4")};
  for (int height : {-11, -12, -13, -16, -21}) {
    const QnFont font(QStringLiteral("MS Sans Serif"), height);
    const QFontMetrics fm(font.toQFont());
    for (const QString& t : texts) {
      const QSize box = GRmeasureText(t, font);
      const int lines = int(t.count('\n')) + 1;
      // Laid out with word breaks in the box's width, the text keeps its own line count.
      const QRect laid = fm.boundingRect(QRect(0, 0, box.width(), 10000), Qt::TextWordWrap | Qt::TextExpandTabs, t);
      const QRect free = fm.boundingRect(QRect(0, 0, 100000, 10000), Qt::TextWordWrap | Qt::TextExpandTabs, t);
      EXPECT_EQ(laid.height(), free.height()) << t.toStdString() << " at " << height;
      EXPECT_GE(box.height(), lines * fm.height()) << t.toStdString();
    }
  }
}
