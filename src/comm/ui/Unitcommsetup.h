#pragma once

#include <QDialog>

#include <functional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

namespace vk6 {

class InstrumentLink;
struct SerialDeviceInfo;

// The communication setup: the sixteen ports, each with the device it opens and whether that
// device is there now, and the demo instrument; the auto select of the USB loader cable's port; the
// device manager. OK stores the chosen port and makes it the link's port; Cancel leaves both as
// they were. Made once, the first time it is needed, and reused; making it loads the stored port
// into the link (the program has loaded it at start already).
class TFormCommSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFormCommSetup(InstrumentLink& link, QWidget* parent = nullptr);
    ~TFormCommSetup() override;

    // Where the serial devices come from (the system's list unless replaced, e.g. by a test).
    using DeviceSource = std::function<std::vector<SerialDeviceInfo>()>;
    void setDeviceSource(DeviceSource source);

    // Refreshes the devices shown, centres on the main window and shows the dialog modally.
    int exec() override;
    void accept() override;

    // The port whose item is selected, 1..16, or kDemoPort.
    int selectedPort() const;
    void selectPort(int port);
    QRadioButton* portItem(int index) const;
    // The item after the sixteen ports: the demo instrument.
    QRadioButton* demoItem() const;
    // The device line shown beside item `index`.
    QLabel* deviceLabel(int index) const;
    QPushButton* autoSelectButton() const;
    QPushButton* deviceManagerButton() const;
    QPushButton* okButton() const;
    QPushButton* cancelButton() const;

    // Shows again the device each port opens and whether it is present.
    void refreshDevices();
    // Selects the loader cable's port, or says why none was selected.
    void autoSelect();
    // The device manager dialog for the selected port.
    void openDeviceManager();

private:
    InstrumentLink& m_link;
    DeviceSource m_source;
    QButtonGroup* m_group = nullptr;
    std::vector<QRadioButton*> m_items;
    std::vector<QLabel*> m_devices;
    QRadioButton* m_demo = nullptr;
    QPushButton* m_autoSelect = nullptr;
    QPushButton* m_deviceManager = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace vk6
