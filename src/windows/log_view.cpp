#include "windows/log_view.h"

#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <array>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/program_constants.h"
#include "windows/stdout_tee.h"

namespace {

constexpr int kColumns = 50;
constexpr int kRows = 25;

// The output area, sized in characters of its own font.
//
// Every paragraph (text block) of the area costs about 600 bytes whatever
// its length: Qt keeps a layout object for each one. A log of one short line
// a paragraph would cost that much a line, so the lines are joined into
// paragraphs of kLogViewLinesPerBlock lines by line separators, which show,
// scroll, select and copy as line breaks.
class OutputArea : public QPlainTextEdit {
 public:
  explicit OutputArea(int maxLines) {
    setObjectName(element_key::kOutputArea);
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    // A read-only log has nothing to undo; with the history on, every
    // appended line would also keep an undo record of its insertion.
    setUndoRedoEnabled(false);
    // The oldest paragraph goes first once the bound is reached.
    setMaximumBlockCount(std::max(1, maxLines / kLogViewLinesPerBlock));
    // Courier is seldom installed on Linux; the hint lets the font matcher
    // fall back to the system's monospace family at the same size.
    QFont font("Courier", 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    setFont(font);
  }

  QSize sizeHint() const override {
    const QFontMetrics metrics(font());
    const int frame = 2 * frameWidth();
    const int margins = 2 * static_cast<int>(document()->documentMargin());
    return {metrics.horizontalAdvance(QLatin1Char('0')) * kColumns + frame + margins +
                verticalScrollBar()->sizeHint().width(),
            metrics.lineSpacing() * kRows + frame + margins};
  }

  void appendLine(const QString& line) {
    QTextDocument* text = document();
    const int linesInLast = static_cast<int>(text->lastBlock().text().count(kLineSeparator)) + 1;
    if (text->isEmpty() || linesInLast >= kLogViewLinesPerBlock) {
      appendPlainText(line);
    } else {
      QTextCursor end(text);
      end.movePosition(QTextCursor::End);
      end.insertText(kLineSeparator + line);
    }
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
  }

 private:
  static constexpr QChar kLineSeparator{QChar::LineSeparator};
};

class LogViewWindow : public QWidget {
 public:
  LogViewWindow(EventQueue& queue, int maxLines) : queue_(queue) {
    setObjectName(window_name::kLogView);
    setWindowTitle("Log View");
    setWindowIcon(program_icon());
    setAttribute(Qt::WA_DeleteOnClose);

    auto* column = new QVBoxLayout(this);
    area_ = new OutputArea(maxLines);
    column->addWidget(area_, 1);
    auto* buttons = new QHBoxLayout;
    // Close and Clear show their fixed texts; the save button's comes from
    // the language table.
    const std::array<std::pair<const char*, QString>, 3> named = {{
        {element_key::kClose, element_key::kClose},
        {element_key::kClear, element_key::kClear},
        {element_key::kLogSaveButton, l_text("log save")},
    }};
    for (const auto& [key, text] : named) {
      auto* button = new QPushButton(text);
      button->setObjectName(key);
      button->setAutoDefault(false);
      const QString name = key;
      connect(button, &QPushButton::clicked, this, [this, name] { queue_.post(this, name); });
      buttons->addWidget(button);
    }
    buttons->addStretch(1);
    column->addLayout(buttons);

    StdoutTee::instance().beginCapture(
        this, [area = area_](const QString& line) { area->appendLine(line); });
  }

  ~LogViewWindow() override { StdoutTee::instance().endCapture(this); }

 protected:
  void closeEvent(QCloseEvent* event) override { defer_close_to_loop(this, event, queue_); }

 private:
  EventQueue& queue_;
  OutputArea* area_ = nullptr;
};

}  // namespace

QWidget* logview_window(EventQueue& queue, int maxLines) {
  auto* window = new LogViewWindow(queue, maxLines);
  window->show();
  return window;
}

void place_beside(QWidget* window, const QWidget* beside) {
  if (!window || !beside) return;
  const QRect frame = beside->frameGeometry();
  window->move(frame.x() + frame.width(), frame.y());
}

QStringList log_view_lines(QWidget* window) {
  auto* area = window ? window->findChild<QPlainTextEdit*>(element_key::kOutputArea) : nullptr;
  if (!area || area->document()->isEmpty()) return {};
  // Lines are joined into paragraphs by line separators (see OutputArea).
  QString text = area->document()->toRawText();
  text.replace(QChar::LineSeparator, '\n').replace(QChar::ParagraphSeparator, '\n');
  return text.split('\n');
}

void show_pending_output() {
  StdoutTee::instance().drain();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}
