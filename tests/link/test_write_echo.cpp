// A single-register write counts as done only when its answer repeats the
// request: over RTU after the slave address, over TCP after the MBAP header.

#include <modbus.h>

#include <QtTest>
#include <vector>

#include "link/write_echo.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kRtuHeader = 1;
constexpr int kTcpHeader = 7;

// An RTU answer: the PDU after the slave address, then two CRC bytes (which
// libmodbus has checked already; their values do not matter here).
Bytes rtu(const Bytes& afterSlave, std::uint8_t slave = 1) {
  Bytes frame{slave};
  frame.insert(frame.end(), afterSlave.begin(), afterSlave.end());
  frame.insert(frame.end(), {0xAA, 0xBB});
  return frame;
}

// A TCP answer: transaction id, protocol id, length, unit id, then the PDU.
Bytes tcp(const Bytes& afterUnit, std::uint8_t unit = 1) {
  Bytes frame{0x00, 0x07, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(afterUnit.size() + 1), unit};
  frame.insert(frame.end(), afterUnit.begin(), afterUnit.end());
  return frame;
}

}  // namespace

Q_DECLARE_METATYPE(Bytes)

class TestWriteEcho : public QObject {
  Q_OBJECT

 private slots:
  void echo_data();
  void echo();
};

void TestWriteEcho::echo_data() {
  QTest::addColumn<Bytes>("answer");
  QTest::addColumn<int>("headerLength");
  QTest::addColumn<int>("checksumLength");
  QTest::addColumn<int>("error");

  // The request: slave 1 writes 5700 (0x1644) to register 28 (0x001C).
  const Bytes echo{0x06, 0x00, 0x1C, 0x16, 0x44};
  for (const bool overTcp : {false, true}) {
    const auto frame = [&](const Bytes& pdu, std::uint8_t slave = 1) {
      return overTcp ? tcp(pdu, slave) : rtu(pdu, slave);
    };
    const int header = overTcp ? kTcpHeader : kRtuHeader;
    const int checksum = overTcp ? 0 : 2;
    const auto row = [&](const char* name) {
      return &QTest::newRow(qPrintable(QString(overTcp ? "TCP: " : "RTU: ") + name));
    };
    *row("the echo") << frame(echo) << header << checksum << 0;
    *row("another value") << frame({0x06, 0x00, 0x1C, 0x16, 0x43}) << header << checksum
                          << EMBBADDATA;
    *row("another register") << frame({0x06, 0x00, 0x3F, 0x16, 0x44}) << header << checksum
                             << EMBBADDATA;
    *row("another slave") << frame(echo, 2) << header << checksum << EMBBADSLAVE;
    *row("exception 4") << frame({0x86, 0x04}) << header << checksum
                        << int(MODBUS_ENOBASE + MODBUS_EXCEPTION_SLAVE_OR_SERVER_FAILURE);
    *row("unknown exception code") << frame({0x86, 200}) << header << checksum << EMBBADEXC;
    *row("a read's answer") << frame({0x03, 0x02, 0x16, 0x44}) << header << checksum << EMBBADDATA;
    *row("the echo cut short") << frame({0x06, 0x00, 0x1C, 0x16}) << header << checksum
                               << EMBBADDATA;
    *row("the header alone") << frame({}) << header << checksum << EMBBADDATA;
  }
  // libmodbus hands over an answer from another slave with length 0.
  QTest::newRow("RTU: nothing") << Bytes{} << kRtuHeader << 2 << EMBBADSLAVE;
}

void TestWriteEcho::echo() {
  QFETCH(Bytes, answer);
  QFETCH(int, headerLength);
  QFETCH(int, checksumLength);
  QFETCH(int, error);
  const WriteRequest request = write_request(1, 28, 5700);
  QCOMPARE(write_echo_error(request, answer.data(), static_cast<int>(answer.size()), headerLength,
                            checksumLength),
           error);
}

QTEST_GUILESS_MAIN(TestWriteEcho)
#include "test_write_echo.moc"
