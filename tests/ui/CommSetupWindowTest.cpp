/*
 * A Qt Test suite drives the communication setup dialog, its device manager and the main window's
 * option action against an InstrumentLink and the program settings. initTestCase points QSettings
 * at a temporary directory, and init puts back English and empty settings before every test
 * function. Dialogs that run modally are driven in one of two ways: a QTimer::singleShot lambda
 * queued before exec(), or the WithModal and MessageOf helpers, which take the action that opens a
 * dialog or message. Device lists come from setDeviceSource lambdas and Device() records, except
 * for one test that opens a real pseudo-terminal.
 */
#include "app/Application.h"
#include "app/Unitmenu.h"
#include "comm/Comm.h"
#include "comm/CommSetup.h"
#include "comm/InstrumentLink.h"
#include "comm/ui/DeviceManager.h"
#include "comm/ui/Unitcommsetup.h"
#include "model/DisplayLanguage.h"
#include "support/ModalDialogs.h"
#include "uikit/WindowPlacement.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <pty.h>
#include <unistd.h>

using namespace vk6;

namespace {

// Builds a fake device record whose name is the text after the last '/', so "/dev/ttyUSB1" gives
// "ttyUSB1". If there is no '/', rfind returns npos, npos + 1 wraps to 0, and the name is the
// whole location. The fixed description is what the device manager test expects to find in column
// 1.
SerialDeviceInfo Device(const std::string& location, uint16_t vid, uint16_t pid)
{
    SerialDeviceInfo d;
    d.location = location;
    d.name = location.substr(location.rfind('/') + 1);
    d.vendorId = vid;
    d.productId = pid;
    d.description = "USB-Serial Controller";
    return d;
}

} // namespace

// Each test function builds its own InstrumentLink and dialogs. m_settings lives as long as the
// test object, so the settings path stays valid through every test function.
class CommSetupWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;

    // Clears every program setting and writes COMM/PORT only for a valid QVariant. Store({})
    // therefore leaves the key absent, and the check in autoSelect that the settings stay empty
    // relies on that.
    static void Store(const QVariant& port)
    {
        QSettings settings = ProgramSettings();
        settings.clear();
        if (port.isValid())
            settings.setValue("COMM/PORT", port);
    }

private slots:
    void initTestCase()
    {
        // Settings of this test only.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        // Cleared so that a value set in the shell running the tests does not reach the code under
        // test.
        qunsetenv("TWPVK6_SERIAL_DEVICE");
    }

    // Several tests switch to Japanese or store a port. Resetting here keeps any one test from
    // depending on what ran before it.
    void init()
    {
        SetDisplayLanguage(Language::English);
        Store({});
    }

    // Checks the window, group, port, button and Cancel captions in both languages. OK reads the
    // same in both, and the close button hint is absent in both.
    void captionsInBothLanguages()
    {
        struct Case {
            Language lang;
            const char* caption;
            const char* group;
            const char* item;
            const char* autoSelect;
            const char* manager;
            const char* cancel;
        };
        // Each port caption holds %1, filled with the 1-based port number, so index 0 reads "Port
        // 1" or "ポート1".
        const Case cases[] = {
            {Language::English, "Communication setup", "Communication port", "Port %1",
             "USB loader cable auto select", "Device manager", "Cancel"},
            {Language::Japanese, "環境設定", "通信ポート", "ポート%1", "USBローダケーブル自動設定",
             "デバイスマネージャー", "キャンセル"},
        };
        for (const Case& k : cases) {
            SetDisplayLanguage(k.lang);
            // A fresh link and dialog are built after the language switch, so the captions checked
            // are those of the language just set.
            InstrumentLink link;
            TFormCommSetup setup(link);
            QCOMPARE(setup.windowTitle(), QString::fromUtf8(k.caption));
            QCOMPARE(setup.findChild<QGroupBox*>()->title(), QString::fromUtf8(k.group));
            for (int i = 0; i < kPortCount; ++i)
                QCOMPARE(setup.portItem(i)->text(), QString::fromUtf8(k.item).arg(i + 1));
            QCOMPARE(setup.autoSelectButton()->text(), QString::fromUtf8(k.autoSelect));
            QCOMPARE(setup.deviceManagerButton()->text(), QString::fromUtf8(k.manager));
            QCOMPARE(setup.okButton()->text(), QString("OK"));
            QCOMPARE(setup.cancelButton()->text(), QString::fromUtf8(k.cancel));
            QVERIFY(!(setup.windowFlags() & Qt::WindowCloseButtonHint));
        }
    }

    // Loading the stored port: no value, a non-number and 17 all fall back to port 1, while "7"
    // and "16" are taken as given. Port numbers run 1 to 16, and the radio item of port p has
    // index p - 1.
    void storedPortIsLoadedAtCreation()
    {
        const std::pair<QVariant, int> cases[] = {
            {QVariant(), 1},     {QString("abc"), 1}, {QString("7"), 7},
            {QString("16"), 16}, {QString("17"), 1},
        };
        for (const auto& [stored, port] : cases) {
            Store(stored);
            InstrumentLink link;
            // 9 differs from every expected result, so each comparison proves that constructing
            // the dialog overwrote the link's port.
            link.setPortNumber(9);
            TFormCommSetup setup(link);
            QCOMPARE(link.portNumber(), port);
            QCOMPARE(setup.selectedPort(), port);
            QVERIFY(setup.portItem(port - 1)->isChecked());
        }
    }

    // Escape rejects the dialog and leaves both the link and the stored "2" alone, yet the radio
    // choice of port 5 (index 4) survives. The second exec() then accepts that same choice with OK
    // and writes it to the link and to the settings as the string "5".
    void okStoresAndCancelKeepsTheSelection()
    {
        Store(QString("2"));
        InstrumentLink link;
        TFormCommSetup setup(link);
        // A zero-delay timer runs only once exec() has started its event loop, so the clicks reach
        // the dialog while it is modal.
        QTimer::singleShot(0, &setup, [&] {
            setup.portItem(4)->click();
            QTest::keyClick(&setup, Qt::Key_Escape);
        });
        QCOMPARE(setup.exec(), int(QDialog::Rejected));
        QCOMPARE(link.portNumber(), 2);
        QCOMPARE(ProgramSettings().value("COMM/PORT").toString(), QString("2"));
        QCOMPARE(setup.selectedPort(), 5); // the selection stays for the next showing

        QTimer::singleShot(0, &setup, [&] { setup.okButton()->click(); });
        QCOMPARE(setup.exec(), int(QDialog::Accepted));
        QCOMPARE(link.portNumber(), 5);
        QCOMPARE(ProgramSettings().value("COMM/PORT").toString(), QString("5"));
        // A new start loads it.
        InstrumentLink next;
        // A second dialog on a new link stands for the next program start and reads the "5" stored
        // by OK.
        TFormCommSetup again(next);
        QCOMPARE(next.portNumber(), 5);
    }

    // The demo entry behaves like a port. OK sets the link to kDemoPort, emits portChanged once
    // and stores "demo". The device manager button is disabled while the demo entry is chosen and
    // enabled again once a numbered port is chosen.
    void demoInstrumentIsChosenStoredAndRestoredLikeAPort()
    {
        Store(QString("3"));
        InstrumentLink link;
        TFormCommSetup setup(link);
        // The spy is attached after construction, so it counts only the change made by OK and not
        // the load done by the constructor.
        QSignalSpy portChanges(&link, &InstrumentLink::portChanged);
        QCOMPARE(setup.demoItem()->text(), QString("Demo instrument"));
        QTimer::singleShot(0, &setup, [&] {
            setup.demoItem()->click();
            // No device can be assigned to it.
            QVERIFY(!setup.deviceManagerButton()->isEnabled());
            setup.okButton()->click();
        });
        QCOMPARE(setup.exec(), int(QDialog::Accepted));
        QCOMPARE(link.portNumber(), kDemoPort);
        QVERIFY(link.demoInstrumentChosen());
        QCOMPARE(portChanges.count(), 1);
        QCOMPARE(ProgramSettings().value("COMM/PORT").toString(), QString("demo"));

        InstrumentLink next;
        TFormCommSetup again(next);
        QVERIFY(next.demoInstrumentChosen());
        QVERIFY(again.demoItem()->isChecked());
        again.portItem(0)->click();
        QVERIFY(again.deviceManagerButton()->isEnabled());
    }

    // A port with no assigned device shows /dev/ttyUSB<index>, so index 0 shows ttyUSB0 and index
    // 15 shows ttyUSB15. Port 3 (index 2) shows its assigned ttyACM0 instead. "present" and the
    // tooltip tell whether that device is in the source list: ttyUSB1 and ttyACM0 are listed,
    // ttyUSB0 and ttyUSB15 are not.
    void eachPortShowsItsDeviceAndWhetherItIsConnected()
    {
        SetAssignedDevice(3, "/dev/ttyACM0");
        InstrumentLink link;
        TFormCommSetup setup(link);
        setup.setDeviceSource([] {
            return std::vector<SerialDeviceInfo>{Device("/dev/ttyUSB1", 0x0403, 0x6001),
                                                 Device("/dev/ttyACM0", 0x2341, 0x0043)};
        });
        // Called after the source is replaced, so the labels reflect the fake list rather than the
        // devices found at construction.
        setup.refreshDevices();
        const std::tuple<int, const char*, bool> cases[] = {
            {0, "/dev/ttyUSB0", false},
            {1, "/dev/ttyUSB1", true},
            {2, "/dev/ttyACM0", true},
            {15, "/dev/ttyUSB15", false},
        };
        for (const auto& [index, device, present] : cases) {
            QLabel* label = setup.deviceLabel(index);
            QVERIFY2(label->text().endsWith(QString(" ") + device), qPrintable(label->text()));
            QCOMPARE(label->property("present").toBool(), present);
            QVERIFY(label->toolTip().endsWith(present ? "connected" : "not connected"));
        }
    }

    // Auto select recognises a ttyUSBn device with ids 067b:2303 and picks port n + 1, so ttyUSB3
    // gives port 4 with no message. ttyUSB16 would give port 17, which is past the last port, so
    // it is refused. The same ids on ttyACM0, or other ids on ttyUSB0, leave port 1 selected with
    // a message. In every case only the radio selection changes.
    void autoSelect()
    {
        struct Case {
            const char* what;
            std::vector<SerialDeviceInfo> devices;
            int selected; // the port selected after
            QString message;
        };
        const Case cases[] = {
            {"no device", {}, 1, "USB loader cable not found"},
            {"other adapter",
             {Device("/dev/ttyUSB0", 0x0403, 0x6001)},
             1,
             "USB loader cable not found"},
            {"cable on ttyUSB3", {Device("/dev/ttyUSB3", 0x067b, 0x2303)}, 4, ""},
            {"cable on ttyUSB16",
             {Device("/dev/ttyUSB16", 0x067b, 0x2303)},
             1,
             "Port No. is over 16 Please set under 16 in device manager"},
            {"cable on ttyACM0",
             {Device("/dev/ttyACM0", 0x067b, 0x2303)},
             1,
             "USB loader cable not found\n/dev/ttyACM0 has the loader cable's USB ids but is not "
             "a ttyUSB device.\nAssign it to a port in the device manager."},
        };
        for (const Case& k : cases) {
            InstrumentLink link;
            TFormCommSetup setup(link);
            // The case's list is copied so the source lambda owns its devices by value.
            const std::vector<SerialDeviceInfo> devices = k.devices;
            setup.setDeviceSource([devices] { return devices; });
            const QString message = MessageOf([&] { setup.autoSelectButton()->click(); });
            QCOMPARE(message, k.message);
            QCOMPARE(setup.selectedPort(), k.selected);
            // Selected only: the link and the settings wait for OK.
            QCOMPARE(link.portNumber(), 1);
            QVERIFY(!ProgramSettings().contains("COMM/PORT"));
        }
        // The no-device message in Japanese, checked once on its own.
        SetDisplayLanguage(Language::Japanese);
        InstrumentLink link;
        TFormCommSetup setup(link);
        setup.setDeviceSource([] { return std::vector<SerialDeviceInfo>{}; });
        QCOMPARE(MessageOf([&] { setup.autoSelectButton()->click(); }),
                 QString("USBローダケーブルが見つかりませんでした"));
    }

    // The device manager opens for the selected port 6 (index 5). It lists each source device with
    // its path, description and lowercase hex vendor:product, followed by the "Other device..."
    // entry. Assign stores the chosen path for port 6 and updates that port's label. Default
    // clears the assignment to an empty string, and the label returns to /dev/ttyUSB5.
    void deviceManagerAssignsADeviceToTheSelectedPort()
    {
        InstrumentLink link;
        TFormCommSetup setup(link);
        setup.setDeviceSource([] {
            return std::vector<SerialDeviceInfo>{Device("/dev/ttyUSB0", 0x0403, 0x6001),
                                                 Device("/dev/ttyACM0", 0x067b, 0x2303)};
        });
        setup.portItem(5)->click();
        // Set inside the modal handler and verified once WithModal has returned.
        bool listed = false;
        QVERIFY(WithModal([&] { setup.deviceManagerButton()->click(); },
                          [&](QWidget* modal) {
                              auto* manager = qobject_cast<DeviceManager*>(modal);
                              QTreeWidget* list = manager->list();
                              // The two devices, then "Other device...".
                              listed = list->topLevelItemCount() == 3 &&
                                       list->topLevelItem(2) == manager->otherItem() &&
                                       list->topLevelItem(1)->text(0) == "/dev/ttyACM0" &&
                                       list->topLevelItem(1)->text(3) == "067b:2303" &&
                                       list->topLevelItem(1)->text(1) == "USB-Serial Controller";
                              // Row 1 is ttyACM0. Assign acts on the current row, so the row is
                              // chosen first.
                              list->setCurrentItem(list->topLevelItem(1));
                              manager->assignButton()->click();
                              manager->accept();
                          }));
        QVERIFY(listed);
        QCOMPARE(AssignedDevice(6), QString("/dev/ttyACM0"));
        QVERIFY(setup.deviceLabel(5)->text().endsWith("/dev/ttyACM0"));
        QVERIFY(setup.deviceLabel(5)->property("present").toBool());

        // Back to the default device.
        QVERIFY(WithModal([&] { setup.deviceManagerButton()->click(); },
                          [&](QWidget* modal) {
                              auto* manager = qobject_cast<DeviceManager*>(modal);
                              manager->defaultButton()->click();
                              manager->accept();
                          }));
        QCOMPARE(AssignedDevice(6), QString());
        QVERIFY(setup.deviceLabel(5)->text().endsWith("/dev/ttyUSB5"));
    }

    // "Other device...": a typed path is stored as the port's device when it can be a serial line
    // (a pseudo-terminal, as the simulated instrument gives), and refused with the reason
    // otherwise, leaving the stored device as it was.
    void otherDeviceTakesATypedPathOnlyWhenItCanBeASerialLine()
    {
        // openpty writes the path of the pty it opens into name. Both ends stay open until the end
        // of the test so the path keeps existing while it is checked.
        int master = -1;
        int slave = -1;
        char name[256] = {};
        QCOMPARE(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        const QString pty = QString::fromLocal8Bit(name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath("plant.VK6");
        QFile regular(file);
        QVERIFY(regular.open(QIODevice::WriteOnly));
        regular.close();
        const std::vector<SerialDeviceInfo> devices{Device("/dev/ttyACM0", 0x067b, 0x2303)};
        // Assigned beforehand, so each refusal below can be seen to leave it unchanged.
        SetAssignedDevice(6, "/dev/ttyACM0");

        struct Case {
            Language lang;
            QString path;
            const char* other;
            QString message;
        };
        const Case refused[] = {
            {Language::English, file, "Other device...",
             file + " is not a serial device. Choose the port of the loader cable, or give its "
                    "device (such as /dev/ttyUSB0)."},
            {Language::English, dir.path(), "Other device...",
             dir.path() + " is not a serial device. Choose the port of the loader cable, or give "
                          "its device (such as /dev/ttyUSB0)."},
            {Language::Japanese, dir.filePath("none"), "その他のデバイス...",
             "デバイス " + dir.filePath("none") +
                 " がありません。ローダケーブルの接続を確認するか、別のポートを選んでください。"},
        };
        for (const Case& k : refused) {
            SetDisplayLanguage(k.lang);
            // Built directly with a port number and a device list, without the setup dialog.
            // Refused paths keep it visible, so the user can correct the text.
            DeviceManager manager(6, devices);
            manager.show();
            QCOMPARE(manager.otherItem()->text(0), QString::fromUtf8(k.other));
            // The stored device is listed, and chosen.
            QCOMPARE(manager.list()->currentItem(), manager.list()->topLevelItem(0));
            QVERIFY(manager.pathField()->text().isEmpty());
            // Typing a path chooses the entry.
            QTest::keyClicks(manager.pathField(), k.path);
            QCOMPARE(manager.list()->currentItem(), manager.otherItem());
            QCOMPARE(MessageOf([&] { QTest::keyClick(manager.pathField(), Qt::Key_Return); }),
                     k.message);
            QCOMPARE(AssignedDevice(6), QString("/dev/ttyACM0"));
            QVERIFY(manager.isVisible());
        }

        SetDisplayLanguage(Language::English);
        {
            DeviceManager manager(6, devices);
            manager.show();
            // By keyboard: the entry chosen in the list with no path yet leads to the path field.
            manager.list()->setCurrentItem(manager.otherItem());
            // Return on the "Other device..." entry with an empty path raises no message and only
            // moves focus to the path field.
            QVERIFY(MessageOf([&] { QTest::keyClick(manager.list(), Qt::Key_Return); }).isEmpty());
            QCOMPARE(manager.focusWidget(), manager.pathField());
            QCOMPARE(AssignedDevice(6), QString("/dev/ttyACM0"));
            // The spaces around the path are typed on purpose: the stored value equals pty
            // exactly, which shows they are trimmed.
            QTest::keyClicks(manager.pathField(), " " + pty + " ");
            QVERIFY(
                MessageOf([&] { QTest::keyClick(manager.pathField(), Qt::Key_Return); }).isEmpty());
            QCOMPARE(AssignedDevice(6), pty);
            QVERIFY(manager.portLine()->text().endsWith(pty));
            QVERIFY(manager.isVisible());
        }
        // Stored as a listed device is: the port opens it, and the device manager shows it again.
        QCOMPARE(QString::fromStdString(TComm::deviceForPort(6)), pty);
        DeviceManager again(6, devices);
        // The stored path matches no listed device, so a new manager chooses "Other device..." and
        // fills in the path.
        QCOMPARE(again.list()->currentItem(), again.otherItem());
        QCOMPARE(again.pathField()->text(), pty);
        ::close(slave);
        ::close(master);
    }

    // "Add network port...": the kind, the host and the TCP port make the address the port opens;
    // a host that makes no address leaves OK disabled; an assigned address fills the fields again.
    void aNetworkPortIsAssignedByItsKindHostAndPort()
    {
        const std::vector<SerialDeviceInfo> devices{Device("/dev/ttyACM0", 0x067b, 0x2303)};
        // Cleared here and again at the end, so neither the start of this test nor any later test
        // depends on an address assigned here.
        SetAssignedDevice(6, {});
        DeviceManager manager(6, devices);
        manager.show();
        // Returns a modal handler that fills the kind, host and port fields, then checks OK's
        // enabled state. It clicks OK when OK is expected to be enabled and rejects the dialog
        // otherwise, so a refused host leaves the previous assignment in place.
        const auto fill = [](const QString& host, int kind, int port, bool expectOk) {
            return [=](QWidget* modal) {
                auto* dialog = qobject_cast<QDialog*>(modal);
                QVERIFY(dialog);
                dialog->findChild<QComboBox*>("kind")->setCurrentIndex(kind);
                dialog->findChild<QLineEdit*>("host")->setText(host);
                dialog->findChild<QSpinBox*>("tcpPort")->setValue(port);
                auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
                QCOMPARE(ok->isEnabled(), expectOk);
                if (expectOk)
                    ok->click();
                else
                    dialog->reject();
            };
        };
        QVERIFY(WithModal([&] { manager.networkButton()->click(); },
                          fill("ds1.plant.example", 0, 4001, true)));
        QCOMPARE(AssignedDevice(6), QString("rfc2217://ds1.plant.example:4001"));
        QCOMPARE(QString::fromStdString(TComm::deviceForPort(6)),
                 QString("rfc2217://ds1.plant.example:4001"));
        QVERIFY(manager.portLine()->text().endsWith("rfc2217://ds1.plant.example:4001"));
        QCOMPARE(manager.list()->currentItem(), manager.otherItem());
        QVERIFY(
            WithModal([&] { manager.networkButton()->click(); }, fill("fe80::1", 1, 2000, true)));
        QCOMPARE(AssignedDevice(6), QString("tcp://[fe80::1]:2000"));
        QVERIFY(WithModal([&] { manager.networkButton()->click(); }, fill("a b", 0, 2000, false)));
        QCOMPARE(AssignedDevice(6), QString("tcp://[fe80::1]:2000"));
        // Opened again: the fields show the address assigned.
        QVERIFY(WithModal([&] { manager.networkButton()->click(); },
                          [](QWidget* modal) {
                              QCOMPARE(modal->findChild<QLineEdit*>("host")->text(),
                                       QString("fe80::1"));
                              QCOMPARE(modal->findChild<QSpinBox*>("tcpPort")->value(), 2000);
                              QCOMPARE(modal->findChild<QComboBox*>("kind")->currentIndex(), 1);
                              static_cast<QDialog*>(modal)->reject();
                          }));
        // Typed into the path field, an address is taken as it is, not as a file under /dev.
        QTest::keyClicks(manager.pathField(), "x");
        manager.pathField()->setText("rfc2217://127.0.0.1:7000");
        QVERIFY(MessageOf([&] { QTest::keyClick(manager.pathField(), Qt::Key_Return); }).isEmpty());
        QCOMPARE(AssignedDevice(6), QString("rfc2217://127.0.0.1:7000"));
        SetAssignedDevice(6, {});
    }

    // The main window's link loads the stored port 3. The option action opens the setup dialog,
    // where choosing index 7 and clicking OK sets the link to port 8.
    void mainWindowOptionOpensTheDialog()
    {
        Store(QString("3"));
        TApplication app;
        QVERIFY(app.definitionsLoaded());
        QCOMPARE(app.link().portNumber(), 3);
        QVERIFY(app.menu()->optionAction()->isEnabled());
        QString title;
        QVERIFY(WithModal([&] { app.menu()->optionAction()->trigger(); },
                          [&](QWidget* modal) {
                              title = modal->windowTitle();
                              auto* setup = qobject_cast<TFormCommSetup*>(modal);
                              setup->portItem(7)->click();
                              setup->okButton()->click();
                          }));
        QCOMPARE(title, QString("Communication setup"));
        QCOMPARE(app.link().portNumber(), 8);
    }
};

// The Q_OBJECT class is declared in this file, so its moc output is included here.
QTEST_MAIN(CommSetupWindowTest)
#include "CommSetupWindowTest.moc"
