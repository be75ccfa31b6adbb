// The selection window as the rest of the program reaches it: free functions over the window (the
// manager), its study desktop and the connections.
#pragma once

#include <string>

#include <cstdint>

class CSLmanager;
class QWidget;
class SLconnection;
class SLitem;
class SLitemFactory;
struct OBheader;
struct _studyOB;

// ---- window life ----
// Creates the window for the main frame; false (and *manager null) when it cannot be made.
bool SLcreate(CSLmanager** manager, QWidget* mainFrame, bool centreOnScreen);
bool SLdestroy(CSLmanager* manager);
bool SLisVisible(CSLmanager* manager);
bool SLhide(CSLmanager* manager);
bool SLshowWindow(CSLmanager* manager);
// The refresh; with showFlag 1 the window is shown too.
bool SLshow(CSLmanager* manager, int showFlag);

// ---- items of the study desktop ----
void SLsetItemFactory(CSLmanager* manager, SLitemFactory* factory);
void SLsetReportsWanted(CSLmanager* manager, int flag);
bool SLrevealItemByNumber(CSLmanager* manager, int32_t number);
SLitem* SLfindItem(CSLmanager* manager, int32_t number);
void SLrefreshItem(CSLmanager* manager, SLitem* item, bool repaintAll);
bool SLremoveItem(CSLmanager* manager, SLitem* item);
bool SLopenItem(CSLmanager* manager, SLitem* item);
bool SLselectItem(CSLmanager* manager, SLitem* item);
// Selects the tree item of an object record.
bool SLselectItemOfType(CSLmanager* manager, const OBheader* record);
bool SLopenDraggedItems(CSLmanager* manager, int sortIndex, int firstKey);
// The modal choice of a study: true with the study (one more reference on it and on its patient).
bool SLgetCurrentStudy(CSLmanager* manager, _studyOB** study);
// Shows the study of the record again with its connection's current series and reports.
void SLrefreshStudyOfRecord(CSLmanager* manager, const _studyOB* study);
bool SLisStudyLevel(CSLmanager* manager);
// The tree does not animate here: the option is ignored.
void SLsetTreeOption(CSLmanager* manager, void* animation);
void SLsetDesktopOption(CSLmanager* manager, int value);

// ---- URIs, files and folders ----
int SLopenUri(CSLmanager* manager, const char* uri, bool showErrors, bool taggedOnly);
bool SLopenDicomDirPath(CSLmanager* manager, const char* folder);
// Connects a folder's (or a DICOMDIR file's) file set beside those shown, or brings it to the front
// when connected already; 0 or the failure's code (its message in SLlastErrorText).
int SLopenDicomDirFolder(CSLmanager* manager, const char* folder, bool showErrors);
// The message of the manager's last failed URI or folder, UTF-8; empty after a success.
std::string SLlastErrorText(CSLmanager* manager);
// Whether a file connection takes File Open (none does with DICOMDIR connections only).
bool SLhasFileConnection(CSLmanager* manager);
bool SLautoConnect(CSLmanager* manager);
int SLopenFile(CSLmanager* manager, const char* path, int flag);
void SLimportFiles(CSLmanager* manager, QWidget* parent);
void SLimportFromFileConnection(CSLmanager* manager);
void SLonCommand35026(CSLmanager* manager);

// ---- connections ----
bool SLcanModify(SLconnection* connection, int32_t type);
bool SLcanDelete(SLconnection* connection, int32_t type);
bool SLconnectionQuery78(SLconnection* connection, int32_t value);
void SLconnectionCall25(SLconnection* connection, int32_t value);
bool SLisSourceKindAvailable(int32_t kind);
void SLconnectionCall30(int32_t connectionId, intptr_t a, intptr_t b, intptr_t c, intptr_t d, intptr_t e);

// ---- constant answers ----
bool SLstubFalse(CSLmanager* manager);
bool SLstubTrue(CSLmanager* manager, intptr_t value);
bool SLstubFalse2(CSLmanager* manager, intptr_t a, intptr_t b);
void* SLstubNull(CSLmanager* manager);
bool SLaskConfirm3132(CSLmanager* manager, int flag);
bool SLaskConfirm3729(CSLmanager* manager, int flag);
// The DICOM console: this system has none, so showing it does nothing.
void SLshowDicomConsole(CSLmanager* manager);
// The drop action of the viewer's drop target on a level (the dragged level's items are opened).
bool SLdesktopLevelAction(CSLmanager* manager, int sortIndex, int firstKey);
