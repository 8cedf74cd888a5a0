// The main window: the scan strip, the operator log and the synchronisation
// panel; it owns the controller, is its log, and forwards what the operator does.
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>

#include "combobox.h"
#include "control/cratecontroller.h"
#include "control/logsink.h"
#include "control/markhealth.h"
#include "groupbox.h"
#include "loglist.h"
#include "panel.h"
#include "pushbutton.h"

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QTimer;
class TAnnouncer;
class TBusyInput;

class TForm1 : public QWidget, public ILogSink {
  Q_OBJECT

 public:
  // NowMs: the steady clock sync health reads (tests give their own).
  explicit TForm1(QWidget* parent = nullptr, std::function<int64_t()> NowMs = nullptr);

  // Sync health of the second marks the operator started.
  const TMarkHealth& MarkHealth() const { return Health; }

  void Add(const std::string& Line) override;

  TPanel* Panel1;
  TPushButton* Button1;
  TComboBox* ComboBox1;
  QStatusBar* StatusBar1;
  TLogList* LOG;
  TGroupBox* QX_PAN;
  QMenu* PopupMenu1;
  QAction* N1;
  QTimer* Timer1;

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label8;
  TComboBox* ComboBox2;
  TComboBox* ComboBox3;
  TComboBox* ComboBox4;
  TComboBox* ComboBox5;
  TComboBox* ComboBox6;
  TComboBox* ComboBox7;
  TComboBox* ComboBox8;
  TComboBox* ComboBox9;
  QCheckBox* CheckBox1;
  TPushButton* Button2;
  TPushButton* Button3;
  TPushButton* Button4;
  TPushButton* Button5;
  QLineEdit* Edit1;
  QLineEdit* Edit2;

 public slots:
  void Button1Click();
  void ComboBox1Change();
  void N1Click();
  void Timer1Timer();
  void Button5Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();

 private:
  void CreateTopStrip();
  void CreatePanel();
  void TellStarts();
  // An exception that escapes a handler ends that event, shown in a message box.
  template <typename Body>
  void Handle(Body&& Run);
  // The same for a library call the operator asked for: the wait cursor
  // while it runs, and the clicks and keys made meanwhile dropped.
  template <typename Body>
  void HandleCall(Body&& Run);
  template <typename Body>
  void Handle(Body&& Run, bool Busy);

  TAnnouncer* Announcer = nullptr;  // the log's new lines to a screen reader
  TBusyInput* BusyInput = nullptr;
  TCrateController Controller;
  TMarkHealth Health;
};
