// flowtool-cli report against the simulated meter: the PDF read back as
// text with pdftotext, in both languages; a value that fails is marked and
// makes the exit status 1; typed text is shown as it was typed, never taken
// as markup.

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "cli_process.h"
#include "sim_meter_process.h"

namespace {

// The meter's measurements, pinned (floats as their two registers, high word
// first), and its parameters as found.
const QStringList kReportMeter = {"--set", "4112=16712", "--set", "4113=0",     // flow 12.5
                                  "--set", "4114=16288", "--set", "4115=0",     // velocity 1.25
                                  "--set", "4120=0",     "--set", "4121=1234",  // volume 1234 ...
                                  "--set", "4122=16128", "--set", "4123=0",     // ... + 0.5
                                  "--set", "51=10602",   "--set", "53=4321",    // 01.06.02, serial
                                  "--set", "28=5700",    "--set", "31=10000",
                                  "--set", "3=14",       "--set", "26=1"};

QStringList on_meter(const SimMeterProcess& meter, const QStringList& arguments) {
  return QStringList{"--port", meter.portPath()} + arguments;
}

// The PDF's text, or what went wrong.
QString pdf_text(const QString& file) {
  QProcess process;
  process.start("pdftotext", {"-layout", "-enc", "UTF-8", file, "-"});
  if (!process.waitForFinished(60000) || process.exitCode() != 0)
    return "pdftotext failed: " + QString::fromUtf8(process.readAllStandardError());
  // Blanks the layout puts between cells are of no interest.
  return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// pdffonts' rows of fonts that are not embedded (the "emb" column "no").
QStringList fonts_not_embedded(const QString& file) {
  QProcess process;
  process.start("pdffonts", {file});
  if (!process.waitForFinished(60000) || process.exitCode() != 0) return {"pdffonts failed"};
  QStringList missing;
  const QStringList rows = QString::fromUtf8(process.readAllStandardOutput()).split('\n');
  for (const QString& row : rows.mid(2)) {
    const QStringList columns = row.simplified().split(' ');
    // name type [encoding words] emb sub uni object ID
    if (columns.size() >= 6 && columns[columns.size() - 5] != "yes") missing << row;
  }
  return missing;
}

}  // namespace

class TestCliReport : public QObject {
  Q_OBJECT

 private slots:
  void report_shows_found_left_and_the_run_data();
  void report_shows_found_left_and_the_run();
  void value_that_fails_is_marked_and_exits_1();
  void typed_text_is_shown_literally();
  void existing_file_is_kept_and_nothing_is_read();
};

void TestCliReport::report_shows_found_left_and_the_run_data() {
  QTest::addColumn<QString>("language");
  QTest::addColumn<QString>("technician");
  QTest::addColumn<QStringList>("words");
  QTest::newRow("en")
      << "en"
      << "J. Smith"
      << QStringList{
             "Commissioning report", "As found",     "As left", "changed", "unchanged", "Samples 3",
             "Failed samples 0",     "Failures none"};
  QTest::newRow("ru") << "ru"
                      << "Иванов И. И."
                      << QStringList{"Отчёт о вводе в эксплуатацию",
                                     "До работ",
                                     "После работ",
                                     "изменён",
                                     "без изменений",
                                     "Отсчётов 3",
                                     "Неудачных отсчётов 0",
                                     "Ошибки нет"};
}

// As found from a snapshot taken first, Kq written between it and the
// report: both columns, the change marked, the run's figures.
void TestCliReport::report_shows_found_left_and_the_run() {
  QFETCH(QString, language);
  QFETCH(QString, technician);
  QFETCH(QStringList, words);
  SimMeterProcess meter(kReportMeter);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  QTemporaryDir directory;
  const QString asFound = directory.filePath("as-found.json");
  const QString file = directory.filePath("report.pdf");
  const CliRun snapshot = run_cli(on_meter(meter, {"snapshot", "-o", asFound}));
  QVERIFY2(snapshot.exitCode == 0, snapshot.describe());
  const CliRun write = run_cli(on_meter(meter, {"write", "kq", "2"}));
  QVERIFY2(write.exitCode == 0, write.describe());

  const CliRun report = run_cli(on_meter(
      meter, {"report", "--as-found", asFound, "--duration", "2", "--technician", technician,
              "--site", "FT-101", "--notes", "pump 2 off", "--lang", language, "-o", file}));
  QVERIFY2(report.exitCode == 0, report.describe());
  QVERIFY(report.out.isEmpty());

  const QString text = pdf_text(file);
  for (const QString& word : words) QVERIFY2(text.contains(word), qPrintable(word + "\n" + text));
  for (const QString& shown :
       {technician, QString("FT-101"), QString("pump 2 off"), QString("Virdal-K"),
        QString("01.06.02"), QString("4321"), QString(meter.portPath()), QString("19200"),
        QString("8N1"), QString("as-found.json")})
    QVERIFY2(text.contains(shown), qPrintable(shown + "\n" + text));
  // Kq 0.57 as found, 2 as left and changed; Kf 1 on both sides.
  QVERIFY2(text.contains(QRegularExpression("Kq 0\\.57 2 \\S+")), qPrintable(text));
  QVERIFY2(text.contains(QRegularExpression("Kf 1 1 \\S+")), qPrintable(text));
  // Minimum, mean and maximum of a steady flow and velocity; the volume.
  QVERIFY2(text.contains(QRegularExpression("12\\.500000 12\\.500000 12\\.500000")),
           qPrintable(text));
  QVERIFY2(text.contains(QRegularExpression("1\\.2500 1\\.2500 1\\.2500")), qPrintable(text));
  QVERIFY2(text.count("1234.50") == 2, qPrintable(text));
  QCOMPARE(fonts_not_embedded(file), QStringList{});
}

// Kf answers with an exception: as found and as left are marked not read,
// the failure is listed, the report is written and the exit status is 1.
void TestCliReport::value_that_fails_is_marked_and_exits_1() {
  SimMeterProcess meter(kReportMeter + QStringList{"--exception", "2@31"});
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  QTemporaryDir directory;
  const QString file = directory.filePath("report.pdf");

  const CliRun report = run_cli(on_meter(meter, {"report", "--duration", "1", "-o", file}));
  QCOMPARE(report.exitCode, 1);
  QVERIFY2(report.err.contains("as found kf") && report.err.contains("as left kf"),
           report.describe());
  const QString text = pdf_text(file);
  QVERIFY2(text.contains("Kf not read not read"), qPrintable(text));
  QVERIFY2(text.contains(QRegularExpression("As found, Kf: exception 2")), qPrintable(text));
  QVERIFY2(text.contains(QRegularExpression("Kq 0\\.57 0\\.57 unchanged")), qPrintable(text));
  QVERIFY2(text.contains("Failed samples 0"), qPrintable(text));
}

void TestCliReport::typed_text_is_shown_literally() {
  SimMeterProcess meter(kReportMeter);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  QTemporaryDir directory;
  const QString file = directory.filePath("report.pdf");
  const QString image = R"(<img src="/etc/passwd">)";
  const QString bold = "<b>x</b> & <a href=\"x.html\">link</a>";

  const CliRun report =
      run_cli(on_meter(meter, {"report", "--duration", "1", "--technician", image, "--site",
                               "&lt;site&gt;", "--notes", bold, "-o", file}));
  QVERIFY2(report.exitCode == 0, report.describe());
  const QString text = pdf_text(file);
  for (const QString& typed : {image, bold, QString("&lt;site&gt;")})
    QVERIFY2(text.contains(typed), qPrintable(typed + "\n" + text));
  QFile pdf(file);
  QVERIFY(pdf.open(QIODevice::ReadOnly));
  const QByteArray bytes = pdf.readAll();
  QVERIFY(!bytes.contains("/URI"));             // no link
  QVERIFY(!bytes.contains("/Subtype /Image"));  // no picture, of a file or else
}

void TestCliReport::existing_file_is_kept_and_nothing_is_read() {
  SimMeterProcess meter(kReportMeter);
  QVERIFY2(meter.isRunning(), qPrintable(meter.errorString()));
  QTemporaryDir directory;
  const QString file = directory.filePath("report.pdf");
  QFile existing(file);
  QVERIFY(existing.open(QIODevice::WriteOnly) && existing.write("kept") == 4);
  existing.close();

  const CliRun report = run_cli(on_meter(meter, {"report", "-o", file}));
  QCOMPARE(report.exitCode, 2);
  QCOMPARE(report.errLines(), QStringList{"flowtool-cli: report: " + file + " exists; it is kept"});
  QCOMPARE(meter.requests(), QStringList{});
  QVERIFY(existing.open(QIODevice::ReadOnly));
  QCOMPARE(existing.readAll(), QByteArray("kept"));
}

QTEST_GUILESS_MAIN(TestCliReport)
#include "test_cli_report.moc"
