// While the window waits on a library call on its own thread: the wait
// cursor, and the clicks and keys the operator made meanwhile dropped when
// they arrive after it, so that a second click on Od during a scan does not
// scan again. On X by the server's time stamps; on Windows, whose stamps Qt
// gives as it takes the input, what is queued when the call ends is taken out.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>

class TBusyInput : public QObject {
  Q_OBJECT

 public:
  // Milliseconds on a steady clock, as the window system stamps its input.
  using TClock = std::function<int64_t()>;

  explicit TBusyInput(QObject* Parent);

  // Around a call; nested pairs count as the outermost.
  void Begin();
  void End();
  void SetClock(TClock Clock);

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TClock Clock;
  int Depth = 0;
  int64_t Started = 0;
  // The stamp of the input that started the call, and how long it ran:
  // input stamped after that and no later than its end came during it.
  bool HaveLast = false;
  uint32_t Last = 0;
  bool HaveCall = false;
  uint32_t CallStamp = 0;
  uint32_t CallLength = 0;
};
