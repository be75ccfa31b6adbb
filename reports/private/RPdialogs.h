// The report configuration page (temporary folder, and each format's viewer and extensions) and the
// dialog that edits one format's viewer and extensions.
#pragma once

#include <QString>

#include <string>
#include <vector>

#include "QnDialog.h"

class RPconfig;
class RPmanager;

class CRPviewerModify : public QnDialog {
 public:
  explicit CRPviewerModify(QWidget* parent = nullptr);
  QString formatName, viewer, extensions;

  bool OnInitDialog() override;
  void DoDataExchange(QnDataExchange& dx) override;
  void OnBrowse();
};

class CRPreportCfg : public QnPropertyPage {
 public:
  CRPreportCfg();
  void Attach(RPmanager* manager, RPconfig* config);
  // Stores the page's values into the configuration (the temporary files of a folder left go first).
  void Apply();
  void SetViewerCell(int row, const QString& text);

  bool OnInitDialog() override;
  void DoDataExchange(QnDataExchange& dx) override;
  void OnModify();
  void OnDefaultViewer();
  void OnBrowseFolder();
  // Edits a row as the viewer dialog's OK would; false (row unchanged, message shown) for more than
  // 16 extensions.
  bool ModifyRow(int row, const QString& viewer, const QString& extensions);

  struct Row {
    int slot;
    QString viewer, extensions;
  };
  const std::vector<Row>& Rows() const { return rows_; }
  QString tmpFolder;

 private:
  void showRow(int row);
  RPmanager* manager_ = nullptr;
  RPconfig* config_ = nullptr;
  QString openingFolder_;
  std::vector<Row> rows_;
};
