/*
 * Restores, edits and stores the capture choices. The constructor reads them over the defaults and
 * pulls out-of-range values back, the dialog edits the same c_ through DoDataExchange, and DoModal
 * writes them out after OK. The information boxes are enabled only while the active tile is the
 * chosen area.
 */
#include "CScreenCapture.h"

#include "QnUIconfig.h"
#include "QnUser.h"

std::string CScreenCapture::SettingsKey() { return QnUIconfig::SectionKey(QnUIconfig::kProgramKey, "ScreenCapture"); }

CScreenCapture::CScreenCapture(QWidget* parent) : QnDialog(kTemplate, parent) {
  QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
  if (reg) {
    uint32_t v = 0;
    const std::string key = SettingsKey();
    if (reg->ReadDword(key, "SnapshotArea", v)) c_.area = int(v);
    if (reg->ReadDword(key, "InsertSnapshot", v)) c_.destination = int(v);
    if (reg->ReadDword(key, "SnapshotType", v)) c_.type = int(v);
    if (reg->ReadDword(key, "SnapshotImageWindowInfo", v)) c_.windowInfo = v != 0;
    if (reg->ReadDword(key, "SnapshotImageFrameInfo", v)) c_.frameInfo = v != 0;
  }
  // Destinations 0 and 1 belong to buttons that OnInitDialog disables, so they also become 2.
  if (c_.destination < 2 || c_.destination > 4) c_.destination = 2;
  // Values no radio button shows fall back to the first one.
  if (c_.area < 0 || c_.area > 4) c_.area = 0;
  if (c_.type < 0 || c_.type > 1) c_.type = 0;
  // The ids 6040 to 6043 are the areas without information boxes; 6044 is the tile, index 4.
  for (int i = 0; i < 4; ++i)
    OnCommand(IDC_AREA + i, BN_CLICKED, [this] { enableInfo(false); });
  OnCommand(IDC_AREA_TILE, BN_CLICKED, [this] { enableInfo(true); });
}

void CScreenCapture::enableInfo(bool on) {
  EnableDlgItem(IDC_WINDOW_INFO, on);
  EnableDlgItem(IDC_FRAME_INFO, on);
}

bool CScreenCapture::OnInitDialog() {
  EnableDlgItem(IDC_DEST, false);
  EnableDlgItem(IDC_DEST + 1, false);
  if (c_.destination < 2 || c_.destination > 4) c_.destination = 2;
  UpdateData(false);
  enableInfo(c_.area == 4);
  return true;
}

void CScreenCapture::DoDataExchange(QnDataExchange& dx) {
  // Each radio index counts from the first button's id: area 4 is 6040 + 4 = 6044.
  DDX_Radio(dx, IDC_AREA, c_.area);
  DDX_Radio(dx, IDC_DEST, c_.destination);
  DDX_Radio(dx, IDC_TYPE, c_.type);
  // DDX_Check is given ints here, so the bool flags pass through w and f in both directions.
  int w = c_.windowInfo, f = c_.frameInfo;
  DDX_Check(dx, IDC_WINDOW_INFO, w);
  DDX_Check(dx, IDC_FRAME_INFO, f);
  c_.windowInfo = w, c_.frameInfo = f;
}

int CScreenCapture::DoModal() {
  const int r = QnDialog::DoModal();
  if (r == IDOK) {
    QnUIconfig::RegistryRef reg(QnUIconfig::Factory::Instance().GetRegistry());
    if (reg) {
      const std::string key = SettingsKey();
      reg->WriteDword(key, "SnapshotArea", uint32_t(c_.area));
      reg->WriteDword(key, "InsertSnapshot", uint32_t(c_.destination));
      reg->WriteDword(key, "SnapshotType", uint32_t(c_.type));
      reg->WriteDword(key, "SnapshotImageWindowInfo", c_.windowInfo ? 1 : 0);
      reg->WriteDword(key, "SnapshotImageFrameInfo", c_.frameInfo ? 1 : 0);
    }
  }
  return r;
}
