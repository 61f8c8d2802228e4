// The snapshot document: what is written reads back the same, and a
// hand-edited file is refused with one line saying what is wrong; the
// comparison with a meter, the restore plan, the serial-number guard and the
// file that refuses to replace an existing one.

#include <QtTest>

#include <nlohmann/json.hpp>

#include "device/snapshot.h"
#include "device/snapshot_file.h"

using nlohmann::json;

namespace {

// Builds one known snapshot, turns it into its JSON text, and checks the writer, the reader and
// the functions that set a snapshot against a meter. sample() supplies the expected values, and
// edited() takes its document through parse, one change and dump, so a refusal can be traced to
// that change. The tests share no state: each builds its own snapshot, and the file test works in
// a temporary directory of its own.
Snapshot sample() {
  Snapshot snapshot;
  snapshot.tool = "flowtool-cli 1.0.2";
  snapshot.time = "2026-12-16T09:30:00Z";
  snapshot.slave = 17;
  snapshot.meter = {10602, "Virdal-K", "01.06.02", 4242};
  snapshot.raw = {5700, 59999, 14, 2};  // kq, kf, dn, field-type
  return snapshot;
}

// The sample's document with one change made by `edit`.
std::string edited(const std::function<void(json&)>& edit) {
  json document = json::parse(snapshot_document(sample()));
  edit(document);
  return document.dump();
}

}  // namespace

// QtTest runs each private slot as a test, except that refused_documents_data only supplies the
// rows for refused_documents; the pairing is by name, so the two must be renamed together.
class TestSnapshotFormat : public QObject {
  Q_OBJECT

 private slots:
  void written_document_reads_back();
  void refused_documents_data();
  void refused_documents();
  void comparison_and_plan_with_the_meter();
  void serial_number_guard();
  void new_file_never_replaces_an_existing_one();
};

// The JSON is checked key by key before it is read back, because a mistake shared by writer and
// reader would survive the round trip.
void TestSnapshotFormat::written_document_reads_back() {
  const std::string document = snapshot_document(sample());
  const json parsed = json::parse(document);
  QCOMPARE(parsed["format"].get<std::string>(), std::string("flowtool-snapshot"));
  QCOMPARE(parsed["version"].get<int>(), 1);
  // Coefficients are stored times 10000, so raw 5700 is written as 0.57; dn and field-type hold
  // table positions, so 14 is written as 100.
  QCOMPARE(parsed["parameters"]["kq"]["text"].get<std::string>(), std::string("0.57"));
  QCOMPARE(parsed["parameters"]["kf"]["text"].get<std::string>(), std::string("5.9999"));
  QCOMPARE(parsed["parameters"]["dn"]["text"].get<std::string>(), std::string("100"));
  QCOMPARE(parsed["parameters"]["field-type"]["text"].get<std::string>(),
           std::string("Type3 2.083 Hz"));

  const auto read = read_snapshot(document);
  QVERIFY2(read.ok(), read.ok() ? "" : read.failure().text.c_str());
  const Snapshot& back = read.value();
  QCOMPARE(back.tool, sample().tool);
  QCOMPARE(back.time, sample().time);
  QCOMPARE(back.slave, 17);
  QCOMPARE(back.meter.serialNumber, std::uint16_t{4242});
  QCOMPARE(back.meter.versionText, std::string("01.06.02"));
  QCOMPARE(back.meter.name, std::string("Virdal-K"));
  QCOMPARE(back.rawOf(Parameter::Kq), std::uint16_t{5700});
  QCOMPARE(back.rawOf(Parameter::Kf), std::uint16_t{59999});
  QCOMPARE(back.rawOf(Parameter::Dn), std::uint16_t{14});
  QCOMPARE(back.rawOf(Parameter::FieldType), std::uint16_t{2});
}

void TestSnapshotFormat::refused_documents_data() {
  QTest::addColumn<QByteArray>("document");
  QTest::addColumn<QString>("message");
  const auto row = [](const char* name, const std::string& document, const char* message) {
    QTest::newRow(name) << QByteArray::fromStdString(document) << QString(message);
  };

  // The expected text stops at the colon; refused_documents compares only the start, so the detail
  // after it is left open.
  row("empty", "", "not JSON: ");
  row("cut short", snapshot_document(sample()).substr(0, 40), "not JSON: ");
  row("array", "[1, 2]", "not a JSON object");
  // One byte over the limit. Blanks alone are not JSON either, so this text also shows that the
  // size is judged before parsing.
  row("too large", std::string(kSnapshotMaxBytes + 1, ' '), "larger than 64 KiB");
  row("other format", edited([](json& d) { d["format"] = "something-else"; }),
      "format: 'something-else' is not flowtool-snapshot");
  row("newer version", edited([](json& d) { d["version"] = 2; }),
      "version: 2 is not a version this tool reads (1)");
  row("no time", edited([](json& d) { d.erase("time"); }), "time: missing");
  row("local time", edited([](json& d) { d["time"] = "2026-12-16 09:30"; }),
      "time: '2026-12-16 09:30' is not a UTC time");
  row("tool a number", edited([](json& d) { d["tool"] = 7; }), "tool: not a text");
  row("no meter", edited([](json& d) { d.erase("meter"); }), "meter: missing");
  row("serial a text", edited([](json& d) { d["meter"]["serialNumber"] = "4242"; }),
      "meter.serialNumber: not a whole number");
  // Cut to 16 bits 70000 would become 4464, a plausible serial number, so the range is checked on
  // the whole number.
  row("serial too large", edited([](json& d) { d["meter"]["serialNumber"] = 70000; }),
      "meter.serialNumber: 70000 is outside 0 to 65535");
  row("serial negative", edited([](json& d) { d["meter"]["serialNumber"] = -1; }),
      "meter.serialNumber: -1 is outside 0 to 65535");
  row("slave 0", edited([](json& d) { d["meter"]["slave"] = 0; }),
      "meter.slave: 0 is outside 1 to 247");
  row("no parameters", edited([](json& d) { d.erase("parameters"); }), "parameters: missing");
  row("parameter missing", edited([](json& d) { d["parameters"].erase("kf"); }),
      "parameters.kf: missing");
  row("unknown parameter", edited([](json& d) {
        d["parameters"]["kx"] = {{"raw", 1}};
      }),
      "parameters: unknown parameter 'kx'");
  // Truncation would give 5700, which agrees with the text 0.57, and the edit would go unnoticed.
  row("raw a fraction", edited([](json& d) { d["parameters"]["kq"]["raw"] = 5700.5; }),
      "parameters.kq.raw: not a whole number");
  row("raw the meter refuses", edited([](json& d) {
        // The text is changed along with the value, 60000 / 10000 being 6, so that the range is
        // the only thing left to refuse.
        d["parameters"]["kq"] = {{"raw", 60000}, {"text", "6"}};
      }),
      "parameters.kq.raw: 60000 is a value the meter refuses");
  // The text still says 100, so the refusal of the raw value has to come before the comparison of
  // the texts.
  row("dn past the table", edited([](json& d) { d["parameters"]["dn"]["raw"] = 31; }),
      "parameters.dn.raw: 31 is a value the meter refuses");
  row("text disagrees", edited([](json& d) { d["parameters"]["kq"]["text"] = "0.75"; }),
      "parameters.kq.text: '0.75' disagrees with raw value 5700 ('0.57')");
  row("text null", edited([](json& d) { d["parameters"]["dn"]["text"] = nullptr; }),
      "parameters.dn.text: not a text");
}

void TestSnapshotFormat::refused_documents() {
  QFETCH(QByteArray, document);
  QFETCH(QString, message);
  const auto read = read_snapshot(document.toStdString());
  QVERIFY(!read.ok());
  const QString text = QString::fromStdString(read.failure().text);
  QVERIFY2(text.startsWith(message), qPrintable(text));
  QVERIFY(!text.contains('\n'));
}

void TestSnapshotFormat::comparison_and_plan_with_the_meter() {
  const ParameterValues meter = {5700, 10000, 14, 0};  // kf and field-type differ
  const auto comparison = compare_with_meter(sample(), meter);
  // One entry per parameter, equal ones included, in the order of the raw values; the indexes
  // below rely on that.
  QCOMPARE(comparison.size(), kParameters.size());
  QCOMPARE(comparison[1].parameter, Parameter::Kf);
  QCOMPARE(comparison[1].snapshot, std::uint16_t{59999});
  QCOMPARE(comparison[1].meter, std::uint16_t{10000});
  QVERIFY(!comparison[0].differs());
  QVERIFY(comparison[3].differs());

  const auto plan = restore_plan(sample(), meter);
  // Only the two that differ are planned, in parameter order, each carrying the snapshot's value.
  QCOMPARE(plan.size(), std::size_t{2});
  QCOMPARE(plan[0].parameter, Parameter::Kf);
  QCOMPARE(plan[1].parameter, Parameter::FieldType);
  QCOMPARE(plan[1].snapshot, std::uint16_t{2});
  QVERIFY(restore_plan(sample(), sample().raw).empty());

  QCOMPARE(snapshot_file_name(sample()), std::string("meter-4242-2026-12-16.json"));
  Snapshot outside = sample();
  // Set directly in the struct, because read_snapshot refuses such a value and could not produce
  // this snapshot.
  outside.raw[2] = 31;  // DN past its table
  QCOMPARE(parameters_outside_table(outside), std::vector<Parameter>{Parameter::Dn});
  QVERIFY(parameters_outside_table(sample()).empty());
}

void TestSnapshotFormat::serial_number_guard() {
  // An empty result means the serial numbers match; otherwise it holds the message.
  QVERIFY(!serial_number_mismatch(sample(), 4242));
  const auto other = serial_number_mismatch(sample(), 1234);
  QVERIFY(other);
  QCOMPARE(
      *other,
      std::string("the snapshot is of the meter with serial number 4242, this meter's is 1234"));
}

void TestSnapshotFormat::new_file_never_replaces_an_existing_one() {
  QTemporaryDir directory;
  QVERIFY(directory.isValid());
  const std::string path = directory.filePath("as-found.json").toStdString();
  QVERIFY(save_new_text_file(path, "first\n").ok());
  const auto refused = save_new_text_file(path, "second\n");
  QVERIFY(!refused.ok());
  QCOMPARE(refused.failure().text, path + " exists; it is kept");
  const auto read_back = [&] {
    QFile file(QString::fromStdString(path));
    // A file that cannot be opened gives an empty array, which matches neither expected text, so
    // the comparison fails.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  };
  QCOMPARE(read_back(), QByteArray("first\n"));
  // save_text_file is the counterpart that does replace a file already there.
  QVERIFY(save_text_file(path, "third\n").ok());
  QCOMPARE(read_back(), QByteArray("third\n"));
  // No temporary file is left beside it.
  QCOMPARE(QDir(directory.path()).entryList(QDir::Files), QStringList{"as-found.json"});
}

QTEST_GUILESS_MAIN(TestSnapshotFormat)
#include "test_snapshot_format.moc"
