// The printer choice before a print: one row per printer of a printer list, and the chosen printer's
// paper and orientation.
#pragma once

#include "QnDialog.h"

class ZVprinter;
class ZVprinterList;

class CQnZvSelectPrinter : public QnDialog {
 public:
  static constexpr int32_t kTemplate = 6161;
  static constexpr int IDC_LIST = 6204, IDC_MEDIA = 6205, IDC_ORIENTATION = 6206;
  explicit CQnZvSelectPrinter(QWidget* parent = nullptr);
  void SetPrinterList(ZVprinterList* list) { list_ = list; }
  ZVprinter* GetSelectedPrinter() const { return chosen_; }
  bool OnInitDialog() override;
  void DoDataExchange(QnDataExchange& dx) override;

 private:
  ZVprinter* rowPrinter() const;
  void fillMedia();
  ZVprinterList* list_ = nullptr;
  ZVprinter* chosen_ = nullptr;
  ZVprinter* shown_ = nullptr;
};
