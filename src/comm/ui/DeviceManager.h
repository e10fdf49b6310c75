#pragma once

#include "comm/CommSetup.h"

#include <QDialog>

#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vk6 {

// The serial devices the system has (name, description, maker, USB ids, whether another program
// holds it); the one chosen can be assigned to a port, which then opens it instead of its ttyUSB.
// The last entry, "Other device...", stands for the device whose path the user types into the
// path field (a /dev/serial/by-id link, a pseudo-terminal of the simulated instrument); it is
// assigned only when it can be a serial line, and otherwise refused with the reason. "Add network
// port..." assigns a serial device server on the network (rfc2217:// or tcp://). An assignment is
// stored at once.
class DeviceManager : public QDialog {
    Q_OBJECT
public:
    DeviceManager(int port, std::vector<SerialDeviceInfo> devices, QWidget* parent = nullptr);

    QTreeWidget* list() const { return m_list; }
    QPushButton* assignButton() const { return m_assign; }
    QPushButton* defaultButton() const { return m_default; }
    QPushButton* networkButton() const { return m_network; }
    QLabel* portLine() const { return m_portLine; }
    // The entry of a device given by its path, and the field that holds the path.
    QTreeWidgetItem* otherItem() const { return m_other; }
    QLineEdit* pathField() const { return m_path; }

    // Stores the chosen device as the port's device. For "Other device..." that is the typed path
    // once it passes the check (a message box says why it did not); with no path typed yet, the
    // path field takes the focus.
    void assignChosen();
    // Forgets the port's device: the port opens its ttyUSB again.
    void useDefault();
    // Asks for a serial device server's address (the kind, the host and its TCP port) and assigns
    // it to the port, shown as "Other device..." with the address as its path.
    void addNetworkPort();

private:
    void assign(const QString& device);
    void showPortLine();

    int m_port;
    std::vector<SerialDeviceInfo> m_found;
    QTreeWidget* m_list = nullptr;
    QTreeWidgetItem* m_other = nullptr;
    QLineEdit* m_path = nullptr;
    QLabel* m_portLine = nullptr;
    QPushButton* m_assign = nullptr;
    QPushButton* m_default = nullptr;
    QPushButton* m_network = nullptr;
};

// The device stored for port n (COMM/DEVICE<n>), empty when none; and storing or clearing it.
QString AssignedDevice(int port);
void SetAssignedDevice(int port, const QString& device);

} // namespace vk6
