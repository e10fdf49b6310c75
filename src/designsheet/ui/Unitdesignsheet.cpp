/*
 * Shows the configuration's design sheet in a window, redraws it whenever the configuration
 * changes, and offers selection, cross-references, unit editing and export from it.
 * TFormDesignSheet keeps its state in a Private struct. The constructor builds that struct in a
 * fixed order: actions first, then the menus and status bar that use them, then the scroll area
 * holding a PictureView. refreshDesignSheet is the one drawing path: it composes the 1-bit sheet
 * into `shown`, tints units that differ from a compared configuration, draws the selection's
 * frames and hands the result to the PictureView. Left-button drags pan the sheet, a left click
 * selects, and a right click opens a popup whose display position is kept in lastHit for the
 * popup's commands. One EventHook filters events of the window, the scroll area and its viewport
 * to save placement, scroll by wheel and arrow keys, and keep the selection key in a corner.
 */
#include "designsheet/ui/Unitdesignsheet.h"

#include "designsheet/DesignSheetPdf.h"
#include "designsheet/DesignSheetRenderer.h"
#include "designsheet/Glyphs.h"
#include "designsheet/PictureFile.h"
#include "designsheet/Routing.h"
#include "document/UCore.h"
#include "document/ui/DocumentCommands.h"
#include "document/ui/UsageDialog.h"
#include "model/DateText.h"
#include "model/DisplayLanguage.h"
#include "model/FilledText.h"
#include "model/Language.h"
#include "model/Messages.h"
#include "model/NativePath.h"
#include "model/ParameterCatalogue.h"
#include "model/ProgramSettings.h"
#include "uikit/DifferenceTint.h"
#include "uikit/EventHook.h"
#include "uikit/FileDialogs.h"
#include "uikit/FileMessages.h"
#include "uikit/StandardKeys.h"
#include "uikit/UiText.h"
#include "uikit/WindowPlacement.h"
#include "units/ComputationBudget.h"
#include "units/CrossReference.h"
#include "units/SignalCatalogue.h"
#include "units/UnitRecord.h"
#include "units/ui/Unitregistration.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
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
#include <QResizeEvent>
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

// Each BiText holds a Japanese text and then an English one; an & marks the item's access key.
constexpr BiText kCaption{"TWP-VK6 デザインシート", "TWP-VK6 Design sheet"};
constexpr BiText kFileMenu{"ファイル(&F)", "&File"};
constexpr BiText kSaveBitmap{"デザインシート出力(BMP)(&B)...", "Save &bitmap..."};
constexpr BiText kSaveBitmapHint{"デザインシート出力", "Save bitmap"};
constexpr BiText kDisplayMenu{"表示(&D)", "&Display"};
constexpr BiText kBypassMenu{"バイパス本数(&B)", "&Bypass"};
// Listed from 5 lines down to 0, so item k stands for 5 - k bypass lines, as buildActions assumes.
constexpr BiText kBypassItems[6] = {
    {"&5本", "&5 lines"}, {"&4本", "&4 lines"}, {"&3本", "&3 lines"},
    {"&2本", "&2 lines"}, {"&1本", "&1 line"},  {"&0本", "&0 lines"},
};
constexpr BiText kReduct{"縮小・ズーム表示(&R)", "&Reduct"};
constexpr BiText kDataSheet{"データシート切り替え(&S)", "Data &sheet"};
constexpr BiText kUnitEdit{"ユニット登録・修正(&R)...", "Unit &register/edit..."};
constexpr BiText kOutputs{"アナログ出力・デジタル出力設定(&A)", "&Analog output/Digital output"};
constexpr BiText kPosition{"表示位置 = ", "DISPLAY = "};
constexpr BiText kReferencesMenu{"参照(&R)", "&References"};
constexpr BiText kSelectUnit{"ユニットを選択(&S)...", "&Select unit..."};
constexpr BiText kSelectUnitTitle{"ユニットを選択", "Select unit"};
constexpr BiText kUnused{"未使用(&N)...", "U&nused..."};
constexpr BiText kClearSelection{"選択を解除(&C)", "&Clear selection"};
constexpr BiText kChooseUnit{"ユニット:", "Unit:"};
constexpr BiText kNoUnits{"登録されたユニットはありません。", "No unit is registered."};
// The key to the selection's frames in the corner of the sheet: the unit, how many signals feed
// it, how many places read it, each after a swatch of its frame's colour.
constexpr BiText kSelectionKey{"%1 UNIT %2 &nbsp; %3 入力元 %4 &nbsp; %5 使用箇所 %6",
                               "%1 UNIT %2 &nbsp; %3 reads %4 &nbsp; %5 read by %6"};
constexpr BiText kBitmapTitle{"BMP出力", "Bitmap output"};
constexpr BiText kBitmapFilter{"ビットマップ (*.bmp)", "Bitmap (*.bmp)"};
// Has one language only; it must stay second in PictureFilters, because runSaveBitmap takes filter
// index 1 to mean PNG.
constexpr const char* kPngFilter = "PNG(*.png)";
constexpr const char* kMessageTitle = "TWP-VK6";

// The legend of the terminal symbols: the connector symbol a right-hand terminal of each data
// format shows in the picture, and its text.
struct LegendEntry {
    // Connector symbol code: SymbolPixmap passes it to Symbol, and it also names the label's
    // object.
    int symbol;
    BiText text;
};
// Four entries, which StatusStrip lays out in one, two or four columns.
constexpr LegendEntry kLegend[4] = {
    {1, {"端子:%形ﾃﾞｰﾀ", ":% TYPE DATA"}},
    {2, {"端子:ﾌﾗｸﾞ形ﾃﾞｰﾀ", ":ON/OFF TYPE DATA"}},
    {3, {"端子:時間形ﾃﾞｰﾀ", ":TIME TYPE DATA"}},
    {12, {"端子:ｲﾝﾃﾞｯｸｽ形ﾃﾞｰﾀ", ":INDEX TYPE DATA"}},
};

// The selected unit's frame, and those of what feeds it and what reads it, on the window's picture
// only: blue, green and orange (the readers' frame dashed, so that they differ without colour).
const QColor kSelectedFrame(0, 90, 210);
const QColor kSourceFrame(0, 150, 70);
const QColor kReaderFrame(230, 110, 0);

// Index k of the bypass action array holds the item for 5 - k lines.
constexpr int kBypassCounts = 6; // items for 5, 4, 3, 2, 1 and 0 lines
// Scroll-bar lines moved per arrow key; with kScrollLine at 16 that is 160 pixels a key.
constexpr int kArrowKeyLines = 10;
// The constructor sets this as both scroll bars' single step, so one wheel event scrolls 16 pixels
// and scrollLines counts in these units.
constexpr int kScrollLine = 16; // pixels of one scroll-bar line

// The 1-bit picture as a two-colour image: white paper, black ink.
QImage ToImage(const MonoPicture& picture)
{
    // Rows are copied one at a time because a QImage scan line is padded to 32 bits and need not
    // be MonoPicture::kStride bytes long.
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_Mono);
    // Colour index 0 is white and index 1 black, so each set bit of the MonoPicture prints as ink.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < kPictureHeight; ++y)
        std::memcpy(image.scanLine(y), picture.bits.data() + y * MonoPicture::kStride,
                    MonoPicture::kStride);
    return image;
}

// A 16 x 16 connector symbol of the picture's own set, black on white.
QPixmap SymbolPixmap(int code)
{
    // A full-colour image, so the symbol sits on the same white as the legend panel.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::white);
    const SymbolBitmap& rows = Symbol(code);
    // Rows 1..15 are drawn and row 0 stays white; bit 15 of a row word is the leftmost pixel.
    for (int y = 1; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if ((rows[static_cast<std::size_t>(y)] >> (15 - x)) & 1)
                image.setPixel(x, y, qRgb(0, 0, 0));
    return QPixmap::fromImage(image);
}

// The picture control: the design sheet at natural size, or stretched to the size it is given.
class PictureView : public QWidget {
public:
    // The paint event always covers the area it is asked to paint, so Qt need not erase the
    // background first. The view takes no focus, so keys go to the scroll area, where the event
    // hook handles them.
    explicit PictureView(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("designSheetPicture"));
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::NoFocus);
    }

    // Keeps the image as the source for scaling and a pixmap for drawing at natural size. Dropping
    // the cached reduced pixmap makes the next paint at another size rebuild it from the new
    // image.
    void setPicture(const QImage& image)
    {
        m_image = image;
        m_pixmap = QPixmap::fromImage(image);
        m_reduced = QPixmap();
        update();
    }

    // Natural size as the hint; the 1 x 1 minimum lets the resizable scroll area of reduced view
    // shrink it to any size.
    QSize sizeHint() const override { return {kPictureWidth, kPictureHeight}; }
    QSize minimumSizeHint() const override { return {1, 1}; }

    // Set by the TFormDesignSheet constructor; while a callback is empty, its event is ignored.
    std::function<void(QMouseEvent*)> onPress;
    std::function<void(QMouseEvent*)> onMove;
    std::function<void(QMouseEvent*)> onRelease;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        // At natural size only the exposed rectangle is copied, which is all scrolling needs.
        if (size() == m_pixmap.size()) {
            painter.drawPixmap(event->rect(), m_pixmap, event->rect());
            return;
        }
        // The scaled copy is rebuilt only when the widget's size has changed since the last one
        // was made.
        if (m_reduced.size() != size())
            m_reduced = Reduced(m_image, size());
        painter.drawPixmap(0, 0, m_reduced);
    }

    // The picture at another size. Shrunken, lines one pixel thin would fade to a faint grey or
    // vanish: the ink is averaged over the area each pixel covers and then darkened, channel by
    // channel, so that the tint of a comparison and the frames of a selection keep their colour.
    static QPixmap Reduced(const QImage& picture, const QSize& size)
    {
        // Converting first gives the smooth scaling full colour channels to average, also for a
        // 1-bit picture.
        QImage shrunk = picture.convertToFormat(QImage::Format_RGB32)
                            .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Shrink is the larger of the two axis ratios; std::max(1, ...) keeps a zero-sized widget
        // from dividing by zero.
        const double shrink = std::max(double(picture.width()) / std::max(1, size.width()),
                                       double(picture.height()) / std::max(1, size.height()));
        // Example: at half size on the wider axis, shrink is 2 and gain 3, so a pixel averaged to
        // 200 (55 below white) becomes 255 - 165 = 90. At shrink 2/3 or less, which means
        // enlarging, gain stays 1 and colours are unchanged. Black stays black at any gain.
        const double gain = std::max(1.0, shrink * 1.5);
        const auto darken = [gain](int c) {
            return 255 - static_cast<int>(std::min(255.0, (255 - c) * gain));
        };
        for (int y = 0; y < shrunk.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(shrunk.scanLine(y));
            for (int x = 0; x < shrunk.width(); ++x)
                row[x] = qRgb(darken(qRed(row[x])), darken(qGreen(row[x])), darken(qBlue(row[x])));
        }
        return QPixmap::fromImage(shrunk);
    }

    // The three mouse handlers only forward to the callbacks.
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

// The status bar's contents: the remaining time and position panels, and the legend of the
// terminal symbols in a white panel. The legend stands beside the panels, in two rows of two,
// while the window is wide enough for it with every text whole; on a narrower window (a small
// screen, a large scale) it takes a row of its own below them, in as many columns as fit there
// (four, two or one), and the status bar grows to hold it.
class StatusStrip : public QWidget {
public:
    // The panels and the legend become children of the strip and are placed by hand in arrange(),
    // not by a layout. The grid laid on the legend widget only arranges the legend's symbols and
    // texts.
    StatusStrip(QWidget* parent, QList<QWidget*> panels, QWidget* legend,
                QList<QPair<QWidget*, QWidget*>> entries)
        : QWidget(parent), m_panels(std::move(panels)), m_legend(legend),
          m_entries(std::move(entries))
    {
        m_grid = new QGridLayout(m_legend);
        m_grid->setContentsMargins(4, 0, 4, 0);
        m_grid->setHorizontalSpacing(0);
        m_grid->setVerticalSpacing(0);
        for (QWidget* panel : m_panels)
            panel->setParent(this);
        m_legend->setParent(this);
        // Starts in two columns, the arrangement sizeHint assumes.
        arrangeLegend(2);
    }

    QSize sizeHint() const override
    {
        // Panels and a two-column legend side by side, as tall as the taller of the two.
        return {panelsWidth() + legendWidth(2), std::max(panelsHeight(), legendHeight(2))};
    }
    // As narrow as the widest of the panels' row and the legend in one column: the window can be
    // made that narrow, and the legend moves below.
    QSize minimumSizeHint() const override
    {
        return {std::max(panelsWidth(), legendWidth(1)), panelsHeight()};
    }

protected:
    // Every resize chooses between the legend beside the panels and below them.
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        arrange();
    }

private:
    // Gap after each panel, counted after the last one as well, so the legend starts kSpacing
    // right of the last panel.
    static constexpr int kSpacing = 6;

    // A panel's width is the larger of its minimum width, set from its longest text in
    // buildStatusBar, and its size hint.
    int panelsWidth() const
    {
        int width = 0;
        for (const QWidget* panel : m_panels)
            width += std::max(panel->minimumWidth(), panel->sizeHint().width()) + kSpacing;
        return width;
    }
    int panelsHeight() const
    {
        int height = 0;
        for (const QWidget* panel : m_panels)
            height = std::max(height, panel->sizeHint().height());
        return height;
    }
    // The legend's width in `columns` columns, each as wide as its widest symbol and text.
    int legendWidth(int columns) const
    {
        const QMargins margins = m_grid->contentsMargins();
        int width = margins.left() + margins.right();
        for (int column = 0; column < columns; ++column) {
            int symbol = 0, text = 0;
            for (qsizetype k = column; k < m_entries.size(); k += columns) {
                symbol = std::max(symbol, m_entries[k].first->sizeHint().width());
                text = std::max(text, m_entries[k].second->sizeHint().width());
            }
            width += symbol + text;
        }
        return width;
    }
    int legendHeight(int columns) const
    {
        // Rows needed, rounded up: the four entries take 1 row in four columns, 2 rows in two
        // columns and 4 rows in one.
        const qsizetype rows = (m_entries.size() + columns - 1) / columns;
        int height = 0;
        for (qsizetype row = 0; row < rows; ++row) {
            int line = 0;
            for (qsizetype k = row * columns; k < std::min(m_entries.size(), (row + 1) * columns);
                 ++k)
                line = std::max({line, m_entries[k].first->sizeHint().height(),
                                 m_entries[k].second->sizeHint().height()});
            height += line;
        }
        return height;
    }

    void arrangeLegend(int columns)
    {
        // m_columns starts at 0, so the first call always lays the grid out.
        if (columns == m_columns)
            return;
        m_columns = columns;
        // Stretches are reset first, so that the stretch column of a wider arrangement (column 8
        // for four columns) does not stay behind.
        for (int c = 0; c < m_grid->columnCount(); ++c)
            m_grid->setColumnStretch(c, 0);
        for (const auto& [symbol, text] : m_entries) {
            m_grid->removeWidget(symbol);
            m_grid->removeWidget(text);
        }
        for (qsizetype k = 0; k < m_entries.size(); ++k) {
            // Each entry takes two grid columns, symbol then text. Example: entry 3 in two columns
            // goes to row 1, with its symbol in grid column 2 and its text in column 3.
            const int row = int(k) / columns, column = 2 * (int(k) % columns);
            m_grid->addWidget(m_entries[k].first, row, column);
            m_grid->addWidget(m_entries[k].second, row, column + 1);
        }
        // The empty column after the last entry takes the spare width, so the entries stay packed
        // at the left.
        m_grid->setColumnStretch(2 * columns, 1);
    }

    void arrange()
    {
        const int width = this->width();
        const int panels = panelsWidth();
        // Example: a legend that fits beside the panels stays in two columns; otherwise it goes
        // below in four columns if one row fits, else in two, else in one.
        const bool beside = panels + legendWidth(2) <= width;
        int columns = 2;
        if (!beside)
            columns = legendWidth(4) <= width ? 4 : legendWidth(2) <= width ? 2 : 1;
        arrangeLegend(columns);
        const int row = panelsHeight();
        const int legend = legendHeight(columns);
        // Beside the panels the strip is as tall as the taller part; below them the two heights
        // add up.
        const int height = beside ? std::max(row, legend) : row + legend;
        int x = 0;
        for (QWidget* panel : m_panels) {
            const int w = std::max(panel->minimumWidth(), panel->sizeHint().width());
            // Beside the legend, the panels are centred vertically in the strip's height.
            panel->setGeometry(x, beside ? (height - row) / 2 : 0, w, row);
            x += w + kSpacing;
        }
        if (beside)
            m_legend->setGeometry(panels, (height - legend) / 2, width - panels, legend);
        else
            m_legend->setGeometry(0, row, width, legend);
        // The status bar, and the window's layout with it, make room for what is needed.
        if (minimumHeight() != height)
            setMinimumHeight(height);
    }

    QList<QWidget*> m_panels;
    QWidget* m_legend;
    QList<QPair<QWidget*, QWidget*>> m_entries;
    QGridLayout* m_grid = nullptr;
    int m_columns = 0;
};

} // namespace

// All of the window's widgets and state. The constructor creates it with the core and deletes it
// when the window is destroyed.
struct TFormDesignSheet::Private {
    TCore& core;
    // Set right after construction; each build method parents its objects to it.
    TFormDesignSheet* window = nullptr;

    DocumentCommands* commands = nullptr;
    QAction* saveBitmap = nullptr;
    QAction* exportPdf = nullptr;
    QAction* print = nullptr;
    QAction* reduct = nullptr;
    QAction* dataSheet = nullptr;
    QAction* unitEdit = nullptr;
    // Created once in buildActions and shown again for each unit edit.
    TFormRegistration* registration = nullptr;
    QAction* outputs = nullptr;
    QAction* popupUsedBy = nullptr;
    QAction* selectUnitAction = nullptr;
    QAction* usedBy = nullptr;
    QAction* unused = nullptr;
    QAction* clearSelection = nullptr;
    // Created on first use by usageList.
    UsageDialog* usage = nullptr;
    // Item k is for 5 - k bypass lines.
    std::array<QAction*, kBypassCounts> bypass{};

    QScrollArea* scroll = nullptr;
    PictureView* picture = nullptr;
    QMenu* popup = nullptr;
    QLabel* remainingPanel = nullptr;
    QLabel* positionPanel = nullptr;
    QLabel* selectionKey = nullptr;
    QWidget* legendPanel = nullptr;

    // drawSelection also reads its ink, so that frames never cover the sheet's own lines.
    MonoPicture shown; // the picture on screen, which the export writes
    // The display position (0 for the paper) the popup was last opened for, or that editUnit last
    // chose. The unit-edit and used-by commands act on it.
    int lastHit = 0;
    int selected = 0; // the selected unit, 0 none
    bool panning = false;
    // Press point in picture-widget coordinates, used by pan.
    QPointF panAnchor;
    QPointF pressedAt; // where the left button went down: let go there, it selects
    // Kept equal to the reduct action's check mark by setReduced.
    bool reduced = false;

    QAction* makeAction(const BiText& text, const BiText& hint)
    {
        // Parenting to the window makes Qt delete the action with it.
        auto* action = new QAction(Tr(text), window);
        action->setToolTip(Tr(hint));
        return action;
    }

    void buildActions();
    void buildMenus();
    void buildStatusBar();
    void setReduced(bool on);
    void rightClick(QMouseEvent* event);
    // The popup from the keyboard: for the selected unit, at its box.
    void popupFromKeyboard();
    // The popup's commands for a display position, shown at a point of the screen.
    void openPopup(int position, const QPoint& globalPos);
    // The unit whose box holds a point of the picture widget; 0 none.
    int unitAt(const QPointF& at) const;
    // The selected unit's frames and those of its sources and readers, on `picture`, clear of
    // the texts and symbols of `text`.
    void drawSelection(QImage& picture, const CrossReference& xref, const TextLayer& text) const;
    void showSelectionKey(const CrossReference& xref);
    void placeSelectionKey();
    // Asks which registered unit to select; 0 when cancelled or there is none.
    int askUnit(const QString& title);
    UsageDialog* usageList();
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
    // Must run before buildMenus, which adds these actions and the document commands' ones to the
    // menus.
    commands = new DocumentCommands(core, window);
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
    // With ExclusiveOptional the group accepts a state with no item checked, which checkBypassItem
    // sets for a count outside 0..5.
    bypassGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (int k = 0; k < kBypassCounts; ++k) {
        const int count = 5 - k;
        QAction* item = new QAction(Tr(kBypassItems[k]), window);
        item->setObjectName(QStringLiteral("bypass%1").arg(count));
        item->setCheckable(true);
        item->setData(count);
        bypassGroup->addAction(item);
        // The group checks the item at once. The core's rewire then reports a change, and the
        // imageChanged handler calls checkBypassItem to set the marks again from the image's
        // stored count.
        QObject::connect(item, &QAction::triggered, window,
                         [this, count] { core.rewireForBypass(count); });
        bypass[static_cast<std::size_t>(k)] = item;
    }

    reduct = new QAction(Tr(kReduct), window);
    reduct->setObjectName(QStringLiteral("reductAction"));
    reduct->setCheckable(true);
    // Goes through setReduced, which also sets the check mark, so the flag and the mark stay
    // equal.
    QObject::connect(reduct, &QAction::triggered, window, [this] { setReduced(!reduced); });

    dataSheet = new QAction(Tr(kDataSheet), window);
    dataSheet->setObjectName(QStringLiteral("dataSheetAction"));
    QObject::connect(dataSheet, &QAction::triggered, window,
                     [this] { emit window->showDataSheetRequested(); });

    unitEdit = new QAction(Tr(kUnitEdit), window);
    unitEdit->setObjectName(QStringLiteral("unitEditAction"));
    registration = new TFormRegistration(core, window);
    // Acts on lastHit, the position the popup was opened for: it emits the request and opens the
    // registration form for that position.
    QObject::connect(unitEdit, &QAction::triggered, window, [this] {
        emit window->unitEditorRequested(lastHit);
        registration->showForPosition(lastHit);
    });
    outputs = new QAction(Tr(kOutputs), window);
    outputs->setObjectName(QStringLiteral("outputsAction"));
    QObject::connect(outputs, &QAction::triggered, window,
                     [this] { emit window->outputCategoryRequested(); });

    // Cross-references: the popup's entry is for the unit right-clicked, the menu's for the
    // selected one (asked for when none is).
    popupUsedBy = new QAction(Tr(kUsedByCommand), window);
    // UnitAtPosition gives 0 for a position without a unit, and then the command does nothing;
    // openPopup also disables the entry in that case.
    popupUsedBy->setObjectName(QStringLiteral("popupUsedByAction"));
    QObject::connect(popupUsedBy, &QAction::triggered, window, [this] {
        if (const int unit = UnitAtPosition(core.image(), lastHit))
            usageList()->showUnit(unit);
    });
    selectUnitAction = new QAction(Tr(kSelectUnit), window);
    selectUnitAction->setObjectName(QStringLiteral("selectUnitAction"));
    QObject::connect(selectUnitAction, &QAction::triggered, window, [this] {
        if (const int unit = askUnit(Tr(kSelectUnitTitle)))
            window->selectUnit(unit);
    });
    usedBy = new QAction(Tr(kUsedByCommand), window);
    usedBy->setObjectName(QStringLiteral("usedByAction"));
    usedBy->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F12));
    // With nothing selected it asks for a unit and selects it before listing. A cancelled question
    // gives 0, and nothing is shown.
    QObject::connect(usedBy, &QAction::triggered, window, [this] {
        int unit = selected;
        if (!unit && (unit = askUnit(Tr(kUsedByTitle))))
            window->selectUnit(unit);
        if (unit)
            usageList()->showUnit(unit);
    });
    unused = new QAction(Tr(kUnused), window);
    unused->setObjectName(QStringLiteral("unusedAction"));
    QObject::connect(unused, &QAction::triggered, window, [this] { usageList()->showUnused(); });
    clearSelection = new QAction(Tr(kClearSelection), window);
    clearSelection->setObjectName(QStringLiteral("clearSelectionAction"));
    // Escape clears the selection.
    clearSelection->setShortcut(QKeySequence(Qt::Key_Escape));
    QObject::connect(clearSelection, &QAction::triggered, window,
                     [this] { window->selectUnit(0); });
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
    // The history actions are brought up to date each time the File menu opens.
    QObject::connect(file, &QMenu::aboutToShow, commands, &DocumentCommands::refreshHistoryActions);

    QMenu* editMenu = bar->addMenu(Tr({"編集(&E)", "&Edit"}));
    editMenu->addAction(commands->undoAction());
    editMenu->addAction(commands->redoAction());
    editMenu->addSeparator();
    editMenu->addAction(commands->undoHistoryAction());
    editMenu->addAction(commands->applyPatchAction());

    QMenu* display = bar->addMenu(Tr(kDisplayMenu));
    QMenu* bypassMenu = display->addMenu(Tr(kBypassMenu));
    for (QAction* item : bypass)
        bypassMenu->addAction(item);
    display->addAction(reduct);

    QMenu* references = bar->addMenu(Tr(kReferencesMenu));
    references->setObjectName(QStringLiteral("referencesMenu"));
    references->addAction(selectUnitAction);
    references->addAction(usedBy);
    references->addAction(unused);
    references->addSeparator();
    references->addAction(clearSelection);
    // Enabled only while a unit is selected, judged when the menu opens.
    QObject::connect(references, &QMenu::aboutToShow, window,
                     [this] { clearSelection->setEnabled(selected != 0); });

    // Added straight to the menu bar, so it works as a command of its own rather than opening a
    // menu.
    bar->addAction(dataSheet);

    // Opened only by openPopup, which first sets lastHit and the entries' enabled state.
    popup = new QMenu(window);
    popup->setObjectName(QStringLiteral("designSheetPopup"));
    popup->addAction(unitEdit);
    popup->addAction(outputs);
    popup->addSeparator();
    popup->addAction(popupUsedBy);
    // The context-menu key and Shift+F10 open it from the keyboard.
    auto* popupKeys = new QAction(window);
    popupKeys->setObjectName(QStringLiteral("popupKeysAction"));
    popupKeys->setShortcuts({QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)});
    // WindowShortcut makes the keys work wherever the focus is inside this window.
    popupKeys->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(popupKeys, &QAction::triggered, window, [this] { popupFromKeyboard(); });
    window->addAction(popupKeys);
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

    positionPanel = new QLabel(bar);
    positionPanel->setObjectName(QStringLiteral("positionPanel"));
    positionPanel->setTextFormat(Qt::PlainText);
    // "50" gives the widest position number, since display positions run to 50.
    positionPanel->setMinimumWidth(metrics.horizontalAdvance(Tr(kPosition) + "50") + 12);

    legendPanel = new QWidget(bar);
    legendPanel->setObjectName(QStringLiteral("legendPanel"));
    // White paper and black text whatever the style's palette, to match the white background of
    // the symbol pixmaps.
    legendPanel->setAutoFillBackground(true);
    QPalette paper = legendPanel->palette();
    paper.setColor(QPalette::Window, Qt::white);
    paper.setColor(QPalette::WindowText, Qt::black);
    legendPanel->setPalette(paper);
    QFont small = legendPanel->font();
    // The legend's font is 85 percent of the status bar's.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    legendPanel->setFont(small);
    QList<QPair<QWidget*, QWidget*>> entries;
    for (const LegendEntry& entry : kLegend) {
        auto* symbol = new QLabel(legendPanel);
        symbol->setObjectName(QStringLiteral("legendSymbol%1").arg(entry.symbol));
        symbol->setPixmap(SymbolPixmap(entry.symbol));
        auto* text = new QLabel(Tr(entry.text), legendPanel);
        text->setObjectName(QStringLiteral("legendText"));
        text->setContentsMargins(0, 0, 8, 0);
        entries.append(qMakePair(static_cast<QWidget*>(symbol), static_cast<QWidget*>(text)));
    }
    // The strip takes the panels and the legend as its children and positions them itself.
    auto* strip = new StatusStrip(bar, {remainingPanel, positionPanel}, legendPanel, entries);
    strip->setObjectName(QStringLiteral("statusStrip"));
    // Stretch 1 gives the strip the whole width of the status bar.
    bar->addWidget(strip, 1);
}

void TFormDesignSheet::Private::setReduced(bool on)
{
    // When on, there are no scroll bars and the picture widget is resized with the viewport, so
    // PictureView stretches the sheet. When off, the picture is back at natural size with scroll
    // bars as needed.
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
    // The scale maps widget coordinates back to the picture: shown 320 pixels wide for a 640-wide
    // picture, sx is 0.5.
    const double sx = picture->width() / double(kPictureWidth);
    const double sy = picture->height() / double(kPictureHeight);
    const QPointF at = event->position();
    // HitPosition gives 0 for the paper, which opens the popup with no unit.
    openPopup(HitPosition(at.x(), at.y(), sx, sy), event->globalPosition().toPoint());
}

void TFormDesignSheet::Private::popupFromKeyboard()
{
    const QWidget* viewport = scroll->viewport();
    if (!selected) {
        // No unit: the popup of the paper, in the middle of what is shown.
        openPopup(0, viewport->mapToGlobal(viewport->rect().center()));
        return;
    }
    const int position = UnitView(core.image(), selected).position();
    // Brings the box into view first, so the centre computed below is on the current scroll
    // position.
    window->selectUnit(selected); // its box into view
    const PixelBox box = BoxPixels(position);
    const double sx = picture->width() / double(kPictureWidth);
    const double sy = picture->height() / double(kPictureHeight);
    const QPoint centre = picture->mapTo(
        viewport, QPoint(int((box.x + box.width / 2) * sx), int((box.y + box.height / 2) * sy)));
    // Clamped into the viewport, so that a box partly scrolled away still gets the popup on
    // screen.
    const QPoint at(std::clamp(centre.x(), 0, viewport->width() - 1),
                    std::clamp(centre.y(), 0, viewport->height() - 1));
    openPopup(position, viewport->mapToGlobal(at));
}

void TFormDesignSheet::Private::openPopup(int position, const QPoint& globalPos)
{
    // Position 0 shows "0" on the panel and leaves the selection as it is.
    lastHit = position;
    positionPanel->setText(Tr(kPosition) + QString::number(lastHit));
    // The popup's unit is selected as well, so that its commands and the frames are about the
    // same unit.
    const int unit = UnitAtPosition(core.image(), lastHit);
    if (unit)
        window->selectUnit(unit, false);
    // Used-by works only when a unit stands at the position.
    popupUsedBy->setEnabled(unit != 0);
    popup->popup(globalPos);
}

int TFormDesignSheet::Private::unitAt(const QPointF& at) const
{
    // Same mapping as rightClick: widget coordinates are divided by the current stretch.
    const double sx = picture->width() / double(kPictureWidth);
    const double sy = picture->height() / double(kPictureHeight);
    return UnitAtPosition(core.image(), HitPosition(at.x(), at.y(), sx, sy));
}

void TFormDesignSheet::Private::drawSelection(QImage& shownPicture, const CrossReference& xref,
                                              const TextLayer& text) const
{
    // No selection leaves the picture untouched.
    if (!selected)
        return;
    const ConfigImage& image = core.image();
    // The frames are drawn on a layer of their own and laid on the paper only: the sheet's ink
    // (wires, labels) stays on top, as the comparison's tint leaves it.
    QImage layer(shownPicture.size(), QImage::Format_ARGB32_Premultiplied);
    // Transparent layer: only pixels painted by a frame or a ring end up with alpha.
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    const auto frame = [&](int unit, int margin, const QColor& colour, int width, bool dashed) {
        const PixelBox box = BoxPixels(UnitView(image, unit).position());
        // A unit without a box (width 0) gets no frame.
        if (!box.width)
            return;
        QPen pen(colour, width, dashed ? Qt::DashLine : Qt::SolidLine, Qt::SquareCap,
                 Qt::MiterJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(box.x - margin, box.y - margin, box.width + 2 * margin,
                                box.height + 2 * margin));
    };
    // Inputs and outputs in the strips are ringed where their wires end.
    const auto ring = [&](PlanePoint anchor, const QColor& colour, bool dashed) {
        // An anchor at (0, 0) draws no ring.
        if (anchor.x == 0 && anchor.y == 0)
            return;
        painter.setPen(QPen(colour, 3, dashed ? Qt::DashLine : Qt::SolidLine));
        painter.setBrush(Qt::NoBrush);
        // Anchors are in the layout plane; scaling by picture size over plane size gives picture
        // pixels.
        const QPointF centre(anchor.x * double(kPictureWidth) / kPlaneWidth,
                             anchor.y * double(kPictureHeight) / kPlaneHeight);
        painter.drawEllipse(centre, 16, 16);
    };
    // The sources of unit u are at index u - 1. Values 1..kUnitCount are units and get a frame;
    // other non-zero values are input codes and get a ring in the top strip.
    for (const int16_t source : xref.sources[static_cast<std::size_t>(selected - 1)]) {
        if (source >= 1 && source <= static_cast<int>(kUnitCount))
            frame(source, 10, kSourceFrame, 3, false);
        else if (source)
            ring(InputAnchor(source), kSourceFrame, false);
    }
    // Readers that are unit terminals get a dashed frame 15 pixels out, and outputs get a dashed
    // ring. Other kinds of reader get no mark.
    for (const SignalReader& reader : xref.readersOf(selected)) {
        if (reader.kind == SignalReader::UnitTerminal)
            frame(reader.index, 15, kReaderFrame, 3, true);
        else if (reader.kind == SignalReader::Output)
            ring(OutputAnchor(reader.index), kReaderFrame, true);
    }
    // Drawn last with the smallest margin, so it lies over any source or reader frame of the same
    // box.
    frame(selected, 5, kSelectedFrame, 4, false);
    // A frame passing over a terminal's name, a symbol or a text would strike it through: it
    // leaves a gap of two pixels around each of them.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // In clear mode the fills below punch transparent holes, which the merge then skips.
    constexpr int kGap = 2;
    for (int line = 0; line < kTextLines; ++line)
        for (int column = 0; column < kTextColumns; ++column) {
            // Width 0 means the cell has nothing drawn, and it leaves no hole.
            const CellDots dots = TextCellDots(column, line, text.at(column, line));
            if (dots.width)
                painter.fillRect(QRect(dots.x - kGap, dots.y - kGap, dots.width + 2 * kGap,
                                       dots.height + 2 * kGap),
                                 Qt::transparent);
        }
    painter.end();

    // Converting lets pixels be written as RGB values, whether the picture is still 1-bit or
    // already tinted.
    shownPicture = shownPicture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shownPicture.height(); ++y) {
        const auto* over = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        auto* line = reinterpret_cast<QRgb*>(shownPicture.scanLine(y));
        for (int x = 0; x < shownPicture.width(); ++x)
            if (qAlpha(over[x]) && !shown.ink(x, y))
                line[x] = qRgb(qRed(over[x]) * 255 / qAlpha(over[x]),
                               qGreen(over[x]) * 255 / qAlpha(over[x]),
                               qBlue(over[x]) * 255 / qAlpha(over[x]));
    }
}

void TFormDesignSheet::Private::showSelectionKey(const CrossReference& xref)
{
    // The key shows only while a unit is selected.
    selectionKey->setVisible(selected != 0);
    if (!selected)
        return;
    const ConfigImage& image = core.image();
    const UnitFormulas formulas = UnitFormulasOf(image);
    QStringList sources;
    // Empty (zero) source slots are not counted.
    for (const int16_t source : xref.sources[static_cast<std::size_t>(selected - 1)])
        if (source)
            sources << QString::fromStdString(SignalText(source, formulas, core.definitions()));
    QStringList readers;
    for (const SignalReader& reader : xref.readersOf(selected))
        readers << QString::fromStdString(ReaderText(reader));
    // A filled square (&#9632;) in the frame's colour stands before each count in the key.
    const auto swatch = [](const QColor& colour) {
        return QStringLiteral("<span style=\"color:%1\">&#9632;</span>").arg(colour.name());
    };
    // FilledText puts the three swatches, the unit number and the two counts into %1..%6 of the
    // chosen language's text.
    selectionKey->setText(QString::fromStdString(
        FilledText(kSelectionKey, DisplayLanguage(),
                   {swatch(kSelectedFrame).toStdString(), std::to_string(selected),
                    swatch(kSourceFrame).toStdString(), std::to_string(sources.size()),
                    swatch(kReaderFrame).toStdString(), std::to_string(readers.size())})));
    // The tooltip names the actual sources and readers in the order sources, then the unit, then
    // its readers.
    selectionKey->setToolTip(sources.join(QStringLiteral(", ")) + QStringLiteral("\n→ UNIT ") +
                             QString::number(selected) + QStringLiteral(" →\n") +
                             readers.join(QStringLiteral(", ")));
    placeSelectionKey();
}

void TFormDesignSheet::Private::placeSelectionKey()
{
    // In a corner of the visible sheet, whatever is scrolled: the bottom left one unless it would
    // hide the selected unit's box, then the first other corner that does not.
    selectionKey->adjustSize();
    const QWidget* viewport = scroll->viewport();
    const QSize key = selectionKey->size();
    // Clamped at 0, so a key wider or taller than the viewport sits at its left or top edge.
    const int right = std::max(0, viewport->width() - key.width() - 6);
    const int bottom = std::max(0, viewport->height() - key.height() - 6);
    const PixelBox box = BoxPixels(UnitView(core.image(), selected).position());
    const double sx = picture->width() / double(kPictureWidth);
    const double sy = picture->height() / double(kPictureHeight);
    const int margin = 16; // its frame and terminal labels
    const QRect framed(picture->mapTo(viewport, QPoint(static_cast<int>((box.x - margin) * sx),
                                                       static_cast<int>((box.y - margin) * sy))),
                       QSize(static_cast<int>((box.width + 2 * margin) * sx),
                             static_cast<int>((box.height + 2 * margin) * sy)));
    // Stays bottom left when every corner overlaps the box.
    QPoint at(6, bottom);
    for (const QPoint corner :
         {QPoint(6, bottom), QPoint(right, bottom), QPoint(6, 6), QPoint(right, 6)})
        if (!QRect(corner, key).intersects(framed)) {
            at = corner;
            break;
        }
    selectionKey->move(at);
    // Kept above the sheet after moves.
    selectionKey->raise();
}

int TFormDesignSheet::Private::askUnit(const QString& title)
{
    const ConfigImage& image = core.image();
    const UnitFormulas formulas = UnitFormulasOf(image);
    QStringList items;
    QList<int> units;
    // Lists every registered unit 1..kUnitCount by its signal text, and keeps the unit numbers in
    // the same order.
    for (int u = 1; u <= static_cast<int>(kUnitCount); ++u)
        if (UnitView(image, u).registered()) {
            items << QString::fromStdString(SignalText(u, formulas, core.definitions()));
            units << u;
        }
    // With no registered unit it says so and returns 0 without a dialog.
    if (units.isEmpty()) {
        QMessageBox::information(window, QString::fromLatin1(kMessageTitle), Tr(kNoUnits));
        return 0;
    }
    QInputDialog dialog(window);
    dialog.setWindowTitle(title);
    dialog.setLabelText(Tr(kChooseUnit));
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    // The current selection is preset when it is in the list.
    if (selected && units.contains(selected))
        dialog.setTextValue(items[units.indexOf(selected)]);
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    // The chosen text is mapped back to its unit through its index in the list.
    const qsizetype chosen = items.indexOf(dialog.textValue());
    return chosen >= 0 ? units[chosen] : 0;
}

UsageDialog* TFormDesignSheet::Private::usageList()
{
    // Created once; its signals are connected only at creation, so they are never connected twice.
    if (usage)
        return usage;
    usage = new UsageDialog(core, window);
    QObject::connect(usage, &UsageDialog::unitChosen, window,
                     [this](int unit) { window->selectUnit(unit); });
    QObject::connect(usage, &UsageDialog::unitEditChosen, window,
                     [this](int unit) { window->editUnit(unit); });
    QObject::connect(usage, &UsageDialog::cellChosen, window, &TFormDesignSheet::cellRequested);
    return usage;
}

void TFormDesignSheet::Private::pan(QMouseEvent* event)
{
    // The remembered point is in picture coordinates, so it stays under the cursor.
    const QPointF at = event->position();
    // The anchor is in picture-widget coordinates, and the widget moves with the scroll, so the
    // grabbed point stays under the cursor without updating the anchor. Example: pressing at x 100
    // and moving to x 80 scrolls 20 pixels right.
    QScrollBar* h = scroll->horizontalScrollBar();
    QScrollBar* v = scroll->verticalScrollBar();
    h->setValue(h->value() + static_cast<int>(panAnchor.x() - at.x()));
    v->setValue(v->value() + static_cast<int>(panAnchor.y() - at.y()));
}

void TFormDesignSheet::Private::scrollLines(QScrollBar* bar, int lines)
{
    // One line is the bar's single step, kScrollLine pixels; QScrollBar clamps the value to its
    // range.
    bar->setValue(bar->value() + lines * bar->singleStep());
}

bool TFormDesignSheet::Private::hookEvent(QObject* watched, QEvent* event)
{
    // Events come from the window, the scroll area and its viewport; returning true stops an event
    // there.
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::Close:
        // Only the window's own hide or close saves its placement.
        if (watched == window)
            SavePlacement(window, setting::kDesignSheetPlacement);
        return false;
    case QEvent::WindowStateChange:
        if (watched == window)
            FollowMinimizing(window, event);
        return false;
    case QEvent::ContextMenu:
        // The context-menu key has opened the popup through its shortcut already; the window
        // system's context-menu event that follows the key would open a second one.
        return static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
    case QEvent::Resize:
        // A resized viewport can move its corners, so the key is placed again.
        if (watched == scroll->viewport() && selectionKey->isVisible())
            placeSelectionKey();
        return false;
    case QEvent::Wheel: {
        if (watched != scroll->viewport())
            return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        // A purely sideways wheel reports only x. A zero step is swallowed so the scroll area does
        // nothing either.
        const int step = delta.y() != 0 ? delta.y() : delta.x();
        if (step == 0)
            return true;
        const bool sideways = wheel->modifiers() & Qt::ShiftModifier;
        // One line per wheel event whatever its size: a notch up (positive delta) scrolls one line
        // up, and Shift turns the scroll sideways.
        scrollLines(sideways ? scroll->horizontalScrollBar() : scroll->verticalScrollBar(),
                    step < 0 ? 1 : -1);
        return true;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Any arrow event is swallowed, so the scroll area never scrolls by its own step. Other
        // keys pass on.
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
            // Only a real release scrolls; auto-repeated releases while a key is held are ignored.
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
    // Examples: "sheet.PNG" is saved as PNG, "sheet" with the PNG filter becomes "sheet.png", and
    // "sheet.txt" with the bitmap filter becomes "sheet.txt.bmp".
    bool png = suffix == QLatin1String("png");
    if (!png && suffix != QLatin1String("bmp")) {
        png = filters.indexOf(dialog.selectedNameFilter()) == 1;
        path += png ? QStringLiteral(".png") : QStringLiteral(".bmp");
    }
    // Writes `shown`, the plain sheet, without the tint and frames of the window's picture.
    window->savePicture(path, png);
}

std::optional<QPageSize::PageSizeId> TFormDesignSheet::Private::askPageSize(const QString& title)
{
    // Any answer other than "A4" gives A3; the choice is stored and offered first next time, with
    // A3 before anything is stored.
    const QStringList sizes{"A3", "A4"};
    QInputDialog dialog(window);
    dialog.setWindowTitle(title);
    dialog.setLabelText(Tr({"用紙（横）:", "Paper (landscape):"}));
    dialog.setComboBoxItems(sizes);
    dialog.setComboBoxEditable(false);
    dialog.setTextValue(ProgramSettings().value(setting::kDesignSheetPaper, "A3").toString());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    ProgramSettings().setValue(setting::kDesignSheetPaper, dialog.textValue());
    return dialog.textValue() == "A4" ? QPageSize::A4 : QPageSize::A3;
}

void TFormDesignSheet::Private::runExportPdf()
{
    const QString title = Tr({"PDF出力", "Export PDF"});
    // The page size is asked first; cancelling either dialog ends the export with nothing written.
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
    // The PDF is built from the image and definitions, not from the window's picture, with today's
    // date in the display language and the current file name.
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
    // Landscape on the chosen size; the print dialog may still change the settings before
    // printing.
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
    // The lambda holds its own copy of the pointer, so it can delete the struct when QObject's
    // destructor emits destroyed.
    connect(this, &QObject::destroyed, [p = d] { delete p; });
    d->window = this;
    // Qt shows the [*] placeholder as a modified mark only while the window is modified, which the
    // core's modifiedChanged keeps up to date.
    setWindowTitle(Tr(kCaption) + QStringLiteral("[*]")); // [*]: unsaved changes
    setWindowModified(core.modified());
    connect(&core, &TCore::modifiedChanged, this, &QWidget::setWindowModified);

    // Private's window must be set before these run. Actions come before menus, which add them.
    d->buildActions();
    d->buildMenus();
    d->buildStatusBar();

    d->scroll = new QScrollArea(this);
    d->scroll->setObjectName(QStringLiteral("designSheetScroll"));
    d->scroll->setBackgroundRole(QPalette::Dark);
    // The scroll area takes the focus, so arrow keys reach the event hook installed on it.
    d->scroll->setFocusPolicy(Qt::StrongFocus);
    d->picture = new PictureView(d->scroll);
    d->picture->resize(kPictureWidth, kPictureHeight);
    d->scroll->setWidget(d->picture);
    d->scroll->horizontalScrollBar()->setSingleStep(kScrollLine);
    d->scroll->verticalScrollBar()->setSingleStep(kScrollLine);
    setCentralWidget(d->scroll);
    setFocusProxy(d->scroll);
    // Stays put over the sheet while it scrolls; clicks pass through to the sheet.
    d->selectionKey = new QLabel(d->scroll->viewport());
    // The key is a child of the viewport, not of the picture, so it does not scroll with the
    // sheet.
    d->selectionKey->setObjectName(QStringLiteral("selectionKey"));
    d->selectionKey->setTextFormat(Qt::RichText);
    d->selectionKey->setAttribute(Qt::WA_TransparentForMouseEvents);
    d->selectionKey->setAutoFillBackground(true);
    // #f4ffffff is an almost opaque white, so the sheet shows faintly through the key.
    d->selectionKey->setStyleSheet(
        QStringLiteral("QLabel { background: #f4ffffff; color: black; border: 1px solid #808080; "
                       "padding: 2px 6px; }"));
    d->selectionKey->hide();
    // Scrolling moves the selected box under the key, so the corner is chosen again.
    for (QScrollBar* bar : {d->scroll->horizontalScrollBar(), d->scroll->verticalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] {
            if (d->selectionKey->isVisible())
                d->placeSelectionKey();
        });

    d->picture->onPress = [this](QMouseEvent* event) {
        // A right press opens the popup at once. A left press only starts a pan; its release
        // decides whether it was a click.
        if (event->button() == Qt::RightButton) {
            d->rightClick(event);
        } else if (event->button() == Qt::LeftButton) {
            d->picture->setCursor(Qt::PointingHandCursor);
            d->panAnchor = event->position();
            // Global coordinates, because the picture widget itself moves while panning.
            d->pressedAt = event->globalPosition();
            d->panning = true;
        }
    };
    d->picture->onMove = [this](QMouseEvent* event) {
        if (d->panning)
            d->pan(event);
    };
    d->picture->onRelease = [this](QMouseEvent* event) {
        if (!d->panning)
            return;
        d->picture->unsetCursor();
        // The pan ends on every left release, whether or not the press dragged the sheet.
        d->panning = false;
        // A click that did not drag the sheet selects the unit under it, or nothing.
        if ((event->globalPosition() - d->pressedAt).manhattanLength() <
            QApplication::startDragDistance())
            selectUnit(d->unitAt(event->position()), false);
    };

    auto* hook = new EventHook(
        this, [this](QObject* watched, QEvent* event) { return d->hookEvent(watched, event); });
    // One hook object serves the three event sources below.
    installEventFilter(hook);
    d->scroll->installEventFilter(hook);
    d->scroll->viewport()->installEventFilter(hook);

    // Default size; a saved placement replaces it.
    resize(844, 617 + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    RestorePlacement(this, setting::kDesignSheetPlacement);

    // The picture follows every change of the configuration; values outside the output category
    // change only the remaining computation time.
    connect(&core, &TCore::imageChanged, this, [this](TCore::ImageChange what, int category) {
        // Value changes outside the output category only change the remaining computation time,
        // and the sheet is not rebuilt.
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
    // Marks and picture are set up once for the configuration as it is at construction.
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
    // The Save command returns the document commands' Save-as action.
    return d->commands->saveAsAction();
}

void TFormDesignSheet::refreshDesignSheet()
{
    // Layers and composed picture are rebuilt from scratch on each refresh; `shown` keeps the
    // untinted result for bitmap export.
    const DesignSheetLayers layers = BuildDesignSheetLayers(d->core.image(), d->core.definitions());
    d->shown = ComposeDesignSheet(layers);
    QImage picture = ToImage(d->shown);
    if (const TCore::Comparison* comparison = d->core.comparison();
        comparison && !comparison->diff.units.empty()) {
        // The paper of a differing unit's box is tinted on the window's picture only (exports
        // show the sheet as it is); the ink stays black, so no label is hidden.
        picture = picture.convertToFormat(QImage::Format_RGB32);
        // Only pure white paper pixels are tinted, so ink and frames keep their colour.
        const QRgb paper = qRgb(255, 255, 255);
        const QRgb tint = DifferenceTint().rgb();
        for (const UnitDifference& difference : comparison->diff.units) {
            // A differing unit with no box in the current configuration is placed where it is in
            // the compared one; with a box in neither, it is skipped.
            int position = UnitView(d->core.image(), difference.unit).position();
            if (!BoxPixels(position).width)
                position = UnitView(comparison->other, difference.unit).position();
            const PixelBox box = BoxPixels(position);
            if (!box.width)
                continue;
            // Four pixels of margin around the box, clipped to the picture.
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
    // The selection goes with its unit.
    if (d->selected && !UnitView(d->core.image(), d->selected).registered())
        d->selected = 0;
    // The cross-reference is built only when a unit is selected; an empty one serves otherwise.
    const CrossReference xref =
        d->selected ? BuildCrossReference(d->core.image()) : CrossReference{};
    d->drawSelection(picture, xref, layers.text);
    d->picture->setPicture(picture);
    d->showSelectionKey(xref);
    showRemainingTime();
}

void TFormDesignSheet::selectUnit(int unit, bool scrollTo)
{
    // A unit that is not registered becomes 0, which clears the selection.
    if (!UnitView(d->core.image(), unit).registered())
        unit = 0;
    // The picture is redrawn only for a different unit; reselecting the same one only scrolls.
    const bool changed = unit != d->selected;
    d->selected = unit;
    if (changed)
        refreshDesignSheet();
    if (!unit || !scrollTo)
        return;
    // The box into view, with room for its frames and terminal labels.
    const PixelBox box = BoxPixels(UnitView(d->core.image(), unit).position());
    // ensureVisible is given the box's centre with margins of a whole box size. Example: an
    // 80-wide box centred at 140 at natural size keeps 60..220 visible.
    const double sx = d->picture->width() / double(kPictureWidth);
    const double sy = d->picture->height() / double(kPictureHeight);
    d->scroll->ensureVisible(static_cast<int>((box.x + box.width / 2) * sx),
                             static_cast<int>((box.y + box.height / 2) * sy),
                             static_cast<int>(box.width * sx), static_cast<int>(box.height * sy));
    // Scrolling can move the box under the key, so its corner is chosen again.
    d->placeSelectionKey();
}

int TFormDesignSheet::selectedUnit() const
{
    return d->selected;
}

void TFormDesignSheet::editUnit(int unit)
{
    const int position = UnitView(d->core.image(), unit).position();
    // Does nothing for a unit that is not registered or has no display position.
    if (!UnitView(d->core.image(), unit).registered() || !position)
        return;
    selectUnit(unit);
    // The position panel and lastHit are set as a right-click on the box would set them.
    d->lastHit = position;
    d->positionPanel->setText(Tr(kPosition) + QString::number(position));
    emit unitEditorRequested(position);
    d->registration->showForPosition(position);
}

UsageDialog* TFormDesignSheet::usageList() const
{
    return d->usageList();
}

QAction* TFormDesignSheet::usedByAction() const
{
    return d->usedBy;
}

QAction* TFormDesignSheet::unusedAction() const
{
    return d->unused;
}

void TFormDesignSheet::showRemainingTime()
{
    // The remaining time is taken from the core each time and shown in the display language.
    const std::string text = RemainingTimeText(d->core.remainingTime(), DisplayLanguage());
    // The number is padded with blanks, which rich text would otherwise fold.
    d->remainingPanel->setText(QStringLiteral("<span style=\"white-space:pre\">") +
                               QString::fromStdString(text) + QStringLiteral("</span>"));
}

void TFormDesignSheet::checkBypassItem(int count)
{
    // Each item's data holds its line count; a count outside 0..5 leaves every item unchecked.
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
    // On failure the error is shown here and false is returned.
    const FileStatus saved = d->core.saveFile(ToNativePath(path));
    if (!saved)
        ShowFileError(this, saved);
    return saved.ok();
}

bool TFormDesignSheet::savePicture(const QString& path, bool png)
{
    // Writes `shown`, the sheet without the window's tint and frames.
    const FileStatus written = WritePicture(d->shown, ToNativePath(path), png);
    if (!written)
        ShowFileError(this, written);
    return written.ok();
}

QStringList TFormDesignSheet::PictureFilters()
{
    // Order matters: runSaveBitmap reads index 1 as the PNG filter.
    return {Tr(kBitmapFilter), QString::fromLatin1(kPngFilter)};
}

} // namespace vk6
