// The log file of poll --output: rows go on only after rows of their own
// form, a torn last line is ended before anything is appended, and a
// refusal shows the file's first line (escaped) beside this run's form.

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "cli/log_file.h"

namespace {

// The two headers differ in nothing but the separator, so a refusal of one against the other can
// have no other cause.
const std::string kCommaHeader =
    "time,flow_m3h,velocity_ms,volume,flow_error,velocity_error,volume_error";
const std::string kSemicolonHeader =
    "time;flow_m3h;velocity_ms;volume;flow_error;velocity_error;volume_error";

// The header belongs to the CSV form alone: the tables below use LogForm{} for text and leave the
// header empty for JSON.
LogForm csv(const std::string& header) { return {LogFormat::Csv, header}; }

// An unreadable file gives a marker text, so it cannot pass for an empty one in a comparison.
QByteArray contents_of(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// Replaces what the file held; a short write counts as a failure.
bool write_file(const QString& path, const QByteArray& contents) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

}  // namespace

// Lets a LogForm be a column of a test table. The macro specializes a template of Qt's, so it
// stands outside the unnamed namespace.
Q_DECLARE_METATYPE(LogForm)

class TestPollLog : public QObject {
  Q_OBJECT

 private slots:
  void first_line_decides_the_form_data();
  void first_line_decides_the_form();
  void torn_last_line_is_ended_before_rows_are_appended_data();
  void torn_last_line_is_ended_before_rows_are_appended();
  void refusal_shows_both_forms_and_changes_nothing();
};

void TestPollLog::first_line_decides_the_form_data() {
  QTest::addColumn<QString>("firstLine");
  QTest::addColumn<LogForm>("form");
  QTest::addColumn<bool>("accepted");

  const QString comma = QString::fromStdString(kCommaHeader);
  const QString textRow =
      "2026-12-17T20:00:00.000Z flow 12.500000 m3/h velocity 1.2500 m/s "
      "volume 1234.500000";
  const QString jsonRow =
      R"({"time":"2026-12-17T20:00:00.000Z","flow":12.5,"velocity":null,"volume":1.5})";
  QTest::newRow("CSV, same header") << comma << csv(kCommaHeader) << true;
  // A line cut at LF alone keeps the CR of a CR LF ending, and that must not make the header a
  // different one.
  QTest::newRow("CSV, same header, CR LF") << comma + "\r" << csv(kCommaHeader) << true;
  QTest::newRow("CSV, another separator") << comma << csv(kSemicolonHeader) << false;
  // The first 20 characters are "time,flow_m3h,veloci": a mere beginning of the header is not
  // enough.
  QTest::newRow("CSV, header cut short") << comma.left(20) << csv(kCommaHeader) << false;
  QTest::newRow("CSV onto a text log") << textRow << csv(kCommaHeader) << false;
  QTest::newRow("CSV onto a JSON log") << jsonRow << csv(kCommaHeader) << false;
  QTest::newRow("text row") << textRow << LogForm{} << true;
  // A failed sample has no values, and its time carries an offset instead of Z; it still counts as
  // a text row.
  QTest::newRow("text row of a failed sample")
      << "2026-12-17T20:00:00.000+03:00 failed: timeout after 1 s" << LogForm{} << true;
  QTest::newRow("text onto a CSV log") << comma << LogForm{} << false;
  QTest::newRow("text onto a JSON log") << jsonRow << LogForm{} << false;
  // The velocity is null here, and the row is accepted all the same.
  QTest::newRow("JSON row") << jsonRow << LogForm{LogFormat::Json, {}} << true;
  // Well-formed JSON, so the refusal must come from its content: "x" is no time stamp, and
  // velocity and volume are absent.
  QTest::newRow("JSON of something else")
      << R"({"time":"x","flow":1})" << LogForm{LogFormat::Json, {}} << false;
  // Cut inside the time's string, so the line does not parse as JSON.
  QTest::newRow("JSON row cut short") << jsonRow.left(30) << LogForm{LogFormat::Json, {}} << false;
  QTest::newRow("JSON onto a text log") << textRow << LogForm{LogFormat::Json, {}} << false;
}

void TestPollLog::first_line_decides_the_form() {
  QFETCH(QString, firstLine);
  QFETCH(LogForm, form);
  QFETCH(bool, accepted);
  QCOMPARE(log_begins_in_form(firstLine.toStdString(), form), accepted);
}

void TestPollLog::torn_last_line_is_ended_before_rows_are_appended_data() {
  QTest::addColumn<QByteArray>("before");
  QTest::addColumn<QByteArray>("after");

  const QByteArray header = QByteArray::fromStdString(kCommaHeader) + "\n";
  QTest::newRow("new file") << QByteArray() << QByteArray("row\n");
  QTest::newRow("whole rows") << header + "a\n" << header + "a\nrow\n";
  // The torn row is kept as it is and only gets its line end, so the new row starts on a line of
  // its own.
  QTest::newRow("a row cut off") << header + "a\n2026-12-17T2" << header + "a\n2026-12-17T2\nrow\n";
  // The header is complete but for its line end: the form is accepted, and the end is added before
  // the row.
  QTest::newRow("the header without its line end")
      << QByteArray::fromStdString(kCommaHeader) << header + "row\n";
}

void TestPollLog::torn_last_line_is_ended_before_rows_are_appended() {
  QFETCH(QByteArray, before);
  QFETCH(QByteArray, after);
  QTemporaryDir directory;
  const QString path = directory.filePath("log.csv");
  // For the empty case no file is made, so LogFile::open has to create it.
  if (!before.isEmpty()) QVERIFY(write_file(path, before));

  auto file = LogFile::open(path.toStdString());
  QVERIFY2(file.ok(), file.ok() ? "" : file.failure().text.c_str());
  QCOMPARE(file.value()->empty(), before.isEmpty());
  // The order matters: the form is checked before anything is written, and the last line is ended
  // before the row. Without endLastLine the torn case would end in "2026-12-17T2row". On a new
  // file both calls must succeed and add nothing, or the result would not be just "row\n".
  QVERIFY(file.value()->checkForm(csv(kCommaHeader)).ok());
  QVERIFY(file.value()->endLastLine().ok());
  QVERIFY(file.value()->line("row").ok());
  // Read while the LogFile is still open, so the row must have reached the file by the time line()
  // returns.
  QCOMPARE(contents_of(path), after);
}

void TestPollLog::refusal_shows_both_forms_and_changes_nothing() {
  QTemporaryDir directory;
  const QString path = directory.filePath("log.csv");
  // A first line with a terminal escape sequence in it, as a file of
  // anything else may have.
  const QByteArray before = "time;flow\x1b[2J;x\n1;2;3";
  QVERIFY(write_file(path, before));
  auto file = LogFile::open(path.toStdString());
  QVERIFY(file.ok());
  const Status form = file.value()->checkForm(csv(kCommaHeader));
  QVERIFY(!form.ok());
  const QString text = QString::fromStdString(form.failure().text);
  // In the raw string \x1b is four plain characters, the escaped form that the message must show;
  // the check for the real escape byte follows below.
  QVERIFY2(text.contains(R"('time;flow\x1b[2J;x')"), qPrintable(text));
  QVERIFY2(text.contains(QString::fromStdString("'" + kCommaHeader + "'")), qPrintable(text));
  QVERIFY2(!text.contains('\x1b'), qPrintable(text));
  QCOMPARE(contents_of(path), before);
}

QTEST_GUILESS_MAIN(TestPollLog)
#include "test_poll_log.moc"
