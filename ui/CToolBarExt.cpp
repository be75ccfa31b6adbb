/*
 * Takes a button's size from the rectangle of its item.
 */
#include "CToolBarExt.h"

QSize CToolBarExt::GetButtonRect(int index) const { return GetItemRect(index).size(); }
