// The till's devices: the customer display over a pseudo-terminal pair, the raw receipt port
// to a file.
#include "Config.h"
#include "Gbk.h"
#include "TestSupport.h"
#include "sales/CustomerDisplay.h"
#include "sales/RawPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

// A linked pair of pseudo-terminals: the program writes to one end, the test reads the other.
class PtyPair {
public:
    explicit PtyPair(const QString& dir)
        : a(dir + QStringLiteral("/display")), b(dir + QStringLiteral("/reader"))
    {
        proc.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a, QStringLiteral("pty,raw,echo=0,link=") + b});
        for (int i = 0; i < 100 && !(QFileInfo::exists(a) && QFileInfo::exists(b)); ++i)
            QTest::qWait(20);
    }
    ~PtyPair()
    {
        if (fd >= 0)
            ::close(fd);
        proc.kill();
        proc.waitForFinished();
    }
    bool ready() const { return QFileInfo::exists(a) && QFileInfo::exists(b); }
    bool openReader()
    {
        fd = ::open(QFile::encodeName(b).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        return fd >= 0;
    }
    // Everything that arrives within the time.
    QByteArray read(int msecs)
    {
        QByteArray out;
        for (int waited = 0; waited < msecs; waited += 20) {
            char buf[256];
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0)
                out.append(buf, n);
            QTest::qWait(20);
        }
        return out;
    }

    QString a, b;
    QProcess proc;
    int fd = -1;
};

} // namespace

class TestSaleDevices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        tempDir();
    }

    void cleanup()
    {
        CloseCustomerDisplay();
    }

    void displayBytes()
    {
        QCOMPARE(CustomerDisplayBytes(QStringLiteral("1"), QStringLiteral("8.5000")),
                 QByteArray::fromHex("1B73311B514138 2E 35 30 30 30 0D"));
        // An empty lamp code leaves nothing between the two escapes.
        QCOMPARE(CustomerDisplayBytes(QString(), QStringLiteral("0.00")), QByteArray::fromHex("1B731B5141302E30300D"));
    }

    void speedCodes_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("baud");
        const int table[][2] = {{1200, 7}, {2400, 9}, {4800, 10}, {7200, 11}, {9600, 12}, {19200, 13}, {38400, 14}};
        for (const auto& r : table)
            QTest::newRow(qPrintable(QString::number(r[0]))) << r[0] << r[1] << r[0];
        QTest::newRow("57600 falls back") << 57600 << 9 << 2400;
        QTest::newRow("0 falls back") << 0 << 9 << 2400;
    }
    void speedCodes()
    {
        QFETCH(int, rate);
        QFETCH(int, code);
        QFETCH(int, baud);
        QCOMPARE(DisplaySpeedCode(rate), code);
        QCOMPARE(DisplayBaudForCode(DisplaySpeedCode(rate)), baud);
    }

    void displayPorts_data()
    {
        QTest::addColumn<QString>("com");
        QTest::addColumn<QString>("device");
        QTest::newRow("port 1") << QStringLiteral("1") << QStringLiteral("/dev/ttyS0");
        QTest::newRow("port 4") << QStringLiteral("4") << QStringLiteral("/dev/ttyS3");
        QTest::newRow("null: no display") << QStringLiteral("null") << QString();
        QTest::newRow("0 (settings: none): no display") << QStringLiteral("0") << QString();
        QTest::newRow("empty: no display, as the settings dialog reads it") << QString() << QString();
        QTest::newRow("not a number: no display") << QStringLiteral("COM1") << QString();
        QTest::newRow("device path") << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("/dev/ttyUSB0");
    }
    void displayPorts()
    {
        QFETCH(QString, com);
        QFETCH(QString, device);
        QCOMPARE(DisplayDevicePath(com), device);
    }

    // No port means no display, as the settings dialog shows it ("无"): no Display section, no
    // Com, an empty one, 0 or "null". A port number is opened.
    void displayConfiguration()
    {
        writeDrugIni(QStringLiteral("[Display]\nCom=2\n"));
        QVERIFY(CustomerDisplayConfigured());
        OpenCustomerDisplayFromIni();
        QCOMPARE(CustomerDisplayDevice(), QStringLiteral("/dev/ttyS1"));
        CloseCustomerDisplay();
        for (const char* none : {"", "[Display]\nRate=9600\n", "[Display]\nCom=\n", "[Display]\nCom=null\n", "[Display]\nCom=0\n"}) {
            writeDrugIni(QString::fromUtf8(none));
            QVERIFY(!CustomerDisplayConfigured());
            OpenCustomerDisplayFromIni();
            QVERIFY(!CustomerDisplayIsOpen());
            QVERIFY(CustomerDisplayDevice().isEmpty());
        }
    }

    // The bytes reach the other end of the line; a display set to "null" gets nothing.
    void displayOverPty()
    {
        QTemporaryDir dir;
        PtyPair pty(dir.path());
        QVERIFY2(pty.ready(), "socat did not create the pseudo-terminal pair");
        QVERIFY(pty.openReader());
        writeDrugIni(QStringLiteral("[Display]\nCom=%1\nRate=9600\nPrice=1\nSum=2\nCharge=3\nBack=4\n").arg(pty.a));
        OpenCustomerDisplayFromIni();
        QVERIFY(CustomerDisplayIsOpen());
        SendToCustomerDisplay(QStringLiteral("Price"), QStringLiteral("8.5000"));
        SendToCustomerDisplay(QStringLiteral("Back"), QStringLiteral("1.50"));
        QVERIFY(CustomerDisplayFlush(2000));
        QCOMPARE(pty.read(300), QByteArray::fromHex("1B73311B5141382E353030300D") + QByteArray::fromHex("1B73341B5141312E35300D"));

        // The display configured as absent: nothing is sent even though a port is open.
        writeDrugIni(QStringLiteral("[Display]\nCom=null\nPrice=1\n"));
        SendToCustomerDisplay(QStringLiteral("Price"), QStringLiteral("9.0000"));
        CustomerDisplayFlush(500);
        QCOMPARE(pty.read(200), QByteArray());
    }

    // A display that cannot be opened never stops a send.
    void displayAbsent()
    {
        writeDrugIni(QStringLiteral("[Display]\nCom=/nonexistent/tty\nPrice=1\n"));
        OpenCustomerDisplayFromIni();
        QVERIFY(!CustomerDisplayIsOpen());
        QCOMPARE(ShowOnCustomerDisplay(QStringLiteral("1"), QStringLiteral("1.00")), 0);
        SendToCustomerDisplay(QStringLiteral("Price"), QStringLiteral("1.00"));
    }

    void rawPortNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("serial");
        QTest::newRow("LPT1") << QStringLiteral("LPT1") << QStringLiteral("/dev/lp0") << false;
        QTest::newRow("COM1") << QStringLiteral("COM1") << QStringLiteral("/dev/ttyS0") << true;
        QTest::newRow("COM3") << QStringLiteral("COM3") << QStringLiteral("/dev/ttyS2") << true;
        QTest::newRow("com3 as written") << QStringLiteral("com3") << QStringLiteral("com3") << false;
        QTest::newRow("COM5 as written") << QStringLiteral("COM5") << QStringLiteral("COM5") << false;
        QTest::newRow("a file") << QStringLiteral("/tmp/receipt.prn") << QStringLiteral("/tmp/receipt.prn") << false;
    }
    void rawPortNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, path);
        QFETCH(bool, serial);
        QCOMPARE(RawPortPath(name), path);
        QCOMPARE(RawPortIsSerial(name), serial);
    }

    // Drawer pulse, reset, normal mode, the GBK text and eight line feeds, appended to the
    // file; a file that does not exist is neither created nor written.
    void rawPortToFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("receipt.prn"));
        const QString text = QStringLiteral("药店\n合计:￥12.50\n");
        QCOMPARE(PrintRawToPort(text, file), -1);
        QVERIFY(!QFileInfo::exists(file));

        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(PrintRawToPort(text, file), 0);
        const QByteArray one = QByteArray::fromHex("1B70000506") + QByteArray::fromHex("1B40") + QByteArray::fromHex("1B2100")
                               + Gbk::fromUnicode(text) + QByteArray(8, '\n');
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), one);
        f.close();
        QCOMPARE(PrintRawToPort(text, file), 0);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), one + one);
        f.close();
        // A folder is no printer.
        QCOMPARE(PrintRawToPort(text, dir.path()), -1);
    }

    // A raw receipt to a serial line: the bytes arrive at the other end.
    void rawPortToPty()
    {
        QTemporaryDir dir;
        PtyPair pty(dir.path());
        QVERIFY2(pty.ready(), "socat did not create the pseudo-terminal pair");
        QVERIFY(pty.openReader());
        QCOMPARE(PrintRawBytesToPort(QByteArray("AB"), pty.a), 0);
        QCOMPARE(pty.read(300), RawReceiptPrefix() + QByteArray("AB") + QByteArray(8, '\n'));
    }
};

QTEST_MAIN(TestSaleDevices)
#include "test_sale_devices.moc"
