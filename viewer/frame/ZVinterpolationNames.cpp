/*
 * Names interpolation codes by string resource and offers a subset of them in a combo box, with
 * the code as item data.
 */
#include "ZVinterpolationNames.h"

#include "QnResources.h"

#include <QComboBox>

int32_t ZVgetInterpolationNameId(int32_t code) {
  switch (code) {
    case 1:
    case 2: return 6173;
    case 3: return 6174;
    case 4: return 6175;
    case 5: return 6176;
    case 6: return 6177;
    case 7: return 6178;
    default: return 6172;
  }
}

// Codes 1 and 2 share a name, so only 2 is listed.
int ZVfillInterpolationCombo(QComboBox* combo) {
  if (!combo) return 0;
  combo->clear();
  int added = 0;
  for (int code : {0, 2, 3, 4, 6}) {
    const int before = combo->count();
    combo->addItem(QnResString(ZVgetInterpolationNameId(code)), code);
    if (combo->count() == before + 1) ++added;
  }
  return added == 5 ? 1 : 0;
}
