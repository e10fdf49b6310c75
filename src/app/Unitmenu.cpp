/*
 * Builds the program's main window, with a menu bar and a fixed toolbar over a rich-text banner,
 * plus the About box and the drawn icons both use. Setup, Trend, Option and Version only re-emit
 * as TFormMenu signals, so whoever owns the window wires what they do. Quit closes the window, so
 * it passes the same closing check as the close button. Once that check allows it, closing the
 * main window ends the whole application. The About box fills in its text and centres itself each
 * time it is executed.
 */
#include "app/Unitmenu.h"

#include "document/Version.h"
#include "model/DisplayLanguage.h"
#include "model/ProgramSettings.h"
#include "uikit/StandardKeys.h"
#include "uikit/UiText.h"
#include "uikit/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace vk6 {
namespace {

// Rich text shared by the banner and the About box; both labels open its link in the external
// browser.
constexpr const char* kCopyright = "Copyright (C) Norvo. All rights reserved. <a "
                                   "href=\"https://www.norvo.example/\">www.norvo.example</a>";

// A toolbar glyph of our own: a rounded square with a letter; the checked state is filled.
QIcon Glyph(const QString& letter, const QColor& colour)
{
    QIcon icon;
    // Two pixmaps, one for each icon state: Off is outlined on white with a coloured letter, and
    // On is filled with the colour with the letter in white.
    for (bool on : {false, true}) {
        QPixmap pixmap(32, 32);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colour, 2));
        p.setBrush(on ? colour : QColor(Qt::white));
        // The 26 px square sits 3 px in from each edge of the 32 px pixmap, which leaves room for
        // the half of the 2 px pen that falls outside the outline.
        p.drawRoundedRect(QRectF(3, 3, 26, 26), 6, 6);
        p.setPen(on ? Qt::white : colour);
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(16);
        p.setFont(font);
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, letter);
        p.end();
        icon.addPixmap(pixmap, QIcon::Normal, on ? QIcon::On : QIcon::Off);
    }
    return icon;
}

} // namespace

QIcon ApplicationIcon()
{
    // Drawn at 64 px in a single state; the About box asks for exactly that size.
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(44, 84, 150));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.setPen(QPen(Qt::white, 3));
    // A trend line over a small block diagram.
    p.drawRect(QRectF(12, 34, 16, 14));
    p.drawRect(QRectF(36, 34, 16, 14));
    p.drawLine(QPointF(28, 41), QPointF(36, 41));
    p.drawPolyline(QPolygonF({QPointF(10, 26), QPointF(22, 14), QPointF(32, 22), QPointF(52, 10)}));
    p.end();
    return QIcon(pixmap);
}

// Holds plain pointers only: the actions and the banner are children of the window, which deletes
// them, so the destructor deletes just this struct.
struct TFormMenu::Private {
    QAction* setup = nullptr;
    QAction* trend = nullptr;
    QAction* option = nullptr;
    QAction* quit = nullptr;
    QAction* version = nullptr;
    QLabel* banner = nullptr;
};

TFormMenu::TFormMenu(QWidget* parent) : QMainWindow(parent), d(new Private)
{
    const QString version = QString::fromStdString(ProgramVersion());
    setWindowTitle("TWP-VK6 (" + version + ")");
    setWindowIcon(ApplicationIcon());

    // Menu items with their accelerators; the toolbar shows the plain captions.
    d->setup = new QAction(Glyph("S", QColor(44, 84, 150)), Tr({"設定(&S)", "&Setup"}), this);
    d->setup->setIconText(Tr({"設定", "Setup"}));
    d->trend = new QAction(Glyph("T", QColor(40, 130, 70)), Tr({"トレンド(&T)", "&Trend"}), this);
    d->trend->setIconText(Tr({"トレンド", "Trend"}));
    d->option = new QAction(Tr({"環境設定(&O)...", "&Option..."}), this);
    d->quit = new QAction(Tr({"終了(&Q)", "&Quit"}), this);
    d->quit->setShortcuts(StandardKeys(QKeySequence::Quit, Qt::CTRL | Qt::Key_Q));
    d->version = new QAction(Tr({"バージョン(&V)...", "&Version..."}), this);
    d->version->setShortcuts(StandardKeys(QKeySequence::HelpContents, Qt::Key_F1));

    QMenu* file = menuBar()->addMenu(Tr({"ファイル(&F)", "&File"}));
    file->addAction(d->setup);
    file->addAction(d->trend);
    file->addAction(d->option);
    file->addAction(d->quit);
    QMenu* help = menuBar()->addMenu(Tr({"ヘルプ(&H)", "&Help"}));
    help->addAction(d->version);

    QToolBar* tools = addToolBar("tools");
    tools->setMovable(false);
    // Matches the 32 px glyph pixmaps, so the toolbar icons are drawn at their own size.
    tools->setIconSize(QSize(32, 32));
    tools->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tools->addAction(d->setup);
    tools->addAction(d->trend);

    d->banner = new QLabel(this);
    d->banner->setTextFormat(Qt::RichText);
    d->banner->setOpenExternalLinks(true);
    d->banner->setText(bannerText());
    d->banner->setAlignment(Qt::AlignCenter);
    d->banner->setMargin(16);
    d->banner->setAutoFillBackground(true);
    QPalette palette = d->banner->palette();
    palette.setColor(QPalette::Window, QColor(232, 238, 248));
    d->banner->setPalette(palette);
    setCentralWidget(d->banner);
    // The size a first start opens at, before RestorePlacement gets the chance to apply a stored
    // placement.
    resize(560, 260);
    RestorePlacement(this, setting::kMenuPlacement);

    // TApplication connects these signals to show the data sheet, the trend window, the
    // communication setup and the About box.
    connect(d->setup, &QAction::triggered, this, &TFormMenu::setupRequested);
    connect(d->trend, &QAction::triggered, this, &TFormMenu::trendRequested);
    connect(d->option, &QAction::triggered, this, &TFormMenu::optionRequested);
    connect(d->version, &QAction::triggered, this, &TFormMenu::versionRequested);
    // Quit takes the same way as the window's close button.
    connect(d->quit, &QAction::triggered, this, &QWidget::close);
}

TFormMenu::~TFormMenu()
{
    delete d;
}

QAction* TFormMenu::setupAction() const
{
    return d->setup;
}
QAction* TFormMenu::trendAction() const
{
    return d->trend;
}
QAction* TFormMenu::optionAction() const
{
    return d->option;
}
QAction* TFormMenu::quitAction() const
{
    return d->quit;
}
QAction* TFormMenu::versionAction() const
{
    return d->version;
}

QString TFormMenu::bannerText() const
{
    const QString version = QString::fromStdString(ProgramVersion());
    return "<B><FONT size=\"22\"> TWP-VK6 (" + version + ")</FONT></B><br>" +
           QString::fromUtf8(kCopyright);
}

// Kept and asked on every close; when it is left unset, every close is accepted.
void TFormMenu::setClosingCheck(std::function<bool()> mayClose)
{
    m_mayClose = std::move(mayClose);
}

void TFormMenu::closeEvent(QCloseEvent* event)
{
    // A refused close leaves the window open and its placement unsaved.
    if (m_mayClose && !m_mayClose()) {
        event->ignore();
        return;
    }
    SavePlacement(this, setting::kMenuPlacement);
    event->accept();
    // Ends the event loop with code 0 even while other top-level windows, such as the data sheet,
    // are still open.
    QApplication::exit(0);
}

struct TFormAbout::Private {
    QLabel* product = nullptr;
    QLabel* html = nullptr;
};

TFormAbout::TFormAbout(QWidget* parent) : QDialog(parent), d(new Private)
{
    setWindowTitle("About TWP-VK6");
    auto* layout = new QVBoxLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(ApplicationIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    d->product = new QLabel("TWP-VK6  PC loader for the VK62", this);
    QFont font = d->product->font();
    font.setPointSize(font.pointSize() + 6);
    font.setBold(true);
    d->product->setFont(font);
    d->product->setAlignment(Qt::AlignCenter);
    d->html = new QLabel(this);
    d->html->setTextFormat(Qt::RichText);
    d->html->setOpenExternalLinks(true);
    d->html->setAlignment(Qt::AlignCenter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(icon);
    layout->addWidget(d->product);
    layout->addWidget(d->html);
    layout->addWidget(buttons);
}

TFormAbout::~TFormAbout()
{
    delete d;
}

// The version line is rebuilt each time the box is executed, so text() is empty until the first
// exec.
int TFormAbout::exec()
{
    d->html->clear();
    d->html->setText("<FONT size=\"14\">Version " + QString::fromStdString(ProgramVersion()) +
                     "</FONT><br>" + QString::fromUtf8(kCopyright));
    // Centred on the main window once the box has its size.
    adjustSize();
    // With a parent centre of (400,300) and a 200×100 box, rect().center() is (99,49), so the box
    // moves to (301,251); without a parent its position is left untouched.
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    return QDialog::exec();
}

QString TFormAbout::text() const
{
    return d->html->text();
}

} // namespace vk6
