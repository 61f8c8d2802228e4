// The snapshot document: what is written reads back the same, and a
// hand-edited file is refused with one line saying what is wrong.

#include <QtTest>

#include <nlohmann/json.hpp>

#include "cli/snapshot.h"

using nlohmann::json;

namespace {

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

class TestSnapshotFormat : public QObject {
  Q_OBJECT

 private slots:
  void written_document_reads_back();
  void refused_documents_data();
  void refused_documents();
};

void TestSnapshotFormat::written_document_reads_back() {
  const std::string document = snapshot_document(sample());
  const json parsed = json::parse(document);
  QCOMPARE(parsed["format"].get<std::string>(), std::string("flowtool-snapshot"));
  QCOMPARE(parsed["version"].get<int>(), 1);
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

  row("empty", "", "not JSON: ");
  row("cut short", snapshot_document(sample()).substr(0, 40), "not JSON: ");
  row("array", "[1, 2]", "not a JSON object");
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
  row("raw a fraction", edited([](json& d) { d["parameters"]["kq"]["raw"] = 5700.5; }),
      "parameters.kq.raw: not a whole number");
  row("raw the meter refuses", edited([](json& d) {
        d["parameters"]["kq"] = {{"raw", 60000}, {"text", "6"}};
      }),
      "parameters.kq.raw: 60000 is a value the meter refuses");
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

QTEST_GUILESS_MAIN(TestSnapshotFormat)
#include "test_snapshot_format.moc"
