/*
 * Lets the user choose which device a numbered port opens, from the serial devices passed in, a
 * typed path, or a network address built in a small sub-dialog, and stores the choice per port in
 * the program settings. The constructor fills the list and preselects the current assignment.
 * Double-click, the assign button and an accepted network dialog all end in assignChosen, which
 * checks a typed path before assign stores it. An empty setting means the port uses its default
 * device, and showPortLine refreshes the label and the default button after every change.
 */
#include "comm/ui/DeviceManager.h"

#include "comm/Comm.h"
#include "comm/NetworkPort.h"
#include "comm/PortAccess.h"
#include "model/ProgramSettings.h"
#include "uikit/UiText.h"
#include "uikit/WindowPlacement.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vk6 {
namespace {

// Each constant pairs the Japanese text with the English one; the dialog picks the one for the
// display language when it builds its widgets.
constexpr BiText kCaption{"デバイスマネージャー", "Device manager"};
constexpr BiText kDevice{"デバイス", "Device"};
constexpr BiText kDescription{"説明", "Description"};
constexpr BiText kMaker{"製造元", "Manufacturer"};
constexpr BiText kUsbIds{"USB ID", "USB ids"};
constexpr BiText kBusy{"使用中", "In use"};
constexpr BiText kYes{"はい", "yes"};
constexpr BiText kOther{"その他のデバイス...", "Other device..."};
constexpr BiText kOtherLine{"パスを入力して指定するデバイス", "a device given by its path"};
constexpr BiText kPath{"デバイスのパス:", "Device path:"};
constexpr BiText kPathExample{"例: /dev/serial/by-id/... や vk62sim の擬似端末",
                              "e.g. /dev/serial/by-id/... or the pseudo-terminal of vk62sim"};
// %1 takes the port number and %2 the device path that TComm::deviceForPort reports; showPortLine
// fills both.
constexpr BiText kPortLine{"ポート%1 は %2 を開きます", "Port %1 opens %2"};
constexpr BiText kAssign{"ポート%1に割り当て", "Assign to port %1"};
constexpr BiText kDefault{"ポート%1を標準のデバイスに戻す", "Port %1 back to its default device"};
constexpr BiText kClose{"閉じる", "Close"};
constexpr BiText kAddNetwork{"ネットワークポートを追加...", "Add network port..."};
constexpr BiText kNetworkCaption{"ネットワークポート", "Network port"};
constexpr BiText kKind{"種類(&K):", "&Kind:"};
// The item data "rfc2217" or "tcp" becomes the scheme of the address built in addNetworkPort.
constexpr BiText kRfc2217{"RFC 2217 (通信設定はこのプログラムが行う)",
                          "RFC 2217 (this program sets the line)"};
constexpr BiText kRaw{"TCP (通信設定はデバイスサーバ側で 4800 bit/s に)",
                      "Raw TCP (the server's line set to 4800 bit/s)"};
constexpr BiText kHost{"ホスト(&H):", "&Host:"};
constexpr BiText kHostExample{"例: 192.168.0.50 や ds1.plant.example",
                              "e.g. 192.168.0.50 or ds1.plant.example"};
constexpr BiText kTcpPort{"TCP ポート(&P):", "TCP &port:"};

// The stable name of a device (its /dev/serial/by-id link), which stays the same when the
// adapter is plugged into another socket; empty when the system gives none.
QString StableName(const QString& location)
{
    // Each link's canonical target is compared with `location`, so a match needs the same resolved
    // path, e.g. /dev/ttyUSB0. QDir::System is included because the links point to device nodes,
    // which QDir::Files alone does not list; a missing directory gives no entries and so an empty
    // result.
    const QDir byId("/dev/serial/by-id");
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files))
        if (link.canonicalFilePath() == location)
            return link.absoluteFilePath();
    return {};
}

} // namespace

QString AssignedDevice(int port)
{
    // Empty when the port has no setting, which callers read as "the port uses its default
    // device".
    return ProgramSettings().value(setting::PortDevice(port)).toString();
}

void SetAssignedDevice(int port, const QString& device)
{
    // An empty device removes the key instead of storing an empty value, so AssignedDevice and the
    // default button both see the port as unassigned.
    QSettings settings = ProgramSettings();
    if (device.isEmpty())
        settings.remove(setting::PortDevice(port));
    else
        settings.setValue(setting::PortDevice(port), device);
}

DeviceManager::DeviceManager(int port, std::vector<SerialDeviceInfo> devices, QWidget* parent)
    : QDialog(parent), m_port(port), m_found(std::move(devices))
{
    setWindowTitle(Tr(kCaption));
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({Tr(kDevice), Tr(kDescription), Tr(kMaker), Tr(kUsbIds), Tr(kBusy)});
    for (const SerialDeviceInfo& device : m_found) {
        const QString location = QString::fromStdString(device.location);
        const QString stable = StableName(location);
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, stable.isEmpty() ? location : location + "  (" + stable + ")");
        // The user-role data is what gets stored on assignment: the by-id link when there is one,
        // so the assignment survives a move to another socket, otherwise the plain location.
        item->setData(0, Qt::UserRole, stable.isEmpty() ? location : stable);
        item->setText(1, QString::fromStdString(device.description));
        item->setText(2, QString::fromStdString(device.manufacturer));
        item->setText(3, QString::fromStdString(UsbIdsText(device)));
        item->setText(4, device.busy ? Tr(kYes) : QString());
    }
    // The "Other device..." row is added last and carries no user-role data, so it never matches
    // an assigned device; assignChosen takes its value from the path field instead.
    m_other = new QTreeWidgetItem(m_list);
    m_other->setText(0, Tr(kOther));
    m_other->setText(1, Tr(kOtherLine));
    for (int column = 0; column < m_list->columnCount(); ++column)
        m_list->resizeColumnToContents(column);
    m_list->setMinimumWidth(640);
    layout->addWidget(m_list);

    m_path = new QLineEdit(this);
    m_path->setPlaceholderText(Tr(kPathExample));
    m_path->setClearButtonEnabled(true);
    auto* pathLabel = new QLabel(Tr(kPath), this);
    pathLabel->setBuddy(m_path);
    auto* pathLine = new QHBoxLayout;
    pathLine->addWidget(pathLabel);
    pathLine->addWidget(m_path, 1);
    layout->addLayout(pathLine);
    // The port's device is the chosen entry; one assigned by its path is shown there again.
    if (const QString assigned = AssignedDevice(port); !assigned.isEmpty()) {
        // The loop condition stops at the first matching row, because currentItem() becomes
        // non-null once one is chosen.
        for (int row = 0; row < m_list->topLevelItemCount() && !m_list->currentItem(); ++row)
            if (m_list->topLevelItem(row)->data(0, Qt::UserRole).toString() == assigned)
                m_list->setCurrentItem(m_list->topLevelItem(row));
        // No listed device matches, e.g. an unplugged adapter, a typed path or a network address:
        // the value is shown in the path field under "Other device...".
        if (!m_list->currentItem()) {
            m_list->setCurrentItem(m_other);
            m_path->setText(assigned);
        }
    }

    m_portLine = new QLabel(this);
    layout->addWidget(m_portLine);

    m_assign = new QPushButton(Tr(kAssign).arg(port), this);
    m_default = new QPushButton(Tr(kDefault).arg(port), this);
    m_network = new QPushButton(Tr(kAddNetwork), this);
    auto* close = new QPushButton(Tr(kClose), this);
    // With no assignment nothing is current at first, so assigning stays disabled until a row is
    // chosen.
    m_assign->setEnabled(m_list->currentItem() != nullptr);
    // Enter in the list or in the path field assigns.
    m_assign->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_assign);
    buttons->addWidget(m_default);
    buttons->addWidget(m_network);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { m_assign->setEnabled(current != nullptr); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &DeviceManager::assignChosen);
    // Typing a path chooses "Other device...".
    connect(m_path, &QLineEdit::textEdited, this, [this] { m_list->setCurrentItem(m_other); });
    connect(m_assign, &QPushButton::clicked, this, &DeviceManager::assignChosen);
    connect(m_default, &QPushButton::clicked, this, &DeviceManager::useDefault);
    connect(m_network, &QPushButton::clicked, this, &DeviceManager::addNetworkPort);
    // Closing only accepts the dialog; every assignment has already been written to the settings
    // when it was made.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    showPortLine();
}

void DeviceManager::assignChosen()
{
    QTreeWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    if (item != m_other) {
        assign(item->data(0, Qt::UserRole).toString());
        return;
    }
    // An empty result from DevicePathFromText stores nothing and returns focus to the field.
    const QString path = QString::fromStdString(DevicePathFromText(m_path->text().toStdString()));
    if (path.isEmpty()) {
        m_path->setFocus();
        return;
    }
    // A non-empty text is the reason the path cannot be used; it is shown and the path is selected
    // for editing, with nothing stored.
    if (const std::string why = SerialLineRefusal(path.toStdString(), DisplayLanguage());
        !why.empty()) {
        QMessageBox box(QMessageBox::Warning, "TWP-VK6", QString::fromStdString(why),
                        QMessageBox::Ok, this);
        box.exec();
        m_path->setFocus();
        m_path->selectAll();
        return;
    }
    // The field shows the path as returned by DevicePathFromText, which is the value stored.
    m_path->setText(path);
    assign(path);
}

void DeviceManager::assign(const QString& device)
{
    // The default device needs no assignment.
    SetAssignedDevice(
        m_port, device == QString::fromStdString(DefaultDeviceOfPort(m_port)) ? QString() : device);
    showPortLine();
}

void DeviceManager::addNetworkPort()
{
    QDialog dialog(this);
    dialog.setObjectName("networkPortDialog");
    dialog.setWindowTitle(Tr(kNetworkCaption));
    auto* form = new QFormLayout(&dialog);
    auto* kind = new QComboBox(&dialog);
    kind->setObjectName("kind");
    kind->addItem(Tr(kRfc2217), "rfc2217");
    kind->addItem(Tr(kRaw), "tcp");
    auto* host = new QLineEdit(&dialog);
    host->setObjectName("host");
    host->setPlaceholderText(Tr(kHostExample));
    auto* tcpPort = new QSpinBox(&dialog);
    tcpPort->setObjectName("tcpPort");
    // Any valid TCP port number is allowed; 2000 is only the starting value when no network port
    // was assigned before.
    tcpPort->setRange(1, 65535);
    tcpPort->setValue(2000);
    // A network port assigned before fills the fields.
    if (const auto now = ParseNetworkPort(AssignedDevice(m_port).toStdString())) {
        kind->setCurrentIndex(now->rfc2217 ? 0 : 1);
        host->setText(QString::fromStdString(now->host));
        tcpPort->setValue(now->port);
    }
    form->addRow(Tr(kKind), kind);
    form->addRow(Tr(kHost), host);
    form->addRow(Tr(kTcpPort), tcpPort);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const auto address = [&] {
        QString name = host->text().trimmed();
        if (name.contains(':') && !name.startsWith('['))
            name = "[" + name + "]"; // an IPv6 address
        return QString("%1://%2:%3")
            .arg(kind->currentData().toString(), name)
            .arg(tcpPort->value());
    };
    const auto check = [&] {
        // OK is enabled only while the built address parses as a network port; it is rechecked on
        // each change of the host text.
        buttons->button(QDialogButtonBox::Ok)
            ->setEnabled(ParseNetworkPort(address().toStdString()).has_value());
    };
    connect(host, &QLineEdit::textChanged, &dialog, check);
    check();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The address takes the same route as a typed path, so it passes DevicePathFromText and
    // SerialLineRefusal before it is stored.
    m_list->setCurrentItem(m_other);
    m_path->setText(address());
    assignChosen();
}

void DeviceManager::useDefault()
{
    SetAssignedDevice(m_port, {});
    showPortLine();
}

void DeviceManager::showPortLine()
{
    m_portLine->setText(
        Tr(kPortLine).arg(m_port).arg(QString::fromStdString(TComm::deviceForPort(m_port))));
    // The default button is enabled only while the port has an assignment to remove.
    m_default->setEnabled(!AssignedDevice(m_port).isEmpty());
}

} // namespace vk6
