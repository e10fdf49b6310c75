#include "designsheet/ui/Unitdesignsheet.h"

#include "designsheet/DesignSheetPdf.h"
#include "designsheet/DesignSheetRenderer.h"
#include "designsheet/Glyphs.h"
#include "designsheet/PictureFile.h"
#include "designsheet/Routing.h"
#include "document/UCore.h"
#include "document/ui/DocumentCommands.h"
#include "model/DateText.h"
#include "model/DisplayLanguage.h"
#include "model/Language.h"
#include "model/Messages.h"
#include "model/NativePath.h"
#include "model/ParameterCatalogue.h"
#include "uikit/DifferenceTint.h"
#include "uikit/EventHook.h"
#include "uikit/FileDialogs.h"
#include "uikit/FileMessages.h"
#include "uikit/StandardKeys.h"
#include "uikit/UiText.h"
#include "uikit/WindowPlacement.h"
#include "units/ComputationBudget.h"
#include "units/UnitRecord.h"
#include "units/ui/Unitregistration.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

namespace vk6 {
namespace {

constexpr BiText kCaption{"TWP-VK6 デザインシート", "TWP-VK6 Design sheet"};
constexpr BiText kFileMenu{"ファイル(&F)", "&File"};
constexpr BiText kSaveBitmap{"デザインシート出力(BMP)(&B)...", "Save &bitmap..."};
constexpr BiText kSaveBitmapHint{"デザインシート出力", "Save bitmap"};
constexpr BiText kDisplayMenu{"表示(&D)", "&Display"};
constexpr BiText kBypassMenu{"バイパス本数(&B)", "&Bypass"};
constexpr BiText kBypassItems[6] = {
    {"&5本", "&5 lines"}, {"&4本", "&4 lines"}, {"&3本", "&3 lines"},
    {"&2本", "&2 lines"}, {"&1本", "&1 line"},  {"&0本", "&0 lines"},
};
constexpr BiText kReduct{"縮小・ズーム表示(&R)", "&Reduct"};
constexpr BiText kDataSheet{"データシート切り替え(&S)", "Data &sheet"};
constexpr BiText kUnitEdit{"ユニット登録・修正...", "Unit register/edit..."};
constexpr BiText kOutputs{"アナログ出力・デジタル出力設定", "Analog output/Digital output"};
constexpr BiText kPosition{"表示位置 = ", "DISPLAY = "};
constexpr BiText kBitmapTitle{"BMP出力", "Bitmap output"};
constexpr BiText kBitmapFilter{"ビットマップ (*.bmp)", "Bitmap (*.bmp)"};
constexpr const char* kPngFilter = "PNG(*.png)";
constexpr const char* kMessageTitle = "TWP-VK6";

// The legend of the terminal symbols: the connector symbol a right-hand terminal of each data
// format shows in the picture, and its text.
struct LegendEntry {
    int symbol;
    BiText text;
};
constexpr LegendEntry kLegend[4] = {
    {1, {"端子:%形ﾃﾞｰﾀ", ":% TYPE DATA"}},
    {2, {"端子:ﾌﾗｸﾞ形ﾃﾞｰﾀ", ":ON/OFF TYPE DATA"}},
    {3, {"端子:時間形ﾃﾞｰﾀ", ":TIME TYPE DATA"}},
    {12, {"端子:ｲﾝﾃﾞｯｸｽ形ﾃﾞｰﾀ", ":INDEX TYPE DATA"}},
};

constexpr int kBypassCounts = 6; // items for 5, 4, 3, 2, 1 and 0 lines
constexpr int kArrowKeyLines = 10;
constexpr int kScrollLine = 16; // pixels of one scroll-bar line

// The 1-bit picture as a two-colour image: white paper, black ink.
QImage ToImage(const MonoPicture& picture)
{
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < kPictureHeight; ++y)
        std::memcpy(image.scanLine(y), picture.bits.data() + y * MonoPicture::kStride,
                    MonoPicture::kStride);
    return image;
}

// A 16 x 16 connector symbol of the picture's own set, black on white.
QPixmap SymbolPixmap(int code)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    const SymbolBitmap& rows = Symbol(code);
    for (int y = 1; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((rows[static_cast<std::size_t>(y)] >> (15 - x)) & 1)
                image.setPixel(x, y, qRgb(0, 0, 0));
    return QPixmap::fromImage(image);
}

// The picture control: the design sheet at natural size, or stretched to the size it is given.
class PictureView : public QWidget {
public:
    explicit PictureView(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("designSheetPicture"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

    void setPicture(const QImage& image)
    {
        m_image = image;
        m_pixmap = QPixmap::fromImage(image);
        m_reduced = QPixmap();
        update();
    }

    QSize sizeHint() const override { return {kPictureWidth, kPictureHeight}; }
    QSize minimumSizeHint() const override { return {1, 1}; }

    std::function<void(QMouseEvent*)> onPress;
    std::function<void(QMouseEvent*)> onMove;
    std::function<void(QMouseEvent*)> onRelease;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        if (size() == m_pixmap.size()) {
            painter.drawPixmap(event->rect(), m_pixmap, event->rect());
            return;
        }
        if (m_reduced.size() != size())
            m_reduced = Reduced(m_image, size());
        painter.drawPixmap(0, 0, m_reduced);
    }

    // The picture at another size. Shrunken, lines one pixel thin would fade to a faint grey or
    // vanish: the ink is averaged over the area each pixel covers and then darkened.
    static QPixmap Reduced(const QImage& picture, const QSize& size)
    {
        QImage grey = picture.convertToFormat(QImage::Format_Grayscale8)
                          .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const double shrink = std::max(double(picture.width()) / std::max(1, size.width()),
                                       double(picture.height()) / std::max(1, size.height()));
        const double gain = std::max(1.0, shrink * 1.5);
        for (int y = 0; y < grey.height(); ++y) {
            uchar* row = grey.scanLine(y);
            for (int x = 0; x < grey.width(); ++x) {
                const double ink = std::min(255.0, (255 - row[x]) * gain);
                row[x] = static_cast<uchar>(255 - ink);
            }
        }
        return QPixmap::fromImage(grey);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (onPress)
            onPress(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (onMove)
            onMove(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (onRelease)
            onRelease(event);
    }

private:
    QImage m_image;
    QPixmap m_pixmap;
    QPixmap m_reduced; // the picture at the widget's size while that differs from the natural one
};

} // namespace

struct TFormDesignSheet::Private {
    TCore& core;
    TFormDesignSheet* window = nullptr;

    TDocumentCommands* commands = nullptr;
    QAction* saveBitmap = nullptr;
    QAction* exportPdf = nullptr;
    QAction* print = nullptr;
    QAction* reduct = nullptr;
    QAction* dataSheet = nullptr;
    QAction* unitEdit = nullptr;
    TFormRegistration* registration = nullptr;
    QAction* outputs = nullptr;
    std::array<QAction*, kBypassCounts> bypass{};

    QScrollArea* scroll = nullptr;
    PictureView* picture = nullptr;
    QMenu* popup = nullptr;
    QLabel* remainingPanel = nullptr;
    QLabel* positionPanel = nullptr;
    QWidget* legendPanel = nullptr;

    MonoPicture shown; // the picture on screen, which the export writes
    int lastHit = 0;
    bool panning = false;
    QPointF panAnchor;
    bool reduced = false;

    QAction* makeAction(const BiText& text, const BiText& hint)
    {
        auto* action = new QAction(Tr(text), window);
        action->setToolTip(Tr(hint));
        return action;
    }

    void buildActions();
    void buildMenus();
    void buildStatusBar();
    void setReduced(bool on);
    void rightClick(QMouseEvent* event);
    void pan(QMouseEvent* event);
    void scrollLines(QScrollBar* bar, int lines);
    bool hookEvent(QObject* watched, QEvent* event);

    void runSaveBitmap();
    // The page size for the sheet on paper: A3 or A4 landscape; nothing when cancelled.
    std::optional<QPageSize::PageSizeId> askPageSize(const QString& title);
    void runExportPdf();
    void runPrint();
};

void TFormDesignSheet::Private::buildActions()
{
    commands = new TDocumentCommands(core, window);
    saveBitmap = makeAction(kSaveBitmap, kSaveBitmapHint);
    saveBitmap->setObjectName(QStringLiteral("saveBitmapAction"));

    QObject::connect(saveBitmap, &QAction::triggered, window, [this] { runSaveBitmap(); });
    exportPdf = new QAction(Tr({"PDF出力(&D)...", "Export P&DF..."}), window);
    exportPdf->setObjectName(QStringLiteral("exportPdfAction"));
    QObject::connect(exportPdf, &QAction::triggered, window, [this] { runExportPdf(); });
    print = new QAction(Tr({"印刷(&P)...", "&Print..."}), window);
    print->setObjectName(QStringLiteral("printAction"));
    print->setShortcuts(StandardKeys(QKeySequence::Print, Qt::CTRL | Qt::Key_P));
    QObject::connect(print, &QAction::triggered, window, [this] { runPrint(); });

    // One choice of six, drawn as radio items; the group may also have none checked (a file's
    // count outside 0..5).
    auto* bypassGroup = new QActionGroup(window);
    bypassGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int k = 0; k < kBypassCounts; ++k) {
        const int count = 5 - k;
        QAction* item = new QAction(Tr(kBypassItems[k]), window);
        item->setObjectName(QStringLiteral("bypass%1").arg(count));
        item->setCheckable(true);
        item->setData(count);
        bypassGroup->addAction(item);
        QObject::connect(item, &QAction::triggered, window,
                         [this, count] { core.rewireForBypass(count); });
        bypass[static_cast<std::size_t>(k)] = item;
    }

    reduct = new QAction(Tr(kReduct), window);
    reduct->setObjectName(QStringLiteral("reductAction"));
    reduct->setCheckable(true);
    QObject::connect(reduct, &QAction::triggered, window, [this] { setReduced(!reduced); });

    dataSheet = new QAction(Tr(kDataSheet), window);
    dataSheet->setObjectName(QStringLiteral("dataSheetAction"));
    QObject::connect(dataSheet, &QAction::triggered, window,
                     [this] { emit window->showDataSheetRequested(); });

    unitEdit = new QAction(Tr(kUnitEdit), window);
    unitEdit->setObjectName(QStringLiteral("unitEditAction"));
    registration = new TFormRegistration(core, window);
    QObject::connect(unitEdit, &QAction::triggered, window, [this] {
        emit window->unitEditorRequested(lastHit);
        registration->showForPosition(lastHit);
    });
    outputs = new QAction(Tr(kOutputs), window);
    outputs->setObjectName(QStringLiteral("outputsAction"));
    QObject::connect(outputs, &QAction::triggered, window,
                     [this] { emit window->outputCategoryRequested(); });
}

void TFormDesignSheet::Private::buildMenus()
{
    QMenuBar* bar = window->menuBar();
    QMenu* file = bar->addMenu(Tr(kFileMenu));
    file->addAction(commands->newAction());
    file->addAction(commands->saveWithNoteAction());
    file->addAction(commands->versionsAction());
    file->addSeparator();
    file->addAction(saveBitmap);
    file->addAction(exportPdf);
    file->addAction(print);
    QObject::connect(file, &QMenu::aboutToShow, commands,
                     &TDocumentCommands::refreshHistoryActions);

    QMenu* editMenu = bar->addMenu(Tr({"編集(&E)", "&Edit"}));
    editMenu->addAction(commands->undoAction());
    editMenu->addAction(commands->redoAction());
    editMenu->addSeparator();
    editMenu->addAction(commands->historyAction());
    editMenu->addAction(commands->applyPatchAction());

    QMenu* display = bar->addMenu(Tr(kDisplayMenu));
    QMenu* bypassMenu = display->addMenu(Tr(kBypassMenu));
    for (QAction* item : bypass)
        bypassMenu->addAction(item);
    display->addAction(reduct);

    bar->addAction(dataSheet);

    popup = new QMenu(window);
    popup->setObjectName(QStringLiteral("designSheetPopup"));
    popup->addAction(unitEdit);
    popup->addAction(outputs);
}

void TFormDesignSheet::Private::buildStatusBar()
{
    QStatusBar* bar = window->statusBar();
    bar->setSizeGripEnabled(true);

    remainingPanel = new QLabel(bar);
    remainingPanel->setObjectName(QStringLiteral("remainingTimePanel"));
    remainingPanel->setTextFormat(Qt::RichText);
    // Each panel as wide as its longest text and no wider, so that the legend has the rest.
    const QFontMetrics metrics(remainingPanel->font());
    remainingPanel->setMinimumWidth(metrics.horizontalAdvance(QString::fromStdString(
                                        RemainingTimeText(-99999, DisplayLanguage()))) +
                                    12);
    bar->addWidget(remainingPanel);

    positionPanel = new QLabel(bar);
    positionPanel->setObjectName(QStringLiteral("positionPanel"));
    positionPanel->setTextFormat(Qt::PlainText);
    positionPanel->setMinimumWidth(metrics.horizontalAdvance(Tr(kPosition) + "50") + 12);
    bar->addWidget(positionPanel);

    legendPanel = new QWidget(bar);
    legendPanel->setObjectName(QStringLiteral("legendPanel"));
    legendPanel->setAutoFillBackground(true);
    QPalette paper = legendPanel->palette();
    paper.setColor(QPalette::Window, Qt::white);
    paper.setColor(QPalette::WindowText, Qt::black);
    legendPanel->setPalette(paper);
    QFont small = legendPanel->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    legendPanel->setFont(small);
    // Two rows of two entries, so that the whole legend fits beside the panels at the window's
    // first width, also on a small screen or at twice the scale.
    auto* legend = new QGridLayout(legendPanel);
    legend->setContentsMargins(4, 0, 4, 0);
    legend->setHorizontalSpacing(0);
    legend->setVerticalSpacing(0);
    int k = 0;
    for (const LegendEntry& entry : kLegend) {
        auto* symbol = new QLabel(legendPanel);
        symbol->setObjectName(QStringLiteral("legendSymbol%1").arg(entry.symbol));
        symbol->setPixmap(SymbolPixmap(entry.symbol));
        auto* text = new QLabel(Tr(entry.text), legendPanel);
        text->setObjectName(QStringLiteral("legendText"));
        text->setContentsMargins(0, 0, 8, 0);
        legend->addWidget(symbol, k / 2, 2 * (k % 2));
        legend->addWidget(text, k / 2, 2 * (k % 2) + 1);
        ++k;
    }
    legend->setColumnStretch(4, 1);
    bar->addWidget(legendPanel, 1);
}

void TFormDesignSheet::Private::setReduced(bool on)
{
    reduced = on;
    reduct->setChecked(on);
    const Qt::ScrollBarPolicy bars = on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
    scroll->setHorizontalScrollBarPolicy(bars);
    scroll->setVerticalScrollBarPolicy(bars);
    // A resizable widget follows the scroll box, also on every resize of the window.
    scroll->setWidgetResizable(on);
    if (!on)
        picture->resize(kPictureWidth, kPictureHeight);
    picture->update();
}

void TFormDesignSheet::Private::rightClick(QMouseEvent* event)
{
    const double sx = picture->width() / double(kPictureWidth);
    const double sy = picture->height() / double(kPictureHeight);
    const QPointF at = event->position();
    lastHit = HitPosition(at.x(), at.y(), sx, sy);
    positionPanel->setText(Tr(kPosition) + QString::number(lastHit));
    popup->popup(event->globalPosition().toPoint());
}

void TFormDesignSheet::Private::pan(QMouseEvent* event)
{
    // The remembered point is in picture coordinates, so it stays under the cursor.
    const QPointF at = event->position();
    QScrollBar* h = scroll->horizontalScrollBar();
    QScrollBar* v = scroll->verticalScrollBar();
    h->setValue(h->value() + static_cast<int>(panAnchor.x() - at.x()));
    v->setValue(v->value() + static_cast<int>(panAnchor.y() - at.y()));
}

void TFormDesignSheet::Private::scrollLines(QScrollBar* bar, int lines)
{
    bar->setValue(bar->value() + lines * bar->singleStep());
}

bool TFormDesignSheet::Private::hookEvent(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::Close:
        if (watched == window)
            SavePlacement(window, "FormDesignSheet");
        return false;
    case QEvent::WindowStateChange:
        if (watched == window)
            FollowMinimizing(window, event);
        return false;
    case QEvent::Wheel: {
        if (watched != scroll->viewport())
            return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        const int step = delta.y() != 0 ? delta.y() : delta.x();
        if (step == 0)
            return true;
        const bool sideways = wheel->modifiers() & Qt::ShiftModifier;
        scrollLines(sideways ? scroll->horizontalScrollBar() : scroll->verticalScrollBar(),
                    step < 0 ? 1 : -1);
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(event);
        int dx = 0;
        int dy = 0;
        switch (key->key()) {
        case Qt::Key_Left: dx = -1; break;
        case Qt::Key_Right: dx = 1; break;
        case Qt::Key_Up: dy = -1; break;
        case Qt::Key_Down: dy = 1; break;
        default: return false;
        }
        // The arrow keys act when they are let go, ten lines at a time.
        if (event->type() == QEvent::KeyRelease && !key->isAutoRepeat()) {
            if (dx != 0)
                scrollLines(scroll->horizontalScrollBar(), dx * kArrowKeyLines);
            else
                scrollLines(scroll->verticalScrollBar(), dy * kArrowKeyLines);
        }
        return true;
    }
    default: return false;
    }
}

void TFormDesignSheet::Private::runSaveBitmap()
{
    const QStringList filters = PictureFilters();
    QFileDialog dialog(window, Tr(kBitmapTitle));
    PrepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString path = dialog.selectedFiles().first();
    // A name typed with its own extension says the format; otherwise the chosen filter does, and
    // gives the name its extension.
    const QString suffix = QFileInfo(path).suffix().toLower();
    bool png = suffix == QLatin1String("png");
    if (!png && suffix != QLatin1String("bmp")) {
        png = filters.indexOf(dialog.selectedNameFilter()) == 1;
        path += png ? QStringLiteral(".png") : QStringLiteral(".bmp");
    }
    window->savePicture(path, png);
}

std::optional<QPageSize::PageSizeId> TFormDesignSheet::Private::askPageSize(const QString& title)
{
    const QStringList sizes{"A3", "A4"};
    QInputDialog dialog(window);
    dialog.setWindowTitle(title);
    dialog.setLabelText(Tr({"用紙（横）:", "Paper (landscape):"}));
    dialog.setComboBoxItems(sizes);
    dialog.setComboBoxEditable(false);
    dialog.setTextValue(ProgramSettings().value("FormDesignSheet/Paper", "A3").toString());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    ProgramSettings().setValue("FormDesignSheet/Paper", dialog.textValue());
    return dialog.textValue() == "A4" ? QPageSize::A4 : QPageSize::A3;
}

void TFormDesignSheet::Private::runExportPdf()
{
    const QString title = Tr({"PDF出力", "Export PDF"});
    const auto size = askPageSize(title);
    if (!size)
        return;
    QFileDialog dialog(window, title);
    PrepareFileDialog(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(Tr({"PDFファイル (*.pdf)", "PDF file (*.pdf)"}));
    dialog.setDefaultSuffix("pdf");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const FileStatus written = ExportDesignSheetPdf(
        core.image(), core.definitions(), ToNativePath(dialog.selectedFiles().first()), *size,
        TodayText(DisplayLanguage()), core.currentFileName());
    if (!written)
        ShowFileError(window, written);
}

void TFormDesignSheet::Private::runPrint()
{
    const auto size = askPageSize(Tr({"印刷", "Print"}));
    if (!size)
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(*size));
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(QString::fromStdString(core.currentFileName()));
    QPrintDialog dialog(&printer, window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!PrintDesignSheet(core.image(), core.definitions(), printer, TodayText(DisplayLanguage()),
                          core.currentFileName()))
        ShowFileError(window);
}

TFormDesignSheet::TFormDesignSheet(TCore& core, QWidget* parent)
    : QMainWindow(parent), d(new Private{core})
{
    connect(this, &QObject::destroyed, [p = d] { delete p; });
    d->window = this;
    setWindowTitle(Tr(kCaption) + QStringLiteral("[*]")); // [*]: unsaved changes
    setWindowModified(core.modified());
    connect(&core, &TCore::modifiedChanged, this, &QWidget::setWindowModified);

    d->buildActions();
    d->buildMenus();
    d->buildStatusBar();

    d->scroll = new QScrollArea(this);
    d->scroll->setObjectName(QStringLiteral("designSheetScroll"));
    d->scroll->setBackgroundRole(QPalette::Dark);
    d->scroll->setFocusPolicy(Qt::StrongFocus);
    d->picture = new PictureView(d->scroll);
    d->picture->resize(kPictureWidth, kPictureHeight);
    d->scroll->setWidget(d->picture);
    d->scroll->horizontalScrollBar()->setSingleStep(kScrollLine);
    d->scroll->verticalScrollBar()->setSingleStep(kScrollLine);
    setCentralWidget(d->scroll);
    setFocusProxy(d->scroll);

    d->picture->onPress = [this](QMouseEvent* event) {
        if (event->button() == Qt::RightButton) {
            d->rightClick(event);
        } else if (event->button() == Qt::LeftButton) {
            d->picture->setCursor(Qt::PointingHandCursor);
            d->panAnchor = event->position();
            d->panning = true;
        }
    };
    d->picture->onMove = [this](QMouseEvent* event) {
        if (d->panning)
            d->pan(event);
    };
    d->picture->onRelease = [this](QMouseEvent*) {
        if (!d->panning)
            return;
        d->picture->unsetCursor();
        d->panning = false;
    };

    auto* hook = new EventHook(
        this, [this](QObject* watched, QEvent* event) { return d->hookEvent(watched, event); });
    installEventFilter(hook);
    d->scroll->installEventFilter(hook);
    d->scroll->viewport()->installEventFilter(hook);

    resize(844, 617 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    RestorePlacement(this, "FormDesignSheet");

    // The picture follows every change of the configuration; values outside the output category
    // change only the remaining computation time.
    connect(&core, &TCore::imageChanged, this, [this](TCore::ImageChange what, int category) {
        if (what == TCore::ImageChange::Values && category != kOutputCategory) {
            showRemainingTime();
            return;
        }
        if (what == TCore::ImageChange::Layout || what == TCore::ImageChange::Everything)
            checkBypassItem(d->core.image().bypassCount());
        refreshDesignSheet();
    });
    // Units that differ from the configuration compared with are framed while it is compared.
    connect(&core, &TCore::comparisonChanged, this, &TFormDesignSheet::refreshDesignSheet);
    checkBypassItem(core.image().bypassCount());
    refreshDesignSheet();
}

QAction* TFormDesignSheet::newAction() const
{
    return d->commands->newAction();
}

QAction* TFormDesignSheet::openAction() const
{
    return d->commands->openAction();
}

QAction* TFormDesignSheet::saveAction() const
{
    return d->commands->saveAsAction();
}

void TFormDesignSheet::refreshDesignSheet()
{
    d->shown = RenderDesignSheet(d->core.image(), d->core.definitions());
    QImage picture = ToImage(d->shown);
    if (const TCore::Comparison* comparison = d->core.comparison();
        comparison && !comparison->diff.units.empty()) {
        // The paper of a differing unit's box is tinted on the window's picture only (exports
        // show the sheet as it is); the ink stays black, so no label is hidden.
        picture = picture.convertToFormat(QImage::Format_RGB32);
        const QRgb paper = qRgb(255, 255, 255);
        const QRgb tint = DifferenceTint().rgb();
        for (const UnitDifference& difference : comparison->diff.units) {
            int position = UnitView(d->core.image(), difference.unit).position();
            if (!BoxPixels(position).width)
                position = UnitView(comparison->other, difference.unit).position();
            const PixelBox box = BoxPixels(position);
            if (!box.width)
                continue;
            const QRect area = QRect(box.x - 4, box.y - 4, box.width + 8, box.height + 8)
                                   .intersected(picture.rect());
            for (int y = area.top(); y <= area.bottom(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
                for (int x = area.left(); x <= area.right(); ++x)
                    if (line[x] == paper)
                        line[x] = tint;
            }
        }
    }
    d->picture->setPicture(picture);
    showRemainingTime();
}

void TFormDesignSheet::showRemainingTime()
{
    const std::string text = RemainingTimeText(d->core.remainingTime(), DisplayLanguage());
    // The number is padded with blanks, which rich text would otherwise fold.
    d->remainingPanel->setText(QStringLiteral("<span style=\"white-space:pre\">") +
                               QString::fromStdString(text) + QStringLiteral("</span>"));
}

void TFormDesignSheet::checkBypassItem(int count)
{
    for (QAction* item : d->bypass)
        item->setChecked(item->data().toInt() == count);
}

int TFormDesignSheet::lastHitPosition() const
{
    return d->lastHit;
}

bool TFormDesignSheet::openFile(const QString& path)
{
    return d->commands->openFile(path);
}

bool TFormDesignSheet::saveFile(const QString& path)
{
    const FileStatus saved = d->core.saveFile(ToNativePath(path));
    if (!saved)
        ShowFileError(this, saved);
    return saved.ok();
}

bool TFormDesignSheet::savePicture(const QString& path, bool png)
{
    const FileStatus written = WritePicture(d->shown, ToNativePath(path), png);
    if (!written)
        ShowFileError(this, written);
    return written.ok();
}

QStringList TFormDesignSheet::PictureFilters()
{
    return {Tr(kBitmapFilter), QString::fromLatin1(kPngFilter)};
}

} // namespace vk6
