/*
 * Gathers facts about the host from uname(), /proc/cpuinfo and glibc, and shows them with the
 * program's name and version in a modal message box. system_facts() collects, about_lines() puts
 * the language table's labels in front, and show_about_box() joins the lines into one text. The
 * facts are not kept between calls. An event filter on the box and its non-button children makes
 * the frame follow the mouse.
 */
#include "windows/about_box.h"

#include <gnu/libc-version.h>
#include <sys/utsname.h>

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpression>

#include "app/element_keys.h"
#include "app/elements.h"
#include "app/program_constants.h"
#include "language_dicts.h"
#include "windows/modal.h"

namespace {

struct SystemFacts {
  QString system;
  QString release;
  QString version;
  QString machine;
  QString processor;
  QString platform;
  QString runtime;
};

// The processor's model name as the kernel reports it; empty where it
// reports none (some virtual machines and other architectures).
QString processor_name() {
  QFile cpuinfo("/proc/cpuinfo");
  if (!cpuinfo.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  static const QRegularExpression modelName(R"(^model name\s*:\s*(.*)$)",
                                            QRegularExpression::MultilineOption);
  // The multiline option lets ^ and $ match at each line, so the first "model name" line is taken;
  // further processors repeat the entry and are ignored.
  const auto match = modelName.match(QString::fromUtf8(cpuinfo.readAll()));
  return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

SystemFacts system_facts() {
  SystemFacts facts;
  facts.runtime = QString("glibc ") + gnu_get_libc_version();
  // If uname() fails, the four fields stay empty, and the platform text is left with its glibc
  // part alone.
  struct utsname names {};
  if (::uname(&names) == 0) {
    facts.system = names.sysname;
    facts.release = names.release;
    facts.version = names.version;
    facts.machine = names.machine;
  }
  facts.processor = processor_name();
  QStringList platform;
  for (const QString& part : {facts.system, facts.release, facts.machine})
    if (!part.isEmpty()) platform << part;
  // For example "Linux", "6.1.0" and "x86_64" with glibc 2.36 give
  // "Linux-6.1.0-x86_64-with-glibc2.36".
  facts.platform = platform.join('-') + "-with-glibc" + gnu_get_libc_version();
  return facts;
}

// Moves the window while the left button is held down on any point of it
// other than a button.
class DragAnywhere : public QObject {
 public:
  explicit DragAnywhere(QWidget* window) : QObject(window), window_(window) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseMove)
      return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPoint at = mouse->globalPosition().toPoint();
    // A press at (500, 400) on a frame at (450, 380) stores the grip (50, 20); a move to (510,
    // 405) then puts the frame at (460, 385). Both steps use global positions and the frame's
    // corner, which is what move() sets for a window.
    if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
      grip_ = at - window_->frameGeometry().topLeft();
    else if (event->type() == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton))
      window_->move(at - grip_);
    // The event is passed on, so the widgets still handle it as usual.
    return false;
  }

 private:
  QWidget* window_;
  QPoint grip_;
};

void make_draggable(QWidget* window) {
  auto* drag = new DragAnywhere(window);
  window->installEventFilter(drag);
  // A filter sees just the events of the objects it is installed on, hence the children too.
  // Buttons are left out so that a press on one stays a click.
  for (QWidget* child : window->findChildren<QWidget*>())
    if (!qobject_cast<QAbstractButton*>(child)) child->installEventFilter(drag);
}

}  // namespace

QStringList about_lines() {
  const SystemFacts facts = system_facts();
  return {
      PROGRAMM_NAME,
      l_text("version") + PROGRAMM_VERSION,
      l_text("about system") + facts.system,
      l_text("about release") + facts.release,
      l_text("about os version") + facts.version,
      l_text("about machine") + facts.machine,
      l_text("about processor") + facts.processor,
      l_text("about platform") + facts.platform,
      l_text("about runtime") + facts.runtime,
      l_text("about toolkit") + qVersion(),
  };
}

void show_about_box(QWidget* parent) {
  QMessageBox box(parent);
  box.setObjectName(window_name::kAboutBox);
  box.setWindowTitle(PROGRAMM_NAME);
  box.setWindowIcon(program_icon());
  box.setTextFormat(Qt::PlainText);
  // Text selection would take the drag for itself.
  box.setTextInteractionFlags(Qt::NoTextInteraction);
  box.setText(about_lines().join('\n'));
  box.addButton(QMessageBox::Ok);
  // Comes after the text and the button are set, because children added later would get no filter.
  make_draggable(&box);
  run_modal(box);
}
