/*
 * Builds the port selection dialog. It holds one radio button per port beside a label showing the
 * device path that port opens and whether that device is present, plus a demo item, all in one
 * button group. Each port button's id is its 0-based index, and the demo item's id is kDemoItem.
 * The constructor loads the stored port into the link and checks its item. exec refreshes the
 * labels from m_source before showing the dialog, and accept turns the checked id back into a port
 * number that goes to the link and to storage. Auto select and the device manager read the same
 * source, so setDeviceSource before exec replaces every device lookup.
 */
#include "comm/ui/Unitcommsetup.h"

#include "comm/NetworkPort.h"

#include "comm/Comm.h"
#include "comm/CommSetup.h"
#include "comm/InstrumentLink.h"
#include "comm/ui/DeviceManager.h"
#include "uikit/UiText.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vk6 {
namespace {

constexpr BiText kCaption{"環境設定", "Communication setup"};
constexpr BiText kPortGroup{"通信ポート", "Communication port"};
constexpr BiText kPortItem{"ポート%1", "Port %1"};
constexpr BiText kAutoSelect{"USBローダケーブル自動設定", "USB loader cable auto select"};
constexpr BiText kDeviceManager{"デバイスマネージャー", "Device manager"};
constexpr BiText kOk{"OK", "OK"};
constexpr BiText kCancel{"キャンセル", "Cancel"};
constexpr BiText kPresent{"接続されています", "connected"};
constexpr BiText kAbsent{"接続されていません", "not connected"};
constexpr BiText kNetworkPort{"ネットワーク上のデバイスサーバ(使うときに接続します)",
                              "a serial device server on the network (reached when used)"};

constexpr BiText kDemoLine{"プログラム内の模擬VK62（ケーブル不要）",
                           "a simulated VK62 inside the program (no cable needed)"};
// The demo id comes right after the port ids 0..kPortCount-1, so it never collides with a port,
// and selectedPort maps it to kDemoPort instead of id + 1.
constexpr int kDemoItem = kPortCount; // the button id of the demo instrument

// A device counts as present when FindDevice matches either the path as configured or its
// canonical form with links resolved. canonicalFilePath is empty for a path that does not exist,
// so a missing path can only match by its raw form.
bool Present(const std::vector<SerialDeviceInfo>& devices, const QString& path)
{
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (FindDevice(devices, path.toStdString(), resolved.toStdString()))
        return true;
    // A pseudo-terminal (the simulated instrument) is not among the serial devices.
    return resolved.startsWith("/dev/pts/");
}

} // namespace

// CustomizeWindowHint with only WindowTitleHint keeps the title bar but drops the other title-bar
// buttons.
TFormCommSetup::TFormCommSetup(InstrumentLink& link, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_link(link),
      m_source(&FoundSerialDevices)
{
    setWindowTitle(Tr(kCaption));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);

    auto* box = new QGroupBox(Tr(kPortGroup), this);
    auto* grid = new QGridLayout(box);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(2);
    m_group = new QButtonGroup(this);
    // Port numbers are k + 1 throughout, so selectPort subtracts one and selectedPort adds one.
    for (int k = 0; k < kPortCount; ++k) {
        auto* item = new QRadioButton(Tr(kPortItem).arg(k + 1), box);
        auto* device = new QLabel(box);
        device->setTextInteractionFlags(Qt::NoTextInteraction);
        device->setBuddy(item);
        m_group->addButton(item, k);
        m_items.push_back(item);
        m_devices.push_back(device);
        // Two columns: ports 1..8 on the left, 9..16 on the right.
        const int row = k % (kPortCount / 2);
        // With sixteen ports, k = 9 (port 10) gives row 9 % 8 = 1 and column 9 / 8 * 2 = 2, so its
        // button goes in column 2 and its device label in column 3.
        const int column = k / (kPortCount / 2) * 2;
        grid->addWidget(item, row, column);
        grid->addWidget(device, row, column + 1);
    }
    // After the sixteen ports: the demo instrument.
    m_demo = new QRadioButton(Tr(kDemoName), box);
    m_demo->setObjectName("demoItem");
    m_group->addButton(m_demo, kDemoItem);
    auto* demoLine = new QLabel(Tr(kDemoLine), box);
    demoLine->setBuddy(m_demo);
    // The demo row sits below the last port row, with its description spanning columns 1..3 across
    // the right-hand pair.
    grid->addWidget(m_demo, kPortCount / 2, 0);
    grid->addWidget(demoLine, kPortCount / 2, 1, 1, 3);
    // Only the two label columns stretch, so any extra width goes to the device paths and not to
    // the buttons.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    layout->addWidget(box);

    m_autoSelect = new QPushButton(Tr(kAutoSelect), this);
    // With auto-default off, a focused Auto select or Device manager button does not take Enter,
    // which stays with OK.
    m_autoSelect->setAutoDefault(false);
    m_deviceManager = new QPushButton(Tr(kDeviceManager), this);
    m_deviceManager->setAutoDefault(false);
    layout->addWidget(m_autoSelect);
    layout->addWidget(m_deviceManager);

    m_ok = new QPushButton(Tr(kOk), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(Tr(kCancel), this);
    m_cancel->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addSpacing(33);
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(m_autoSelect, &QPushButton::clicked, this, &TFormCommSetup::autoSelect);
    connect(m_deviceManager, &QPushButton::clicked, this, &TFormCommSetup::openDeviceManager);
    connect(m_ok, &QPushButton::clicked, this, &TFormCommSetup::accept);
    connect(m_cancel, &QPushButton::clicked, this, &TFormCommSetup::reject);
    // The demo instrument has no device to assign.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // idToggled fires both for the item turning off and for the one turning on. Acting on the
        // demo id alone disables the device manager exactly while the demo item is checked.
        if (id == kDemoItem)
            m_deviceManager->setEnabled(!checked);
    });

    // The stored port becomes the link's port.
    m_link.setPortNumber(StoredPort());
    // A port that is neither kDemoPort nor in 1..kPortCount leaves no item checked.
    selectPort(m_link.portNumber());
}

TFormCommSetup::~TFormCommSetup() = default;

void TFormCommSetup::setDeviceSource(DeviceSource source)
{
    m_source = std::move(source);
}

int TFormCommSetup::exec()
{
    refreshDevices();
    adjustSize();
    // The fixed size is taken after refreshDevices, because the new paths may have changed the
    // width the labels need.
    setFixedSize(sizeHint());
    // Without a parent, the dialog keeps the position the window system gives it.
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    return QDialog::exec();
}

void TFormCommSetup::accept()
{
    const int port = selectedPort();
    // Only OK reaches the link and the stored setting. Cancel goes straight to reject and changes
    // neither.
    m_link.setPortNumber(port);
    StorePort(port);
    QDialog::accept();
}

int TFormCommSetup::selectedPort() const
{
    const int id = m_group->checkedId();
    // With no item checked, checkedId is -1, which gives port 0.
    return id == kDemoItem ? kDemoPort : id + 1;
}

void TFormCommSetup::selectPort(int port)
{
    // A port out of range is ignored and the current check stays. Because the group is exclusive,
    // checking an item unchecks the previous one.
    if (port == kDemoPort)
        m_demo->setChecked(true);
    else if (port >= 1 && port <= kPortCount)
        m_items[port - 1]->setChecked(true);
}

QRadioButton* TFormCommSetup::portItem(int index) const
{
    // at throws std::out_of_range for an index outside the port items.
    return m_items.at(index);
}
QRadioButton* TFormCommSetup::demoItem() const
{
    return m_demo;
}
QLabel* TFormCommSetup::deviceLabel(int index) const
{
    return m_devices.at(index);
}
QPushButton* TFormCommSetup::autoSelectButton() const
{
    return m_autoSelect;
}
QPushButton* TFormCommSetup::deviceManagerButton() const
{
    return m_deviceManager;
}
QPushButton* TFormCommSetup::okButton() const
{
    return m_ok;
}
QPushButton* TFormCommSetup::cancelButton() const
{
    return m_cancel;
}

void TFormCommSetup::refreshDevices()
{
    // The device list is fetched once per refresh and shared by every port's lookup.
    const std::vector<SerialDeviceInfo> devices = m_source();
    for (int k = 0; k < kPortCount; ++k) {
        const QString path = QString::fromStdString(TComm::deviceForPort(k + 1));
        const bool network = LooksLikeNetworkPort(path.toStdString());
        // A network path is never compared with the local devices: it shows neither present nor
        // absent, but its own mark and tooltip.
        const bool present = !network && Present(devices, path);
        QLabel* label = m_devices[k];
        label->setText(QString(QChar(network ? 0x21C4 : present ? 0x25CF : 0x25CB)) + " " + path);
        label->setToolTip(path + "\n" + Tr(network ? kNetworkPort : present ? kPresent : kAbsent));
        QPalette palette = label->palette();
        // Present and network entries turn green. An absent one takes the disabled text colour, so
        // it looks greyed while the label itself stays enabled.
        palette.setColor(QPalette::WindowText,
                         present || network
                             ? QColor(20, 125, 50)
                             : palette.color(QPalette::Disabled, QPalette::WindowText));
        label->setPalette(palette);
        // The property holds the same answer as the text mark, and it is false for a network path.
        label->setProperty("present", present);
    }
}

void TFormCommSetup::autoSelect()
{
    // Only a Found outcome selects a port. Every other outcome is explained in a message box in
    // the display language.
    const CableSearch found = FindLoaderCable(m_source());
    if (found.outcome == CableSearch::Outcome::Found) {
        selectPort(found.port); // stored only on OK
        return;
    }
    QMessageBox box(QMessageBox::Information, "TWP-VK6",
                    QString::fromStdString(CableSearchMessage(found, DisplayLanguage())),
                    QMessageBox::Ok, this);
    box.exec();
}

void TFormCommSetup::openDeviceManager()
{
    // This guard matches the disabled button and also covers a direct call.
    if (selectedPort() == kDemoPort)
        return;
    DeviceManager manager(selectedPort(), m_source(), this);
    manager.adjustSize();
    manager.move(geometry().center() - manager.rect().center());
    manager.exec();
    // The device manager may change what a port opens, so the labels are shown again once it
    // closes.
    refreshDevices();
}

} // namespace vk6
