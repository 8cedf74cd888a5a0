// Text fitting judged by the stock widgets themselves: a line edit shows its
// text whole when it renders the same with the cursor at either end (it
// scrolls otherwise), a button or check box when its own size hint for the
// text and font is within its width. And the advance table against the
// font's own measures.
#include "ui/textfit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <memory>

#include "qttest.h"
#include "ui/advancetable.h"
#include "ui/windowfont.h"

namespace {

const char* const WideTexts[] = {"65535", "QXD-TCP-00000042", "WWWWWWWWWWWWWWWW",
                                 "ЩЩЩЩЩЩЩЩЩЩЩЩЩЩЩЩ", "Прописать конфигурацию пинов"};

// Every text that the font draws, kerned or not, in Latin, Cyrillic and digits.
QStringList SampleTexts() {
  QStringList Texts = {"AV",
                       "To",
                       "Wa",
                       "LT",
                       "ГА",
                       "ТА",
                       "QX-C-000117",
                       "ЦЕХ2-QX-0009",
                       "Прописать конфигурацию пинов",
                       "Тип Крейта: ZMK-C"};
  for (const char* Text : WideTexts) Texts << QString::fromUtf8(Text);
  QString All;
  for (char16_t Code = 0x20; Code < 0x7F; ++Code) All += QChar(Code);
  for (char16_t Code = 0x400; Code < 0x460; ++Code) All += QChar(Code);
  Texts << All;
  return Texts;
}

QList<QFont> SampleFonts() {
  QList<QFont> Fonts;
  for (const int Pixels : {9, 11, 13, 17})
    for (const int Stretch : {100, 85, 75}) {
      QFont Font = WindowFont(Pixels);
      Font.setStretch(Stretch);
      Fonts << Font;
    }
  return Fonts;
}

double Fraction(double Value) {
  return Value - std::floor(Value);
}

}  // namespace

class TTextFitTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QWidget> Window;

  // Widths of W for a control that shows Text whole at Full pixels wide: from
  // where only a narrower font can hold it up to a little past where it needs
  // none.
  template <typename F>
  int SweepWidths(int Full, F&& Check) {
    int Narrowed = 0;
    for (int Width = Full * 85 / 100; Width <= Full + 3; ++Width) Narrowed += Check(Width);
    return Narrowed;
  }

  // The least width at which a fresh control made by Make shows its text
  // whole, by the stock widget's own judgement Whole.
  template <typename M, typename W>
  int LeastWholeWidth(M&& Make, W&& Whole) {
    for (int Width = 10; Width < 800; ++Width) {
      std::unique_ptr<QWidget> Control(Make(Width));
      if (Whole(Control.get())) return Width;
    }
    return -1;
  }

 private slots:
  void init() {
    Window = std::make_unique<QWidget>();
    Window->setFont(WindowFont(11));
    Window->resize(820, 100);
    Window->show();
    QVERIFY(QTest::qWaitForWindowExposed(Window.get()));
  }

  void cleanup() { Window.reset(); }

  void aLineEditShowsItsTextWholeAtEveryWidth_data() {
    QTest::addColumn<QString>("Text");
    for (const char* Text : WideTexts) QTest::newRow(Text) << QString::fromUtf8(Text);
  }

  void aLineEditShowsItsTextWholeAtEveryWidth() {
    QFETCH(QString, Text);
    const auto Make = [&](int Width) {
      auto* Edit = new QLineEdit(Text, Window.get());
      Edit->setFocusPolicy(Qt::NoFocus);  // no cursor in the pictures
      Edit->setGeometry(0, 0, Width, 21);
      Edit->show();
      return Edit;
    };
    const auto Whole = [](QWidget* Control) {
      return ShowsWhole(static_cast<QLineEdit*>(Control));
    };
    const int Full = LeastWholeWidth(Make, Whole);
    QVERIFY(Full > 0);
    QStringList Faults;
    const int Narrowed = SweepWidths(Full, [&](int Width) {
      std::unique_ptr<QLineEdit> Edit(Make(Width));
      FitText(Edit.get());
      if (!ShowsWhole(Edit.get())) Faults << QString::number(Width);
      return Edit->font() != Window->font();
    });
    QVERIFY2(Faults.isEmpty(), qPrintable("clipped at widths " + Faults.join(' ')));
    QVERIFY(Narrowed > 0);
  }

  void anEditableListShowsEveryEntryWholeAtEveryWidth_data() {
    aLineEditShowsItsTextWholeAtEveryWidth_data();
  }

  void anEditableListShowsEveryEntryWholeAtEveryWidth() {
    QFETCH(QString, Text);
    const QStringList Entries = {"QX-1", Text, "A"};
    const auto Make = [&](int Width) {
      auto* Combo = new QComboBox(Window.get());
      Combo->setEditable(true);
      Combo->setFocusPolicy(Qt::NoFocus);
      Combo->lineEdit()->setFocusPolicy(Qt::NoFocus);
      Combo->addItems(Entries);
      Combo->setGeometry(0, 0, Width, 21);
      Combo->show();
      return Combo;
    };
    const auto Whole = [&](QWidget* Control) {
      QLineEdit* Edit = static_cast<QComboBox*>(Control)->lineEdit();
      for (const QString& Entry : Entries) {
        Edit->setText(Entry);
        if (!ShowsWhole(Edit)) return false;
      }
      return true;
    };
    const int Full = LeastWholeWidth(Make, Whole);
    QVERIFY(Full > 0);
    QStringList Faults;
    const int Narrowed = SweepWidths(Full, [&](int Width) {
      std::unique_ptr<QComboBox> Combo(Make(Width));
      FitText(Combo.get());
      if (!Whole(Combo.get())) Faults << QString::number(Width);
      return Combo->font() != Window->font();
    });
    QVERIFY2(Faults.isEmpty(), qPrintable("clipped at widths " + Faults.join(' ')));
    QVERIFY(Narrowed > 0);
  }

  void aButtonKeepsItsCaptionWithinWhatItAsksFor_data() {
    QTest::addColumn<QString>("Text");
    for (const char* Text : {"Запустить Секудные метки", "Прописать конфигурацию пинов",
                             "Остановить Метки ", "WWWWWWWWWWWWWWWW"})
      QTest::newRow(Text) << QString::fromUtf8(Text);
  }

  // The stock button asks for its caption and the style's margins and frame;
  // a style may ask for a least width whatever the caption, and the sweep
  // stays above it.
  void aButtonKeepsItsCaptionWithinWhatItAsksFor() {
    QFETCH(QString, Text);
    const auto Make = [&](int Width) {
      auto* Button = new QPushButton(Text, Window.get());
      Button->setGeometry(0, 0, Width, 25);
      Button->show();
      return Button;
    };
    const auto Whole = [](QWidget* Control) {
      return Control->sizeHint().width() <= Control->width();
    };
    const int Least = QPushButton(".", Window.get()).sizeHint().width();
    const int Full = LeastWholeWidth(Make, Whole);
    QVERIFY(Full > 0);
    QVERIFY2(Full * 85 / 100 > Least, "the caption is too short to need fitting in this style");
    QStringList Faults;
    const int Narrowed = SweepWidths(Full, [&](int Width) {
      std::unique_ptr<QPushButton> Button(Make(Width));
      FitText(Button.get());
      if (!Whole(Button.get()))
        Faults << QString("%1 (asks %2)").arg(Width).arg(Button->sizeHint().width());
      return Button->font() != Window->font();
    });
    QVERIFY2(Faults.isEmpty(), qPrintable("too narrow at widths " + Faults.join(' ')));
    QVERIFY(Narrowed > 0);
  }

  void aCheckBoxGetsWhatItAsksForNarrowerBeforeSmaller_data() {
    QTest::addColumn<QString>("Text");
    for (const char* Text : {"DIGOUT_EN", "WWWWWWWWWWWWWWWW", "Счётчик меток СТАРТ"})
      QTest::newRow(Text) << QString::fromUtf8(Text);
  }

  // Whole by its own size hint; and kept at its pixel size wherever a
  // narrower font of that size would have been enough, with pixels to spare
  // for rounding.
  void aCheckBoxGetsWhatItAsksForNarrowerBeforeSmaller() {
    QFETCH(QString, Text);
    const auto Make = [&](int Width) {
      auto* Check = new QCheckBox(Text, Window.get());
      Check->setGeometry(0, 0, Width, 17);
      Check->show();
      return Check;
    };
    const auto Whole = [](QWidget* Control) {
      return Control->sizeHint().width() <= Control->width();
    };
    const int Full = LeastWholeWidth(Make, Whole);
    QVERIFY(Full > 0);
    // What the stock check box asks for at the narrowest stretch.
    const int Narrowest = [&] {
      std::unique_ptr<QWidget> Check(Make(Full));
      QFont Font = Window->font();
      Font.setStretch(75);
      Check->setFont(Font);
      return Check->sizeHint().width();
    }();
    QStringList Faults;
    const int Narrowed = SweepWidths(Full, [&](int Width) {
      std::unique_ptr<QCheckBox> Check(Make(Width));
      FitText(Check.get());
      if (!Whole(Check.get()))
        Faults << QString("%1 (asks %2)").arg(Width).arg(Check->sizeHint().width());
      if (Narrowest + 3 <= Width && Check->font().pixelSize() != Window->font().pixelSize())
        Faults << QString("%1: %2 px font where %3 px fit narrower")
                      .arg(Width)
                      .arg(Check->font().pixelSize())
                      .arg(Window->font().pixelSize());
      return Check->font() != Window->font();
    });
    QVERIFY2(Faults.isEmpty(), qPrintable(Faults.join("; ")));
    QVERIFY(Narrowed > 0);
  }

  // In whole pixels, the least that holds the sum of the characters' own
  // advances: the width the text is drawn with unkerned.
  void widthIsTheUnkernedTextRoundedUp() {
    int Fractional = 0;
    for (const QFont& Font : SampleFonts()) {
      TAdvanceTable Table(Font);
      const QFontMetricsF Metrics(Font);
      for (const QString& Text : SampleTexts()) {
        double Sum = 0;
        for (const QChar Ch : Text) {
          Sum += Metrics.horizontalAdvance(Ch);
          Fractional += Fraction(Metrics.horizontalAdvance(Ch)) > 0;
        }
        QCOMPARE(Table.Width(Text), static_cast<int>(std::ceil(Sum)));
        // Asked again, from the table.
        QCOMPARE(Table.Width(Text), static_cast<int>(std::ceil(Sum)));
      }
    }
    if (Fractional == 0) QSKIP("this platform's fonts advance by whole pixels");
  }

  // Never short of the width the text is drawn with, kerned or not.
  void widthIsNeverShortOfTheDrawnText() {
    for (const QFont& Font : SampleFonts()) {
      TAdvanceTable Table(Font);
      QFont Unkerned = Font;
      Unkerned.setKerning(false);
      for (const QString& Text : SampleTexts()) {
        const double Kerned = QFontMetricsF(Font).horizontalAdvance(Text);
        const double Plain = QFontMetricsF(Unkerned).horizontalAdvance(Text);
        QVERIFY2(Table.Width(Text) >= std::ceil(std::max(Kerned, Plain) - 1.0 / 128),
                 qPrintable(QString("%1 at %2 px, stretch %3: %4 for %5")
                                .arg(Text.left(20))
                                .arg(Font.pixelSize())
                                .arg(Font.stretch())
                                .arg(Table.Width(Text))
                                .arg(std::max(Kerned, Plain))));
      }
    }
  }

  // Texts with characters past Cyrillic are laid out as a whole; that layout
  // is rounded to whole pixels, and the table is still never short.
  void textsPastCyrillicAreNeverShortEither() {
    int RoundedDown = 0;
    for (const QFont& Font : SampleFonts()) {
      TAdvanceTable Table(Font);
      for (int Count = 1; Count <= 12; ++Count)
        for (const char* Piece : {"№", "—", "QX€", "Ω1"}) {
          const QString Text = QString::fromUtf8(Piece).repeated(Count);
          const double Drawn = QFontMetricsF(Font).horizontalAdvance(Text);
          RoundedDown += Fraction(Drawn) > 0 && Fraction(Drawn) < 0.5;
          QVERIFY2(
              Table.Width(Text) >= std::ceil(Drawn - 1.0 / 128),
              qPrintable(QString("%1: %2 for %3").arg(Text).arg(Table.Width(Text)).arg(Drawn)));
        }
    }
    if (RoundedDown == 0) QSKIP("no text here whose layout rounds down");
  }
};

QX_QTEST_MAIN(TTextFitTest)

#include "textfit_test.moc"
