#pragma once

#include <QDialog>
#include <QMainWindow>

#include <functional>

class QAction;

namespace vk6 {

// The main window: a small launcher with the banner and the commands Setup (the data sheet),
// Trend, Communication setup, Quit and Version.
class TFormMenu : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMenu(QWidget* parent = nullptr);
    ~TFormMenu() override;

    QAction* setupAction() const;
    QAction* trendAction() const;
    QAction* optionAction() const;
    QAction* quitAction() const;
    QAction* versionAction() const;
    // The banner's rich text.
    QString bannerText() const;
    // Asked before the program ends through this window (close button or Quit): false keeps it
    // running (unsaved changes the user did not let go).
    void setClosingCheck(std::function<bool()> mayClose);

signals:
    void setupRequested();
    void trendRequested();
    void optionRequested();
    void versionRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct Private;
    Private* d;
    std::function<bool()> m_mayClose;
};

// The version box: caption "About TWP-VK6", a product label, the version and a copyright line.
class TFormAbout : public QDialog {
    Q_OBJECT
public:
    explicit TFormAbout(QWidget* parent = nullptr);
    ~TFormAbout() override;
    // Clears and refills the text, then shows the box modally.
    int exec() override;
    QString text() const;

private:
    struct Private;
    Private* d;
    std::function<bool()> m_mayClose;
};

// The program's icon, drawn here.
QIcon ApplicationIcon();

} // namespace vk6
