#include "comm/ui/DeviceManager.h"

#include "comm/Comm.h"
#include "model/ui/UiText.h"
#include "model/ui/WindowPlacement.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vk6 {
namespace {

constexpr BiText kCaption{"デバイスマネージャー", "Device manager"};
constexpr BiText kDevice{"デバイス", "Device"};
constexpr BiText kDescription{"説明", "Description"};
constexpr BiText kMaker{"製造元", "Manufacturer"};
constexpr BiText kUsbIds{"USB ID", "USB ids"};
constexpr BiText kBusy{"使用中", "In use"};
constexpr BiText kYes{"はい", "yes"};
constexpr BiText kPortLine{"ポート%1 は %2 を開きます", "Port %1 opens %2"};
constexpr BiText kAssign{"ポート%1に割り当て", "Assign to port %1"};
constexpr BiText kDefault{"ポート%1を標準のデバイスに戻す", "Port %1 back to its default device"};
constexpr BiText kClose{"閉じる", "Close"};

QString Key(int port)
{
    return QString("COMM/DEVICE%1").arg(port);
}

// The stable name of a device (its /dev/serial/by-id link), which stays the same when the
// adapter is plugged into another socket; empty when the system gives none.
QString StableName(const QString& location)
{
    const QDir byId("/dev/serial/by-id");
    for (const QFileInfo& link : byId.entryInfoList(QDir::System | QDir::Files))
        if (link.canonicalFilePath() == location)
            return link.absoluteFilePath();
    return {};
}

} // namespace

QString AssignedDevice(int port)
{
    return ProgramSettings().value(Key(port)).toString();
}

void SetAssignedDevice(int port, const QString& device)
{
    QSettings settings = ProgramSettings();
    if (device.isEmpty())
        settings.remove(Key(port));
    else
        settings.setValue(Key(port), device);
}

TFormDeviceManager::TFormDeviceManager(int port, std::vector<SerialDeviceInfo> devices,
                                       QWidget* parent)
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
        item->setData(0, Qt::UserRole, stable.isEmpty() ? location : stable);
        item->setText(1, QString::fromStdString(device.description));
        item->setText(2, QString::fromStdString(device.manufacturer));
        item->setText(3, QString::fromStdString(UsbIdsText(device)));
        item->setText(4, device.busy ? Tr(kYes) : QString());
    }
    for (int column = 0; column < m_list->columnCount(); ++column)
        m_list->resizeColumnToContents(column);
    m_list->setMinimumWidth(640);
    layout->addWidget(m_list);

    m_portLine = new QLabel(this);
    layout->addWidget(m_portLine);

    m_assign = new QPushButton(Tr(kAssign).arg(port), this);
    m_default = new QPushButton(Tr(kDefault).arg(port), this);
    auto* close = new QPushButton(Tr(kClose), this);
    m_assign->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_assign);
    buttons->addWidget(m_default);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { m_assign->setEnabled(current != nullptr); });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &TFormDeviceManager::assignChosen);
    connect(m_assign, &QPushButton::clicked, this, &TFormDeviceManager::assignChosen);
    connect(m_default, &QPushButton::clicked, this, &TFormDeviceManager::useDefault);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    showPortLine();
}

void TFormDeviceManager::assignChosen()
{
    if (QTreeWidgetItem* item = m_list->currentItem()) {
        const QString device = item->data(0, Qt::UserRole).toString();
        // The default device needs no assignment.
        SetAssignedDevice(m_port, device == QString::fromStdString(DefaultDeviceOfPort(m_port))
                                      ? QString()
                                      : device);
        showPortLine();
    }
}

void TFormDeviceManager::useDefault()
{
    SetAssignedDevice(m_port, {});
    showPortLine();
}

void TFormDeviceManager::showPortLine()
{
    m_portLine->setText(
        Tr(kPortLine).arg(m_port).arg(QString::fromStdString(TComm::DeviceForPort(m_port))));
    m_default->setEnabled(!AssignedDevice(m_port).isEmpty());
}

} // namespace vk6
