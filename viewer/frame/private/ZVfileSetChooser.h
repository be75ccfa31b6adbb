// The chooser of File Open: a file-set folder, or the DICOMDIR file in it.
#pragma once

#include <QString>

class QWidget;

// The chosen folder (the DICOMDIR's folder when a file was chosen), empty when cancelled. The dialog
// is named "QnFileSetChooser" so that it can be found while it runs.
QString ZVchooseFileSet(QWidget* parent);
