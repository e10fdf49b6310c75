#pragma once

#include "comm/CommSetup.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace vk6 {

// The serial devices the system has (name, description, maker, USB ids, whether another program
// holds it); the one chosen can be assigned to a port, which then opens it instead of its ttyUSB.
// An assignment is stored at once.
class TFormDeviceManager : public QDialog {
    Q_OBJECT
public:
    TFormDeviceManager(int port, std::vector<SerialDeviceInfo> devices, QWidget* parent = nullptr);

    QTreeWidget* list() const { return m_list; }
    QPushButton* assignButton() const { return m_assign; }
    QPushButton* defaultButton() const { return m_default; }
    QLabel* portLine() const { return m_portLine; }

    // Stores the chosen device as the port's device.
    void assignChosen();
    // Forgets the port's device: the port opens its ttyUSB again.
    void useDefault();

private:
    void showPortLine();

    int m_port;
    std::vector<SerialDeviceInfo> m_found;
    QTreeWidget* m_list = nullptr;
    QLabel* m_portLine = nullptr;
    QPushButton* m_assign = nullptr;
    QPushButton* m_default = nullptr;
};

// The device stored for port n (COMM/DEVICE<n>), empty when none; and storing or clearing it.
QString AssignedDevice(int port);
void SetAssignedDevice(int port, const QString& device);

} // namespace vk6
