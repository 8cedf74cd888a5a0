// From process start to the window's first painted frame, then quits: the
// window with the application's own set-up before it (its icon, Qt's
// translation), as the program starts; the floors with none.
// Usage: bench_startup form|placeholder|empty
#include <QApplication>
#include <QMainWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "placeholderwindow.h"
#include "ui/application.h"
#include "ui/qx_synch.h"

namespace {

// Quits once the first paint of the watched window has been handled.
class TFirstPaint : public QObject {
 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Paint && !Seen) {
      Seen = true;
      QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
    return QObject::eventFilter(Watched, Event);
  }

 private:
  bool Seen = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication Application(argc, argv);
  const char* Mode = argc > 1 ? argv[1] : "form";
  std::unique_ptr<QWidget> Window;
  if (std::strcmp(Mode, "form") == 0) {
    SetUpApplication(Application);
    Window = std::make_unique<TForm1>();
  } else if (std::strcmp(Mode, "placeholder") == 0)
    Window = std::make_unique<TPlaceholderWindow>();
  else if (std::strcmp(Mode, "empty") == 0)
    Window = std::make_unique<QMainWindow>();
  else {
    std::fprintf(stderr, "usage: %s form|placeholder|empty\n", argv[0]);
    return 2;
  }
  TFirstPaint Watch;
  Window->installEventFilter(&Watch);
  Window->show();
  Application.exec();
  std::_Exit(0);  // start-up only: no tear-down counted
}
